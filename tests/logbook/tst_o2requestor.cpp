// Authenticated requests against the HTTPS stand-in: the token in the Authorization header
// only, one request at a time, the time-out, and one refresh and retry after a 401.
#include "durations.h"
#include "logbookfixture.h"
#include "netstub.h"
#include "o2requestor.h"
#include "o2vxlogbook.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
const QByteArray kRefreshReply =
    R"({"access_token":"AT-new-5555","expires_in":3600,"refresh_token":"RT-new-6666"})";
const QString kMe = QStringLiteral("/api/users/me");

// The times field limits how often a route answers; with times 1 the 401 route answers once and
// the later 200 route for the same method and path takes the retry.
NetStubRoute route(const QString& method, const QString& path, int status, const QByteArray& body,
                   int times = 0)
{
    NetStubRoute r = NetStubRoute::json(method, path, body, status);
    r.times = times;
    return r;
}
} // namespace

class TestO2Requestor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tokenOnlyInHeader();
    void expiredTokenRefreshedAndRetried_data();
    void expiredTokenRefreshedAndRetried();
    void secondUnauthorizedEndsRequest();
    void otherErrorsEndWithoutRefresh_data();
    void otherErrorsEndWithoutRefresh();
    void failedRefreshEndsRequest_data();
    void failedRefreshEndsRequest();
    void oneRequestAtATime();
    void requestTimesOut();
    void untrustedCertificateRefused();
    void noSecretInLogs();

private:
    QNetworkRequest request(const QString& pathAndQuery) const;
    // Waits for the one finished() of a request; false when it did not come.
    bool waitFinished(QSignalSpy& spy, int timeoutMs = 5000);

    NetStub m_stub;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::unique_ptr<O2VxLogBook> m_o2;
    std::unique_ptr<O2Requestor> m_requestor;
};

void TestO2Requestor::initTestCase()
{
    QString error;
    QVERIFY2(LogbookFixture::setUp(m_stub, &error), qPrintable(error));
}

void TestO2Requestor::init()
{
    // Clearing the recorded requests lets each test count only the requests it made itself.
    m_stub.clearRequests();
    m_manager = std::make_unique<QNetworkAccessManager>();
    m_o2 = std::make_unique<O2VxLogBook>();
    m_o2->setClientId("C1");
    m_o2->setClientSecret("client-secret-7777");
    m_o2->setUsername("bob");
    m_o2->setToken("AT-old-8888");
    m_o2->setRefreshToken("RT-old-9999");
    m_o2->setLinked(true);
    // A fresh manager, O2 object and requestor per test keep one test's token changes and pending
    // requests out of the next.
    m_requestor = std::make_unique<O2Requestor>(m_manager.get(), m_o2.get());
}

void TestO2Requestor::cleanup()
{
    // The requestor goes first, before the O2 object and the manager it was given, then the
    // overrides a test set, such as the 400 ms in requestTimesOut, are dropped.
    m_requestor.reset();
    m_o2.reset();
    m_manager.reset();
    Durations::reset();
}

QNetworkRequest TestO2Requestor::request(const QString& pathAndQuery) const
{
    QNetworkRequest req(m_stub.url(pathAndQuery));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    return req;
}

bool TestO2Requestor::waitFinished(QSignalSpy& spy, int timeoutMs)
{
    // The spy may already hold the signal if it came before the wait began; then there is nothing
    // to wait for.
    if (spy.isEmpty() && !spy.wait(timeoutMs))
        return false;
    // The extra 150 ms lets a duplicate finished() arrive, so a request that finishes twice fails
    // the size check.
    QTest::qWait(150); // a second finished() would come within this
    return spy.size() == 1;
}

void TestO2Requestor::tokenOnlyInHeader()
{
    m_stub.setRoutes({route("GET", kMe, 200, R"({"data":{"id":42}})")});
    QSignalSpy finished(m_requestor.get(), &O2Requestor::finished);
    // The query is part of the request URL, so the check below shows it reaches the server as
    // given while the token travels only in the header.
    const int id = m_requestor->get(request(kMe + "?updated_after=2024-05-01"));
    QVERIFY(id >= 0);
    QVERIFY(waitFinished(finished));
    // The finished() arguments are the request id, the network error and the reply body, in that
    // order.
    QCOMPARE(finished[0][0].toInt(), id);
    QCOMPARE(finished[0][1].value<QNetworkReply::NetworkError>(), QNetworkReply::NoError);
    QCOMPARE(finished[0][2].toByteArray(), QByteArray(R"({"data":{"id":42}})"));

    const QList<NetStubRequest> requests = m_stub.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].query, QString("updated_after=2024-05-01"));
    QCOMPARE(requests[0].header("Authorization"), QByteArray("Bearer AT-old-8888"));
    QCOMPARE(requests[0].header("Content-Type"), QByteArray("application/json"));
}

void TestO2Requestor::expiredTokenRefreshedAndRetried_data()
{
    QTest::addColumn<bool>("post");
    QTest::newRow("get") << false;
    QTest::newRow("post") << true;
}

