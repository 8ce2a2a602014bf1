// The probe's udev path against a recorded device tree, emulated by umockdev (the test runs
// with umockdev's preload library, so libudev reads the emulated /sys and udev database).
// glib's headers come before Qt's, which define "signals" as a keyword.
#include <umockdev.h>

#include "driveinfo.h"
#include "testpaths.h"

#include <QFile>
#include <QtTest>

using namespace DriveProbe;

class TestDriveInfoUdev : public QObject
{
    Q_OBJECT
private:
    UMockdevTestbed* testbed = nullptr;

private slots:
    void initTestCase()
    {
        if (!qEnvironmentVariable("LD_PRELOAD").contains(QLatin1String("libumockdev-preload")))
            QSKIP("needs umockdev's preload library");
        testbed = umockdev_testbed_new();
        QFile record(ZurevidTest::dataPath("/data/usb-stick.umockdev"));
        QVERIFY(record.open(QIODevice::ReadOnly));
        GError* error = nullptr;
        const bool added = umockdev_testbed_add_from_string(testbed, record.readAll().constData(), &error);
        QVERIFY2(added, error ? error->message : "");
    }
    void cleanupTestCase()
    {
        if (testbed)
            g_object_unref(testbed);
    }

    void fromUdev_data()
    {
        QTest::addColumn<unsigned>("major");
        QTest::addColumn<unsigned>("minor");
        QTest::addColumn<QString>("partitionMapType");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<bool>("removable"); // the kernel's flag on the volume's disk
        QTest::newRow("partition of a USB stick with a DOS table") << 8u << 17u << "MBR"
                                                                   << "USB" << true;
        QTest::newRow("partition of a SATA disk with a GUID table") << 8u << 2u << "old"
                                                                    << "ata" << false;
        QTest::newRow("USB disk without udev properties") << 8u << 32u << "old"
                                                          << "USB" << false;
        QTest::newRow("no such device") << 8u << 48u << "old"
                                        << "old" << false;
    }
    void fromUdev()
    {
        QFETCH(unsigned, major);
        QFETCH(unsigned, minor);
        QFETCH(QString, partitionMapType);
        QFETCH(QString, protocol);
        QFETCH(bool, removable);
        const QString mountPoint = QStringLiteral("/media/anna/KELM STICK");
        const QList<BlockDevice> devices = blockDevicesFromUdev({MountEntry{major, minor, mountPoint}});
        DriveInfo_t info{QString(), QStringLiteral("old"), QStringLiteral("old")};
        fillDriveInfo(info, mountPoint, devices);
        QCOMPARE(info.partitionMapType, partitionMapType);
        QCOMPARE(info.protocol, protocol);
        bool volumeRemovable = false;
        for (const BlockDevice& d : devices)
            volumeRemovable = volumeRemovable || (d.mountPoint == mountPoint && d.removable);
        QCOMPARE(volumeRemovable, removable);
    }
};

QTEST_GUILESS_MAIN(TestDriveInfoUdev)
#include "tst_driveinfo_udev.moc"
