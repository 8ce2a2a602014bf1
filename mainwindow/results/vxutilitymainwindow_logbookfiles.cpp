// Kelm5 logbook backups (a raw copy of the log memory, a folder of the four logbook files) and the
// small file and folder operations the results and diagnostics code share.

#include "QsLog.h"
#include "apppaths.h"
#include "clock.h"
#include "prompt.h"
#include "vxutilitymainwindow.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPair>
#include <QQueue>
#include <QSaveFile>

namespace {

const char* const kBackupPrefix = "Kelm5Memory_";
const char* const kDiagDataFolder = "DiagData";
constexpr int kLastCounter = 1000;

// The first free name of folder + "/" + base + NNNN + "." + suffix (NNNN from 0000 to 1000), or
// empty when all are taken.
QString freeCounterName(const QString& folder, const QString& baseName, const QString& suffix)
{
    for (int n = 0; n <= kLastCounter; ++n) {
        const QString candidate =
            folder + QStringLiteral("/%1%2.%3").arg(baseName).arg(n, 4, 10, QLatin1Char('0')).arg(suffix);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

} // namespace

// Both checks and the write are all-or-nothing. Nothing is written unless deviceLogInfo holds at
// least 128 bytes, yet the bytes saved are spiLogCopy. spiLogBackupFile is set only when the whole
// copy was committed.
bool VxUtilityMainWindow::createSPILogBackup(LogBookBinary& image)
{
    if (image.deviceLogInfo.size() < 128)
        return false;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** Backing Up SPI Log Data to File *****";
    // The backup goes in the DiagData folder under the application's data folder. The folder is
    // created if it is missing; if it can't be made, opening the file fails and the result is
    // false.
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(AppPaths::dataFolder(kDiagDataFolder)));
    QDir().mkpath(folder);
    bool ok = false;
    // The name is the first free KelmSPILogMem file from 0000 to 1000, for example
    // KelmSPILogMem0003.bin when 0000 to 0002 exist. When all 1001 names are taken, the name is
    // empty and nothing is written.
    const QString name = freeCounterName(folder, QStringLiteral("KelmSPILogMem"), QStringLiteral("bin"));
    if (!name.isEmpty()) {
        // Written whole under a temporary name, so that a failed copy never looks like a backup.
        QSaveFile file(name);
        if (file.open(QIODevice::WriteOnly)) {
            const qint64 written = file.write(image.spiLogCopy);
            // An empty spiLogCopy counts as a failure: written is then 0. Without commit the
            // temporary file is dropped and no file of that name appears.
            ok = written == image.spiLogCopy.size() && written > 0 && file.commit();
            if (ok)
                spiLogBackupFile = name;
        }
    }
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** END Read SPI Log Data to File *****";
    return ok;
}

bool VxUtilityMainWindow::createLogDataBackup(LogBookBinary& image, QString parentFolder)
{
    // The folder name carries a timestamp to the second. Two backups in the same second reach the
    // same folder, which is why an existing folder asks before it is overwritten.
    const QString folder = parentFolder + QStringLiteral("/") + QLatin1String(kBackupPrefix) +
                           Clock::now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (image.deviceLogInfo.size() < 128)
        return false;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** Backing Up Log Data to Folder " << folder;
    bool ok = true;
    // If the user declines, ok turns false and the function returns false without writing any
    // file.
    if (QFileInfo::exists(folder)) {
        ok = Prompt::confirmDestructive(
            this, AppPaths::programTitle(),
            tr("The backup folder already exists. Are you sure you want to overwrite?"));
    } else {
        QDir().mkpath(folder);
    }
    if (ok) {
        const QPair<const char*, QByteArray*> files[] = {
            {"DeviceLogInfo.bin", &image.deviceLogInfo},
            {"LogDataAccessTbl.bin", &image.logDataAccessTbl},
            {"LogDataStorage.bin", &image.logDataStorage},
            {"UserDynamic.bin", &image.userDynamic},
        };
        // The four files are written in this order, each named with the Kelm5Memory_ prefix. The
        // loop stops at the first failed write: files written before it stay, and writeLogBookFile
        // has already shown the error.
        for (const auto& f : files) {
            QFile file(folder + QStringLiteral("/") + QLatin1String(kBackupPrefix) + QLatin1String(f.first));
            if (!writeLogBookFile(file, *f.second)) {
                ok = false;
                break;
            }
        }
    }
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** END Backing Up Log Data to Files *****";
    return ok;
}

// Each of the three failures (missing, not openable, read error) is logged and shown in a dialog,
// and the result is false. data is replaced before the error check, so after a read error it may
// hold a partial read.
bool VxUtilityMainWindow::readLogBookFile(QFile& file, QByteArray& data)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    if (!file.exists()) {
        const QString text = tr("File %1 not found").arg(path);
        QLOG_DEBUG() << ",UI-INFO," << text;
        Prompt::critical(this, AppPaths::programTitle(), text);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        const QString text = tr("Cannot open file %1 for reading").arg(path);
        QLOG_DEBUG() << ",UI-INFO," << text;
        Prompt::critical(this, AppPaths::programTitle(), text);
        return false;
    }
    data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        const QString text = tr("Error reading from file %1").arg(path);
        QLOG_DEBUG() << ",UI-DEBUG, Read LogBook File Error:" << int(file.error()) << text;
        Prompt::critical(this, AppPaths::programTitle(), text);
        file.close();
        return false;
    }
    file.close();
    return true;
}

