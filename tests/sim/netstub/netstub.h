#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// One scripted answer of the HTTPS stand-in. A request matches when its method equals
// `method` (any when empty), its path equals `path` (when set) and its whole target
// (path and query) starts with `prefix` (when set). See netstub.py for the wire script.
struct NetStubRoute
{
    QString method;
    QString path;
    QString prefix;
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString bodyFile;                // answer with this file's bytes instead of `body`
    QByteArray requireAuthorization; // when set: 401 with a Basic challenge unless the
                                     // request's Authorization header equals it
    int delayMs = 0;                 // wait before answering
    bool drop = false;               // close the connection without an answer
    int dropAfterBytes = -1;         // announce the full length, send this many body bytes, close
    int chunkSize = 0;               // send the body in pieces of this size...
    int chunkDelayMs = 0;            // ...with this pause after each piece
    int times = 0;                   // answer only this many requests (0: every one)
    QJsonObject objectStore;         // when set: answer as an S3 object store (see netstub.py)
    // When set: answer as an OAuth 2 authorization page, a 302 to the request's redirect_uri
    // with this query appended (400 without response_type=code, client_id and redirect_uri).
    QByteArray authorizationRedirect;

    enum class StoreMode
    {
        Ok,
        Down,
        Forbidden,
        ServerError
    };

    static NetStubRoute json(const QString& method, const QString& path, const QByteArray& json,
                             int status = 200);
    // Answers every request of `method` whose target starts with `prefix`.
    static NetStubRoute prefixed(const QString& method, const QString& prefix, const QByteArray& body = {},
                                 int status = 200);
    // An S3 object store under `prefix` ("/bucket/") that checks every signature with botocore
    // against the key pair; HEAD reports the stored size plus headSizeDelta.
    static NetStubRoute objectStoreRoute(const QString& prefix, const QString& accessKey,
                                         const QString& secretKey, const QString& region,
                                         StoreMode mode = StoreMode::Ok, int headSizeDelta = 0);
    QJsonObject toJson() const;
};

// One request the stand-in received, in arrival order.
struct NetStubRequest
{
    QString method;
    QString target; // path and query as sent
    QString path;
    QString query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int route = -1; // index of the route that answered, -1 when none did

    // The first header of that name (names compare without case); empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

// Runs the Python HTTPS stand-in for one test: a private folder, a test certificate
// authority made at start, a port chosen by the system. The server stops when this object
// goes away (its stdin closes), and it also stops by itself after `lifetimeSeconds`.
class NetStub
{
public:
    NetStub();
    ~NetStub();
    NetStub(const NetStub&) = delete;
    NetStub& operator=(const NetStub&) = delete;

    // Starts the server and waits for its port. `subjectAltNames` is the server
    // certificate's name list in openssl form. False (with the reason in *error) on failure.
    bool start(QString* error = nullptr, const QString& subjectAltNames = "DNS:localhost,IP:127.0.0.1",
               int lifetimeSeconds = 120);
    void stop();
    bool isRunning() const;

    quint16 port() const { return m_port; }
    QUrl baseUrl() const; // https://127.0.0.1:<port>
    QUrl url(const QString& pathAndQuery) const;
    QString host() const { return QStringLiteral("127.0.0.1"); }

    QString caCertificatePath() const;
    QList<QSslCertificate> caCertificates() const;
    // The default configuration with the test authority added: what a client under test
    // should use. Nothing is ignored; an unknown certificate still fails. A test of an
    // untrusted certificate needs a fresh connection (QNetworkAccessManager keeps one alive
    // per host and port, whatever the configuration: clearConnectionCache() first).
    QSslConfiguration sslConfiguration() const;
    QString folder() const;

    // Replaces the script; the server reads it on the next request.
    bool setRoutes(const QList<NetStubRoute>& routes);
    bool loadScript(const QJsonObject& script);
    bool loadScriptFile(const QString& path);

    // The bytes an object-store route keeps for "/bucket/key" (decoded); empty when none.
    QByteArray storedObject(const QString& bucketAndKey) const;
    bool hasStoredObject(const QString& bucketAndKey) const;

    QList<NetStubRequest> requests() const;
    void clearRequests();
    // Runs the event loop until at least `count` requests are logged or the time is out.
    bool waitForRequests(int count, int timeoutMs = 5000) const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};
