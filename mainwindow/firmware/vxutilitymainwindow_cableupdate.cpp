// The firmware update entry and the pages of an update by cable: which page follows from what is
// attached and what the local catalogue holds, the install buttons of the release and the
// release-or-beta pages, the Cancel of a running update and the Back and Ok buttons of these pages.

#include "QsLog.h"
#include "firmwarepagetexts.h"
#include "kelmupdate.h"
#include "prompt.h"
#include "updatewidget.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QSet>

using FirmwarePageTexts::isNewestMonitor;

namespace {

// Forcing for one press: "-forceupdate", Reload Firmware and optional firmware set forceUpdate;
// holding Shift while pressing the tile does the same for that press only.
bool forceCondition(bool forceUpdate)
{
    // The modifiers are read at the moment of the call, so Shift counts only for the press being
    // handled.
    return forceUpdate || QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
}

} // namespace

// --- The entry -------------------------------------------------------------------------------------

void VxUtilityMainWindow::on_pushButtonUpdateFirmware_clicked()
{
    // While a catalogue check or a download is running, the press only shows a non-modal wait box
    // and the progress bar. Any earlier box is deleted first, so at most one exists;
    // archiveExtracted deletes it when the chain ends.
    if (kelmUpdate->firmwareCheckPending || kelmUpdate->downloadPending) {
        if (downloadWaitBox) {
            QLOG_DEBUG() << ",UI-MESSAGE,"
                         << "Hiding Please Wait status box for download";
            downloadWaitBox->hide();
            delete downloadWaitBox;
            downloadWaitBox = nullptr;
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

    // Back from the pages reached below returns to the main menu unless a branch sets another
    // page.
    returnPage = ui->mainMenuPage;
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Update firmware pressed";
    const bool force = forceCondition(forceUpdate);

    // There are three cases: a monitor attached, neither a monitor nor a drive, and a drive
    // without a monitor.
    if (monitorPresent) {
        if (!currentDevice) {
            // A monitor is seen but no device object exists for it yet, so only the tile page is
            // shown.
            ui->stackedWidget->setCurrentWidget(ui->updateFirmwarePage);
            return;
        }
        KelmDevice* device = currentDevice;
        const UINT8_T type = device->deviceType;
        // The archives are reread before the lookup, so the list reflects the files on disk.
        kelmUpdate->updateLocalFirmwareInfoFromArchives();
        QList<Kelm_FILE_VERSION*>* list = kelmUpdate->GetLocalFirmwareInfo(type);
        bool beta = false;
        // The call also sets beta, which later picks between the release page and the
        // release-or-beta choice.
        const bool current = device->isCurrentRevision(list, &beta);
        const auto showUpToDate = [this, device] {
            ui->labelAlreadyUpToDateDescription->setText(
                tr("Your %1 is running current firmware. No updates are needed.")
                    .arg(FirmwarePageTexts::modelName(device)));
            ui->stackedWidget->setCurrentWidget(ui->firmwareAlreadyUpToDatePage);
        };
        // Up to date only when current, running its application, not forced and on a whole major.
        // For example, a monitor on 32.012 has minor 12 and never takes this path.
        if (current && device->runState == KelmDevice::RunStateApplication && !force &&
            device->firmwareMinor == 0) {
            showUpToDate();
            return;
        }

        // With several local versions the user chooses one. A cancelled dialog leaves the page as
        // it is, and an accepted empty choice returns to the main menu.
        if (kelmUpdate->multipleVersionsAvailable(type)) {
            bool accepted = false;
            Kelm_FILE_VERSION* chosen = chooseFirmwareVersion(list, &accepted);
            if (!accepted)
                return;
            if (!chosen) {
                ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
                operationInProgress = false;
                return;
            }
            QString path = chosen->name;
            // showErrors is true, so a failure has already shown its message before the main menu
            // returns.
            if (!programFromLocalArchive(path, true, false)) {
                ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
                operationInProgress = false;
                return;
            }
            // Three decimals: a newest-monitor record with combined version 32012 shows "V32.012".
            const QString version = FirmwarePageTexts::recordThreeDecimals(chosen, isNewestMonitor(type));
            ui->updateStatusWidget->setCurrentStep(0);
            ui->labelUpdateFirmwareHeader->setText(
                tr("Update to V%1 in progress.  Keep your %2 connected to your computer until the update is "
                   "complete.  The update will take several minutes.")
                    .arg(version, FirmwarePageTexts::modelName(device)));
            // Back from the status page goes to the release-or-beta choice page.
            returnPage = ui->updateFirmwareInstallTypeSelectPage;
            ui->stackedWidget->setCurrentWidget(ui->updateFirmwareStatusPage);
            return;
        }

        Kelm_FILE_VERSION* newest = kelmUpdate->GetLocalFirmwareVersion(type, beta);
        if (beta) {
            Kelm_FILE_VERSION* release = kelmUpdate->GetLocalFirmwareVersion(type, false);
            setKelmBetaUpdateVersionText(release, newest);
            ui->stackedWidget->setCurrentWidget(ui->updateFirmwareInstallTypeSelectPage);
            return;
        }
        // A missing record, or one with version zero, leaves nothing to install and is shown as up
        // to date.
        if (!newest || newest->version == 0.0f) {
            showUpToDate();
            return;
        }
        setKelmUpdateVersionText(newest);
        ui->stackedWidget->setCurrentWidget(ui->updateFirmwareInstallReleasePage);
        return;
    }

    // With neither a monitor nor a drive, the tile page is shown, and Back returns to it.
    if (!flashDrivePresent) {
        returnPage = ui->updateFirmwarePage;
        ui->stackedWidget->setCurrentWidget(ui->updateFirmwarePage);
        return;
    }

    // A flash drive and no monitor: the drive receives the firmware.
    if (force) {
        // Forcing with a drive empties its firmware folder first, so the copy below writes every
        // file again. An unmounted drive is only logged.
        const QString root = flashDriveRoot();
        if (root.isEmpty()) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Firmware folder of the flash drive not emptied: no mounted drive";
        } else {
            QDir(root + QStringLiteral("Velmarix/Firmware/")).removeRecursively();
        }
    }
    bool severalVersions = false;
    // Several versions in any one family switch the drive to the per-family choice below.
    for (auto it = kelmUpdate->deviceNames.cbegin(); it != kelmUpdate->deviceNames.cend(); ++it) {
        if (kelmUpdate->multipleVersionsAvailable(UINT8_T(it.key()))) {
            severalVersions = true;
            break;
        }
    }
    bool beta = false;
    // Betas count only when checkForBetaUpdates is set; beta reports whether one is offered.
    const bool current = isUSBCurrentRevision(checkForBetaUpdates, &beta);
    if (current && !force) {
        ui->labelAlreadyUpToDateDescription->setText(
            tr("Your USB flash drive already contains current firmware. No updates are needed."));
        ui->stackedWidget->setCurrentWidget(ui->firmwareAlreadyUpToDatePage);
        return;
    }
    if (severalVersions) {
        // One choice per firmware family that has several versions; a family with one version
        // goes onto the drive as it is.
        usbFirmwareFiles.clear();
        kelmUpdate->updateLocalFirmwareInfoFromArchives();
        // The codes are sorted, so the lowest code of each family supplies its list. A family
        // already seen is skipped, so each family is asked at most once.
        const QHash<unsigned int, QString> table = kelmUpdate->deviceNames;
        QList<unsigned int> codes = table.keys();
        std::sort(codes.begin(), codes.end());
        QSet<QString> families;
        for (unsigned int code : codes) {
            if (families.contains(table.value(code)))
                continue;
            families.insert(table.value(code));
            QList<Kelm_FILE_VERSION*>* list = kelmUpdate->GetLocalFirmwareInfo(UINT8_T(code));
            Kelm_FILE_VERSION* chosen = nullptr;
            if (kelmUpdate->multipleVersionsAvailable(UINT8_T(code))) {
                bool accepted = false;
                chosen = chooseFirmwareVersion(list, &accepted);
            } else if (list && list->size() == 1) {
                chosen = list->first();
            }
            if (chosen && !chosen->name.isEmpty() && QFileInfo::exists(chosen->name))
                usbFirmwareFiles.append(QFileInfo(chosen->name).fileName());
        }
    } else if (beta) {
        setUSBUpdateVersionText();
        ui->stackedWidget->setCurrentWidget(ui->updateUSBFirmwareInstallTypeSelectPage);
        return;
    } else {
        bool releaseOnly = false;
        isUSBCurrentRevision(releaseOnly, &beta);
    }
    // The status page shows while updateFlashDrive runs. The complete page, with its version text,
    // replaces it afterwards.
    ui->stackedWidget->setCurrentWidget(ui->updateUSBStatusPage);
    updateFlashDrive();
    setUSBUpdateCompleteVersionText();
    ui->stackedWidget->setCurrentWidget(ui->updateUSBFirmwareCompletePage);
}

// --- Back buttons ----------------------------------------------------------------------------------

namespace {

// returnPage is used once and then cleared, so a second Back goes to the main menu.
void goBack(Ui::VxUtilityMainWindow* ui, QWidget*& returnPage)
{
    if (returnPage) {
        ui->stackedWidget->setCurrentWidget(returnPage);
        returnPage = nullptr;
    } else {
        ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
    }
}

} // namespace

void VxUtilityMainWindow::on_pushButtonUpdateFirmwareConnectKelm5orUSBDeviceBack_clicked()
{
    goBack(ui, returnPage);
}

void VxUtilityMainWindow::on_pushButtonUpdateFirmwareConnectKelm3Kelm4PageBack_clicked()
{
    goBack(ui, returnPage);
}

void VxUtilityMainWindow::on_pushButtonUpdateFirmwareSelectTypeBack_clicked()
{
    goBack(ui, returnPage);
}

void VxUtilityMainWindow::on_pushButtonUpdateUSBFirmwareSelectTypeBack_clicked()
{
    goBack(ui, returnPage);
}

void VxUtilityMainWindow::on_pushButtonUpdateFirmwareSelectTypeBack_2_clicked()
{
    goBack(ui, returnPage);
}

// These buttons ignore returnPage and always show the main menu, leaving returnPage as it is.
void VxUtilityMainWindow::on_pushButtonUpdatePageBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}

