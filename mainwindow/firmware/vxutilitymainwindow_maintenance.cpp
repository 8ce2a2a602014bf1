// The monitor maintenance pages: the choice of the monitor, the maintenance menu, the conversion of
// a monitor to another machine type or rower model, and the factory reset.

#include "QsLog.h"
#include "firmwarepagetexts.h"
#include "formpatterns.h"
#include "kelmupdate.h"
#include "prompt.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>

using FirmwarePageTexts::isNewestMonitor;

namespace {

// Tests the bit numbered code in a fixed 32-bit mask. Codes of 32 or more return false before the
// shift, since shifting a 32-bit value by 32 or more is undefined.
bool inBikeMask(unsigned int code)
{
    return code < 32 && ((0x924800u >> code) & 1u);
}

} // namespace

// --- Navigation ----------------------------------------------------------------------------------

void VxUtilityMainWindow::on_pushButtonPerformMaintenance_clicked()
{
    // With a monitor connected the menu opens directly. isCardInserted is called first, but only
    // for monitors that are not the newest kind.
    if (monitorPresent && currentDevice) {
        if (!isNewestMonitor(currentDevice->deviceType))
            currentDevice->isCardInserted();
        ui->stackedWidget->setCurrentWidget(ui->maintainMonitorMenuPage);
        return;
    }
    ui->stackedWidget->setCurrentWidget(ui->maintainMonitorSelectPage);
}

void VxUtilityMainWindow::on_pushButtonMaintainMonitorSelectPageBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->maintenanceSettingsPage);
}

void VxUtilityMainWindow::on_pushButtonMaintainMonitorSelectKelm3_clicked()
{
    // This tile is handled exactly like the Kelm4 tile, so it forwards to that handler.
    on_pushButtonMaintainMonitorSelectKelm4_clicked();
}

// Only the newest-monitor tile sets returnPage; the other tile keeps whatever page was stored
// before. With a monitor connected, manageMode chooses the results page over the menu. Without
// one, the tile's own instruction page is shown.
void VxUtilityMainWindow::maintainMonitorTile(bool newestTile)
{
    if (newestTile)
        returnPage = ui->maintainMonitorSelectPage;
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << (newestTile ? "Maintain Kelm5 pressed" : "Maintain Kelm3 or Kelm4 pressed");
    if (monitorPresent && currentDevice) {
        if (!isNewestMonitor(currentDevice->deviceType))
            currentDevice->isCardInserted();
        ui->stackedWidget->setCurrentWidget(manageMode ? ui->manageResultsPage : ui->maintainMonitorMenuPage);
        return;
    }
    ui->stackedWidget->setCurrentWidget(newestTile ? ui->maintainKelm5Page : ui->maintainKelm3Kelm4Page);
}

void VxUtilityMainWindow::on_pushButtonMaintainMonitorSelectKelm4_clicked()
{
    maintainMonitorTile(false);
}

void VxUtilityMainWindow::on_pushButtonMaintainMonitorSelectKelm5_clicked()
{
    maintainMonitorTile(true);
}

void VxUtilityMainWindow::on_pushButtonMaintainKelm5PageBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->maintainMonitorSelectPage);
}

void VxUtilityMainWindow::on_pushButtonMaintainKelm3Kelm4PageBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->maintainMonitorSelectPage);
}

void VxUtilityMainWindow::on_pushButtonMaintainMonitorMenuPageBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->maintenanceSettingsPage);
}

void VxUtilityMainWindow::on_pushButtonConvertMonitorPageBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->maintainMonitorMenuPage);
}

void VxUtilityMainWindow::on_pushButtonUnableToConvertOk_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->maintainMonitorMenuPage);
}

void VxUtilityMainWindow::on_pushButtonMonitorConversionCompleteOk_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}

// --- Conversion ----------------------------------------------------------------------------------

void VxUtilityMainWindow::on_pushButtonConvertMonitor_clicked()
{
    // returnPage is set before any early return, so the download-wait path also leaves it at the
    // select page.
    returnPage = ui->maintainMonitorSelectPage;
    if (kelmUpdate->downloadPending) {
        // Any earlier wait box is deleted before a new one is made, so at most one exists. The new
        // box is non-modal, so the window stays usable while the download runs.
        if (downloadWaitBox) {
            downloadWaitBox->hide();
            delete downloadWaitBox;
            downloadWaitBox = nullptr;
            QLOG_DEBUG() << ",UI-MESSAGE,"
                         << "Hiding Please Wait status box for download";
        }
        downloadWaitBox = new QMessageBox(this);
        downloadWaitBox->setStandardButtons(QMessageBox::Ok);
        downloadWaitBox->setIcon(QMessageBox::Information);
        downloadWaitBox->setWindowTitle(tr("Firmware Download Active"));
        downloadWaitBox->setText(
            QStringLiteral("Downloading firmware files from Velmarix server. Please wait..."));
        downloadWaitBox->setModal(false);
        downloadWaitBox->show();
        statusProgressBar->show();
        QLOG_DEBUG() << ",UI-MESSAGE,"
                     << "Showing Please Wait status box for download";
        return;
    }
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Convert monitor pressed";
    // With no monitor, the page changes only when no operation is running, so a running operation
    // keeps its page.
    if (!monitorPresent) {
        if (!operationInProgress)
            ui->stackedWidget->setCurrentWidget(ui->maintainMonitorSelectPage);
        return;
    }
    if (!currentDevice) {
        ui->stackedWidget->setCurrentWidget(ui->maintainMonitorSelectPage);
        return;
    }
    // The radio for the monitor's present machine is preselected only at conversion step 0. If no
    // child has the name returned, nothing is checked.
    if (currentDevice->conversionStep == 0) {
        const QString radio =
            FormPatterns::machineRadioForMonitor(currentDevice->deviceType, currentDevice->modelType);
        if (!radio.isEmpty()) {
            if (auto* button = ui->convertMonitorPage->findChild<QRadioButton*>(radio))
                button->setChecked(true);
        }
    }
    ui->stackedWidget->setCurrentWidget(ui->convertMonitorPage);
}

