// Update runs by cable of the newest monitors on the simulated bus: firmware bundles built by
// make_bundles.py from the byte layouts alone, packed by 7zz and expanded by KelmUnzip; the
// simulated loader programs itself from what the run wrote and reports its progress through the
// group's poll; the finished update is reported to the HTTPS stand-in.
#include "durations.h"
#include "firmwareaccounts.h"
#include "firmwaresite.h"
#include "kelm5device.h"
#include "kelm5engine.h"
#include "kelmfileversion.h"
#include "kelmfirmware.h"
#include "kelmunzip.h"
#include "kelmupdate.h"
#include "netstub.h"
#include "scriptedprompt.h"
#include "simkelm5firmware.h"
#include "simkelm5selfprogram.h"
#include "updatetestrig.h"
#include "updatewidget.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <vector>

namespace {

QByteArray bytesOf(const std::vector<uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

std::vector<uint8_t> vectorOf(const QByteArray& b)
{
    return std::vector<uint8_t>(b.begin(), b.end());
}

// A firmware version as the oracle built it, and its archive as the program's reader expanded it.
struct FirmwareSet : simfw::Kelm5Firmware
{
    QHash<QString, QByteArray> entries; // entries of the expanded archive
    QString archive;

    QByteArray expandedBundle() const { return entries.value(manifest.value("bundle").toString()); }
};

} // namespace

class TestKelm5Update : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fullRun_data();
    void fullRun();
    void directRun();
    void onlySfeImagesLeft();
    void selfProgrammingFails_data();
    void selfProgrammingFails();
    void refusalsLeaveFlashUntouched_data();
    void refusalsLeaveFlashUntouched();
    void unreadBundleIsRefused();
    void progressTexts_data();
    void progressTexts();
    void bundleLookups();

private:
    FirmwareSet makeFirmware(int code, int build, const QStringList& extra = {});
    Kelm_FILE_VERSION* record(const FirmwareSet& set, bool dropped = false);
    KelmUpdate* makeUpdate() { return m_rig.makeUpdate(); }
    // A monitor of the code that runs firmware build `build`: its internal bundle and SPI copy
    // hold that version, and the window's stand-in has read them.
    KelmDevice* attachMonitor(int code, int build);
    QList<bool> runToEnd(KelmUpdate* update, KelmDevice* device, Kelm_FILE_VERSION* version, int ms = 30000);
    QByteArray flash(quint32 address, quint32 length);
    QByteArray spi(quint32 address, quint32 length);

    UpdateTestRig m_rig;
    int m_sets = 0;
    std::shared_ptr<sim::Monitor> m_monitor;
    std::unique_ptr<sim::Kelm5SelfProgram> m_selfProgram;
};

void TestKelm5Update::initTestCase()
{
    QString error;
    QVERIFY2(m_rig.startStub(&error), qPrintable(error));
}

void TestKelm5Update::init()
{
    QVERIFY(m_rig.init());
}

void TestKelm5Update::cleanup()
{
    m_selfProgram.reset();
    m_rig.cleanup();
    m_monitor.reset();
}

FirmwareSet TestKelm5Update::makeFirmware(int code, int build, const QStringList& extra)
{
    FirmwareSet set;
    const QString dir = m_rig.dir.filePath(QStringLiteral("fw%1").arg(m_sets++));
    static_cast<simfw::Kelm5Firmware&>(set) = simfw::kelm5Firmware(dir, code, build, extra);
    if (!set.isValid())
        return set;
    // The archive as the firmware site names it, made by 7zz, expanded by the program's reader.
    set.archive = dir + "/" + set.archiveName();
    if (!simfw::kelm5Archive(set.archive, set))
        return set;
    KelmUnzip unzip(set.archive);
    if (unzip.unzipToMemory())
        set.entries = unzip.entries();
    return set;
}

