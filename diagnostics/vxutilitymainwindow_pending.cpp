// Slots of the main window for the diagnostics pages: memory tools, diagnose problems, feedback and uploads,
// not built yet: each writes a debug line so that a press or a signal shows in the log. The window is wired
// to all of them.

#include "QsLog.h"
#include "vxutilitymainwindow.h"

void VxUtilityMainWindow::restoreSPILogFromBackup()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "restoreSPILogFromBackup"
                 << "not available yet";
}

void VxUtilityMainWindow::restoreSPILogSuccessDialog()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "restoreSPILogSuccessDialog"
                 << "not available yet";
}

void VxUtilityMainWindow::restoreSPILogFailDialog()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "restoreSPILogFailDialog"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonRepairData_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonRepairData_clicked"
                 << "not available yet";
}
