#include "volumesource.h"

#include "linuxvolumesource.h"

#include <QStringList>

namespace {
VolumeSource* g_installed = nullptr;

// File systems that live in memory or in the kernel, or that stack a container's layers.
const QStringList kSystemFileSystems = {
    "tmpfs",   "devtmpfs",   "ramfs",   "overlay",  "proc",     "sysfs",   "devpts",      "cgroup",
    "cgroup2", "securityfs", "debugfs", "tracefs",  "configfs", "fusectl", "mqueue",      "hugetlbfs",
    "pstore",  "bpf",        "autofs",  "squashfs", "efivarfs", "nsfs",    "binfmt_misc", "rpc_pipefs",
};
} // namespace

VolumeSource& VolumeSource::instance()
{
    static LinuxVolumeSource linuxSource;
    return g_installed ? *g_installed : static_cast<VolumeSource&>(linuxSource);
}

void VolumeSource::install(VolumeSource* source)
{
    g_installed = source;
}

bool VolumeSource::isSystemVolume(const MountedVolume& volume)
{
    if (kSystemFileSystems.contains(volume.fileSystemType, Qt::CaseInsensitive))
        return true;
    const QString path = volume.rootPath.endsWith('/') ? volume.rootPath : volume.rootPath + '/';
    if (path == QLatin1String("/"))
        return true;
    // Desktops mount the user's drives below /run/media; the rest of /run is the system's.
    if (path.startsWith(QLatin1String("/run/")))
        return !path.startsWith(QLatin1String("/run/media/"));
    for (const char* prefix : {"/boot/", "/proc/", "/sys/", "/dev/", "/snap/"}) {
        if (path.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}
