#pragma once

#include <QLoggingCategory>

// The catalogue's log lines; every line starts with its category item (",UI-DEBUG,",
// ",UI-INFO,") as the application log expects.
Q_DECLARE_LOGGING_CATEGORY(lcFirmwareCatalogue)

#define FW_DEBUG() qCDebug(lcFirmwareCatalogue).noquote() << ",UI-DEBUG,"
#define FW_INFO() qCInfo(lcFirmwareCatalogue).noquote() << ",UI-INFO,"