void VxUtilityMainWindow::on_pushButtonUpdateCompleteOk_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}

void VxUtilityMainWindow::on_pushButtonUpdateCompleteOk_2_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}

void VxUtilityMainWindow::on_pushButtonFirmwareAlreadyUpToDateOk_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}

// --- Small operations of the entry ---------------------------------------------------------------

void VxUtilityMainWindow::toggleUpdateMode()
{
    // The mark is appended when the mode turns on. When it turns off, every exact-case occurrence
    // is removed.
    autoUpdateMode = !autoUpdateMode;
    QString title = windowTitle();
    const QString mark = QStringLiteral(" (auto update)");
    if (autoUpdateMode)
        title += mark;
    else
        title.remove(mark, Qt::CaseSensitive);
    setWindowTitle(title);
}

bool VxUtilityMainWindow::isFirmwareAvailable(UINT8_T deviceType)
{
    // True whenever the catalogue has a list for the type, even an empty one.
    return kelmUpdate->GetLocalFirmwareInfo(deviceType) != nullptr;
}

// These two have empty bodies; calling them changes nothing.
void VxUtilityMainWindow::showCallout(QString, bool) {}

void VxUtilityMainWindow::enableQuilletFunctions(bool) {}

// --- Update tiles --------------------------------------------------------------------------------

