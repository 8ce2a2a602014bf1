#include "QsLogDest.h"
#include "QsLogDestConsole.h"
#include "QsLogDestFile.h"

namespace QsLogging {

DestinationPtr DestinationFactory::MakeFileDestination(const QString& filePath, LogRotationOption rotation,
                                                       const MaxSizeBytes& sizeInBytesToRotateAfter,
                                                       const MaxOldLogCount& oldLogsToKeep)
{
    if (rotation == EnableLogRotation) {
        QSharedPointer<SizeRotationStrategy> strategy(new SizeRotationStrategy);
        strategy->setMaximumSizeInBytes(sizeInBytesToRotateAfter.size);
        strategy->setBackupCount(oldLogsToKeep.count);
        return DestinationPtr(new FileDestination(filePath, strategy));
    }
    return DestinationPtr(new FileDestination(filePath, RotationStrategyPtr(new NullRotationStrategy)));
}

DestinationPtr DestinationFactory::MakeDebugOutputDestination()
{
    return DestinationPtr(new DebugOutputDestination);
}

} // namespace QsLogging