void VxUtilityMainWindow::on_pushButtonConvertMonitorPageOk_clicked()
{
    if (!monitorPresent || !currentDevice) {
        ui->labelUnableToConvertMonitorDescription->setText(QString());
        ui->stackedWidget->setCurrentWidget(ui->unableToConvertMonitorPage);
        return;
    }
    // Kept as a local pointer: after the install call it is compared with currentDevice to tell
    // whether the same monitor is still current.
    KelmDevice* device = currentDevice;

    // One row per radio. model goes into targetModelType, target selects the device-type getter,
    // and name is a translatable text marked with QT_TR_NOOP.
    struct Row
    {
        QRadioButton* radio;
        const char* log;
        UINT8_T model;
        int target; // 0 row, 1 ski, 2 bike
        const char* name;
    };
    const Row rows[] = {
        {ui->radioButtonConvertToSeries1, "convert to Series 1", 2, 0, QT_TR_NOOP("Series 1 Indoor Rower")},
        {ui->radioButtonConvertToSeries2, "convert to Series 2", 1, 0, QT_TR_NOOP("Series 2 Indoor Rower")},
        {ui->radioButtonConvertToSeries3, "convert to Series 3", 1, 0, QT_TR_NOOP("Series 3 Indoor Rower")},
        {ui->radioButtonConvertToSeries4, "convert to Series 4", 0, 0, QT_TR_NOOP("Series 4 Indoor Rower")},
        {ui->radioButtonConvertToSeries5, "convert to Series 5", 0, 0, QT_TR_NOOP("Series 5 Indoor Rower")},
        {ui->radioButtonConvertToDynamic, "convert to Rorudur", 0, 0, QT_TR_NOOP("Rorudur Rower")},
        {ui->radioButtonConvertToNordane, "convert to Nordane", 0, 1, QT_TR_NOOP("Nordane")},
        {ui->radioButtonConvertToBike, "convert to Pedara", 0, 2, QT_TR_NOOP("Pedara")},
    };
    const Row* chosen = nullptr;
    // The first checked radio in table order wins.
    for (const Row& row : rows) {
        if (row.radio->isChecked()) {
            chosen = &row;
            break;
        }
    }
    if (!chosen) {
        // Nothing was preselected and nothing chosen: the page waits for a choice.
        QLOG_DEBUG() << ",UI-INFO,"
                     << "No machine chosen for the conversion";
        return;
    }
    QLOG_DEBUG() << ",UI-INFO," << chosen->log;
    targetModelType = chosen->model;
    const UINT8_T target = chosen->target == 0   ? device->getRowDeviceType()
                           : chosen->target == 1 ? device->getSkiDeviceType()
                                                 : device->getBikeDeviceType();
    conversionMachineName = tr(chosen->name);

    QString message;
    // message serves both outcomes: as the reason shown on refusal, or as the second line of the
    // completion page.
    if (!device->isConversionOk(targetModelType, target, message)) {
        ui->labelUnableToConvertMonitorDescription->setText(message);
        ui->stackedWidget->setCurrentWidget(ui->unableToConvertMonitorPage);
        return;
    }
    ui->labelMonitorConversionCompleteDescription_2->setText(message);

    // An unchanged device type means only the model changes. setErgModelType applies it and no
    // firmware is installed.
    if (target == device->deviceType) {
        // The machine stays; only the rower model changes, and no bike conversion area is touched.
        bikeConversion = false;
        setErgModelType(targetModelType, bikeConversion);
        ui->labelMonitorConversionCompleteDescription->setText(
            tr("You can now disconnect your %1 and resume using it on your %2.")
                .arg(FirmwarePageTexts::modelName(device), conversionMachineName));
        return;
    }

    const UINT8_T oldType = device->deviceType;
    // The force flags are saved before they are overwritten, so each path that abandons the
    // conversion can restore them.
    saveForceFlagsForConversion();
    // Each branch sets exactly one force flag. bikeConversion is always true for a bike target;
    // otherwise it follows whether the old type is in the bike mask.
    if (chosen->target == 1) {
        forceSkiFirmware = true;
        forceRowFirmware = false;
        forceBikeFirmware = false;
        bikeConversion = inBikeMask(oldType);
        device->setSkiDeviceType();
    } else if (inBikeMask(target)) {
        forceSkiFirmware = false;
        forceRowFirmware = false;
        forceBikeFirmware = true;
        bikeConversion = true;
        device->setBikeDeviceType();
    } else {
        forceSkiFirmware = false;
        forceRowFirmware = true;
        forceBikeFirmware = false;
        bikeConversion = inBikeMask(oldType);
        device->setRowDeviceType();
    }

    const UINT8_T newType = device->deviceType;
    // The install prefers the release record. installCatalogueFirmware is asked for beta exactly
    // when no release record exists.
    const bool haveRelease = catalogueRecord(newType, false) != nullptr;
    const bool haveBeta = catalogueRecord(newType, true) != nullptr;
    bool started = false;
    if (haveRelease || haveBeta) {
        convertMonitor = true;
        started = installCatalogueFirmware(!haveRelease);
        if (started)
            return;
        // The install did not start: the monitor still runs its old machine.
        convertMonitor = false;
        // The old type is written back only while this monitor is still the current one.
        if (currentDevice == device)
            device->deviceType = oldType;
        restoreForceFlagsAfterConversion();
        return;
    }
    // No catalogue firmware exists for the new type, so type and flags are rolled back before the
    // refusal page shows.
    device->deviceType = oldType;
    restoreForceFlagsAfterConversion();
    ui->labelUnableToConvertMonitorDescription->setText(tr("Unable to locate firmware file"));
    ui->stackedWidget->setCurrentWidget(ui->unableToConvertMonitorPage);
}

