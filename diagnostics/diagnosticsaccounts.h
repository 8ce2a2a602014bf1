#pragma once

#include "s3client.h"

#include <QString>
#include <QUrl>

// Where diagnostic files and support mail go, and the accounts used there. Hosts, bucket,
// region, mail domain and addresses are settings (organisation "Velmarix", application
// "Zurevid") with defaults; the storage key pair and the mail credential are kept in the system
// keyring and are empty until someone enters them, so that no secret is built into the program.
namespace DiagnosticsAccounts {

inline constexpr char StorageEndpointKey[] = "Diagnostics Storage Endpoint";
inline constexpr char StorageBucketKey[] = "Diagnostics Storage Bucket";
inline constexpr char StorageRegionKey[] = "Diagnostics Storage Region";
inline constexpr char MailApiBaseUrlKey[] = "Mail API Base URL";
inline constexpr char MailDomainKey[] = "Mail Sending Domain";
inline constexpr char MailFromKey[] = "Mail From Address";
inline constexpr char MailToKey[] = "Mail To Address";
// The storage service's web console: the object address a feedback e-mail links to.
inline constexpr char StorageConsoleKey[] = "Diagnostics Storage Console";
// The user's consent to sending diagnostic files (default on).
inline constexpr char UploadDiagnosticFilesKey[] = "Upload diagnostic files";

inline constexpr char DefaultStorageEndpoint[] = "";
inline constexpr char DefaultStorageBucket[] = "diagnostics.velmarix.com";
inline constexpr char DefaultStorageRegion[] = "us-east-1";
inline constexpr char DefaultMailApiBaseUrl[] = "https://api.mailgun.net/";
inline constexpr char DefaultMailDomain[] = "mg.velmarix.com";
inline constexpr char DefaultMailFrom[] = "info@velmarix.com";
inline constexpr char DefaultMailTo[] = "support@velmarix.com";
inline constexpr char DefaultStorageConsole[] = "https://s3.console.aws.amazon.com/s3/object/";

// Keyring entries.
inline constexpr char StorageAccessKeyIdSecret[] = "Diagnostics Storage Access Key Id";
inline constexpr char StorageSecretAccessKeySecret[] = "Diagnostics Storage Secret Access Key";
// The mail service credential as the Basic scheme takes it ("user:key").
inline constexpr char MailCredentialSecret[] = "Mail Service Credential";

QString storageBucket();
// The account of the object store; its keys are empty when none is configured.
S3Client::Account storageAccount();
bool uploadDiagnosticFiles();

// "<mail API base>/v3/<sending domain>/messages".
QUrl mailMessagesUrl();
QString mailFromAddress();
QString mailToAddress();
// The console's address of an object of the bucket: "<console>/s3/object/<bucket>/<key>".
QString storageConsoleLink(const QString& key);

// What may stand in for the keyring (tests): one text per key, callable from any thread.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    virtual QString value(const QString& key) = 0;
    virtual void setValue(const QString& key, const QString& value) = 0;
};

// The keyring service the secrets are kept under.
QString keyringService();
// A secret from the keyring (empty when none is stored or no keyring answers; a keyring that failed
// once is not asked again). Safe to call from any thread: each call asks the keyring itself (a
// short local event loop) unless a store is installed.
QString secret(const char* key);
void setSecret(const char* key, const QString& value);
// Reads the diagnostics secrets on the application thread, so that the upload worker's thread,
// which may not use the keyring itself, finds them.
void loadSecrets();
// Replaces the keyring by `store` (not owned; nullptr restores the keyring).
void setSecretStore(SecretStore* store);

} // namespace DiagnosticsAccounts
