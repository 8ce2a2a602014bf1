// The monitor group on the simulated USB bus: monitors attach as objects of their
// generation and device type code, come back as the same object after a mode switch, and
// are polled; foreign and unknown devices make no monitor.

#include "QsLog.h"
#include "QsLogDest.h"
#include "devicesfixture.h"
#include "kelm3device.h"
#include "kelm4device.h"
#include "kelm5device.h"
#include "tkcmdsetusb.h"
#include "tkmessages.h"

#include <QPointer>
#include <QScopeGuard>
#include <QtTest>

namespace {

// Records the group's reports of monitors, in the order they were emitted.
class GroupRecorder
{
public:
    explicit GroupRecorder(KelmGroup* group)
    {
        QObject::connect(group, &KelmGroup::kelmDeviceStateChanged, &m_context,
                         [this](UINT16_T, bool communicating, UINT16_T error) {
                             lines << QStringLiteral("state %1 %2").arg(communicating).arg(qint16(error));
                         });
        QObject::connect(group, &KelmGroup::kelmDiscovered, &m_context, [this](UINT16_T count, KelmDevice*) {
            lines << QStringLiteral("discovered %1").arg(count);
        });
        QObject::connect(group, &KelmGroup::deviceTypeSettingsChanged, &m_context,
                         [this](UINT8_T code) { lines << QStringLiteral("type %1").arg(code); });
        QObject::connect(group, &KelmGroup::kelmCardStateChanged, &m_context,
                         [this](UINT16_T, bool inserted, UINT8_T state) {
                             lines << QStringLiteral("card %1 %2").arg(inserted).arg(state);
                         });
        QObject::connect(group, &KelmGroup::usbDeviceConnectionStateChange, &m_context,
                         [this](bool attached, QString product, QString) {
                             lines << QStringLiteral("usb %1 %2").arg(attached).arg(product);
                         });
    }
    QStringList lines;

private:
    QObject m_context;
};

// Receives the log's lines through the logger's slot destination.
class LogLines : public QObject
{
    Q_OBJECT
public:
    QStringList lines;
public slots:
    void take(const QString& message, int) { lines << message; }
};

void poll(KelmGroup& group)
{
    QMetaObject::invokeMethod(&group, "checkKelmStatus", Qt::DirectConnection);
}

} // namespace

class TestKelmGroup : public QObject
{
    Q_OBJECT

private slots:
    void init() { Durations::setOverride(QStringLiteral("driveScanAfterAttach"), 10); }
    void cleanup() { Durations::reset(); }

    void attachByProduct_data();
    void attachByProduct();
    void kelm5CodeByProductId_data();
    void kelm5CodeByProductId();
    void ignoredDevicesMakeNoMonitor();
    void detachTwice();
    void loaderSwitchKeepsTheObject_data();
    void loaderSwitchKeepsTheObject();
    void forceMatchDuringUpdate_data();
    void forceMatchDuringUpdate();
    void pollReportsCardsAndTypes();
    void pollLeavesLoaderCardsAlone();
    void callbacksAskedBeforeTheLibraryRuns_data();
    void callbacksAskedBeforeTheLibraryRuns();
    void discoverForgetsEveryMonitor_data();
    void discoverForgetsEveryMonitor();
    void nestedDiscoverReturnsAtOnce();
    void discoverWaitsForARunningTransfer();
    void asyncCardStateReachesTheLog();
};

void TestKelmGroup::attachByProduct_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("className");
    for (int code = 0; code <= 23; ++code) {
        const char* cls =
            code <= 2 || code == 5 ? "Kelm3Device" : (code <= 6 ? "Kelm4Device" : "Kelm5Device");
        QTest::addRow("code %d", code) << code << QString::fromLatin1(cls);
    }
}

// Product string and product id choose the class and first code; the version read settles
// the code from the hardware part number and the firmware number. The monitor's own state
// report comes before the group's discovery and type reports.
void TestKelmGroup::attachByProduct()
{
    QFETCH(int, code);
    QFETCH(QString, className);
    MonitorsOnBus on;
    QVERIFY(on.ready);
    GroupRecorder recorder(&on.group);
    KelmDevice* monitor = on.attach(MonitorsOnBus::monitor(uint8_t(code)));
    QVERIFY(monitor);
    QCOMPARE(QString::fromLatin1(monitor->metaObject()->className()), className);
    QCOMPARE(int(monitor->deviceType), code);
    QCOMPARE(monitor->runState, UINT8_T(KelmDevice::RunStateApplication));
    QVERIFY(monitor->authenticated);
    QVERIFY(monitor->attached);
    QCOMPARE(monitor->serialNumber, QStringLiteral("430012345"));
    QCOMPARE(recorder.lines, (QStringList{"state 1 0", "discovered 1", QStringLiteral("type %1").arg(code)}));
    QCOMPARE(on.group.monitors.size(), qsizetype(1));
}

