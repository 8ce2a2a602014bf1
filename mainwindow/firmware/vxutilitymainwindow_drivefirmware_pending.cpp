// Flash-drive firmware methods that the update entry and the download chain call, not built yet:
// each writes a debug line and reports that nothing was done. The flash-drive pages replace them.

#include "QsLog.h"
#include "vxutilitymainwindow.h"

bool VxUtilityMainWindow::isUSBCurrentRevision(bool&, bool*)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "isUSBCurrentRevision"
                 << "not available yet";
    return true;
}

void VxUtilityMainWindow::setUSBUpdateVersionText()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "setUSBUpdateVersionText"
                 << "not available yet";
}

void VxUtilityMainWindow::setUSBUpdateCompleteVersionText()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "setUSBUpdateCompleteVersionText"
                 << "not available yet";
}

bool VxUtilityMainWindow::checkKelm5FirmwarePackages(QString)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "checkKelm5FirmwarePackages"
                 << "not available yet";
    return false;
}
