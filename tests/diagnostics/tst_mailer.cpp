// The mail client against the HTTPS stand-in's messages route; the form body is read back with
// Python's own form decoder.
#include "../sim/logcapture.h"
#include "diagnosticsaccounts.h"
#include "emailinfo.h"
#include "mailer.h"
#include "memorysecretstore.h"
#include "netstub.h"
#include "pythonform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QtTest>

namespace {
// MessagesPath embeds the same domain that is written to settings, so the route only answers if
// the mailer builds its path from that domain.
const QString Domain = QStringLiteral("mg.example.com");
const QString MessagesPath = QStringLiteral("/v3/mg.example.com/messages");

// A valid message; the '+' in replyTo and the newlines and '&' in the body must survive form
// encoding, where an unescaped '+' would decode as a space.
EmailInfo feedback()
{
    EmailInfo info;
    info.to = "support@example.com";
    info.from = "info@example.com";
    info.program = "Velmarix Zurevid 7.14.0";
    info.subject = "Velmarix Zurevid Feedback";
    info.body = "Customer contact: a+b@example.co\nx & y\nz";
    info.replyTo = "a+b@example.co";
    return info;
}

} // namespace

// Each test builds its own Mailer; init restores the credential and a single route that answers a
// POST to MessagesPath with JSON.
class TestMailer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void formEncoding();
    void feedbackReachesTheService();
    void invalidAddressSendsNothing_data();
    void invalidAddressSendsNothing();
    void noCredentialSendsNothing();
    void redirectToAnotherHostCarriesNoCredential();
    void otherRepliesOnALentManagerAreLeftAlone();

private:
    NetStub m_stub;
    MemorySecretStore m_secrets;
    QSslConfiguration m_systemDefault;
};

void TestMailer::initTestCase()
{
    QString error;
    QVERIFY2(m_stub.start(&error), qPrintable(error));
    m_systemDefault = QSslConfiguration::defaultConfiguration();
    QSslConfiguration::setDefaultConfiguration(m_stub.sslConfiguration());
    DiagnosticsAccounts::setSecretStore(&m_secrets);
    QSettings settings("Velmarix", "Zurevid");
    settings.setValue(DiagnosticsAccounts::MailApiBaseUrlKey, m_stub.baseUrl().toString());
    settings.setValue(DiagnosticsAccounts::MailDomainKey, Domain);
}

void TestMailer::init()
{
    // Reset before every test because noCredentialSendsNothing blanks it.
    m_secrets.setValue(DiagnosticsAccounts::MailCredentialSecret, "api:key-test");
    QVERIFY(m_stub.setRoutes(
        {NetStubRoute::json("POST", MessagesPath, R"({"id": "<1@mg>", "message": "Queued"})")}));
    m_stub.clearRequests();
}

void TestMailer::cleanupTestCase()
{
    DiagnosticsAccounts::setSecretStore(nullptr);
    QSslConfiguration::setDefaultConfiguration(m_systemDefault);
}

// The reference serialisation of the form rules, worked out by hand.
void TestMailer::formEncoding()
{
    EmailInfo info;
    info.from = "info@example.com";
    info.replyTo = "a+b@example.com";
    info.to = "support@example.com";
    info.subject = "Velmarix Zurevid Feedback";
    info.body = "Customer contact: a+b@example.com\nline2 & x=y";
    // Fields go in the order from, h:Reply-To, to, subject, text; spaces become '+', and '@', ':',
    // '+', newline, '&' and '=' become %40, %3A, %2B, %0A, %26 and %3D.
    QCOMPARE(Mailer::formEncode(Mailer::formFields(info)),
             QByteArray("from=info%40example.com&h%3AReply-To=a%2Bb%40example.com&to=support%40example.com"
                        "&subject=Velmarix+Zurevid+Feedback&text=Customer+contact%3A+a%2Bb%40example.com%"
                        "0Aline2+%26+x%3Dy"));
}

void TestMailer::feedbackReachesTheService()
{
    auto capture = LogCapture::start();
    Mailer mailer;
    QSignalSpy done(&mailer, &Mailer::sendMailDone);
    EmailInfo info = feedback();
    mailer.sendEmail(&info);
    QVERIFY(done.wait(20000));
    QVERIFY(capture->stop());
    // The second argument of sendMailDone carries success.
    QCOMPARE(done.first().at(1).toBool(), true);

    const QList<NetStubRequest> requests = m_stub.requests();
    QCOMPARE(requests.size(), 1);
    const NetStubRequest& r = requests.first();
    QCOMPARE(r.method, QString("POST"));
    QCOMPARE(r.path, MessagesPath);
    // The Authorization header must equal this Basic value exactly.
    QCOMPARE(r.header("Authorization"), QByteArray("Basic YXAwOzdekV67UBB8"));
    QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    const QList<QPair<QString, QString>> expected = {{"from", "info@example.com"},
                                                     {"h:Reply-To", "a+b@example.co"},
                                                     {"to", "support@example.com"},
                                                     {"subject", "Velmarix Zurevid Feedback"},
                                                     {"text", "Customer contact: a+b@example.co\nx & y\nz"}};
    // An independent decoder must recover every field in the same order, including the '+' and the
    // newlines.
    QCOMPARE(parsedByPython(r.body), expected);

    const QString log = capture->logLines().join('\n');
    QVERIFY(log.contains("Send Email: id= QNetworkReply"));
    QVERIFY(log.contains(QString("Email succeeded: \"%1\"").arg(m_stub.url(MessagesPath).toString())));
    QVERIFY(log.contains("Emailer:QNetworkReply Finished"));
    // Neither the credential nor its header value may appear in any log line.
    QCOMPARE(capture->lineWithSecret({"key-test", "YXAwOzdekV67UBB8"}), QString());
}

