/*
 * Builds the main window's generated form on a window by calling its setupUi.
 */
#include "vxutilitymainwindowform.h"

namespace MainWindowForm {

void setup(Ui::VxUtilityMainWindow& ui, QMainWindow* window)
{
    ui.setupUi(window);
}

} // namespace MainWindowForm
