// Update runs by cable of the older monitors on the simulated bus: S-record files made by
// srec_cat and objcopy, the pre-checks answered by the scripted prompt, the failure paths with
// shortened waits, and the report of a finished update to the HTTPS stand-in.
#include "durations.h"
#include "firmwareaccounts.h"
#include "firmwaresite.h"
#include "kelmfileversion.h"
#include "kelmfirmware.h"
#include "kelmrevision.h"
#include "kelmupdate.h"
#include "netstub.h"
#include "scriptedprompt.h"
#include "simfirmwarefiles.h"
#include "updatetestrig.h"
#include "updatewidget.h"

#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// A monitor with no card in its slot (an update refuses one with a card).
std::shared_ptr<sim::Monitor> emptySlot(std::shared_ptr<sim::Monitor> m)
{
    m->setCardPresent(false);
    return m;
}

// Firmware for the monitor of device type code `code` as the simulated monitor carries it.
simfw::OlderFirmware firmwareFor(uint8_t code, bool newerLoader, int appMinor = 20)
{
    return simfw::olderFirmware(simfw::olderConfig(code, sim::kTestKey), code, newerLoader, appMinor);
}

} // namespace

class TestKelmUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fullRun_data();
    void fullRun();
    void preChecks_data();
    void preChecks();
    void loaderNeverReturns();
    void wrongRunState_data();
    void wrongRunState();
    void reentrantReportIsDropped();
    void cancelLeavesNoLateTimeout_data();
    void cancelLeavesNoLateTimeout();
    void unplugWhileProgramming();
    void newLoaderFailsThenWatchdog();
    void readBackDiffersOutsideCrcRange();
    void monitorsReadTheCatalogueRecords();

private:
    Kelm_FILE_VERSION* record(uint8_t code, const simfw::OlderFirmware& fw, const QString& tool);
    KelmUpdate* makeUpdate() { return m_rig.makeUpdate(); }
    // Starts a prepared run and waits for its end; the done signals seen.
    QList<bool> runToEnd(KelmUpdate* update, KelmDevice* device, Kelm_FILE_VERSION* version, int ms = 20000,
                         const std::function<void()>& started = {});

    UpdateTestRig m_rig;
};

void TestKelmUpdate::initTestCase()
{
    QString error;
    QVERIFY2(m_rig.startStub(&error), qPrintable(error));
}

void TestKelmUpdate::init()
{
    QVERIFY(m_rig.init());
}

void TestKelmUpdate::cleanup()
{
    m_rig.cleanup();
}

Kelm_FILE_VERSION* TestKelmUpdate::record(uint8_t code, const simfw::OlderFirmware& fw, const QString& tool)
{
    auto r = std::make_unique<Kelm_FILE_VERSION>();
    const QString name = KelmDevice::getDeviceNameFromType(code);
    r->monitor = name;
    r->name = m_rig.dir.filePath(name + "_105.020.7z");
    r->version = 105.02f;
    const auto file = [&](const char* suffix, const simfw::Image& image) {
        auto f = std::make_unique<KelmFirmware>(m_rig.dir.filePath(name + suffix), code);
        f->setMemoryData(simfw::sRecords(image, m_rig.dir.path(), tool));
        KelmFirmware* raw = f.get();
        m_rig.files.push_back(std::move(f));
        return raw;
    };
    r->loader_file = file("_loader.s19", fw.loader);
    r->loader_app_file = file("_loaderapp.s19", fw.loaderApp);
    r->app_file = file("_app.s19", fw.app);
    r->font_file = file("_font.s19", fw.font);
    r->screen_file = file("_screen.s19", fw.screen);
    Kelm_FILE_VERSION* raw = r.get();
    m_rig.records.push_back(std::move(r));
    return raw;
}

QList<bool> TestKelmUpdate::runToEnd(KelmUpdate*, KelmDevice* device, Kelm_FILE_VERSION* version, int ms,
                                     const std::function<void()>& started)
{
    return m_rig.runToEnd(device, version, ms, 300, started);
}

// --- Full runs ---------------------------------------------------------------------------------------

