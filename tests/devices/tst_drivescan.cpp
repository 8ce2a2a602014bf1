// The monitor group's scan of mounted volumes: the comparison rules over a table of volumes
// that the test lists itself, and the Linux source over the machine's real mounts.

#include "kelmgroup.h"
#include "linuxvolumesource.h"
#include "volumesource.h"

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Volumes given by the test; each is a folder of its own.
class TableVolumeSource : public VolumeSource
{
public:
    TableVolumeSource() { VolumeSource::install(this); }
    ~TableVolumeSource() override { VolumeSource::install(nullptr); }
    QList<MountedVolume> volumes;
    QList<MountedVolume> mountedVolumes() override { return volumes; }
};

bool run(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class TestDriveScan : public QObject
{
    Q_OBJECT

private slots:
    void scans_data();
    void scans();
    void linuxSourceListsNoSystemMount();
    void loopMountedDrive();
};

// A row is a series of scans. Each scan lists its volumes: a name is a folder of the test
// ("A"), "A:some/path" also creates that folder on it, and "name|option" sets the volume's
// file system type or one of "root", "notready", "invalid"; a name starting with "/" is that
// path itself. Each scan expects its signals: "count N", "gained A", "lost A", comma-separated.
void TestDriveScan::scans_data()
{
    QTest::addColumn<QList<QStringList>>("scanVolumes");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("logbook volume comes and goes")
        << QList<QStringList>{{}, {"S:Velmarix/LogBook"}, {}} << QStringList{"", "count 1", "count 0"};
    QTest::newRow("two plain volumes report only the first")
        << QList<QStringList>{{}, {"A", "B"}, {"A", "B"}} << QStringList{"", "gained A", ""};
    QTest::newRow("lost plain volumes report their paths")
        << QList<QStringList>{{"A", "B", "C"}, {"B"}} << QStringList{"gained A", "lost A,lost C"};
    QTest::newRow("plain volume gains the folder: only the count")
        << QList<QStringList>{{"A"}, {"A:Velmarix/LogBook"}} << QStringList{"gained A", "count 1"};
    QTest::newRow("folder spelled as the workflows write it")
        << QList<QStringList>{{"A:Velmarix/Logbook"}} << QStringList{"count 1"};
    QTest::newRow("folder in lower case")
        << QList<QStringList>{{"A:velmarix/logbook"}} << QStringList{"count 1"};
    QTest::newRow("only the maker's folder counts")
        << QList<QStringList>{{"A:Velmarix/Other", "B:LogBook"}} << QStringList{"gained A"};
    QTest::newRow("a logbook and a plain volume at once: the count wins")
        << QList<QStringList>{{}, {"A", "L:Velmarix/LogBook"}, {"A", "L:Velmarix/LogBook"}}
        << QStringList{"", "count 1", ""};
    QTest::newRow("system, root, unready and invalid volumes are never drives")
        << QList<QStringList>{{"/", "/boot", "/run/user/0", "T|tmpfs", "O|overlay", "R|root", "N|notready",
                               "I|invalid", "P|proc"},
                              {"/run/user/0", "G"}}
        << QStringList{"", "gained G"};
}

void TestDriveScan::scans()
{
    QFETCH(QList<QStringList>, scanVolumes);
    QFETCH(QStringList, expected);

    QTemporaryDir base;
    QVERIFY(base.isValid());
    TableVolumeSource source;
    KelmGroup group;
    QStringList events;
    connect(&group, &KelmGroup::removableDriveStateChanged, this,
            [&](UINT16_T count) { events << QString("count %1").arg(count); });
    connect(&group, &KelmGroup::removableDriveCandidateStatusChange, this,
            [&](bool gained, const QString& path) {
                // Paths are the volume's root and "/": name them by their folder for the table.
                QVERIFY(path.endsWith('/'));
                events << QString("%1 %2").arg(gained ? "gained" : "lost", QDir(path).dirName());
            });

    for (int scan = 0; scan < scanVolumes.size(); ++scan) {
        source.volumes.clear();
        for (const QString& spec : scanVolumes[scan]) {
            const QString option = spec.section('|', 1);
            const QString name = spec.section('|', 0, 0).section(':', 0, 0);
            const QString folder = spec.section('|', 0, 0).section(':', 1);
            MountedVolume volume;
            volume.rootPath = name.startsWith('/') ? name : base.filePath(name);
            volume.fileSystemType = "vfat";
            QVERIFY(QDir().mkpath(volume.rootPath));
            if (!folder.isEmpty())
                QVERIFY(QDir(volume.rootPath).mkpath(folder));
            if (option == "root")
                volume.isRoot = true;
            else if (option == "notready")
                volume.isReady = false;
            else if (option == "invalid")
                volume.isValid = false;
            else if (!option.isEmpty())
                volume.fileSystemType = option;
            source.volumes << volume;
        }
        events.clear();
        group.updateRemovableDriveList();
        QCOMPARE(events.join(','), expected[scan]);
    }
}

void TestDriveScan::linuxSourceListsNoSystemMount()
{
    // lsblk, not the udev database, says which block devices are removable or on USB.
    QString report;
    if (!run("lsblk", {"-J", "-o", "NAME,PKNAME,MOUNTPOINT,RM,TRAN"}, &report))
        QSKIP("lsblk is not available");
    const QList<DriveProbe::BlockDevice> devices = DriveProbe::parseLsblkJson(report.toUtf8());
    QStringList drives;
    for (const DriveProbe::BlockDevice& d : devices) {
        if (!d.mountPoint.isEmpty() && LinuxVolumeSource::isRemovableDrive(d.mountPoint, devices))
            drives << d.mountPoint;
    }
    LinuxVolumeSource::setRemovableForTest({});
    const QList<MountedVolume> volumes = LinuxVolumeSource().mountedVolumes();
    for (const MountedVolume& volume : volumes) {
        QVERIFY2(!volume.isRoot && !VolumeSource::isSystemVolume(volume), qPrintable(volume.rootPath));
        QVERIFY2(drives.contains(volume.rootPath), qPrintable(volume.rootPath));
    }
    if (drives.isEmpty())
        QCOMPARE(volumes.size(), 0);
}

// A file system image on a loop device, mounted for real: the scan sees it through Qt's list
// of mounted volumes once its loop device counts as removable.
void TestDriveScan::loopMountedDrive()
{
    if (geteuid() != 0)
        QSKIP("mounting needs root");
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString image = work.filePath("stick.img");
    const QString mountPoint = work.filePath("stick");
    QVERIFY(QDir().mkpath(mountPoint));
    QVERIFY(run("truncate", {"-s", "8M", image}));
    QString loop;
    if (!run("losetup", {"-f", "--show", image}, &loop))
        QSKIP("no loop device can be set up here");
    auto detach = qScopeGuard([&] {
        run("umount", {mountPoint});
        run("losetup", {"-d", loop});
    });
    // A FAT stick where the kernel has FAT; ext2 elsewhere (the folder match ignores case on either).
    bool mounted = !QStandardPaths::findExecutable("mkfs.vfat").isEmpty() && run("mkfs.vfat", {loop}) &&
                   run("mount", {"-t", "vfat", loop, mountPoint});
    if (!mounted)
        mounted = run("mkfs.ext2", {"-q", "-F", loop}) && run("mount", {"-t", "ext2", loop, mountPoint});
    if (!mounted)
        QSKIP("neither a FAT nor an ext2 image can be mounted here");
    QVERIFY(QDir(mountPoint).mkpath("velmarix/logbook"));

    KelmGroup group;
    QSignalSpy states(&group, &KelmGroup::removableDriveStateChanged);
    LinuxVolumeSource::setRemovableForTest({});
    group.updateRemovableDriveList();
    QCOMPARE(states.size(), 0); // a loop device is no removable drive

    LinuxVolumeSource::setRemovableForTest({QFileInfo(loop).fileName()});
    auto unmark = qScopeGuard([] { LinuxVolumeSource::setRemovableForTest({}); });
    group.updateRemovableDriveList();
    QCOMPARE(states.size(), 1);
    QCOMPARE(states[0][0].value<UINT16_T>(), UINT16_T(1));
    QCOMPARE(group.logbookDrives.size(), 1);
    QCOMPARE(group.logbookDrives[0].filePath(), QFileInfo(mountPoint).canonicalFilePath() + '/');

    QVERIFY(run("umount", {mountPoint}));
    group.updateRemovableDriveList();
    QCOMPARE(states.size(), 2);
    QCOMPARE(states[1][0].value<UINT16_T>(), UINT16_T(0));
}

QTEST_MAIN(TestDriveScan)
#include "tst_drivescan.moc"
