/*
 * Checks a link's scheme before handing it to the desktop; open calls isAllowed first, so only
 * http, https and mailto links are ever passed on.
 */
#include "linkopener.h"

#include "viewerlog.h"

#include <QDesktopServices>
#include <QUrl>

bool LinkOpener::isAllowed(const QString& link)
{
    const QUrl url(link, QUrl::TolerantMode);
    if (!url.isValid())
        return false;
    // Lower-casing lets HTTP: or Mailto: pass like their lower-case forms.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

bool LinkOpener::open(const QString& link)
{
    if (!isAllowed(link)) {
        VIEWER_DEBUG() << "Link refused, scheme" << QUrl(link, QUrl::TolerantMode).scheme();
        return false;
    }
    return QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
}
