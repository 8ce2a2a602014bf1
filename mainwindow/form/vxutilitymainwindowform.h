#pragma once

// The main window's form, Ui::VxUtilityMainWindow, compiled by uic from vxutilitymainwindow.ui.
// Include this header rather than the generated one: the generated header lives in this
// library's build folder, where other targets' automatic uic step does not look for the .ui.
#include "ui_vxutilitymainwindow.h"