void TestKelmGroup::kelm5CodeByProductId_data()
{
    QTest::addColumn<int>("productId");
    QTest::addColumn<int>("code");
    for (int id : {0, 13, 14, 18, 37, 103})
        QTest::addRow("id %d", id) << id << 7;
    QTest::newRow("ski v3 loader id 36") << 36 << 13;
    QTest::newRow("ski v4 loader id 56") << 56 << 16;
    QTest::newRow("v2 rower 10") << 10 << 9;
    QTest::newRow("v6 bike update 102") << 102 << 23;
}

void TestKelmGroup::kelm5CodeByProductId()
{
    QFETCH(int, productId);
    QFETCH(int, code);
    QCOMPARE(int(KelmGroup::kelm5DeviceTypeForProductId(ushort(productId))), code);
}

// A lower-case maker name, an unknown product of the maker and another maker's device make
// no monitor object; only the foreign device is reported, as such.
void TestKelmGroup::ignoredDevicesMakeNoMonitor()
{
    MonitorsOnBus on;
    GroupRecorder recorder(&on.group);
    sim::Config lower = sim::Config::forDeviceType(3, sim::kTestKey, "1");
    lower.product = "velmarix Kelm Monitor 4 (Kelm4)";
    on.bus.plug(MonitorsOnBus::monitor(lower));
    sim::Config unknown = sim::Config::forDeviceType(3, sim::kTestKey, "2");
    unknown.product = "Velmarix Rowing Display";
    on.bus.plug(MonitorsOnBus::monitor(unknown));
    on.bus.plugForeign("Acme Keyboard", 0x046D, 0x55, false);
    // Events are handled in order: once the real monitor is reported, the others were seen.
    QVERIFY(on.attach(MonitorsOnBus::monitor(3, "3")));
    QCOMPARE(on.group.monitors.size(), qsizetype(1));
    QCOMPARE(recorder.lines, (QStringList{"usb 1 Acme Keyboard", "state 1 0", "discovered 1", "type 3"}));
}

// A second detach of a unit finds no monitor and reports nothing; the count stays at 0.
void TestKelmGroup::detachTwice()
{
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(3);
    QSignalSpy discovered(&on.group, &KelmGroup::kelmDiscovered);
    const std::string path = on.bus.plug(sim);
    KelmDevice* monitor = MonitorsOnBus::waitDiscovered(discovered);
    QVERIFY(monitor);
    const UINT16_T unit = monitor->unitId;
    QCOMPARE(on.group.deviceCount, UINT16_T(1));

    QSignalSpy state(&on.group, &KelmGroup::kelmDeviceStateChanged);
    on.bus.unplug(path);
    QVERIFY(state.wait(3000));
    QCOMPARE(state.takeFirst(), (QVariantList{unit, false, UINT16_T(0)}));
    QCOMPARE(monitor->unitId, KelmDevice::kNoUnit);
    QCOMPARE(monitor->runState, UINT8_T(0));
    QVERIFY(!monitor->attached && !monitor->communicating && !monitor->authenticated);
    QCOMPARE(on.group.deviceCount, UINT16_T(0));

    on.group.deviceEventAction(unit, 2, QString::fromStdString(sim->config().product),
                               QStringLiteral("430012345"), sim->config().productId);
    QCOMPARE(state.count(), 0);
    QCOMPARE(on.group.deviceCount, UINT16_T(0));
    QCOMPARE(on.group.monitors.size(), qsizetype(1));
}

void TestKelmGroup::loaderSwitchKeepsTheObject_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QList<int>>("loaderFeatures");
    // Newer hardware: feature 4, sent twice by firmware 300.000 and older.
    QTest::newRow("300.000") << "5300-000118-300.000" << QList<int>{4, 4};
    QTest::newRow("300.001") << "5300-000118-300.001" << QList<int>{4};
}

