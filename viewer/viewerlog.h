#pragma once

#include "QsLog.h"

// One debug line of the workout viewer, with the category item of the results pages' lines.
#define VIEWER_DEBUG() QLOG_DEBUG() << ",UI-DEBUG,"
