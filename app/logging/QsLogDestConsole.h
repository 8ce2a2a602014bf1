#pragma once

#include "QsLogDest.h"

namespace QsLogging {

// Every line and a line end on the standard error stream, flushed at once.
class DebugOutputDestination : public Destination
{
public:
    static const char* const Type;

    void write(const QString& message, Level level) override;
    bool isValid() override { return true; }
    void close() override {}
    QString type() const override;
};

} // namespace QsLogging
