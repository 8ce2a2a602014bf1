#include "QsLogDestFunctor.h"

namespace QsLogging {

const char* const FunctorDestination::Type = "functor";

FunctorDestination::FunctorDestination(LogFunction function) : logFunction(function) {}

FunctorDestination::FunctorDestination(QObject* receiver, const char* member)
{
    // Queued: the signal comes from the writer thread, which must not run the receiver's code.
    QObject::connect(this, SIGNAL(logMessageReady(QString, int)), receiver, member, Qt::QueuedConnection);
}

void FunctorDestination::write(const QString& message, Level level)
{
    if (logFunction)
        logFunction(message, level);
    if (level > TraceLevel)
        emit logMessageReady(message, static_cast<int>(level));
}

QString FunctorDestination::type() const
{
    return QString::fromLatin1(Type);
}

} // namespace QsLogging
