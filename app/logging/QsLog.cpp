#include "QsLog.h"

#include <QDateTime>
#include <QList>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace QsLogging {

namespace {
const char* const kLevelTexts[] = {"TRACE", "DEBUG", "INFO ", "WARN ", "ERROR", "FATAL", ""};
const QString kSecondFormat = QStringLiteral("yyyy-MM-ddThh:mm:ss.");
constexpr std::ptrdiff_t kLinesPerLock = 256;

bool isValidLevel(int level)
{
    return level >= TraceLevel && level <= OffLevel;
}

struct QueuedLine
{
    QString line;
    Level level;
    quint64 sequence;
};

struct Installed
{
    DestinationPtr destination;
    // The sequence number of the first line it receives.
    quint64 firstSequence;
};
} // namespace

// The logger's state. The queue has its own small lock so that a statement never waits for a
// write in progress; the logger mutex guards the destination list and every write to it. Where
// both are taken, the logger mutex comes first.
class LoggerImpl
{
public:
    LoggerImpl() { destList.reserve(2); }

    // Queue of formatted lines and the one writer thread that empties it, in order. Lines are
    // numbered as they are queued; `written` counts those written and flushed.
    std::mutex queueMutex;
    std::condition_variable queueReady;
    std::condition_variable lineWritten;
    std::deque<QueuedLine> queue;
    std::thread writer;
    bool stopping = false;
    quint64 nextSequence = 0;
    quint64 written = 0;
    int flushWaiters = 0;

    std::mutex logMutex;
    std::atomic<int> level{InfoLevel};
    QList<Installed> destList;
};

QString levelText(Level level)
{
    if (!isValidLevel(level))
        qFatal("bad log level");
    return QString::fromLatin1(kLevelTexts[level]);
}

namespace {
// "yyyy-MM-ddThh:mm:ss.zzz", and the level text, the time and their blanks before the message.
constexpr qsizetype kStampLength = 23;
constexpr qsizetype kPrefixLength = 5 + 1 + kStampLength + 1;
// Room a statement's line starts with, so that the items of most statements fit without the
// line being moved while it grows.
constexpr qsizetype kLineCapacity = 112;

// Writes the current local time as "yyyy-MM-ddThh:mm:ss.zzz" to out. False, with nothing
// written, when the time does not take 23 characters (a year beyond 9999).
bool writeStamp(QChar* out)
{
    // Turning a time into local calendar fields is the dear part of a line, and it changes only
    // once a second (a change of the UTC offset happens on a whole second too): each thread keeps
    // the text of its last second and adds the milliseconds.
    thread_local qint64 cachedSecond = -1;
    thread_local QString cachedPrefix;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (second != cachedSecond) {
        cachedPrefix = QDateTime::fromSecsSinceEpoch(second).toString(kSecondFormat);
        cachedSecond = second;
    }
    if (cachedPrefix.size() != kStampLength - 3)
        return false;
    const int milli = int(ms - second * 1000);
    std::copy(cachedPrefix.cbegin(), cachedPrefix.cend(), out);
    out += cachedPrefix.size();
    out[0] = QLatin1Char(char('0' + milli / 100));
    out[1] = QLatin1Char(char('0' + milli / 10 % 10));
    out[2] = QLatin1Char(char('0' + milli % 10));
    return true;
}

// Puts "<level text> <time> " over the first kPrefixLength characters of line, which the caller
// reserved for it.
void fillPrefix(QString& line, Level level)
{
    if (!isValidLevel(level))
        qFatal("bad log level");
    const char* text = kLevelTexts[level];
    QChar* out = line.data();
    if (std::char_traits<char>::length(text) == 5 && writeStamp(out + 6)) {
        for (int i = 0; i < 5; ++i)
            out[i] = QLatin1Char(text[i]);
        out[5] = QLatin1Char(' ');
        out[kPrefixLength - 1] = QLatin1Char(' ');
        return;
    }
    // The empty text of OffLevel, or a time of another width: the same line, made the long way.
    line.replace(0, kPrefixLength, levelText(level) + QLatin1Char(' ') + timeStamp() + QLatin1Char(' '));
}
} // namespace

