/*
 * Runs a private pcscd for tests with simulated readers and drives those readers by editing files
 * in their state folders. start writes a family file and a reader.conf entry per reader, spawn
 * forks pcscd with a socket that is already listening and handed over by socket activation, and
 * waitUntilAnswering polls PC/SC until every configured reader is listed. The card, fault and plug
 * helpers change a file, then wait through SCardGetStatusChange until pcscd reports the matching
 * state. One socket path serves every fixture in the process, and the constructor publishes it in
 * PCSCLITE_CSOCK_NAME.
 */
#include "pcscdfixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <winscard.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The child's environment is built from this process's own.
extern char** environ;

namespace {

QString tempBase()
{
    // ZUREVID_TEST_TMP, when set, takes the place of the system temporary folder.
    const QString isolated = qEnvironmentVariable("ZUREVID_TEST_TMP");
    return isolated.isEmpty() ? QDir::tempPath() : isolated;
}

QString pcscdProgram()
{
    // The sbin folders are searched first, then PATH; the result is empty when neither has pcscd.
    QString path = QStandardPaths::findExecutable("pcscd", {"/usr/sbin", "/sbin", "/usr/local/sbin"});
    return path.isEmpty() ? QStandardPaths::findExecutable("pcscd") : path;
}

// Moves a descriptor to 10 or above, so that the child's dup2 onto 0 to 3 never hits it.
int highDescriptor(int fd)
{
    // A negative descriptor from a failed open or socket passes through, so the caller still sees
    // the failure. If the duplication fails, the result is -1 and the original is closed all the
    // same.
    if (fd < 0 || fd >= 10)
        return fd;
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return moved;
}

} // namespace

QString PcscdFixture::socketPath()
{
    // Static, so the folder is created once per process and reused by every fixture and restart,
    // and the socket name set in the environment stays valid.
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder)
        folder = std::make_unique<QTemporaryDir>(tempBase() + "/pcscd-socket-XXXXXX");
    return folder->filePath("pcscd.comm");
}

PcscdFixture::PcscdFixture()
{
    // Must be set before this process makes any PC/SC call, so that the client library connects to
    // the fixture's daemon.
    qputenv("PCSCLITE_CSOCK_NAME", QFile::encodeName(socketPath()));
}

PcscdFixture::~PcscdFixture()
{
    stop();
}

QString PcscdFixture::readerFolder(int reader) const
{
    // Reader i lives in readers/i under the root; this needs the root made by start.
    return m_root->filePath(QString("readers/%1").arg(reader));
}

bool PcscdFixture::start(const QList<Reader>& readers)
{
    // Replacing m_root drops the previous QTemporaryDir, which removes the old folders.
    stop();
    m_readers = readers;
    m_names.clear();
    m_root = std::make_unique<QTemporaryDir>(tempBase() + "/pcscd-XXXXXX");
    if (!m_root->isValid()) {
        m_error = "cannot create the fixture's folder";
        return false;
    }
    QDir root(m_root->path());
    root.mkpath("conf");
    QByteArray conf;
    for (int i = 0; i < readers.size(); ++i) {
        const QString folder = readerFolder(i);
        root.mkpath(folder);
        QFile family(folder + "/family");
        if (!family.open(QIODevice::WriteOnly) || family.write(QByteArray::number(readers[i].family)) < 0) {
            m_error = "cannot write " + family.fileName();
            return false;
        }
        // A blank line ends each entry. pcscd extends the friendly name, which is why
        // waitUntilAnswering matches the name followed by a space.
        conf += "FRIENDLYNAME \"" + readers[i].friendlyName.toUtf8() + "\"\n";
        conf += "DEVICENAME " + QFile::encodeName(folder) + "\n";
        conf += "LIBPATH " ZUREVID_IFDSIMREADER_PATH "\n\n";
    }
    QFile confFile(m_root->filePath("conf/simreaders"));
    if (!confFile.open(QIODevice::WriteOnly) || confFile.write(conf) != conf.size()) {
        m_error = "cannot write " + confFile.fileName();
        return false;
    }
    confFile.close();
    return spawn() && waitUntilAnswering(10000);
}

bool PcscdFixture::restart()
{
    stop();
    // The existing folders and conf are reused, so cards and other reader files survive a restart;
    // this fails when start never made a root.
    return m_root && spawn() && waitUntilAnswering(10000);
}

