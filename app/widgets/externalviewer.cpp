#include "externalviewer.h"

#include "prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

namespace {
const QString kNoApplication = QStringLiteral("/Applications");

bool isStartable(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}
} // namespace

ExternalViewer::ExternalViewer(const QString& application, const QString& appPathKey_,
                               const QString& appDialogTitle_, const QString& dataFileKey_,
                               const QString& dataDialogTitle_)
    : settings(new QSettings(QSettings::UserScope, QStringLiteral("Velmarix"), application, this)),
      appPathKey(appPathKey_), dataFileKey(dataFileKey_), appDialogTitle(appDialogTitle_),
      dataDialogTitle(dataDialogTitle_)
{
    applicationPath = settings->value(appPathKey, kNoApplication).toString();
    dataFilePath = settings->value(dataFileKey, kNoApplication).toString();
}

bool ExternalViewer::launchProcess(QString& dataFile, QString& suffix)
{
    if (applicationPath == kNoApplication || !isStartable(applicationPath)) {
        if (!browseToExeFile(applicationPath))
            applicationPath.clear();
    }

    if (QFileInfo::exists(dataFile))
        dataFilePath = dataFile;
    else if (browseToDataFile(dataFile))
        dataFilePath = dataFile;
    else
        dataFilePath.clear();

    if (applicationPath.isEmpty() || dataFilePath.isEmpty())
        return false;

    // One argument, never a command line: blanks and quotes in the path cannot split it.
    if (QProcess::startDetached(applicationPath, {dataFilePath + suffix}))
        return true;
    // Ask for the application again next time.
    applicationPath.clear();
    return false;
}

bool ExternalViewer::browseToExeFile(QString& path)
{
    return browse(path, appDialogTitle, appPathKey);
}

bool ExternalViewer::browseToDataFile(QString& path)
{
    return browse(path, dataDialogTitle, dataFileKey);
}

bool ExternalViewer::browse(QString& path, const QString& caption, const QString& key)
{
    const QString chosen = Prompt::instance().openFileName(
        nullptr, caption, path, tr("All files (*)", "Do not edit text in parentheses"));
    if (chosen.isEmpty())
        return false;
    path = QDir::toNativeSeparators(QDir::cleanPath(chosen));
    settings->setValue(key, path);
    return true;
}
