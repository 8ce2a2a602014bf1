/*
 * Works out which disk and bus lie behind a mount point on Linux. The live path reads
 * /proc/self/mountinfo, keeps the first mount whose path matches exactly, and resolves its device
 * number through udev into records for the partition and its disk. fillDriveInfo then walks from
 * the mounted volume up to its top disk. Records parsed from an lsblk report take the same
 * fillDriveInfo path, and a non-empty list stored with setRecordedDevices replaces the live lookup
 * until an empty list is stored.
 */
#include "driveinfo.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <libudev.h>
#include <sys/sysmacros.h>

namespace DriveProbe {

namespace {
// mountinfo escapes blank, tab, newline and backslash as three octal digits.
QString unescapeMountPath(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash is decoded only when three more bytes follow it and they parse as octal
        // below 256; otherwise it is copied as it stands. Example: in "a\040b" the digits "040"
        // give 32, a blank, and i skips past them to "b".
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && value >= 0 && value < 256) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

QString jsonText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

void collectLsblk(const QJsonArray& array, const QString& parent, QList<BlockDevice>& out, int depth)
{
    // Nesting deeper than eight levels is dropped, which bounds the recursion.
    if (depth > 8)
        return;
    for (const QJsonValue& value : array) {
        const QJsonObject object = value.toObject();
        BlockDevice device;
        device.name = jsonText(object, "name");
        device.parentName = jsonText(object, "pkname");
        // A child without its own pkname takes the name of the device it is nested under.
        if (device.parentName.isEmpty())
            device.parentName = parent;
        device.partitionTableType = jsonText(object, "pttype");
        device.transport = jsonText(object, "tran");
        const QJsonValue rm = object.value(QLatin1String("rm"));
        // rm is accepted as a JSON boolean or as the string "1"; anything else reads as not
        // removable.
        device.removable = rm.isBool() ? rm.toBool() : rm.toString() == QLatin1String("1");
        QStringList mountPoints;
        if (object.value(QLatin1String("mountpoint")).isString())
            mountPoints << jsonText(object, "mountpoint");
        for (const QJsonValue& mp : object.value(QLatin1String("mountpoints")).toArray()) {
            if (mp.isString())
                mountPoints << mp.toString();
        }
        // One record is pushed per mount point. An unmounted device still gets one record, with an
        // empty mount point, so that it can serve as a parent.
        if (mountPoints.isEmpty())
            mountPoints << QString();
        for (const QString& mp : std::as_const(mountPoints)) {
            device.mountPoint = mp;
            out << device;
        }
        // Children follow their parent's records and name this device as parent unless they have
        // their own pkname.
        collectLsblk(object.value(QLatin1String("children")).toArray(), device.name, out, depth + 1);
    }
}

const BlockDevice* findByName(const QList<BlockDevice>& devices, const QString& name)
{
    for (const BlockDevice& d : devices) {
        if (d.name == name)
            return &d;
    }
    return nullptr;
}

QString property(udev_device* device, const char* key)
{
    const char* value = udev_device_get_property_value(device, key);
    return value ? QString::fromUtf8(value) : QString();
}

bool udevRemovable(udev_device* device)
{
    const char* value = udev_device_get_sysattr_value(device, "removable");
    return value && qstrcmp(value, "1") == 0;
}

// The disk's transport: udev's bus, or "usb" when the disk sits below a USB device.
QString udevTransport(udev_device* disk)
{
    QString bus = property(disk, "ID_BUS");
    if (bus.isEmpty() && udev_device_get_parent_with_subsystem_devtype(disk, "usb", "usb_device"))
        bus = QStringLiteral("usb");
    return bus;
}
} // namespace

QList<MountEntry> parseMountInfo(const QByteArray& text)
{
    QList<MountEntry> mounts;
    for (const QByteArray& line : text.split('\n')) {
        // id parent major:minor root mount-point options ...
        const QList<QByteArray> fields = line.split(' ');
        // Short lines, including the empty piece after the last newline, are skipped. Example: "36
        // 35 8:1 / /media/usb rw" gives major 8, minor 1 and "/media/usb".
        if (fields.size() < 5)
            continue;
        const QList<QByteArray> devnum = fields.at(2).split(':');
        if (devnum.size() != 2)
            continue;
        bool okMajor = false;
        bool okMinor = false;
        MountEntry entry;
        entry.major = devnum.at(0).toUInt(&okMajor);
        entry.minor = devnum.at(1).toUInt(&okMinor);
        if (!okMajor || !okMinor)
            continue;
        entry.mountPoint = unescapeMountPath(fields.at(4));
        mounts << entry;
    }
    return mounts;
}

QList<BlockDevice> blockDevicesFromUdev(const QList<MountEntry>& mounts)
{
    QList<BlockDevice> devices;
    udev* context = udev_new();
    if (!context)
        return devices;
    for (const MountEntry& mount : mounts) {
        if (mount.major == 0) // file systems without a device
            continue;
        udev_device* device = udev_device_new_from_devnum(context, 'b', makedev(mount.major, mount.minor));
        if (!device)
            continue;
        BlockDevice entry;
        entry.name = QString::fromUtf8(udev_device_get_sysname(device));
        entry.mountPoint = mount.mountPoint;
        entry.partitionTableType = property(device, "ID_PART_TABLE_TYPE");
        const char* devtype = udev_device_get_devtype(device);
        udev_device* disk = device;
        // A partition's disk is its parent of devtype disk. If that parent cannot be found, disk
        // is null and the partition is treated like a whole disk below.
        if (devtype && qstrcmp(devtype, "partition") == 0)
            disk = udev_device_get_parent_with_subsystem_devtype(device, "block", "disk");
        if (disk && disk != device) {
            entry.parentName = QString::fromUtf8(udev_device_get_sysname(disk));
            // Each disk is added once, before its first mounted partition, however many of its
            // partitions are mounted.
            if (!findByName(devices, entry.parentName)) {
                BlockDevice diskEntry;
                diskEntry.name = entry.parentName;
                diskEntry.partitionTableType = property(disk, "ID_PART_TABLE_TYPE");
                diskEntry.transport = udevTransport(disk);
                diskEntry.removable = udevRemovable(disk);
                devices << diskEntry;
            }
        } else {
            // A whole disk takes its transport from itself. A partition's stays empty, so
            // fillDriveInfo falls back to the disk's.
            entry.transport = udevTransport(device);
        }
        // A partition reports its disk's removability; any other device reports its own.
        entry.removable = udevRemovable(disk ? disk : device);
        devices << entry;
        udev_device_unref(device); // the parent belongs to the child
    }
    udev_unref(context);
    return devices;
}

QList<BlockDevice> parseLsblkJson(const QByteArray& json)
{
    QList<BlockDevice> devices;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return devices;
    collectLsblk(doc.object().value(QLatin1String("blockdevices")).toArray(), QString(), devices, 0);
    return devices;
}

void fillDriveInfo(DriveInfo_t& info, const QString& mountPoint, const QList<BlockDevice>& devices)
{
    info.mountPoint = mountPoint;
    const BlockDevice* volume = nullptr;
    for (const BlockDevice& d : devices) {
        // An empty mount point never matches, so an unmounted record is never chosen.
        if (!d.mountPoint.isEmpty() && d.mountPoint == mountPoint) {
            volume = &d;
            break;
        }
    }
    if (!volume)
        return;

    // The disk at the top of the volume's parents (bounded, in case a report loops).
    const BlockDevice* disk = volume;
    // The walk stops at a device with no parent, at a name not in the list, at a self-reference,
    // or after as many hops as there are devices. Example: sdb1 with parent sdb, and sdb with
    // none, ends at sdb.
    for (int hops = 0; hops < devices.size() && !disk->parentName.isEmpty(); ++hops) {
        const BlockDevice* parent = findByName(devices, disk->parentName);
        if (!parent || parent == disk)
            break;
        disk = parent;
    }

    const QString table =
        disk->partitionTableType.isEmpty() ? volume->partitionTableType : disk->partitionTableType;
    if (table == QLatin1String("dos"))
        info.partitionMapType = QStringLiteral("MBR");

    // The volume's own transport comes first, then the disk's. Any value other than "usb", such as
    // "sata", is copied unchanged.
    const QString transport = volume->transport.isEmpty() ? disk->transport : volume->transport;
    if (transport == QLatin1String("usb"))
        info.protocol = QStringLiteral("USB");
    else if (!transport.isEmpty())
        info.protocol = transport;
}

} // namespace DriveProbe

namespace {
QList<DriveProbe::BlockDevice>& recordedDevices()
{
    static QList<DriveProbe::BlockDevice> devices;
    return devices;
}
} // namespace

void DriveProbe::setRecordedDevices(const QList<BlockDevice>& devices)
{
    recordedDevices() = devices;
}

void get_disk_drive_info(DriveInfo_t& info, QString mountPoint)
{
    if (!recordedDevices().isEmpty()) {
        DriveProbe::fillDriveInfo(info, mountPoint, recordedDevices());
        return;
    }
    QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
    QByteArray text;
    // An unreadable mountinfo leaves the text empty, so no mount matches and only info.mountPoint
    // is set.
    if (mountInfo.open(QIODevice::ReadOnly))
        text = mountInfo.readAll();
    const QList<DriveProbe::MountEntry> mounts = DriveProbe::parseMountInfo(text);
    // Only the mount asked for is looked up in udev.
    QList<DriveProbe::MountEntry> wanted;
    for (const DriveProbe::MountEntry& m : mounts) {
        if (m.mountPoint == mountPoint) {
            wanted << m;
            break;
        }
    }
    DriveProbe::fillDriveInfo(info, mountPoint, DriveProbe::blockDevicesFromUdev(wanted));
}
