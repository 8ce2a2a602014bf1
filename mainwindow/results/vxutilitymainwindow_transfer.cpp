// The results transfer: the workout results of the current source read, checked and repaired,
// written back with the user's consent after a backup, and then exported as a CSV file, handed to
// the workout viewer with the local logbook synced, or reported as repaired.

#include "QsLog.h"
#include "apppaths.h"
#include "durations.h"
#include "externalviewer.h"
#include "kelmdevice.h"
#include "logbook.h"
#include "logbookstorejson.h"
#include "prompt.h"
#include "quillet.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"
#include "workoutviewer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

namespace {

// The text is only marked for translation here; each tr(kLifetimeMeters) below translates it at
// the moment it is shown, after a repair whose image reports namelessUserFound.
const char* const kLifetimeMeters = QT_TRANSLATE_NOOP(
    "VxUtilityMainWindow", "<html><body>Lifetime meters information may have been lost.<br>Please check and "
                           "adjust as needed using your Kelm Monitor.</body></html>");

// One run at a time: a press during a run does nothing.
bool transferBusy = false;

} // namespace

// Yes is the default button and Escape answers No, so dismissing the question with Escape counts
// as a refusal; the answer is true only when the prompt reports Yes.
bool VxUtilityMainWindow::askRewrite(const QString& text)
{
    MessageRequest request;
    request.icon = QMessageBox::Question;
    request.title = AppPaths::programTitle();
    request.text = text;
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::Yes;
    request.escapeButton = QMessageBox::No;
    return Prompt::instance().message(nullptr, request).button == QMessageBox::Yes;
}

// Returns false on timeout, on losing the monitor or on losing the current device, and clears
// operationInProgress itself in those cases; otherwise it returns repairSucceeded as the code that
// cleared operationInProgress left it.
bool VxUtilityMainWindow::waitForKelm5Rewrite()
{
    // The wait ends when the rewrite ends, when the monitor is gone, or after the longest a
    // rewrite through the loader may take; the last two count as a failed rewrite.
    QDeadlineTimer deadline(Durations::get(QStringLiteral("Kelm5 rewrite wait"), 600000));
    // The fallback passed to Durations::get is 600000 ms, which is ten minutes; the three exit
    // checks run once per pass, so an expired deadline is seen within about one 100 ms slice.
    while (operationInProgress) {
        if (deadline.hasExpired() || kelmGroup.monitors.isEmpty() || !currentDevice) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Kelm5 rewrite ended without an answer from the monitor";
            operationInProgress = false;
            return false;
        }
        // Running the event loop here keeps the window responsive and lets queued signals run
        // during the wait; the loop can end only when something clears operationInProgress.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    return repairSucceeded;
}

