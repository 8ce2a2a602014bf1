// The OAuth 2 client against the HTTPS stand-in, with no keyring answering (the token state
// then lives in memory for the run).
#include "durations.h"
#include "logbookconfig.h"
#include "logbookfixture.h"
#include "logbooksite.h"
#include "netstub.h"
#include "o0keychainstore.h"
#include "o2replyserver.h"
#include "o2vxlogbook.h"
#include "signinfailure.h"

#include <QDateTime>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {
const QString kClientId = QStringLiteral("Cid0123456789abcdefghijABCDEFGHIJ0123456");
const QString kClientSecret = QStringLiteral("Csecret9876543210zyxwvuTSRQPONMLK9876543");
// Besides the two tokens, this reply carries token_type and scope, which end up in extraTokens().
const QByteArray kTokenReply =
    R"({"access_token":"AT-first-1111","token_type":"bearer","expires_in":3600,"refresh_token":"RT-first-2222","scope":"x"})";
// No token_type here. The refresh replaces both tokens and the lifetime.
const QByteArray kRefreshReply =
    R"({"access_token":"AT-second-3333","expires_in":7200,"refresh_token":"RT-second-4444"})";

// True when a connection to the port at that address is taken.
bool accepts(const QHostAddress& address, quint16 port)
{
    QTcpSocket socket;
    // Blocks up to 3 s. The socket closes when it goes out of scope.
    socket.connectToHost(address, port);
    return socket.waitForConnected(3000);
}

// An address of this computer other than the loopback ones (null when it has none).
QHostAddress otherLocalAddress()
{
    // Only IPv4 addresses are looked at, and the first that is not loopback is taken.
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a;
    }
    return QHostAddress();
}

// A port that nothing listens on at the moment.
quint16 freePort()
{
    // Listening without a port number lets the system pick one on the loopback address. The probe
    // closes on return, leaving the port free for the caller. Returns 0 when it can't listen,
    // which callers check.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    return probe.serverPort();
}

// Sends raw bytes to the reply server and returns its whole answer (until it closes).
QByteArray exchange(quint16 port, const QList<QByteArray>& pieces)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // A text no server answer could be, so comparisons fail visibly.
    if (!socket.waitForConnected(3000))
        return "not connected";
    for (const QByteArray& piece : pieces) {
        socket.write(piece);
        socket.flush();
        // Each piece is read by the server on its own, and it answers nothing before the end.
        QTest::qWait(20);
    }
    QByteArray answer;
    // Reads until the server closes or sends nothing for 3 s. The last readAll() picks up bytes
    // that arrived together with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(3000))
        answer += socket.readAll();
    return answer + socket.readAll();
}
} // namespace

class TestO2 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tokenUrlFromSettings();
    void passwordGrant_data();
    void passwordGrant();
    void failedSignIn_data();
    void failedSignIn();
    void replyWithoutTokenFails();
    void linkedAlreadySendsNothing();
    void tokensKeptPerUser();
    void refresh();
    void refreshRefused();
    void signInTimesOut();
    void untrustedCertificateRefused();
    void authorizationCodeGrant_data();
    void authorizationCodeGrant();
    void replyServerOnlyDuringSignIn();
    void replyRequestLine_data();
    void replyRequestLine();
    void statementsInTheProgramLog();
    void noSecretInLogsOrFiles();

private:
    std::unique_ptr<O2VxLogBook> makeClient(const QString& user, const QString& password);
    std::unique_ptr<O2VxLogBook> makeCodeClient(quint16 port, const QString& apiKey = QString());
    bool signIn(O2VxLogBook& o2);

    NetStub m_stub;
};

void TestO2::initTestCase()
{
    QString error;
    // Shared setup from LogbookFixture. Its error text is shown when it fails.
    QVERIFY2(LogbookFixture::setUp(m_stub, &error), qPrintable(error));
}

void TestO2::init()
{
    // Every test starts with the token endpoint answering kTokenReply and an empty request log,
    // whatever routes the previous test set.
    m_stub.setRoutes({NetStubRoute::json("POST", "/oauth/access_token", kTokenReply)});
    m_stub.clearRequests();
}

void TestO2::cleanup()
{
    // Clears duration overrides such as the 300 ms reply time set by signInTimesOut.
    Durations::reset();
}

std::unique_ptr<O2VxLogBook> TestO2::makeClient(const QString& user, const QString& password)
{
    auto o2 = std::make_unique<O2VxLogBook>();
    o2->setClientId(kClientId);
    o2->setClientSecret(kClientSecret);
    o2->setGrantFlow(O2::GrantFlowResourceOwnerPasswordCredentials);
    // The scope reaches the form as user%3Aread%2Cresults%3Awrite.
    o2->setScope("user:read,results:write");
    o2->setUsername(user);
    o2->setPassword(password);
    return o2;
}

