#include "desktopstandin.h"

#include <QDesktopServices>

const char* const DesktopStandIn::refusalWarning =
    "^QMetaObject::invokeMethod: No such method DesktopStandIn::refuse";

DesktopStandIn::DesktopStandIn(Mode mode, const QStringList& schemes_) : schemes(schemes_)
{
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, this, mode == Accept ? "open" : "refuse");
}

DesktopStandIn::~DesktopStandIn()
{
    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void DesktopStandIn::open(const QUrl& url)
{
    urls << url;
}

void DesktopStandIn::refuse() {}
