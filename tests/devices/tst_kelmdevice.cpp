// One monitor object on the simulated USB bus: what its version read makes of the
// monitor's identity, the handshake as the monitor sees it, the clock and language
// commands, and the memory card in its slot.

#include "devicesfixture.h"
#include "kelm3auth.h"
#include "tkmessages.h"

#include <QApplication>
#include <QProgressDialog>
#include <QtTest>

namespace {

QByteArray bytes(const std::vector<uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

int csafeCount(const std::vector<sim::LogEntry>& log)
{
    int n = 0;
    for (const auto& e : log)
        n += e.kind == sim::LogEntry::Csafe;
    return n;
}

// The values of the screen-state commands the monitor was sent (type 1 only).
QList<int> screenStates(const sim::Monitor& m)
{
    QList<int> values;
    for (const auto& f : sim::csafeCommands(m.log(), 0x76, 0x13)) {
        if (f.size() == 2 && f[0] == 1)
            values << f[1];
    }
    return values;
}

// Watches for the card transfer's progress dialog: whether it was shown (seen the moment it
// shows, even in a transfer that lets no events through), its largest range, and (when asked,
// while the transfer processes events) the user's Cancel.
class DialogWatch : public QObject
{
public:
    explicit DialogWatch(bool cancel) : m_cancel(cancel)
    {
        qApp->installEventFilter(this);
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QProgressDialog*>(w);
                if (!dialog)
                    continue;
                maximum = std::max(maximum, dialog->maximum());
                shown = shown || dialog->isVisible();
                label = dialog->labelText();
                if (m_cancel && dialog->value() > 16)
                    dialog->cancel();
            }
        });
        m_timer.start();
    }
    int maximum = -1;
    bool shown = false;
    QString label;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QProgressDialog*>(watched);
        if (dialog && event->type() == QEvent::Show) {
            shown = true;
            maximum = std::max(maximum, dialog->maximum());
            label = dialog->labelText();
        }
        return false;
    }

private:
    bool m_cancel;
    QTimer m_timer;
};

} // namespace

class TestKelmDevice : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Durations::reset(); }

    void versionRead_data();
    void versionRead();
    void skiFormSurvivesTheLoader();
    void repeatedReadEmitsNothing();
    void unplugDuringVersionRead();
    void handshakeVersionGate();
    void handshakeConfigurationByVersion_data();
    void handshakeConfigurationByVersion();
    void handshakeRefused();
    void capabilityFlags_data();
    void capabilityFlags();
    void dateTime_data();
    void dateTime();
    void language();
    void cardStates_data();
    void cardStates();
    void probeRefusalReleasesTheProbe();
    void handshakeKeepsTheCallersGuard();
    void readWholeCard_data();
    void readWholeCard();
    void readShortCard();
    void readDialogThreshold_data();
    void readDialogThreshold();
    void writeScreenStatesAndReadBack_data();
    void writeScreenStatesAndReadBack();
    void writeOutOfRangeSendsNothing_data();
    void writeOutOfRangeSendsNothing();
    void writeUnvalidatedCardWithValidImage();
    void cancelRead();
};

