// The connectivity part of the header: what is attached, the one source of results the workflows
// use, the warning when several are attached, and the page on show following the devices.

#include "vxutilitymainwindow.h"

#include "QsLog.h"
#include "kelmdevice.h"
#include "multipledevicewarningdialog.h"
#include "smartcarddevice.h"
#include "vxutilitymainwindowform.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>

namespace {

// Same 7 to 23 range as the copy in the device status code; a monitor whose type is in it counts
// as a source of results by itself, while other monitors count only when they hold a card.
bool isNewest(UINT8_T code)
{
    return code >= 7 && code <= 23;
}

// The header's text is one line high beside the icons ("CONNECTED") and three lines high alone. The
// form's header layout places the label; only its height changes.
void placeConnectivityText(QLabel* label, int height)
{
    label->setFixedHeight(height);
}

} // namespace

void VxUtilityMainWindow::updateConnectedDeviceStatus()
{
    // All four flags are rebuilt from scratch on each call, so a device that went away since the
    // last call leaves nothing set.
    cardReaderPresent = false;
    monitorPresent = false;
    cardInReader = false;
    cardInMonitor = false;

    UINT8_T readers = 0;
    for (SmartCardDevice* reader : std::as_const(smartCard.readers)) {
        if (!reader || !reader->connected)
            continue;
        ++readers;
        cardReaderPresent = true;
        // Once one reader reports a card, the remaining readers are no longer asked, though each
        // connected one is still counted.
        if (!cardInReader)
            cardInReader = reader->isCardInserted();
    }

    UINT8_T newest = 0;
    UINT8_T older = 0;
    for (KelmDevice* monitor : std::as_const(kelmGroup.monitors)) {
        if (!monitor || !monitor->communicating)
            continue;
        monitorPresent = true;
        // A newest monitor is never asked for a card: cardInMonitor comes only from older
        // monitors, and a newest monitor adds to sources whether or not it holds one.
        if (isNewest(monitor->deviceType)) {
            ++newest;
        } else {
            if (!cardInMonitor)
                cardInMonitor = monitor->isCardInserted();
            ++older;
        }
    }

    // Each bool adds 0 or 1 and newest adds its count. Example: an older monitor with a card plus
    // a flash drive gives 0 + 0 + 1 + 1 = 2, so several is true; two readers without cards give
    // sources 0 but readers 2, which is also several.
    const int sources = int(cardInReader) + newest + int(cardInMonitor) + int(flashDrivePresent);
    const bool several = sources > 1 || newest + older > 1 || readers > 1;
    // Used by every branch that shows the connected look; with a null icon the source pixmap is
    // left for the caller to set.
    auto connected = [this](const char* icon) {
        ui->labelConnectivityPCIcon->setVisible(true);
        ui->labelConnectivitySourceIcon->setVisible(true);
        placeConnectivityText(ui->labelConnectivityText, 41);
        ui->labelConnectivityText->setText(QCoreApplication::translate("VxUtilityMainWindow", "CONNECTED"));
        if (icon)
            ui->labelConnectivitySourceIcon->setPixmap(QPixmap(QString::fromLatin1(icon)));
    };

    // In this branch and in the no-source branch transferSource keeps whatever value it had
    // before.
    if (several) {
        ui->labelConnectivityPCIcon->setVisible(false);
        ui->labelConnectivitySourceIcon->setVisible(false);
        placeConnectivityText(ui->labelConnectivityText, 73);
        ui->labelConnectivityText->setText(QCoreApplication::translate(
            "VxUtilityMainWindow", "<font color=red>Multiple devices connected.</font>"));
        // While a monitor operation runs the user must not be drawn away from it.
        if (!operationInProgress)
            updateMultipleDeviceWarningDialog(true, readers, cardInReader, older, cardInMonitor, newest,
                                              flashDrivePresent);
    } else if (sources == 0) {
        // With no source, a reader alone shows the reader icon, and any communicating monitor
        // without a card shows the older-monitor icon, even when a reader is attached as well.
        if (!monitorPresent && cardReaderPresent) {
            connected(":/images/Resources/connectivity_reader.png");
        } else if (!monitorPresent) {
            ui->labelConnectivityPCIcon->setVisible(false);
            ui->labelConnectivitySourceIcon->setVisible(false);
            placeConnectivityText(ui->labelConnectivityText, 73);
            ui->labelConnectivityText->setText(QCoreApplication::translate(
                "VxUtilityMainWindow", "<font color=black>No devices\n connected.</font>"));
            // Only this case forces an immediate repaint.
            repaint();
        } else {
            connected(":/images/Resources/connectivity_Kelm3_4.png");
        }
        // Any open warning dialog is hidden and deleted, since several is false here.
        updateMultipleDeviceWarningDialog(false, 0, false, 0, false, 0, false);
    } else {
        // Here sources is exactly 1, so exactly one of the four tests below holds and
        // transferSource names that single source.
        connected(nullptr);
        updateMultipleDeviceWarningDialog(false, 0, false, 0, false, 0, false);
        if (cardInMonitor) {
            ui->labelConnectivitySourceIcon->setPixmap(
                QPixmap(QStringLiteral(":/images/Resources/connectivity_quillet.png")));
            transferSource = TransferSourceMonitorCard;
        } else if (cardInReader) {
            ui->labelConnectivitySourceIcon->setPixmap(
                QPixmap(QStringLiteral(":/images/Resources/connectivity_reader_quillet.png")));
            transferSource = TransferSourceCardReader;
        } else if (flashDrivePresent) {
            ui->labelConnectivitySourceIcon->setPixmap(
                QPixmap(QStringLiteral(":/images/Resources/connectivity_usb.png")));
            transferSource = TransferSourceFlashDrive;
        } else if (newest > 0) {
            ui->labelConnectivitySourceIcon->setPixmap(
                QPixmap(QStringLiteral(":/images/Resources/connectivity_Kelm5.png")));
            transferSource = TransferSourceKelm5;
        }
    }
    // Re-runs the handler of the page on show, so that the page follows the devices just counted.
    updateMenu();
}

