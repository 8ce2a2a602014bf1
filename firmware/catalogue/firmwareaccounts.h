#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class QNetworkRequest;

// Where the firmware web API, the firmware download site and the upload folder live, and
// the accounts used there. Hosts and user names are settings (organisation "Velmarix",
// application "Zurevid") with defaults; passwords live in the system keyring and default to
// empty, so that no secret is built in. A password found in the settings in the clear (an
// older version, an administrator) is moved into the keyring and its key removed; where no
// keyring answers, passwords last for the run only.
// Credentials only ever travel in an Authorization header, over HTTPS, to the host they
// belong to, and never appear in a URL or a log line.
namespace FirmwareAccounts {

inline constexpr char ApiBaseUrlKey[] = "Firmware API Base URL";
inline constexpr char ApiUsernameKey[] = "Firmware API Username";
inline constexpr char ApiPasswordKey[] = "Firmware API Password";
inline constexpr char DownloadBaseUrlKey[] = "Firmware Download Base URL";
inline constexpr char UploadBaseUrlKey[] = "Upload Base URL";
inline constexpr char DiagnosticsUploadUsernameKey[] = "Diagnostics Upload Username";
inline constexpr char DiagnosticsUploadPasswordKey[] = "Diagnostics Upload Password";
inline constexpr char CardFileUploadUsernameKey[] = "Card File Upload Username";
inline constexpr char CardFileUploadPasswordKey[] = "Card File Upload Password";

inline constexpr char DefaultApiBaseUrl[] = "https://firmware.velmarix.com/api/";
inline constexpr char DefaultApiUsername[] = "velmarixfirmware";
inline constexpr char DefaultDownloadBaseUrl[] = "https://firmware.velmarix.com/files/";
inline constexpr char DefaultUploadBaseUrl[] = "https://upload.velmarix.com/";
inline constexpr char DefaultDiagnosticsUploadUsername[] = "VxUtilDiag";
inline constexpr char DefaultCardFileUploadUsername[] = "VxQuillet";

inline constexpr char ContentTypeJSON[] = "application/json";
inline constexpr char UpdateCompletedPath[] = "firmware/update";
inline constexpr char DownloadAnnouncementPath[] = "firmware/download?file=";
// The client name the firmware web API knows this program by.
inline constexpr char ClientName[] = "utility-mac";

// The API base as text, ending in "/" (request paths are appended as they stand).
QString apiBaseUrl();
QString apiUsername();
QString apiPassword();
// The firmware download site: archives are fetched from here + file name, over HTTPS.
QString downloadBaseUrl();
QUrl uploadBaseUrl();
QString uploadUsername(bool diagnostics);
QString uploadPassword(bool diagnostics);

// The keyring service the passwords are kept under.
QString keyringService();
// A password by its key (the keys above, or another secret of the firmware service such as
// "Firmware Password"): a clear value in the settings first (moved into the keyring), then
// the value known in this run, then the keyring. Empty when none.
QString secret(const QString& key);
// Keeps a password in the keyring (an empty one removes the entry) and for the run.
void setSecret(const QString& key, const QString& value);

// "Basic " + Base64 of "user:password".
QByteArray basicAuthorization(const QString& user, const QString& password);
// Same scheme, host and port.
bool sameOrigin(const QUrl& a, const QUrl& b);
// Adds the Authorization header when the request goes over HTTPS to `origin` and a password
// is configured; true when it did.
bool authorize(QNetworkRequest& request, const QUrl& origin, const QString& user, const QString& password);
// A URL as it may be logged: fully encoded, without user information.
QString loggable(const QUrl& url);

} // namespace FirmwareAccounts
