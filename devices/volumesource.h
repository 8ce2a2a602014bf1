#pragma once

// Where the drive scan learns which volumes are mounted. The program lists the flash drives
// of the machine (LinuxVolumeSource); tests install a table of their own.

#include <QList>
#include <QString>

// One mounted volume as the drive scan sees it.
struct MountedVolume
{
    QString rootPath;       // the mount point
    QString device;         // the block device, such as "/dev/sdb1"
    QString fileSystemType; // "vfat", "exfat", "tmpfs", ...
    bool isRoot = false;    // the system's root volume
    bool isValid = true;
    bool isReady = true;
};

class VolumeSource
{
public:
    virtual ~VolumeSource() = default;

    // The mounted volumes, in the order the system lists them.
    virtual QList<MountedVolume> mountedVolumes() = 0;

    // The installed source; the Linux source unless a test installed another.
    static VolumeSource& instance();
    // Installs a source (not owned); nullptr restores the Linux source.
    static void install(VolumeSource* source);

    // Volumes of the system itself (the root, /boot, /run and the kernel's and container's
    // file systems), which are never drives a user plugged in, whatever a listing says.
    static bool isSystemVolume(const MountedVolume& volume);
};
