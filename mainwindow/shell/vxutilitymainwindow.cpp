#include "vxutilitymainwindow.h"

#include <QSettings>

VxUtilityMainWindow::VxUtilityMainWindow(QWidget* parent, QString firmwareSite)
    : QMainWindow(parent), firmwareBaseUrl(std::move(firmwareSite)),
      settings(
          new QSettings(QSettings::UserScope, QStringLiteral("Velmarix"), QStringLiteral("Zurevid"), this))
{
    setWindowTitle(QStringLiteral("Velmarix Zurevid"));
    resize(800, 600);
}

VxUtilityMainWindow::~VxUtilityMainWindow() = default;

void VxUtilityMainWindow::readSettings() {}

void VxUtilityMainWindow::handleCommandLineParams(const QString&) {}

void VxUtilityMainWindow::setLoggerInfo(QString logFolder,
                                        QSharedPointer<QsLogging::Destination> fileDestination)
{
    logFilesPath = std::move(logFolder);
    logFileDestination = std::move(fileDestination);
}

void VxUtilityMainWindow::loadLibraries() {}

void VxUtilityMainWindow::unloadLibraries() {}

void VxUtilityMainWindow::saveWindowSize(int)
{
    if (settings)
        settings->setValue(QStringLiteral("Window Geometry"), saveGeometry());
}
