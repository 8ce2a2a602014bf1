// Machine-type conversion end to end on the simulated bus (application, loader, application),
// the conversion table and its texts, the screen capture against a picture the oracle drew, and
// the current-revision test.

#include "devicesfixture.h"
#include "kelm3device.h"
#include "kelm4device.h"
#include "kelm5device.h"
#include "kelmfileversion.h"
#include "kelmrevision.h"
#include "monitororacle.h"

#include <QtTest>

namespace {

const QString kRefused = QStringLiteral("Unable to convert this monitor.");
const QString kW1 =
    QStringLiteral("Please note that if the monitor is Factory Reset or loses battery power for more "
                   "than 30 seconds the monitor will return to being set for a Series 4/5.");
const QString kW2 = QStringLiteral("Please note that if the monitor is Factory Reset the monitor will return "
                                   "to being set for a Series 4/5.");
const QString kW3 = QStringLiteral(" It may not work properly at a slow pace on Series 1 setting.");

// Copies the `length` bytes that start at index `from`, so `from + length` must not exceed
// `v.size()`; for example, `range(eeprom, 2048, 64)` yields bytes 2048 through 2111.
std::vector<uint8_t> range(const std::vector<uint8_t>& v, size_t from, size_t length)
{
    return {v.begin() + qsizetype(from), v.begin() + qsizetype(from + length)};
}

} // namespace

// Each private slot is one QtTest test function. The oracle's outputs are read by several tests,
// and Durations is reset after every test so that an override set in one test does not reach the
// next.
class TestKelmConversion : public QObject
{
    Q_OBJECT

private slots:
    // If the oracle fails to run, `initTestCase` fails and QtTest runs none of the other test
    // functions in this class.
    void initTestCase() { QVERIFY(oracle.run()); }
    void cleanup() { Durations::reset(); }

    void olderConversionEndToEnd();
    void newestConversionEndToEnd();
    void conversionAllowed_data();
    void conversionAllowed();
    void screenCapture_data();
    void screenCapture();
    void screenCaptureNotSupported();
    void pixelOperations();
    void currentRevision_data();
    void currentRevision();
    void currentRevisionOfCatalogueRecords();

private:
    MonitorOracle oracle;
};

// A Kelm3 of code 2 becomes model 1: its EEPROM block at 2048 ends as the oracle computed it
// (byte 35 and both CRC-16s) and the group reports the end after the monitor came back.
void TestKelmConversion::olderConversionEndToEnd()
{
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(2);
    // The oracle's starting image goes into the simulated EEPROM at 2048 before attach, so the
    // device finds it when it first reads the monitor.
    const auto before = MonitorOracle::vec(oracle.hex("olderBefore"));
    sim->withMemory(
        [&](sim::MemoryModel& m) { std::copy(before.begin(), before.end(), m.eeprom().begin() + 2048); });
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    QSignalSpy completed(&on.group, &KelmGroup::modelTypeUpdateCompleted);
    // `setModelType` only starts the conversion: step 1 shows it is under way, and the end arrives
    // later through the group's signal.
    QVERIFY(monitor->setModelType(1, true));
    QCOMPARE(monitor->conversionStep, UINT8_T(1));
    QVERIFY(!monitor->conversionFlag); // the older generations keep no flag
    // Waits up to 15 seconds for the group to report the end; by then the step is back at 0 and
    // the monitor runs its application again.
    QVERIFY(completed.wait(15000));
    QCOMPARE(monitor->conversionStep, UINT8_T(0));
    QCOMPARE(monitor->runState, UINT8_T(KelmDevice::RunStateApplication));
    QCOMPARE(range(sim->eeprom(), 2048, 64), MonitorOracle::vec(oracle.hex("olderAfter")));
}