void TestO2Requestor::expiredTokenRefreshedAndRetried()
{
    QFETCH(bool, post);
    const QString method = post ? "POST" : "GET";
    // The 401 route answers once, the second route answers the retry with "second", and the
    // refresh endpoint returns kRefreshReply.
    m_stub.setRoutes({route(method, kMe, 401, R"({"error":"expired"})", 1), route(method, kMe, 200, "second"),
                      route("POST", "/oauth/access_token", 200, kRefreshReply)});
    QSignalSpy finished(m_requestor.get(), &O2Requestor::finished);
    QSignalSpy signedIn(m_o2.get(), &O2::linkingSucceeded);
    QSignalSpy signInFailed(m_o2.get(), &O2::linkingFailed);
    // The POST row sends "[1,2]" so the retry can be checked to carry the same body.
    const int id = post ? m_requestor->post(request(kMe), "[1,2]") : m_requestor->get(request(kMe));
    QVERIFY(waitFinished(finished));
    QCOMPARE(finished[0][0].toInt(), id);
    QCOMPARE(finished[0][1].value<QNetworkReply::NetworkError>(), QNetworkReply::NoError);
    QCOMPARE(finished[0][2].toByteArray(), QByteArray("second"));

    const QList<NetStubRequest> requests = m_stub.requests();
    // Three requests in order: the original, the refresh call, then the retry.
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[0].header("Authorization"), QByteArray("Bearer AT-old-8888"));
    QCOMPARE(requests[1].path, QString("/oauth/access_token"));
    // The refresh is a form-encoded POST with the client id, client secret, grant type and old
    // refresh token, in that order.
    QCOMPARE(requests[1].body, QByteArray("client_id=C1&client_secret=client-secret-7777&grant_type=refresh_"
                                          "token&refresh_token=RT-old-9999"));
    // The retry carries the new token, and the same body.
    QCOMPARE(requests[2].header("Authorization"), QByteArray("Bearer AT-new-5555"));
    QCOMPARE(requests[2].body, requests[0].body);
    // The original had no query, so the retry has none either.
    QCOMPARE(requests[2].query, QString());
    if (post)
        QCOMPARE(requests[2].body, QByteArray("[1,2]"));
    // A refresh in the middle of a request is no sign-in, and no failure either.
    QCOMPARE(signedIn.size(), 0);
    QCOMPARE(signInFailed.size(), 0);
}

void TestO2Requestor::secondUnauthorizedEndsRequest()
{
    // The 401 route has no count set and answers the retry with 401 again; after that one refresh
    // the request ends rather than refreshing a second time.
    m_stub.setRoutes(
        {route("GET", kMe, 401, "{}"), route("POST", "/oauth/access_token", 200, kRefreshReply)});
    QSignalSpy finished(m_requestor.get(), &O2Requestor::finished);
    const int id = m_requestor->get(request(kMe));
    QVERIFY(waitFinished(finished));
    QCOMPARE(finished[0][0].toInt(), id);
    QCOMPARE(finished[0][1].value<QNetworkReply::NetworkError>(), QNetworkReply::AuthenticationRequiredError);
    QStringList paths;
    for (const NetStubRequest& r : m_stub.requests())
        paths << r.path;
    // Exactly one refresh between the two tries shows the second 401 starts no further refresh.
    QCOMPARE(paths, (QStringList{kMe, "/oauth/access_token", kMe}));
}

void TestO2Requestor::otherErrorsEndWithoutRefresh_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("error");
    // Each status maps to Qt's network error for it; none of them is a 401, so no refresh is
    // tried.
    QTest::newRow("403") << 403 << int(QNetworkReply::ContentAccessDenied);
    QTest::newRow("404") << 404 << int(QNetworkReply::ContentNotFoundError);
    QTest::newRow("500") << 500 << int(QNetworkReply::InternalServerError);
}

void TestO2Requestor::otherErrorsEndWithoutRefresh()
{
    QFETCH(int, status);
    QFETCH(int, error);
    m_stub.setRoutes(
        {route("GET", kMe, status, "{}"), route("POST", "/oauth/access_token", 200, kRefreshReply)});
    QSignalSpy finished(m_requestor.get(), &O2Requestor::finished);
    m_requestor->get(request(kMe));
    QVERIFY(waitFinished(finished));
    QCOMPARE(int(finished[0][1].value<QNetworkReply::NetworkError>()), error);
    // Only the original request reached the server: the refresh route was never called.
    QCOMPARE(m_stub.requests().size(), 1);
}

void TestO2Requestor::failedRefreshEndsRequest_data()
{
    QTest::addColumn<QString>("refreshToken");
    QTest::addColumn<int>("refreshStatus");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("error");
    // With an empty refresh token no refresh request goes out, so one request is seen and the
    // 401's AuthenticationRequiredError ends it.
    QTest::newRow("no refresh token") << "" << 200 << 1 << int(QNetworkReply::AuthenticationRequiredError);
    // With the refresh answered 400, two requests are seen and the error is the one Qt reports for
    // a 400 reply.
    QTest::newRow("refresh refused") << "RT-old-9999" << 400 << 2
                                     << int(QNetworkReply::ProtocolInvalidOperationError);
}