std::unique_ptr<O2VxLogBook> TestO2::makeCodeClient(quint16 port, const QString& apiKey)
{
    auto o2 = makeClient("bob", QString());
    o2->setGrantFlow(O2::GrantFlowAuthorizationCode);
    o2->setLocalPort(port);
    o2->setRequestUrl(m_stub.url("/oauth/authorize").toString());
    o2->setApiKey(apiKey);
    return o2;
}

bool TestO2::signIn(O2VxLogBook& o2)
{
    // The spy exists before link(), which can emit within the call when the client already counts
    // as linked.
    QSignalSpy succeeded(&o2, &O2::linkingSucceeded);
    // Unlinking first clears tokens an earlier test left for the same user in the in-memory state,
    // so link() must send a new request.
    o2.unlink();
    o2.link();
    return succeeded.wait(5000);
}

void TestO2::tokenUrlFromSettings()
{
    O2VxLogBook o2;
    QCOMPARE(o2.tokenUrl(), QString("https://127.0.0.1:%1/oauth/access_token").arg(m_stub.port()));
    QCOMPARE(o2.refreshTokenUrl(), o2.tokenUrl());
    QCOMPARE(LogbookConfig::clientSecret(), QString()); // no built-in secret
}

void TestO2::passwordGrant_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("encoded"); // the user and password pairs as sent

    // Spaces become %20, not '+', and '&' becomes %26 so it can't split the form.
    QTest::newRow("blank and ampersand") << "a b"
                                         << "p&q" << QByteArray("username=a%20b&password=p%26q");
    QTest::newRow("apostrophes kept")
        << "o'neil"
        << "it's'a'pw" << QByteArray("username=o%27neil&password=it%27s%27a%27pw");
    QTest::newRow("utf-8, unreserved kept")
        << QString("Jürgen") << QString("~_.-é") << QByteArray("username=J%C3%BCrgen&password=~_.-%C3%A9");
    // A literal percent sign is sent as %25, so the password's "%2F" reaches the server as text
    // and not as a slash.
    QTest::newRow("form characters") << "x+y=z"
                                     << "%2F/?#" << QByteArray("username=x%2By%3Dz&password=%252F%2F%3F%23");
}

void TestO2::passwordGrant()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QByteArray, encoded);
    auto o2 = makeClient(user, password);
    QSignalSpy failed(o2.get(), &O2::linkingFailed);
    QSignalSpy linkedChanged(o2.get(), &O0BaseAuth::linkedChanged);
    // Taken before the sign-in so expires() can be bounded from both sides below.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QVERIFY(signIn(*o2));

    const QList<NetStubRequest> requests = m_stub.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QString("POST"));
    QCOMPARE(requests[0].path, QString("/oauth/access_token"));
    QCOMPARE(requests[0].query, QString());
    QCOMPARE(requests[0].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // Form order: client, user and password, grant type, scope, then api_key, which is sent even
    // when empty.
    QCOMPARE(requests[0].body, "client_id=" + kClientId.toLatin1() +
                                   "&client_secret=" + kClientSecret.toLatin1() + "&" + encoded +
                                   "&grant_type=password&scope=user%3Aread%2Cresults%3Awrite&api_key=");

    QVERIFY(o2->linked());
    QCOMPARE(linkedChanged.size(), 1);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(o2->token(), QString("AT-first-1111"));
    QCOMPARE(o2->refreshToken(), QString("RT-first-2222"));
    // expires() is the reply time plus expires_in (3600 s), so it lies between before + 3600 and
    // now + 3600.
    QVERIFY(o2->expires() >= before + 3600 && o2->expires() <= QDateTime::currentSecsSinceEpoch() + 3600);
    // The reply's fields other than the tokens and expires_in.
    QCOMPARE(o2->extraTokens(), (QVariantMap{{"token_type", "bearer"}, {"scope", "x"}}));
    // The password stays set after the sign-in.
    QCOMPARE(o2->password(), password);
}

void TestO2::failedSignIn_data()
{
    QTest::addColumn<QString>("tokenUrl"); // empty: the stand-in's endpoint
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");

    // Each row gives the HTTP status, the NetworkError the client stores for it and the text
    // SignInFailure derives. The 401 text names the user.
    QTest::newRow("401") << "" << 401 << int(QNetworkReply::AuthenticationRequiredError)
                         << "Invalid Username or Password - Username: bob";
    QTest::newRow("400") << "" << 400 << int(QNetworkReply::ProtocolInvalidOperationError)
                         << "Unable to log in.  Please try again.";
    QTest::newRow("500") << "" << 500 << int(QNetworkReply::InternalServerError)
                         << "Error in Logbook Server message response";
    // A port that nobody listens on: the connection is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString refused = QString("https://127.0.0.1:%1/oauth/access_token").arg(closed.serverPort());
    // Closing the listener leaves a port where the connection is refused. With no HTTP reply, the
    // status is 0.
    closed.close();
    QTest::newRow("refused") << refused << 0 << int(QNetworkReply::ConnectionRefusedError)
                             << "Error in Logbook Server message response";
}

