// The library's own Linux backend (hidapi hidraw + libudev) against emulated hidraw nodes:
// announcement, a CSAFE exchange, a feature report, removal and a prompt shutdown.

#include "devicelibfixture.h"
#include "simmonitor.h"
#include "tkmessages.h"
#include "umockdevhid.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

// Forwards what the host writes to a simulated monitor and queues its answers.
void answer(void* context, UmdDevice* device, const uint8_t* data, size_t length)
{
    auto* monitor = static_cast<sim::Monitor*>(context);
    bool unplug = false;
    for (const auto& report : monitor->handleOutput(data, length, &unplug))
        umd_push_report(device, report.data(), report.size());
}

} // namespace

class TestDeviceLibUmockdev : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void realBackendEndToEnd();

private:
    UmdTestbed* m_testbed = nullptr;
};

void TestDeviceLibUmockdev::initTestCase()
{
    m_testbed = umd_testbed_new();
}

void TestDeviceLibUmockdev::cleanupTestCase()
{
    umd_testbed_free(m_testbed);
}

void TestDeviceLibUmockdev::realBackendEndToEnd()
{
    sim::Monitor monitor(testMonitorConfig("430077777"));
    const auto descriptor = monitor.reportDescriptor();
    UmdDeviceSpec spec{"Velmarix Kelm4 Monitor",
                       "430077777",
                       monitor.config().vendorId,
                       0x0002,
                       descriptor.data(),
                       descriptor.size(),
                       answer,
                       &monitor};
    UmdDevice* device = umd_plug(m_testbed, 0, &spec);

    tkusb_platform_set_backend(nullptr);
    QCOMPARE(tkcmdsetDDI_init(), ERRCODE_T(0));
    QCOMPARE(tkcmdsetCSAFE_init_protocol(1000), ERRCODE_T(0));
    EventLog::instance().clear();
    QCOMPARE(tkcmdsetDDI_register_events3(&EventLog::callback), ERRCODE_T(0));
    auto events = EventLog::instance().waitFor(1);
    QCOMPARE(events.size(), size_t(1));
    QCOMPARE(events[0].event, UINT8_T(1));
    QCOMPARE(events[0].unit, UINT16_T(0));
    QCOMPARE(events[0].serial, std::string("430077777"));
    QCOMPARE(events[0].productId, UINT16_T(2));

    // A foreign keyboard arriving later is reported as foreign.
    const uint8_t keyboard[] = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x08, 0x81, 0x02, 0xC0};
    UmdDeviceSpec foreignSpec{"USB Keyboard",  "K1",    0x046D, 0xC31C, keyboard,
                              sizeof keyboard, nullptr, nullptr};
    UmdDevice* foreign = umd_plug(m_testbed, 1, &foreignSpec);
    events = EventLog::instance().waitFor(2);
    QCOMPARE(events.size(), size_t(2));
    QCOMPARE(events[1].event, UINT8_T(3));
    QCOMPARE(events[1].unit, UINT16_T(0));

    const UINT32_T request[] = {0x7E, 0x80};
    UINT32_T reply[32];
    UINT16_T count = 32;
    QCOMPARE(tkcmdsetCSAFE_command(0, 2, request, &count, reply), ERRCODE_T(0));
    QCOMPARE(count, UINT16_T(19));
    QString text;
    for (int i = 2; i < 18; ++i)
        text += QChar(char(reply[i]));
    QCOMPARE(text, QString("KELM4-000373-105"));
    QCOMPARE(umd_writes(device), 1);

    QCOMPARE(tkcmdsetDDI_set_feature(0, 2), ERRCODE_T(0));
    uint8_t feature[8];
    const size_t n = umd_last_feature(device, feature, sizeof feature);
    // The feature report (id 7 after three output and three input reports), value MSB first.
    QCOMPARE(QByteArray(reinterpret_cast<char*>(feature), int(n)).toHex(), QByteArray("070002"));

    // String descriptors need a USB control request that the emulation does not answer.
    char version[20];
    QCOMPARE(tkcmdsetDDI_fw_version(0, version, sizeof version), TKUSB_IOREGISTRY_ERR);
    QCOMPARE(version[19], '\0');

    umd_unplug(m_testbed, device);
    umd_unplug(m_testbed, foreign);
    events = EventLog::instance().waitFor(4);
    QCOMPARE(events.size(), size_t(4));
    QCOMPARE(events[2].event, UINT8_T(2));
    QCOMPARE(events[2].unit, UINT16_T(0));
    QCOMPARE(events[3].event, UINT8_T(4));

    // Stopping joins the event thread within a few of its 50 ms ticks (a hang guard).
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(tkcmdsetDDI_shutdown_all(), ERRCODE_T(0));
    QVERIFY2(timer.elapsed() < 2000, QByteArray::number(timer.elapsed()));
}

int main(int argc, char** argv)
{
    umockdevhid_ensure_preload(argc, argv);
    TestDeviceLibUmockdev test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicelib_umockdev.moc"