void TestKelmUpdate::fullRun_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("newerLoader");
    QTest::addColumn<QString>("tool");
    QTest::newRow("Kelm4, same loader, srec_cat") << 3 << false << "srec_cat";
    QTest::newRow("Kelm4, newer loader, srec_cat") << 3 << true << "srec_cat";
    QTest::newRow("Kelm3, same loader, objcopy") << 1 << false << "objcopy";
    QTest::newRow("Kelm3, newer loader, srec_cat") << 1 << true << "srec_cat";
    QTest::newRow("Kelm4, same loader, objcopy") << 3 << false << "objcopy";
    QTest::newRow("Kelm3a, same loader, srec_cat") << 2 << false << "srec_cat";
    QTest::newRow("Kelm3a, newer loader, objcopy") << 2 << true << "objcopy";
}

void TestKelmUpdate::fullRun()
{
    QFETCH(int, code);
    QFETCH(bool, newerLoader);
    QFETCH(QString, tool);
    auto monitor = emptySlot(MonitorsOnBus::monitor(simfw::olderConfig(uint8_t(code), sim::kTestKey)));
    KelmDevice* device = m_rig.bus->attach(monitor);
    QVERIFY(device);
    const simfw::OlderFirmware fw = firmwareFor(uint8_t(code), newerLoader);
    Kelm_FILE_VERSION* version = record(uint8_t(code), fw, tool);
    KelmUpdate* update = makeUpdate();

    // The pie's steps only rise during a run.
    QList<int> steps;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (steps.isEmpty() || steps.last() != m_rig.pie.currentStep)
            steps << m_rig.pie.currentStep;
    });
    watch.start(1);

    const QList<bool> done = runToEnd(update, device, version);
    watch.stop();
    QCOMPARE(done, QList<bool>{true});
    QVERIFY2(m_rig.prompt->messages.isEmpty(), qPrintable(m_rig.prompt->messageTexts().join('\n')));
    QCOMPARE(int(update->updateState), 0);
    QCOMPARE(int(m_rig.bus->group.firmwareUpdateStep), 0);
    QCOMPARE(m_rig.status.text(), QString("<h3>Update Complete!</h3>"));
    for (int i = 1; i < steps.size(); ++i)
        QVERIFY2(steps[i] >= steps[i - 1] || steps[i] == 0, qPrintable(QString::number(steps[i])));

    // What the monitor's flash holds now is what the files said.
    const auto flashAt = [&](const simfw::Image& image) {
        std::vector<uint8_t> bytes;
        monitor->withMemory(
            [&](sim::MemoryModel& m) { bytes = m.flash(image.lowest, uint32_t(image.bytes.size())); });
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    };
    QCOMPARE(flashAt(fw.app), fw.app.bytes);
    QCOMPARE(flashAt(fw.screen), fw.screen.bytes);
    QCOMPARE(flashAt(fw.font), fw.font.bytes);
    if (newerLoader)
        QCOMPARE(flashAt(fw.loader), fw.loader.bytes);
    QCOMPARE(monitor->mode(), sim::Monitor::Mode::Application);

    // One report of the finished update.
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.stub.requests().size(), 1, 10000);
    const NetStubRequest report = m_rig.stub.requests().first();
    QCOMPARE(report.target, QString("/api/firmware/update"));
    const QJsonObject body = QJsonDocument::fromJson(report.body).object();
    QCOMPARE(body.value("file").toString(), QFileInfo(version->name).fileName());
    QCOMPARE(body.value("serial_number").toString(), QString("430012345"));
}

// --- Pre-checks ----------------------------------------------------------------------------------------

void TestKelmUpdate::preChecks_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("answer"); // QMessageBox button, or -1 for Escape
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("doneCount");
    QTest::addColumn<bool>("started");

    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    QTest::newRow("no monitor") << "no monitor" << 0 << "No connection to Kelm" << false << 1 << false;
    QTest::newRow("card in the slot") << "card" << 0 << "Please remove your Quillet" << false << 0 << false;
    QTest::newRow("same version, Yes") << "same" << yes << "reprogram the same version" << true << 0 << true;
    QTest::newRow("same version, No") << "same" << no << "reprogram the same version" << false << 1 << false;
    QTest::newRow("same version, Escape")
        << "same" << -1 << "reprogram the same version" << false << 1 << false;
    QTest::newRow("downgrade, Yes") << "older" << yes << "downgrade your" << true << 0 << true;
    QTest::newRow("downgrade, No") << "older" << no << "downgrade your" << false << 1 << false;
    QTest::newRow("downgrade, Escape") << "older" << -1 << "downgrade your" << false << 1 << false;
    QTest::newRow("serial with letters") << "serial" << 0 << "Invalid Serial Number 0" << true << 1 << false;
    QTest::newRow("files missing") << "missing" << 0 << "Unable to locate S Record Files." << false << 1
                                   << false;
    QTest::newRow("start off the sector table") << "offsector" << 0 << "Error -20205." << false << 1 << false;
    QTest::newRow("already in the loader") << "loader" << 0 << "" << true << 0 << true;
}

