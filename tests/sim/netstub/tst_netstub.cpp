#include "netstub.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

// The stand-in itself: scripted answers, the request log, and a certificate that only a
// client trusting the test authority accepts.
class TestNetStub : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void logsRequests();

private:
    // Without trust, the request keeps the default configuration, which lacks the test authority,
    // so the handshake must fail. The caller owns the returned reply; the tests hold it in a
    // unique_ptr.
    QNetworkReply* send(const QByteArray& method, const QUrl& url, const QByteArray& body, bool trust);
    NetStub m_stub;
    QNetworkAccessManager m_nam;
};

void TestNetStub::initTestCase()
{
    QString error;
    QVERIFY2(m_stub.start(&error), qPrintable(error));
    QVERIFY(m_stub.port() != 0);
    QCOMPARE(m_stub.caCertificates().size(), 1);
}

QNetworkReply* TestNetStub::send(const QByteArray& method, const QUrl& url, const QByteArray& body,
                                 bool trust)
{
    QNetworkRequest req(url);
    if (trust)
        req.setSslConfiguration(m_stub.sslConfiguration());
    req.setTransferTimeout(5000);
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    QNetworkReply* reply = m_nam.sendCustomRequest(req, method, body);
    // The spy is connected before checking isFinished, so a finish in between is not missed; the
    // 10 s wait outlasts the 5 s transfer timeout.
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        done.wait(10000);
    return reply;
}

void TestNetStub::answers_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("trust");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("trusted") << "/hello" << true << int(QNetworkReply::NoError) << 200
                             << QByteArray("{\"hello\":1}");
    // The handshake fails before any HTTP answer, so no status attribute exists and toInt gives 0.
    QTest::newRow("untrusted") << "/hello" << false << int(QNetworkReply::SslHandshakeFailedError) << 0
                               << QByteArray();
    // A prefix is matched against the whole target including the query, so "/files/get?file=a.7z"
    // starts with "/files/get?file=".
    QTest::newRow("prefix with query")
        << "/files/get?file=a.7z" << true << int(QNetworkReply::NoError) << 200 << QByteArray("7z");
    // The server's own 404 for an unmatched target. Qt reports ContentNotFoundError, yet the body
    // is still readable, which is why the body check below also covers status 404.
    QTest::newRow("no route") << "/nothing" << true << int(QNetworkReply::ContentNotFoundError) << 404
                              << QByteArray("{\"error\": \"no route\"}");
    QTest::newRow("dropped") << "/drop" << true << int(QNetworkReply::RemoteHostClosedError) << 0
                             << QByteArray();
    // An authorization page asked without a redirect URI has nowhere to send the browser.
    QTest::newRow("authorization page, no redirect")
        << "/oauth/authorize?response_type=code&client_id=c" << true
        << int(QNetworkReply::ProtocolInvalidOperationError) << 400 << QByteArray();
    // 1000 bytes are announced, 10 are sent, then the connection closes: the 200 status was
    // already received, but the reply ends with RemoteHostClosedError.
    QTest::newRow("truncated") << "/short" << true << int(QNetworkReply::RemoteHostClosedError) << 200
                               << QByteArray();
}

void TestNetStub::answers()
{
    QFETCH(QString, target);
    QFETCH(bool, trust);
    QFETCH(int, error);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    // All rows share one server, so every row sets the full route list again; setRoutes replaces
    // the earlier script.
    const NetStubRoute files = NetStubRoute::prefixed("GET", "/files/get?file=", "7z");
    NetStubRoute drop;
    drop.path = "/drop";
    drop.drop = true;
    NetStubRoute shortBody;
    shortBody.path = "/short";
    shortBody.body = QByteArray(1000, 'x');
    shortBody.dropAfterBytes = 10;
    NetStubRoute authorize;
    authorize.path = "/oauth/authorize";
    authorize.authorizationRedirect = "code=x";
    QVERIFY(m_stub.setRoutes(
        {NetStubRoute::json("GET", "/hello", "{\"hello\":1}"), files, drop, shortBody, authorize}));

    // A kept-alive connection from an earlier row would skip the handshake being tested.
    m_nam.clearConnectionCache();
    std::unique_ptr<QNetworkReply> reply(send("GET", m_stub.url(target), {}, trust));
    QVERIFY(reply->isFinished());
    QCOMPARE(int(reply->error()), error);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    // Bodies are compared only for clean replies and for the 404; failed transfers may hold
    // partial data.
    if (error == int(QNetworkReply::NoError) || status == 404)
        QCOMPARE(reply->readAll(), body);
}

void TestNetStub::logsRequests()
{
    NetStubRoute once = NetStubRoute::json("POST", "/echo", "{}", 201);
    // Only the first POST matches; the second finds no route, gets 404, and is logged with route
    // -1.
    once.times = 1;
    QVERIFY(m_stub.setRoutes({once}));
    // Cleared after the new routes are set, so the log holds only this test's two requests and
    // none from the answers rows.
    m_stub.clearRequests();

    std::unique_ptr<QNetworkReply> first(
        send("POST", m_stub.url("/echo?x=1"), QByteArray("\x00\xff", 2), true));
    std::unique_ptr<QNetworkReply> second(send("POST", m_stub.url("/echo"), "b", true));
    QCOMPARE(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    QCOMPARE(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404); // used up

    const QList<NetStubRequest> log = m_stub.requests();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log[0].method, QString("POST"));
    QCOMPARE(log[0].target, QString("/echo?x=1"));
    QCOMPARE(log[0].path, QString("/echo"));
    QCOMPARE(log[0].query, QString("x=1"));
    QCOMPARE(log[0].body, QByteArray("\x00\xff", 2));
    // A lower-case name finds the header, because names compare without case.
    QCOMPARE(log[0].header("content-type"), QByteArray("application/octet-stream"));
    QCOMPARE(log[0].route, 0);
    QCOMPARE(log[1].route, -1);
}

QTEST_GUILESS_MAIN(TestNetStub)
#include "tst_netstub.moc"