Kelm_FILE_VERSION* TestKelm5Update::record(const FirmwareSet& set, bool dropped)
{
    auto r = std::make_unique<Kelm_FILE_VERSION>();
    const QString name = set.manifest.value("name").toString();
    r->monitor = name;
    r->name = set.archive;
    r->version = 32.016f;
    auto bundleFile = std::make_unique<KelmFirmware>(m_rig.dir.filePath(name + "_bundle.bin"), 9);
    bundleFile->setMemoryData(set.expandedBundle());
    r->bundle_file = bundleFile.get();
    m_rig.files.push_back(std::move(bundleFile));
    // What the catalogue (or, for a dropped bundle, the window) does with an expanded archive.
    m_rig.update->localBinaryUpdate = dropped;
    QByteArray bytes = set.expandedBundle();
    if (!m_rig.update->getFirmwareImageInfo(bytes, &r->bundle_info))
        qWarning() << "bundle not parsed";
    for (Kelm5_IMAGE_INFO* image : std::as_const(r->bundle_info.images))
        *image->data = set.entries.value(image->fileName);
    Kelm_FILE_VERSION* raw = r.get();
    m_rig.records.push_back(std::move(r));
    return raw;
}

KelmDevice* TestKelm5Update::attachMonitor(int code, int build)
{
    const FirmwareSet old = makeFirmware(code, build);
    if (old.entries.isEmpty())
        return nullptr;
    m_monitor = MonitorsOnBus::monitor(uint8_t(code));
    simfw::installKelm5Bundle(*m_monitor, uint8_t(code), old.bundle());
    m_selfProgram = std::make_unique<sim::Kelm5SelfProgram>(m_rig.bus->bus, m_monitor, uint8_t(code));
    KelmDevice* device = m_rig.bus->attach(m_monitor);
    if (!device)
        return nullptr;
    simfw::readKelm5Bundles(device);
    // The window's stand-in reads the bundles whenever the monitor reports, before the update
    // object hears of it; the group polls as it does in the program, only more often.
    connect(&m_rig.bus->group, &KelmGroup::kelmDeviceStateChanged, this, [this](UINT16_T unit, bool online) {
        for (KelmDevice* d : std::as_const(m_rig.bus->group.monitors)) {
            if (online && d->unitId == unit)
                simfw::readKelm5Bundles(d);
        }
    });
    m_rig.bus->group.statusTimer->start(50);
    return device;
}

QList<bool> TestKelm5Update::runToEnd(KelmUpdate* update, KelmDevice* device, Kelm_FILE_VERSION* version,
                                      int ms)
{
    if (!update->localBinaryUpdate)
        update->selectedVersion = version;
    return m_rig.runToEnd(device, version, ms, 1200);
}

QByteArray TestKelm5Update::flash(quint32 address, quint32 length)
{
    std::vector<uint8_t> bytes;
    m_monitor->withMemory([&](sim::MemoryModel& m) { bytes = m.flash(address, length); });
    return bytesOf(bytes);
}

QByteArray TestKelm5Update::spi(quint32 address, quint32 length)
{
    std::vector<uint8_t> bytes;
    m_monitor->withMemory([&](sim::MemoryModel& m) { bytes = m.spi(address, length); });
    return bytesOf(bytes);
}

// --- Full runs ---------------------------------------------------------------------------------------

void TestKelm5Update::fullRun_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("code 9: mask in the u16 at 12") << 9;
    QTest::newRow("code 12: mask in the u32 at 112, SPI at 0x38000000") << 12;
}