// A Kelm5 of code 9 becomes model 2 with the conversion area erased.
void TestKelmConversion::newestConversionEndToEnd()
{
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(9);
    const auto before = MonitorOracle::vec(oracle.hex("newestBefore"));
    // Filling with 0x5A makes the bytes the conversion clears stand out from those it leaves
    // alone.
    const std::vector<uint8_t> nv(66, 0x5A);
    // The flash areas start as zeros, so an erase, which leaves 0xFF, shows in the comparison.
    const std::vector<uint8_t> zeros(0x2000, 0);
    sim->withMemory([&](sim::MemoryModel& m) {
        std::copy(before.begin(), before.end(), m.eeprom().begin() + 128);
        // These 16 bytes lie directly before the 66-byte block at 0x40024010 (0x10 bytes apart),
        // so a write that overruns backwards would show.
        m.setRam(0x40024000, std::vector<uint8_t>(16, 0x11));
        m.setRam(0x40024010, nv);
        m.setSpi(0x7FE000, zeros);        // the model flash area
        m.setSpi(0x7F8000, zeros);        // the conversion area (0x1000)
        // 0x7F8000 + 0x1000 = 0x7F9000, so these four bytes must stay zero, which proves the erase
        // stops at the end of the area.
        m.setSpi(0x7F9000, {0, 0, 0, 0}); // just past it
    });
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    QSignalSpy completed(&on.group, &KelmGroup::modelTypeUpdateCompleted);
    QVERIFY(monitor->setModelType(2, true));
    QCOMPARE(monitor->conversionStep, UINT8_T(1));
    QVERIFY(monitor->conversionFlag);
    QVERIFY(completed.wait(15000));
    QCOMPARE(monitor->modelType, UINT8_T(2)); // read back through the EEPROM mirror
    QCOMPARE(range(sim->eeprom(), 128, 128), MonitorOracle::vec(oracle.hex("newestAfter")));
    // Expected result: bytes 0–3 and 34–37 of the block are zeroed, and the other 58 keep 0x5A.
    auto expectedNv = nv;
    std::fill_n(expectedNv.begin(), 4, 0);
    std::fill_n(expectedNv.begin() + 34, 4, 0);
    QCOMPARE(sim->memory(0x40024010, 66), expectedNv);
    // The first 8 bytes become 0xFF and the last 8 keep the 0x11 they were given.
    QCOMPARE(sim->memory(0x40024000, 16),
             (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x11, 0x11, 0x11, 0x11,
                                   0x11, 0x11, 0x11, 0x11}));
    std::vector<uint8_t> model, conversion, after;
    sim->withMemory([&](sim::MemoryModel& m) {
        model = m.spi(0x7FE000, 0x2000);
        conversion = m.spi(0x7F8000, 0x1000);
        after = m.spi(0x7F9000, 4);
    });
    QCOMPARE(model, std::vector<uint8_t>(0x2000, 0xFF));
    QCOMPARE(conversion, std::vector<uint8_t>(0x1000, 0xFF));
    QCOMPARE(after, std::vector<uint8_t>(4, 0));
}

void TestKelmConversion::conversionAllowed_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("firmwareMajor");
    QTest::addColumn<int>("hardwareMajor");
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("message");
    // Columns: monitor code, firmware major, hardware major, current model, target model, expected
    // result, expected text. Allowed rows with model 0 expect an empty text.
    QTest::newRow("Kelm3 0 to 1") << 0 << 62 << 0 << 1 << 1 << true << kW1;
    QTest::newRow("Kelm3 0 to 2") << 0 << 62 << 0 << 0 << 2 << false << kRefused;
    QTest::newRow("Kelm3 2 to 5") << 2 << 62 << 0 << 0 << 5 << true << QString();
    QTest::newRow("Kelm4 3 to 3") << 3 << 105 << 0 << 2 << 3 << true << kW1;
    QTest::newRow("Kelm4 3 to 4") << 3 << 105 << 0 << 0 << 4 << false << kRefused;
    QTest::newRow("Kelm4 4 to 6") << 4 << 105 << 0 << 0 << 6 << true << QString();
    // Same code and target on different hardware majors: 611 is refused, while 612 and 621 are
    // allowed.
    QTest::newRow("Kelm5 9 to 11 on 611") << 9 << 32 << 611 << 0 << 11 << false << kRefused;
    QTest::newRow("Kelm5 9 to 11 on 612") << 9 << 32 << 612 << 2 << 11 << true << QString();
    QTest::newRow("Kelm5 9 to 11 on 621") << 9 << 32 << 621 << 0 << 11 << true << QString();
    QTest::newRow("Kelm5 9 to 10, model 2") << 9 << 32 << 600 << 2 << 10 << true << kW2 + kW3;
    QTest::newRow("Kelm5 15 to 12, model 1") << 15 << 32 << 600 << 1 << 12 << true << kW2;
    QTest::newRow("Kelm5 15 to 9") << 15 << 32 << 600 << 0 << 9 << false << kRefused;
    // Code 7 to 8 depends on the firmware major: 700 is allowed with a warning, 151 is refused.
    QTest::newRow("Kelm5 7 ski firmware 700") << 7 << 700 << 0 << 2 << 8 << true << kW2;
    QTest::newRow("Kelm5 7 firmware 151") << 7 << 151 << 0 << 0 << 8 << false << kRefused;
}

