#include "QsLogDestFile.h"

#include <QFileInfo>
#include <QtGlobal>

#include <cstdio>

namespace QsLogging {

namespace {
// Gathered lines go to the file once they reach this many bytes.
constexpr qsizetype kPendingLimit = 64 * 1024;

// Problems of the log itself can only be told on the standard error stream.
void report(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}
} // namespace

void SizeRotationStrategy::setInitialInfo(const QFile& file)
{
    mFileName = file.fileName();
    mCurrentSizeInBytes = file.size();
}

void SizeRotationStrategy::setInitialInfo(const QString& filePath, int fileSize)
{
    mFileName = filePath;
    mCurrentSizeInBytes = fileSize;
    mRotationFailed = false;
}

void SizeRotationStrategy::includeMessageInCalculation(const QString& message)
{
    // Most lines are plain ASCII, one byte a character; only others are encoded to be counted.
    // The test is Qt's own, which looks at several characters at a time.
    const bool ascii = QtPrivate::isAscii(QStringView(message));
    mCurrentSizeInBytes += ascii ? message.size() : message.toUtf8().size();
}

bool SizeRotationStrategy::shouldRotate()
{
    return !mRotationFailed && mCurrentSizeInBytes > mMaxSizeInBytes;
}

void SizeRotationStrategy::setBackupCount(int backups)
{
    mBackupsCount = qBound(0, backups, int(MaxBackupCount));
}

QString SizeRotationStrategy::backupName(int n) const
{
    // The base name ends at the first dot and the suffix starts after the last one, so
    // "a.b.csv" keeps its old files as "a(1).csv".
    const QFileInfo info(mFileName);
    return info.path() + QLatin1Char('/') + info.baseName() + QStringLiteral("(%1).").arg(n) + info.suffix();
}

void SizeRotationStrategy::rotate()
{
    if (mRotationFailed)
        return;

    if (mBackupsCount == 0) {
        if (!removeFileAtPath(mFileName))
            report(QStringLiteral("QsLog: backup delete failed ") + mFileName);
        return;
    }

    // Old files are shifted up to the first gap in their numbers; the one that would pass the
    // count is dropped.
    int lastExisting = 0;
    for (int n = 1; n <= mBackupsCount; ++n) {
        if (!fileExistsAtPath(backupName(n)))
            break;
        lastExisting = qMin(n, mBackupsCount - 1);
    }

    for (int n = lastExisting; n >= 1; --n) {
        const QString from = backupName(n);
        const QString to = backupName(n + 1);
        removeFileAtPath(to);
        if (!renameFileFromTo(from, to)) {
            // Stop here: going on would remove old file 1 and lose it. The current log stays
            // where it is and keeps growing.
            report(QStringLiteral("QsLog: could not rename backup ") + from + QStringLiteral(" to ") + to);
            mRotationFailed = true;
            return;
        }
    }

    const QString newest = backupName(1);
    if (fileExistsAtPath(newest))
        removeFileAtPath(newest);
    if (!renameFileFromTo(mFileName, newest)) {
        // The current log is kept (and appended to) rather than deleted.
        report(QStringLiteral("QsLog: could not rename log ") + mFileName + QStringLiteral(" to ") + newest);
        mRotationFailed = true;
    }
}

bool SizeRotationStrategy::removeFileAtPath(const QString& path)
{
    return QFile::remove(path);
}

bool SizeRotationStrategy::fileExistsAtPath(const QString& path)
{
    return QFile::exists(path);
}

bool SizeRotationStrategy::renameFileFromTo(const QString& from, const QString& to)
{
    return QFile::rename(from, to);
}

const char* const FileDestination::Type = "file";

FileDestination::FileDestination(const QString& filePath, RotationStrategyPtr rotationStrategy)
    // Unbuffered: the destination gathers its lines itself and writes them in large pieces.
    : mOpenMode(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered |
                rotationStrategy->recommendedOpenModeFlag()),
      mRotationStrategy(rotationStrategy)
{
    mPending.reserve(kPendingLimit);
    mFile.setFileName(filePath);
    if (!mFile.open(mOpenMode)) {
        report(QStringLiteral("QsLog: could not open log file ") + filePath);
        mClosed = true;
    }
    mRotationStrategy->setInitialInfo(mFile);
}

FileDestination::~FileDestination()
{
    writePending();
}

bool FileDestination::reopen()
{
    if (!mFile.open(mOpenMode)) {
        if (!mReopenReported)
            report(QStringLiteral("QsLog: could not reopen log file ") + mFile.fileName());
        mReopenReported = true;
        return false;
    }
    mReopenReported = false;
    mRotationStrategy->setInitialInfo(mFile);
    return true;
}

void FileDestination::write(const QString& message, Level)
{
    if (mClosed)
        return;
    // After a failed reopen every line tries again, so the log resumes as soon as it can.
    if (!mFile.isOpen() && !reopen())
        return;

    mRotationStrategy->includeMessageInCalculation(message);
    if (mRotationStrategy->shouldRotate()) {
        writePending();
        mFile.close();
        if (mFile.error() != QFileDevice::NoError) {
            report(QStringLiteral("QsLog: error with log file ") + mFile.fileName() +
                   QStringLiteral("Error:") + QString::number(int(mFile.error())));
        }
        mRotationStrategy->rotate();
        if (!reopen())
            return;
    }

    // Encoded straight onto the end of the gathered lines: no buffer of its own for each line.
    const qsizetype used = mPending.size();
    mPending.resize(used + mEncoder.requiredSpace(message.size()) + 1);
    char* end = mEncoder.appendToBuffer(mPending.data() + used, message);
    *end++ = '\n';
    mPending.truncate(end - mPending.constData());
    if (mPending.size() >= kPendingLimit)
        writePending();
}

void FileDestination::writePending()
{
    if (mPending.isEmpty())
        return;
    if (mFile.isOpen())
        mFile.write(mPending);
    // Emptied, keeping its room for the next lines.
    mPending.resize(0);
}

void FileDestination::flush()
{
    writePending();
    if (mFile.isOpen())
        mFile.flush();
}

bool FileDestination::isValid()
{
    return !mClosed && mFile.isOpen();
}

void FileDestination::close()
{
    writePending();
    mClosed = true;
    mFile.close();
}

QString FileDestination::type() const
{
    return QString::fromLatin1(Type);
}

} // namespace QsLogging