void TestKelmUpdate::preChecks()
{
    QFETCH(QString, setup);
    QFETCH(int, answer);
    QFETCH(QString, box);
    QFETCH(bool, result);
    QFETCH(int, doneCount);
    QFETCH(bool, started);

    sim::Config config =
        sim::Config::forDeviceType(3, sim::kTestKey, setup == "serial" ? "43A0012" : "430012345");
    auto monitor = emptySlot(MonitorsOnBus::monitor(config));
    if (setup == "card")
        monitor->insertCard(cardImage(0, 16384));
    if (setup == "loader")
        monitor->setMode(sim::Monitor::Mode::Loader);
    KelmDevice* device = setup == "no monitor" ? nullptr : m_rig.bus->attach(monitor);
    QVERIFY(setup == "no monitor" || device);

    // The monitor runs 105.015; the files say 105.020, 105.015 or 105.010.
    const int minor = setup == "same" ? 15 : setup == "older" ? 10 : 20;
    simfw::OlderFirmware fw = firmwareFor(3, false, minor);
    if (setup == "offsector") {
        fw.app.lowest += 0x1000; // inside a 64 KiB sector
        fw.app.bytes = simfw::image(fw.app.lowest, 0x9000, "5300-000118-105.000", 20, 0, false, 3);
    }
    Kelm_FILE_VERSION* version = record(3, fw, "srec_cat");
    if (setup == "missing")
        version->font_file->clearMemoryData();
    KelmUpdate* update = makeUpdate();
    // A monitor that does not answer the loader command in time must not matter here.
    Durations::setOverride(KelmUpdate::ModeSwitchWait, 60000);

    if (answer > 0)
        m_rig.prompt->answer(QMessageBox::StandardButton(answer));
    else if (answer < 0)
        m_rig.prompt->answers.enqueue(MessageAnswer{}); // Escape: the box's Escape button

    QSignalSpy done(update, &KelmUpdate::kelmUpdateDone);
    update->updateFirmware(&m_rig.bus->group, device, version, false);
    if (setup == "no monitor") {
        update->selectedDevice = nullptr;
        m_rig.bus->group.monitors.clear();
    }
    QCOMPARE(update->updateKelm3Command(false), result);
    QCOMPARE(done.size(), doneCount);
    if (doneCount)
        QCOMPARE(done.first().at(0).toBool(), false);

    if (box.isEmpty()) {
        QVERIFY2(m_rig.prompt->messages.isEmpty(), qPrintable(m_rig.prompt->messageTexts().join('\n')));
    } else {
        QVERIFY(!m_rig.prompt->messages.isEmpty());
        QVERIFY2(m_rig.prompt->messages.first().text.contains(box),
                 qPrintable(m_rig.prompt->messages.first().text));
    }
    if (setup == "same" || setup == "older") {
        // Reprogramming is destructive: No is the default and Escape means No.
        QCOMPARE(m_rig.prompt->messages.first().defaultButton, QMessageBox::No);
        QCOMPARE(m_rig.prompt->messages.first().escapeButton, QMessageBox::No);
    }
    QCOMPARE(update->updateState != 0, started);
    if (setup == "loader") {
        // The monitor already runs its loader: no 90 s guard, its arrival comes after 100 ms.
        QCOMPARE(int(update->updateState), int(KelmUpdate::ToLoader));
        QVERIFY(!update->modeSwitchTimer->isActive());
        QVERIFY(done.wait(60000));
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().at(0).toBool(), true);
    } else if (started) {
        QVERIFY(update->modeSwitchTimer->isActive());
        QCOMPARE(update->modeSwitchTimer->interval(), 60000);
        QVERIFY(done.wait(60000));
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().at(0).toBool(), true);
    }
}

// --- Failure paths -------------------------------------------------------------------------------------

