// The user-maintenance commands of the manage menu that the window still declares but no page
// offers: moving, deleting or duplicating a card's user and erasing a card do nothing, and there
// is nothing for the switch of those functions to enable.

#include "QsLog.h"
#include "vxutilitymainwindow.h"

void VxUtilityMainWindow::moveUserCommand() {}

void VxUtilityMainWindow::moveUserCancelPressed()
{
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Move User Cancel pressed";
    cancelPressed();
}

void VxUtilityMainWindow::deleteUserCommand() {}

void VxUtilityMainWindow::enableMaintainUserFunctions(bool) {}

void VxUtilityMainWindow::duplicateCardCommand() {}

void VxUtilityMainWindow::eraseCardCommand() {}