// To the loader and back: the monitor leaves USB and comes back under its loader's product
// id; the group finds it by serial number as the same object with its new unit.
void TestKelmGroup::loaderSwitchKeepsTheObject()
{
    QFETCH(QString, firmware);
    QFETCH(QList<int>, loaderFeatures);
    MonitorsOnBus on;
    sim::Config config = sim::Config::forDeviceType(4, sim::kTestKey, "430012345");
    config.fwVersion = firmware.toStdString();
    auto sim = MonitorsOnBus::monitor(config);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    QVERIFY(monitor->newHardware);

    QSignalSpy discovered(&on.group, &KelmGroup::kelmDiscovered);
    QSignalSpy state(&on.group, &KelmGroup::kelmDeviceStateChanged);
    sim->clearLog();
    QVERIFY(monitor->startLoader());
    QCOMPARE(MonitorsOnBus::waitDiscovered(discovered), monitor);
    QList<int> sent;
    for (uint16_t f : sim::featureReports(sim->log()))
        sent << f;
    QCOMPARE(sent, loaderFeatures);
    QCOMPARE(monitor->runState, UINT8_T(KelmDevice::RunStateLoader));
    QVERIFY(monitor->unitId != KelmDevice::kNoUnit);
    QVERIFY(monitor->attached && monitor->communicating);
    QCOMPARE(monitor->usbProductId, sim->config().loaderProductId);
    QVERIFY(state.count() >= 1);
    QCOMPARE(state.first().at(1).toBool(), false);

    QVERIFY(monitor->startApp());
    QCOMPARE(MonitorsOnBus::waitDiscovered(discovered), monitor);
    QCOMPARE(monitor->runState, UINT8_T(KelmDevice::RunStateApplication));
    QVERIFY(monitor->authenticated);
    QCOMPARE(on.group.monitors.size(), qsizetype(1));
    QCOMPARE(on.group.deviceCount, UINT16_T(1));
}

void TestKelmGroup::forceMatchDuringUpdate_data()
{
    QTest::addColumn<int>("updateStep");
    QTest::addColumn<QString>("returningSerial");
    QTest::addColumn<bool>("otherDetachedMonitor");
    QTest::addColumn<bool>("sameObject");
    QTest::newRow("update, no serial") << 1 << "" << false << true;
    QTest::newRow("update, another serial") << 1 << "777000111" << false << false;
    QTest::newRow("no update, no serial") << 0 << "" << false << false;
    QTest::newRow("update, two candidates") << 1 << "" << true << false;
}

// During an update the run's monitor may come back without a serial number; it is taken
// for the same monitor only when nothing else could be meant, and a serial number read from
// the device is never written over.
void TestKelmGroup::forceMatchDuringUpdate()
{
    QFETCH(int, updateStep);
    QFETCH(QString, returningSerial);
    QFETCH(bool, otherDetachedMonitor);
    QFETCH(bool, sameObject);
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(12, "430012345");
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    if (otherDetachedMonitor) {
        QSignalSpy discovered(&on.group, &KelmGroup::kelmDiscovered);
        const std::string path = on.bus.plug(MonitorsOnBus::monitor(12, "430099999"));
        QVERIFY(MonitorsOnBus::waitDiscovered(discovered));
        QSignalSpy state(&on.group, &KelmGroup::kelmDeviceStateChanged);
        on.bus.unplug(path);
        QVERIFY(state.wait(3000));
    }
    const qsizetype listed = on.group.monitors.size();
    on.group.firmwareUpdateStep = UINT8_T(updateStep);
    on.group.selectedDevice = monitor;

    QSignalSpy discovered(&on.group, &KelmGroup::kelmDiscovered);
    sim->setSerial(returningSerial.toStdString());
    QVERIFY(monitor->startLoader());
    KelmDevice* back = MonitorsOnBus::waitDiscovered(discovered);
    QVERIFY(back);
    QCOMPARE(back == monitor, sameObject);
    QCOMPARE(monitor->serialNumber, QStringLiteral("430012345"));
    QCOMPARE(on.group.monitors.size(), listed + (sameObject ? 0 : 1));
    if (!sameObject) {
        QCOMPARE(monitor->unitId, KelmDevice::kNoUnit);
        QCOMPARE(back->runState, UINT8_T(KelmDevice::RunStateLoader));
    }
}

// The poll asks a monitor in its application about its card and reports changes once; a
// new device type code is reported once.
void TestKelmGroup::pollReportsCardsAndTypes()
{
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(4);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    GroupRecorder recorder(&on.group);
    poll(on.group);
    QVERIFY(on.group.cardPresent);
    QCOMPARE(recorder.lines, (QStringList{"card 1 1", "type 4"}));
    QCOMPARE(on.group.lastDeviceType, UINT8_T(4));

    recorder.lines.clear();
    poll(on.group);
    QCOMPARE(recorder.lines, QStringList());

    sim->setCardPresent(false);
    poll(on.group);
    QVERIFY(!on.group.cardPresent);
    QCOMPARE(recorder.lines, (QStringList{"card 0 0"}));
}