void TestKelm5Update::fullRun()
{
    QFETCH(int, code);
    KelmDevice* device = attachMonitor(code, 15);
    QVERIFY(device);
    QCOMPARE(device->bundleInfo->version, 32015u);
    const FirmwareSet set = makeFirmware(code, 16);
    QVERIFY(!set.files.isEmpty());
    KelmUpdate* update = makeUpdate();
    Kelm_FILE_VERSION* version = record(set);

    // Everything the status label and the pie show during the run.
    QStringList labels;
    QList<int> percents;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (labels.isEmpty() || labels.last() != m_rig.status.text())
            labels << m_rig.status.text();
        const int percent = UpdateWidget::percent(m_rig.pie.currentStep, m_rig.pie.numSteps);
        if (percents.isEmpty() || percents.last() != percent)
            percents << percent;
    });
    watch.start(1);
    const QList<bool> done = runToEnd(update, device, version);
    watch.stop();
    QCOMPARE(done, QList<bool>{true});
    QVERIFY2(m_rig.prompt->messages.isEmpty(), qPrintable(m_rig.prompt->messageTexts().join('\n')));
    QCOMPARE(int(update->updateState), 0);
    QVERIFY(!update->modeSwitchTimer->isActive());

    // What the run wrote: the images and the bundle in SPI flash, and the update structure that
    // the monitor found, each as the oracle made it.
    const QByteArray bundle = set.bundle();
    QCOMPARE(spi(quint32(set.manifest.value("spiBundle").toInteger()), quint32(bundle.size())), bundle);
    for (const QJsonValue& v : set.manifest.value("images").toArray()) {
        const QJsonObject image = v.toObject();
        QByteArray file = set.files.value(image.value("file").toString());
        if (file.size() % 2)
            file.append(char(0xFF)); // written whole, padded to a 16-bit word
        QCOMPARE(spi(quint32(image.value("spi").toInteger()), quint32(file.size())), file);
    }
    QCOMPARE(bytesOf(m_selfProgram->lastUpdateStructure()), set.updateStructure);

    // The monitor programmed itself with progress up to "done" and came back current.
    QCOMPARE(m_selfProgram->finished(), 1);
    const QByteArray internalApp = set.files.value("internal_app.bin");
    QCOMPARE(flash(0x08020000, quint32(internalApp.size())), internalApp);
    QCOMPARE(flash(sim::kelm5MapOf(uint8_t(code)).bundleAddress, quint32(bundle.size())), bundle);
    QCOMPARE(int(device->runState), int(KelmDevice::RunStateApplication));
    QCOMPARE(device->firmwareMinor, 16);
    QVERIFY(device->bundleInfo->bundleCurrent);
    QVERIFY2(labels.contains("<h3>Kelm is Programming.  Images Remaining: 2</h3>"),
             qPrintable(labels.join('\n')));
    QVERIFY2(labels.contains("<h3>Kelm is Done Updating.</h3>"), qPrintable(labels.join('\n')));
    QCOMPARE(m_rig.status.text(), QString("<h3>Update Complete!</h3>"));
    // The pie rises through the programming, stands at one half when the monitor takes over and
    // fills as the monitor reports fewer images left.
    for (int i = 1; i < percents.size(); ++i)
        QVERIFY2(percents[i] >= percents[i - 1] || percents[i] == 50,
                 qPrintable(QString::number(percents[i])));
    QVERIFY(percents.contains(50));
    QCOMPARE(m_rig.pie.numSteps, 8);
    QCOMPARE(m_rig.pie.currentStep, 8);

    // One report of the finished update.
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.stub.requests().size(), 1, 10000);
    const NetStubRequest report = m_rig.stub.requests().first();
    QCOMPARE(report.target, QString("/api/firmware/update"));
    const QJsonObject body = QJsonDocument::fromJson(report.body).object();
    QCOMPARE(body.value("file").toString(), QFileInfo(set.archive).fileName());
    QCOMPARE(body.value("serial_number").toString(), QString("430012345"));
}

