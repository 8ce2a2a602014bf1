// The pages through which the user picks where results come from (a card in a reader or a monitor,
// a Kelm5's memory, a flash drive) and what to do with them (upload to the online logbook, or a CSV
// spreadsheet), the CSV file pages, their Back buttons and the data viewer's buttons.

#include "QsLog.h"
#include "kelmdevice.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"
#include "workoutviewer.h"

#include <QSettings>

namespace {

// Device types 7 to 23, both ends included, count as a Kelm5. A null device does not.
bool isKelm5(const KelmDevice* device)
{
    return device && device->deviceType >= 7 && device->deviceType <= 23;
}

} // namespace

void VxUtilityMainWindow::showChoiceOrManage(QWidget* choicePage)
{
    // In manage mode, the manage-results page is shown instead of the choice page, whatever choice
    // page was asked for.
    ui->stackedWidget->setCurrentWidget(manageMode ? ui->manageResultsPage : choicePage);
}

void VxUtilityMainWindow::on_pushButtonUploadResults_clicked()
{
    // The tile starts an upload or a transfer: the manage tiles' mode ends here.
    manageMode = false;
    // The Back buttons that use showReturnPage lead to the main menu after this tile, but to the
    // upload page after the three source buttons below.
    returnPage = ui->mainMenuPage;
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Upload pressed";
    // Sources are tried in a fixed order: a monitor first, then a card reader, then a flash drive.
    // A monitor with a card therefore wins over a reader that also holds one.
    if (monitorPresent) {
        if (!currentDevice) {
            ui->stackedWidget->setCurrentWidget(ui->uploadTransferPage);
        } else if (isKelm5(currentDevice)) {
            transferSource = TransferSourceKelm5;
            showChoiceOrManage(ui->selectUploadOrTransferFromKelm5Page);
            ui->pushButtonUploadKelm5Memory->setFocus();
        } else if (currentDevice->isCardInserted()) {
            transferSource = TransferSourceMonitorCard;
            showChoiceOrManage(ui->selectUploadOrTransferFromQuilletPage);
        } else {
            ui->stackedWidget->setCurrentWidget(ui->uploadTransferFromKelmNoCardPage);
        }
    } else if (cardReaderPresent) {
        if (cardInReader) {
            transferSource = TransferSourceCardReader;
            showChoiceOrManage(ui->selectUploadOrTransferFromQuilletPage);
        } else {
            ui->stackedWidget->setCurrentWidget(ui->uploadTransferFromCardReaderNoCardPage);
        }
    } else if (flashDrivePresent) {
        // transferSource is not set for a flash drive here. The USB page's Ok and upload buttons
        // set it just before a transfer.
        ui->pushButtonUploadUSB->setFocus();
        if (!manageMode)
            ui->stackedWidget->setCurrentWidget(ui->selectUploadOrTransferFromUSBPage);
    } else {
        ui->stackedWidget->setCurrentWidget(ui->uploadTransferPage);
    }
}

void VxUtilityMainWindow::on_pushButtonUploadUSB_clicked()
{
    returnPage = ui->uploadTransferPage;
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Transfer from USB pressed";
    if (flashDrivePresent)
        showChoiceOrManage(ui->selectUploadOrTransferFromUSBPage);
    else
        ui->stackedWidget->setCurrentWidget(ui->uploadTransferFromUSBConnectDevicePage);
}

void VxUtilityMainWindow::on_pushButtonUploadKelm5Memory_clicked()
{
    returnPage = ui->uploadTransferPage;
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Transfer from Kelm5 memory pressed";
    // With a device that is not a Kelm5, the Kelm5 page is shown and transferSource is left as it
    // was. With no device, the page appears only when no operation is in progress; otherwise the
    // press changes nothing.
    if (currentDevice && monitorPresent) {
        if (isKelm5(currentDevice)) {
            transferSource = TransferSourceKelm5;
            showChoiceOrManage(ui->selectUploadOrTransferFromKelm5Page);
        } else {
            ui->stackedWidget->setCurrentWidget(ui->uploadTransferFromKelm5Page);
        }
    } else if (!operationInProgress) {
        ui->stackedWidget->setCurrentWidget(ui->uploadTransferFromKelm5Page);
    }
}

