#pragma once

#include "QsLogDest.h"

#include <QObject>

namespace QsLogging {

// Hands every line to a function and, for levels above trace, to the signal logMessageReady, so
// that an object can receive the log. write() runs on the logger's writer thread: the function is
// called there, and a receiver in another thread gets the signal queued.
class FunctorDestination : public QObject, public Destination
{
    Q_OBJECT
public:
    using LogFunction = void (*)(const QString& message, Level level);

    static const char* const Type;

    explicit FunctorDestination(LogFunction function);
    FunctorDestination(QObject* receiver, const char* member);

    void write(const QString& message, Level level) override;
    bool isValid() override { return true; }
    void close() override {}
    QString type() const override;

signals:
    void logMessageReady(const QString& message, int level);

private:
    LogFunction logFunction = nullptr;
};

} // namespace QsLogging
