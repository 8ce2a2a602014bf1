#include "diagnosticsaccounts.h"

#include "keyringjob.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QThread>
#include <QtDebug>
#include <qt6keychain/keychain.h>

#include <memory>

namespace DiagnosticsAccounts {

namespace {

QString setting(const char* key, const char* fallback)
{
    QSettings s("Velmarix", "Zurevid");
    return s.value(QLatin1String(key), QString::fromLatin1(fallback)).toString().trimmed();
}

QMutex g_secretsMutex;
SecretStore* g_store = nullptr;
// A keyring that failed once is not asked again in this run.
bool g_keyringFailed = false;

// Runs one keyring job until it ends or the keyring time-out passes; the job deletes itself.
// Answers whether the keyring answered (an absent entry is an answer) and the text read.
bool runJob(QKeychain::Job* job, QString* text)
{
    const KeyringJob::Outcome outcome = KeyringJob::run(job);
    if (outcome.answered) {
        if (text && outcome.found)
            *text = outcome.text;
        return true;
    }
    if (!g_keyringFailed)
        qWarning() << "DiagnosticsAccounts: no keyring available (" << outcome.errorText
                   << "): diagnostic files and support mail are not sent";
    g_keyringFailed = true;
    return false;
}

} // namespace

QString storageBucket()
{
    return setting(StorageBucketKey, DefaultStorageBucket);
}

S3Client::Account storageAccount()
{
    S3Client::Account account;
    account.accessKeyId = secret(StorageAccessKeyIdSecret);
    account.secretAccessKey = secret(StorageSecretAccessKeySecret);
    account.region = setting(StorageRegionKey, DefaultStorageRegion);
    account.endpoint = setting(StorageEndpointKey, DefaultStorageEndpoint);
    return account;
}

bool uploadDiagnosticFiles()
{
    QSettings s("Velmarix", "Zurevid");
    return s.value(QLatin1String(UploadDiagnosticFilesKey), true).toBool();
}

QUrl mailMessagesUrl()
{
    QString base = setting(MailApiBaseUrlKey, DefaultMailApiBaseUrl);
    if (!base.endsWith('/'))
        base += '/';
    return QUrl(base + QStringLiteral("v3/") + setting(MailDomainKey, DefaultMailDomain) +
                    QStringLiteral("/messages"),
                QUrl::TolerantMode);
}

QString mailFromAddress()
{
    return setting(MailFromKey, DefaultMailFrom);
}

QString mailToAddress()
{
    return setting(MailToKey, DefaultMailTo);
}

QString storageConsoleLink(const QString& key)
{
    QString base = setting(StorageConsoleKey, DefaultStorageConsole);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + storageBucket() + QLatin1Char('/') + key;
}

QString keyringService()
{
    return QStringLiteral("Velmarix Zurevid diagnostics");
}

namespace {
// The keyring library queues its jobs on the application thread and may only be used there. The
// values that thread read or wrote are kept here for the upload worker's thread.
QHash<QString, QString> g_known;

bool onApplicationThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}
} // namespace

QString secret(const char* key)
{
    QMutexLocker lock(&g_secretsMutex);
    if (g_store)
        return g_store->value(QLatin1String(key));
    const QString name = QLatin1String(key);
    if (!onApplicationThread())
        return g_known.value(name);
    QString text;
    if (!g_keyringFailed) {
        auto* job = new QKeychain::ReadPasswordJob(keyringService());
        job->setKey(name);
        runJob(job, &text);
    }
    g_known.insert(name, text);
    return text;
}

void setSecret(const char* key, const QString& value)
{
    QMutexLocker lock(&g_secretsMutex);
    if (g_store) {
        g_store->setValue(QLatin1String(key), value);
        return;
    }
    g_known.insert(QLatin1String(key), value);
    if (g_keyringFailed || !onApplicationThread())
        return;
    // An empty value removes the entry, so that a cleared secret leaves nothing behind.
    if (value.isEmpty()) {
        auto* job = new QKeychain::DeletePasswordJob(keyringService());
        job->setKey(QLatin1String(key));
        runJob(job, nullptr);
    } else {
        auto* job = new QKeychain::WritePasswordJob(keyringService());
        job->setKey(QLatin1String(key));
        job->setTextData(value);
        runJob(job, nullptr);
    }
}

void loadSecrets()
{
    for (const char* key : {StorageAccessKeyIdSecret, StorageSecretAccessKeySecret, MailCredentialSecret})
        secret(key);
}

void setSecretStore(SecretStore* store)
{
    QMutexLocker lock(&g_secretsMutex);
    g_store = store;
}

} // namespace DiagnosticsAccounts