void TestKelm5Update::directRun()
{
    // A bundle the user dropped goes straight to its targets, and the monitor's internal bundle
    // is patched to describe the new images; no self-programming follows.
    KelmDevice* device = attachMonitor(9, 15);
    QVERIFY(device);
    const FirmwareSet set = makeFirmware(9, 16);
    KelmUpdate* update = makeUpdate();
    Kelm_FILE_VERSION* version = record(set, true);
    QVERIFY(version->bundle_info.directProgramming);
    update->selectedVersion = version;
    QCOMPARE(runToEnd(update, device, version), QList<bool>{true});
    QVERIFY2(m_rig.prompt->messages.isEmpty(), qPrintable(m_rig.prompt->messageTexts().join('\n')));
    QCOMPARE(m_selfProgram->started(), 0);

    for (const QJsonValue& v : set.manifest.value("images").toArray()) {
        const QJsonObject image = v.toObject();
        QByteArray file = set.files.value(image.value("file").toString());
        if (file.size() % 2)
            file.append(char(0xFF));
        QCOMPARE(flash(quint32(image.value("target").toInteger()), quint32(file.size())), file);
        QCOMPARE(spi(quint32(image.value("spi").toInteger()), 16), QByteArray(16, char(0xFF)));
    }
    // The internal bundle is valid and names the new versions.
    QByteArray internal = flash(0x08004000, 1664);
    auto parsed = simfw::ownedBundle();
    QVERIFY(Kelm5Engine::getFirmwareImageInfo(internal, parsed.get(), false));
    QCOMPARE(parsed->images.size(), 4);
    for (const Kelm5_IMAGE_INFO* image : std::as_const(parsed->images))
        QCOMPARE(image->version, 32016u);
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.stub.requests().size(), 1, 10000);
}

void TestKelm5Update::onlySfeImagesLeft()
{
    // Once only the SFE image is left the update counts as done: one success, one report, the
    // guard stopped; the monitor's later return ends nothing again.
    KelmDevice* device = attachMonitor(9, 15);
    QVERIFY(device);
    const FirmwareSet set = makeFirmware(9, 16, {"sfe"});
    KelmUpdate* update = makeUpdate();
    Kelm_FILE_VERSION* version = record(set);
    Durations::setOverride(KelmUpdate::SelfProgrammingWait, 2000);
    QSignalSpy switchError(update, &KelmUpdate::modeSwitchError);
    const QList<bool> done = runToEnd(update, device, version);
    QCOMPARE(done, QList<bool>{true});
    // Done was reported while the monitor still programmed its SFE image.
    const auto reports = m_selfProgram->reports();
    QVERIFY(std::find(reports.begin(), reports.end(), std::pair<uint32_t, uint16_t>(0x1000, 8)) !=
            reports.end());
    QVERIFY(!update->modeSwitchTimer->isActive());
    QCOMPARE(int(update->updateState), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_selfProgram->finished(), 1, 10000);
    QTest::qWait(2500); // past the guard's length
    QSignalSpy late(update, &KelmUpdate::kelmUpdateDone);
    QTest::qWait(500);
    QCOMPARE(late.size(), 0);
    QCOMPARE(switchError.size(), 0);
    QVERIFY(m_rig.prompt->messages.isEmpty());
    QCOMPARE(m_rig.stub.requests().size(), 1);
}

void TestKelm5Update::selfProgrammingFails_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("warning");
    QTest::newRow("stalls after one image")
        << int(sim::Kelm5SelfProgram::Failure::Stall) << "Time out error.";
    QTest::newRow("back without the new images")
        << int(sim::Kelm5SelfProgram::Failure::SkipCopies)
        << "One or more of the Kelm firmware files did not get updated.";
}

void TestKelm5Update::selfProgrammingFails()
{
    QFETCH(int, failure);
    QFETCH(QString, warning);
    KelmDevice* device = attachMonitor(9, 15);
    QVERIFY(device);
    const FirmwareSet set = makeFirmware(9, 16);
    KelmUpdate* update = makeUpdate();
    Kelm_FILE_VERSION* version = record(set);
    Durations::setOverride(KelmUpdate::SelfProgrammingWait, 1500);
    sim::Kelm5SelfProgram::Options options;
    options.failure = sim::Kelm5SelfProgram::Failure(failure);
    m_selfProgram->setOptions(options);
    QCOMPARE(runToEnd(update, device, version), QList<bool>{false});
    QCOMPARE(m_rig.prompt->messages.size(), 1);
    QVERIFY2(m_rig.prompt->messages.first().text.contains(warning),
             qPrintable(m_rig.prompt->messages.first().text));
    QVERIFY(!update->modeSwitchTimer->isActive());
    QCOMPARE(int(update->updateState), 0);
    QVERIFY(m_rig.stub.requests().isEmpty());

    // The monitor programs itself properly next time, and the same run then succeeds.
    m_selfProgram->setOptions({});
    m_rig.prompt->messages.clear();
    QCOMPARE(runToEnd(update, device, version), QList<bool>{true});
    QVERIFY2(m_rig.prompt->messages.isEmpty(), qPrintable(m_rig.prompt->messageTexts().join('\n')));
    QVERIFY(device->bundleInfo->bundleCurrent);
}

