// The window's side of the removable-drive scan: foreign USB devices that name a new drive, a new
// volume accepted (FAT on an MBR drive over USB) and set up for a user on the user-name page, and a
// logbook drive checked, repaired after a backup and its owner reported.

#include "QsLog.h"
#include "apppaths.h"
#include "driveinfo.h"
#include "durations.h"
#include "prompt.h"
#include "volumesource.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QTimer>

namespace {

// The drive scan's file-system type of a mounted volume ("vfat", "exfat", ...), empty when the
// scan does not list it.
QString fileSystemTypeOf(const QString& path)
{
    // Both sides are cleaned, so "/media/usb/" matches a listed "/media/usb". The first match
    // wins.
    const QString wanted = QDir::cleanPath(path);
    for (const MountedVolume& volume : VolumeSource::instance().mountedVolumes()) {
        if (QDir::cleanPath(volume.rootPath) == wanted)
            return volume.fileSystemType;
    }
    // An unlisted volume gives the empty type, which isFat rejects.
    return QString();
}

// FAT in any of its spellings; exFAT is another file system the monitor cannot read.
bool isFat(const QString& type)
{
    // "exfat" also contains "fat", so it is excluded first. "vfat" and "msdos" pass, "exfat" and
    // "ntfs" fail.
    const QString t = type.toLower();
    return !t.contains(QStringLiteral("exfat")) &&
           (t.contains(QStringLiteral("fat")) || t.contains(QStringLiteral("msdos")));
}

} // namespace

// The product name of an attached device is kept for the user-name prompt built when its volume
// appears.
void VxUtilityMainWindow::usbDeviceConnectionStatusUpdate(bool attached, QString product, QString serial)
{
    if (attached) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Drive Connected:" << product << ", serial #" << serial;
        foreignUsbDeviceName = product;
        return;
    }
    // The name is forgotten only when no logbook drive remains, so a detach does not clear it
    // while one is still known.
    if (kelmGroup.logbookDrives.isEmpty())
        foreignUsbDeviceName.clear();
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "Drive Disconnected:" << product << ", serial #" << serial;
}

