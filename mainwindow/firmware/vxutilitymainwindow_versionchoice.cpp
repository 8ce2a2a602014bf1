// The choice among several local versions of one firmware family.

#include "QsLog.h"
#include "vxutilitymainwindow.h"

Kelm_FILE_VERSION* VxUtilityMainWindow::chooseFirmwareVersion(QList<Kelm_FILE_VERSION*>*, bool* accepted)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "Firmware version choice not available yet";
    *accepted = false;
    return nullptr;
}
