#include "firmwareaccounts.h"
#include "firmwareinfojson.h"
#include "firmwaresite.h"
#include "netstub.h"

#include <QDirIterator>
#include <QEventLoop>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>
#include <QTimer>
#include <qt6keychain/keychain.h>

// The firmware service passwords: a clear value in the settings moves into the system keyring
// (a real Secret Service in a private D-Bus session, see tests/logbook/with-keyring.sh) and
// leaves the settings file; without a keyring it lasts for the run. Either way the requests
// carry it and no file holds it in the clear.
class TestFirmwareAccounts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clearPasswordMovesIntoTheKeyring();
    void otherSecretsAndRemoval();

private:
    bool withKeyring() const { return qEnvironmentVariable("ZUREVID_KEYRING") == "secret-service"; }
    // What the keyring holds under key ("<absent>" when nothing), read around this program's code.
    static QString inKeyring(const QString& key);
    // True when no file under the private home and config folders contains text.
    static bool nowhereInFiles(const QByteArray& text);

    NetStub m_stub;
};

QString TestFirmwareAccounts::inKeyring(const QString& key)
{
    auto* job = new QKeychain::ReadPasswordJob(FirmwareAccounts::keyringService());
    job->setKey(key);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    QString out = "<no answer>";
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* j) {
        out = j->error() == QKeychain::NoError ? static_cast<QKeychain::ReadPasswordJob*>(j)->textData()
                                               : QString("<absent>");
        loop.quit();
    });
    job->start();
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return out;
}

bool TestFirmwareAccounts::nowhereInFiles(const QByteArray& text)
{
    for (const QString& root : {qEnvironmentVariable("HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"),
                                qEnvironmentVariable("XDG_DATA_HOME")}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text)) {
                qWarning() << "found in" << f.fileName();
                return false;
            }
        }
    }
    return true;
}

void TestFirmwareAccounts::initTestCase()
{
    qRegisterMetaType<QNetworkReply*>();
    QString error;
    QVERIFY2(m_stub.start(&error), qPrintable(error));
    QSslConfiguration::setDefaultConfiguration(m_stub.sslConfiguration());
    QSettings("Velmarix", "Zurevid")
        .setValue(FirmwareAccounts::ApiBaseUrlKey, m_stub.url("/api/").toString());
}

void TestFirmwareAccounts::clearPasswordMovesIntoTheKeyring()
{
    // An older version (or an administrator) left the password in the clear.
    {
        QSettings s("Velmarix", "Zurevid");
        s.setValue(FirmwareAccounts::ApiPasswordKey, "Cl3ar-api-pw");
        s.setValue(FirmwareAccounts::DiagnosticsUploadPasswordKey, "Cl3ar-diag-pw");
    }
    m_stub.setRoutes({FirmwareSite::latestList({}, FirmwareSite::basic("velmarixfirmware", "Cl3ar-api-pw"))});
    FirmwareInfoJSON client;
    QSignalSpy done(&client, &FirmwareInfoJSON::firmwareInfoReqDone);
    client.getFirmwareInfo();
    QVERIFY(done.wait(10000));
    QVERIFY2(done.first().at(1).toBool(), qPrintable(done.first().at(2).toString()));
    QCOMPARE(FirmwareAccounts::uploadPassword(true), QString("Cl3ar-diag-pw"));

    QSettings s("Velmarix", "Zurevid");
    QVERIFY(!s.contains(FirmwareAccounts::ApiPasswordKey));
    QVERIFY(!s.contains(FirmwareAccounts::DiagnosticsUploadPasswordKey));
    s.sync();
    QVERIFY(nowhereInFiles("Cl3ar-api-pw"));
    QVERIFY(nowhereInFiles("Cl3ar-diag-pw"));
    if (withKeyring()) {
        QTRY_COMPARE_WITH_TIMEOUT(inKeyring(FirmwareAccounts::ApiPasswordKey), QString("Cl3ar-api-pw"),
                                  10000);
        QCOMPARE(inKeyring(FirmwareAccounts::DiagnosticsUploadPasswordKey), QString("Cl3ar-diag-pw"));
    }
    // Still known for the rest of the run.
    QCOMPARE(FirmwareAccounts::apiPassword(), QString("Cl3ar-api-pw"));
}

void TestFirmwareAccounts::otherSecretsAndRemoval()
{
    FirmwareAccounts::setSecret("Firmware Password", "0pt-pw");
    QCOMPARE(FirmwareAccounts::secret("Firmware Password"), QString("0pt-pw"));
    QVERIFY(!QSettings("Velmarix", "Zurevid").contains("Firmware Password"));
    if (withKeyring())
        QTRY_COMPARE_WITH_TIMEOUT(inKeyring("Firmware Password"), QString("0pt-pw"), 10000);

    // An empty password removes the entry.
    FirmwareAccounts::setSecret("Firmware Password", QString());
    QCOMPARE(FirmwareAccounts::secret("Firmware Password"), QString());
    if (withKeyring())
        QTRY_COMPARE_WITH_TIMEOUT(inKeyring("Firmware Password"), QString("<absent>"), 10000);
    QCOMPARE(FirmwareAccounts::secret("Card File Upload Password"), QString());
}

QTEST_GUILESS_MAIN(TestFirmwareAccounts)
#include "tst_firmwareaccounts.moc"
