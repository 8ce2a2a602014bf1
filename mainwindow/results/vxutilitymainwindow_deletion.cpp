// The manage-results menu's source choice, Repair Data, and Delete Results: one user's workouts (all
// of them, or those before a day) deleted from a card, a Kelm5's logbook or a flash drive, after the
// source was read afresh, the user confirmed and a backup was kept.

#include "QsLog.h"
#include "apppaths.h"
#include "kelmdevice.h"
#include "logbook.h"
#include "prompt.h"
#include "quillet.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include "durations.h"

#include <QStatusBar>
#include <QTimer>

namespace {

// The user area starts at byte 48 and holds 58-byte records. For example, slot 2 starts at 48 + 2
// × 58 = 164.
constexpr int kUserArea = 48;
constexpr int kUserRecord = 58;

// A null device is never a Kelm5. Device types 7 through 23 inclusive are treated as one.
bool isKelm5(const KelmDevice* device)
{
    return device && device->deviceType >= 7 && device->deviceType <= 23;
}

// The defined users of a card's user area, in slot order: (slot, name).
QList<QPair<int, QString>> cardUsers(const QByteArray& card)
{
    QList<QPair<int, QString>> users;
    // Five slots are scanned in order, and only defined users are kept.
    for (int slot = 0; slot < 5; ++slot) {
        const int at = kUserArea + slot * kUserRecord;
        // A slot is skipped when its record would run past the bytes read, so a short read drops
        // the later slots. It is also skipped when the low four bits of its first byte are not 1.
        if (at + kUserRecord > card.size() || (quint8(card.at(at)) & 0x0F) != 1)
            continue;
        // The name is the 20 bytes at record offset 2, cut at the first NUL and read as Latin-1.
        QByteArray name = card.mid(at + 2, 20);
        const qsizetype zero = name.indexOf('\0');
        if (zero >= 0)
            name.truncate(zero);
        // The slot number is kept with the name because gaps are possible. For example, with slots
        // 0 and 2 defined, combo index 1 stands for slot 2.
        users.append({slot, QString::fromLatin1(name)});
    }
    return users;
}

// File-scope guard: a deletion request arriving while one is still running returns at once.
bool deletionBusy = false;

} // namespace

// Source priority is monitor, then card reader, then flash drive. With a monitor present but no
// usable device, the upload page is shown even when a reader holds a card.
void VxUtilityMainWindow::readySourcePage()
{
    QWidget* page = ui->uploadTransferPage;
    if (monitorPresent) {
        if (currentDevice && (isKelm5(currentDevice) || currentDevice->isCardInserted()))
            page = ui->manageResultsPage;
    } else if (cardReaderPresent) {
        if (cardInReader)
            page = ui->manageResultsPage;
    } else if (flashDrivePresent) {
        page = ui->manageResultsPage;
    }
    ui->stackedWidget->setCurrentWidget(page);
}

// Uses the same priority as readySourcePage. On success it sets transferSource and returns true.
// Otherwise manageMode is set and the upload page is shown; in the card-less monitor case
// readySourcePage also lands on that page.
bool VxUtilityMainWindow::chooseManagedSource()
{
    if (monitorPresent) {
        if (!currentDevice) {
            manageMode = true;
            ui->stackedWidget->setCurrentWidget(ui->uploadTransferPage);
            return false;
        }
        if (isKelm5(currentDevice)) {
            transferSource = TransferSourceKelm5;
            return true;
        }
        if (currentDevice->isCardInserted()) {
            transferSource = TransferSourceMonitorCard;
            return true;
        }
        manageMode = true;
        readySourcePage();
        return false;
    }
    if (cardReaderPresent) {
        if (cardInReader) {
            transferSource = TransferSourceCardReader;
            return true;
        }
        manageMode = true;
        ui->stackedWidget->setCurrentWidget(ui->uploadTransferPage);
        return false;
    }
    if (flashDrivePresent) {
        transferSource = TransferSourceFlashDrive;
        return true;
    }
    manageMode = true;
    ui->stackedWidget->setCurrentWidget(ui->uploadTransferPage);
    return false;
}

void VxUtilityMainWindow::on_pushButtonManageResults_clicked()
{
    manageMode = true;
    readySourcePage();
}

void VxUtilityMainWindow::on_pushButtonManageResultsMenuPageBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->maintenanceSettingsPage);
}

void VxUtilityMainWindow::on_pushButtonRepairData_clicked()
{
    // Repair goes ahead only when a usable source was chosen.
    if (chooseManagedSource())
        transferFromDeviceCommand();
}