void TestKelmGroup::pollLeavesLoaderCardsAlone()
{
    MonitorsOnBus on;
    sim::Config config = sim::Config::forDeviceType(3, sim::kTestKey, "430012345");
    auto sim = MonitorsOnBus::monitor(config);
    sim->setMode(sim::Monitor::Mode::Loader);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    QCOMPARE(monitor->runState, UINT8_T(KelmDevice::RunStateLoader));
    sim->clearLog();
    GroupRecorder recorder(&on.group);
    poll(on.group);
    QVERIFY(sim::csafeCommands(sim->log(), 0x7F, 0x90).empty());
    QCOMPARE(recorder.lines, QStringList());
    QCOMPARE(on.group.lastDeviceType, UINT8_T(3));
}

void TestKelmGroup::callbacksAskedBeforeTheLibraryRuns_data()
{
    QTest::addColumn<bool>("withdrawn");
    QTest::newRow("registered when the library starts") << false;
    QTest::newRow("withdrawn before it starts") << true;
}

// The window's start-up single shot that asks for the callbacks may come before the library runs
// (while the window still waits for the keyring): they are registered once it does, and a monitor
// that was plugged in meanwhile is announced then. Callbacks withdrawn meanwhile stay off.
void TestKelmGroup::callbacksAskedBeforeTheLibraryRuns()
{
    QFETCH(bool, withdrawn);
    sim::Bus bus;
    bus.install();
    tkcipher_set_authenkey(sim::kTestKey);
    KelmGroup group;
    const auto restore = qScopeGuard([&] {
        group.disableCallbacks();
        group.quitLibrary();
        sim::Bus::uninstall();
        tkcipher_set_authenkey(nullptr);
    });
    group.statusTimer->stop();
    QSignalSpy discovered(&group, &KelmGroup::kelmDiscovered);
    group.enableCallbacks();
    if (withdrawn)
        group.disableCallbacks();
    bus.plug(MonitorsOnBus::monitor(3));
    QVERIFY(group.initLibrary());
    KelmDevice* monitor = MonitorsOnBus::waitDiscovered(discovered, withdrawn ? 1000 : 5000);
    QCOMPARE(monitor != nullptr, !withdrawn);
}

void TestKelmGroup::discoverForgetsEveryMonitor_data()
{
    QTest::addColumn<bool>("libraryStopped");
    QTest::newRow("library running") << false;
    QTest::newRow("library stopped") << true;
}

// The explicit discovery deletes every listed monitor, and the library's discovery finds none
// to list instead: the group is left knowing no monitor, with a count of 0, and says nothing.
// A stopped library is started first.
void TestKelmGroup::discoverForgetsEveryMonitor()
{
    QFETCH(bool, libraryStopped);
    MonitorsOnBus on;
    auto kelm4 = MonitorsOnBus::monitor(3, "430011111");
    auto kelm5 = MonitorsOnBus::monitor(12, "430022222");
    const QPointer<KelmDevice> first = on.attach(kelm4);
    const QPointer<KelmDevice> second = on.attach(kelm5);
    QVERIFY(first && second);
    on.group.selectedDevice = first;
    QCOMPARE(on.group.deviceCount, UINT16_T(1));
    if (libraryStopped) {
        QVERIFY(on.group.quitLibrary());
        QVERIFY(!on.group.libraryReady);
    }
    GroupRecorder recorder(&on.group);

    QCOMPARE(on.group.discover(), UINT16_T(0));
    QVERIFY(on.group.libraryReady);
    QVERIFY(first.isNull() && second.isNull());
    QVERIFY(on.group.monitors.isEmpty());
    QCOMPARE(on.group.selectedDevice, nullptr);
    QCOMPARE(on.group.deviceCount, UINT16_T(0));
    QCOMPARE(on.group.lastError, INT16_T(TKDDI_NOT_IMPLEMENTED_ERR));
    QVERIFY(!on.group.discovering);
    QCOMPARE(recorder.lines, QStringList());

    // Forgotten: the poll asks the monitors nothing.
    kelm4->clearLog();
    kelm5->clearLog();
    poll(on.group);
    QVERIFY(kelm4->log().empty() && kelm5->log().empty());
}

