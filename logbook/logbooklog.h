#pragma once

#include "QsLog.h"

// One debug line of the online logbook client or the local logbook, with the category item that
// marks the results pages' lines in the program's log. Secrets never go into these lines.
#define LOGBOOK_DEBUG() QLOG_DEBUG() << ",UI-DEBUG,"