// --- Refusals --------------------------------------------------------------------------------------------

void TestKelm5Update::refusalsLeaveFlashUntouched_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("images of another hardware version") << "variant";
    QTest::newRow("an image over the logbook area") << "log area";
    QTest::newRow("direct form, internal bundle invalid") << "internal";
}

void TestKelm5Update::refusalsLeaveFlashUntouched()
{
    QFETCH(QString, fault);
    KelmDevice* device = attachMonitor(9, 15);
    QVERIFY(device);
    // Firmware of the third hardware version carries other part numbers; a font placed over
    // the logbook would destroy the user's results.
    const FirmwareSet set = fault == "variant"    ? makeFirmware(12, 16)
                            : fault == "log area" ? makeFirmware(9, 16, {"fontspi=0x7FC000"})
                                                  : makeFirmware(9, 16);
    QVERIFY(!set.files.isEmpty());
    KelmUpdate* update = makeUpdate();
    Kelm_FILE_VERSION* version = record(set, fault == "internal");
    if (fault == "internal") {
        update->selectedVersion = version;
        m_monitor->withMemory([](sim::MemoryModel& m) { m.setFlash(0x08004000 + 40, {0xA5}); });
    }
    const QByteArray logArea = QByteArray::fromStdString("the user's logbook");
    m_monitor->withMemory([&](sim::MemoryModel& m) { m.setSpi(0x7FC000, vectorOf(logArea)); });
    const QByteArray internalBefore = flash(0x08004000, 1664);
    std::vector<uint32_t> erasedBefore;
    m_monitor->withMemory([&](sim::MemoryModel& m) { erasedBefore = m.erasedUnits(); });

    QCOMPARE(runToEnd(update, device, version), QList<bool>{false});
    QCOMPARE(m_rig.prompt->messages.size(), 1);
    QVERIFY(m_rig.prompt->messages.first().text.contains("Error programming the Kelm Application."));
    std::vector<uint32_t> erasedAfter;
    m_monitor->withMemory([&](sim::MemoryModel& m) { erasedAfter = m.erasedUnits(); });
    QCOMPARE(erasedAfter.size(), erasedBefore.size());
    QCOMPARE(spi(0x7FC000, quint32(logArea.size())), logArea);
    QCOMPARE(flash(0x08004000, 1664), internalBefore);
    for (const QJsonValue& v : set.manifest.value("images").toArray()) {
        const QJsonObject image = v.toObject();
        QCOMPARE(flash(quint32(image.value("target").toInteger()), 16), QByteArray(16, char(0xFF)));
    }
    QCOMPARE(m_selfProgram->started(), 0);
}

// A monitor whose bundle the window never read: nothing tells which images it holds or whether
// the file would be a downgrade, so the run ends at once with a clear message, before anything is
// erased or the monitor leaves its application.
void TestKelm5Update::unreadBundleIsRefused()
{
    KelmDevice* device = attachMonitor(9, 15);
    QVERIFY(device);
    m_rig.bus->group.statusTimer->stop();
    disconnect(&m_rig.bus->group, &KelmGroup::kelmDeviceStateChanged, this, nullptr);
    device->bundleInfo.reset();
    const FirmwareSet set = makeFirmware(9, 16);
    KelmUpdate* update = makeUpdate();
    Kelm_FILE_VERSION* version = record(set);
    std::vector<uint32_t> erasedBefore;
    m_monitor->withMemory([&](sim::MemoryModel& m) { erasedBefore = m.erasedUnits(); });

    QCOMPARE(runToEnd(update, device, version), QList<bool>{false});
    QCOMPARE(m_rig.prompt->messages.size(), 1);
    QVERIFY2(
        m_rig.prompt->messages.first().text.contains("Unable to read the firmware versions from your Kelm."),
        qPrintable(m_rig.prompt->messages.first().text));
    QCOMPARE(int(update->updateState), 0);
    QVERIFY(!update->runInProgress());
    std::vector<uint32_t> erasedAfter;
    m_monitor->withMemory([&](sim::MemoryModel& m) { erasedAfter = m.erasedUnits(); });
    QCOMPARE(erasedAfter.size(), erasedBefore.size());
    QCOMPARE(m_monitor->mode(), sim::Monitor::Mode::Application);
    QCOMPARE(m_selfProgram->started(), 0);
}