QString timeStamp()
{
    QString stamp(kStampLength, Qt::Uninitialized);
    if (!writeStamp(stamp.data()))
        return QDateTime::currentDateTime().toString(kSecondFormat + QStringLiteral("zzz"));
    return stamp;
}

Logger& Logger::instance()
{
    // The logger itself is never destroyed: threads that still run while the process exits may
    // go on making statements. At exit it writes what is queued and releases its destinations;
    // later statements are dropped.
    static Logger* const logger = [] {
        Logger* made = new Logger;
        std::atexit([] { Logger::instance().shutDown(); });
        return made;
    }();
    return *logger;
}

Logger::Logger() : d(new LoggerImpl) {}

Logger::~Logger()
{
    shutDown();
    delete d;
}

void Logger::shutDown()
{
    // Statements made from now on end at the level test, without formatting anything.
    setLoggingLevel(OffLevel);
    // Every line queued so far is written before the destinations are released.
    {
        std::lock_guard<std::mutex> lock(d->queueMutex);
        d->stopping = true;
    }
    d->queueReady.notify_all();
    if (d->writer.joinable())
        d->writer.join();
    QList<Installed> released;
    {
        std::lock_guard<std::mutex> lock(d->logMutex);
        released.swap(d->destList);
    }
    // The destinations close their files as the last references go.
}

void Logger::setLoggingLevel(Level newLevel)
{
    d->level.store(newLevel, std::memory_order_relaxed);
}

Level Logger::loggingLevel() const
{
    return static_cast<Level>(d->level.load(std::memory_order_relaxed));
}

void Logger::addDestination(DestinationPtr destination)
{
    addDestination(std::move(destination), OffLevel, QString());
}

void Logger::addDestination(DestinationPtr destination, Level level, const QString& firstMessage)
{
    Q_ASSERT(destination.data());
    if (!destination)
        return;
    const bool withFirstLine = level != OffLevel && loggingLevel() <= level;
    QString firstLine = withFirstLine ? formatLine(level, firstMessage) : QString();
    // The writer cannot write while the logger mutex is held, and no line can be queued while the
    // queue's lock is: the destination starts with the next number, which the first line takes.
    std::lock_guard<std::mutex> lock(d->logMutex);
    std::lock_guard<std::mutex> queueLock(d->queueMutex);
    d->destList.append(Installed{destination, d->nextSequence});
    if (withFirstLine)
        queueLine(std::move(firstLine), level);
}

void Logger::removeDestination(const DestinationPtr& destination)
{
    std::lock_guard<std::mutex> lock(d->logMutex);
    for (qsizetype i = 0; i < d->destList.size(); ++i) {
        const DestinationPtr& installed = d->destList.at(i).destination;
        if (installed.data() != destination.data())
            continue;
        if (installed->isValid())
            installed->close();
        d->destList.removeAt(i);
        return;
    }
}

void Logger::flush()
{
    std::unique_lock<std::mutex> lock(d->queueMutex);
    // While the process exits the writer empties the queue on its own. Without a writer nothing
    // was ever queued.
    if (d->stopping || !d->writer.joinable() || d->writer.get_id() == std::this_thread::get_id())
        return;
    const quint64 made = d->nextSequence;
    ++d->flushWaiters;
    d->lineWritten.wait(lock, [this, made] { return d->written >= made; });
    --d->flushWaiters;
}

bool Logger::hasDestinationOfType(const char* type) const
{
    const QString wanted = QString::fromLatin1(type);
    std::lock_guard<std::mutex> lock(d->logMutex);
    for (const Installed& installed : std::as_const(d->destList)) {
        if (installed.destination->type() == wanted)
            return true;
    }
    return false;
}