void TestO2::failedSignIn()
{
    QFETCH(QString, tokenUrl);
    QFETCH(int, status);
    QFETCH(int, error);
    QFETCH(QString, text);
    // The status comes from the row. The body is the same for every row.
    m_stub.setRoutes(
        {NetStubRoute::json("POST", "/oauth/access_token", R"({"error":"invalid_grant"})", status)});
    auto o2 = makeClient("bob", "wrong");
    if (!tokenUrl.isEmpty())
        o2->setTokenUrl(tokenUrl);
    QSignalSpy failed(o2.get(), &O2::linkingFailed);
    QSignalSpy succeeded(o2.get(), &O2::linkingSucceeded);
    o2->link();
    QVERIFY(failed.wait(10000));
    // A short wait lets a second, unwanted emission arrive before the counts are taken.
    QTest::qWait(50);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(succeeded.size(), 0);
    // The store holds the NetworkError as a decimal number. SignInFailure::fromStore maps it back
    // to the code and the text.
    QCOMPARE(o2->store()->value("error"), QString::number(error));
    QVERIFY(!o2->store()->value("error_description").isEmpty());
    QVERIFY(!o2->linked());
    QCOMPARE(o2->token(), QString());
    QCOMPARE(o2->refreshToken(), QString());

    const SignInFailure failure = SignInFailure::fromStore(o2->store(), o2->username());
    QCOMPARE(failure.code, error);
    QCOMPARE(failure.text, text);
    // A host name that does not resolve (not tried here: no name lookups leave the machine).
    QCOMPARE(SignInFailure::fromCode(QNetworkReply::HostNotFoundError, "bob").text,
             QString("Unable to Connect to Host"));
}

void TestO2::replyWithoutTokenFails()
{
    m_stub.setRoutes({NetStubRoute::json("POST", "/oauth/access_token", R"({"token_type":"bearer"})")});
    auto o2 = makeClient("bob", "pw");
    // A marker stored before the sign-in. The reply has no access_token, and the check below shows
    // this failure writes no code of its own.
    o2->store()->setValue("error", "204");
    QSignalSpy failed(o2.get(), &O2::linkingFailed);
    o2->link();
    QVERIFY(failed.wait(5000));
    QVERIFY(!o2->linked());
    QCOMPARE(o2->store()->value("error"), QString("204")); // the earlier failure's code stays
}

void TestO2::linkedAlreadySendsNothing()
{
    auto o2 = makeClient("bob", "pw");
    QVERIFY(signIn(*o2));
    m_stub.clearRequests();
    QSignalSpy succeeded(o2.get(), &O2::linkingSucceeded);
    // When already linked, link() reports success inside the call, without waiting and without a
    // request.
    o2->link();
    QCOMPARE(succeeded.size(), 1);
    QTest::qWait(50);
    QCOMPARE(m_stub.requests().size(), 0);
}

void TestO2::tokensKeptPerUser()
{
    auto o2 = makeClient("bob", "pw");
    QVERIFY(signIn(*o2));
    // Tokens are kept per user name. Switching to ann shows none, and switching back restores
    // bob's without a request.
    o2->setUsername("ann");
    QVERIFY(!o2->linked());
    QCOMPARE(o2->token(), QString());
    o2->setUsername("bob");
    QCOMPARE(o2->token(), QString("AT-first-1111"));
}

void TestO2::refresh()
{
    auto o2 = makeClient("bob", "pw");
    QVERIFY(signIn(*o2));
    // From here the token endpoint answers with the second pair of tokens.
    m_stub.setRoutes({NetStubRoute::json("POST", "/oauth/access_token", kRefreshReply)});
    m_stub.clearRequests();

    QSignalSpy finished(o2.get(), &O2::refreshFinished);
    QSignalSpy succeeded(o2.get(), &O2::linkingSucceeded);
    QSignalSpy failed(o2.get(), &O2::linkingFailed);
    o2->refresh();
    QVERIFY(finished.wait(5000));
    QTest::qWait(50);
    QCOMPARE(finished.size(), 1);
    // refreshFinished carries the NetworkError as its first argument.
    QCOMPARE(finished[0][0].value<QNetworkReply::NetworkError>(), QNetworkReply::NoError);
    // A refresh is no sign-in: it must not look like one to the listeners of either outcome.
    QCOMPARE(succeeded.size(), 0);
    QCOMPARE(failed.size(), 0);

    const QList<NetStubRequest> requests = m_stub.requests();
    QCOMPARE(requests.size(), 1);
    // A refresh sends the refresh token from the first reply, with no scope, user name or
    // password.
    QCOMPARE(requests[0].body, "client_id=" + kClientId.toLatin1() +
                                   "&client_secret=" + kClientSecret.toLatin1() +
                                   "&grant_type=refresh_token&refresh_token=RT-first-2222");
    QCOMPARE(o2->token(), QString("AT-second-3333"));
    QCOMPARE(o2->refreshToken(), QString("RT-second-4444"));
    QVERIFY(o2->linked());
}