void VxUtilityMainWindow::decideMonitorFirmwarePage()
{
    // Uses the same order as the monitor branch of the entry: up to date first, then a beta
    // choice, then a release, and up to date otherwise. It has no forcing and no several-versions
    // choice, and currentDevice must not be null.
    KelmDevice* device = currentDevice;
    const UINT8_T type = device->deviceType;
    kelmUpdate->updateLocalFirmwareInfoFromArchives();
    QList<Kelm_FILE_VERSION*>* list = kelmUpdate->GetLocalFirmwareInfo(type);
    bool betaOffered = false;
    const bool current = device->isCurrentRevision(list, &betaOffered);
    const auto showUpToDate = [this, device] {
        ui->labelAlreadyUpToDateDescription->setText(
            tr("Your %1 is running current firmware. No updates are needed.")
                .arg(FirmwarePageTexts::modelName(device)));
        ui->stackedWidget->setCurrentWidget(ui->firmwareAlreadyUpToDatePage);
    };
    if (current && device->runState == KelmDevice::RunStateApplication && device->firmwareMinor == 0) {
        showUpToDate();
        return;
    }
    Kelm_FILE_VERSION* newest = kelmUpdate->GetLocalFirmwareVersion(type, betaOffered);
    if (betaOffered) {
        setKelmBetaUpdateVersionText(kelmUpdate->GetLocalFirmwareVersion(type, false), newest);
        ui->stackedWidget->setCurrentWidget(ui->updateFirmwareInstallTypeSelectPage);
        return;
    }
    if (newest && newest->version != 0.0f) {
        setKelmUpdateVersionText(newest);
        ui->stackedWidget->setCurrentWidget(ui->updateFirmwareInstallReleasePage);
        return;
    }
    showUpToDate();
}