void TestO2Requestor::failedRefreshEndsRequest()
{
    QFETCH(QString, refreshToken);
    QFETCH(int, refreshStatus);
    QFETCH(int, requests);
    QFETCH(int, error);
    m_o2->setRefreshToken(refreshToken);
    m_stub.setRoutes(
        {route("GET", kMe, 401, "{}"), route("POST", "/oauth/access_token", refreshStatus, kRefreshReply)});
    QSignalSpy finished(m_requestor.get(), &O2Requestor::finished);
    m_requestor->get(request(kMe));
    QVERIFY(waitFinished(finished));
    QCOMPARE(int(finished[0][1].value<QNetworkReply::NetworkError>()), error);
    QCOMPARE(m_stub.requests().size(), requests);
    // Both kinds of failed refresh leave the O2 object unlinked.
    QVERIFY(!m_o2->linked());
}

void TestO2Requestor::oneRequestAtATime()
{
    m_stub.setRoutes({route("GET", kMe, 200, "one")});
    QSignalSpy finished(m_requestor.get(), &O2Requestor::finished);
    // The requestor is idle again when finished() goes out: its slot may start the next one.
    int first = -2;
    int second = -2;
    // Starting the second request from the finished() slot of the first shows the requestor
    // accepts work while it emits.
    connect(m_requestor.get(), &O2Requestor::finished, this, [&](int id) {
        if (id == first)
            second = m_requestor->get(request(kMe));
    });
    first = m_requestor->get(request(kMe));
    QVERIFY(first >= 0);
    // While the first request is in flight, both get and post are refused with -1.
    QCOMPARE(m_requestor->get(request(kMe)), -1);
    QCOMPARE(m_requestor->post(request(kMe), "x"), -1);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 5000);
    QCOMPARE(finished[0][0].toInt(), first);
    // Request ids go up by one per accepted request; the two refused calls used none.
    QCOMPARE(second, first + 1);
    QCOMPARE(finished[1][0].toInt(), second);
    // The refused calls never reached the server.
    QCOMPARE(m_stub.requests().size(), 2);
}

void TestO2Requestor::requestTimesOut()
{
    NetStubRoute slow = route("GET", kMe, 200, "late");
    // The 1500 ms delay is longer than the 400 ms time-out set below, so the request times out
    // before the reply arrives.
    slow.delayMs = 1500;
    m_stub.setRoutes({slow});
    Durations::setOverride("Online logbook reply", 400);
    QSignalSpy finished(m_requestor.get(), &O2Requestor::finished);
    const int id = m_requestor->get(request(kMe));
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished[0][0].toInt(), id);
    QCOMPARE(finished[0][1].value<QNetworkReply::NetworkError>(), QNetworkReply::TimeoutError);

    // Nothing of the timed-out request reaches the next one.
    Durations::setOverride("Online logbook reply", -1);
    m_stub.setRoutes({route("GET", kMe, 200, "next")});
    const int next = m_requestor->get(request(kMe));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 5000);
    // Waiting past the slow route's 1500 ms delay lets a late answer to the timed-out request show
    // up as a third finished().
    QTest::qWait(1500);
    QCOMPARE(finished.size(), 2);
    QCOMPARE(finished[1][0].toInt(), next);
    QCOMPARE(finished[1][1].value<QNetworkReply::NetworkError>(), QNetworkReply::NoError);
    QCOMPARE(finished[1][2].toByteArray(), QByteArray("next"));
}

void TestO2Requestor::untrustedCertificateRefused()
{
    m_stub.setRoutes({route("GET", kMe, 200, "{}")});
    QNetworkRequest req = request(kMe);
    QSslConfiguration plain = QSslConfiguration::defaultConfiguration();
    plain.setCaCertificates(QSslConfiguration::systemCaCertificates());
    req.setSslConfiguration(plain);
    QSignalSpy finished(m_requestor.get(), &O2Requestor::finished);
    m_requestor->get(req);
    QVERIFY(waitFinished(finished));
    QCOMPARE(finished[0][1].value<QNetworkReply::NetworkError>(), QNetworkReply::SslHandshakeFailedError);
    QCOMPARE(m_stub.requests().size(), 0);
}

void TestO2Requestor::noSecretInLogs()
{
    // The refreshes did reach the program log, so the check below looked at them.
    const QString log = LogbookFixture::logLines().join('\n');
    // This check depends on earlier tests in the same run having refreshed tokens; it is the last
    // slot, so those refreshes are already in the log.
    QVERIFY2(log.contains(",UI-DEBUG, O2::refresh: Token: ..."), qPrintable(log));
    // An empty result means no logged message contains any of the tokens or the client secret.
    QCOMPARE(LogbookFixture::messageWithSecret(
                 {"AT-old-8888", "RT-old-9999", "AT-new-5555", "RT-new-6666", "client-secret-7777"}),
             QString());
}

QTEST_GUILESS_MAIN(TestO2Requestor)
#include "tst_o2requestor.moc"
