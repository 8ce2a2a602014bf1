#pragma once

#include <QObject>
#include <QString>

class QSettings;

// Opens a file in an external application. Until the user has chosen one, the desktop's own
// application for the file's type opens it (xdg-open); only when the desktop has none is the user
// asked for an application, and that choice is remembered in the settings store. A remembered
// application that is gone is asked for again, and so is the file when it cannot be found. An
// application is started detached with the file as its one argument; a viewer that is still open
// is left alone.
class ExternalViewer : public QObject
{
    Q_OBJECT
public:
    explicit ExternalViewer(
        const QString& application = QString(),
        const QString& appPathKey = QStringLiteral("Default External Application Path Name"),
        const QString& appDialogTitle = tr("Choose an application", "Application browse prompt"),
        const QString& dataFileKey = QStringLiteral("Default External Data File Path Name"),
        const QString& dataDialogTitle = tr("Choose an application", "Application browse prompt"));

    // The remembered application; "/Applications" (the default) or empty means none chosen.
    QString applicationPath;

    // Opens dataFile (or the file the user picks in its place) with suffix appended to its path.
    // True when the desktop took the file or the application was started.
    bool launchProcess(QString& dataFile, QString& suffix);
    // The two file dialogs: true when the user chose a file, which then replaces path and is
    // remembered under the viewer's key.
    bool browseToExeFile(QString& path);
    bool browseToDataFile(QString& path);

    // Why the last launch returned false, so that the caller can tell the user.
    enum class LaunchFailure
    {
        None,
        NoDataFile,
        NoApplication,
        ApplicationDidNotStart
    };
    LaunchFailure lastFailure() const { return failure; }
    // The application that did not start (ApplicationDidNotStart).
    QString failedApplication() const { return failedApplicationPath; }

private:
    bool browse(QString& path, const QString& caption, const QString& key);
    bool hasChosenApplication() const;
    bool fail(LaunchFailure why);

    QSettings* settings;
    QString appPathKey;
    QString dataFileKey;
    QString appDialogTitle;
    QString dataDialogTitle;
    QString dataFilePath;
    LaunchFailure failure = LaunchFailure::None;
    QString failedApplicationPath;
};