void TestKelmUpdate::loaderNeverReturns()
{
    auto monitor = emptySlot(MonitorsOnBus::monitor(3));
    KelmDevice* device = m_rig.bus->attach(monitor);
    QVERIFY(device);
    Kelm_FILE_VERSION* version = record(3, firmwareFor(3, false), "srec_cat");
    KelmUpdate* update = makeUpdate();
    Durations::setOverride(KelmUpdate::ModeSwitchWait, 1500);
    monitor->setNextReturn(sim::Monitor::Return::Never);
    QSignalSpy switchError(update, &KelmUpdate::modeSwitchError);

    QCOMPARE(runToEnd(update, device, version, 10000), QList<bool>{false});
    QCOMPARE(switchError.size(), 1);
    QCOMPARE(m_rig.prompt->messages.size(), 1);
    QVERIFY(m_rig.prompt->messages.first().text.startsWith("Time out error."));
    QCOMPARE(int(update->updateState), 0);
    QVERIFY(m_rig.stub.requests().isEmpty());

    // The monitor comes back (unplugged and plugged in by the user) and then updates.
    m_rig.bus->group.monitors.removeAll(device);
    monitor->setMode(sim::Monitor::Mode::Application);
    KelmDevice* again = m_rig.bus->attach(monitor);
    QVERIFY(again);
    m_rig.prompt->messages.clear();
    QCOMPARE(runToEnd(update, again, version), QList<bool>{true});
}

void TestKelmUpdate::wrongRunState_data()
{
    QTest::addColumn<int>("returnAs");
    QTest::addColumn<bool>("newerLoader");
    QTest::addColumn<QString>("warning");
    QTest::newRow("W1: back as the application instead of the loader")
        << int(sim::Monitor::Return::Application) << false << "Should be running the Loader Application.";
    QTest::newRow("W4: back as the loader instead of the loader update")
        << int(sim::Monitor::Return::Loader) << true << "Should be running the Loader Update Application.";
    // An older monitor never waits for its application in the last state; a run that finds one
    // there (its loader answering) ends with the wrong-state warning.
    QTest::newRow("W9: the loader where the application was awaited")
        << -1 << false << "Kelm in wrong state (2). \nShould be running the Kelm Application.";
}

void TestKelmUpdate::wrongRunState()
{
    QFETCH(int, returnAs);
    QFETCH(bool, newerLoader);
    QFETCH(QString, warning);
    auto monitor = emptySlot(MonitorsOnBus::monitor(3));
    KelmDevice* device = m_rig.bus->attach(monitor);
    QVERIFY(device);
    Kelm_FILE_VERSION* version = record(3, firmwareFor(3, newerLoader), "srec_cat");
    KelmUpdate* update = makeUpdate();
    // With a newer loader the first restart (to the loader) is normal; the one after the
    // loader-update application was programmed is not.
    const auto wrongReturn = [&] {
        if (returnAs >= 0)
            monitor->setNextReturn(sim::Monitor::Return(returnAs));
        else
            update->updateState = KelmUpdate::ToApplication;
    };
    if (!newerLoader && returnAs >= 0)
        wrongReturn();
    const QList<bool> done =
        runToEnd(update, device, version, 20000,
                 newerLoader || returnAs < 0 ? std::function<void()>(wrongReturn) : nullptr);
    QCOMPARE(done, QList<bool>{false});
    QCOMPARE(m_rig.prompt->messages.size(), 1);
    QVERIFY2(m_rig.prompt->messages.first().text.contains(warning),
             qPrintable(m_rig.prompt->messages.first().text));
    QVERIFY(!update->modeSwitchTimer->isActive());
    QCOMPARE(int(update->updateState), 0);
}

void TestKelmUpdate::reentrantReportIsDropped()
{
    auto monitor = emptySlot(MonitorsOnBus::monitor(3));
    KelmDevice* device = m_rig.bus->attach(monitor);
    QVERIFY(device);
    Kelm_FILE_VERSION* version = record(3, firmwareFor(3, false), "srec_cat");
    KelmUpdate* update = makeUpdate();
    // While the application is programmed (the transfers process events), the monitor reports
    // again: that report is dropped and the step alone decides.
    int injected = 0;
    QTimer poke;
    connect(&poke, &QTimer::timeout, this, [&] {
        if (update->updateState == KelmUpdate::ToLoader && m_rig.pie.currentStep > 0 && injected == 0) {
            ++injected;
            update->kelmStatusUpdate(device->unitId, true, 0);
        }
    });
    // Every millisecond: a zero interval would spin between the transfers and slow the run tenfold.
    poke.start(1);
    auto capture = LogCapture::start();
    QCOMPARE(runToEnd(update, device, version), QList<bool>{true});
    QVERIFY(capture->stop());
    QCOMPARE(injected, 1);
    QVERIFY(capture->logLines().join('\n').contains("REENTRANT PROTECT"));
}