void TestKelmConversion::conversionAllowed()
{
    QFETCH(int, code);
    QFETCH(int, firmwareMajor);
    QFETCH(int, hardwareMajor);
    QFETCH(int, model);
    QFETCH(int, target);
    QFETCH(bool, allowed);
    QFETCH(QString, message);
    std::unique_ptr<KelmDevice> monitor;
    // The code picks the class: 0–2 gives a Kelm3, 3–6 a Kelm4, and anything above 6 a Kelm5.
    if (code <= 2)
        monitor = std::make_unique<Kelm3Device>(uchar(code));
    else if (code <= 6)
        monitor = std::make_unique<Kelm4Device>(uchar(code));
    else
        monitor = std::make_unique<Kelm5Device>(uchar(code));
    monitor->firmwareMajor = UINT16_T(firmwareMajor);
    monitor->hardwareMajor = UINT16_T(hardwareMajor);
    // Starting from "stale" proves that `isConversionOk` always writes the text, including the
    // empty string on allowed rows that carry no warning.
    QString text = QStringLiteral("stale");
    QCOMPARE(monitor->isConversionOk(uchar(model), uchar(target), text), allowed);
    QCOMPARE(text, message);
}

void TestKelmConversion::screenCapture_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("Kelm5 page layout") << 9;
    QTest::newRow("Kelm4 little-endian words") << 4;
    QTest::newRow("Kelm4 big-endian") << 3;
}

// The capture equals the picture the oracle wrote as a PBM, whichever layout the monitor keeps.
void TestKelmConversion::screenCapture()
{
    QFETCH(int, code);
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(uint8_t(code));
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    // Forced on so the capture runs whatever the attach decided; the false case is covered by
    // `screenCaptureNotSupported`.
    monitor->screenCaptureSupported = true;
    const QByteArray pbm = oracle.file(QStringLiteral("screen.pbm"));
    // A binary PBM of 160 by 160 pixels: 160 / 8 = 20 bytes per row, times 160 rows, gives the
    // 3200-byte raster.
    const QByteArray header("P4\n160 160\n");
    QVERIFY(pbm.startsWith(header));
    const QByteArray raster = pbm.mid(header.size());
    QCOMPARE(raster.size(), 3200);
    // Codes 7 and up take the page image directly at `screenAddress`; the older monitors take
    // there a pointer to the raster.
    if (code >= 7) {
        sim->setMemory(monitor->screenAddress,
                       MonitorOracle::vec(oracle.file(QStringLiteral("screen.pages"))));
    } else {
        // The pointer to the buffer, in the monitor's byte order; the buffer holds the picture.
        const uint32_t buffer = 0x00310000;
        std::vector<uint8_t> pointer(4);
        for (int i = 0; i < 4; ++i)
            pointer[size_t(i)] = uint8_t(buffer >> (monitor->deviceByteOrder == 0 ? 24 - 8 * i : 8 * i));
        sim->setMemory(monitor->screenAddress, pointer);
        sim->setMemory(buffer, MonitorOracle::vec(oracle.file(QStringLiteral("screen.raster"))));
    }
    QByteArray image;
    // The capture is one byte longer than the raster, and only its first 3200 bytes are compared.
    QVERIFY(monitor->getScreenShot(image));
    QCOMPARE(image.size(), 3201);
    QCOMPARE(image.left(3200), raster);
    QVERIFY(!monitor->operationInProgress);
}

void TestKelmConversion::screenCaptureNotSupported()
{
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(3);
    KelmDevice* monitor = on.attach(sim);
    QVERIFY(monitor);
    monitor->screenCaptureSupported = false;
    // Clearing the log first means the zero count below shows that the capture was refused before
    // any exchange with the monitor.
    sim->clearLog();
    QByteArray image;
    QVERIFY(!monitor->getScreenShot(image));
    QCOMPARE(sim->exchanges(), 0);
}

