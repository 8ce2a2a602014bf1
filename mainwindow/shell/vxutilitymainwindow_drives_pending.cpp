// Slots of the main window for removable drives (flash drives with logbooks or firmware), not
// built yet: each writes a debug line so that a signal shows in the log.

#include "QsLog.h"
#include "vxutilitymainwindow.h"
