// The end of an update run (completion and conversion texts, the window's state restored, a
// monitor left in its loader started when it can be), the model type written after a machine
// conversion, and the outcomes of firmware downloads and web checks.

#include "QsLog.h"
#include "durations.h"
#include "firmwarepagetexts.h"
#include "kelmupdate.h"
#include "prompt.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

#include <memory>

using FirmwarePageTexts::isNewestMonitor;

void VxUtilityMainWindow::kelmUpdateFinished(bool success)
{
    // One end per run: the engine reports it once, and a cancel that already ended the run makes a
    // later report of the same run a no-op.
    if (!updateRunOpen && !operationInProgress) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "End of an update run already handled, success =" << success;
        return;
    }
    updateRunOpen = false;
    if (success) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Kelm Update Finished";
    } else {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "**Kelm update error**";
    }
    operationInProgress = false;
    if (reloadFirmwareRequested) {
        reloadFirmwareRequested = false;
        forceUpdate = false;
    }

    if (!success) {
        autoUpdateArmed = false;
        ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
    } else if (convertMonitor) {
        setErgModelTypeOnceRunning(targetModelType, bikeConversion);
        ui->labelMonitorConversionCompleteDescription->setText(
            tr("You can now disconnect your %1 and resume using it on your %2.")
                .arg(FirmwarePageTexts::modelName(currentDevice), conversionMachineName));
    } else {
        const QString name = FirmwarePageTexts::modelName(currentDevice);
        QString text;
        if (currentDevice && isNewestMonitor(currentDevice->deviceType)) {
            text = tr("Your %1 is now running V%2.\nYou can now disconnect the %3 from the computer.")
                       .arg(name, FirmwarePageTexts::currentVersionText(currentDevice), name);
        } else {
            text = tr("You can now disconnect the %3 from the computer.").arg(name);
        }
        ui->labelUpdateCompleteDescription->setText(text);
        ui->stackedWidget->setCurrentWidget(ui->updateFirmwareCompletePage);
    }

    convertMonitor = false;
    // A conversion's machine applies to its own run only; the command line's choice stays.
    restoreForceFlagsAfterConversion();
    statusBar()->showMessage(QString(), 0);
    smartCard.enablePolling(true);

    if (!success) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "**Kelm update error**";
        saveAppDiagFile();
    }

    if (!kelmGroup.monitors.isEmpty() && currentDevice) {
        if (currentDevice->runState == KelmDevice::RunStateLoader) {
            statusBar()->showMessage(tr("Checking for a valid application..."), 0);
            if (currentDevice->isAppValid()) {
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "**Kelm Updated but still running the loader.  Attempting to start the "
                                "application...**";
                currentDevice->startApp();
                statusBar()->showMessage(tr("Starting application..."), 5000);
            } else {
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "**Kelm Updated but application is not valid**";
                statusBar()->showMessage(tr("Application is not valid"), 5000);
            }
        } else if (success) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Kelm Updated successfully";
            currentDevice->dateTimePending = true;
        }
    }
}

void VxUtilityMainWindow::setErgModelType(UINT8_T modelType, bool bike)
{
    if (kelmGroup.monitors.isEmpty() || !currentDevice)
        return;
    if (currentDevice->setModelType(modelType, bike)) {
        operationInProgress = true;
        statusBar()->showMessage(tr("Updating Kelm model type.  Please wait...."), 5000);
        QLOG_INFO() << ",UI-INFO,"
                    << "Updating Kelm model type to" << modelType;
        return;
    }
    Prompt::warning(this, tr("Velmarix Zurevid"), tr("Unable to set the model type on the Kelm."));
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
    QLOG_INFO() << ",UI-INFO,"
                << "Unable to set the model type on the Kelm to" << modelType;
}

void VxUtilityMainWindow::setErgModelTypeOnceRunning(UINT8_T modelType, bool bike)
{
    // The run ends with the monitor told to start its new application while its object still reports
    // the loader; a model type sent now would be written into a monitor that is restarting, and its
    // answer would read as a refusal. The write waits until the monitor is back in its application,
    // and the monitor stays the window's until then.
    const auto running = [this] {
        return currentDevice && currentDevice->communicating &&
               currentDevice->runState == KelmDevice::RunStateApplication;
    };
    if (running()) {
        setErgModelType(modelType, bike);
        return;
    }
    operationInProgress = true;
    const int limit = Durations::get(QStringLiteral("MainWindow/conversionReturn"), 90000);
    auto* timer = new QTimer(this);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    connect(timer, &QTimer::timeout, this, [this, timer, waited, limit, running, modelType, bike] {
        const bool back = running();
        if (!back && waited->elapsed() < limit)
            return;
        timer->stop();
        timer->deleteLater();
        operationInProgress = false;
        if (back) {
            setErgModelType(modelType, bike);
            return;
        }
        QLOG_INFO() << ",UI-INFO,"
                    << "The monitor did not come back for its model type" << modelType;
        Prompt::warning(this, tr("Velmarix Zurevid"), tr("Unable to set the model type on the Kelm."));
        ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
    });
    timer->start(200);
}

void VxUtilityMainWindow::displayModelTypeUpdateCompletePage()
{
    operationInProgress = false;
    ui->stackedWidget->setCurrentWidget(ui->monitorConversionCompletePage);
}

void VxUtilityMainWindow::downloadFailed(QString)
{
    // The engine has shown the error; the window only takes its notes down.
    kelmUpdate->firmwareCheckDue = false;
    if (downloadWaitBox) {
        downloadWaitBox->hide();
        delete downloadWaitBox;
        downloadWaitBox = nullptr;
        QLOG_DEBUG() << ",UI-MESSAGE,"
                     << "Hiding Please Wait status box for download";
    }
    statusProgressBar->hide();
}

void VxUtilityMainWindow::downloadSucceeded()
{
    smartCard.enablePolling(true);
}

void VxUtilityMainWindow::firmwareCheckDone()
{
    if (!kelmUpdate->firmwareCheckPending)
        smartCard.enablePolling(true);
}

void VxUtilityMainWindow::uploadLogBookRepairFiles() {}

void VxUtilityMainWindow::saveForceFlagsForConversion()
{
    if (conversionForceFlagsSaved)
        return;
    conversionForceFlagsSaved = true;
    savedForceSkiFirmware = forceSkiFirmware;
    savedForceRowFirmware = forceRowFirmware;
    savedForceBikeFirmware = forceBikeFirmware;
}

void VxUtilityMainWindow::restoreForceFlagsAfterConversion()
{
    if (!conversionForceFlagsSaved)
        return;
    conversionForceFlagsSaved = false;
    forceSkiFirmware = savedForceSkiFirmware;
    forceRowFirmware = savedForceRowFirmware;
    forceBikeFirmware = savedForceBikeFirmware;
}
