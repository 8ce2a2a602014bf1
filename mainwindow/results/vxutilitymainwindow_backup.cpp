// Make Backup and Restore Data of the manage-results menu, for each source: a Quillet (a card
// image file), a Kelm5's internal logbook (a folder of four logbook files) and a flash drive's
// logbook folder (a flat copy named "Logbook"); and the import of a dropped diagnostic-log file.
// Nothing is written to a card, a monitor or a drive that was not checked first, and a success is
// only reported once what it names has happened.

#include "QsLog.h"
#include "apppaths.h"
#include "kelmdevice.h"
#include "kelmdiaglog.h"
#include "logbook.h"
#include "logmemory.h"
#include "prompt.h"
#include "quillet.h"
#include "tkdatalog.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

namespace {

// Marked with QT_TRANSLATE_NOOP under the VxUtilityMainWindow context, so tr() at the point of use
// finds its translation.
const char* const kLifetimeMeters = QT_TRANSLATE_NOOP(
    "VxUtilityMainWindow", "<html><body>Lifetime meters information may have been lost.<br>Please check and "
                           "adjust as needed using your Kelm Monitor.</body></html>");

// One run of each command at a time: a nested call returns at once.
bool backupBusy = false;
bool restoreBusy = false;
bool fileImportBusy = false;

// The bytes of card information that cardSizeOfHeader checks; a buffer shorter than this has no
// size.
constexpr int kCardHeaderBytes = 64;
// Inclusive bounds, in bytes, for a card image; both cardSizeOfHeader and transferFromFile reject
// anything outside them.
constexpr int kSmallestCard = 65;
constexpr int kLargestCard = 32768;
// The exact size a raw Kelm5 log-memory file must have before restoreKelm5 accepts it.
constexpr qint64 kLogMemoryBytes = CardLayouts::kLogMemoryBytes;

// The size the card information at the start of bytes names (its type in byte 2), or 0 when the
// card information does not check or names no size a card transfer takes.
int cardSizeOfHeader(const QByteArray& bytes)
{
    if (bytes.size() < kCardHeaderBytes)
        return 0;
    // The check runs on a scratch copy of the first 64 bytes, so any repair it makes never touches
    // the caller's bytes.
    QuilletBinary probe;
    probe.cardBytes = bytes.left(kCardHeaderBytes);
    if (!probe.validateAndRepairCard())
        return 0;
    // The low three bits of byte 2, plus 7, pick the table entry. For example, byte 2 of 0x0B
    // gives 3 + 7 = index 10. The bound check covers a table with fewer entries than the index.
    const unsigned index = (quint8(probe.cardBytes.at(2)) & 7u) + 7u;
    if (index >= TKDATALOG_MEMSIZE_COUNT)
        return 0;
    const int size = int(tkdatalog_device_memsize[index]);
    // A table size outside 65..32768 is treated as unknown and gives 0.
    return size >= kSmallestCard && size <= kLargestCard ? size : 0;
}

// The files of a folder as the backups hold them: plain files, no hidden ones, no "." and "..".
QStringList backupFiles(const QString& folder)
{
    // QDir::Files without QDir::Hidden leaves hidden files out, and the order is whatever the file
    // system gives.
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
}

} // namespace

// --- Pages -----------------------------------------------------------------------------------------

void VxUtilityMainWindow::on_pushButtonMakeBackup_clicked()
{
    showBackupPathPage(ui->makeBackupSelectFilePage, ui->labelMakeBackupBrowseText,
                       ui->backupFileSavePathNameEdit, kelm5FolderSavePath, binarySavePath);
}

void VxUtilityMainWindow::showBackupPathPage(QWidget* page, QLabel* label, QLineEdit* edit,
                                             const QString& folder, const QString& file)
{
    // The file wording is set on every call, so a page shown for a card after a folder source does
    // not keep the folder wording.
    label->setText(tr("Select the name and location for the backup file."));
    if (!chooseManagedSource())
        return;
    // Kelm5 and flash-drive sources back up into a folder and card sources into a single file, so
    // the edit gets the matching stored path.
    if (transferSource == TransferSourceKelm5 || transferSource == TransferSourceFlashDrive) {
        label->setText(tr("Select the folder location for the backup files."));
        edit->setText(folder);
    } else {
        edit->setText(file);
    }
    ui->stackedWidget->setCurrentWidget(page);
}

