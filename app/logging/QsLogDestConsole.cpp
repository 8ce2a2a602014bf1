/*
 * Writes each line to standard error in the local 8-bit encoding, flushing after every line so
 * nothing waits in a buffer.
 */
#include "QsLogDestConsole.h"

#include <cstdio>

namespace QsLogging {

const char* const DebugOutputDestination::Type = "console";

void DebugOutputDestination::write(const QString& message, Level)
{
    const QByteArray bytes = message.toLocal8Bit();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

QString DebugOutputDestination::type() const
{
    return QString::fromLatin1(Type);
}

} // namespace QsLogging