void TestO2::refreshRefused()
{
    auto o2 = makeClient("bob", "pw");
    QVERIFY(signIn(*o2));

    // Refused by the service: the state is unlinked.
    m_stub.setRoutes(
        {NetStubRoute::json("POST", "/oauth/access_token", R"({"error":"invalid_grant"})", 401)});
    QSignalSpy finished(o2.get(), &O2::refreshFinished);
    o2->refresh();
    QVERIFY(finished.wait(5000));
    // last(), because the spy holds two emissions after the second refresh below.
    QCOMPARE(finished.last()[0].value<QNetworkReply::NetworkError>(),
             QNetworkReply::AuthenticationRequiredError);
    QVERIFY(!o2->linked());
    QCOMPARE(o2->token(), QString());

    // Without a refresh token nothing is sent.
    m_stub.clearRequests();
    // With the refresh token cleared, refresh() reports AuthenticationRequiredError inside the
    // call, so the count is 2 without waiting.
    o2->refresh();
    QCOMPARE(finished.size(), 2);
    QCOMPARE(finished.last()[0].value<QNetworkReply::NetworkError>(),
             QNetworkReply::AuthenticationRequiredError);
    QTest::qWait(50);
    QCOMPARE(m_stub.requests().size(), 0);
}

void TestO2::signInTimesOut()
{
    NetStubRoute slow = NetStubRoute::json("POST", "/oauth/access_token", kTokenReply);
    // The answer is delayed 1500 ms while the client gives up after 300 ms, so the timeout comes
    // first. cleanup() clears the override.
    slow.delayMs = 1500;
    m_stub.setRoutes({slow});
    Durations::setOverride("Online logbook reply", 300);
    auto o2 = makeClient("bob", "pw");
    QSignalSpy failed(o2.get(), &O2::linkingFailed);
    QSignalSpy succeeded(o2.get(), &O2::linkingSucceeded);
    o2->link();
    QVERIFY(failed.wait(5000));
    // Stored as the number of TimeoutError.
    QCOMPARE(o2->store()->value("error"), QString::number(QNetworkReply::TimeoutError));
    // The late answer is not taken: the sign-in stays failed.
    QTest::qWait(1500);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(succeeded.size(), 0);
    QVERIFY(!o2->linked());
}

void TestO2::untrustedCertificateRefused()
{
    const QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    QSslConfiguration plain = trusting;
    plain.setCaCertificates(QSslConfiguration::systemCaCertificates());
    QSslConfiguration::setDefaultConfiguration(plain);

    auto o2 = makeClient("bob", "pw"); // a new client: no connection kept from earlier tests
    QSignalSpy failed(o2.get(), &O2::linkingFailed);
    o2->link();
    QVERIFY(failed.wait(5000));
    // Restored before the checks, so a failing comparison below does not leave the narrowed
    // configuration to later tests.
    QSslConfiguration::setDefaultConfiguration(trusting);

    QCOMPARE(o2->store()->value("error"), QString::number(QNetworkReply::SslHandshakeFailedError));
    QVERIFY(!o2->linked());
    QCOMPARE(m_stub.requests().size(), 0); // the form never left the client

    // The log and the message shown say why.
    const QString description = o2->store()->value("error_description");
    // The reason is kept in error_description, logged by O2::onTokenReplyError, and appended after
    // ": " to the failure text.
    QVERIFY2(description.startsWith("the server's certificate was not accepted ("), qPrintable(description));
    bool logged = false;
    for (const QString& line : LogbookFixture::logLines())
        logged = logged || (line.contains("O2::onTokenReplyError") &&
                            line.contains("the server's certificate was not accepted"));
    QVERIFY(logged);
    QCOMPARE(SignInFailure::fromStore(o2->store(), "bob").text,
             QString("Error in Logbook Server message response: the server's certificate was not accepted"));
}

