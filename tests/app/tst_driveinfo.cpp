#include "driveinfo.h"
#include "testpaths.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace DriveProbe;

namespace {
QByteArray recorded(const QString& name)
{
    QFile f(ZurevidTest::dataPath("/data/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestDriveInfo : public QObject
{
    Q_OBJECT
private slots:
    // Recorded lsblk reports: a laptop with USB sticks, a USB disk with a GUID partition map,
    // a SATA disk and NVMe, and a newer lsblk that lists several mount points per device.
    void fromLsblk_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("mountPoint");
        QTest::addColumn<QString>("partitionMapType");
        QTest::addColumn<QString>("protocol");

        QTest::newRow("DOS table on USB") << "lsblk-laptop.json"
                                          << "/media/anna/KELM STICK"
                                          << "MBR"
                                          << "USB";
        QTest::newRow("GUID table leaves the field") << "lsblk-laptop.json"
                                                     << "/media/anna/BACKUP"
                                                     << "old"
                                                     << "USB";
        QTest::newRow("whole disk without a table") << "lsblk-laptop.json"
                                                    << "/media/anna/WHOLE"
                                                    << "old"
                                                    << "USB";
        QTest::newRow("letter case must match") << "lsblk-laptop.json"
                                                << "/media/anna/kelm stick"
                                                << "old"
                                                << "old";
        QTest::newRow("the exact one of two similar names") << "lsblk-laptop.json"
                                                            << "/media/anna/data"
                                                            << "MBR"
                                                            << "sata";
        QTest::newRow("other transports are passed on") << "lsblk-laptop.json"
                                                        << "/"
                                                        << "old"
                                                        << "nvme";
        QTest::newRow("not mounted") << "lsblk-laptop.json"
                                     << "/media/anna/NONE"
                                     << "old"
                                     << "old";
        QTest::newRow("several mount points") << "lsblk-mountpoints.json"
                                              << "/media/anna/KELM5"
                                              << "MBR"
                                              << "USB";
        QTest::newRow("not a report") << "mountinfo.txt"
                                      << "/"
                                      << "old"
                                      << "old";
    }
    void fromLsblk()
    {
        QFETCH(QString, record);
        QFETCH(QString, mountPoint);
        QFETCH(QString, partitionMapType);
        QFETCH(QString, protocol);
        DriveInfo_t info{QStringLiteral("before"), QStringLiteral("old"), QStringLiteral("old")};
        fillDriveInfo(info, mountPoint, parseLsblkJson(recorded(record)));
        QCOMPARE(info.mountPoint, mountPoint);
        QCOMPARE(info.partitionMapType, partitionMapType);
        QCOMPARE(info.protocol, protocol);
    }

    // When two volumes report the same mount point the first one counts.
    void firstOfTwoEqualMountPoints()
    {
        const QList<BlockDevice> devices = parseLsblkJson(recorded(QStringLiteral("lsblk-laptop.json")));
        int same = 0;
        for (const BlockDevice& d : devices)
            same += d.mountPoint == QLatin1String("/media/anna/KELM STICK");
        QCOMPARE(same, 2);
        DriveInfo_t info;
        fillDriveInfo(info, QStringLiteral("/media/anna/KELM STICK"), devices);
        QCOMPARE(info.protocol, QStringLiteral("USB"));
    }

    // A report whose parents form a loop ends the walk; it names no disk to trust.
    void parentLoopEnds()
    {
        const QList<BlockDevice> devices{{"a", "b", "/m", "", ""}, {"b", "a", "", "", ""}};
        DriveInfo_t info;
        fillDriveInfo(info, QStringLiteral("/m"), devices);
        QCOMPARE(info.mountPoint, QStringLiteral("/m"));
        QVERIFY(info.partitionMapType.isEmpty());
    }

    void mountInfo()
    {
        const QList<MountEntry> mounts = parseMountInfo(recorded(QStringLiteral("mountinfo.txt")));
        QCOMPARE(mounts.size(), 5);
        QCOMPARE(mounts.at(3).mountPoint, QStringLiteral("/media/anna/KELM STICK"));
        QCOMPARE(mounts.at(3).major, 8u);
        QCOMPARE(mounts.at(3).minor, 1u);
        QCOMPARE(mounts.at(4).mountPoint, QStringLiteral("/media/anna/tab\tand\\slash"));
        QCOMPARE(mounts.at(0).major, 0u);
    }

    // On this machine the probe agrees with lsblk about the root file system, and answers
    // without starting anything.
    void agreesWithLsblkHere()
    {
        DriveInfo_t probed;
        get_disk_drive_info(probed, QStringLiteral("/"));
        QCOMPARE(probed.mountPoint, QStringLiteral("/"));

        const QString lsblk = QStandardPaths::findExecutable(QStringLiteral("lsblk"));
        if (lsblk.isEmpty())
            QSKIP("lsblk is not installed");
        QProcess p;
        p.start(lsblk, {QStringLiteral("-J"), QStringLiteral("-o"),
                        QStringLiteral("NAME,PKNAME,MOUNTPOINT,PTTYPE,TRAN")});
        QVERIFY(p.waitForFinished(10000));
        DriveInfo_t reported;
        fillDriveInfo(reported, QStringLiteral("/"), parseLsblkJson(p.readAllStandardOutput()));
        QCOMPARE(probed.partitionMapType, reported.partitionMapType);
        QCOMPARE(probed.protocol == QLatin1String("USB"), reported.protocol == QLatin1String("USB"));
    }
};

QTEST_GUILESS_MAIN(TestDriveInfo)
#include "tst_driveinfo.moc"
