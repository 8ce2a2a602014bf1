#include "firmwareaccounts.h"

#include <QNetworkRequest>
#include <QSettings>

namespace FirmwareAccounts {

namespace {
QString setting(const char* key, const char* fallback = "")
{
    QSettings s("Velmarix", "Zurevid");
    return s.value(QLatin1String(key), QString::fromLatin1(fallback)).toString();
}

// A base address the file names are appended to, so it always ends in a slash.
QString baseSetting(const char* key, const char* fallback)
{
    QString base = setting(key, fallback);
    if (!base.endsWith('/'))
        base += '/';
    return base;
}
} // namespace

QString apiBaseUrl()
{
    return baseSetting(ApiBaseUrlKey, DefaultApiBaseUrl);
}

QString apiUsername()
{
    return setting(ApiUsernameKey, DefaultApiUsername);
}

QString apiPassword()
{
    return setting(ApiPasswordKey);
}

QString downloadBaseUrl()
{
    return baseSetting(DownloadBaseUrlKey, DefaultDownloadBaseUrl);
}

QUrl uploadBaseUrl()
{
    return QUrl(setting(UploadBaseUrlKey, DefaultUploadBaseUrl), QUrl::TolerantMode);
}

QString uploadUsername(bool diagnostics)
{
    return diagnostics ? setting(DiagnosticsUploadUsernameKey, DefaultDiagnosticsUploadUsername)
                       : setting(CardFileUploadUsernameKey, DefaultCardFileUploadUsername);
}

QString uploadPassword(bool diagnostics)
{
    return setting(diagnostics ? DiagnosticsUploadPasswordKey : CardFileUploadPasswordKey);
}

QByteArray basicAuthorization(const QString& user, const QString& password)
{
    return "Basic " + QString("%1:%2").arg(user, password).toLocal8Bit().toBase64();
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == "https" ? 443 : 80) == b.port(b.scheme() == "https" ? 443 : 80);
}

bool authorize(QNetworkRequest& request, const QUrl& origin, const QString& user, const QString& password)
{
    const QUrl url = request.url();
    if (password.isEmpty() || url.scheme() != "https" || !sameOrigin(url, origin))
        return false;
    request.setRawHeader("Authorization", basicAuthorization(user, password));
    return true;
}

QString loggable(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded);
}

} // namespace FirmwareAccounts