void VxUtilityMainWindow::on_pushButtonMakeBackupSelectFileBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->manageResultsPage);
}

void VxUtilityMainWindow::on_pushButtonMakeBackupSelectFileBrowse_clicked()
{
    browseToBinSaveFile();
}

void VxUtilityMainWindow::on_pushButtonMakeBackupSelectFileOk_clicked()
{
    if (!chooseManagedSource())
        return;
    // Only the Kelm5 path is stored here; the flash-drive path is stored inside backupFlashDrive.
    if (transferSource == TransferSourceKelm5)
        storeFolderPath(kelm5FolderSavePath, ui->backupFileSavePathNameEdit->text());
    transferToFileCommand();
    // Only the monitor-card source returns to the main menu here whatever happened; the other
    // sources switch pages themselves when they succeed.
    if (transferSource == TransferSourceMonitorCard)
        ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}

void VxUtilityMainWindow::on_pushButtonRestoreData_clicked()
{
    showBackupPathPage(ui->restoreFromBackupPage, ui->labelRestoreFromBackupBrowseText,
                       ui->restoreDataBackupFilePathNameEdit, kelm5FolderOpenPath, binaryOpenPath);
}

void VxUtilityMainWindow::on_pushButtonRestoreFromBackupSelectFileBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->manageResultsPage);
}

void VxUtilityMainWindow::on_pushButtonRestoreFromBackupSelectFileBrowse_clicked()
{
    browseToBinOpenFile();
}

void VxUtilityMainWindow::on_pushButtonRestoreFromBackupSelectFileOk_clicked()
{
    if (!chooseManagedSource())
        return;
    restoreDataCommand();
    // A card in a monitor's slot is told here; the reader's restore tells in its status line.
    if (transferSource == TransferSourceMonitorCard && lastRestoreSucceeded) {
        Prompt::information(this, AppPaths::programTitle(), tr("Done restoring the workouts."));
        ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
    }
}

void VxUtilityMainWindow::storeFolderPath(QString& member, const QString& text)
{
    // Settings are written only when the path changed, so pressing Ok with the same path does not
    // rewrite them.
    if (member == text)
        return;
    member = text;
    writeSettings();
}

// --- Make Backup -----------------------------------------------------------------------------------

void VxUtilityMainWindow::transferToFileCommand()
{
    const QString text = ui->backupFileSavePathNameEdit->text();
    if (backupBusy)
        return;
    backupBusy = true;
    switch (transferSource) {
    case TransferSourceCardReader:
    case TransferSourceMonitorCard:
        backupCard(text);
        break;
    case TransferSourceKelm5:
        backupKelm5();
        break;
    case TransferSourceFlashDrive:
        backupFlashDrive(text);
        break;
    // Any other source does nothing, and the busy flag is still cleared below.
    default:
        break;
    }
    backupBusy = false;
}

