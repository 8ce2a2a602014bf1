#pragma once

#include "QsLog.h"

// The diagnostics lines in the program log, at debug level, each starting with its category
// item. No credential, Authorization header or signature is ever an item.
#define DIAG_DEBUG() QLOG_DEBUG() << ",UI-DEBUG,"