void VxUtilityMainWindow::updateMultipleDeviceWarningDialog(bool show, UINT8_T readers, bool readerCard,
                                                            UINT8_T olderMonitors, bool monitorCard,
                                                            UINT8_T newestMonitors, bool flashDrive)
{
    // The dialog is built on first need as a top-level window with no parent, then refreshed with
    // the counts on every call that shows it.
    if (show) {
        if (!multipleDeviceDialog)
            multipleDeviceDialog = new MultipleDeviceWarningDialog(nullptr);
        multipleDeviceDialog->updateIcons(readers, readerCard, olderMonitors, monitorCard, newestMonitors,
                                          flashDrive);
        multipleDeviceDialog->show();
    } else if (multipleDeviceDialog) {
        // Hiding also destroys it, so the pointer is null whenever no warning is up and the next
        // warning starts from a new dialog.
        multipleDeviceDialog->hide();
        delete multipleDeviceDialog;
        multipleDeviceDialog = nullptr;
    }
}

void VxUtilityMainWindow::updateMenu()
{
    // Each group of pages is sent back through one button handler, which redraws it for the
    // current devices; a page not listed is left as it is.
    QWidget* page = ui->stackedWidget->currentWidget();
    if (page == ui->uploadTransferPage) {
        on_pushButtonUploadResults_clicked();
    } else if (page == ui->uploadTransferFromQuilletConnectDevicePage ||
               page == ui->uploadTransferFromKelmNoCardPage ||
               page == ui->uploadTransferFromCardReaderNoCardPage ||
               page == ui->selectUploadOrTransferFromQuilletPage ||
               page == ui->transferToSpreadsheetFromQuilletSelectFilePage) {
        on_pushButtonUploadQuillet_clicked();
    } else if (page == ui->uploadTransferFromKelm5Page || page == ui->selectUploadOrTransferFromKelm5Page) {
        on_pushButtonUploadKelm5Memory_clicked();
    } else if (page == ui->uploadTransferFromUSBConnectDevicePage ||
               page == ui->selectUploadOrTransferFromUSBPage) {
        on_pushButtonUploadUSB_clicked();
    } else if (page == ui->transferToSpreadsheetFromKelm5SelectFilePage) {
        on_pushButtonTransferToSpreadsheetFromKelm5_clicked();
    } else if (page == ui->updateFirmwarePage) {
        on_pushButtonUpdateFirmware_clicked();
    } else if (page == ui->updateFirmwareConnectKelm5orUSBDevicePage) {
        on_pushButtonUpdateKelm5_clicked();
    } else if (page == ui->updateFirmwareConnectKelm3Kelm4DevicePage) {
        on_pushButtonUpdateKelm4_clicked();
    } else if (page == ui->updateFirmwareInstallTypeSelectPage) {
        // With no current device the older-monitor update handler is taken.
        if (currentDevice && isNewest(currentDevice->deviceType))
            on_pushButtonUpdateKelm5_clicked();
        else
            on_pushButtonUpdateKelm4_clicked();
    } else if (page == ui->maintainMonitorSelectPage || page == ui->maintainMonitorMenuPage ||
               page == ui->manageResultsPage || page == ui->maintainKelm3Kelm4Page ||
               page == ui->maintainKelm5Page) {
        // manageMode decides which of the two handlers these shared pages are replayed through.
        if (manageMode)
            on_pushButtonManageResults_clicked();
        else
            on_pushButtonPerformMaintenance_clicked();
    } else if (page == ui->convertMonitorPage) {
        on_pushButtonConvertMonitor_clicked();
    }
}
