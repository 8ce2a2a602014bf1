#pragma once

// A program-log destination that takes its time over every line, so that lines pile up in the
// logger's queue behind it: tests use it to show what happens to lines still on their way.
// Header only; a test includes it by its path and links `app`.

#include "QsLogDest.h"

#include <QThread>

class SlowDestination : public QsLogging::Destination
{
public:
    void write(const QString&, QsLogging::Level) override { QThread::usleep(20); }
    bool isValid() override { return true; }
    void close() override {}
    QString type() const override { return QStringLiteral("slow"); }
};
