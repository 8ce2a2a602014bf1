// Slots of the main window for the results workflows: transfers, source pages, drives, backup, restore and
// deletion, not built yet: each writes a debug line so that a press or a signal shows in the log. The window
// is wired to all of them.

#include "QsLog.h"
#include "vxutilitymainwindow.h"

// Like every slot below, this one only writes a UI-DEBUG line with its own name. Nothing is read
// or written, no dialog shows and the current page stays.
void VxUtilityMainWindow::transferFromFileCommand()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "transferFromFileCommand"
                 << "not available yet";
}

void VxUtilityMainWindow::transferToFileCommand()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "transferToFileCommand"
                 << "not available yet";
}

// Restore, duplicate and erase leave the card untouched: the press is logged and the call returns.
void VxUtilityMainWindow::restoreDataCommand()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "restoreDataCommand"
                 << "not available yet";
}

void VxUtilityMainWindow::duplicateCardCommand()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "duplicateCardCommand"
                 << "not available yet";
}

void VxUtilityMainWindow::eraseCardCommand()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "eraseCardCommand"
                 << "not available yet";
}

// No user or workout record is deleted or moved here. The log line is the only effect, and the
// same holds for the move and delete slots that follow.
void VxUtilityMainWindow::deleteUserCommand()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "deleteUserCommand"
                 << "not available yet";
}

void VxUtilityMainWindow::moveUserCommand()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "moveUserCommand"
                 << "not available yet";
}

void VxUtilityMainWindow::deleteWorkoutDataCommand()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "deleteWorkoutDataCommand"
                 << "not available yet";
}

// The ...RadioPressed slots and the on_..._RadioButton_clicked slots further down log different
// names, so the log tells which of them ran.
void VxUtilityMainWindow::deleteAllWorkoutsRadioPressed()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "deleteAllWorkoutsRadioPressed"
                 << "not available yet";
}

void VxUtilityMainWindow::deleteAllWorkoutsBeforeDateRadioPressed()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "deleteAllWorkoutsBeforeDateRadioPressed"
                 << "not available yet";
}

// Cancelling the move changes no page and no state; it is only logged.
void VxUtilityMainWindow::moveUserCancelPressed()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "moveUserCancelPressed"
                 << "not available yet";
}

// These two transfer steps log only. transferSource, the stored paths and the page are left as
// they were.
void VxUtilityMainWindow::transferFromFileToCommand()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "transferFromFileToCommand"
                 << "not available yet";
}

void VxUtilityMainWindow::transferFromFileFromPage()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "transferFromFileFromPage"
                 << "not available yet";
}

void VxUtilityMainWindow::on_deleteAllWorkoutsBeforeDateRadioButton_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_deleteAllWorkoutsBeforeDateRadioButton_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_deleteAllWorkoutsRadioButton_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_deleteAllWorkoutsRadioButton_clicked"
                 << "not available yet";
}

// Upload from the data viewer only logs. The viewer's data and the online logbook are not touched.
void VxUtilityMainWindow::on_pushButtonDataViewUploadResults_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonDataViewUploadResults_clicked"
                 << "not available yet";
}

// Deleting results only logs; the same holds for the delete-workouts Back and Ok buttons that
// follow.
void VxUtilityMainWindow::on_pushButtonDeleteResults_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonDeleteResults_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonDeleteWorkoutsBack_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonDeleteWorkoutsBack_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonDeleteWorkoutsOk_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonDeleteWorkoutsOk_clicked"
                 << "not available yet";
}

// No backup is made here: neither createLogDataBackup nor createSPILogBackup is called by this
// slot or by the backup page's buttons below.
void VxUtilityMainWindow::on_pushButtonMakeBackup_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonMakeBackup_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonMakeBackupSelectFileBack_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonMakeBackupSelectFileBack_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonMakeBackupSelectFileBrowse_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonMakeBackupSelectFileBrowse_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonMakeBackupSelectFileOk_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonMakeBackupSelectFileOk_clicked"
                 << "not available yet";
}

// manageMode is not set and the page does not change, so the manage tiles' mode never starts from
// this button.
void VxUtilityMainWindow::on_pushButtonManageResults_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonManageResults_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonManageResultsMenuPageBack_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonManageResultsMenuPageBack_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonOnlineLog_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonOnlineLog_clicked"
                 << "not available yet";
}

// Restore and its file page buttons only log; no file is browsed for, read or checked.
void VxUtilityMainWindow::on_pushButtonRestoreData_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonRestoreData_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonRestoreFromBackupSelectFileBack_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonRestoreFromBackupSelectFileBack_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonRestoreFromBackupSelectFileBrowse_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonRestoreFromBackupSelectFileBrowse_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonRestoreFromBackupSelectFileOk_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonRestoreFromBackupSelectFileOk_clicked"
                 << "not available yet";
}
