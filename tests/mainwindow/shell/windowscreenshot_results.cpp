// Screenshot scenes of the results sources: the user-name page of a new flash drive, reached as a
// user reaches it (a FAT volume on an MBR stick over USB inserted while the firmware page shows).

#include "driveinfo.h"
#include "volumesource.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"
#include "windowscreenshot.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

class OneStick : public VolumeSource
{
public:
    MountedVolume stick;
    QList<MountedVolume> mountedVolumes() override { return {stick}; }
};

const ScreenshotScene newDriveScene(QStringLiteral("results"), 40, [](ScreenshotSession& s) {
    VxUtilityMainWindow& w = s.window;
    QTemporaryDir media;
    const QString root = media.filePath(QStringLiteral("KELM STICK"));
    QDir().mkpath(root);
    OneStick volumes;
    volumes.stick.rootPath = root;
    volumes.stick.device = QStringLiteral("/dev/sdb1");
    volumes.stick.fileSystemType = QStringLiteral("vfat");
    VolumeSource::install(&volumes);
    DriveProbe::BlockDevice disk;
    disk.name = QStringLiteral("sdb");
    disk.partitionTableType = QStringLiteral("dos");
    disk.transport = QStringLiteral("usb");
    disk.removable = true;
    DriveProbe::BlockDevice partition;
    partition.name = QStringLiteral("sdb1");
    partition.parentName = QStringLiteral("sdb");
    partition.mountPoint = root;
    DriveProbe::setRecordedDevices({disk, partition});

    w.ui->stackedWidget->setCurrentWidget(w.ui->updateFirmwarePage);
    w.usbDeviceConnectionStatusUpdate(true, QStringLiteral("SanDisk Cruzer Blade"),
                                      QStringLiteral("4C530001"));
    w.removableDriveCandidateStatusUpdate(true, root + QStringLiteral("/"));
    s.grabPage(w.ui->updateUSBFirmwareEnterUserNamePage,
               QStringLiteral("updateUSBFirmwareEnterUserNamePage"));

    DriveProbe::setRecordedDevices({});
    VolumeSource::install(nullptr);
    w.ui->stackedWidget->setCurrentWidget(w.ui->mainMenuPage);
});

} // namespace
