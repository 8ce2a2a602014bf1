// The library's own Linux backend (hidapi hidraw + libudev) against emulated hidraw nodes:
// announcement, a CSAFE exchange, a feature report, removal and a prompt shutdown.

#include "devicelibfixture.h"
#include "simmonitor.h"
#include "tkmessages.h"
#include "tkusbplatform.h"
#include "umockdevhid.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Forwards what the host writes to a simulated monitor and queues its answers.
void answer(void* context, UmdDevice* device, const uint8_t* data, size_t length)
{
    auto* monitor = static_cast<sim::Monitor*>(context);
    bool unplug = false;
    for (const auto& report : monitor->handleOutput(data, length, &unplug))
        umd_push_report(device, report.data(), report.size());
}

// What the library said about a monitor it could not open: the access callback and the message log.
struct AccessReports
{
    std::mutex mutex;
    std::vector<std::string> nodes;
    std::vector<int> errors;
    std::vector<std::string> messages;
    std::vector<std::string> logged;

    static AccessReports& instance()
    {
        static AccessReports reports;
        return reports;
    }
    static void access(const char* node, ERRCODE_T code, int error, const char* message)
    {
        AccessReports& r = instance();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.nodes.push_back(node);
        r.errors.push_back(error);
        r.messages.push_back(std::to_string(code) + " " + message);
    }
    static void log(ERRCODE_T code, const char* text)
    {
        AccessReports& r = instance();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.logged.push_back(std::to_string(code) + " " + text);
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return nodes.size();
    }
};

// Root passes over file modes; without these capabilities in its effective set it is held to them
// like any user. Threads take the set of the thread that starts them. False when not possible.
bool holdToFileModes(bool hold)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
    data[0].effective = hold ? data[0].effective & ~mask : data[0].effective | (data[0].permitted & mask);
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

class TestDeviceLibUmockdev : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void realBackendEndToEnd();
    void unopenableNodeIsReportedWithItsCause();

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

// A monitor whose node this user may not open: no attach event, and a message naming the node,
// the system's cause and the fix, once, to the access callback and to the message log, with the
// cause kept beside the code for the port.
void TestDeviceLibUmockdev::unopenableNodeIsReportedWithItsCause()
{
    sim::Monitor monitor(testMonitorConfig("430088888"));
    const auto descriptor = monitor.reportDescriptor();
    UmdDeviceSpec spec{"Velmarix Kelm4 Monitor",
                       "430088888",
                       monitor.config().vendorId,
                       0x0002,
                       descriptor.data(),
                       descriptor.size(),
                       answer,
                       &monitor};
    UmdDevice* device = umd_plug(m_testbed, 5, &spec);

    // The emulated node leads to a terminal that nobody may open; a test run as root is held to
    // the file modes for as long as the library looks at the monitor.
    const QString root = QString::fromLocal8Bit(qgetenv("UMOCKDEV_DIR"));
    QVERIFY(!root.isEmpty());
    const QString terminal = QFileInfo(root + "/dev/hidraw5").canonicalFilePath();
    QVERIFY(!terminal.isEmpty());
    const QFileDevice::Permissions before = QFile::permissions(terminal);
    QVERIFY(QFile::setPermissions(terminal, QFileDevice::Permissions()));
    const bool asRoot = geteuid() == 0;
    if (asRoot)
        QVERIFY(holdToFileModes(true));

    tkusb_platform_set_backend(nullptr);
    const ERRCODE_T started = tkcmdsetDDI_init();
    tkcmdsetCSAFE_init_protocol(1000);
    tkcmdsetDDI_init_log(&AccessReports::log, nullptr);
    tkcmdsetDDI_register_access_callback(&AccessReports::access);
    EventLog::instance().clear();
    const ERRCODE_T registered = tkcmdsetDDI_register_events3(&EventLog::callback);
    QElapsedTimer timer;
    timer.start();
    while (AccessReports::instance().count() == 0 && timer.elapsed() < 5000)
        QTest::qWait(20);
    QTest::qWait(100); // a second report would come now
    char cause[128] = "";
    const ERRCODE_T causeResult = tkusb_platform_last_cause(0, cause, sizeof cause);
    const size_t events = EventLog::instance().events().size();
    tkcmdsetDDI_register_access_callback(nullptr);
    tkcmdsetDDI_init_log(nullptr, nullptr);
    const ERRCODE_T stopped = tkcmdsetDDI_shutdown_all();
    if (asRoot)
        holdToFileModes(false);
    QFile::setPermissions(terminal, before);
    umd_unplug(m_testbed, device);
    QCOMPARE(started, ERRCODE_T(0));
    QCOMPARE(registered, ERRCODE_T(0));
    QCOMPARE(stopped, ERRCODE_T(0));

    AccessReports& r = AccessReports::instance();
    QCOMPARE(r.count(), size_t(1));
    QCOMPARE(r.nodes[0], std::string("/dev/hidraw5"));
    QCOMPARE(r.errors[0], EACCES);
    const QString message = QString::fromStdString(r.messages[0]);
    QVERIFY2(message.startsWith(QString::number(TKUSB_SYSTEM_IO_ERR) +
                                " The monitor at /dev/hidraw5 cannot be opened: " + std::strerror(EACCES)),
             qPrintable(message));
    QVERIFY2(message.contains("udev rule"), qPrintable(message));
    QCOMPARE(r.logged, r.messages);
    QCOMPARE(events, size_t(0));
    QCOMPARE(causeResult, ERRCODE_T(0));
    QCOMPARE(QString(cause), QString("open /dev/hidraw5: ") + std::strerror(EACCES));
}

int main(int argc, char** argv)
{
    umockdevhid_ensure_preload(argc, argv);
    TestDeviceLibUmockdev test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicelib_umockdev.moc"