// --- Self-programming texts ------------------------------------------------------------------------------

void TestKelm5Update::progressTexts_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("list"); // the images listed in the log
    QTest::addColumn<int>("pieStep");  // of 8 steps standing at 4

    const QString updating = "<h3>Kelm is updating the firmware. Please wait...</h3>";
    const QString verifying = "<h3>Kelm is Verifying.</h3>  \n <h2>Please wait...</h2>";
    const auto count = [](int n) {
        return QString("<h3>Kelm is Programming.  Images Remaining: %1</h3>").arg(n);
    };
    QTest::newRow("internal app and SFE loader, programming: SFE not counted")
        << 9 << quint32(0x408) << 8 << count(1) << " Internal Application<br> SFE Loader File<br>" << 7;
    QTest::newRow("list order: 3, 4, 0, 1, 2, 5, 6, 7, 14, 8, 9")
        << 9 << quint32(0x43FF) << 8 << count(11)
        << " Internal Application<br> External Application<br> Font File<br> Loader File<br> Loader Update "
           "File<br> Screen File<br> ANT Application File<br> BLE Application File<br> Bundle File<br> ANT "
           "BLE "
           "Loader File<br> ANT BLE Application File<br>"
        << 0;
    QTest::newRow("bit 15 on code 13: external loader")
        << 13 << quint32(0x8000) << 8 << count(1) << " Loader External File<br>" << 7;
    QTest::newRow("bit 15 on code 9: boot supervisor; 16 to 18 ignored")
        << 9 << quint32(0x78000) << 8 << count(1) << " Boot Supervisor File<br>" << 7;
    QTest::newRow("bits 16 to 18 on code 12")
        << 12 << quint32(0x70000) << 8 << count(3)
        << " Loader Updater External File<br> App RAM File<br> Boot Supervisor File<br>" << 5;
    QTest::newRow("bit 13 alone: nothing counted") << 9 << quint32(0x2000) << 8 << count(0) << "" << 8;
    QTest::newRow("done, mask 0") << 9 << quint32(0) << 32 << "<h3>Kelm is Done Updating.</h3>"
                                  << "" << 4;
    QTest::newRow("verifying (4)") << 9 << quint32(0x10) << 4 << verifying << " External Application<br>"
                                   << 4;
    QTest::newRow("verifying (16)") << 9 << quint32(0x10) << 16 << verifying << " External Application<br>"
                                    << 4;
    QTest::newRow("state 12") << 9 << quint32(0x10) << 12 << updating << " External Application<br>" << 4;
    QTest::newRow("state 0") << 9 << quint32(0) << 0 << updating << "" << 4;
}

