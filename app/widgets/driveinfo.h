#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What kind of drive is mounted at a mount point: the partition map of the physical drive
// ("MBR" for a DOS partition table) and the protocol that connects it ("USB").
struct DriveInfo_t
{
    QString mountPoint;
    QString partitionMapType;
    QString protocol;
};

// Fills info for the volume mounted at mountPoint (matched exactly). A field that cannot be
// determined keeps its previous value; mountPoint is always set. It reads the udev database and
// never starts a process, so it returns at once on the GUI thread.
void get_disk_drive_info(DriveInfo_t& info, QString mountPoint);

namespace DriveProbe {

// One block device (a disk, or a partition whose parentName names its disk).
struct BlockDevice
{
    QString name;
    QString parentName;
    QString mountPoint;
    QString partitionTableType; // as udev and lsblk name it: "dos", "gpt", ...
    QString transport;          // "usb", "sata", "nvme", ...
    bool removable = false;     // the kernel marks the device (or, for a partition, its disk) removable
};

// One line of /proc/self/mountinfo that names a device.
struct MountEntry
{
    unsigned major = 0;
    unsigned minor = 0;
    QString mountPoint;
};

// The mounts in the text of /proc/self/mountinfo, mount points unescaped ("\040" is a blank).
QList<MountEntry> parseMountInfo(const QByteArray& text);
// The block devices behind those mounts, with their disks, from the udev database.
QList<BlockDevice> blockDevicesFromUdev(const QList<MountEntry>& mounts);
// The block devices of "lsblk -J -o NAME,PKNAME,MOUNTPOINT,PTTYPE,TRAN,RM" (or MOUNTPOINTS), with
// nested children; an empty list for text that is not such a report.
QList<BlockDevice> parseLsblkJson(const QByteArray& json);

// Fills info from a list of block devices: the first device mounted at mountPoint, its
// partition table and transport taken from it or else from its disk; "dos" reads "MBR" and
// "usb" reads "USB", other partition tables leave the field unchanged.
void fillDriveInfo(DriveInfo_t& info, const QString& mountPoint, const QList<BlockDevice>& devices);

// Makes get_disk_drive_info answer from recorded block devices (such as a parsed lsblk report)
// instead of the system's; an empty list goes back to the system. For tests.
void setRecordedDevices(const QList<BlockDevice>& devices);

} // namespace DriveProbe