void VxUtilityMainWindow::backupCard(const QString& text)
{
    QString path = text;
    // binarySavePath is the path that is checked, shown in the edit and written below. Either
    // refusal ends the backup before the card is read.
    if (!updateBinSaveFilePath(path) || !oKToWriteFile(binarySavePath))
        return;
    ui->backupFileSavePathNameEdit->setText(binarySavePath);
    // Set for the read, the save and any repair; every exit below clears it again.
    resultsTransferInProgress = true;
    const bool read = transferSource == TransferSourceCardReader ? transferFromSmartCard(quilletImage, 0)
                                                                 : transferFromKelm3(quilletImage, 0);
    if (!read) {
        resultsTransferInProgress = false;
        return;
    }
    // Nothing more happens to a card whose backup file could not be written.
    if (!quilletImage.saveBinary(binarySavePath, quilletImage.cardBytes)) {
        statusBar()->showMessage(tr("Failed to backup the Quillet"), 5000);
        resultsTransferInProgress = false;
        return;
    }
    statusBar()->showMessage(tr("Card has been read and data saved to file"), 5000);
    // The done prompt and the return to the main menu come only when the data checks and a quillet
    // is built. Otherwise the file is saved but the page stays.
    if (validateAndFixKelm3Data(quilletImage) && quilletImage.quillet) {
        if (quilletImage.rewriteNeeded)
            repairCardAfterBackup();
        resultsTransferInProgress = false;
        Prompt::information(this, AppPaths::programTitle(), tr("Done backing up the workouts."));
        ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
    }
    // When inCardByteOrder is false, the image goes through MapQuilletDataPCToKelm3 before the
    // command ends, whichever branch ran above.
    if (!quilletImage.inCardByteOrder)
        quilletImage.MapQuilletDataPCToKelm3();
    resultsTransferInProgress = false;
}

void VxUtilityMainWindow::repairCardAfterBackup()
{
    // A declined rewrite leaves the card as read and leaves repairSucceeded as it was.
    if (!askRewrite(getQuilletRewritePrompt())) {
        statusBar()->showMessage(tr("User decided not to repair the Quillet"), 5000);
        return;
    }
    repairSucceeded = false;
    QString name;
    // The steps run in order and stop at the first failure: a second backup file, then
    // compression, then the write to the card. The card is written only after that file exists.
    const bool ok = createBackupFile(quilletImage, binarySavePath, name) &&
                    quilletImage.compressKelm3Data(quilletImage.quillet) && transferToDevice(quilletImage);
    if (!ok) {
        statusBar()->showMessage(tr("Failed to repair the Quillet"), 5000);
        return;
    }
    statusBar()->showMessage(tr("Quillet is repaired"), 5000);
    if (quilletImage.namelessUserFound)
        Prompt::information(this, AppPaths::programTitle(), tr(kLifetimeMeters));
    repairSucceeded = true;
}

void VxUtilityMainWindow::backupKelm5()
{
    if (!backupFolderNamed() || !readCheckedKelm5Logbook())
        return;
    // rebuild becomes false only when a repair ran and repairKelm5AfterBackup returned true,
    // because the image was already compressed there; the folder save then skips a second
    // compressKelm5Data.
    bool rebuild = true;
    if (usbLogBookImage.rewriteNeeded) {
        if (!askRewrite(getLogBookRewritePrompt())) {
            statusBar()->showMessage(tr("User decided not to repair the Logbook"), 5000);
        } else {
            QLOG_DEBUG() << ",UI-INFO,"
                         << "**Attempted repair of Kelm5 logbook.";
            saveAppDiagFile();
            rebuild = !repairKelm5AfterBackup();
        }
    }
    // The backup folder is written whether the repair was not needed, declined, failed or
    // succeeded.
    saveKelm5BackupFolder(rebuild);
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}

bool VxUtilityMainWindow::repairKelm5AfterBackup()
{
    repairSucceeded = false;
    // If the SPI log backup fails, nothing is compressed or written to the monitor.
    if (!createSPILogBackup(usbLogBookImage)) {
        statusBar()->showMessage(tr("Failed to backup the Logbook"), 5000);
        return false;
    }
    if (!usbLogBookImage.compressKelm5Data()) {
        statusBar()->showMessage(tr("Failed to repair the Logbook"), 5000);
        return false;
    }
    logMemoryErased = false;
    transferToKelm5();
    // If operationInProgress is still set after transferToKelm5 returns, waitForKelm5Rewrite is
    // called first, so repairSucceeded is not read while the write is still running.
    if (operationInProgress)
        waitForKelm5Rewrite();
    if (repairSucceeded) {
        statusBar()->showMessage(tr("Logbook is repaired"), 5000);
        if (usbLogBookImage.namelessUserFound)
            Prompt::information(this, AppPaths::programTitle(), tr(kLifetimeMeters));
    } else {
        statusBar()->showMessage(tr("Failed to repair the Logbook"), 5000);
        // An erased log memory is not left empty without offering the copy taken before.
        offerKelm5Restore();
    }
    // True means the image was compressed, even when the write to the monitor failed; the caller
    // uses it only to skip a second compression.
    return true;
}