void TestKelmDevice::versionRead_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("mode"); // sim::Monitor::Mode
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("hardware");
    QTest::addColumn<uint>("flash");
    QTest::addColumn<int>("runState");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("flashSizeIndex"); // -1: not asked
    QTest::addColumn<uint>("spiSize");       // 0: not asked

    const int app = int(sim::Monitor::Mode::Application), loader = int(sim::Monitor::Mode::Loader),
              update = int(sim::Monitor::Mode::LoaderUpdate);
    QTest::newRow("application") << 3 << app << ""
                                 << "" << 0u << 1 << 3 << -1 << 0u;
    // The product id alone tells the loader (31) and the loader-update application (32).
    QTest::newRow("loader id 31") << 12 << loader << "5300-000999-004.002"
                                  << "" << 0u << 2 << 12 << -1 << 0u;
    QTest::newRow("update id 32") << 12 << update << "5300-000999-004.003"
                                  << "" << 0u << 3 << 12 << -1 << 0u;
    // The loader's part number in the running version tells it too.
    QTest::newRow("loader part number") << 3 << loader << ""
                                        << "" << 0u << 2 << 3 << -1 << 0u;
    QTest::newRow("hardware 214 is code 2") << 1 << app << ""
                                            << "6400-000214-100.000" << 0u << 1 << 2 << -1 << 0u;
    QTest::newRow("hardware 189 is code 4") << 3 << app << ""
                                            << "6400-000189-100.000" << 0u << 1 << 4 << -1 << 0u;
    QTest::newRow("ski firmware 700") << 1 << app << "5300-000022-700.000"
                                      << "6400-000214-100.000" << 0u << 1 << 5 << -1 << 0u;
    QTest::newRow("firmware 699 stays rower") << 1 << app << "5300-000022-699.000"
                                              << "6400-000214-100.000" << 0u << 1 << 2 << -1 << 0u;
    // Flash size in the loader: the newer older-generation hardware, then a loader numbered 240.
    QTest::newRow("code 4, 4 MiB") << 4 << loader << ""
                                   << "" << 0x400000u << 2 << 4 << 1 << 0u;
    QTest::newRow("code 4, 2 MiB") << 4 << loader << ""
                                   << "" << 0x200000u << 2 << 4 << 0 << 0u;
    QTest::newRow("code 1, 4 MiB") << 1 << loader << "5300-000025-240.000"
                                   << "" << 0x400000u << 2 << 1 << 3 << 0u;
    QTest::newRow("code 1, 2 MiB") << 1 << loader << "5300-000025-240.000"
                                   << "" << 0x200000u << 2 << 1 << 1 << 0u;
    QTest::newRow("code 1, 2 MiB, rev 450") << 1 << loader << "5300-000025-240.000"
                                            << "6400-000100-450.000" << 0x200000u << 2 << 1 << 2 << 0u;
    QTest::newRow("code 1, 1 MiB") << 1 << loader << "5300-000025-240.000"
                                   << "" << 0x100000u << 2 << 1 << 0 << 0u;
    QTest::newRow("code 1, loader 239 not asked") << 1 << loader << "5300-000025-238.000"
                                                  << "" << 0x400000u << 2 << 1 << 0 << 0u;
    // A Kelm5 of newer hardware at revision 600 has the 4 MiB SPI flash.
    QTest::newRow("revision 600") << 9 << app << ""
                                  << "6400-000370-600.000" << 0u << 1 << 9 << -1 << 0x400000u;
    QTest::newRow("revision 100") << 9 << app << ""
                                  << "6400-000370-100.000" << 0u << 1 << 9 << -1 << 0x800000u;
}

void TestKelmDevice::versionRead()
{
    QFETCH(int, code);
    QFETCH(int, mode);
    QFETCH(QString, running);
    QFETCH(QString, hardware);
    QFETCH(uint, flash);
    QFETCH(int, runState);
    QFETCH(int, deviceType);
    QFETCH(int, flashSizeIndex);
    QFETCH(uint, spiSize);

    MonitorsOnBus on;
    sim::Config config = sim::Config::forDeviceType(uint8_t(code), sim::kTestKey, "430012345");
    const auto m = sim::Monitor::Mode(mode);
    if (!running.isEmpty()) {
        std::string& target =
            m == sim::Monitor::Mode::Application
                ? config.fwVersion
                : (m == sim::Monitor::Mode::Loader ? config.loaderVersion : config.loaderUpdateVersion);
        target = running.toStdString();
    }
    if (!hardware.isEmpty())
        config.hwVersion = hardware.toStdString();
    if (flash)
        config.flashSize = flash;
    auto sim = MonitorsOnBus::monitor(config);
    sim->setMode(m);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    QCOMPARE(int(monitor->runState), runState);
    QCOMPARE(int(monitor->deviceType), deviceType);
    QCOMPARE(monitor->serialNumber, QStringLiteral("430012345"));
    QCOMPARE(monitor->hardwareVersion, QString::fromStdString(config.hwVersion));
    if (flashSizeIndex >= 0) {
        QCOMPARE(int(monitor->flashSizeIndex), flashSizeIndex);
        if (flashSizeIndex > 0 || flash == 0x100000 || deviceType == 4)
            QCOMPARE(monitor->flashSize, flash);
    }
    if (spiSize) {
        QCOMPARE(monitor->spiSize, spiSize);
        QCOMPARE(monitor->spiLogArea.address, spiSize - 0x4000);
        QCOMPARE(monitor->userStaticArea.address, spiSize - 0x6000);
    }
    if (runState == 1) {
        QCOMPARE(monitor->firmwareMajor,
                 UINT16_T(QString::fromStdString(config.fwVersion).mid(12, 3).toUInt()));
        QCOMPARE(monitor->loaderVersion, QString::fromStdString(config.loaderVersion));
        QCOMPARE(monitor->loaderMinor, UINT16_T(2));
    }
    QVERIFY(monitor->maxReportSize > 0);
}