bool PcscdFixture::spawn()
{
    const QString program = pcscdProgram();
    if (program.isEmpty()) {
        m_error = "pcscd is not installed";
        return false;
    }
    const QByteArray socketName = QFile::encodeName(socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path also needs room for the terminating zero, so a name exactly as long as the field is
    // rejected.
    if (size_t(socketName.size()) >= sizeof address.sun_path) {
        m_error = "socket path too long: " + socketPath();
        return false;
    }
    std::memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()));
    ::unlink(socketName.constData());
    // The socket is bound and listening before pcscd runs, so early clients wait in the backlog of
    // 64 instead of being refused.
    int listenFd = highDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd, 64) != 0) {
        m_error =
            QString("cannot listen on %1: %2").arg(socketPath(), QString::fromLocal8Bit(strerror(errno)));
        if (listenFd >= 0)
            ::close(listenFd);
        return false;
    }
    const QByteArray logName = QFile::encodeName(m_root->filePath("pcscd.log"));
    int logFd = highDescriptor(::open(logName.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    // Either open may fail and leave -1; the child then skips that dup2.
    int nullFd = highDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));

    // Everything the child needs is prepared here: after fork it may only make
    // async-signal-safe calls.
    const QByteArray programName = QFile::encodeName(program);
    const QByteArray confDir = QFile::encodeName(m_root->filePath("conf"));
    std::vector<char*> argv = {const_cast<char*>(programName.constData()), const_cast<char*>("-f"),
                               const_cast<char*>("-c"), const_cast<char*>(confDir.constData()), nullptr};
    QList<QByteArray> environment;
    // Inherited LISTEN_ variables are dropped, so pcscd sees only the ones set here.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LISTEN_", 7) != 0)
            environment.append(*e);
    environment.append("LISTEN_FDS=1");
    // The socket-activation protocol names the receiving process: the child fills in its id.
    std::vector<char> listenPid(32, '\0');
    std::memcpy(listenPid.data(), "LISTEN_PID=", 11);
    std::vector<char*> envp;
    for (QByteArray& e : environment)
        envp.push_back(e.data());
    envp.push_back(listenPid.data());
    envp.push_back(nullptr);
    // Read before fork so the child can tell whether its parent is already gone.
    const pid_t parent = ::getpid();

    pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(listenFd, 3);
        if (nullFd >= 0)
            ::dup2(nullFd, 0);
        if (logFd >= 0) {
            ::dup2(logFd, 1);
            ::dup2(logFd, 2);
        }
#ifdef SYS_close_range
        ::syscall(SYS_close_range, 4u, ~0u, 0u);
#endif
        // Digits come out least significant first and are written back in reverse: pid 4027 gives
        // "7204" in digits and "4027" after LISTEN_PID=.
        char digits[16];
        int n = 0;
        for (pid_t me = ::getpid(); me > 0 && n < 15; me /= 10)
            digits[n++] = char('0' + me % 10);
        char* out = listenPid.data() + 11;
        while (n > 0)
            *out++ = digits[--n];
        *out = '\0';
        ::execve(programName.constData(), argv.data(), envp.data());
        ::_exit(127);
    }
    // pcscd alone holds the listening socket now: when it dies, clients are refused at once.
    ::close(listenFd);
    if (logFd >= 0)
        ::close(logFd);
    if (nullFd >= 0)
        ::close(nullFd);
    // The parent's descriptors are closed on both paths before a failed fork is reported.
    if (child < 0) {
        m_error = "fork failed";
        return false;
    }
    m_pid = child;
    return true;
}

bool PcscdFixture::waitUntilAnswering(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        int status = 0;
        // Reaping without blocking notices a daemon that died at start at once and reports its
        // log, not only after the deadline.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_error = "pcscd exited at start:\n" + log();
            return false;
        }
        SCARDCONTEXT context;
        if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context) == SCARD_S_SUCCESS) {
            char* list = nullptr;
            // With SCARD_AUTOALLOCATE the library allocates the list, so it must be given back
            // with SCardFreeMemory.
            DWORD size = SCARD_AUTOALLOCATE;
            QStringList listed;
            if (SCardListReaders(context, nullptr, reinterpret_cast<char*>(&list), &size) ==
                SCARD_S_SUCCESS) {
                for (const char* p = list; *p; p += std::strlen(p) + 1)
                    listed.append(QString::fromUtf8(p));
                SCardFreeMemory(context, list);
            }
            SCardReleaseContext(context);
            QStringList names;
            // Names are kept in configuration order, so readerName(i) answers for reader i;
            // success needs a match for every reader.
            for (const Reader& r : m_readers)
                for (const QString& name : listed)
                    if (name.startsWith(r.friendlyName + ' ')) {
                        names.append(name);
                        break;
                    }
            if (names.size() == m_readers.size()) {
                m_names = names;
                return true;
            }
        }
        QThread::msleep(10);
    }
    // On timeout the daemon is stopped, which leaves m_pid at -1.
    m_error = "pcscd did not answer with every reader:\n" + log();
    stop();
    return false;
}

