// Pictures of the manage menu's backup and restore pages as their tiles fill them: a card's
// backup file and a flash drive's backup folder.
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"
#include "windowscreenshot.h"

namespace {

// The four presence flags and four paths the scene overwrites are copied first and written back at
// the end, so scenes after rank 75 see the window as it was.
const ScreenshotScene scene(QStringLiteral("backup"), 75, [](ScreenshotSession& s) {
    VxUtilityMainWindow& w = s.window;
    const bool reader = w.cardReaderPresent, card = w.cardInReader, monitor = w.monitorPresent,
               drive = w.flashDrivePresent;
    const QString binarySave = w.binarySavePath, binaryOpen = w.binaryOpenPath,
                  folderSave = w.kelm5FolderSavePath, folderOpen = w.kelm5FolderOpenPath;
    // Card pass: only a reader with a card present. Each button handler runs before its grab, so
    // the page shows what the window builds from these flags and paths.
    w.monitorPresent = w.flashDrivePresent = false;
    w.cardReaderPresent = w.cardInReader = true;
    w.binarySavePath = QStringLiteral("/home/ana/Documents/Velmarix/Quillet backup.qbk");
    w.binaryOpenPath = QStringLiteral("/home/ana/Documents/Velmarix/Quillet 2026-12-01 181502.qbk");
    w.on_pushButtonMakeBackup_clicked();
    s.grabPage(w.ui->makeBackupSelectFilePage, QStringLiteral("makeBackupSelectFilePage_card"));
    w.on_pushButtonRestoreData_clicked();
    s.grabPage(w.ui->restoreFromBackupPage, QStringLiteral("restoreFromBackupPage_card"));

    // Drive pass: the card flags are cleared and the flash drive set, with folder paths in place
    // of file paths; the binary paths stay as the card pass left them.
    w.cardReaderPresent = w.cardInReader = false;
    w.flashDrivePresent = true;
    w.kelm5FolderSavePath = QStringLiteral("/home/ana/Documents/Velmarix/Backups");
    w.kelm5FolderOpenPath = QStringLiteral("/home/ana/Documents/Velmarix/Backups/Logbook");
    w.on_pushButtonMakeBackup_clicked();
    s.grabPage(w.ui->makeBackupSelectFilePage, QStringLiteral("makeBackupSelectFilePage_drive"));
    w.on_pushButtonRestoreData_clicked();
    s.grabPage(w.ui->restoreFromBackupPage, QStringLiteral("restoreFromBackupPage_drive"));

    w.cardReaderPresent = reader;
    w.cardInReader = card;
    w.monitorPresent = monitor;
    w.flashDrivePresent = drive;
    w.binarySavePath = binarySave;
    w.binaryOpenPath = binaryOpen;
    w.kelm5FolderSavePath = folderSave;
    w.kelm5FolderOpenPath = folderOpen;
    // manageMode is not among the saved values; it is cleared outright.
    w.manageMode = false;
});

} // namespace
