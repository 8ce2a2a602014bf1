#pragma once

// The main window's form, Ui::VxUtilityMainWindow, compiled by uic from vxutilitymainwindow.ui.
// Include this header rather than the generated one: the generated header lives in this
// library's build folder, where other targets' automatic uic step does not look for the .ui.
#include "ui_vxutilitymainwindow.h"

class QMainWindow;

namespace MainWindowForm {

// Builds the form on window: exactly Ui::VxUtilityMainWindow::setupUi. The generated function
// creates over a thousand objects in one body; calling it through here compiles it once, in this
// library, instead of in every file that builds the form (minutes each in sanitizer builds).
void setup(Ui::VxUtilityMainWindow& ui, QMainWindow* window);

} // namespace MainWindowForm