void TestKelmUpdate::cancelLeavesNoLateTimeout_data()
{
    QTest::addColumn<int>("state"); // the state the run waits in when cancelled; -1: programming
    QTest::addColumn<bool>("newerLoader");
    QTest::newRow("waiting for the loader") << int(KelmUpdate::ToLoader) << false;
    QTest::newRow("programming the application") << -1 << false;
    QTest::newRow("waiting for the loader update") << int(KelmUpdate::ToLoaderUpdate) << true;
    QTest::newRow("waiting for the new loader") << int(KelmUpdate::ToNewLoader) << true;
}

void TestKelmUpdate::cancelLeavesNoLateTimeout()
{
    QFETCH(int, state);
    QFETCH(bool, newerLoader);
    auto monitor = emptySlot(MonitorsOnBus::monitor(3));
    KelmDevice* device = m_rig.bus->attach(monitor);
    QVERIFY(device);
    Kelm_FILE_VERSION* version = record(3, firmwareFor(3, newerLoader), "srec_cat");
    KelmUpdate* update = makeUpdate();
    Durations::setOverride(KelmUpdate::ModeSwitchWait, 400);
    QSignalSpy done(update, &KelmUpdate::kelmUpdateDone);
    QSignalSpy switchError(update, &KelmUpdate::modeSwitchError);

    // The monitor stays away from the restart that would end the wait in `state`; while it
    // is programmed (the transfers process events) the user presses cancel instead.
    bool cancelled = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (cancelled)
            return;
        if (state == -1 && update->updateState == KelmUpdate::ToLoader && m_rig.pie.currentStep > 8) {
            device->cancelRequested = true; // what the window's cancel does while programming
            cancelled = true;
        } else if (state == KelmUpdate::ToLoaderUpdate && update->updateState == KelmUpdate::ToLoader &&
                   m_rig.pie.currentStep > 0) {
            monitor->setNextReturn(sim::Monitor::Return::Never);
        } else if (state == KelmUpdate::ToNewLoader && update->updateState == KelmUpdate::ToLoaderUpdate &&
                   monitor->mode() == sim::Monitor::Mode::LoaderUpdate) {
            monitor->setNextReturn(sim::Monitor::Return::Never);
        }
        if (state >= 0 && update->updateState == state && update->modeSwitchTimer->isActive() &&
            (state != KelmUpdate::ToLoader || monitor->mode() != sim::Monitor::Mode::Loader)) {
            // What the window's cancel does while a run waits: state 0, then cancelPressed.
            update->updateState = 0;
            update->cancelPressed();
            update->cancelPressed(); // a second press reports nothing more
            cancelled = true;
        }
    });
    watch.start(0);
    if (state == KelmUpdate::ToLoader)
        monitor->setNextReturn(sim::Monitor::Return::Never);
    update->updateFirmware(&m_rig.bus->group, device, version, false);
    update->updateKelm3Command(false);
    QTRY_VERIFY_WITH_TIMEOUT(cancelled, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 20000);
    // Well past the guard's length: no late time-out, no second end.
    QTest::qWait(1000);
    watch.stop();
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().at(0).toBool(), false);
    QCOMPARE(switchError.size(), 0);
    QVERIFY2(m_rig.prompt->messages.isEmpty(), qPrintable(m_rig.prompt->messageTexts().join('\n')));
    QVERIFY(!update->switchRequested);
    QVERIFY(!update->modeSwitchTimer->isActive());
    QCOMPARE(int(update->updateState), 0);
}

void TestKelmUpdate::unplugWhileProgramming()
{
    auto monitor = emptySlot(MonitorsOnBus::monitor(3));
    KelmDevice* device = m_rig.bus->attach(monitor);
    QVERIFY(device);
    Kelm_FILE_VERSION* version = record(3, firmwareFor(3, false), "srec_cat");
    KelmUpdate* update = makeUpdate();
    // Once the loader runs, the monitor is pulled out a few dozen exchanges into programming.
    const QList<bool> done =
        runToEnd(update, device, version, 20000, [&] { monitor->injectFault(sim::Fault::Unplug, 80); });
    QCOMPARE(done, QList<bool>{false});
    QCOMPARE(m_rig.prompt->messages.size(), 1);
    QVERIFY(m_rig.prompt->messages.first().text.contains("Error programming the Kelm Application."));
    QCOMPARE(int(update->updateState), 0);
    QVERIFY(!update->modeSwitchTimer->isActive());

    // Plugged in again, still in its loader: the same monitor updates.
    KelmDevice* again = m_rig.bus->attach(monitor);
    QVERIFY(again);
    QCOMPARE(int(again->runState), int(KelmDevice::RunStateLoader));
    m_rig.prompt->messages.clear();
    QCOMPARE(runToEnd(update, again, version), QList<bool>{true});
    QVERIFY(m_rig.prompt->messages.isEmpty());
}