// A press runs at most one transfer: read and check the chosen source, optionally save CSV and
// repair, sync the local logbook, then either open the viewer page (upload) or return to the main
// menu; every early exit resets uploadChosen and transferBusy.
void VxUtilityMainWindow::transferFromDeviceCommand()
{
    if (transferBusy)
        return;
    transferBusy = true;
    // The source is copied once, so the nested event loop in waitForKelm5Rewrite cannot switch
    // this run to another source halfway.
    const TransferSourceEnum source = transferSource;
    // The card reader and the monitor-card sources share the Quillet path edit; only Kelm5 and
    // flash drive have their own.
    QLineEdit* edit = source == TransferSourceKelm5        ? ui->dataCSVFilePathNameEditKelm5
                      : source == TransferSourceFlashDrive ? ui->dataCSVFilePathNameEditUSB
                                                           : ui->dataCSVFilePathNameEditQuillet;
    // A CSV file is written only for a plain read: neither an upload run nor manage mode.
    const bool csvMode = !uploadChosen && !manageMode;
    QString text = edit->text();
    // updateCSVPath checks the typed path before anything is read; a rejected path ends the run
    // with no device access.
    if (csvMode && !updateCSVPath(text)) {
        uploadChosen = false;
        transferBusy = false;
        return;
    }
    // The path is taken from the per-source member after updateCSVPath, so any change it made to
    // that member is used from here on.
    QString path = source == TransferSourceKelm5        ? csvKelm5Path
                   : source == TransferSourceFlashDrive ? csvUsbPath
                                                        : csvQuilletPath;
    // In manage mode the overwrite check is skipped, since no CSV is written there, but the edit
    // still shows the path.
    if (!uploadChosen) {
        if (!manageMode && !oKToWriteFile(path)) {
            uploadChosen = false;
            transferBusy = false;
            return;
        }
        edit->setText(path);
    }
    // The flag covers only the source-specific read and repair; it is cleared again both here and
    // at the end.
    resultsTransferInProgress = true;
    bool ok = false;
    switch (source) {
    case TransferSourceCardReader:
    case TransferSourceMonitorCard:
        ok = transferCard(source, path, csvMode);
        break;
    case TransferSourceFlashDrive:
        ok = transferFlashDrive(path, csvMode);
        break;
    case TransferSourceKelm5:
        ok = transferKelm5(path, csvMode);
        break;
    // Any other source leaves ok false, so the run ends below with its flags reset.
    default:
        break;
    }
    resultsTransferInProgress = false;
    if (!ok) {
        uploadChosen = false;
        transferBusy = false;
        return;
    }

    // The spreadsheet opens only for a CSV-writing run with auto-open chosen and a viewer object
    // present.
    if (!uploadChosen && openInExternalViewer && !manageMode && spreadsheetViewer)
        openCsvInSpreadsheet(path);
    // Kelm5 and flash drive both sync from usbLogBookImage; only the monitor sources pass
    // currentDevice, so a flash-drive sync gets a null device.
    Quillet* content = nullptr;
    KelmDevice* device = nullptr;
    if (source == TransferSourceKelm5) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Sync Kelm5 with local database";
        content = usbLogBookImage.logBook;
        device = currentDevice;
    } else if (source == TransferSourceFlashDrive) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Sync flash drive with local database";
        content = usbLogBookImage.logBook;
    } else {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Sync quillet with local database";
        content = quilletImage.quillet;
        device = currentDevice;
    }
    // Sync is skipped when there is no local store or when the image holds no content.
    if (logbookStore && content)
        logbookStore->syncWithWorkouts(content, device);
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "End sync of local database";

    if (uploadChosen) {
        // The viewer is made on the first upload run only and reused afterwards; the destructor
        // deletes it.
        if (!workoutViewer) {
            workoutViewer = new WorkoutViewer(ui, organizationName, applicationName, onlineLogbookHost);
            connect(workoutViewer, &WorkoutViewer::onlineRankingIDChanged, this,
                    &VxUtilityMainWindow::updateRankingID);
        }
        // The stored upload source is 0 for a flash drive, 2 for Kelm5 and 1 for either card
        // source.
        const int uploadSource = source == TransferSourceFlashDrive ? 0
                                 : source == TransferSourceKelm5    ? 2
                                                                    : 1;
        QSettings(QSettings::UserScope, organizationName, applicationName)
            .setValue(QStringLiteral("Upload source"), uploadSource);
        // The ranking identifiers the viewer hands back go to this source and card only.
        rankingTargetSource = source;
        // Only the card sources keep the first 48 bytes of the card image; the others keep an
        // empty array, and only a flash drive keeps a drive path.
        rankingTargetCard = source == TransferSourceCardReader || source == TransferSourceMonitorCard
                                ? quilletImage.imageBytes.left(48)
                                : QByteArray();
        rankingTargetDrive = source == TransferSourceFlashDrive ? flashDrivePath() : QString();
        workoutViewer->setData(content, logbookStore,
                               source == TransferSourceKelm5 ? currentDevice : nullptr);
        ui->stackedWidget->setCurrentWidget(ui->dataViewerPage);
    } else {
        // In manage mode a finished run is reported as repairs complete, even when the user
        // declined the rewrite.
        if (manageMode)
            Prompt::information(this, AppPaths::programTitle(), tr("Repairs complete."));
        ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
    }
    resultsTransferInProgress = false;
    uploadChosen = false;
    transferBusy = false;
}

// On a successful launch nothing is shown; otherwise the status bar names the failure from
// lastFailure() together with where the CSV was saved, for 5 seconds.
void VxUtilityMainWindow::openCsvInSpreadsheet(const QString& path)
{
    QString file = path; // the viewer puts the file the user picks in its place
    QString suffix;
    // launchProcess takes the file and suffix as writable strings; the message below still uses
    // the original path, not what the viewer may have put in file.
    if (spreadsheetViewer->launchProcess(file, suffix))
        return;
    const QString saved = QDir::toNativeSeparators(path);
    QString outcome;
    switch (spreadsheetViewer->lastFailure()) {
    case ExternalViewer::LaunchFailure::ApplicationDidNotStart:
        outcome = tr("The results are in %1; %2 did not start.")
                      .arg(saved, QDir::toNativeSeparators(spreadsheetViewer->failedApplication()));
        break;
    case ExternalViewer::LaunchFailure::NoDataFile:
        outcome = tr("The results were saved to %1, but the file is no longer there.").arg(saved);
        break;
    default:
        outcome = tr("The results are in %1; no application was chosen.").arg(saved);
        break;
    }
    // The user hears both that nothing opened and where the results are.
    statusBar()->showMessage(tr("Failed to open external application") + QStringLiteral(". ") + outcome,
                             5000);
}

