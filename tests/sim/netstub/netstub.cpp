#include "netstub.h"
#include "testpaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QThread>

NetStubRoute NetStubRoute::json(const QString& method, const QString& path, const QByteArray& json,
                                int status)
{
    NetStubRoute r;
    r.method = method;
    r.path = path;
    r.status = status;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.body = json;
    return r;
}

NetStubRoute NetStubRoute::prefixed(const QString& method, const QString& prefix, const QByteArray& body,
                                    int status)
{
    NetStubRoute r;
    r.method = method;
    r.prefix = prefix;
    r.status = status;
    r.body = body;
    return r;
}

NetStubRoute NetStubRoute::objectStoreRoute(const QString& prefix, const QString& accessKey,
                                            const QString& secretKey, const QString& region, StoreMode mode,
                                            int headSizeDelta)
{
    NetStubRoute r;
    r.prefix = prefix;
    // Indexed by int(mode), so the strings must stay in the order of StoreMode (Ok, Down,
    // Forbidden, ServerError), and a new StoreMode needs its string here.
    const char* modes[] = {"ok", "down", "403", "500"};
    r.objectStore = QJsonObject{{"accessKey", accessKey},
                                {"secretKey", secretKey},
                                {"region", region},
                                {"mode", modes[int(mode)]},
                                {"headSizeDelta", headSizeDelta}};
    return r;
}

QJsonObject NetStubRoute::toJson() const
{
    QJsonObject o;
    if (!method.isEmpty())
        o["method"] = method;
    if (!path.isEmpty())
        o["path"] = path;
    if (!prefix.isEmpty())
        o["prefix"] = prefix;
    // Status and the timing fields are always written, even at their defaults, so the server gets
    // every field of every route.
    o["status"] = status;
    QJsonObject h;
    // Headers become a JSON object, so when two headers share a name only the last one's value
    // reaches the server.
    for (const auto& [name, value] : headers)
        h[QString::fromLatin1(name)] = QString::fromLatin1(value);
    o["headers"] = h;
    // A body file wins over the body; the body is sent as Base64 so any bytes, including NUL,
    // survive the JSON text.
    if (!bodyFile.isEmpty())
        o["bodyFile"] = bodyFile;
    else
        o["bodyBase64"] = QString::fromLatin1(body.toBase64());
    if (!requireAuthorization.isEmpty())
        o["requireAuthorization"] = QString::fromLatin1(requireAuthorization);
    o["delayMs"] = delayMs;
    o["drop"] = drop;
    o["dropAfterBytes"] = dropAfterBytes;
    o["chunkSize"] = chunkSize;
    o["chunkDelayMs"] = chunkDelayMs;
    o["times"] = times;
    if (!objectStore.isEmpty())
        o["objectStore"] = objectStore;
    if (!authorizationRedirect.isEmpty())
        o["authorizationRedirect"] = QString::fromLatin1(authorizationRedirect);
    return o;
}

QByteArray NetStubRequest::header(const QByteArray& name) const
{
    // Returns the first match in arrival order, so "content-type" finds a header sent as
    // "Content-Type".
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool NetStubRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

NetStub::NetStub() = default;

NetStub::~NetStub()
{
    stop();
}

bool NetStub::start(QString* error, const QString& subjectAltNames, int lifetimeSeconds)
{
    // Every failure path also stops, so a failed start leaves no process running and no folder
    // behind.
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        stop();
        return false;
    };
    // A second start first tears down the earlier server and folder, and gets a new port.
    stop();
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        return fail("cannot make a folder for the stand-in");
    m_process = std::make_unique<QProcess>();
    // stderr is kept off stdout so the READY and PORT lines parse cleanly; stderr is read only to
    // explain a server that exited.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(QStringLiteral(NETSTUB_PYTHON),
                     {ZurevidTest::sourcePath("/tests/sim/netstub/netstub.py"), "--dir", m_dir->path(),
                      "--san", subjectAltNames, "--timeout", QString::number(lifetimeSeconds)});
    if (!m_process->waitForStarted(10000))
        return fail("cannot start " NETSTUB_PYTHON ": " + m_process->errorString());

    QByteArray out;
    // Waits at most 20 s in total; each wait gets at least 1 ms because remainingTime can reach 0.
    // If the time runs out without READY, the loop ends and the port check below decides.
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (!out.contains("READY\n")) {
            m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            out += m_process->readAllStandardOutput();
        }
        if (out.contains("READY\n"))
            break;
        if (m_process->state() == QProcess::NotRunning)
            return fail("the stand-in stopped: " + QString::fromLocal8Bit(m_process->readAllStandardError()));
    }
    // For example "PORT 43117" gives mid(5) = "43117", so the port is 43117; text that is not a
    // number gives 0 and start fails. When several PORT lines arrive, the last one wins.
    for (const QByteArray& line : out.split('\n'))
        if (line.startsWith("PORT "))
            m_port = quint16(line.mid(5).trimmed().toUInt());
    if (m_port == 0)
        return fail("the stand-in gave no port: " + QString::fromLocal8Bit(out));
    return true;
}

