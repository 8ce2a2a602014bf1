// Slots of the main window for the firmware pages: updates by cable, the web check, flash drives, conversion
// and maintenance, not built yet: each writes a debug line so that a press or a signal shows in the log. The
// window is wired to all of them.

#include "QsLog.h"
#include "vxutilitymainwindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>

bool VxUtilityMainWindow::deleteFile(QString)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "deleteFile"
                 << "not available yet";
    return false;
}

void VxUtilityMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    QMainWindow::dragEnterEvent(event);
}

void VxUtilityMainWindow::dropEvent(QDropEvent* event)
{
    QMainWindow::dropEvent(event);
}
