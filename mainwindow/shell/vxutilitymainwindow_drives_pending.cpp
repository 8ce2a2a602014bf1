// Slots of the main window for removable drives (flash drives with logbooks or firmware), not
// built yet: each writes a debug line so that a signal shows in the log.

#include "QsLog.h"
#include "vxutilitymainwindow.h"

void VxUtilityMainWindow::removableDriveStatusUpdate(UINT16_T)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "removableDriveStatusUpdate"
                 << "not available yet";
}

void VxUtilityMainWindow::usbDeviceConnectionStatusUpdate(bool, QString, QString)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "usbDeviceConnectionStatusUpdate"
                 << "not available yet";
}

void VxUtilityMainWindow::removableDriveCandidateStatusUpdate(bool, QString)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "removableDriveCandidateStatusUpdate"
                 << "not available yet";
}

void VxUtilityMainWindow::selectRemovableDrive()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "selectRemovableDrive"
                 << "not available yet";
}