void VxUtilityMainWindow::saveKelm5BackupFolder(bool rebuild)
{
    // Compression runs only when rebuild is true, and createLogDataBackup runs only if that
    // compression succeeded.
    const bool ok = (!rebuild || usbLogBookImage.compressKelm5Data()) &&
                    createLogDataBackup(usbLogBookImage, kelm5FolderSavePath);
    if (ok)
        Prompt::information(this, AppPaths::programTitle(), tr("Done backing up the workouts."));
    else
        Prompt::warning(this, AppPaths::programTitle(), tr("Error backing up the workouts."));
}

void VxUtilityMainWindow::backupFlashDrive(const QString& text)
{
    // The edit text is stored first, so backupFolderNamed and the target below see what the user
    // typed.
    storeFolderPath(kelm5FolderSavePath, text);
    if (!backupFolderNamed())
        return;
    const QString drive = flashDrivePath();
    // logbookFolderOf is called only when a drive was found; an empty drive path ends the backup
    // with the not-found message.
    const QString source = drive.isEmpty() ? QString() : logbookFolderOf(drive);
    if (source.isEmpty() || !QFileInfo(source).isDir()) {
        Prompt::information(
            this, AppPaths::programTitle(),
            QStringLiteral("<html><body>Firmware files not found on flash drive.</body></html>"));
        return;
    }
    QString target = kelm5FolderSavePath;
    // A folder already named Logbook is used as it is; any other folder gets a Logbook subfolder,
    // so /backups becomes /backups/Logbook. An existing subfolder needs the user's confirmation.
    if (QFileInfo(target).fileName() != QLatin1String("Logbook")) {
        target += QStringLiteral("/Logbook");
        if (QFileInfo::exists(target)) {
            if (!Prompt::confirmDestructive(
                    this, AppPaths::programTitle(),
                    tr("The LogBook folder already exists. Are you sure you want to overwrite?")))
                return;
        }
    }
    // mkpath also creates missing parents. Its result is not checked, so a folder that could not
    // be made shows up as failed copies below.
    QDir().mkpath(target);
    // The trailing slash is added here because copyBackupFiles joins the target and each file name
    // as passed.
    if (!copyBackupFiles(source, target + QStringLiteral("/"))) {
        statusBar()->showMessage(tr("Failed to save the backup"), 5000);
        Prompt::warning(this, AppPaths::programTitle(), tr("Error backing up the workouts."));
        return;
    }
    statusBar()->showMessage(tr("Backup saved"), 5000);
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}

bool VxUtilityMainWindow::backupFolderNamed()
{
    // Without a folder the backup would land in the file system's root.
    if (!kelm5FolderSavePath.trimmed().isEmpty())
        return true;
    Prompt::information(this, AppPaths::programTitle(), tr("Please select the folder for the backup files."));
    return false;
}

bool VxUtilityMainWindow::copyBackupFiles(const QString& sourceFolder, const QString& targetFolder)
{
    QString source = sourceFolder;
    // Only the source is given a trailing slash; targetFolder is joined to each name without
    // change.
    if (!source.endsWith(QLatin1Char('/')))
        source += QLatin1Char('/');
    bool ok = true;
    // Every file is tried even after a failure, and the result is false if any copy failed.
    for (const QString& name : backupFiles(source)) {
        const QString from = source + name;
        const QString to = targetFolder + name;
        QLOG_DEBUG() << ",UI-DEBUG," << from << to;
        // A copy counts once the whole file is there.
        if (!copyFile(from, to) || QFileInfo(to).size() != QFileInfo(from).size()) {
            QLOG_DEBUG() << ",UI-INFO,"
                         << "Could not copy" << from << "to" << to;
            ok = false;
        }
    }
    return ok;
}

