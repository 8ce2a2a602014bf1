#pragma once

#include "QsLogLevel.h"

#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

class QObject;

namespace QsLogging {

// Where the logger's lines go. Every operation except construction and destruction runs under
// the logger's mutex: write() on the writer thread, isValid() and close() from removeDestination().
class Destination
{
public:
    virtual ~Destination() = default;
    // Writes one complete line (without its line end).
    virtual void write(const QString& message, Level level) = 0;
    // Whether the destination can write.
    virtual bool isValid() = 0;
    // Releases the output for good; a closed destination writes nothing more.
    virtual void close() = 0;
    // The kind of destination: "file", "console", "functor".
    virtual QString type() const = 0;
    // Pushes out what write() buffered. The logger calls it whenever its queue runs empty, so a
    // line is never held back longer than the lines still queued behind it.
    virtual void flush() {}
};
using DestinationPtr = QSharedPointer<Destination>;

// 1 turns rotation on; any other value leaves it off.
enum LogRotationOption
{
    DisableLogRotation = 0,
    EnableLogRotation = 1
};

struct MaxSizeBytes
{
    MaxSizeBytes() = default;
    explicit MaxSizeBytes(qint64 size_) : size(size_) {}
    qint64 size = 0;
};

struct MaxOldLogCount
{
    MaxOldLogCount() = default;
    explicit MaxOldLogCount(int count_) : count(count_) {}
    int count = 0;
};

// Makes the destinations the program installs.
class DestinationFactory
{
public:
    // A log file at filePath. With rotation on it is appended to and moved aside into
    // numbered old files once it grows past sizeInBytesToRotateAfter; oldLogsToKeep is at most 50.
    // With rotation off every opening starts the file empty.
    static DestinationPtr MakeFileDestination(const QString& filePath,
                                              LogRotationOption rotation = DisableLogRotation,
                                              const MaxSizeBytes& sizeInBytesToRotateAfter = MaxSizeBytes(),
                                              const MaxOldLogCount& oldLogsToKeep = MaxOldLogCount());
    // Every line, and a line end, on the standard error stream.
    static DestinationPtr MakeDebugOutputDestination();
    // Every line to function, with its level (FunctorDestination).
    static DestinationPtr MakeFunctorDestination(void (*function)(const QString& message, Level level));
    // Every line above trace level to receiver's member, a slot taking (QString, int) given with
    // Qt's SLOT(), queued into the receiver's thread.
    static DestinationPtr MakeFunctorDestination(QObject* receiver, const char* member);
};

} // namespace QsLogging