void TestO2::authorizationCodeGrant_data()
{
    QTest::addColumn<QByteArray>("redirectQuery"); // what the authorization page sends back
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<int>("tokenStatus");
    QTest::addColumn<QByteArray>("tokenBody"); // the code exchange as sent; empty: none is sent
    QTest::addColumn<QString>("tokenQuery");
    // The stored "error" after a failure (0: left as it was, a refusal is no failed request);
    // -1: the sign-in succeeds.
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("statements");

    // The prefix every code exchange body starts with.
    const QByteArray client =
        "client_id=" + kClientId.toLatin1() + "&client_secret=" + kClientSecret.toLatin1();
    // %1 is filled with the port when the body is compared. QString::arg replaces only the
    // lowest-numbered marker, so %3A, %2F and the %20 in a code stay as they are.
    const QByteArray redirect = "redirect_uri=http%3A%2F%2F127.0.0.1%3A%1%2F";
    // The log statements of a successful code sign-in, in order.
    const QStringList approved{"O2::unlink ", "O2::GrantFlowAuthorizationCode ",
                               "O2::onVerificationReceived QList(\"code\") ", "O2::onTokenReplyFinished ",
                               "O2::onTokenReplyFinished: Token expires in 3600 seconds "};
    QTest::newRow("approved") << QByteArray("code=AC-5555-code") << QString() << 200
                              << client + "&code=AC-5555-code&grant_type=authorization_code&" + redirect
                              << QString() << -1 << approved;
    // The code's %2F and %20 go to the token request as received. The API key "k y&z" goes into
    // that request's query as api_key=k%20y%26z, not into its body.
    QTest::newRow("approved, API key")
        << QByteArray("code=AC%2F5555%20x&state=") << QString("k y&z") << 200
        << client + "&code=AC%2F5555%20x&grant_type=authorization_code&" + redirect
        << QString("api_key=k%20y%26z") << -1
        << QStringList{"O2::unlink ", "O2::GrantFlowAuthorizationCode ",
                       "O2::onVerificationReceived QList(\"code\", \"state\") ", "O2::onTokenReplyFinished ",
                       "O2::onTokenReplyFinished: Token expires in 3600 seconds "};
    // No code comes back, so no token request is sent and "error" keeps the 0 set before the
    // sign-in.
    QTest::newRow("refused by the user")
        << QByteArray("error=access_denied&error_description=No%20thanks") << QString() << 200 << QByteArray()
        << QString() << 0
        << QStringList{
               "O2::unlink ", "O2::GrantFlowAuthorizationCode ",
               "O2::onVerificationReceived QList(\"error\", \"error_description\") ",
               "O2::onVerificationReceived: Verification failed: QList(\"error\", \"error_description\") "};
    // The exchange is sent and answered with 400, which is stored as
    // ProtocolInvalidOperationError.
    QTest::newRow("code refused by the service")
        << QByteArray("code=AC-5555-code") << QString() << 400
        << client + "&code=AC-5555-code&grant_type=authorization_code&" + redirect << QString()
        << int(QNetworkReply::ProtocolInvalidOperationError)
        << QStringList{"O2::unlink ", "O2::GrantFlowAuthorizationCode ",
                       "O2::onVerificationReceived QList(\"code\") ",
                       "O2::onTokenReplyError:  QNetworkReply::ProtocolInvalidOperationError ",
                       "O2::onTokenReplyFinished "};
}