void VxUtilityMainWindow::on_pushButtonDeleteResults_clicked()
{
    if (!chooseManagedSource())
        return;
    ui->deleteWorkoutsUserComboBox->clear();
    // A Kelm5 and a flash drive each offer a single entry, which deletions map to user 0. A flash
    // drive with no logbook loaded leaves the list empty.
    if (transferSource == TransferSourceKelm5) {
        ui->deleteWorkoutsUserComboBox->addItem(tr("Kelm5 Memory"));
    } else if (transferSource == TransferSourceFlashDrive) {
        if (usbLogBookImage.logBook)
            ui->deleteWorkoutsUserComboBox->addItem(usbLogBookImage.logBook->staticInfo[0].name);
    } else {
        // The list comes from the card as it is in the slot now, not as it was when inserted.
        QuilletBinary header;
        // A headerOnly value of 1 reads 384 bytes, enough for all user records. If the read fails,
        // the list stays empty and the range page is still shown, so deleteFromCard sees index -1.
        if (transferFromDevice(header, 1)) {
            for (const auto& user : cardUsers(header.cardBytes))
                ui->deleteWorkoutsUserComboBox->addItem(user.second);
        }
    }
    ui->stackedWidget->setCurrentWidget(ui->deleteWorkoutsSelectRangePage);
}

void VxUtilityMainWindow::on_pushButtonDeleteWorkoutsOk_clicked()
{
    deleteWorkoutDataCommand();
}

void VxUtilityMainWindow::on_pushButtonDeleteWorkoutsBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->manageResultsPage);
}

void VxUtilityMainWindow::on_deleteAllWorkoutsRadioButton_clicked()
{
    ui->deleteDateEditBox->setEnabled(false);
}

void VxUtilityMainWindow::on_deleteAllWorkoutsBeforeDateRadioButton_clicked()
{
    ui->deleteDateEditBox->setEnabled(true);
}

void VxUtilityMainWindow::deleteAllWorkoutsRadioPressed()
{
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Delete All Workouts Radio pressed";
    ui->deleteDateEditBox->setEnabled(false);
}

void VxUtilityMainWindow::deleteAllWorkoutsBeforeDateRadioPressed()
{
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Delete All Workouts Before Date Radio Pressed";
    ui->deleteDateEditBox->setEnabled(true);
}

// Uses the same radio test as deleteInRange, so the count the user confirms matches what gets
// deleted.
int VxUtilityMainWindow::workoutsInRange(Quillet* model, int user) const
{
    if (ui->deleteAllWorkoutsBeforeDateRadioButton->isChecked())
        return model->getWorkoutCount(uchar(user), ui->deleteDateEditBox->date());
    return model->getWorkoutCount(uchar(user));
}

void VxUtilityMainWindow::deleteInRange(Quillet* model, int user)
{
    if (ui->deleteAllWorkoutsBeforeDateRadioButton->isChecked())
        model->deleteWorkouts(uchar(user), ui->deleteDateEditBox->date());
    else
        model->deleteWorkouts(uchar(user));
}

// Declining leaves a status message and returns false, so nothing is backed up or changed.
bool VxUtilityMainWindow::confirmDeletion(const QString& name, int count)
{
    if (Prompt::confirmDestructive(
            this, AppPaths::programTitle(),
            tr("Are you sure you wish to delete %1's workouts?  %2 workouts will be deleted.")
                .arg(name)
                .arg(count)))
        return true;
    statusBar()->showMessage(tr("Decided not to delete workouts"), 5000);
    return false;
}

void VxUtilityMainWindow::deleteWorkoutDataCommand()
{
    if (deletionBusy)
        return;
    deletionBusy = true;
    // The source is copied once, so the whole request uses a single branch.
    const TransferSourceEnum source = transferSource;
    if (source == TransferSourceKelm5)
        deleteFromKelm5();
    else if (source == TransferSourceFlashDrive)
        deleteFromFlashDrive();
    else if (source == TransferSourceCardReader || source == TransferSourceMonitorCard)
        deleteFromCard();
    // Both flags are cleared after every branch, including the early returns inside them and a
    // source matching none.
    resultsTransferInProgress = false;
    deletionBusy = false;
}

