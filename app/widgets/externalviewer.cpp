#include "externalviewer.h"

#include "prompt.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QUrl>

namespace {
const QString kNoApplication = QStringLiteral("/Applications");
const QString kProgramFolder = QStringLiteral("/usr/bin");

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
    failure = LaunchFailure::None;
    failedApplicationPath.clear();

    bool applicationCancelled = false;
    if (hasChosenApplication() && !isStartable(applicationPath)) {
        if (!browseToExeFile(applicationPath)) {
            applicationPath.clear();
            applicationCancelled = true;
        }
    }

    if (QFileInfo::exists(dataFile))
        dataFilePath = dataFile;
    else if (browseToDataFile(dataFile))
        dataFilePath = dataFile;
    else
        dataFilePath.clear();

    if (dataFilePath.isEmpty())
        return fail(LaunchFailure::NoDataFile);
    if (applicationCancelled)
        return fail(LaunchFailure::NoApplication);

    const QString file = dataFilePath + suffix;
    if (!hasChosenApplication()) {
        // Nothing chosen yet: the desktop opens the file with its own application for the type.
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
            return true;
        // The desktop has none: ask, starting in the folder where programs are installed.
        QString chosen = kProgramFolder;
        if (!browseToExeFile(chosen))
            return fail(LaunchFailure::NoApplication);
        applicationPath = chosen;
    }

    // One argument, never a command line: blanks and quotes in the path cannot split it.
    if (QProcess::startDetached(applicationPath, {file}))
        return true;
    failedApplicationPath = applicationPath;
    // The desktop's application is tried again next time, and the user asked if it has none.
    applicationPath.clear();
    return fail(LaunchFailure::ApplicationDidNotStart);
}

bool ExternalViewer::hasChosenApplication() const
{
    return !applicationPath.isEmpty() && applicationPath != kNoApplication;
}

bool ExternalViewer::fail(LaunchFailure why)
{
    failure = why;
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