// A gained volume is handled only on the two firmware-update pages. On any other page it is
// ignored, and flashDriveMountPath is left unchanged.
void VxUtilityMainWindow::removableDriveCandidateStatusUpdate(bool gained, QString volumePath)
{
    if (gained) {
        QWidget* page = ui->stackedWidget->currentWidget();
        if (page != ui->updateFirmwarePage && page != ui->updateFirmwareConnectKelm5orUSBDevicePage)
            return;
        // Kept so that a later loss can be matched against this volume (see the check on loss
        // below).
        flashDriveMountPath = volumePath;
        QString volumeName = volumePath;
        // A volume mounted under "/Volumes/", for example "/Volumes/KELM", is reduced to "KELM".
        volumeName.remove(QStringLiteral("/Volumes/"));
        // On Linux a volume is named by the last folder of its mount point.
        volumeName = QFileInfo(QDir::cleanPath(volumeName)).fileName();
        // Any slash that is left is dropped, so the name is a single word for the prompt.
        volumeName.remove(QLatin1Char('/'));
        const QString fileSystem = fileSystemTypeOf(volumePath);
        DriveInfo_t info;
        // Fills info.protocol and info.partitionMapType, which the format test below reads.
        get_disk_drive_info(info, QDir::cleanPath(volumePath));
        QLOG_DEBUG() << ",UI-MESSAGE,"
                     << "removableDriveCandidateStatusUpdate" << info.protocol << fileSystem
                     << info.partitionMapType;
        // All three tests must pass. A FAT volume on a drive that is not MBR, or one not reached
        // over USB, gets the incompatible-drive message.
        if (isFat(fileSystem) && info.partitionMapType.contains(QStringLiteral("MBR")) &&
            info.protocol.contains(QStringLiteral("USB"))) {
            // The "(?)" of the page text names the drive: its USB product name and volume name.
            const QString text = ui->labelEnterUserNamePrompt1->text();
            // Example: "Set up (?) for" becomes "Set up (Product KELM) for", with the text after
            // the first ")" kept.
            const qsizetype open = text.indexOf(QLatin1Char('('));
            const qsizetype close = text.indexOf(QLatin1Char(')'));
            if (open >= 0 && close > open) {
                const qsizetype second = text.indexOf(QLatin1Char(')'), close + 1);
                const QString after =
                    second > 0 ? text.mid(close + 1, second - close - 1) : text.mid(close + 1);
                // The product name comes from the device: it is shown as plain text, never as markup.
                ui->labelEnterUserNamePrompt1->setTextFormat(Qt::PlainText);
                // The multi-argument arg() fills %1 to %4 in a single pass, so a "%" inside the
                // product or volume name is not replaced again.
                ui->labelEnterUserNamePrompt1->setText(
                    QStringLiteral("%1(%2 %3)%4")
                        .arg(text.left(open), foreignUsbDeviceName, volumeName, after));
            }
            // flashDrivePresent is set before updateConnectedDeviceStatus() so that the status it
            // shows counts this drive.
            ui->stackedWidget->setCurrentWidget(ui->updateUSBFirmwareEnterUserNamePage);
            ui->logbookUserNameEdit->setFocus(Qt::OtherFocusReason);
            flashDrivePresent = true;
            updateConnectedDeviceStatus();
        } else {
            // A drive that fails the test changes no page. The message is shown, and the status
            // bar holds its note for 5000 ms.
            Prompt::information(this, AppPaths::programTitle(),
                                tr("A USB drive was detected but it is not the correct format.<br>") +
                                    tr("Compatible drives have an MBR partion and a FAT filesystem."));
            statusBar()->showMessage(QStringLiteral("Incompatible USB drive"), 5000);
        }
        return;
    }
    // A loss is ignored while a logbook drive is known. It is also ignored when a foreign device
    // is named and the lost volume is not the one remembered on gain. Unlike the buttons below,
    // returnPage is not reset here.
    if (!kelmGroup.logbookDrives.isEmpty() ||
        (!foreignUsbDeviceName.isEmpty() && volumePath != flashDriveMountPath))
        return;
    flashDrivePresent = false;
    updateConnectedDeviceStatus();
    ui->stackedWidget->setCurrentWidget(returnPage ? returnPage : ui->mainMenuPage);
}

// An empty name stops with a warning and leaves the page as it is.
void VxUtilityMainWindow::on_pushButtonEnterUSBUserNameOk_clicked()
{
    const QString name = ui->logbookUserNameEdit->text();
    if (name.isEmpty()) {
        Prompt::warning(this, AppPaths::programTitle(), tr("Please enter a user name"));
        return;
    }
    initLogBookFilesOnFlashDriveForUser(name);
    // Set by initLogBookFilesOnFlashDriveForUser. It must be read only after that call.
    if (!lastDriveSetUpOk) {
        Prompt::critical(this, AppPaths::programTitle(), tr("Error initializing USB drive."));
        // Without a page to return to, the main menu.
        ui->stackedWidget->setCurrentWidget(returnPage ? returnPage : ui->mainMenuPage);
        // Cleared so that a later return does not reuse this page.
        returnPage = nullptr;
        return;
    }
    // On success the flow goes straight on to the Kelm5 update, as if that button had been
    // pressed.
    on_pushButtonUpdateKelm5_clicked();
}

void VxUtilityMainWindow::on_pushButtonEnterUSBUserNameBack_clicked()
{
    // Leaving the page drops the drive as present before the status and page change, the same
    // order the loss path uses.
    flashDrivePresent = false;
    updateConnectedDeviceStatus();
    ui->stackedWidget->setCurrentWidget(returnPage ? returnPage : ui->mainMenuPage);
    returnPage = nullptr;
}