// Steps run in order: read, validate, count, confirm, back up, delete in the model, compress,
// rewrite, wait. Any failure before the deletion leaves the device untouched.
void VxUtilityMainWindow::deleteFromKelm5()
{
    if (!transferFromKelm5(usbLogBookImage) || !validateAndFixKelm5Data(usbLogBookImage) ||
        !usbLogBookImage.logBook)
        return;
    LogBook* model = usbLogBookImage.logBook;
    const int count = workoutsInRange(model, 0);
    if (count == 0) {
        statusBar()->showMessage(tr("No workouts to delete"), 5000);
        Prompt::information(this, AppPaths::programTitle(), tr("No workouts to delete."));
        return;
    }
    if (!confirmDeletion(model->staticInfo[0].name, count))
        return;
    // The backup is taken before the model changes. If it fails, the deletion is abandoned.
    if (!createSPILogBackup(usbLogBookImage))
        return;
    deleteInRange(model, 0);
    // If compressing fails, the deleted workouts are gone only from the in-memory model, because
    // nothing has been written yet.
    if (!usbLogBookImage.compressKelm5Data()) {
        statusBar()->showMessage(tr("Failed to delete the workouts"), 5000);
        Prompt::information(this, AppPaths::programTitle(), tr("Failed to delete the workouts."));
        return;
    }
    statusBar()->showMessage(tr("Deleting the workouts..."), 5000);
    // Both flags are reset so the result below reflects only this rewrite.
    repairSucceeded = false;
    logMemoryErased = false;
    // The completion box comes only from a rewrite that succeeded; a failed one says so and offers
    // the raw copy back when the memory was erased.
    transferToKelm5();
    // Waits only when the rewrite is still marked in progress after transferToKelm5 returns.
    if (operationInProgress)
        waitForKelm5Rewrite();
    if (repairSucceeded) {
        // The completion box opens later, after the delay Durations gives for "Completion
        // message", with 1000 passed alongside the key.
        QTimer::singleShot(Durations::get(QStringLiteral("Completion message"), 1000), this,
                           &VxUtilityMainWindow::deleteCompleteDialog);
        return;
    }
    statusBar()->showMessage(tr("Failed to delete the workouts"), 5000);
    Prompt::warning(this, AppPaths::programTitle(), tr("Failed to delete the workouts."));
    offerKelm5Restore();
}

// Follows the same order as deleteFromKelm5, but there is no dialog when nothing is in range, and
// the logbook is backed up through csvUsbPath.
void VxUtilityMainWindow::deleteFromFlashDrive()
{
    if (!transferFromFlashDrive(usbLogBookImage) || !validateAndFixKelm5Data(usbLogBookImage) ||
        !usbLogBookImage.logBook)
        return;
    LogBook* model = usbLogBookImage.logBook;
    const int count = workoutsInRange(model, 0);
    if (count == 0) {
        statusBar()->showMessage(tr("No workouts to delete"), 5000);
        return;
    }
    if (!confirmDeletion(model->staticInfo[0].name, count))
        return;
    if (!backUpFlashDriveLogbook(csvUsbPath)) {
        statusBar()->showMessage(tr("Failed to backup the Logbook"), 5000);
        return;
    }
    deleteInRange(model, 0);
    // Because of &&, nothing is written to the drive when compressing fails.
    const bool ok = usbLogBookImage.compressKelm5Data() && transferToFlashDrive(usbLogBookImage);
    statusBar()->showMessage(
        ok ? tr("Successfully deleted the workouts") : tr("Failed to delete the workouts"), 5000);
    if (!ok)
        return;
    Prompt::information(this, AppPaths::programTitle(), tr("Done deleting the workouts."));
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}

// Reads the whole card (length 0) into quilletImage, using the reader or the monitor slot
// according to transferSource.
void VxUtilityMainWindow::deleteFromCard()
{
    const bool read = transferSource == TransferSourceCardReader ? transferFromSmartCard(quilletImage, 0)
                                                                 : transferFromKelm3(quilletImage, 0);
    if (!read)
        return;
    if (!validateAndFixKelm3Data(quilletImage) || !quilletImage.quillet) {
        statusBar()->showMessage(tr("Problem reading original Quillet"), 5000);
        return;
    }
    statusBar()->showMessage(tr("Done reading original Quillet"), 5000);
    // The chosen entry must still name the same user on the card now in the slot.
    const int entry = ui->deleteWorkoutsUserComboBox->currentIndex();
    const auto users = cardUsers(quilletImage.imageBytes);
    if (entry < 0 || entry >= users.size() ||
        users.at(entry).second != ui->deleteWorkoutsUserComboBox->currentText()) {
        if (entry >= 0)
            Prompt::warning(this, AppPaths::programTitle(),
                            tr("The Quillet was changed. Please choose the user again."));
        else
            statusBar()->showMessage(tr("No workouts to delete"), 5000);
        return;
    }
    // The combo index is turned into a card slot. Counting, the confirm name and the deletion all
    // use this slot.
    const int slot = users.at(entry).first;
    Quillet* model = quilletImage.quillet;
    const int count = workoutsInRange(model, slot);
    if (count == 0) {
        statusBar()->showMessage(tr("No workouts to delete"), 5000);
        return;
    }
    if (!confirmDeletion(model->staticInfo[slot].name, count))
        return;
    QString name;
    // The backup saves imageBytes as it was read, before any deletion.
    if (!createBackupFile(quilletImage, binarySavePath, name)) {
        statusBar()->showMessage(tr("Failed to delete the workouts"), 5000);
        return;
    }
    deleteInRange(model, slot);
    // The whole compressed image is written from address 0. A failed compress skips the write.
    const bool ok = quilletImage.compressKelm3Data(model) && transferToDevice(quilletImage);
    statusBar()->showMessage(
        ok ? tr("Successfully deleted the workouts") : tr("Failed to delete the workouts"), 5000);
    if (!ok)
        return;
    Prompt::information(this, AppPaths::programTitle(), tr("Done deleting the workouts."));
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}
