// Where the diagnostics accounts come from: settings for places, the system keyring for the
// storage key pair and the mail credential (gnome-keyring-daemon in a private D-Bus session,
// see tests/logbook/with-keyring.sh), and nothing built in.
#include "diagnosticsaccounts.h"

#include <QDirIterator>
#include <QSettings>
#include <QtTest>

// Checks the static DiagnosticsAccounts accessors. With nothing stored, the storage account and
// the mail credential are empty, the region is us-east-1 and uploads are on. Values written to
// QSettings under the class's keys change the mail URL, bucket, region and upload flag. Secrets
// written with setSecret come back from the keyring and show up in no file under the home or
// config folder. The keyring test runs only when the environment names the secret service, and the
// settings test clears what it wrote so that later runs see the defaults again.
class TestDiagnosticsAccounts : public QObject
{
    Q_OBJECT
private slots:
    void defaultsHoldNoSecret();
    void placesComeFromSettings();
    void secretsLiveInTheKeyring();
};

// Relies on the settings store holding none of the keys placesComeFromSettings writes, which that
// test clears at its end.
void TestDiagnosticsAccounts::defaultsHoldNoSecret()
{
    const S3Client::Account account = DiagnosticsAccounts::storageAccount();
    QVERIFY(account.accessKeyId.isEmpty());
    QVERIFY(account.secretAccessKey.isEmpty());
    QCOMPARE(account.region, QString("us-east-1"));
    QCOMPARE(DiagnosticsAccounts::secret(DiagnosticsAccounts::MailCredentialSecret), QString());
    QVERIFY(DiagnosticsAccounts::uploadDiagnosticFiles());
}

void TestDiagnosticsAccounts::placesComeFromSettings()
{
    // Runs before any setValue, so this compares the built-in default URL.
    QCOMPARE(DiagnosticsAccounts::mailMessagesUrl(),
             QUrl("https://api.mailgun.net/v3/mg.velmarix.com/messages"));
    // The accessors must read this same organization and application pair, or none of the values
    // written below reach them.
    QSettings settings("Velmarix", "Zurevid");
    settings.setValue(DiagnosticsAccounts::MailApiBaseUrlKey, "https://127.0.0.1:8443");
    settings.setValue(DiagnosticsAccounts::MailDomainKey, "mg.example.com");
    settings.setValue(DiagnosticsAccounts::StorageBucketKey, "diag-bucket");
    settings.setValue(DiagnosticsAccounts::StorageRegionKey, "eu-west-1");
    settings.setValue(DiagnosticsAccounts::UploadDiagnosticFilesKey, false);
    // The URL is the base, then "/v3/", the domain and "/messages", so changing either key changes
    // it.
    QCOMPARE(DiagnosticsAccounts::mailMessagesUrl(),
             QUrl("https://127.0.0.1:8443/v3/mg.example.com/messages"));
    QCOMPARE(DiagnosticsAccounts::storageBucket(), QString("diag-bucket"));
    QCOMPARE(DiagnosticsAccounts::storageAccount().region, QString("eu-west-1"));
    QVERIFY(!DiagnosticsAccounts::uploadDiagnosticFiles());
    settings.clear();
}

void TestDiagnosticsAccounts::secretsLiveInTheKeyring()
{
    // QSKIP ends the test as skipped rather than failed where no keyring daemon runs.
    if (qEnvironmentVariable("ZUREVID_KEYRING") != "secret-service")
        QSKIP("no Secret Service daemon on this machine (gnome-keyring)");
    // Three distinct values, so each read can be matched to the key it was stored under.
    DiagnosticsAccounts::setSecret(DiagnosticsAccounts::StorageAccessKeyIdSecret, "AKIDKEYRINGTEST00001");
    DiagnosticsAccounts::setSecret(DiagnosticsAccounts::StorageSecretAccessKeySecret, "keyring-secret-4411");
    DiagnosticsAccounts::setSecret(DiagnosticsAccounts::MailCredentialSecret, "api:key-keyring-7781");
    // Each read goes through a store of its own, so these come back from the keyring.
    const S3Client::Account account = DiagnosticsAccounts::storageAccount();
    QCOMPARE(account.accessKeyId, QString("AKIDKEYRINGTEST00001"));
    QCOMPARE(account.secretAccessKey, QString("keyring-secret-4411"));
    QCOMPARE(DiagnosticsAccounts::secret(DiagnosticsAccounts::MailCredentialSecret),
             QString("api:key-keyring-7781"));

    // Nothing reaches the settings or the home folder in the clear.
    QSettings("Velmarix", "Zurevid").sync();
    // Walks every file, hidden ones included, in all subfolders of the home folder and the config
    // folder.
    for (const QString& root : {QDir::homePath(), qEnvironmentVariable("XDG_CONFIG_HOME")}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            // Files that cannot be opened are passed over rather than failing the test.
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = f.readAll();
                // A match on either secret fails with the file's name as the message.
                QVERIFY2(!bytes.contains("keyring-secret-4411") && !bytes.contains("key-keyring-7781"),
                         qPrintable(f.fileName()));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestDiagnosticsAccounts)
#include "tst_diagnosticsaccounts.moc"