// count is the number of removable drives now present. 0 means the last one is gone.
void VxUtilityMainWindow::removableDriveStatusUpdate(UINT16_T count)
{
    // Cleared first, so the repair test below sees only files listed during this call.
    usbFirmwareFiles.clear();
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "Removable Drive Status Changed";
    QString status;
    if (count == 0) {
        // The removal message appears only when a drive was present before. On the
        // completed-update page the window goes back to the main menu.
        if (flashDrivePresent) {
            status = tr("USB Flash Drive removed");
            QLOG_DEBUG() << ",UI-DEBUG," << status;
            if (ui->stackedWidget->currentWidget() == ui->updateUSBFirmwareCompletePage)
                ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
        }
        flashDrivePresent = false;
    } else {
        flashDrivePresent = true;
        updateConnectedDeviceStatus();
        if (count > 1) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Multiple USB Flash Drives connected";
        }
        const QString drive = flashDrivePath();
        QLOG_DEBUG() << ",UI-INFO," << drive + QStringLiteral("Velmarix");
        // The logbook is read from the drive only when the flash drive is the chosen transfer
        // source.
        if (transferSource == TransferSourceFlashDrive) {
            checkFlashDriveLogbook();
        } else {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Skipped Checking of Logbook files due to multiple devices connected";
        }
        // Returns false when there is no drive path or no Velmarix folder, so such a drive goes on
        // to the package check.
        if (velmarixFirmwareFolderEmpty()) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "No firmware files on USB Flash Drive";
        } else if (!drive.isEmpty() &&
                   !checkKelm5FirmwarePackages(drive + QStringLiteral("Velmarix/Firmware/"))) {
            // A corrupted firmware folder is emptied and written again from the local catalogue.
            removeFilesInDir(drive + QStringLiteral("Velmarix/Firmware/"));
            bool releaseOnly = false;
            bool betaAvailable = false;
            // Only whether usbFirmwareFiles is non-empty afterwards is used here. The two flags
            // are not read.
            isUSBCurrentRevision(releaseOnly, &betaAvailable);
            if (!usbFirmwareFiles.isEmpty()) {
                // The repair runs later through updateFlashDrive, after the "Flash drive firmware
                // repair" duration or 1000 ms. The return skips the owner message and the final
                // status update.
                QTimer::singleShot(Durations::get(QStringLiteral("Flash drive firmware repair"), 1000), this,
                                   &VxUtilityMainWindow::updateFlashDrive);
                QLOG_DEBUG() << ",UI-INFO,"
                             << "**USB drive corrupted - attempting a repair";
                const QString text =
                    tr("ERROR: Corrupted firmware files on USB Flash Drive.  Attempting a repair...");
                statusBar()->showMessage(text, 5000);
                QLOG_DEBUG() << ",UI-DEBUG," << text;
                saveAppDiagFile();
                return;
            }
        }
        // When the drive's owner can be read, the status line names them instead.
        QString owner;
        if (getUSBUserInfo(usbLogBookImage, owner))
            status = owner;
    }
    updateConnectedDeviceStatus();
    // While an operation is in progress the status bar keeps its message, and this status is
    // dropped.
    if (!operationInProgress)
        statusBar()->showMessage(status, 5000);
}

