// Slots of the main window for monitors, cards, readers, tiles, the header, the settings page and
// screenshots, not built yet: each writes a debug line so that a press or a signal shows in the log. The
// window is wired to all of them.

#include "QsLog.h"
#include "vxutilitymainwindow.h"

#include <QEvent>