// The loader cannot tell the machine form: a ski monitor stays ski in its loader.
void TestKelmDevice::skiFormSurvivesTheLoader()
{
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(5);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    QCOMPARE(monitor->deviceType, UINT8_T(5));
    QSignalSpy discovered(&on.group, &KelmGroup::kelmDiscovered);
    QVERIFY(monitor->startLoader());
    QCOMPARE(MonitorsOnBus::waitDiscovered(discovered), monitor);
    QCOMPARE(monitor->runState, UINT8_T(KelmDevice::RunStateLoader));
    QCOMPARE(monitor->deviceType, UINT8_T(5));
}

void TestKelmDevice::repeatedReadEmitsNothing()
{
    MonitorsOnBus on;
    KelmDevice* monitor = on.attach(MonitorsOnBus::monitor(12));
    QVERIFY(monitor);
    QSignalSpy state(monitor, &KelmDevice::deviceStateChanged);
    QSignalSpy update(monitor, &KelmDevice::deviceUpdateStateChanged);
    QVERIFY(monitor->getVersion());
    QVERIFY(monitor->getVersion());
    QCOMPARE(state.count(), 0);
    QCOMPARE(update.count(), 0);
    QVERIFY(!monitor->versionBusy);
}

// The monitor leaves in the middle of a version read (in its loader, where the read asks
// the monitor itself): the read ends, the detach reports it once, and a detached monitor's
// read fails without a report.
void TestKelmDevice::unplugDuringVersionRead()
{
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(4);
    sim->setMode(sim::Monitor::Mode::Loader);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    const UINT16_T unit = monitor->unitId;
    QSignalSpy own(monitor, &KelmDevice::deviceStateChanged);
    QSignalSpy group(&on.group, &KelmGroup::kelmDeviceStateChanged);
    sim->injectFault(sim::Fault::Unplug);
    monitor->getVersion();
    QVERIFY(!monitor->versionBusy);
    QVERIFY(group.wait(3000));
    QCOMPARE(group.takeFirst(), (QVariantList{unit, false, UINT16_T(0)}));
    QCOMPARE(monitor->unitId, KelmDevice::kNoUnit);
    QVERIFY(!monitor->getVersion());
    QCOMPARE(own.count(), 0);
    QCOMPARE(on.group.deviceCount, UINT16_T(0));
}

// Firmware 22 before version 060 is refused after the firmware-version command, with no
// further command.
void TestKelmDevice::handshakeVersionGate()
{
    MonitorsOnBus on;
    sim::Config config = sim::Config::forDeviceType(1, sim::kTestKey, "430012345");
    config.fwVersion = "5300-000022-059.000";
    auto sim = MonitorsOnBus::monitor(config);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    QVERIFY(!monitor->authenticated);
    sim->clearLog();
    TKKelm3_PRODUCT_CONFIG_STRUCT product{};
    QCOMPARE(Kelm3Auth_unlock(monitor->unitId, &product), INT16_T(TKCOM_DEVICE_NOT_FOUND_ERR));
    const auto log = sim->log();
    QCOMPARE(csafeCount(log), 2);
    QCOMPARE(sim::csafeCommands(log, 0x76, 0xE1).size(), size_t(1));
    QCOMPARE(sim::csafeCommands(log, 0x7E, 0x80).size(), size_t(1));
}

