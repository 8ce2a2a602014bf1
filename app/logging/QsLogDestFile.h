#pragma once

#include "QsLogDest.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QSharedPointer>
#include <QString>
#include <QStringEncoder>

namespace QsLogging {

// When and how a log file is moved aside.
class RotationStrategy
{
public:
    virtual ~RotationStrategy() = default;
    // Takes the name and current size of a freshly opened file.
    virtual void setInitialInfo(const QFile& file) = 0;
    // Accounts for a line about to be written.
    virtual void includeMessageInCalculation(const QString& message) = 0;
    virtual bool shouldRotate() = 0;
    // Moves the current (closed) file aside.
    virtual void rotate() = 0;
    // The open mode added when the file is opened.
    virtual QIODevice::OpenMode recommendedOpenModeFlag() = 0;
};
using RotationStrategyPtr = QSharedPointer<RotationStrategy>;

// No rotation: the file starts empty at every opening.
class NullRotationStrategy : public RotationStrategy
{
public:
    void setInitialInfo(const QFile&) override {}
    void includeMessageInCalculation(const QString&) override {}
    bool shouldRotate() override { return false; }
    void rotate() override {}
    QIODevice::OpenMode recommendedOpenModeFlag() override { return QIODevice::Truncate; }
};

// Rotation by size into numbered old files in the same folder: for "F/B.x.S" old file N is
// "F/B(N).S", 1 the newest. The file is appended to; the line that takes the byte count past
// the limit is the first line of the new file.
class SizeRotationStrategy : public RotationStrategy
{
public:
    static const int MaxBackupCount = 50;

    void setInitialInfo(const QFile& file) override;
    // Stores name and size and forgets an earlier failed rotation.
    void setInitialInfo(const QString& filePath, int fileSize);
    void includeMessageInCalculation(const QString& message) override;
    bool shouldRotate() override;
    void rotate() override;
    QIODevice::OpenMode recommendedOpenModeFlag() override { return QIODevice::Append; }

    void setMaximumSizeInBytes(qint64 size) { mMaxSizeInBytes = size; }
    // At most MaxBackupCount; 0 deletes the file in place of keeping it.
    void setBackupCount(int backups);

    // The name of old file number n of the current file.
    QString backupName(int n) const;

protected:
    // File operations, overridable so that failures can be staged.
    virtual bool removeFileAtPath(const QString& path);
    virtual bool fileExistsAtPath(const QString& path);
    virtual bool renameFileFromTo(const QString& from, const QString& to);

private:
    QString mFileName;
    qint64 mCurrentSizeInBytes = 0;
    qint64 mMaxSizeInBytes = 0;
    int mBackupsCount = 0;
    // Set when a rename failed. The file is then never moved aside again and keeps growing:
    // nothing is deleted while the backups are in an unknown state.
    bool mRotationFailed = false;
};

// A log file written as UTF-8 text, one line and a line end per write. Lines are gathered and
// reach the file when the logger flushes (its queue ran empty), before the file is moved aside,
// when it is closed, and whenever a good amount has gathered.
class FileDestination : public Destination
{
public:
    static const char* const Type;

    FileDestination(const QString& filePath, RotationStrategyPtr rotationStrategy);
    ~FileDestination() override;
    void write(const QString& message, Level level) override;
    bool isValid() override;
    void close() override;
    QString type() const override;
    void flush() override;

private:
    bool reopen();
    // Writes what was gathered to the file.
    void writePending();

    bool mClosed = false;
    bool mReopenReported = false;
    QFile mFile;
    QIODevice::OpenMode mOpenMode;
    RotationStrategyPtr mRotationStrategy;
    QStringEncoder mEncoder{QStringEncoder::Utf8};
    QByteArray mPending;
};

} // namespace QsLogging
