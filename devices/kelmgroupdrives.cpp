#include "kelmgroup.h"

#include "QsLog.h"
#include "volumesource.h"

#include <QDir>

#include <utility>

// The scan of mounted volumes for flash drives that carry the maker's logbook folder.

namespace {

// A folder of dir named name, found without regard to case: drives are FAT, where the
// monitor's "LogBook" and the workflows' "Logbook" are one folder, and a stick formatted
// elsewhere may still carry either spelling.
bool findFolder(QDir& dir, const QString& name)
{
    if (dir.exists(name) && QFileInfo(dir.filePath(name)).isDir())
        return dir.cd(name);
    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& folder : folders) {
        if (folder.compare(name, Qt::CaseInsensitive) == 0)
            return dir.cd(folder);
    }
    return false;
}

bool hasLogbookFolder(const QString& rootPath)
{
    QDir dir(rootPath);
    return findFolder(dir, QStringLiteral("Velmarix")) && findFolder(dir, QStringLiteral("LogBook"));
}

// Entries compare by path: a volume that went away has no canonical path left to compare.
bool listed(const QList<QFileInfo>& list, const QFileInfo& entry)
{
    for (const QFileInfo& other : list) {
        if (other.filePath() == entry.filePath())
            return true;
    }
    return false;
}

} // namespace

void KelmGroup::updateRemovableDriveList()
{
    // The signals go out while this is set, so a slot that scans again returns at once.
    static bool scanning = false;
    if (scanning)
        return;
    scanning = true;

    const QList<QFileInfo> previousLogbook = std::exchange(logbookDrives, {});
    const QList<QFileInfo> previousCandidates = std::exchange(candidateDrives, {});

    for (const MountedVolume& volume : VolumeSource::instance().mountedVolumes()) {
        if (volume.isRoot || !volume.isValid || !volume.isReady || VolumeSource::isSystemVolume(volume))
            continue;
        QString path = volume.rootPath;
        if (!path.endsWith('/'))
            path += '/';
        const QFileInfo entry(path);
        if (hasLogbookFolder(path))
            logbookDrives << entry;
        else
            candidateDrives << entry;
    }

    if (logbookDrives.size() != previousLogbook.size()) {
        const UINT16_T count = UINT16_T(logbookDrives.size());
        QLOG_DEBUG() << "Removable drive status changed" << count;
        emit removableDriveStateChanged(count);
    } else if (candidateDrives.size() > previousCandidates.size()) {
        for (const QFileInfo& entry : std::as_const(candidateDrives)) {
            if (!listed(previousCandidates, entry)) {
                const QString path = entry.filePath();
                QLOG_DEBUG() << "Detected non-Vx volume connect" << path;
                emit removableDriveCandidateStatusChange(true, path);
                break;
            }
        }
    } else if (candidateDrives.size() < previousCandidates.size()) {
        QLOG_DEBUG() << "Lost a device";
        for (const QFileInfo& entry : previousCandidates) {
            if (!listed(candidateDrives, entry)) {
                const QString path = entry.filePath();
                QLOG_DEBUG() << "Lost device" << path;
                emit removableDriveCandidateStatusChange(false, path);
            }
        }
    }

    scanning = false;
}