// --- Restore Data ----------------------------------------------------------------------------------

void VxUtilityMainWindow::restoreDataCommand()
{
    const QString text = ui->restoreDataBackupFilePathNameEdit->text();
    if (restoreBusy)
        return;
    restoreBusy = true;
    // Reset before the switch, so a Kelm5 restore or an unknown source never leaves an earlier
    // success visible to the Ok handler.
    lastRestoreSucceeded = false;
    switch (transferSource) {
    case TransferSourceCardReader:
    case TransferSourceMonitorCard:
        lastRestoreSucceeded = restoreCard(text);
        break;
    case TransferSourceKelm5:
        // The Kelm5 branch leaves lastRestoreSucceeded false; its outcome is not reported through
        // that flag.
        restoreKelm5(text);
        break;
    case TransferSourceFlashDrive:
        lastRestoreSucceeded = restoreFlashDrive(text);
        break;
    default:
        break;
    }
    restoreBusy = false;
}

bool VxUtilityMainWindow::transferFromFile(QuilletBinary& image)
{
    // The file is loaded into image.cardBytes before any check, so a file refused below has still
    // replaced what the image held.
    if (!image.loadBinary(binaryOpenPath, image.cardBytes)) {
        statusBar()->showMessage(tr("Error opening %1").arg(binaryOpenPath), 5000);
        return false;
    }
    // A card image is a whole card: a file whose card information names another size is cut
    // short or has something appended, and is not taken for a card.
    const int named = cardSizeOfHeader(image.cardBytes);
    const int size = int(image.cardBytes.size());
    // A size outside 65..32768 is refused. A header that names no size (0) is judged on its length
    // alone. For example, a 4096-byte file whose header names 4096 passes, and one that names 2048
    // is refused.
    if (size < kSmallestCard || size > kLargestCard || (named != 0 && named != size)) {
        statusBar()->showMessage(tr("Not a valid Quillet file"), 5000);
        Prompt::information(
            this, AppPaths::programTitle(),
            tr("%1 is not a whole Quillet backup file (%2 bytes).").arg(binaryOpenPath).arg(size));
        return false;
    }
    return true;
}

bool VxUtilityMainWindow::restoreCard(const QString& text)
{
    QString path = text;
    if (!updateBinOpenFilePath(path) || !transferFromFile(quilletImage))
        return false;
    // A raw restore skips the data check and compression and writes the file's bytes after
    // restoreCardRaw's size match.
    if (rawRestore)
        return restoreCardRaw();
    // The file must decode into a quillet before the user is even asked about overwriting.
    if (!validateAndFixKelm3Data(quilletImage) || !quilletImage.quillet)
        return false;
    bool ok = false;
    // ok stays false on every branch except a completed device write.
    if (!Prompt::confirmDestructive(this, AppPaths::programTitle(),
                                    tr("The Quillet will be overwritten. Are you sure?"))) {
        statusBar()->showMessage(tr("User decided not to restore the Quillet from a backup file"), 5000);
    } else if (!quilletImage.compressKelm3Data(quilletImage.quillet)) {
        statusBar()->showMessage(tr("Failed to restore Quillet from backup"), 5000);
    } else {
        resultsTransferInProgress = true;
        ok = transferToDevice(quilletImage);
        statusBar()->showMessage(ok ? tr("Quillet is restored from backup file")
                                    : tr("Failed to restore Quillet from backup"),
                                 5000);
    }
    // Reached on every branch, including a refusal, so the flag and the page are reset whatever
    // happened.
    resultsTransferInProgress = false;
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
    return ok;
}

