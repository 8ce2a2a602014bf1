#pragma once

#include "QsLog.h"

// The catalogue's lines in the program log, at debug level: every line starts with its
// category item, ",UI-DEBUG," for progress and findings, ",UI-INFO," for the report of a
// completed monitor update. A URL is logged only in the form FirmwareAccounts::loggable()
// gives it, and no password, account or Authorization header is ever an item.
#define FW_DEBUG() QLOG_DEBUG() << ",UI-DEBUG,"
#define FW_INFO() QLOG_DEBUG() << ",UI-INFO,"
