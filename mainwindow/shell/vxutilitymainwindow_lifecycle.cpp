// The device library's start and stop, the reload after a lost mode switch, closing the window,
// the program log file and the stored window geometry.

#include "QsLog.h"
#include "durations.h"
#include "kelmupdate.h"
#include "prompt.h"
#include "startup.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"
#include "webupdate.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

void VxUtilityMainWindow::loadLibraries()
{
    if (!kelmGroup.initLibrary())
        Prompt::critical(this, tr("Velmarix Zurevid"), tr("Unable to load the Kelm3 DLLs"));
}

void VxUtilityMainWindow::unloadLibraries()
{
    if (!kelmGroup.quitLibrary())
        Prompt::critical(this, tr("Velmarix Zurevid"), tr("Unable to unload the Kelm DLLs"));
}

void VxUtilityMainWindow::resetCommunications()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "Reloading communications driver";
    if (kelmGroup.statusTimer)
        kelmGroup.statusTimer->stop();
    // The monitors of the old library session are gone with it. Nothing may keep pointing at them:
    // the window and the update engine forget their monitor until the reloaded library reports it
    // again, and the objects go once the signals already queued for them have been delivered.
    currentDevice = nullptr;
    kelmUpdate->setSelectedDevice(nullptr);
    if (!kelmGroup.monitors.isEmpty()) {
        for (KelmDevice* monitor : std::as_const(kelmGroup.monitors))
            monitor->deleteLater();
        kelmGroup.monitors.clear();
    }
    kelmGroup.disableCallbacks();
    unloadLibraries();
    loadLibraries();
    QTimer::singleShot(Durations::get(QStringLiteral("MainWindow/enableCallbacks"), 3000), this,
                       &VxUtilityMainWindow::enableDeviceCallbacks);
    if (kelmGroup.statusTimer)
        kelmGroup.statusTimer->start(2000);
}

void VxUtilityMainWindow::closeEvent(QCloseEvent* event)
{
    if (operationInProgress) {
        event->ignore();
        return;
    }
    if (kelmUpdate && kelmUpdate->webUpdate && kelmUpdate->webUpdate->isNetworkBusy()) {
        if (networkBusyBox) {
            networkBusyBox->hide();
            delete networkBusyBox;
        }
        networkBusyBox = new QMessageBox(ui->centralwidget);
        networkBusyBox->setStandardButtons(QMessageBox::NoButton);
        networkBusyBox->setIcon(QMessageBox::Information);
        networkBusyBox->setWindowTitle(tr("Network Operation"));
        networkBusyBox->setText(QStringLiteral("Network Operation in Process. Please wait..."));
        networkBusyBox->setModal(false);
        networkBusyBox->show();
        event->ignore();
        return;
    }
    if (screenshotDialog)
        screenshotDialog->done(0);
    event->accept();
}

void VxUtilityMainWindow::networkOperationsComplete()
{
    if (!networkBusyBox)
        return;
    networkBusyBox->hide();
    delete networkBusyBox;
    networkBusyBox = nullptr;
    close();
}

void VxUtilityMainWindow::setLoggerInfo(QString logFolder, QSharedPointer<QsLogging::Destination> destination)
{
    Q_UNUSED(logFolder);
    logFileDestination = std::move(destination);
}

void VxUtilityMainWindow::closeLog()
{
    if (logFileDestination.isNull())
        return;
    // Lines made just before (the failure that a diagnostics file is saved for) still reach it.
    QsLogging::Logger::instance().flush();
    QsLogging::Logger::instance().removeDestination(logFileDestination);
    logFileDestination.clear();
}

void VxUtilityMainWindow::openLog()
{
    QSettings logSettings(QSettings::UserScope, QStringLiteral("Velmarix"), QStringLiteral("Zurevid"));
    const QString logPath = QDir::toNativeSeparators(QDir::cleanPath(Startup::logFolder(logSettings))) +
                            QStringLiteral("/") + QLatin1String(Startup::logFileName);

    // A reopening that finds a log still open (two diagnostics files within a second) replaces it,
    // so that no two destinations ever write the same file.
    closeLog();

    const bool keep = diagMode || keepLogOnReopen;
    keepLogOnReopen = false;
    if (!keep) {
        QFile oldLog(logPath);
        if (oldLog.remove())
            qDebug() << "Successfully deleted the log file.";
        else
            qDebug() << "Unable to delete the log file." << oldLog.errorString();
    }

    logFileDestination = QsLogging::DestinationFactory::MakeFileDestination(
        logPath, QsLogging::EnableLogRotation, QsLogging::MaxSizeBytes(Startup::logRotationBytes),
        QsLogging::MaxOldLogCount(Startup::logOldFilesKept));
    // The version line opens the file, ahead of any line another thread makes meanwhile.
    const QString version = QStringLiteral("V%1.%2").arg(7.14, 0, 'f', 2).arg(0);
    QString header;
    QDebug(&header) << ",SYSTEM,"
                    << "***Program Version:" << version << "***";
    QsLogging::Logger::instance().addDestination(logFileDestination, QsLogging::InfoLevel, header);
}

void VxUtilityMainWindow::saveWindowSize(int result)
{
    Q_UNUSED(result);
    if (!settings)
        return;
    settings->setValue(QStringLiteral("Window Geometry"), saveGeometry());
}
