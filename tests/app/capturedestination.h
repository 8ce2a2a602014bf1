#pragma once

// A log destination for the logger's tests: records every line it is handed and counts how often
// the logger closes it. Header only.

#include "QsLogDest.h"

#include <QStringList>

#include <atomic>
#include <mutex>

class CaptureDestination : public QsLogging::Destination
{
public:
    void write(const QString& message, QsLogging::Level) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        captured << message;
    }
    bool isValid() override { return true; }
    void close() override { ++closeCount; }
    QString type() const override { return QStringLiteral("capture"); }

    QStringList lines()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return captured;
    }
    qsizetype count() { return lines().size(); }

    std::atomic<int> closeCount{0};

private:
    std::mutex mutex;
    QStringList captured;
};