// Both older-monitor tiles share one handler.
void VxUtilityMainWindow::on_pushButtonUpdateKelm3_clicked()
{
    on_pushButtonUpdateKelm4_clicked();
}

void VxUtilityMainWindow::on_pushButtonUpdateKelm4_clicked()
{
    returnPage = ui->updateFirmwarePage;
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Update Kelm3/Kelm4 pressed";
    // A newest monitor under the older tile is sent to the newest tile's handler. That handler
    // passes newest types to decideMonitorFirmwarePage, so the two handlers never loop.
    if (monitorPresent && currentDevice) {
        if (isNewestMonitor(currentDevice->deviceType)) {
            on_pushButtonUpdateKelm5_clicked();
            return;
        }
        decideMonitorFirmwarePage();
        return;
    }
    ui->stackedWidget->setCurrentWidget(ui->updateFirmwareConnectKelm3Kelm4DevicePage);
}

// Without a monitor the flash drive path runs. Nothing is done if the drive is current, a beta
// offer leads to the release-or-beta choice, and otherwise the release is copied.
void VxUtilityMainWindow::on_pushButtonUpdateKelm5_clicked()
{
    returnPage = ui->updateFirmwarePage;
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Update Kelm5 pressed";
    if (!monitorPresent) {
        if (!flashDrivePresent) {
            returnPage = ui->updateFirmwarePage;
            ui->stackedWidget->setCurrentWidget(ui->updateFirmwareConnectKelm5orUSBDevicePage);
            return;
        }
        bool betaOffered = false;
        if (isUSBCurrentRevision(checkForBetaUpdates, &betaOffered)) {
            ui->labelAlreadyUpToDateDescription->setText(
                tr("Your USB flash drive already contains current firmware. No updates are needed."));
            ui->stackedWidget->setCurrentWidget(ui->firmwareAlreadyUpToDatePage);
            return;
        }
        if (betaOffered) {
            setUSBUpdateVersionText();
            ui->stackedWidget->setCurrentWidget(ui->updateUSBFirmwareInstallTypeSelectPage);
            return;
        }
        bool releaseOnly = false;
        isUSBCurrentRevision(releaseOnly, &betaOffered);
        ui->stackedWidget->setCurrentWidget(ui->updateUSBStatusPage);
        updateFlashDrive();
        setUSBUpdateCompleteVersionText();
        ui->stackedWidget->setCurrentWidget(ui->updateUSBFirmwareCompletePage);
        return;
    }
    if (!currentDevice) {
        ui->stackedWidget->setCurrentWidget(ui->updateFirmwareConnectKelm5orUSBDevicePage);
        return;
    }
    if (isNewestMonitor(currentDevice->deviceType)) {
        decideMonitorFirmwarePage();
        return;
    }
    // An older monitor under the newest tile: its card state is queried before handing over to the
    // older tile, which then picks the page.
    currentDevice->isCardInserted();
    on_pushButtonUpdateKelm4_clicked();
}

// --- Install buttons -----------------------------------------------------------------------------

void VxUtilityMainWindow::on_pushButtonUpdateReleaseFirmware_clicked()
{
    installCatalogueFirmware(false);
}

