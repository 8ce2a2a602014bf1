// The token store against a real Secret Service (gnome-keyring-daemon in a private D-Bus
// session, see with-keyring.sh): values outlive the store object that wrote them, and
// nothing reaches the settings or the home folder in the clear.
#include "logbookfixture.h"
#include "netstub.h"
#include "o0keychainstore.h"
#include "o2vxlogbook.h"

#include <QDirIterator>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Qt Test runs these slots in declaration order. So nothingInTheClear scans files and log only
// after the other tests have written every secret it lists.
class TestO0KeychainStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void valuesOutliveTheStore();
    void emptyValueRemovesTheEntry();
    void signInSurvivesRestart();
    void nothingInTheClear();

private:
    // One stub serves the whole run, installed once by LogbookFixture::setUp.
    // signInSurvivesRestart counts the requests it records.
    NetStub m_stub;
};

void TestO0KeychainStore::initTestCase()
{
    if (qEnvironmentVariable("ZUREVID_KEYRING") != "secret-service")
        QSKIP("no Secret Service daemon on this machine (gnome-keyring)");
    QString error;
    QVERIFY2(LogbookFixture::setUp(m_stub, &error), qPrintable(error));
}

void TestO0KeychainStore::valuesOutliveTheStore()
{
    {
        // The first store lives in its own scope, so it is destroyed before `again` reads. The
        // values must come back from the keyring, not from that object.
        O0KeychainStore store("Zurevid test");
        store.setGroupKey("VxOnlineLogbook");
        store.setValue("token.C.bob", "AT-keyring-7781");
        store.setValue("linked.C.bob", "1");
        QCOMPARE(store.value("token.C.bob"), QString("AT-keyring-7781"));
    }
    // The keyring must still report available after the first store is gone.
    QVERIFY(O0KeychainStore::keyringAvailable());

    O0KeychainStore again("Zurevid test");
    again.setGroupKey("VxOnlineLogbook");
    QCOMPARE(again.value("token.C.bob"), QString("AT-keyring-7781"));
    QCOMPARE(again.value("linked.C.bob"), QString("1"));
    QCOMPARE(again.value("token.C.ann", "none"), QString("none"));

    // The same group and key under another service name must not see bob's token.
    O0KeychainStore otherService("Another program");
    otherService.setGroupKey("VxOnlineLogbook");
    QCOMPARE(otherService.value("token.C.bob", "none"), QString("none"));
}

void TestO0KeychainStore::emptyValueRemovesTheEntry()
{
    {
        O0KeychainStore store("Zurevid test");
        store.setValue("refreshtoken.C.bob", "RT-1");
        // Within the same object an emptied value reads back as an empty string, not the default.
        // A fresh store gets the default, so the entry left the keyring.
        store.setValue("refreshtoken.C.bob", "");
        QCOMPARE(store.value("refreshtoken.C.bob", "none"), QString()); // cleared, not absent
    }
    O0KeychainStore again("Zurevid test");
    QCOMPARE(again.value("refreshtoken.C.bob", "none"), QString("none"));
}

void TestO0KeychainStore::signInSurvivesRestart()
{
    m_stub.setRoutes({NetStubRoute::json(
        "POST", "/oauth/access_token",
        R"({"access_token":"AT-kept-1212","expires_in":3600,"refresh_token":"RT-kept-3434"})")});
    // Both clients are built the same way except for the password, which only the first one
    // receives.
    auto client = [] {
        auto o2 = std::make_unique<O2VxLogBook>();
        o2->setClientId("C1");
        o2->setClientSecret("client-secret-5656");
        o2->setGrantFlow(O2::GrantFlowResourceOwnerPasswordCredentials);
        o2->setUsername("bob");
        return o2;
    };
    {
        auto o2 = client();
        o2->setPassword("pass'word-7878");
        QSignalSpy succeeded(o2.get(), &O2::linkingSucceeded);
        o2->link();
        QVERIFY(succeeded.wait(5000));
    }
    // Exactly one token request reached the stub, made by the first client.
    QCOMPARE(m_stub.requests().size(), 1);

    // A new client, as after a restart of the program: no password, and still signed in.
    auto o2 = client();
    QVERIFY(o2->linked());
    QCOMPARE(o2->token(), QString("AT-kept-1212"));
    QCOMPARE(o2->refreshToken(), QString("RT-kept-3434"));
    QSignalSpy succeeded(o2.get(), &O2::linkingSucceeded);
    o2->link();
    // Counted without waiting, so linking an already-linked client succeeds at once and the
    // request count stays at 1.
    QCOMPARE(succeeded.size(), 1);
    QCOMPARE(m_stub.requests().size(), 1); // nothing sent
    QVERIFY(O0KeychainStore::keyringAvailable());
}

void TestO0KeychainStore::nothingInTheClear()
{
    const QString root = qEnvironmentVariable("ZUREVID_TEST_TMP");
    QVERIFY(!root.isEmpty());
    // The password is listed both raw and percent-encoded, the form its quote takes in a
    // form-encoded request body.
    const QStringList secrets{"AT-keyring-7781", "AT-kept-1212",     "RT-kept-3434",
                              "pass'word-7878",  "pass%27word-7878", "client-secret-5656"};
    // The keyring daemon's own files live in the data folder; everything else must be clean.
    QCOMPARE(LogbookFixture::fileWithSecret({root + "/home", root + "/config", root + "/cache"}, secrets),
             QString());
    // The token reply handler must have logged a line, so the log is not empty when it is searched
    // for secrets.
    QVERIFY(LogbookFixture::logLines().join('\n').contains(",UI-DEBUG, O2::onTokenReplyFinished"));
    QCOMPARE(LogbookFixture::messageWithSecret(secrets), QString());
}

QTEST_GUILESS_MAIN(TestO0KeychainStore)
#include "tst_o0keychainstore.moc"
