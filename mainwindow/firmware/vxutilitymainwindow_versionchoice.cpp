// The choice among several local versions of one firmware family.

#include "QsLog.h"
#include "firmwareimageselect.h"
#include "prompt.h"
#include "vxutilitymainwindow.h"

// Shows the given versions in a selection dialog and returns the image it selected, or null when
// the dialog was not accepted; accepted must point to a bool, and it receives the same outcome.
Kelm_FILE_VERSION* VxUtilityMainWindow::chooseFirmwareVersion(QList<Kelm_FILE_VERSION*>* list, bool* accepted)
{
    FirmwareImageSelect dialog(this, list);
    *accepted = Prompt::instance().exec(&dialog) == QDialog::Accepted;
    // The dialog's selection is read only after acceptance, so a selection made before cancelling
    // is never returned.
    Kelm_FILE_VERSION* chosen = *accepted ? dialog.selectedImage : nullptr;
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Firmware version chosen:" << (chosen ? chosen->name : QStringLiteral("none"))
                 << "accepted =" << *accepted;
    return chosen;
}
