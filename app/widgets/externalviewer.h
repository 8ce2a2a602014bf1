#pragma once

#include <QObject>
#include <QString>

class QSettings;

// Opens a file in an external application the user chose once; the choice is remembered in
// the settings store. Asks for the application when none is remembered (or it is gone) and for
// the file when it cannot be found. The application is started detached with the file as its
// one argument; a viewer that is still open is left alone.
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
    // True when the application was started.
    bool launchProcess(QString& dataFile, QString& suffix);
    // The two file dialogs: true when the user chose a file, which then replaces path and is
    // remembered under the viewer's key.
    bool browseToExeFile(QString& path);
    bool browseToDataFile(QString& path);

private:
    bool browse(QString& path, const QString& caption, const QString& key);

    QSettings* settings;
    QString appPathKey;
    QString dataFileKey;
    QString appDialogTitle;
    QString dataDialogTitle;
    QString dataFilePath;
};