void TestKelm5Update::progressTexts()
{
    QFETCH(int, deviceType);
    QFETCH(quint32, mask);
    QFETCH(int, state);
    QFETCH(QString, label);
    QFETCH(QString, list);
    QFETCH(int, pieStep);
    Kelm5Device device{uchar(deviceType)};
    KelmUpdate* update = makeUpdate();
    update->setSelectedDevice(&device);
    m_rig.pie.progressEnabled = true;
    m_rig.pie.setNumSteps(8);
    m_rig.pie.setCurrentStep(4);
    m_rig.pie.progressEnabled = false;
    QSignalSpy done(update, &KelmUpdate::kelmUpdateDone);

    // Outside a run, with the guard stopped: texts only, the guard stays stopped.
    auto capture = LogCapture::start();
    emit device.deviceUpdateStateChanged(mask, UINT16_T(state));
    QVERIFY(capture->stop());
    QCOMPARE(m_rig.status.text(), label);
    QCOMPARE(m_rig.pie.currentStep, pieStep);
    QVERIFY(!m_rig.pie.progressEnabled);
    QString log;
    for (const QString& line : capture->logLines())
        log += line.trimmed().remove('"') + '\n';
    QVERIFY2(log.contains("Images Remaining:</h2>" + list + "\n"), qPrintable(log));
    QVERIFY(log.contains("Mode switch timer is inactive"));
    QVERIFY(!update->modeSwitchTimer->isActive());
    QCOMPARE(done.size(), 0);

    // A running guard is started again with the self-programming length.
    Durations::setOverride(KelmUpdate::SelfProgrammingWait, 54321);
    update->modeSwitchTimer->start(100);
    emit device.deviceUpdateStateChanged(mask, UINT16_T(state));
    QVERIFY(update->modeSwitchTimer->isActive());
    QCOMPARE(update->modeSwitchTimer->interval(), 54321);
    update->modeSwitchTimer->stop();
    QCOMPARE(done.size(), 0);
}

// The raw-entry lookup and the loader question over bundles as the oracle built them. No run
// asks either; they must still answer from the bytes and the parsed images as they are.
void TestKelm5Update::bundleLookups()
{
    const FirmwareSet older = makeFirmware(9, 15);
    const FirmwareSet newer = makeFirmware(9, 16);
    QVERIFY(!older.entries.isEmpty() && !newer.entries.isEmpty());
    KelmUpdate* update = makeUpdate();
    Kelm_FILE_VERSION* file = record(newer);
    Kelm_FILE_VERSION* monitor = record(older);

    // Each type code of the oracle's list is found at its place among the bundle's own entries.
    const QByteArray bytes = newer.expandedBundle();
    quint32 count = 0;
    std::memcpy(&count, bytes.constData() + 32, 4);
    std::vector<Kelm5_AHDR_IMAGE_INFO_STRUCT_T> entries(count);
    std::memcpy(entries.data(), bytes.constData() + 36, count * sizeof(Kelm5_AHDR_IMAGE_INFO_STRUCT_T));
    const QJsonArray images = newer.images();
    QCOMPARE(qsizetype(count), images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const auto type = unsigned(images[i].toObject().value("type").toInt());
        QCOMPARE(update->getMatchingImageIndex(entries.data(), count, type), unsigned(i));
    }
    QCOMPARE(update->getMatchingImageIndex(entries.data(), count, Kelm5LoaderImage), 0xFFFFFFFFu);
    const auto firstType = unsigned(images[0].toObject().value("type").toInt());
    QCOMPARE(update->getMatchingImageIndex(entries.data(), 0, firstType), 0xFFFFFFFFu);

    // Every image is newer, but only a loader counts, and these bundles hold none.
    QVERIFY(!update->CheckKelm5LoaderUpgrade(&file->bundle_info, &monitor->bundle_info));
    Kelm5_IMAGE_INFO loader;
    loader.type = Kelm5LoaderImage;
    loader.version = 32016;
    Kelm5_BUNDLE_INFO withLoader = file->bundle_info; // shares the images, owns its list
    withLoader.images.append(&loader);
    QVERIFY(update->CheckKelm5LoaderUpgrade(&withLoader, &monitor->bundle_info));
    QVERIFY(!update->CheckKelm5LoaderUpgrade(&withLoader, &withLoader));
    QVERIFY(!update->CheckKelm5LoaderUpgrade(&withLoader, nullptr));
    QVERIFY(!update->CheckKelm5LoaderUpgrade(nullptr, &monitor->bundle_info));
    for (const Kelm5_IMAGE_INFO* image : std::as_const(file->bundle_info.images))
        QVERIFY(!image->needsUpdate);
}

QTEST_MAIN(TestKelm5Update)
#include "tst_kelm5update.moc"