// Returning false makes each caller stop before any rewrite question, so a failed CSV write also
// ends the whole run.
bool VxUtilityMainWindow::saveResultsToCsv(Quillet* content, const QString& path, const QString& savedText)
{
    // The saved text is shown only once the whole file is written.
    if (!content->saveToCsvFile(path, csvDelimiter)) {
        Prompt::critical(this, AppPaths::programTitle(), tr("Unable to save the data to file %1").arg(path));
        return false;
    }
    statusBar()->showMessage(savedText, 5000);
    return true;
}

// After a successful read and check it returns true, even when the user declines the rewrite or
// the backup or repair fails, so the caller still syncs the local logbook and moves on; those
// outcomes only reach the status bar and repairSucceeded.
bool VxUtilityMainWindow::transferCard(TransferSourceEnum source, QString& path, bool csvMode)
{
    // Both reads fill quilletImage, from a card reader or from an older monitor holding a card.
    const bool read = source == TransferSourceCardReader ? transferFromSmartCard(quilletImage, 0)
                                                         : transferFromKelm3(quilletImage, 0);
    if (!read)
        return false;
    // On a failed check the card as read is still written to a backup file beside the CSV path
    // before the run ends.
    if (!validateAndFixKelm3Data(quilletImage) || !quilletImage.quillet) {
        createBackupFile(quilletImage, path);
        return false;
    }
    if (csvMode &&
        !saveResultsToCsv(quilletImage.quillet, path, tr("Card has been read and data saved to file")))
        return false;
    if (!quilletImage.rewriteNeeded)
        return true;
    if (!askRewrite(getQuilletRewritePrompt())) {
        statusBar()->showMessage(tr("User decided not to repair the Quillet"), 5000);
        return true;
    }
    // The card is rewritten only once the card as read is kept in a backup file.
    repairSucceeded = false;
    if (!createBackupFile(quilletImage, path)) {
        statusBar()->showMessage(tr("Failed to backup the Quillet"), 5000);
        return true;
    }
    // The repaired image is compressed first; a failed compression skips the write to the device.
    if (!quilletImage.compressKelm3Data(quilletImage.quillet) || !transferToDevice(quilletImage)) {
        statusBar()->showMessage(tr("Failed to repair the Quillet"), 5000);
        return true;
    }
    statusBar()->showMessage(tr("Quillet is repaired"), 5000);
    if (quilletImage.namelessUserFound)
        Prompt::information(this, AppPaths::programTitle(), tr(kLifetimeMeters));
    repairSucceeded = true;
    return true;
}

// The copy goes to a "LogBook Backup" folder beside the CSV path; success needs both a non-empty
// unique folder name and an identical content comparison afterwards, so a partial copy counts as a
// failed backup.
bool VxUtilityMainWindow::backUpFlashDriveLogbook(const QString& path)
{
    const QString logbook = logbookFolderOf(flashDrivePath());
    QString backup = QFileInfo(path).absolutePath() + QStringLiteral("/LogBook Backup");
    if (getUniqueFolderName(backup).isEmpty())
        return false;
    copyFolder(logbook, backup);
    return sameFolderContent(logbook, backup);
}

// Same flow as transferCard, with a folder copy as the backup; a failed check also saves the
// diagnostics file, and one is saved again before each repair attempt.
bool VxUtilityMainWindow::transferFlashDrive(QString& path, bool csvMode)
{
    if (!transferFromFlashDrive(usbLogBookImage)) {
        Prompt::information(this, AppPaths::programTitle(), tr("No workouts found on USB Flash Drive."));
        return false;
    }
    if (!validateAndFixKelm5Data(usbLogBookImage) || !usbLogBookImage.logBook) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "**Unable to repair or validate USB Flash Drive Logbook data.";
        saveAppDiagFile();
        return false;
    }
    if (csvMode &&
        !saveResultsToCsv(usbLogBookImage.logBook, path, tr("Logbook has been read and data saved to file")))
        return false;
    if (!usbLogBookImage.rewriteNeeded)
        return true;
    if (!askRewrite(getLogBookRewritePrompt())) {
        statusBar()->showMessage(tr("User decided not to repair the Logbook"), 5000);
        return true;
    }
    QLOG_DEBUG() << ",UI-INFO,"
                 << "**Attempted repair of logbook files on USB drive.";
    saveAppDiagFile();
    repairSucceeded = false;
    // The drive's logbook is rewritten only once a complete copy of it is kept.
    if (!backUpFlashDriveLogbook(path)) {
        statusBar()->showMessage(tr("Failed to backup the Logbook"), 5000);
        return true;
    }
    if (!usbLogBookImage.compressKelm5Data() || !transferToFlashDrive(usbLogBookImage)) {
        statusBar()->showMessage(tr("Failed to repair the Logbook"), 5000);
        return true;
    }
    statusBar()->showMessage(tr("Logbook is repaired"), 5000);
    if (usbLogBookImage.namelessUserFound)
        Prompt::information(this, AppPaths::programTitle(), tr(kLifetimeMeters));
    repairSucceeded = true;
    return true;
}