void TestKelmDevice::handshakeConfigurationByVersion_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("configRead");
    QTest::newRow("22 v060") << "5300-000022-060.000" << false;
    QTest::newRow("22 v061") << "5300-000022-061.000" << false;
    QTest::newRow("22 v062") << "5300-000022-062.000" << true;
    QTest::newRow("23") << "5300-000023-001.000" << true;
}

void TestKelmDevice::handshakeConfigurationByVersion()
{
    QFETCH(QString, firmware);
    QFETCH(bool, configRead);
    MonitorsOnBus on;
    sim::Config config = sim::Config::forDeviceType(1, sim::kTestKey, "430012345");
    config.fwVersion = firmware.toStdString();
    config.productConfig[1] = 123;
    auto sim = MonitorsOnBus::monitor(config);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    sim->clearLog();
    monitor->productConfig = {};
    QVERIFY(monitor->reset());
    QVERIFY(monitor->authenticated);
    QCOMPARE(sim::csafeCommands(sim->log(), 0x76, 0x1A).size(), size_t(1));
    QCOMPARE(sim::csafeCommands(sim->log(), 0x7E, 0x9A).size(), size_t(configRead ? 1 : 0));
    QCOMPARE(monitor->productConfig.field2, UINT16_T(configRead ? 123 : 0));
}

// A monitor that does not accept the answer (another key) refuses with -10188 although the
// command itself went through; the monitor then counts as neither set up nor answering.
void TestKelmDevice::handshakeRefused()
{
    MonitorsOnBus on;
    sim::Config config = sim::Config::forDeviceType(3, sim::kTestKey, "430012345");
    config.key[0] ^= 1;
    auto sim = MonitorsOnBus::monitor(config);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    QVERIFY(!monitor->authenticated);
    QVERIFY(!monitor->reset());
    QCOMPARE(monitor->lastError, INT16_T(TKCSAFE_AUTHENTICATION_FAILED));
    QVERIFY(!monitor->communicating && !monitor->screenStateSupported && !monitor->operationInProgress);
    QCOMPARE(on.group.deviceCount, UINT16_T(1)); // a first attach ends with a count of 1
}

void TestKelmDevice::capabilityFlags_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("revision"); // second configuration field
    QTest::addColumn<int>("hardware"); // sixth configuration field
    QTest::addColumn<bool>("screenState");
    QTest::addColumn<bool>("firmware");
    QTest::addColumn<bool>("capture");
    QTest::newRow("code 1, 88/10") << 1 << 88 << 10 << true << false << false;
    QTest::newRow("code 1, 89/10") << 1 << 89 << 10 << true << true << false;
    QTest::newRow("code 1, 100/10") << 1 << 100 << 10 << true << true << true;
    QTest::newRow("code 0, 87/63") << 0 << 87 << 63 << false << false << false;
    QTest::newRow("code 0, 0/64") << 0 << 0 << 64 << true << true << false;
    QTest::newRow("code 2, 0/0") << 2 << 0 << 0 << true << true << false;
    QTest::newRow("code 2, 303/0") << 2 << 303 << 0 << true << true << true;
    QTest::newRow("code 5, 19/0") << 5 << 19 << 0 << true << true << true;
    QTest::newRow("Kelm4 defaults") << 3 << 0 << 0 << true << true << true;
}

void TestKelmDevice::capabilityFlags()
{
    QFETCH(int, code);
    QFETCH(int, revision);
    QFETCH(int, hardware);
    QFETCH(bool, screenState);
    QFETCH(bool, firmware);
    QFETCH(bool, capture);
    MonitorsOnBus on;
    sim::Config config = sim::Config::forDeviceType(uint8_t(code), sim::kTestKey, "430012345");
    config.productConfig[1] = uint16_t(revision);
    config.productConfig[5] = uint16_t(hardware);
    KelmDevice* monitor = on.attach(MonitorsOnBus::monitor(config));
    QVERIFY(monitor);
    QVERIFY(monitor->authenticated);
    QCOMPARE(monitor->screenStateSupported, screenState);
    QCOMPARE(monitor->firmwareSupported, firmware);
    QCOMPARE(monitor->screenCaptureSupported, capture);
}

