// A monitor through the library's real Linux path (hidapi hidraw, libudev hot-plug, usbfs
// string descriptors) on emulated nodes: attached with its versions, set up by the
// handshake, its card read, and its removal reported.

#include "devicesfixture.h"
#include "umockdevmonitor.h"

#include <QApplication>
#include <QtTest>

class TestKelmGroupUmockdev : public QObject
{
    Q_OBJECT

private slots:
    // The testbed is made once for the whole class and freed after its last test, so each test
    // plugs its emulated nodes into the same testbed.
    void initTestCase() { m_testbed = umd_testbed_new(); }
    void cleanupTestCase() { umd_testbed_free(m_testbed); }
    void kelm4EndToEnd();

private:
    UmdTestbed* m_testbed = nullptr;
};

void TestKelmGroupUmockdev::kelm4EndToEnd()
{
    sim::Monitor sim(sim::Config::forDeviceType(3, sim::kTestKey, "430077777"));
    const auto card = cardImage(1, 32768);
    sim.insertCard(card);
    const auto descriptor = sim.reportDescriptor();
    const std::string product = sim.config().product;
    // The spec ties the emulated node to this simulated monitor: its product string, serial, ids
    // and report descriptor, plus sim::umdAnswerFromMonitor with &sim as its context, so sim has
    // to stay alive until the device is unplugged.
    const UmdDeviceSpec spec{
        product.c_str(),   "430077777",       sim.config().vendorId,     sim.config().productId,
        descriptor.data(), descriptor.size(), sim::umdAnswerFromMonitor, &sim};

    tkusb_platform_set_backend(nullptr);
    tkcipher_set_authenkey(sim::kTestKey);
    KelmGroup group;
    // Stopping the status timer keeps the group's periodic poll from running between the test's
    // own steps.
    group.statusTimer->stop();
    QVERIFY(group.initLibrary());
    QSignalSpy discovered(&group, &KelmGroup::kelmDiscovered);
    // Callbacks are enabled after the library runs and after the spy exists, and before the plug,
    // so the hot-plug report is caught.
    group.enableCallbacks();
    UmdDevice* device = umd_plug_with_strings(m_testbed, 0, &spec, sim::umdStringsFromMonitor);

    // The real hot-plug path gets a longer wait than the other waits here.
    KelmDevice* monitor = MonitorsOnBus::waitDiscovered(discovered, 10000);
    QVERIFY(monitor);
    QCOMPARE(monitor->firmwareVersion, QString::fromStdString(sim.config().fwVersion));
    QCOMPARE(monitor->hardwareVersion, QString::fromStdString(sim.config().hwVersion));
    QCOMPARE(monitor->loaderVersion, QString::fromStdString(sim.config().loaderVersion));
    QCOMPARE(monitor->serialNumber, QStringLiteral("430077777"));
    QCOMPARE(monitor->runState, UINT8_T(KelmDevice::RunStateApplication));
    QVERIFY(monitor->authenticated);
    QVERIFY(sim.authenticated());

    QByteArray data;
    QVERIFY(monitor->readCard(nullptr, data, 0));
    QCOMPARE(data, QByteArray(reinterpret_cast<const char*>(card.data()), qsizetype(card.size())));

    // The spy is made before the unplug so the removal report cannot be missed.
    QSignalSpy state(&group, &KelmGroup::kelmDeviceStateChanged);
    const UINT16_T unit = monitor->unitId;
    umd_unplug(m_testbed, device);
    QVERIFY(state.wait(5000));
    QCOMPARE(state.takeFirst(), (QVariantList{unit, false, UINT16_T(0)}));
    QCOMPARE(monitor->unitId, KelmDevice::kNoUnit);

    // Callbacks go off before the library quits, and the key is cleared last.
    group.disableCallbacks();
    QVERIFY(group.quitLibrary());
    tkcipher_set_authenkey(nullptr);
}

int main(int argc, char** argv)
{
    umockdevhid_ensure_preload(argc, argv);
    QApplication app(argc, argv);
    TestKelmGroupUmockdev test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kelmgroup_umockdev.moc"