// Reads the monitor's internal logbook into usbLogBookImage and checks it, showing a message for
// each way it can fail.
bool VxUtilityMainWindow::readCheckedKelm5Logbook()
{
    if (!transferFromKelm5(usbLogBookImage)) {
        Prompt::information(this, AppPaths::programTitle(), tr("No workouts found in Kelm5 memory."));
        return false;
    }
    if (!validateAndFixKelm5Data(usbLogBookImage) || !usbLogBookImage.logBook) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "**Unable to repair or validate Kelm5 Internal Logbook data.";
        saveAppDiagFile();
        Prompt::information(this, AppPaths::programTitle(),
                            tr("Unable to repair or validate Kelm5 Internal Logbook data."));
        return false;
    }
    return true;
}

// Unlike the card and drive flows, a failed backup, compression or rewrite returns false, so the
// caller neither syncs nor opens the viewer.
bool VxUtilityMainWindow::transferKelm5(QString& path, bool csvMode)
{
    if (!readCheckedKelm5Logbook())
        return false;
    if (csvMode &&
        !saveResultsToCsv(usbLogBookImage.logBook, path, tr("Logbook has been read and data saved to file")))
        return false;
    if (!usbLogBookImage.rewriteNeeded)
        return true;
    if (!askRewrite(getLogBookRewritePrompt())) {
        statusBar()->showMessage(tr("User decided not to repair the Logbook"), 5000);
        return true;
    }
    QLOG_DEBUG() << ",UI-INFO,"
                 << "**Attempted repair of Kelm5 logbook.";
    saveAppDiagFile();
    if (!createSPILogBackup(usbLogBookImage)) {
        statusBar()->showMessage(tr("Failed to backup the Logbook"), 5000);
        repairSucceeded = false;
        return false;
    }
    if (!usbLogBookImage.compressKelm5Data()) {
        statusBar()->showMessage(tr("Failed to repair the Logbook"), 5000);
        repairSucceeded = false;
        return false;
    }
    // Both flags are cleared before transferToKelm5, so the values read afterwards come from this
    // rewrite alone.
    repairSucceeded = false;
    logMemoryErased = false;
    transferToKelm5();
    // The wait happens only when transferToKelm5 left an operation running; otherwise
    // repairSucceeded is read as it stands.
    if (operationInProgress) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Repairing Kelm5 Logbook";
        waitForKelm5Rewrite();
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Done repairing Kelm5 Logbook";
    }
    if (repairSucceeded) {
        statusBar()->showMessage(tr("Logbook is repaired"), 5000);
        if (usbLogBookImage.namelessUserFound)
            Prompt::information(this, AppPaths::programTitle(), tr(kLifetimeMeters));
        return true;
    }
    statusBar()->showMessage(tr("Failed to repair the Logbook"), 5000);
    // A failed rewrite goes on to the restore offer, which depends on whether the log memory was
    // erased.
    offerKelm5Restore();
    return false;
}

// When the log memory was not erased the monitor still holds its original data, so only a notice
// is shown; otherwise the user may restore from spiLogBackupFile.
void VxUtilityMainWindow::offerKelm5Restore()
{
    if (!logMemoryErased) {
        Prompt::information(this, AppPaths::programTitle(),
                            tr("Unable to repair Kelm5 Internal Logbook data. Original data maintained."));
        return;
    }
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "Did not successfully repair the Kelm5 Logbook";
    if (!askRewrite(tr("The repair was unsuccessful. Would you like to restore the original data?<br>"))) {
        statusBar()->showMessage(tr("User decided not to restore LogBook data"), 5000);
        return;
    }
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "Attempting to restore Kelm5 Logbook from file" << spiLogBackupFile;
    // The raw copy travels in a member of its own: the user's stored folder setting is not touched.
    kelm5RestoreFile = spiLogBackupFile;
    // The failed rewrite has just sent the monitor back to its application: until it is back, it
    // still looks as if it were in the loader and an erase would go to a monitor that is leaving.
    // The restore starts once the mode switch is over and then enters the loader itself.
    QTimer::singleShot(Durations::get(QStringLiteral("Kelm5 loader re-entry"), 5000), this,
                       &VxUtilityMainWindow::diagWriteSPILogAllMemory);
}