void TestKelmDevice::dateTime_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("afternoon");
    QTest::newRow("00:30") << QTime(0, 30) << 12 << 0;
    QTest::newRow("11:59") << QTime(11, 59) << 11 << 0;
    QTest::newRow("12:05") << QTime(12, 5) << 12 << 1;
    QTest::newRow("23:59") << QTime(23, 59) << 11 << 1;
}

void TestKelmDevice::dateTime()
{
    QFETCH(QTime, time);
    QFETCH(int, hour);
    QFETCH(int, afternoon);
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(3);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    sim->clearLog();
    QVERIFY(monitor->setDateTime(QDateTime(QDate(2024, 11, 28), time)));
    const auto sent = sim::csafeCommands(sim->log(), 0x76, 0x22);
    QCOMPARE(sent.size(), size_t(1));
    // Hour, minute, afternoon flag, month, day, then the full year most significant byte
    // first (as every multi-byte field of the maker's wrapped commands).
    const std::vector<uint8_t> expected = {
        uint8_t(hour), uint8_t(time.minute()), uint8_t(afternoon), 11, 28, 2024 >> 8, 2024 & 0xFF};
    QCOMPARE(sent[0], expected);

    // After a firmware update the next handshake sets the clock and shows the main screen.
    sim->clearLog();
    monitor->dateTimePending = true;
    QVERIFY(monitor->reset());
    QVERIFY(!monitor->dateTimePending);
    QCOMPARE(sim::csafeCommands(sim->log(), 0x76, 0x22).size(), size_t(1));
    QCOMPARE(screenStates(*sim), QList<int>{6});
}

void TestKelmDevice::language()
{
    Durations::setOverride(QStringLiteral("monitorDisplayRefresh"), 10);
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(3);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    sim->clearLog();
    QVERIFY(!monitor->setLanguage(20));
    QCOMPARE(csafeCount(sim->log()), 0);
    QVERIFY(monitor->setLanguage(19));
    QCOMPARE(sim->language(), uint8_t(19));
    QCOMPARE(screenStates(*sim), QList<int>{6});
    // The display is redrawn a moment later.
    QTRY_COMPARE(screenStates(*sim), (QList<int>{6, 255}));
    uchar language = 0;
    QVERIFY(monitor->getLanguage(&language));
    QCOMPARE(language, uchar(19));
}

void TestKelmDevice::cardStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("inserted");
    QTest::addColumn<bool>("accessible");
    QTest::newRow("1") << 1 << true << true;
    QTest::newRow("254") << 254 << true << true;
    QTest::newRow("252") << 252 << true << false;
    QTest::newRow("253") << 253 << true << false;
    QTest::newRow("255") << 255 << true << false;
    QTest::newRow("0") << 0 << false << false;
    QTest::newRow("2") << 2 << false << false;
}

void TestKelmDevice::cardStates()
{
    QFETCH(int, state);
    QFETCH(bool, inserted);
    QFETCH(bool, accessible);
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(3);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    sim->setCardState(uint8_t(state));
    QSignalSpy card(monitor, &KelmDevice::cardStateChanged);
    QCOMPARE(monitor->isCardInserted(), inserted);
    QCOMPARE(monitor->cardState, UINT8_T(state));
    QCOMPARE(card.count(), state == 0 ? 0 : 1);
    QCOMPARE(monitor->isCardAccessible(), accessible);
    QVERIFY(!monitor->operationInProgress);
    QCOMPARE(monitor->isCardInserted(), inserted);
    QCOMPARE(card.count(), state == 0 ? 0 : 1);
}

// A probe refused at once (monitor not set up, or busy) leaves the next probe free to run.
void TestKelmDevice::probeRefusalReleasesTheProbe()
{
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(3);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    monitor->authenticated = false;
    QVERIFY(!monitor->isCardAccessible());
    monitor->authenticated = true;
    monitor->operationInProgress = true;
    QVERIFY(!monitor->isCardAccessible());
    monitor->operationInProgress = false;
    QVERIFY(monitor->isCardAccessible());
}

