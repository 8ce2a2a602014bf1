// The OAuth 2 client against the HTTPS stand-in, with no keyring answering (the token state
// then lives in memory for the run).
#include "durations.h"
#include "logbookconfig.h"
#include "logbookfixture.h"
#include "netstub.h"
#include "o0keychainstore.h"
#include "o2vxlogbook.h"
#include "signinfailure.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {
const QString kClientId = QStringLiteral("Cid0123456789abcdefghijABCDEFGHIJ0123456");
const QString kClientSecret = QStringLiteral("Csecret9876543210zyxwvuTSRQPONMLK9876543");
const QByteArray kTokenReply =
    R"({"access_token":"AT-first-1111","token_type":"bearer","expires_in":3600,"refresh_token":"RT-first-2222","scope":"x"})";
const QByteArray kRefreshReply =
    R"({"access_token":"AT-second-3333","expires_in":7200,"refresh_token":"RT-second-4444"})";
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
    void authorizationCodeGrantOpensNoListener();
    void statementsInTheProgramLog();
    void noSecretInLogsOrFiles();

private:
    std::unique_ptr<O2VxLogBook> makeClient(const QString& user, const QString& password);
    bool signIn(O2VxLogBook& o2);

    NetStub m_stub;
};

void TestO2::initTestCase()
{
    QString error;
    QVERIFY2(LogbookFixture::setUp(m_stub, &error), qPrintable(error));
}

void TestO2::init()
{
    m_stub.setRoutes({NetStubRoute::json("POST", "/oauth/access_token", kTokenReply)});
    m_stub.clearRequests();
}

void TestO2::cleanup()
{
    Durations::reset();
}

std::unique_ptr<O2VxLogBook> TestO2::makeClient(const QString& user, const QString& password)
{
    auto o2 = std::make_unique<O2VxLogBook>();
    o2->setClientId(kClientId);
    o2->setClientSecret(kClientSecret);
    o2->setGrantFlow(O2::GrantFlowResourceOwnerPasswordCredentials);
    o2->setScope("user:read,results:write");
    o2->setUsername(user);
    o2->setPassword(password);
    return o2;
}

bool TestO2::signIn(O2VxLogBook& o2)
{
    QSignalSpy succeeded(&o2, &O2::linkingSucceeded);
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

    QTest::newRow("blank and ampersand") << "a b"
                                         << "p&q" << QByteArray("username=a%20b&password=p%26q");
    QTest::newRow("apostrophes kept")
        << "o'neil"
        << "it's'a'pw" << QByteArray("username=o%27neil&password=it%27s%27a%27pw");
    QTest::newRow("utf-8, unreserved kept")
        << QString("Jürgen") << QString("~_.-é") << QByteArray("username=J%C3%BCrgen&password=~_.-%C3%A9");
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
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QVERIFY(signIn(*o2));

    const QList<NetStubRequest> requests = m_stub.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QString("POST"));
    QCOMPARE(requests[0].path, QString("/oauth/access_token"));
    QCOMPARE(requests[0].query, QString());
    QCOMPARE(requests[0].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(requests[0].body, "client_id=" + kClientId.toLatin1() +
                                   "&client_secret=" + kClientSecret.toLatin1() + "&" + encoded +
                                   "&grant_type=password&scope=user%3Aread%2Cresults%3Awrite&api_key=");

    QVERIFY(o2->linked());
    QCOMPARE(linkedChanged.size(), 1);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(o2->token(), QString("AT-first-1111"));
    QCOMPARE(o2->refreshToken(), QString("RT-first-2222"));
    QVERIFY(o2->expires() >= before + 3600 && o2->expires() <= QDateTime::currentSecsSinceEpoch() + 3600);
    QCOMPARE(o2->extraTokens(), (QVariantMap{{"token_type", "bearer"}, {"scope", "x"}}));
    QCOMPARE(o2->password(), password);
}

void TestO2::failedSignIn_data()
{
    QTest::addColumn<QString>("tokenUrl"); // empty: the stand-in's endpoint
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");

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
    m_stub.setRoutes(
        {NetStubRoute::json("POST", "/oauth/access_token", R"({"error":"invalid_grant"})", status)});
    auto o2 = makeClient("bob", "wrong");
    if (!tokenUrl.isEmpty())
        o2->setTokenUrl(tokenUrl);
    QSignalSpy failed(o2.get(), &O2::linkingFailed);
    QSignalSpy succeeded(o2.get(), &O2::linkingSucceeded);
    o2->link();
    QVERIFY(failed.wait(10000));
    QTest::qWait(50);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(succeeded.size(), 0);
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
    o2->link();
    QCOMPARE(succeeded.size(), 1);
    QTest::qWait(50);
    QCOMPARE(m_stub.requests().size(), 0);
}