bool VxUtilityMainWindow::restoreCardRaw()
{
    // The file goes to the card byte for byte, so it must be exactly as large as the card in the
    // slot says it is: a shorter file would leave a mix of two cards, a longer one run past the end.
    QuilletBinary probe;
    // The card in the slot is read into a scratch image, which leaves quilletImage holding the
    // file.
    if (!transferFromDevice(probe, 1))
        return false;
    const int cardSize = cardSizeOfHeader(probe.cardBytes);
    const int fileSize = int(quilletImage.cardBytes.size());
    // A header that yields 0 counts as an unknown size, and nothing is written. A 2048-byte file
    // going to a card whose header names 4096 is also refused.
    if (cardSize == 0 || cardSize != fileSize) {
        statusBar()->showMessage(tr("Failed to restore Quillet from backup"), 5000);
        Prompt::information(this, AppPaths::programTitle(),
                            cardSize == 0
                                ? tr("The size of the Quillet could not be read. Nothing was written.")
                                : tr("The backup file holds %1 bytes but the Quillet holds %2 bytes. Nothing "
                                     "was written.")
                                      .arg(fileSize)
                                      .arg(cardSize));
        return false;
    }
    resultsTransferInProgress = true;
    const bool ok = transferToDevice(quilletImage);
    statusBar()->showMessage(ok ? tr("Quillet is restored from backup file (RAW)")
                                : tr("Failed to restore Quillet from backup"),
                             5000);
    resultsTransferInProgress = false;
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
    return ok;
}

void VxUtilityMainWindow::restoreKelm5(const QString& text)
{
    // A raw copy of the whole log memory (a file, not a backup folder) is written back by the
    // memory tools, which check its size and header; they are told the user agreed here.
    if (rawRestore && QFileInfo(text).isFile()) {
        // Only the exact size is checked here, so an empty or truncated file is refused before the
        // user is asked.
        if (QFileInfo(text).size() != kLogMemoryBytes) {
            Prompt::information(
                this, AppPaths::programTitle(),
                tr("%1 is not a copy of a whole Kelm5 log memory. Nothing was written.").arg(text));
            return;
        }
        if (!Prompt::confirmDestructive(
                this, AppPaths::programTitle(),
                tr("The Kelm5 log memory will be overwritten with %1. Are you sure?").arg(text))) {
            statusBar()->showMessage(tr("User decided not to restore LogBook data"), 5000);
            return;
        }
        // The chosen path reaches diagWriteSPILogAllMemory through kelm5RestoreFile.
        kelm5RestoreFile = text;
        diagWriteSPILogAllMemory();
        return;
    }
    const QString folder = kelm5FolderOpenPath;
    // A non-raw restore needs an existing folder; an empty path is refused before anything is
    // read.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        Prompt::information(this, AppPaths::programTitle(),
                            QStringLiteral("Kelm5 backup files not found at selected path."));
        return;
    }
    // Exactly four plain files must be present; a folder with three or five is refused without
    // reading any of them.
    if (backupFiles(folder).size() != 4) {
        Prompt::information(this, AppPaths::programTitle(),
                            QStringLiteral("Kelm5 backup folder has incorrect number of backup files."));
        return;
    }
    restoreSPILogFromBackup();
}