// A transfer that sets the monitor up first keeps its busy flag through the handshake, so
// that the poll cannot step in for the rest of the transfer.
void TestKelmDevice::handshakeKeepsTheCallersGuard()
{
    MonitorsOnBus on;
    KelmDevice* monitor = on.attach(MonitorsOnBus::monitor(3));
    QVERIFY(monitor);
    monitor->operationInProgress = true;
    QVERIFY(monitor->reset());
    QVERIFY(monitor->operationInProgress);
    monitor->operationInProgress = false;
    QVERIFY(monitor->reset());
    QVERIFY(!monitor->operationInProgress);
}

void TestKelmDevice::readWholeCard_data()
{
    QTest::addColumn<int>("sizeCode");
    QTest::addColumn<int>("size");
    QTest::newRow("32 KiB") << 1 << 32768;
    QTest::newRow("16 KiB") << 0 << 16384;
}

// The card's own header gives its size; the read fills the buffer with the whole card and
// shows its progress over the blocks after the probe.
void TestKelmDevice::readWholeCard()
{
    QFETCH(int, sizeCode);
    QFETCH(int, size);
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(3);
    const auto card = cardImage(uint8_t(sizeCode), size_t(size));
    sim->insertCard(card);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    sim->clearLog();
    QByteArray data;
    DialogWatch watch(false);
    QVERIFY(monitor->readCard(nullptr, data, 0));
    QCOMPARE(data, bytes(card));
    QCOMPARE(monitor->bytesRead, UINT32_T(size));
    QCOMPARE(monitor->cardSize, UINT32_T(size));
    QCOMPARE(watch.maximum, size / 64 - 1);
    QVERIFY(watch.shown);
    QCOMPARE(watch.label, QStringLiteral("Reading Quillet..."));
    QCOMPARE(screenStates(*sim), (QList<int>{7, 6}));
    QVERIFY(!monitor->operationInProgress);
}

// Size 100: the probe brings bytes 0 to 127, no whole block follows, the rest is one read
// of 36 bytes at 64; no dialog for so few blocks.
void TestKelmDevice::readShortCard()
{
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(3);
    const auto card = cardImage(1, 32768);
    sim->insertCard(card);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    sim->clearLog();
    QByteArray data;
    DialogWatch watch(false);
    QVERIFY(monitor->readCard(nullptr, data, 100));
    QCOMPARE(data, bytes(card).left(100));
    QCOMPARE(monitor->bytesRead, UINT32_T(36));
    const auto reads = sim::csafeCommands(sim->log(), 0x7F, 0x69);
    QCOMPARE(reads.size(), size_t(3));
    QCOMPARE(reads.back(), (std::vector<uint8_t>{0, 0, 0, 64, 36}));
    QVERIFY(!watch.shown);
}

void TestKelmDevice::readDialogThreshold_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("maximum"); // -1: no dialog
    QTest::newRow("320 bytes, range 4") << 320 << -1;
    QTest::newRow("447 bytes, range 5") << 447 << -1;
    QTest::newRow("448 bytes, range 6") << 448 << 6;
}

// Only a read whose progress range reaches 6 shows a dialog; a shorter one shows none, not
// even for a moment while its blocks arrive.
void TestKelmDevice::readDialogThreshold()
{
    QFETCH(int, size);
    QFETCH(int, maximum);
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(3);
    const auto card = cardImage(1, 32768);
    sim->insertCard(card);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    QByteArray data;
    DialogWatch watch(false);
    QVERIFY(monitor->readCard(nullptr, data, uint(size)));
    QCOMPARE(data, bytes(card).left(size));
    QCOMPARE(watch.shown, maximum >= 0);
    QCOMPARE(watch.maximum, maximum);
}

void TestKelmDevice::writeScreenStatesAndReadBack_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("states");
    QTest::newRow("128 at 0") << 0 << 128 << QList<int>{8};
    QTest::newRow("1000 at 0") << 0 << 1000 << QList<int>{};
    QTest::newRow("1001 at 0") << 0 << 1001 << QList<int>{7, 8};
    QTest::newRow("4100 at 1024") << 1024 << 4100 << QList<int>{7, 8};
    QTest::newRow("to the last byte") << 32768 - 200 << 200 << QList<int>{};
}