void TestO2::tokensKeptPerUser()
{
    auto o2 = makeClient("bob", "pw");
    QVERIFY(signIn(*o2));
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
    m_stub.setRoutes({NetStubRoute::json("POST", "/oauth/access_token", kRefreshReply)});
    m_stub.clearRequests();

    QSignalSpy finished(o2.get(), &O2::refreshFinished);
    QSignalSpy succeeded(o2.get(), &O2::linkingSucceeded);
    QSignalSpy failed(o2.get(), &O2::linkingFailed);
    o2->refresh();
    QVERIFY(finished.wait(5000));
    QTest::qWait(50);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].value<QNetworkReply::NetworkError>(), QNetworkReply::NoError);
    // A refresh is no sign-in: it must not look like one to the listeners of either outcome.
    QCOMPARE(succeeded.size(), 0);
    QCOMPARE(failed.size(), 0);

    const QList<NetStubRequest> requests = m_stub.requests();
    QCOMPARE(requests.size(), 1);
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
    QCOMPARE(finished.last()[0].value<QNetworkReply::NetworkError>(),
             QNetworkReply::AuthenticationRequiredError);
    QVERIFY(!o2->linked());
    QCOMPARE(o2->token(), QString());

    // Without a refresh token nothing is sent.
    m_stub.clearRequests();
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
    slow.delayMs = 1500;
    m_stub.setRoutes({slow});
    Durations::setOverride("Online logbook reply", 300);
    auto o2 = makeClient("bob", "pw");
    QSignalSpy failed(o2.get(), &O2::linkingFailed);
    QSignalSpy succeeded(o2.get(), &O2::linkingSucceeded);
    o2->link();
    QVERIFY(failed.wait(5000));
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
    QSslConfiguration::setDefaultConfiguration(trusting);

    QCOMPARE(o2->store()->value("error"), QString::number(QNetworkReply::SslHandshakeFailedError));
    QVERIFY(!o2->linked());
    QCOMPARE(m_stub.requests().size(), 0); // the form never left the client

    // The log and the message shown say why.
    const QString description = o2->store()->value("error_description");
    QVERIFY2(description.startsWith("the server's certificate was not accepted ("), qPrintable(description));
    bool logged = false;
    for (const QString& line : LogbookFixture::logLines())
        logged = logged || (line.contains("O2::onTokenReplyError") &&
                            line.contains("the server's certificate was not accepted"));
    QVERIFY(logged);
    QCOMPARE(SignInFailure::fromStore(o2->store(), "bob").text,
             QString("Error in Logbook Server message response: the server's certificate was not accepted"));
}

void TestO2::authorizationCodeGrantOpensNoListener()
{
    auto o2 = makeClient("bob", "pw");
    o2->setGrantFlow(O2::GrantFlowAuthorizationCode);
    QSignalSpy failed(o2.get(), &O2::linkingFailed);
    QSignalSpy browser(o2.get(), &O0BaseAuth::openBrowser);
    o2->link();
    QCOMPARE(failed.size(), 1);
    QCOMPARE(browser.size(), 0);
    QVERIFY(o2->findChildren<QTcpServer*>().isEmpty());
}

// The client's statements reach the program log at debug level, each starting with its
// category item, in the order the sign-in, the refreshes and a refused sign-in make them.
void TestO2::statementsInTheProgramLog()
{
    const qsizetype before = LogbookFixture::logLines().size();
    auto o2 = makeClient("bob", "pw");
    QVERIFY(signIn(*o2));
    o2->link();
    m_stub.setRoutes({NetStubRoute::json("POST", "/oauth/access_token", "not json")});
    QSignalSpy refreshed(o2.get(), &O2::refreshFinished);
    o2->refresh();
    QVERIFY(refreshed.wait(5000));
    o2->refresh(); // the failed refresh left no refresh token
    m_stub.setRoutes(
        {NetStubRoute::json("POST", "/oauth/access_token", R"({"error":"invalid_grant"})", 401)});
    QSignalSpy failed(o2.get(), &O2::linkingFailed);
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
    static const QRegularExpression head(
        QStringLiteral("^DEBUG \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY2(head.match(lines[i]).hasMatch(), qPrintable(lines[i]));
        QVERIFY2(lines[i].mid(30).startsWith(expected[i]), qPrintable(lines[i]));
    }
}

void TestO2::noSecretInLogsOrFiles()
{
    QVERIFY(!O0KeychainStore::keyringAvailable()); // this test runs with no keyring
    const QStringList secrets{"AT-first-1111", "RT-first-2222", "AT-second-3333",  "RT-second-4444",
                              kClientSecret,   "it's'a'pw",     "it%27s%27a%27pw", "~_.-%C3%A9"};
    QCOMPARE(LogbookFixture::messageWithSecret(secrets), QString());
    const QString root = qEnvironmentVariable("ZUREVID_TEST_TMP");
    QVERIFY(!root.isEmpty());
    QCOMPARE(LogbookFixture::fileWithSecret(
                 {root + "/home", root + "/config", root + "/data", root + "/cache"}, secrets),
             QString());
}

QTEST_GUILESS_MAIN(TestO2)
#include "tst_o2.moc"