// The browser is sent to the authorization page, which redirects it to the reply server; the
// code it brings is exchanged for the tokens. The reply server listens on the loopback address
// only, and only until the redirect.
void TestO2::authorizationCodeGrant()
{
    QFETCH(QByteArray, redirectQuery);
    QFETCH(QString, apiKey);
    QFETCH(int, tokenStatus);
    QFETCH(QByteArray, tokenBody);
    QFETCH(QString, tokenQuery);
    QFETCH(int, error);
    QFETCH(QStringList, statements);

    // The authorization page redirects to the reply server with redirectQuery. The token endpoint
    // answers with the row's status.
    m_stub.setRoutes({LogbookSite::authorizationPage(redirectQuery),
                      NetStubRoute::json("POST", "/oauth/access_token", kTokenReply, tokenStatus)});
    const quint16 port = freePort();
    QVERIFY(port != 0);
    auto o2 = makeCodeClient(port, apiKey);
    // Returned to the browser on the redirect, and checked against visit.redirectBody.
    o2->setReplyContent("<p>You may close this page.</p>");
    // Lets rows with error 0 show that the value was left as it was.
    o2->store()->setValue("error", "0");
    QSignalSpy browser(o2.get(), &O0BaseAuth::openBrowser);
    QSignalSpy closed(o2.get(), &O0BaseAuth::closeBrowser);
    QSignalSpy succeeded(o2.get(), &O2::linkingSucceeded);
    QSignalSpy failed(o2.get(), &O2::linkingFailed);
    QSignalSpy linkedChanged(o2.get(), &O0BaseAuth::linkedChanged);
    // Only log lines after this count are compared at the end.
    const qsizetype logged = LogbookFixture::logLines().size();
    o2->unlink();
    o2->link();

    // The page is handed to the browser with the client's items, in this order.
    QCOMPARE(browser.size(), 1);
    const QUrl page = browser[0][0].toUrl();
    const QString redirectUri = QString("http://127.0.0.1:%1/").arg(port);
    QCOMPARE(o2->redirectUri(), redirectUri);
    QCOMPARE(page.adjusted(QUrl::RemoveQuery), m_stub.url("/oauth/authorize"));
    const QList<QPair<QString, QString>> items{{"response_type", "code"},
                                               {"client_id", kClientId},
                                               {"redirect_uri", redirectUri},
                                               {"scope", "user:read,results:write"},
                                               {"api_key", apiKey}};
    // The query must hold exactly these items, decoded and in this order. api_key is present even
    // when empty.
    QCOMPARE(QUrlQuery(page).queryItems(QUrl::FullyDecoded), items);

    // The reply server is a child of the client, found by its type.
    auto* server = o2->findChild<O2ReplyServer*>();
    QVERIFY(server && server->isListening());
    QCOMPARE(server->serverAddress(), QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(server->serverPort(), port);
    // Bound to the loopback address only, the server must refuse connections to any other address:
    // a non-loopback one of this computer, and 127.0.0.2.
    const QHostAddress other = otherLocalAddress();
    if (other.isNull())
        qInfo("This computer has no address but the loopback one: the other-address check is left out.");
    else
        QVERIFY2(!accepts(other, port), qPrintable(other.toString()));
    QVERIFY(!accepts(QHostAddress("127.0.0.2"), port));

    const LogbookSite::Visit visit = LogbookSite::visit(page, m_stub.sslConfiguration());
    QCOMPARE(visit.pageStatus, 302);
    // The redirect carries the query exactly as the page sent it.
    QCOMPARE(visit.redirect.toString(QUrl::FullyEncoded), redirectUri + "?" + redirectQuery);
    QCOMPARE(visit.redirectStatus, 200);
    QCOMPARE(visit.redirectBody, QByteArray("<p>You may close this page.</p>"));

    // The redirect ended the server's part.
    QVERIFY(!server->isListening());
    // The port now refuses connections too, beyond isListening() being false.
    QVERIFY(!accepts(QHostAddress::LocalHost, port));
    QCOMPARE(closed.size(), 1);

    if (error < 0) {
        QVERIFY(succeeded.wait(5000));
        QVERIFY(o2->linked());
        QCOMPARE(linkedChanged.size(), 1);
        QCOMPARE(o2->token(), QString("AT-first-1111"));
        QCOMPARE(o2->refreshToken(), QString("RT-first-2222"));
    } else {
        // A refusal by the user can fail before this point, so the count is checked before
        // waiting.
        QVERIFY(failed.size() == 1 || failed.wait(5000));
        QVERIFY(!o2->linked());
        QCOMPARE(o2->token(), QString());
        QCOMPARE(o2->store()->value("error"), QString::number(error));
    }
    // The wait lets late signals in, so the exact counts below catch a success after a failure or
    // a second emission.
    QTest::qWait(50);
    QCOMPARE(succeeded.size(), error < 0 ? 1 : 0);
    QCOMPARE(failed.size(), error < 0 ? 0 : 1);

    const QList<NetStubRequest> requests = m_stub.requests();
    // The authorize page is always the first request. The token request follows only when the row
    // expects one.
    QCOMPARE(requests.size(), tokenBody.isEmpty() ? 1 : 2);
    QCOMPARE(requests[0].path, QString("/oauth/authorize"));
    if (!tokenBody.isEmpty()) {
        QCOMPARE(requests[1].method, QString("POST"));
        QCOMPARE(requests[1].path, QString("/oauth/access_token"));
        QCOMPARE(requests[1].query, tokenQuery);
        QCOMPARE(requests[1].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // The row's body with %1 replaced by the port.
        QCOMPARE(requests[1].body, QString::fromLatin1(tokenBody).arg(port).toLatin1());
    }

    QTest::qWait(50);
    const QStringList lines = LogbookFixture::logLines().mid(logged);
    QCOMPARE(lines.size(), statements.size());
    // mid(30) skips "DEBUG ", the 23-character time and a blank (6 + 23 + 1 = 30). The rest must
    // start with the row's statement.
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(lines[i].mid(30).startsWith(",UI-DEBUG, " + statements[i]), qPrintable(lines[i]));
}

void TestO2::replyServerOnlyDuringSignIn()
{
    m_stub.setRoutes({NetStubRoute::json("POST", "/oauth/access_token", kTokenReply)});

    // A port taken by another program: the sign-in fails at once, and no browser opens.
    QTcpServer taken;
    // The reply server can't listen on a port this listener holds.
    QVERIFY(taken.listen(QHostAddress::LocalHost));
    auto o2 = makeCodeClient(taken.serverPort());
    auto* server = o2->findChild<O2ReplyServer*>();
    QVERIFY(server);
    QVERIFY(!server->isListening()); // nothing listens before a sign-in
    QSignalSpy browser(o2.get(), &O0BaseAuth::openBrowser);
    QSignalSpy failed(o2.get(), &O2::linkingFailed);
    QSignalSpy succeeded(o2.get(), &O2::linkingSucceeded);
    o2->link();
    // The failure is reported within link(), and the browser is never asked to open.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(browser.size(), 0);
    QVERIFY(!server->isListening());
    taken.close();

    // Unlink ends a sign-in that waits for its redirect.
    const quint16 port = freePort();
    o2->setLocalPort(port);
    o2->link();
    QCOMPARE(browser.size(), 1);
    // The server takes connections while the sign-in waits for its redirect.
    QVERIFY(accepts(QHostAddress::LocalHost, port));
    o2->unlink();
    QVERIFY(!server->isListening());
    QVERIFY(!accepts(QHostAddress::LocalHost, port));

    // Requests that are not the redirect are answered, and the server goes on waiting: one
    // without the query, and a request line too long to take.
    o2->link();
    QVERIFY(server->isListening());
    // A request without the query is answered with an empty HTML page over HTTP/1.0.
    const QByteArray answer = exchange(port, {"GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"});
    QVERIFY2(answer.startsWith("HTTP/1.0 200 OK \r\n"), answer.constData());
    QVERIFY(answer.endsWith("\r\n\r\n<HTML></HTML>"));
    // A request line longer than kMaxRequestLine, with no line end, gets the connection closed
    // with no answer, and the server keeps waiting.
    QCOMPARE(exchange(port, {"GET /?code=" + QByteArray(O2ReplyServer::kMaxRequestLine, 'A')}), QByteArray());
    QVERIFY(server->isListening());
    // None of these requests led to a token exchange.
    QCOMPARE(m_stub.requests().size(), 0);

    // The redirect may arrive in pieces; its code is taken once the request line is whole.
    QVERIFY(exchange(port, {"GET /?co", "de=AC-7777-code HTTP/1.1\r\n", "Host: 127.0.0.1\r\n\r\n"})
                .startsWith("HTTP/1.0 200 OK"));
    // The pieces split inside "code", then the line end, then the headers, sent 20 ms apart by
    // exchange().
    QVERIFY(succeeded.wait(5000));
    QCOMPARE(o2->code(), QString("AC-7777-code"));
    // value(0) gives an empty request when none was made, so the check fails without indexing past
    // the end.
    QVERIFY(m_stub.requests().value(0).body.contains("&code=AC-7777-code&"));
    QVERIFY(!server->isListening());
}

void TestO2::replyRequestLine_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QVariantMap>("parameters");

    // Values are percent-decoded after the query is split on '&', so "a%26b" stays one value,
    // "a&b". The blanks around "AC/1" are dropped.
    QTest::newRow("two items") << QByteArray(
                                      "GET /?code=%20AC%2F1%20&state=a%26b HTTP/1.1\r\nHost: x\r\n\r\n")
                               << QVariantMap{{"code", "AC/1"}, {"state", "a&b"}};
    QTest::newRow("error and description")
        << QByteArray("GET /?error=access_denied&error_description=No%20thanks HTTP/1.1\r\n\r\n")
        << QVariantMap{{"error", "access_denied"}, {"error_description", "No thanks"}};
    QTest::newRow("no query") << QByteArray("GET /favicon.ico HTTP/1.1\r\n\r\n") << QVariantMap();
    // Only the request line is read, so a query in a header such as Referer is ignored.
    QTest::newRow("only the first line")
        << QByteArray("GET / HTTP/1.1\r\nReferer: http://x/?code=1\r\n\r\n") << QVariantMap();
}

void TestO2::replyRequestLine()
{
    QFETCH(QByteArray, request);
    QFETCH(QVariantMap, parameters);
    O2ReplyServer server;
    QVariantMap parsed;
    // Parses the request bytes, passed by pointer, into name and value pairs.
    const QMap<QString, QString> result = server.parseQueryParams(&request);
    // Copied into a QVariantMap to compare with the row.
    for (auto it = result.cbegin(); it != result.cend(); ++it)
        parsed.insert(it.key(), it.value());
    QCOMPARE(parsed, parameters);
}

// The client's statements reach the program log at debug level, each starting with its
// category item, in the order the sign-in, the refreshes and a refused sign-in make them.
void TestO2::statementsInTheProgramLog()
{
    const qsizetype before = LogbookFixture::logLines().size();
    auto o2 = makeClient("bob", "pw");
    QVERIFY(signIn(*o2));
    // Already linked, so only the "Linked already" statement is logged.
    o2->link();
    // A reply that is not JSON makes the refresh fail with a parse statement, an
    // AuthenticationRequiredError and an unlink.
    m_stub.setRoutes({NetStubRoute::json("POST", "/oauth/access_token", "not json")});
    QSignalSpy refreshed(o2.get(), &O2::refreshFinished);
    o2->refresh();
    QVERIFY(refreshed.wait(5000));
    o2->refresh(); // the failed refresh left no refresh token
    m_stub.setRoutes(
        {NetStubRoute::json("POST", "/oauth/access_token", R"({"error":"invalid_grant"})", 401)});
    QSignalSpy failed(o2.get(), &O2::linkingFailed);
    // Each refresh failure logs an unlink of its own. This explicit call adds the second
    // consecutive "O2::unlink" line before the refused sign-in.
    o2->unlink();
    o2->link();
    QVERIFY(failed.wait(5000));

    // Each line: the level, the time, then the items, each followed by a blank.
    const QStringList expected{
        ",UI-DEBUG, O2::unlink ",
        ",UI-DEBUG, O2::GrantFlowResourceOwnerPasswordCredentials sending token request ",
        ",UI-DEBUG, O2::onTokenReplyFinished ",
        ",UI-DEBUG, O2::onTokenReplyFinished: Token expires in 3600 seconds ",
        ",UI-DEBUG, O2::link: Linked already ",
        ",UI-DEBUG, O2::refresh: Token: ... (held, not shown) ",
        ",UI-DEBUG, parseTokenResponse: Failed to parse token response due to err: \"",
        ",UI-DEBUG, O2::onRefreshError:  QNetworkReply::AuthenticationRequiredError ",
        ",UI-DEBUG, O2::unlink ",
        ",UI-DEBUG, O2::refresh: Token: ... (none) ",
        ",UI-DEBUG, O2::onRefreshError:  QNetworkReply::AuthenticationRequiredError ",
        ",UI-DEBUG, O2::unlink ",
        ",UI-DEBUG, O2::unlink ",
        ",UI-DEBUG, O2::GrantFlowResourceOwnerPasswordCredentials sending token request ",
        ",UI-DEBUG, O2::onTokenReplyError:  QNetworkReply::AuthenticationRequiredError :  \"",
        ",UI-DEBUG, O2::onTokenReplyFinished ",
    };
    QTest::qWait(50);
    const QStringList lines = LogbookFixture::logLines().mid(before);
    QCOMPARE(lines.size(), expected.size());
    // Pins the level and a time with milliseconds. The match is 30 characters long, which is what
    // mid(30) below skips.
    static const QRegularExpression head(
        QStringLiteral("^DEBUG \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY2(head.match(lines[i]).hasMatch(), qPrintable(lines[i]));
        QVERIFY2(lines[i].mid(30).startsWith(expected[i]), qPrintable(lines[i]));
    }
}

void TestO2::noSecretInLogsOrFiles()
{
    // QtTest runs slots in declaration order, so this runs last, after every token, code and
    // password of the earlier tests has passed through the client.
    QVERIFY(!O0KeychainStore::keyringAvailable()); // this test runs with no keyring
    // Both plain and percent-encoded forms are listed, since passwords and codes travel encoded in
    // form bodies and redirect queries.
    const QStringList secrets{"AT-first-1111", "RT-first-2222", "AT-second-3333",  "RT-second-4444",
                              kClientSecret,   "it's'a'pw",     "it%27s%27a%27pw", "~_.-%C3%A9",
                              "AC-5555-code",  "AC-7777-code",  "AC/5555 x",       "AC%2F5555%20x"};
    // An empty result means no log message contains any of them.
    QCOMPARE(LogbookFixture::messageWithSecret(secrets), QString());
    const QString root = qEnvironmentVariable("ZUREVID_TEST_TMP");
    QVERIFY(!root.isEmpty());
    // The same search over the files in the home, config, data and cache directories under the
    // test root.
    QCOMPARE(LogbookFixture::fileWithSecret(
                 {root + "/home", root + "/config", root + "/data", root + "/cache"}, secrets),
             QString());
}

QTEST_GUILESS_MAIN(TestO2)
#include "tst_o2.moc"