void TestKelmDevice::writeScreenStatesAndReadBack()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QList<int>, states);
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(3);
    const auto card = cardImage(1, 32768);
    sim->insertCard(card);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);

    // New contents that keep the card's header where the write covers it.
    QByteArray data(length, 0);
    for (int i = 0; i < length; ++i)
        data[i] = char(start + i < 128 ? card[size_t(start + i)] : (i * 31 + 7));
    sim->clearLog();
    QVERIFY(monitor->writeCard(nullptr, data, uint(start), 0));
    QCOMPARE(screenStates(*sim), states);
    QCOMPARE(monitor->bytesWritten, UINT32_T(start + length));
    QByteArray expected = bytes(card);
    expected.replace(start, length, data);
    QCOMPARE(bytes(sim->card()), expected);

    QByteArray readBack;
    QVERIFY(monitor->readCard(nullptr, readBack, 0));
    QCOMPARE(readBack, expected);
}

void TestKelmDevice::writeOutOfRangeSendsNothing_data()
{
    QTest::addColumn<int>("sizeCode"); // -1: a header that does not validate
    QTest::addColumn<int>("cardBytes");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::newRow("past the end of 32 KiB") << 1 << 32768 << 32768 - 64 << 128;
    QTest::newRow("longer than 32 KiB") << 1 << 32768 << 0 << 32769;
    QTest::newRow("past the end of 16 KiB") << 0 << 16384 << 16384 - 64 << 128;
    QTest::newRow("unvalidated, above 16 KiB") << -1 << 32768 << 0 << 16385;
    QTest::newRow("unvalidated, start past 16 KiB") << -1 << 32768 << 16384 << 64;
}

// A write must lie wholly on the card: start and length within the card's validated size,
// and within 16 KiB when the card's header does not tell its size.
void TestKelmDevice::writeOutOfRangeSendsNothing()
{
    QFETCH(int, sizeCode);
    QFETCH(int, cardBytes);
    QFETCH(int, start);
    QFETCH(int, length);
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(3);
    auto card = cardImage(uint8_t(std::max(sizeCode, 0)), size_t(cardBytes));
    if (sizeCode < 0)
        std::fill(card.begin(), card.begin() + 48, 0x5A);
    sim->insertCard(card);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    sim->clearLog();
    QByteArray data(length, char(0x11));
    QVERIFY(!monitor->writeCard(nullptr, data, uint(start), 0));
    QCOMPARE(monitor->lastError, INT16_T(TKQUILLET_INVALID_READER_ADDRESS));
    QCOMPARE(monitor->errorText(), QStringLiteral("Invalid card reader address."));
    QVERIFY(sim::csafeCommands(sim->log(), 0x77, 0x34).empty());
    QCOMPARE(sim->card(), card);
    QVERIFY(!monitor->operationInProgress);
}

// A card whose header is broken may still be written whole from an image that carries a
// valid header: the image tells the size.
void TestKelmDevice::writeUnvalidatedCardWithValidImage()
{
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(3);
    std::vector<uint8_t> broken(32768, 0x5A);
    sim->insertCard(broken);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    QByteArray image = bytes(cardImage(1, 32768));
    QVERIFY(monitor->writeCard(nullptr, image, 0, 0));
    QCOMPARE(bytes(sim->card()), image);
}

void TestKelmDevice::cancelRead()
{
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(3);
    sim->insertCard(cardImage(1, 32768));
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    QByteArray data;
    DialogWatch watch(true);
    QVERIFY(!monitor->readCard(nullptr, data, 0));
    QCOMPARE(monitor->lastError, INT16_T(KelmDevice::kCancelled));
    QCOMPARE(monitor->errorText(), QStringLiteral("No further information."));
    QVERIFY(monitor->bytesRead < 32768);
    QVERIFY(!monitor->operationInProgress);
}

QTEST_MAIN(TestKelmDevice)
#include "tst_kelmdevice.moc"
