// Slots of the main window for the diagnostics pages: memory tools, diagnose problems, feedback and uploads,
// not built yet: each writes a debug line so that a press or a signal shows in the log. The window is wired
// to all of them.

#include "QsLog.h"
#include "vxutilitymainwindow.h"

void VxUtilityMainWindow::on_pushButtonRepairData_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonRepairData_clicked"
                 << "not available yet";
}