bool VxUtilityMainWindow::restoreFlashDrive(const QString& text)
{
    storeFolderPath(kelm5FolderOpenPath, text);
    QString source = kelm5FolderOpenPath;
    // As in backupFlashDrive, a chosen folder not named Logbook is read through a Logbook
    // subfolder, so /backups reads from /backups/Logbook.
    if (QFileInfo(source).fileName() != QLatin1String("Logbook"))
        source += QStringLiteral("/Logbook");
    const QString drive = flashDrivePath();
    // The checks run in this order: backup folder, drive, readable logbook, then the user's
    // consent. The first failure ends the restore with the drive unchanged.
    if (!QFileInfo(source).isDir()) {
        Prompt::information(
            this, AppPaths::programTitle(),
            QStringLiteral("<html><body>Firmware files not found at selected path.</body></html>"));
        return false;
    }
    if (drive.isEmpty() || !QFileInfo(drive).isDir()) {
        Prompt::information(this, AppPaths::programTitle(),
                            QStringLiteral("<html><body>flash drive not found.</body></html>"));
        return false;
    }
    if (!isLogbookSet(source)) {
        Prompt::information(this, AppPaths::programTitle(),
                            tr("%1 does not hold a readable logbook. The flash drive was not changed.")
                                .arg(QDir::toNativeSeparators(source)));
        return false;
    }
    if (!Prompt::confirmDestructive(
            this, AppPaths::programTitle(),
            tr("The logbook on the flash drive will be overwritten. Are you sure?"))) {
        statusBar()->showMessage(tr("User decided not to restore the flash drive from a backup"), 5000);
        return false;
    }
    const QString target = logbookFolderOf(drive);
    // The drive's own logbook is kept before it is overwritten.
    if (QFileInfo(target).isDir() && !backupFiles(target).isEmpty() && !backUpFlashDriveLogbook(csvUsbPath)) {
        statusBar()->showMessage(tr("Failed to backup the Logbook"), 5000);
        Prompt::warning(
            this, AppPaths::programTitle(),
            tr("The flash drive's logbook could not be backed up. The flash drive was not changed."));
        return false;
    }
    QDir().mkpath(target);
    // Files are copied over the drive's logbook one at a time, so a failure part way can leave
    // some files replaced. The warning points to the backup made above.
    if (!copyBackupFiles(source, target)) {
        statusBar()->showMessage(tr("Failed to restore the flash drive from backup"), 5000);
        Prompt::warning(this, AppPaths::programTitle(),
                        tr("Error restoring workouts. The flash drive's logbook was backed up first."));
        return false;
    }
    statusBar()->showMessage(tr("Flash drive is restored from backup file"), 5000);
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
    return true;
}

bool VxUtilityMainWindow::isLogbookSet(const QString& folder)
{
    // A scratch LogBookBinary takes the files, so the check never touches usbLogBookImage.
    LogBookBinary scratch;
    for (const QString& name : backupFiles(folder)) {
        // A null result means the name has no slot in the image, and that file is skipped.
        QByteArray* array = scratch.fileArray(name);
        if (!array)
            continue;
        QFile file(folder + QStringLiteral("/") + name);
        // One unreadable file makes the whole folder fail.
        if (!file.open(QIODevice::ReadOnly))
            return false;
        *array = file.readAll();
    }
    // All three parts must be filled, so a folder that lacks any of these files fails even though
    // unknown files are skipped above.
    if (scratch.deviceLogInfo.isEmpty() || scratch.logDataAccessTbl.isEmpty() ||
        scratch.logDataStorage.isEmpty())
        return false;
    // The set counts only if it expands and yields a logbook.
    return scratch.expandKelm5Data(false) && scratch.logBook;
}

// --- A dropped diagnostic log ----------------------------------------------------------------------

void VxUtilityMainWindow::transferFromFileCommand()
{
    if (fileImportBusy)
        return;
    fileImportBusy = true;
    // Only the Kelm5 source imports a dropped file; any other source does nothing.
    if (transferSource == TransferSourceKelm5) {
        // Decodes the dropped file and writes its JSON beside it. The drop hands the file over in a
        // member of its own, so the user's saved restore folder stays as it is.
        kelmDiagLog log(this);
        QString refusal;
        // A load that fails with no refusal text shows nothing; only a non-empty refusal becomes a
        // warning.
        if (!log.loadFromFile(droppedDiagLogFile, &refusal) && !refusal.isEmpty()) {
            QLOG_WARN() << ",UI-MESSAGE," << refusal;
            // The file's name is the user's: shown as it is, never as markup.
            MessageRequest request;
            request.icon = QMessageBox::Warning;
            request.title = tr("Velmarix Zurevid");
            request.text = refusal;
            request.textFormat = Qt::PlainText;
            Prompt::instance().message(this, request);
        }
    }
    fileImportBusy = false;
}

// Both handlers are empty, so calling them has no effect.
void VxUtilityMainWindow::transferFromFileToCommand() {}

void VxUtilityMainWindow::transferFromFileFromPage() {}
