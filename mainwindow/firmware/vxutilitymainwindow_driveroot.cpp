// The one place the window learns where the flash drive it writes to is mounted. The group's drive
// list may be empty while a freshly set-up drive still counts as present, and a relative or stale
// path would make a write or a recursive delete land in the program's working folder or on the
// system disk; so a root is only handed out when it is the mount point of a removable drive now.

#include "QsLog.h"
#include "volumesource.h"
#include "vxutilitymainwindow.h"

#include <QDir>
#include <QFileInfo>

QString VxUtilityMainWindow::flashDriveRoot() const
{
    if (kelmGroup.logbookDrives.isEmpty())
        return {};
    const QString listed = kelmGroup.logbookDrives.first().filePath();
    if (listed.isEmpty() || !QDir::isAbsolutePath(listed))
        return {};
    const QString root = QDir::cleanPath(listed);
    if (root == QLatin1String("/") || !QFileInfo(root).isDir())
        return {};
    for (const MountedVolume& volume : VolumeSource::instance().mountedVolumes()) {
        if (volume.isRoot || !volume.isValid || !volume.isReady || VolumeSource::isSystemVolume(volume))
            continue;
        if (QDir::cleanPath(volume.rootPath) == root)
            return root + QLatin1Char('/');
    }
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "Flash drive path is no mounted removable drive:" << listed;
    return {};
}