void VxUtilityMainWindow::on_pushButtonUploadQuillet_clicked()
{
    returnPage = ui->uploadTransferPage;
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Transfer from Quillet pressed";
    // Here the reader wins over the monitor, and a monitor counts only when its device is not a
    // Kelm5.
    if (cardReaderPresent) {
        if (cardInReader) {
            transferSource = TransferSourceCardReader;
            showChoiceOrManage(ui->selectUploadOrTransferFromQuilletPage);
        } else {
            ui->stackedWidget->setCurrentWidget(ui->uploadTransferFromCardReaderNoCardPage);
        }
    } else if (monitorPresent && currentDevice && !isKelm5(currentDevice)) {
        if (currentDevice->isCardInserted()) {
            transferSource = TransferSourceMonitorCard;
            showChoiceOrManage(ui->selectUploadOrTransferFromQuilletPage);
        } else {
            ui->stackedWidget->setCurrentWidget(ui->uploadTransferFromKelmNoCardPage);
        }
    } else {
        ui->stackedWidget->setCurrentWidget(ui->uploadTransferFromQuilletConnectDevicePage);
        tellCardServiceUnreachable();
    }
}

// transferSource must be set before the call, since transferFromDeviceCommand reads from that
// source. In manage mode uploadChosen keeps its value, so the same read serves the manage tiles.
// Outside it, uploadChosen is set and not cleared here.
void VxUtilityMainWindow::startUpload(TransferSourceEnum source)
{
    transferSource = source;
    if (!manageMode)
        uploadChosen = true;
    transferFromDeviceCommand();
}

TransferSourceEnum VxUtilityMainWindow::cardSource() const
{
    // The reader is chosen only when it holds a card. Otherwise the monitor's card is chosen, even
    // when no monitor card is present.
    return cardReaderPresent && cardInReader ? TransferSourceCardReader : TransferSourceMonitorCard;
}

void VxUtilityMainWindow::on_pushButtonUploadQuilletToLogbookFromUSB_clicked()
{
    startUpload(TransferSourceFlashDrive);
}

void VxUtilityMainWindow::on_pushButtonUploadQuilletToLogbookFromKelm5_clicked()
{
    startUpload(TransferSourceKelm5);
}

void VxUtilityMainWindow::on_pushButtonUploadQuilletToLogbookFromQuillet_clicked()
{
    startUpload(cardSource());
}

void VxUtilityMainWindow::on_pushButtonTransferToSpreadsheetFromUSB_clicked()
{
    transferSource = TransferSourceFlashDrive;
    // The edit starts with the stored CSV path for this source. All three checkboxes share the one
    // openInExternalViewer flag.
    ui->dataCSVFilePathNameEditUSB->setText(csvUsbPath);
    ui->autoOpenCheckBoxUSB->setChecked(openInExternalViewer);
    ui->stackedWidget->setCurrentWidget(ui->transferToSpreadsheetFromUSBSelectFilePage);
}

void VxUtilityMainWindow::on_pushButtonTransferToSpreadsheetFromKelm5_clicked()
{
    transferSource = TransferSourceKelm5;
    ui->dataCSVFilePathNameEditKelm5->setText(csvKelm5Path);
    ui->autoOpenCheckBox->setChecked(openInExternalViewer);
    ui->stackedWidget->setCurrentWidget(ui->transferToSpreadsheetFromKelm5SelectFilePage);
}

void VxUtilityMainWindow::on_pushButtonTransferToSpreadsheetFromQuillet_clicked()
{
    // The monitor card is set even when the card sits in a reader. The page's Ok button picks
    // between them again with cardSource before reading.
    transferSource = TransferSourceMonitorCard;
    ui->dataCSVFilePathNameEditQuillet->setText(csvQuilletPath);
    ui->autoOpenCheckBox_2->setChecked(openInExternalViewer);
    ui->stackedWidget->setCurrentWidget(ui->transferToSpreadsheetFromQuilletSelectFilePage);
}

void VxUtilityMainWindow::on_pushButtonSelectUploadOrTransferFromUSBSelectFileOk_clicked()
{
    transferSource = TransferSourceFlashDrive;
    transferFromDeviceCommand();
}

void VxUtilityMainWindow::on_pushButtonSelectUploadOrTransferFromKelm5SelectFileOk_clicked()
{
    transferSource = TransferSourceKelm5;
    transferFromDeviceCommand();
}

void VxUtilityMainWindow::on_pushButtonSelectUploadOrTransferFromQuilletSelectFileOk_clicked()
{
    transferSource = cardSource();
    transferFromDeviceCommand();
}

