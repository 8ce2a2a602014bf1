/*
 * Reads the online logbook's hosts, client credentials and support address from the settings
 * store, each with a built-in default except the credentials, which are empty when unset. Every
 * call opens a fresh QSettings, so a changed setting is seen on the next call.
 */
#include "logbookconfig.h"

#include <QSettings>

QString LogbookConfig::host()
{
    return QSettings()
        .value(QStringLiteral("Online Logbook Host"), QStringLiteral("log.velmarix.com"))
        .toString();
}

QString LogbookConfig::developmentHost()
{
    return QSettings()
        .value(QStringLiteral("Online Logbook Development Host"), QStringLiteral("log-dev.velmarix.com"))
        .toString();
}

QString LogbookConfig::baseUrl(const QString& host)
{
    return QStringLiteral("https://%1/").arg(host);
}

QString LogbookConfig::tokenUrl(const QString& host)
{
    return baseUrl(host) + QStringLiteral("oauth/access_token");
}

QString LogbookConfig::clientId()
{
    return QSettings().value(QStringLiteral("Online Logbook Client ID")).toString();
}

QString LogbookConfig::clientSecret()
{
    return QSettings().value(QStringLiteral("Online Logbook Client Secret")).toString();
}

QString LogbookConfig::webHost()
{
    return QSettings()
        .value(QStringLiteral("Online Logbook Web Host"), QStringLiteral("log.velmarix.com"))
        .toString();
}

QString LogbookConfig::supportEmail()
{
    return QSettings()
        .value(QStringLiteral("Online Logbook Support Address"), QStringLiteral("support@velmarix.com"))
        .toString();
}
