/*
 * Lists the mounted flash drives on Linux. The block devices are read from this process's
 * mountinfo through DriveProbe and udev. Each volume Qt reports is then kept only if it is not a
 * system volume and its mount point maps to a device that counts as removable, either itself or
 * through its chain of parents. A device counts when it is marked removable, sits on USB, or is
 * named by the test hook.
 */
#include "linuxvolumesource.h"

#include <QFile>
#include <QStorageInfo>

namespace {
// Set only through setRemovableForTest and read afresh on each mountedVolumes call.
QStringList g_removableForTest;

const DriveProbe::BlockDevice* findByName(const QList<DriveProbe::BlockDevice>& devices, const QString& name)
{
    for (const DriveProbe::BlockDevice& d : devices) {
        if (d.name == name)
            return &d;
    }
    return nullptr;
}

bool counts(const DriveProbe::BlockDevice& device, const QStringList& extraRemovable)
{
    return device.removable || device.transport == QLatin1String("usb") ||
           extraRemovable.contains(device.name);
}
} // namespace

void LinuxVolumeSource::setRemovableForTest(const QStringList& deviceNames)
{
    g_removableForTest = deviceNames;
}

bool LinuxVolumeSource::isRemovableDrive(const QString& mountPoint,
                                         const QList<DriveProbe::BlockDevice>& devices,
                                         const QStringList& extraRemovable)
{
    const DriveProbe::BlockDevice* device = nullptr;
    for (const DriveProbe::BlockDevice& d : devices) {
        // An empty mount point never matches, so an unmounted partition or disk cannot stand for
        // the volume; the first match wins.
        if (!d.mountPoint.isEmpty() && d.mountPoint == mountPoint) {
            device = &d;
            break;
        }
    }
    // A mount without a block device (network, memory, FUSE) is no drive.
    if (!device)
        return false;
    // The device, then its parents up to the disk (bounded, in case a list loops).
    for (int hops = 0; device && hops <= devices.size(); ++hops) {
        if (counts(*device, extraRemovable))
            return true;
        // A device naming no parent, or itself, ends the walk. The hop bound allows one check more
        // than there are devices, so two devices naming each other as parent stop after three
        // checks.
        if (device->parentName.isEmpty() || device->parentName == device->name)
            break;
        device = findByName(devices, device->parentName);
    }
    return false;
}

QList<MountedVolume> LinuxVolumeSource::mountedVolumes()
{
    QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
    QByteArray text;
    if (mountInfo.open(QIODevice::ReadOnly))
        text = mountInfo.readAll();
    const QList<DriveProbe::BlockDevice> devices =
        DriveProbe::blockDevicesFromUdev(DriveProbe::parseMountInfo(text));

    QList<MountedVolume> volumes;
    const QStorageInfo root = QStorageInfo::root();
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        MountedVolume volume;
        volume.rootPath = storage.rootPath();
        volume.device = QString::fromUtf8(storage.device());
        volume.fileSystemType = QString::fromUtf8(storage.fileSystemType());
        // Compared with Qt's root volume so the root file system carries isRoot, which the drive
        // scan skips.
        volume.isRoot = storage == root;
        volume.isValid = storage.isValid();
        volume.isReady = storage.isReady();
        // rootPath is matched against each device's mountPoint exactly as the probe reports it.
        if (isSystemVolume(volume) || !isRemovableDrive(volume.rootPath, devices, g_removableForTest))
            continue;
        volumes << volume;
    }
    return volumes;
}