Level Logger::levelFromLogMessage(const QString& logMessage, bool* conversionSucceeded)
{
    if (conversionSucceeded)
        *conversionSucceeded = true;
    for (int level = TraceLevel; level <= FatalLevel; ++level) {
        if (logMessage.startsWith(QLatin1String(kLevelTexts[level])))
            return static_cast<Level>(level);
    }
    if (conversionSucceeded)
        *conversionSucceeded = false;
    return OffLevel;
}

void Logger::write(const QString& message, Level level, quint64 sequence)
{
    for (const Installed& installed : std::as_const(d->destList)) {
        if (sequence >= installed.firstSequence)
            installed.destination->write(message, level);
    }
}

void Logger::flushDestinations()
{
    std::lock_guard<std::mutex> lock(d->logMutex);
    for (const Installed& installed : std::as_const(d->destList))
        installed.destination->flush();
}

// Called with the queue's lock held.
void Logger::startWriter()
{
    if (d->writer.joinable())
        return;
    // The writer starts with the first line and stays until the logger is destroyed.
    d->writer = std::thread([this] {
        std::unique_lock<std::mutex> guard(d->queueMutex);
        std::deque<QueuedLine> batch;
        for (;;) {
            d->queueReady.wait(guard, [this] { return d->stopping || !d->queue.empty(); });
            if (d->queue.empty())
                break; // stopping, and everything written
            batch.swap(d->queue);
            guard.unlock();
            // The logger mutex is taken once for a run of lines, not for each, but let go now
            // and then so that adding or removing a destination waits for a short run only.
            for (auto it = batch.cbegin(); it != batch.cend();) {
                const auto runEnd = batch.cend() - it > kLinesPerLock ? it + kLinesPerLock : batch.cend();
                std::lock_guard<std::mutex> lock(d->logMutex);
                for (; it != runEnd; ++it)
                    write(it->line, it->level, it->sequence);
            }
            const quint64 last = batch.back().sequence;
            batch.clear();
            guard.lock();
            // Buffered output is pushed out when the queue runs empty, or at once for a caller
            // of flush() while lines keep coming.
            if (d->queue.empty() || d->flushWaiters > 0) {
                guard.unlock();
                flushDestinations();
                guard.lock();
            }
            d->written = last + 1;
            if (d->flushWaiters > 0)
                d->lineWritten.notify_all();
        }
        d->written = d->nextSequence;
        d->lineWritten.notify_all();
    });
}

// Called with the queue's lock held.
void Logger::queueLine(QString&& line, Level level)
{
    if (d->stopping)
        return; // the process is exiting and the destinations are gone
    startWriter();
    // The writer waits only on an empty queue; woken now, it takes the line once the lock is let go.
    if (d->queue.empty())
        d->queueReady.notify_one();
    d->queue.push_back(QueuedLine{std::move(line), level, d->nextSequence++});
}

void Logger::enqueueWrite(QString&& line, Level level)
{
    std::lock_guard<std::mutex> lock(d->queueMutex);
    queueLine(std::move(line), level);
}

QString Logger::formatLine(Level level, const QString& message)
{
    // Copied in after the prefix rather than filled with arg(), so that a "%1" in the message
    // stays as it is.
    QString line(kPrefixLength, Qt::Uninitialized);
    line += message;
    fillPrefix(line, level);
    return line;
}

Logger::Helper::Helper(Level logLevel) : level(logLevel), items(&buffer)
{
    // The items are appended after the room left for the prefix.
    buffer.reserve(kLineCapacity);
    buffer.resize(kPrefixLength);
}

Logger::Helper::~Helper()
{
    writeToLog();
}

void Logger::Helper::writeToLog()
{
    // The stream is done with the line before its prefix is filled in and the line leaves.
    items.finish();
    fillPrefix(buffer, level);
    Logger::instance().enqueueWrite(std::move(buffer), level);
}

} // namespace QsLogging