// --- Factory reset -------------------------------------------------------------------------------

void VxUtilityMainWindow::on_pushButtonFactoryReset_clicked()
{
    // factoryResetRunning blocks a second reset, since the event loop below keeps handling clicks
    // while the first one runs.
    if (!monitorPresent || !currentDevice || factoryResetRunning)
        return;
    if (!Prompt::confirmDestructive(this, tr("Velmarix Zurevid"),
                                    tr("This will erase all of your workouts on your Kelm. Are you sure?"))) {
        statusBar()->showMessage(tr("User decided not to perform a factory reset"), 5000);
        return;
    }
    // The QPointer turns null if the monitor object is destroyed during the run, and the checks
    // after the loop rely on that. The name is taken beforehand, so both messages can still use
    // it.
    QPointer<KelmDevice> device = currentDevice;
    const QString name = FirmwarePageTexts::modelName(device);

    // While the command runs on its worker, nothing else may speak to the monitor: the group's poll
    // stops, the status slots stand back behind operationInProgress, and the note is modal so that no
    // page command can start. The group keeps its monitor objects for the run (a dropped one is only
    // released by deleteLater, which waits for the top event loop), so the object outlives the call.
    auto* note = new QMessageBox(QMessageBox::Information, tr("Factory Reset"),
                                 QStringLiteral("Factory Reset In Process. Please wait..."),
                                 QMessageBox::NoButton, ui->centralwidget);
    note->setWindowModality(Qt::ApplicationModal);
    note->show();
    factoryResetRunning = true;
    operationInProgress = true;
    kelmGroup.statusTimer->stop();
    device->operationInProgress = true;

    // Held through a shared_ptr, so the worker's copy keeps it alive whatever this frame does. Its
    // fields are atomic because the worker writes them and the GUI thread reads them.
    struct Outcome
    {
        std::atomic<bool> done{false};
        std::atomic<bool> ok{false};
    };
    auto outcome = std::make_shared<Outcome>();
    QEventLoop loop;
    KelmDevice* raw = device.data();
    // The quit is queued to the loop's thread. If it is posted before exec starts, it is still
    // delivered once exec runs.
    QThreadPool::globalInstance()->start([raw, outcome, &loop] {
        outcome->ok = raw->resetFactoryDefaults();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        // Set last: once the GUI thread sees it, the worker no longer touches the loop.
        outcome->done = true;
    });
    // If the worker has already finished, exec is skipped; otherwise the queued quit ends it.
    if (!outcome->done)
        loop.exec();

    // The monitor's flag is cleared only if the object still exists. The window's flags and
    // polling are restored either way.
    if (device)
        device->operationInProgress = false;
    note->hide();
    note->deleteLater();
    kelmGroup.statusTimer->start(KelmGroup::kPollIntervalMs);
    factoryResetRunning = false;
    operationInProgress = false;
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
    if (outcome->ok) {
        QLOG_INFO() << ",UI-INFO,"
                    << "Factory reset done";
        statusBar()->showMessage(tr("The %1 was reset to its factory settings.").arg(name), 5000);
    } else {
        QLOG_INFO() << ",UI-INFO,"
                    << "Factory reset failed" << (device ? device->lastError : 0);
        Prompt::warning(this, tr("Velmarix Zurevid"),
                        tr("The factory reset of the %1 did not succeed. Please try again.").arg(name));
    }
}
