#pragma once

#include "QsLogDest.h"

#include <QMainWindow>
#include <QSharedPointer>
#include <QString>

class QSettings;

// The program's one main window. This is the start-up surface the program entry calls, in
// this order: construction, readSettings(), handleCommandLineParams(), setLoggerInfo(),
// loadLibraries(), show(); after the event loop unloadLibraries() and saveWindowSize(0).
class VxUtilityMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // firmwareSite: the base address firmware files are fetched from.
    VxUtilityMainWindow(QWidget* parent, QString firmwareSite);
    ~VxUtilityMainWindow() override;

    void readSettings();
    // The arguments after the program name, joined with single blanks.
    void handleCommandLineParams(const QString& arguments);
    // The log folder (without the file name) and the file destination, kept so that the log
    // can be closed and reopened.
    void setLoggerInfo(QString logFolder, QSharedPointer<QsLogging::Destination> fileDestination);
    void loadLibraries();
    void unloadLibraries();
    // Stores the window geometry under "Window Geometry"; the argument is not used.
    void saveWindowSize(int);

    QString firmwareSite() const { return firmwareBaseUrl; }

private:
    QString firmwareBaseUrl;
    QSettings* settings = nullptr;
    QString logFilesPath;
    QSharedPointer<QsLogging::Destination> logFileDestination;
};