void VxUtilityMainWindow::on_pushButtonUpdateReleaseFirmware_2_clicked()
{
    on_pushButtonUpdateReleaseFirmware_clicked();
}

void VxUtilityMainWindow::on_pushButtonUpdateBetaFirmware_clicked()
{
    installCatalogueFirmware(true);
}

// Programs the release record (beta false) or the beta record for the current monitor and shows
// the status page. Returns false with the main menu shown when there is no device or no record, or
// when programming fails.
bool VxUtilityMainWindow::installCatalogueFirmware(bool beta)
{
    if (!currentDevice) {
        ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
        operationInProgress = false;
        return false;
    }
    const UINT8_T type = currentDevice->deviceType;
    const bool newest = isNewestMonitor(type);
    Kelm_FILE_VERSION* record = kelmUpdate->GetLocalFirmwareVersion(type, beta);
    if (!record || record->name.isEmpty()) {
        Prompt::information(this, tr("Velmarix Zurevid"), tr("Unable to locate firmware file"));
        ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
        operationInProgress = false;
        return false;
    }
    QString path = record->name;
    // The record may be replaced by the archive's expansion; its texts are taken first.
    const QString version = beta ? FirmwarePageTexts::recordThreeDecimals(record, newest)
                                 : FirmwarePageTexts::recordWholeMajor(record, newest);
    // The archive is programmed with errors shown; a failure leaves operationInProgress false and
    // the main menu shown.
    if (!programFromLocalArchive(path, true, false)) {
        ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
        operationInProgress = false;
        return false;
    }
    ui->updateStatusWidget->setCurrentStep(0);
    QString header;
    // A release install that became a conversion hides the status icons and names the target
    // machine. A beta install leaves the icons as they were.
    if (!beta && convertMonitor) {
        ui->frameUpdateFirmwareStatusIcons->hide();
        header = tr("Converting monitor for use with %1. Keep your %2 connected to your computer until the "
                    "update is complete.  The update will take several minutes.")
                     .arg(conversionMachineName, FirmwarePageTexts::modelName(currentDevice));
    } else {
        if (!beta)
            ui->frameUpdateFirmwareStatusIcons->show();
        header = tr("Update to V%1 in progress.  Keep your %2 connected to your computer until the update is "
                    "complete.  The update will take several minutes.")
                     .arg(version, FirmwarePageTexts::modelName(currentDevice));
    }
    ui->labelUpdateFirmwareHeader->setText(header);
    // Back from the status page leads to the release-or-beta choice page.
    returnPage = ui->updateFirmwareInstallTypeSelectPage;
    ui->stackedWidget->setCurrentWidget(ui->updateFirmwareStatusPage);
    return true;
}

// --- Cancel of a running update ------------------------------------------------------------------

void VxUtilityMainWindow::on_pushButtonUpdateFirmwareStatusBack_clicked()
{
    // Cancelling reprograms nothing but leaves the monitor half-programmed: No is the default and
    // Escape means No.
    if (!Prompt::confirmDestructive(this, tr("Velmarix Zurevid"),
                                    tr("Firmware update in process. Are you sure you want to cancel?")))
        return;
    // Reached only after the user confirms.
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "User cancelled the firmware update";
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
    // The updater's selected device is preferred, with the current device as fallback.
    KelmDevice* device = kelmUpdate->selectedDevice ? kelmUpdate->selectedDevice : currentDevice;
    // The engine ends the run once (its end report reaches kelmUpdateFinished); then the monitor's
    // cancel flag stops a flash or erase loop this press interrupted as soon as control returns to
    // it. Nothing here waits, so the window never freezes.
    kelmUpdate->cancelPressed();
    // The window's end handling runs only while the run is marked open, so a run that has already
    // ended is not ended again.
    if (updateRunOpen)
        kelmUpdateFinished(false);
    // The flag is set last, after the engine has been told and the window's end handling has run.
    if (device)
        device->cancelRequested = true;
}

// forceUpdate stays set after this press, so later entries are forced as well.
void VxUtilityMainWindow::on_pushButtonReloadFirmware_clicked()
{
    forceUpdate = true;
    reloadFirmwareRequested = true;
    on_pushButtonUpdateFirmware_clicked();
}