void TestKelmConversion::pixelOperations()
{
    Kelm5Device monitor(9);
    std::vector<uchar> screen(3200, 0);
    // The Kelm5 layout stores 8-row pages: the byte is (y / 8) * 160 + x and the bit is y % 8. For
    // (9, 8) that is byte 160 + 9 = 169, bit 0, so 0x01.
    monitor.tkdisp_put_pixel(9, 8, 1, screen.data());
    QCOMPARE(screen[169], uchar(0x01));
    // For (159, 159): byte 19 * 160 + 159 = 3199, bit 7, so 0x80.
    monitor.tkdisp_put_pixel(159, 159, 1, screen.data());
    QCOMPARE(screen[3199], uchar(0x80));
    ushort v = 0;
    monitor.tkdisp_get_pixel(159, 159, &v, screen.data());
    QCOMPARE(v, ushort(1));
    // Putting 0 clears the same bit and leaves the byte at zero.
    monitor.tkdisp_put_pixel(9, 8, 0, screen.data());
    QCOMPARE(screen[169], uchar(0));
}

void TestKelmConversion::currentRevision_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QList<float>>("versions");
    QTest::addColumn<QList<bool>>("betas");
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("anyBeta");
    // Columns: firmware major and minor, record versions with their beta flags, expected result,
    // and whether any record is beta.
    QTest::newRow("32.015 against 32.015")
        << 32 << 15 << QList<float>{32.015f} << QList<bool>{false} << true << false;
    QTest::newRow("32.016 is newer") << 32 << 15 << QList<float>{32.016f} << QList<bool>{false} << false
                                     << false;
    QTest::newRow("older beta sets the flag")
        << 32 << 15 << QList<float>{31.5f, 32.0f} << QList<bool>{true, false} << true << true;
    // The first record is newer and already makes the result false, but the beta flag comes from
    // the second, so every record must be read.
    QTest::newRow("every record is visited")
        << 32 << 15 << QList<float>{40.0f, 30.001f} << QList<bool>{false, true} << false << true;
    // With no records the monitor counts as current and no beta is reported.
    QTest::newRow("empty list") << 32 << 15 << QList<float>{} << QList<bool>{} << true << false;
}

void TestKelmConversion::currentRevision()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QList<float>, versions);
    QFETCH(QList<bool>, betas);
    QFETCH(bool, current);
    QFETCH(bool, anyBeta);
    QList<KelmRevision::Record> records;
    // Pairs `versions[i]` with `betas[i]`, so each row's two lists must be the same length.
    for (int i = 0; i < versions.size(); ++i)
        records.append({versions[i], betas[i]});
    // Starting at true proves that `isCurrent` writes false when no record is beta.
    bool beta = true;
    QCOMPARE(KelmRevision::isCurrent(ushort(major), ushort(minor), records, &beta), current);
    QCOMPARE(beta, anyBeta);
}

// The monitor objects read the catalogue's records through the reader the catalogue installs.
void TestKelmConversion::currentRevisionOfCatalogueRecords()
{
    KelmRevision::setRecordReader([](const Kelm_FILE_VERSION* r) {
        return KelmRevision::Record{r->version, r->beta};
    });
    Kelm5Device monitor(9);
    monitor.firmwareMajor = 32;
    monitor.firmwareMinor = 15;
    Kelm_FILE_VERSION same, newer;
    same.version = 32.015f;
    newer.version = 32.016f;
    newer.beta = true;
    QList<Kelm_FILE_VERSION*> records{&same};
    bool beta = true;
    // 32.015 against firmware 32/15 is current, and the single record is not beta.
    QVERIFY(monitor.isCurrentRevision(&records, &beta));
    QVERIFY(!beta);
    records.append(&newer);
    // Adding the newer beta record makes the monitor out of date and sets the flag.
    QVERIFY(!monitor.isCurrentRevision(&records, &beta));
    QVERIFY(beta);
    // A null list counts as current, with the flag cleared.
    QVERIFY(monitor.isCurrentRevision(nullptr, &beta));
    QVERIFY(!beta);
    KelmRevision::setRecordReader(nullptr);
}

// QTEST_MAIN supplies `main`, which creates the application and runs every test slot of the class.
QTEST_MAIN(TestKelmConversion)
#include "tst_kelmconversion.moc"
