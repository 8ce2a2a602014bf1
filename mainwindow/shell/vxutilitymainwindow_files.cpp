// File and folder choices of the results pages, the end of a window operation's busy state, and
// the slots and methods that have no effect besides their result.

#include "QsLog.h"
#include "prompt.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QStatusBar>

namespace {
// Qt file dialog filter strings, with ";;" separating the choices offered.
const char* const CSV_FILE_FILTERS = "CSV files (*.csv);;All files (*.*)";
// QT_TRANSLATE_NOOP only marks the text for extraction; it is translated where tr() is applied to
// it.
const char* const CSV_BROWSE_PROMPT =
    QT_TRANSLATE_NOOP("QMainWindow", "Choose a directory and CSV file name");
const char* const BIN_FILE_FILTERS = "Binary files (*.bin *.bak *.qbk);;";
[[maybe_unused]] const char* const BIN_FILE_FILTERS_Kelm5 = "Binary files (*.bin *.bak);;";
const char* const BIN_BROWSE_PROMPT = QT_TRANSLATE_NOOP("QMainWindow", "Choose a binary file to read from");
const char* const BIN_SAVE_BROWSE_PROMPT =
    QT_TRANSLATE_NOOP("QMainWindow", "Choose a binary file to write to");
[[maybe_unused]] const char* const FOLDER_FILTERS = "Folders (*.*);";
const char* const FOLDER_OPEN_BROWSE_PROMPT =
    QT_TRANSLATE_NOOP("QMainWindow", "Choose a directory to read from");
const char* const FOLDER_SAVE_BROWSE_PROMPT =
    QT_TRANSLATE_NOOP("QMainWindow", "Choose a directory to write to");
} // namespace

bool VxUtilityMainWindow::browseToFile(QString& path, QString& filter, QString& caption,
                                       QFileDialog::FileMode mode)
{
    // ExistingFile opens an open dialog and any other mode a save dialog; an empty answer means
    // cancel and leaves path unchanged.
    const QString chosen = mode == QFileDialog::ExistingFile
                               ? Prompt::instance().openFileName(nullptr, caption, path, filter)
                               : Prompt::instance().saveFileName(nullptr, caption, path, filter);
    if (chosen.isEmpty())
        return false;
    path = chosen;
    return true;
}

void VxUtilityMainWindow::browseToCSVFile(QString fileSavePathName)
{
    QString filter = QLatin1String(CSV_FILE_FILTERS);
    QString caption = tr(CSV_BROWSE_PROMPT);
    // The path arrives by value, so the caller's copy never changes; updateCSVPath decides whether
    // the choice is kept.
    if (!browseToFile(fileSavePathName, filter, caption, QFileDialog::AnyFile))
        return;
    if (!updateCSVPath(fileSavePathName))
        return;
    // The field shown follows transferSource: the newest monitor and the flash drive have their
    // own fields, and every other source uses the Quillet field.
    if (transferSource == TransferSourceKelm5)
        ui->dataCSVFilePathNameEditKelm5->setText(csvKelm5Path);
    else if (transferSource == TransferSourceFlashDrive)
        ui->dataCSVFilePathNameEditUSB->setText(csvUsbPath);
    else
        ui->dataCSVFilePathNameEditQuillet->setText(csvQuilletPath);
    writeSettings();
}

void VxUtilityMainWindow::browseToBinOpenFile()
{
    // The newest monitor and the flash drive restore from a folder, other sources from a single
    // backup file.
    if (transferSource == TransferSourceKelm5 || transferSource == TransferSourceFlashDrive) {
        const QString folder =
            Prompt::instance().existingDirectory(nullptr, tr(FOLDER_OPEN_BROWSE_PROMPT), kelm5FolderOpenPath);
        if (folder.isEmpty()) {
            statusBar()->showMessage(tr("User canceled from Browse"), 5000);
            return;
        }
        kelm5FolderOpenPath = folder;
        ui->restoreDataBackupFilePathNameEdit->setText(kelm5FolderOpenPath);
        writeSettings();
        return;
    }
    QString path = binaryOpenPath;
    QString filter = QLatin1String(BIN_FILE_FILTERS);
    QString caption = tr(BIN_BROWSE_PROMPT);
    if (!browseToFile(path, filter, caption, QFileDialog::ExistingFile)) {
        statusBar()->showMessage(tr("User canceled from Browse"), 5000);
        return;
    }
    // The field and the settings change only when updateBinOpenFilePath accepts the path.
    if (updateBinOpenFilePath(path)) {
        ui->restoreDataBackupFilePathNameEdit->setText(binaryOpenPath);
        writeSettings();
    }
}

void VxUtilityMainWindow::browseToBinSaveFile()
{
    if (transferSource == TransferSourceKelm5 || transferSource == TransferSourceFlashDrive) {
        const QString folder =
            Prompt::instance().existingDirectory(nullptr, tr(FOLDER_SAVE_BROWSE_PROMPT), kelm5FolderSavePath);
        if (folder.isEmpty()) {
            statusBar()->showMessage(tr("User canceled from Browse"), 5000);
            return;
        }
        kelm5FolderSavePath = folder;
        // A backup of the newest monitor is what one restores next; a flash drive's is not.
        if (transferSource == TransferSourceKelm5)
            kelm5FolderOpenPath = folder;
        ui->backupFileSavePathNameEdit->setText(kelm5FolderSavePath);
        writeSettings();
        return;
    }
    QString path = binarySavePath;
    QString filter = QLatin1String(BIN_FILE_FILTERS);
    QString caption = tr(BIN_SAVE_BROWSE_PROMPT);
    // Cancelling this file choice shows no status message, unlike the open case.
    if (!browseToFile(path, filter, caption, QFileDialog::AnyFile))
        return;
    if (updateBinSaveFilePath(path)) {
        ui->backupFileSavePathNameEdit->setText(binarySavePath);
        writeSettings();
    }
}

void VxUtilityMainWindow::cancelPressed()
{
    // Only these two flags are cleared and a log line written.
    resultsTransferInProgress = false;
    operationInProgress = false;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "cancelPressed";
}

void VxUtilityMainWindow::helpButtonPressed(QString&) {}

void VxUtilityMainWindow::updateUserInfo() {}

void VxUtilityMainWindow::autoOpenExcelChangedFile() {}

void VxUtilityMainWindow::autoViewChangedKelm3() {}

void VxUtilityMainWindow::browseForOlderFormatKelmFilesChanged() {}

void VxUtilityMainWindow::setBrowserKey() {}

// Both pointers and the flag are ignored, and the result is always 0.
int VxUtilityMainWindow::mergeCards(Quillet*, Quillet*, unsigned char)
{
    return 0;
}

// The path is not read; the result is always true.
bool VxUtilityMainWindow::loadButtonImages(QString&)
{
    return true;
}