// A call made while a discovery runs (here from a slot of a monitor object being deleted)
// returns the count at once and deletes nothing.
void TestKelmGroup::nestedDiscoverReturnsAtOnce()
{
    MonitorsOnBus on;
    KelmDevice* first = on.attach(MonitorsOnBus::monitor(3, "430011111"));
    QVERIFY(first);
    QVERIFY(on.attach(MonitorsOnBus::monitor(1, "430022222")));
    int nestedCalls = 0;
    UINT16_T nestedAnswer = 99;
    connect(first, &QObject::destroyed, this, [&] {
        ++nestedCalls;
        nestedAnswer = on.group.discover();
    });

    QCOMPARE(on.group.discover(), UINT16_T(0));
    QCOMPARE(nestedCalls, 1);
    QCOMPARE(nestedAnswer, UINT16_T(1)); // the count as it stood, untouched
    QVERIFY(on.group.monitors.isEmpty());
    QVERIFY(!on.group.discovering);
}

// A discovery asked for while a card transfer lets events through leaves the monitor to the
// transfer, which runs to its end.
void TestKelmGroup::discoverWaitsForARunningTransfer()
{
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(3);
    const auto card = cardImage(1, 32768);
    sim->insertCard(card);
    const QPointer<KelmDevice> monitor = on.attach(sim);
    QVERIFY(monitor);

    int calls = 0;
    UINT16_T answer = 99;
    QTimer caller;
    caller.setInterval(0);
    connect(&caller, &QTimer::timeout, this, [&] {
        if (!monitor || !monitor->operationInProgress)
            return;
        caller.stop();
        ++calls;
        answer = on.group.discover();
    });
    caller.start();
    QByteArray data;
    QVERIFY(monitor->readCard(nullptr, data, 0));
    QCOMPARE(calls, 1);
    QCOMPARE(answer, UINT16_T(1));
    QVERIFY(monitor);
    QCOMPARE(on.group.monitors, QList<KelmDevice*>{monitor.data()});
    QCOMPARE(data, QByteArray(reinterpret_cast<const char*>(card.data()), qsizetype(card.size())));

    // Once the transfer is over, the discovery runs.
    QCOMPARE(on.group.discover(), UINT16_T(0));
    QVERIFY(monitor.isNull());
}

// The asynchronous card-state request, with the group's callback registered: the monitor's answer
// reaches ioEventAction on the group's thread, which writes it to the log.
void TestKelmGroup::asyncCardStateReachesTheLog()
{
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(3);
    sim->insertCard(cardImage(1, 32768));
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    UINT8_T state = 0;
    QCOMPARE(tkcmdsetCSAFE_get_quillet_state(monitor->unitId, &state), ERRCODE_T(0));
    // Nothing takes the answers: the library refuses the request.
    QCOMPARE(monitor->asyncCSafeGetQuilletState(), TKUSB_ASYNC_UNREGISTERED);

    LogLines log;
    QsLogging::Logger& logger = QsLogging::Logger::instance();
    const QsLogging::Level level = logger.loggingLevel();
    logger.setLoggingLevel(QsLogging::DebugLevel);
    QsLogging::DestinationPtr destination =
        QsLogging::DestinationFactory::MakeFunctorDestination(&log, SLOT(take(QString, int)));
    logger.addDestination(destination);
    QCOMPARE(tkcmdsetCSAFE_register_asyncio(&KelmGroup::asyncIOCallback), ERRCODE_T(0));
    QCOMPARE(tkcmdsetUSB_register_asyncio(tkcmdsetDDI_usb_asyncio, 1000, 1000, 1000), ERRCODE_T(0));
    auto restore = qScopeGuard([&] {
        tkcmdsetUSB_unregister_asyncio();
        tkcmdsetCSAFE_unregister_asyncio();
        logger.removeDestination(destination);
        logger.setLoggingLevel(level);
    });

    QSignalSpy io(&on.group, &KelmGroup::ioEvent);
    QCOMPARE(monitor->asyncCSafeGetQuilletState(), ERRCODE_T(0));
    const QString expected =
        QStringLiteral(",UI-DEBUG, CSAFE Async rsp = QList(127, 144, %1) Error = 0 ").arg(state);
    QTRY_VERIFY_WITH_TIMEOUT(!log.lines.filter(QStringLiteral("CSAFE Async rsp")).isEmpty(), 5000);
    const QStringList lines = log.lines.filter(QStringLiteral("CSAFE Async rsp"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().endsWith(expected), qPrintable(lines.first()));
    QCOMPARE(io.size(), 1);
    QCOMPARE(io.first().at(0).value<ushort>(), monitor->unitId);
    QCOMPARE(io.first().at(1).value<QList<quint32>>(), (QList<quint32>{0x7F, 0x90, state}));
    QCOMPARE(io.first().at(3).value<short>(), short(0));
    QCOMPARE(io.first().at(4).value<ushort>(), ushort(55));
}

QTEST_MAIN(TestKelmGroup)
#include "tst_kelmgroup.moc"