void TestKelmUpdate::newLoaderFailsThenWatchdog()
{
    // The loader-update application refuses to program the new loader: the run waits for the
    // monitor's next report to retry, and the guard ends it when none comes.
    auto monitor = emptySlot(MonitorsOnBus::monitor(3));
    KelmDevice* device = m_rig.bus->attach(monitor);
    QVERIFY(device);
    Kelm_FILE_VERSION* version = record(3, firmwareFor(3, true), "srec_cat");
    KelmUpdate* update = makeUpdate();
    monitor->withMemory([](sim::MemoryModel& m) { m.setImageBufferScript({1}, true); });
    Durations::setOverride(KelmUpdate::ModeSwitchWait, 1500);
    QSignalSpy switchError(update, &KelmUpdate::modeSwitchError);
    QCOMPARE(runToEnd(update, device, version, 20000), QList<bool>{false});
    QCOMPARE(m_rig.prompt->messages.size(), 2);
    QVERIFY(m_rig.prompt->messages[0].text.contains("Error Programming the new Loader."));
    QVERIFY(m_rig.prompt->messages[1].text.startsWith("Time out error."));
    QCOMPARE(switchError.size(), 1);
    QCOMPARE(int(update->updateState), 0);
}

void TestKelmUpdate::readBackDiffersOutsideCrcRange()
{
    // The screen image of the oldest monitor lies past the sectors its run erases, where a byte
    // that reads 0 cannot be programmed back to 1. It sits in the image's header text, outside
    // the range its CRC covers: only the comparison with what was written notices.
    auto monitor = emptySlot(MonitorsOnBus::monitor(simfw::olderConfig(1, sim::kTestKey)));
    KelmDevice* device = m_rig.bus->attach(monitor);
    QVERIFY(device);
    simfw::OlderFirmware fw = firmwareFor(1, false);
    fw.screen.base = fw.screen.lowest = 0x04100000;
    fw.screen.bytes = simfw::image(fw.screen.lowest, 0x4000, "5300-000022-063.000", 20, 0, false, 4);
    Kelm_FILE_VERSION* version = record(1, fw, "srec_cat");
    KelmUpdate* update = makeUpdate();
    const quint32 stuck = fw.screen.lowest + 0x27;
    QVERIFY(fw.screen.bytes.at(0x27) != 0);
    monitor->withMemory([&](sim::MemoryModel& m) { m.setFlash(stuck, {0x00}); });
    QCOMPARE(runToEnd(update, device, version), QList<bool>{false});
    QCOMPARE(m_rig.prompt->messages.size(), 1);
    QVERIFY(m_rig.prompt->messages.first().text.contains("Error programming the Kelm Application."));

    // With the byte erased, the same monitor (now in its loader) updates.
    monitor->withMemory([&](sim::MemoryModel& m) { m.setFlash(stuck, {0xFF}); });
    m_rig.prompt->messages.clear();
    QCOMPARE(runToEnd(update, device, version), QList<bool>{true});
}

// Without the update object's reader the monitors could not compare themselves with the
// catalogue, and every monitor would look out of date.
void TestKelmUpdate::monitorsReadTheCatalogueRecords()
{
    KelmRevision::setRecordReader({});
    makeUpdate();
    Kelm_FILE_VERSION release;
    release.version = 32.015f;
    Kelm_FILE_VERSION beta;
    beta.version = 32.016f;
    beta.beta = true;
    bool anyBeta = true;
    QList<Kelm_FILE_VERSION*> records{&release};
    QVERIFY(KelmRevision::isCurrent(32, 15, &records, &anyBeta));
    QVERIFY(!anyBeta);
    records.append(&beta);
    QVERIFY(!KelmRevision::isCurrent(32, 15, &records, &anyBeta));
    QVERIFY(anyBeta);
}

QTEST_MAIN(TestKelmUpdate)
#include "tst_kelmupdate.moc"
