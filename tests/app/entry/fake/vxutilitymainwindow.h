#pragma once

#include "QsLogDest.h"

#include <QMainWindow>
#include <QSharedPointer>
#include <QStringList>

// Stands in for the main window in the entry harness: records every call the entry makes, and
// what the process looked like when the window was built, then closes itself once shown.
class VxUtilityMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    VxUtilityMainWindow(QWidget* parent, QString firmwareSite);
    ~VxUtilityMainWindow() override;
    void readSettings();
    void handleCommandLineParams(const QString& arguments);
    void setLoggerInfo(QString logFolder, QSharedPointer<QsLogging::Destination> fileDestination);
    void loadLibraries();
    void show();
    void unloadLibraries();
    void saveWindowSize(int value);
};

// The calls, one line each, fields separated by tabs.
QStringList& windowCalls();