void NetStub::stop()
{
    if (m_process) {
        if (m_process->state() != QProcess::NotRunning) {
            // Closing stdin asks the server to stop; a kill follows if it does not.
            m_process->closeWriteChannel();
            if (!m_process->waitForFinished(3000)) {
                m_process->kill();
                m_process->waitForFinished(3000);
            }
        }
        m_process.reset();
    }
    // Dropping the temporary folder deletes the script, the log, the certificate and any stored
    // objects.
    m_dir.reset();
    m_port = 0;
}

bool NetStub::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QUrl NetStub::baseUrl() const
{
    QUrl u;
    u.setScheme("https");
    u.setHost(host());
    u.setPort(m_port);
    return u;
}

QUrl NetStub::url(const QString& pathAndQuery) const
{
    return baseUrl().resolved(QUrl(pathAndQuery));
}

QString NetStub::folder() const
{
    return m_dir ? m_dir->path() : QString();
}

QString NetStub::caCertificatePath() const
{
    return m_dir ? m_dir->filePath("ca.pem") : QString();
}

QList<QSslCertificate> NetStub::caCertificates() const
{
    // Reads the authority certificate that the server wrote into the folder.
    return QSslCertificate::fromPath(caCertificatePath());
}

QSslConfiguration NetStub::sslConfiguration() const
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // The test authority is added to the defaults, not put in their place, so the system's
    // authorities are still trusted.
    conf.addCaCertificates(caCertificates());
    return conf;
}

bool NetStub::setRoutes(const QList<NetStubRoute>& routes)
{
    QJsonArray a;
    for (const auto& r : routes)
        a.append(r.toJson());
    // The whole script is replaced; a route's position in this list is the index that the request
    // log reports for it.
    return loadScript(QJsonObject{{"routes", a}});
}

bool NetStub::loadScript(const QJsonObject& script)
{
    if (!m_dir)
        return false;
    // Written whole and renamed into place, so the server never reads half a script.
    QSaveFile f(m_dir->filePath("script.json"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(script).toJson(QJsonDocument::Compact));
    // When the write or the commit fails, false is returned and the previous script.json stays as
    // it was.
    return f.commit();
}

bool NetStub::loadScriptFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    // A file that cannot be opened, or whose content is not a JSON object, returns false and
    // leaves the current script untouched.
    return doc.isObject() && loadScript(doc.object());
}

QByteArray NetStub::storedObject(const QString& bucketAndKey) const
{
    QFile f(folder() + "/objects/" + bucketAndKey);
    // The m_dir check runs first, so with no folder the file is never opened and the result is
    // empty.
    return m_dir && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool NetStub::hasStoredObject(const QString& bucketAndKey) const
{
    return m_dir && QFile::exists(folder() + "/objects/" + bucketAndKey);
}

QList<NetStubRequest> NetStub::requests() const
{
    QList<NetStubRequest> out;
    if (!m_dir)
        return out;
    QFile f(m_dir->filePath("requests.jsonl"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // The split leaves an empty last element after the final newline; like a line that is only
    // partly written, it parses to an empty object and is skipped.
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.isEmpty())
            continue; // a line still being written
        NetStubRequest r;
        r.method = o["method"].toString();
        r.target = o["target"].toString();
        r.path = o["path"].toString();
        r.query = o["query"].toString();
        for (const QJsonValue& h : o["headers"].toArray()) {
            const QJsonArray pair = h.toArray();
            // Each header comes as a two-element [name, value] array; order and repeated names are
            // kept.
            r.headers.append(qMakePair(pair.at(0).toString().toLatin1(), pair.at(1).toString().toLatin1()));
        }
        r.body = QByteArray::fromBase64(o["bodyBase64"].toString().toLatin1());
        // A log entry without a route field becomes -1, the same as a request that no route
        // answered.
        r.route = o["route"].toInt(-1);
        out.append(r);
    }
    return out;
}

void NetStub::clearRequests()
{
    if (!m_dir)
        return;
    QFile f(m_dir->filePath("requests.jsonl"));
    // Truncates the log rather than deleting it; when the file does not exist yet, an empty one is
    // made.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.close();
}

// Counts every request logged since the last clearRequests and returns true at once when there are
// already enough.
bool NetStub::waitForRequests(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (requests().size() < count) {
        if (deadline.hasExpired())
            return false;
        // Events are processed so that replies of a client on this thread can progress; the whole
        // log is re-read on each pass, roughly every 10 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}
