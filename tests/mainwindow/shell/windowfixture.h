#pragma once

// Small helpers for the tests that drive the real main window offscreen (run-isolated.sh gives each
// test program a home and XDG folders of its own).

#include "vxutilitymainwindow.h"

#include <QSettings>
#include <QString>

#include <memory>

namespace windowfixture {

inline void clearSettings()
{
    QSettings s(QSettings::UserScope, QStringLiteral("Velmarix"), QStringLiteral("Zurevid"));
    s.clear();
    s.sync();
}

inline QVariant storedValue(const QString& key)
{
    QSettings s(QSettings::UserScope, QStringLiteral("Velmarix"), QStringLiteral("Zurevid"));
    return s.value(key);
}

// The window as the program entry makes it, without loading the device library. The firmware site
// is a port nothing listens on.
inline std::unique_ptr<VxUtilityMainWindow> makeWindow()
{
    auto w = std::make_unique<VxUtilityMainWindow>(nullptr, QStringLiteral("https://127.0.0.1:1/files/"));
    w->readSettings();
    return w;
}

} // namespace windowfixture