// The same read as readLogBookFile, but without dialogs or logging. A missing file, an open
// failure and a read error are all simply false.
bool VxUtilityMainWindow::readLogBookFileNoDialog(QFile& file, QByteArray& data)
{
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    data = file.readAll();
    const bool ok = file.error() == QFileDevice::NoError;
    file.close();
    return ok;
}

// Only the file's path is used: the QFile passed in is never opened. data is written as it is and
// not changed.
bool VxUtilityMainWindow::writeLogBookFile(QFile& file, QByteArray& data)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    // Written under a temporary name and renamed when whole, so that a failed write leaves the
    // file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        Prompt::critical(this, AppPaths::programTitle(), tr("Cannot open file %1 for writing").arg(path));
        return false;
    }
    const qint64 written = out.write(data);
    // A short write or a failed commit drops the temporary file, so the file at path keeps its old
    // content, or stays absent.
    if (written != data.size() || !out.commit()) {
        out.cancelWriting();
        Prompt::critical(this, AppPaths::programTitle(), tr("Failed to write to file %1").arg(path));
        return false;
    }
    return true;
}

// The copy walks the tree breadth-first through a queue of source and target pairs. A missing
// source folder is skipped. Hidden and system files are copied, and hidden subfolders are walked.
// Nothing is returned, so a failed copy goes unreported.
void VxUtilityMainWindow::copyFolder(const QString& sourceFolder, const QString& targetFolder)
{
    QQueue<QPair<QString, QString>> queue;
    queue.enqueue({sourceFolder, targetFolder});
    while (!queue.isEmpty()) {
        const auto [source, target] = queue.dequeue();
        QDir from(source);
        if (!from.exists())
            continue;
        QDir().mkpath(target);
        const QStringList files = from.entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : files) {
            // A file already in the target stays as it is.
            QFile::copy(source + QStringLiteral("/") + name, target + QStringLiteral("/") + name);
        }
        const QStringList folders = from.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& name : folders)
            queue.enqueue({source + QStringLiteral("/") + name, target + QStringLiteral("/") + name});
    }
}

// Only entries directly in path are removed: files and links, including links to folders. Real
// subfolders and their contents stay. A missing folder counts as success. The first failed removal
// ends the loop with false, and entries removed before it stay removed.
bool VxUtilityMainWindow::removeFilesInDir(const QString& path)
{
    QDir dir(path);
    if (!dir.exists())
        return true;
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::DirsFirst);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            continue;
        if (!QFile::remove(entry.absoluteFilePath()))
            return false;
    }
    return true;
}

// The tree is removed depth-first, then the folder itself. A missing folder counts as success. Any
// failed removal returns false at once, leaving the rest in place.
bool VxUtilityMainWindow::removeDir(const QString& dirName)
{
    QDir dir(dirName);
    if (!dir.exists())
        return true;
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::DirsFirst);
    for (const QFileInfo& entry : entries) {
        // A link to a folder is removed as a link: what it points to stays.
        const bool ok = entry.isDir() && !entry.isSymLink() ? removeDir(entry.absoluteFilePath())
                                                            : QFile::remove(entry.absoluteFilePath());
        if (!ok)
            return false;
    }
    return QDir().rmdir(dir.absolutePath());
}

// Four digits are appended to name: "Backup" becomes "Backup0000" unless a folder of that name
// exists. A plain file with that name counts as free, because only folders are checked. On success
// name is changed in place and returned. When 0000 to 1000 are all folders, the result is empty
// and name is left as it was.
QString VxUtilityMainWindow::getUniqueFolderName(QString& name)
{
    for (int n = 0; n <= kLastCounter; ++n) {
        const QString candidate = name + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        if (!QFileInfo(candidate).isDir()) {
            name = candidate;
            return name;
        }
    }
    return QString();
}

bool VxUtilityMainWindow::createDiagFile(LogBookBinary&, QString&)
{
    return false;
}
