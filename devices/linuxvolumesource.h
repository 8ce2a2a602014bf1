#pragma once

// The flash drives mounted on this machine: Qt's list of mounted volumes, keeping a volume
// only when the block device behind it (or that device's disk) is removable or on USB.
// Internal disks, network shares and the system's own file systems are never drives.

#include "volumesource.h"

#include "driveinfo.h"

#include <QStringList>

class LinuxVolumeSource : public VolumeSource
{
public:
    QList<MountedVolume> mountedVolumes() override;

    // Whether the volume mounted at mountPoint lies on a removable or USB block device of
    // devices (the drive-information probe's list), or on one named in extraRemovable.
    static bool isRemovableDrive(const QString& mountPoint, const QList<DriveProbe::BlockDevice>& devices,
                                 const QStringList& extraRemovable = {});

    // Test hook: block devices (kernel names such as "loop3") to take as removable, since a
    // test cannot make a loop device removable. Empty in the program.
    static void setRemovableForTest(const QStringList& deviceNames);
};
