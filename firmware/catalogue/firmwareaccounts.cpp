#include "firmwareaccounts.h"

#include "keyringjob.h"

#include <QHash>
#include <QMutex>
#include <QNetworkRequest>
#include <QSettings>
#include <QtDebug>
#include <qt6keychain/keychain.h>

#include <atomic>
#include <memory>

namespace FirmwareAccounts {

namespace {
QString setting(const char* key, const char* fallback = "")
{
    QSettings s("Velmarix", "Zurevid");
    return s.value(QLatin1String(key), QString::fromLatin1(fallback)).toString();
}

QMutex g_secretsMutex;
// Passwords known in this run (also those no keyring could keep).
QHash<QString, QString> g_secrets;
// A keyring that failed once is not asked again in this run.
std::atomic<bool> g_keyringFailed{false};

void warnNoKeyring(const QString& why);

// Runs one keyring job until it ends or the keyring time-out passes; the job deletes itself.
// Answers whether the keyring answered (an absent entry is an answer) and the text read.
bool runJob(QKeychain::Job* job, QString* text)
{
    const KeyringJob::Outcome outcome = KeyringJob::run(job);
    if (!outcome.answered) {
        warnNoKeyring(outcome.errorText);
        return false;
    }
    if (text && outcome.found)
        *text = outcome.text;
    return true;
}

void warnNoKeyring(const QString& why)
{
    if (!g_keyringFailed.exchange(true))
        qWarning() << "FirmwareAccounts: no keyring available (" << why
                   << "): firmware service passwords last for this run only";
}

// Keeps a value for the run and hands it to the keyring. The write is waited for like a read:
// keyring jobs left running in the background overlapped later ones and crashed inside the
// keyring library once their owner was gone.
void keep(const QString& key, const QString& value)
{
    g_secrets.insert(key, value);
    if (g_keyringFailed)
        return;
    // An empty value removes the entry, so that a cleared password leaves nothing behind.
    QKeychain::Job* job = nullptr;
    if (value.isEmpty()) {
        auto* remove = new QKeychain::DeletePasswordJob(keyringService());
        remove->setKey(key);
        job = remove;
    } else {
        auto* write = new QKeychain::WritePasswordJob(keyringService());
        write->setKey(key);
        write->setTextData(value);
        job = write;
    }
    runJob(job, nullptr);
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
    return secret(QLatin1String(ApiPasswordKey));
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
    return secret(QLatin1String(diagnostics ? DiagnosticsUploadPasswordKey : CardFileUploadPasswordKey));
}

QString keyringService()
{
    return QStringLiteral("Velmarix Zurevid firmware service");
}

QString secret(const QString& key)
{
    QMutexLocker lock(&g_secretsMutex);
    QSettings s("Velmarix", "Zurevid");
    if (s.contains(key)) {
        // A password in the clear: it moves into the keyring and leaves the settings file.
        const QString clear = s.value(key).toString();
        s.remove(key);
        s.sync();
        keep(key, clear);
        return clear;
    }
    const auto known = g_secrets.constFind(key);
    if (known != g_secrets.constEnd())
        return *known;
    QString text;
    if (!g_keyringFailed) {
        auto* job = new QKeychain::ReadPasswordJob(keyringService());
        job->setKey(key);
        runJob(job, &text);
    }
    g_secrets.insert(key, text);
    return text;
}

void setSecret(const QString& key, const QString& value)
{
    QMutexLocker lock(&g_secretsMutex);
    QSettings s("Velmarix", "Zurevid");
    if (s.contains(key)) {
        s.remove(key);
        s.sync();
    }
    keep(key, value);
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