void VxUtilityMainWindow::on_pushButtonSelectUploadOrTransferFromUSBSelectFileBrowse_clicked()
{
    // The browse starts from whatever the edit holds now, which may differ from the stored
    // csvUsbPath. The same holds for the other two browse buttons.
    browseToCSVFile(ui->dataCSVFilePathNameEditUSB->text());
}

void VxUtilityMainWindow::on_pushButtonSelectUploadOrTransferFromKelm5SelectFileBrowse_clicked()
{
    browseToCSVFile(ui->dataCSVFilePathNameEditKelm5->text());
}

void VxUtilityMainWindow::on_pushButtonSelectUploadOrTransferFromQuilletSelectFileBrowse_clicked()
{
    browseToCSVFile(ui->dataCSVFilePathNameEditQuillet->text());
}

void VxUtilityMainWindow::storeOpenInExternalViewer(bool checked)
{
    // The flag is saved at once, under the key "Open File in External Viewer" in the user-scope
    // settings, and not through writeSettings.
    openInExternalViewer = checked;
    QSettings(QSettings::UserScope, QStringLiteral("Velmarix"), QStringLiteral("Zurevid"))
        .setValue(QStringLiteral("Open File in External Viewer"), checked);
}

void VxUtilityMainWindow::on_autoOpenCheckBox_clicked()
{
    storeOpenInExternalViewer(ui->autoOpenCheckBox->isChecked());
}

void VxUtilityMainWindow::on_autoOpenCheckBoxUSB_clicked()
{
    storeOpenInExternalViewer(ui->autoOpenCheckBoxUSB->isChecked());
}

void VxUtilityMainWindow::on_autoOpenCheckBox_2_clicked()
{
    storeOpenInExternalViewer(ui->autoOpenCheckBox_2->isChecked());
}

void VxUtilityMainWindow::on_pushButtonUploadTransferPageBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}

void VxUtilityMainWindow::on_pushButtonUploadTransferFromCardReaderNoCardBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}

void VxUtilityMainWindow::on_pushButtonUploadTransferFromKelmNoCardBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}

void VxUtilityMainWindow::on_pushButtonSelectUploadOrTransferBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}

void VxUtilityMainWindow::showReturnPage()
{
    // A null returnPage falls back to the main menu.
    ui->stackedWidget->setCurrentWidget(returnPage ? returnPage : ui->mainMenuPage);
}

void VxUtilityMainWindow::on_pushButtonTransferFromUSBPageBack_clicked()
{
    showReturnPage();
}

void VxUtilityMainWindow::on_pushButtonTransferFromKelm5PageBack_clicked()
{
    showReturnPage();
}

void VxUtilityMainWindow::on_pushButtonTransferFromQuilletPageBack_clicked()
{
    showReturnPage();
}

void VxUtilityMainWindow::on_pushButtonSelectUploadOrTransferFromKelm5Back_clicked()
{
    showReturnPage();
}

void VxUtilityMainWindow::on_pushButtonSelectUploadOrTransferFromUSBBack_clicked()
{
    // This Back always leads to the upload page, whatever returnPage holds, while the Kelm5 choice
    // page's Back follows returnPage.
    ui->stackedWidget->setCurrentWidget(ui->uploadTransferPage);
}

void VxUtilityMainWindow::on_pushButtonSelectUploadOrTransferFromUSBSelectFileBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->selectUploadOrTransferFromUSBPage);
}

void VxUtilityMainWindow::on_pushButtonSelectUploadOrTransferFromKelm5SelectFileBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->selectUploadOrTransferFromKelm5Page);
}

void VxUtilityMainWindow::on_pushButtonSelectUploadOrTransferFromQuilletSelectFileBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->selectUploadOrTransferFromQuilletPage);
}

void VxUtilityMainWindow::on_pushButtonDataViewerClose_clicked()
{
    // The page is switched first. The viewer's data is then cleared, but the viewer itself is kept
    // for the next results.
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
    if (workoutViewer) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "Deleting workout data model";
        workoutViewer->clearData();
        QLOG_DEBUG() << ",UI-INFO,"
                     << "Workout data model deleted";
    }
}

void VxUtilityMainWindow::on_pushButtonDataViewerPrint_clicked()
{
    // With no viewer, the press does nothing.
    if (workoutViewer)
        workoutViewer->printWorkouts();
}
