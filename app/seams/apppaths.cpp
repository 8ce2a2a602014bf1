/*
 * Builds the program's folder paths from Qt's standard locations, falls back to the home folder
 * when the system names none, and cleans each result so no doubled or trailing separator is left.
 */
#include "apppaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

QString AppPaths::dataFolder(const QString& sub)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty generic data location falls back to the usual per-user data folder under home.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    QString folder = base + QStringLiteral("/Velmarix/Zurevid");
    if (!sub.isEmpty())
        folder += QLatin1Char('/') + sub;
    return QDir::cleanPath(folder);
}

QString AppPaths::programTitle()
{
    return QCoreApplication::translate("VxUtilityMainWindow", "Velmarix Zurevid");
}

QString AppPaths::documentsFolder()
{
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A relative answer would resolve against the working folder, so it is replaced by home as
    // well.
    if (docs.isEmpty() || QDir::isRelativePath(docs))
        docs = QDir::homePath();
    return QDir::cleanPath(docs);
}
