/*
 * Builds each kind of destination and returns it in a shared pointer. Only the file maker takes
 * settings: with rotation on, it gives the file a size rotation strategy built from the byte limit
 * and count; otherwise it gives a strategy that never rotates.
 */
#include "QsLogDest.h"
#include "QsLogDestConsole.h"
#include "QsLogDestFile.h"
#include "QsLogDestFunctor.h"

namespace QsLogging {

DestinationPtr DestinationFactory::MakeFileDestination(const QString& filePath, LogRotationOption rotation,
                                                       const MaxSizeBytes& sizeInBytesToRotateAfter,
                                                       const MaxOldLogCount& oldLogsToKeep)
{
    // Any option other than EnableLogRotation ignores the size and count arguments.
    if (rotation == EnableLogRotation) {
        QSharedPointer<SizeRotationStrategy> strategy(new SizeRotationStrategy);
        strategy->setMaximumSizeInBytes(sizeInBytesToRotateAfter.size);
        // setBackupCount clamps the count to 0..50, and a count of 0 deletes the full file rather
        // than keeping it.
        strategy->setBackupCount(oldLogsToKeep.count);
        return DestinationPtr(new FileDestination(filePath, strategy));
    }
    return DestinationPtr(new FileDestination(filePath, RotationStrategyPtr(new NullRotationStrategy)));
}

DestinationPtr DestinationFactory::MakeDebugOutputDestination()
{
    return DestinationPtr(new DebugOutputDestination);
}

DestinationPtr DestinationFactory::MakeFunctorDestination(void (*function)(const QString& message,
                                                                           Level level))
{
    return DestinationPtr(new FunctorDestination(function));
}

DestinationPtr DestinationFactory::MakeFunctorDestination(QObject* receiver, const char* member)
{
    return DestinationPtr(new FunctorDestination(receiver, member));
}

} // namespace QsLogging