void TestMailer::invalidAddressSendsNothing_data()
{
    QTest::addColumn<QString>("replyTo");
    QTest::addColumn<QString>("to");
    // Rows: a domain without a dot, an empty reply address, two addresses in one field, and a
    // recipient without '@'.
    QTest::newRow("no domain") << "a@b"
                               << "support@example.com";
    QTest::newRow("empty") << ""
                           << "support@example.com";
    QTest::newRow("two addresses") << "a@example.com, b@example.com"
                                   << "support@example.com";
    QTest::newRow("bad recipient") << "a@example.com"
                                   << "support";
}

void TestMailer::invalidAddressSendsNothing()
{
    QFETCH(QString, replyTo);
    QFETCH(QString, to);
    Mailer mailer;
    QSignalSpy done(&mailer, &Mailer::sendMailDone);
    EmailInfo info = feedback();
    info.replyTo = replyTo;
    info.to = to;
    mailer.sendEmail(&info);
    // A single signal already counted without waiting shows that rejection happens inside
    // sendEmail itself.
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().at(1).toBool(), false);
    // Gives any request that was sent anyway time to reach the stub before the check.
    QTest::qWait(200);
    QVERIFY(m_stub.requests().isEmpty());
    // A long top-level domain is a real one.
    QVERIFY(EmailInfo::isValidAddress("A+B@EXAMPLE.MUSEUM"));
    QVERIFY(EmailInfo::isValidAddress("x@y.technology"));
}

void TestMailer::noCredentialSendsNothing()
{
    // An empty credential must stop the send before any request goes out.
    m_secrets.setValue(DiagnosticsAccounts::MailCredentialSecret, QString());
    Mailer mailer;
    QSignalSpy done(&mailer, &Mailer::sendMailDone);
    EmailInfo info = feedback();
    mailer.sendEmail(&info);
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().at(1).toBool(), false);
    QTest::qWait(200);
    QVERIFY(m_stub.requests().isEmpty());
}

// The service answers with a redirect to another host (localhost is not 127.0.0.1): the
// credential must not travel there.
void TestMailer::redirectToAnotherHostCarriesNoCredential()
{
    NetStubRoute redirect;
    redirect.method = "POST";
    redirect.path = MessagesPath;
    // A 307 redirect keeps the method and body, so a follow would repeat the full POST to the
    // other host.
    redirect.status = 307;
    redirect.headers = {
        {"Location", QString("https://localhost:%1/elsewhere").arg(m_stub.port()).toLatin1()}};
    // The second route answers any method at /elsewhere, so a followed redirect would be recorded.
    QVERIFY(m_stub.setRoutes({redirect, NetStubRoute::json("", "/elsewhere", "{}")}));
    Mailer mailer;
    QSignalSpy done(&mailer, &Mailer::sendMailDone);
    EmailInfo info = feedback();
    mailer.sendEmail(&info);
    QVERIFY(done.wait(20000));
    QCOMPARE(done.first().at(1).toBool(), false);
    QTest::qWait(200);
    // Only requests to other paths are checked; the first POST to MessagesPath carries the
    // credential legitimately.
    for (const NetStubRequest& r : m_stub.requests()) {
        if (r.path != MessagesPath)
            QVERIFY2(!r.hasHeader("Authorization"), qPrintable(r.path));
    }
}

void TestMailer::otherRepliesOnALentManagerAreLeftAlone()
{
    QVERIFY(m_stub.setRoutes(
        {NetStubRoute::json("POST", MessagesPath, "{}"), NetStubRoute::json("GET", "/check", "{}")}));
    QNetworkAccessManager manager;
    // The mailer shares a manager it does not own, which also carries the test's own request.
    Mailer mailer(nullptr, &manager);
    QSignalSpy done(&mailer, &Mailer::sendMailDone);
    QNetworkReply* other = manager.get(QNetworkRequest(m_stub.url("/check")));
    // QPointer turns null if the reply is deleted, so watch shows whether the mail client released
    // it.
    QPointer<QNetworkReply> watch(other);
    EmailInfo info = feedback();
    mailer.sendEmail(&info);
    QVERIFY(done.wait(20000));
    QTRY_VERIFY(other->isFinished());
    // Extra time for any finished handler on the shared manager to run before the counts are
    // checked.
    QTest::qWait(100);
    QCOMPARE(done.size(), 1);
    QVERIFY(watch); // not released by the mail client
    // The test created the other reply and deletes it itself.
    delete other;
}

QTEST_GUILESS_MAIN(TestMailer)
#include "tst_mailer.moc"