void PcscdFixture::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    // A 3 s grace after SIGTERM is polled every 2 ms; then SIGKILL and a blocking wait, so the
    // child is always reaped.
    QDeadlineTimer grace(3000);
    int status = 0;
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (grace.hasExpired()) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        QThread::msleep(2);
    }
    m_pid = -1;
    ::unlink(QFile::encodeName(socketPath()).constData());
}

QString PcscdFixture::log() const
{
    // Empty when there is no root or no log yet.
    QFile file(m_root ? m_root->filePath("pcscd.log") : QString());
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

QString PcscdFixture::readerName(int reader) const
{
    // An unknown index gives an empty name, which makes waitForState fail at once.
    return m_names.value(reader);
}

bool PcscdFixture::insertCard(int reader, const QByteArray& bytes)
{
    // Written aside and renamed, so the driver never sees half a card.
    QSaveFile file(readerFolder(reader) + "/card");
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    return waitForState(reader, CardState::Present);
}

bool PcscdFixture::removeCard(int reader)
{
    // The driver's watch on the folder sees the deletion and wakes its presence check.
    QFile::remove(readerFolder(reader) + "/card");
    // An unplugged reader stays unavailable: there is no empty state to wait for.
    if (QFile::exists(readerFolder(reader) + "/unplugged"))
        return true;
    return waitForState(reader, CardState::Empty);
}

QByteArray PcscdFixture::card(int reader) const
{
    QFile file(readerFolder(reader) + "/card");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList PcscdFixture::commands(int reader) const
{
    QFile file(readerFolder(reader) + "/log");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

void PcscdFixture::clearCommands(int reader)
{
    // The driver opens the log with O_CREAT, so the next command starts a fresh one.
    QFile::remove(readerFolder(reader) + "/log");
}

void PcscdFixture::setFault(int reader, const QString& fault)
{
    // WriteOnly truncates, so a new fault replaces one that no command has taken yet.
    QFile file(readerFolder(reader) + "/fault");
    if (file.open(QIODevice::WriteOnly))
        file.write(fault.toLatin1());
}

bool PcscdFixture::unplug(int reader)
{
    QFile file(readerFolder(reader) + "/unplugged");
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.close();
    return waitForState(reader, CardState::Unavailable);
}

bool PcscdFixture::replug(int reader)
{
    QFile::remove(readerFolder(reader) + "/unplugged");
    // After replug the reader returns to present or empty, according to whether the card file is
    // there.
    const bool hasCard = QFile::exists(readerFolder(reader) + "/card");
    return waitForState(reader, hasCard ? CardState::Present : CardState::Empty);
}

bool PcscdFixture::waitForState(int reader, CardState state, int timeoutMs) const
{
    const QByteArray name = readerName(reader).toUtf8();
    // Without a name or a running daemon there is nothing to wait on.
    if (name.isEmpty() || m_pid <= 0)
        return false;
    SCARDCONTEXT context;
    if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
        return false;
    const DWORD wanted = state == CardState::Present ? SCARD_STATE_PRESENT
                         : state == CardState::Empty ? SCARD_STATE_EMPTY
                                                     : SCARD_STATE_UNAVAILABLE;
    SCARD_READERSTATE rs{};
    rs.szReader = name.constData();
    // UNAWARE makes the first call return the current state at once.
    rs.dwCurrentState = SCARD_STATE_UNAWARE;
    QDeadlineTimer deadline(timeoutMs);
    bool reached = false;
    for (;;) {
        // The timeout is at least 1 ms, so an expired deadline still gets one short call.
        LONG rv = SCardGetStatusChange(context, DWORD(qMax<qint64>(1, deadline.remainingTime())), &rs, 1);
        if (rv == SCARD_S_SUCCESS) {
            if (rs.dwEventState & wanted) {
                reached = true;
                break;
            }
            // The next wait starts from the state just seen without the CHANGED bit, so it blocks
            // until something changes again instead of returning at once.
            rs.dwCurrentState = rs.dwEventState & ~DWORD(SCARD_STATE_CHANGED);
        } else if (rv != LONG(SCARD_E_TIMEOUT)) {
            break;
        }
        if (deadline.hasExpired())
            break;
    }
    SCardReleaseContext(context);
    return reached;
}
