#pragma once

namespace QsLogging {

// Log levels, lowest first. A statement is written when its level is at least the logger's
// threshold; OffLevel as the threshold silences every statement.
enum Level
{
    TraceLevel = 0,
    DebugLevel,
    InfoLevel,
    WarnLevel,
    ErrorLevel,
    FatalLevel,
    OffLevel
};

} // namespace QsLogging