// Reads, validates and repairs in that order. A read or validation failure is only logged. The
// rewrite prompt defaults to Yes, and Escape answers No.
void VxUtilityMainWindow::checkFlashDriveLogbook()
{
    if (!transferFromFlashDrive(usbLogBookImage)) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Checking Logbook files: ERROR reading files";
    } else if (!validateAndFixKelm5Data(usbLogBookImage) || !usbLogBookImage.logBook) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Checking Logbook files: ERROR. Unable to repair";
    } else if (!usbLogBookImage.rewriteNeeded) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Logbook files OK";
    } else {
        MessageRequest request;
        request.icon = QMessageBox::Question;
        request.title = AppPaths::programTitle();
        request.text = getLogBookRewritePrompt();
        request.buttons = QMessageBox::Yes | QMessageBox::No;
        request.defaultButton = QMessageBox::Yes;
        request.escapeButton = QMessageBox::No;
        if (Prompt::instance().message(this, request).button != QMessageBox::Yes) {
            statusBar()->showMessage(tr("User decided not to repair the Logbook"), 5000);
        } else {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "**Attempted repair of logbook files on USB drive.";
            saveAppDiagFile();
            // The drive's logbook is rewritten only once a complete copy of it is kept.
            if (!backUpFlashDriveLogbook(csvUsbPath)) {
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "Failed to back up the Logbook: not repaired";
                statusBar()->showMessage(tr("Failed to back up the Logbook"), 5000);
                // kelm5RestorePending ends false on either failure and true only after the rewrite
                // succeeds.
                kelm5RestorePending = false;
            } else if (!usbLogBookImage.compressKelm5Data() || !transferToFlashDrive(usbLogBookImage)) {
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "Failed to repair the Logbook";
                statusBar()->showMessage(tr("Failed to repair the Logbook"), 5000);
                kelm5RestorePending = false;
            } else {
                const QString done = tr("Logbook files repaired");
                statusBar()->showMessage(done, 5000);
                QLOG_DEBUG() << ",UI-DEBUG," << done;
                // The lost-meters warning reads quilletImage, not the image just written.
                if (quilletImage.lifetimeMetersLost)
                    Prompt::information(
                        this, AppPaths::programTitle(),
                        tr("<html><body>Lifetime meters information may have been lost.<br>Please "
                           "check and adjust as needed using your Kelm Monitor.</body></html>"));
                kelm5RestorePending = true;
            }
        }
    }
    // Cleared on every path through the checks above.
    resultsTransferInProgress = false;
}

// Compares only the plain and hidden files of original, byte for byte, reading each whole file
// into memory. Extra files in copy and any subfolders are ignored. A file missing from copy fails
// its open. An empty original returns true.
bool VxUtilityMainWindow::sameFolderContent(const QString& original, const QString& copy)
{
    const QStringList files = QDir(original).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : files) {
        QFile a(original + QStringLiteral("/") + name);
        QFile b(copy + QStringLiteral("/") + name);
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
            return false;
    }
    return true;
}

void VxUtilityMainWindow::selectRemovableDrive() {}

bool VxUtilityMainWindow::velmarixFirmwareFolderEmpty()
{
    // No drive, or no Velmarix folder, returns false rather than "empty". A Firmware folder
    // holding only subfolders counts as empty.
    const QString drive = flashDrivePath();
    QDir root(drive);
    if (drive.isEmpty() || !QFileInfo(drive + QStringLiteral("Velmarix")).isDir())
        return false;
    return QDir(drive + QStringLiteral("Velmarix/Firmware/")).entryList(QDir::Files | QDir::Hidden).isEmpty();
}

// Fills image.userStatic from UserStatic.bin in the drive's logbook folder. text is set only when
// true is returned.
bool VxUtilityMainWindow::getUSBUserInfo(LogBookBinary& image, QString& text)
{
    const QString drive = flashDrivePath();
    if (drive.isEmpty())
        return false;
    QFile file(logbookFolderOf(drive) + QStringLiteral("UserStatic.bin"));
    if (!readLogBookFileNoDialog(file, image.userStatic))
        return false;
    const QByteArray& record = image.userStatic;
    // The empty test comes first so that at(0) is never read on an empty record. The low four bits
    // of byte 0 must be non-zero, and at least 22 bytes are needed for the name field.
    if (record.isEmpty() || (UINT8_T(record.at(0)) & 0x0F) == 0 || record.size() < 22)
        return false;
    // The name: Latin-1 from byte 2, ending at its zero or before byte 22.
    QByteArray name = record.mid(2, 20);
    const qsizetype zero = name.indexOf('\0');
    if (zero >= 0)
        name.truncate(zero);
    // A zero at byte 2 leaves no name. Example: bytes 0x01, 0x00, "ABC", 0 give "ABC's USB flash
    // drive inserted".
    if (name.isEmpty())
        return false;
    text = tr("%1's USB flash drive inserted", "User's flash drive Inserted").arg(QString::fromLatin1(name));
    QLOG_DEBUG() << ",UI-INFO," << text;
    return true;
}
