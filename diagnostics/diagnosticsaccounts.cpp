#include "diagnosticsaccounts.h"

#include "o0keychainstore.h"

#include <QMutex>
#include <QSettings>

namespace DiagnosticsAccounts {

namespace {

QString setting(const char* key, const char* fallback)
{
    QSettings s("Velmarix", "Zurevid");
    return s.value(QLatin1String(key), QString::fromLatin1(fallback)).toString().trimmed();
}

QMutex g_secretsMutex;
O0AbstractStore* g_store = nullptr;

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

QString keyringService()
{
    return QStringLiteral("Velmarix Zurevid diagnostics");
}

QString secret(const char* key)
{
    QMutexLocker lock(&g_secretsMutex);
    if (g_store)
        return g_store->value(QLatin1String(key));
    O0KeychainStore store(keyringService());
    return store.value(QLatin1String(key));
}

void setSecret(const char* key, const QString& value)
{
    QMutexLocker lock(&g_secretsMutex);
    if (g_store) {
        g_store->setValue(QLatin1String(key), value);
        return;
    }
    O0KeychainStore store(keyringService());
    store.setValue(QLatin1String(key), value);
}

void setSecretStore(O0AbstractStore* store)
{
    QMutexLocker lock(&g_secretsMutex);
    g_store = store;
}

} // namespace DiagnosticsAccounts
