// The advanced diagnostics page's memory tools through the real window, offscreen, against the
// simulated monitor: dumps into the diagnostics folder, the erases and the log-memory rewrite.
// Rewrite images come from make_diaglog.py, written from the log-memory layout apart from ours.

#include "diagwindowfixture.h"
#include "kelm5device.h"
#include "sim/logcapture.h"
#include "simkelmregions.h"
#include "testpaths.h"

#include <QDirIterator>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Base of the log memory in the simulator's erase list: erases() expects a log-memory erase to
// start its units here, while the program and complete erases start at 0.
constexpr uint32_t LogMemory = 0x30000000;
constexpr uint32_t LogMemorySize = 0x400000;

// File name -> size of the files in a folder.
QMap<QString, qint64> filesIn(const QString& folder)
{
    // Only regular files, hidden ones included, so a leftover dot file also shows in the counts.
    // QMap sorts its keys, so keys() comes out in name order and can be compared with the sorted
    // lists the tests write.
    QMap<QString, qint64> out;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        out.insert(f.fileName(), f.size());
    return out;
}

} // namespace

// Every slot builds its own DiagWindow and simulated monitor; only the temporary folder and the
// rewrite image made once in initTestCase are shared between them.
class TestWindowMemoryTools : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void memoryMapMatchesTheTable_data();
    void memoryMapMatchesTheTable();
    void flashDumpTwice();
    void failingFlashReadLeavesNoFile();
    void ramDump_data();
    void ramDump();
    void binarySpiDumpThroughTheLoader();
    void logbookDumpOfAWrappedRing();
    void rewriteRefusesBadImages_data();
    void rewriteRefusesBadImages();
    void rewriteLeavesTheImage();
    void erases_data();
    void erases();
    void secondRequestWhileWaitingIsRefused();
    void abandonedLoaderWaitClearsTheFlags();

private:
    // Lives for the whole run: it holds what make_diaglog.py and make_logmemory.py write and the
    // candidate images of rewriteRefusesBadImages.
    QTemporaryDir m_dir;
    // Path of all_types.bin inside m_dir; the rewrite tests read it, and rewriteRefusesBadImages
    // cuts, pads or alters a copy of it.
    QString m_image;
};

void TestWindowMemoryTools::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QProcess make;
    make.start(QStringLiteral("/usr/bin/python3"),
               {ZurevidTest::sourcePath("/tests/diagnostics/make_diaglog.py"), m_dir.path()});
    // waitForFinished gives false after 60 s or when python3 never started; the exit code check
    // then shows the script's standard error as the failure text.
    QVERIFY(make.waitForFinished(60000));
    QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
    m_image = m_dir.filePath("all_types.bin");
}

void TestWindowMemoryTools::init()
{
    // QtTest calls init before every test function and every data row, so each starts without a
    // diagnostics folder and its dumps are numbered from 0000, as the file names checked below
    // expect.
    QDir(DiagWindow::diagData()).removeRecursively();
}

void TestWindowMemoryTools::memoryMapMatchesTheTable_data()
{
    QTest::addColumn<int>("code");
    // 25 rows, one per type code 0 to 24, each checked against the simulator's table.
    for (int code = 0; code <= 24; ++code)
        QTest::addRow("code %d", code) << code;
}

// The monitor objects' memory map and RAM map against the simulator's table of every device type
// code (written apart from the program's).
void TestWindowMemoryTools::memoryMapMatchesTheTable()
{
    QFETCH(int, code);
    const sim::RegionMap expected = sim::regionMap(uint8_t(code));
    KelmDevice older;
    // The older object takes its RAM regions and memory kind from the type code alone, for every
    // code in the table.
    older.setFirmwareParams(uchar(code));
    const KelmMemoryArea ram[4] = {older.diagRegion1, older.diagRegion2, older.diagRegion3,
                                   older.diagRegion4};
    for (int r = 0; r < 4; ++r) {
        QCOMPARE(ram[r].address, expected.ram[r].address);
        QCOMPARE(ram[r].size, expected.ram[r].length);
    }
    QCOMPARE(older.ramMemoryKind, expected.ramKind);
    // Only codes 7 to 23 go on to the bundle, update structure, flash and SPI areas of a
    // Kelm5Device; the others stop after the RAM map.
    if (code < 7 || code > 23)
        return;
    Kelm5Device d{uchar(code)};
    // Each pair puts a Kelm5Device area beside the simulator's area of the same role; the update
    // structure is compared as 128 bytes on both sides.
    const QList<QPair<KelmMemoryArea, sim::Area>> areas = {
        {{d.bundleAddress, d.bundleInfoSize}, expected.bundle},
        {{d.updateStructureAddress, 128}, {expected.updateStructure, 128}},
        {d.flashRegion1, expected.flash},
        {d.flashRegion2, expected.screen},
        {d.flashRegion3, expected.font},
        {d.flashRegion4, expected.externalApplication},
        {{d.spiBase, d.spiSize}, expected.spiArea},
        {d.spiBundleInfoArea, expected.spiBundleBlock}};
    for (const auto& [actual, wanted] : areas) {
        QCOMPARE(actual.address, wanted.address);
        QCOMPARE(actual.size, wanted.length);
    }
}

void TestWindowMemoryTools::flashDumpTwice()
{
    DiagWindow w;
    auto sim = w.attach(9, true);
    QVERIFY(sim);
    // The seed gives the regions known contents, so each dump can be compared byte for byte with
    // what the simulator holds.
    sim::fillRegions(*sim, 9, 0x5EED);
    w.window->ui->readFlashMemoryButton->click();
    // Pressed twice without settling in between: the checks below want two complete sets of dumps,
    // counted 0000 and 0001.
    w.window->ui->readFlashMemoryButton->click();
    QVERIFY(w.settle());

    const sim::RegionMap map = sim::regionMap(9);
    const QList<QPair<QString, sim::Area>> parts = {
        {"KelmInternalBundle", map.bundle}, {"KelmUpdateInfo", {map.updateStructure, 128}},
        {"KelmFlashMem", map.flash},        {"KelmScreenFlashMem", map.screen},
        {"KelmFontFlashMem", map.font},     {"KelmExtAppFlashMem", map.externalApplication}};
    const auto files = filesIn(DiagWindow::diagData());
    // Six parts, each written once per press: 6 × 2 = 12 files and nothing else.
    QCOMPARE(files.size(), 12);
    QList<qint64> sizes;
    for (const auto& [base, area] : parts) {
        std::vector<uint8_t> expected;
        sim->withMemory([&](sim::MemoryModel& m) { expected = m.flash(area.address, area.length); });
        for (const char* counter : {"0000", "0001"}) {
            const QString name = base + counter + ".bin";
            QVERIFY2(files.contains(name), qPrintable(name));
            QVERIFY2(DiagWindow::read(DiagWindow::diagData() + "/" + name) == DiagWindow::bytes(expected),
                     qPrintable(name));
        }
        sizes << files.value(base + "0000.bin");
    }
    // The first set's sizes in part order: the 0x680-byte bundle, the 128-byte update structure,
    // then the four flash regions of a code 9 monitor, e.g. 0x80000 bytes of main flash.
    QCOMPARE(sizes, (QList<qint64>{0x680, 128, 0x80000, 0x200000, 0x10000, 0x100000}));
    // Read in the loader through the generic flash read, with the monitor told what happens.
    std::vector<std::string> echoes;
    sim->withMemory([&](sim::MemoryModel& m) { echoes = m.echoTexts(); });
    QVERIFY(std::find(echoes.begin(), echoes.end(), "Reading bundle...") != echoes.end());
    QVERIFY(std::find(echoes.begin(), echoes.end(), "Reading FLASH...") != echoes.end());
}

void TestWindowMemoryTools::failingFlashReadLeavesNoFile()
{
    DiagWindow w;
    auto sim = w.attach(9, true);
    QVERIFY(sim);
    // The external-application region is read last; one of its last blocks fails.
    const int before = sim->exchanges();
    w.window->ui->readFlashMemoryButton->click();
    QVERIFY(w.settle());
    // A clean run first counts how many exchanges a complete flash read takes.
    const int exchanges = sim->exchanges() - before;
    QDir(DiagWindow::diagData()).removeRecursively();
    // The fault is placed 200 exchanges before the end of a complete read, which lands in the last
    // region read; the folder was emptied first, so only the failing read could leave files.
    sim->injectFault(sim::Fault::ShortBinaryReply, exchanges - 200);
    w.window->ui->readFlashMemoryButton->click();
    QVERIFY(w.settle());
    // Not even the regions read in full before the fault leave a file: a failing read writes
    // nothing.
    QVERIFY(filesIn(DiagWindow::diagData()).isEmpty());
}

void TestWindowMemoryTools::ramDump_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("files");
    // A Kelm3 (code 2) writes one file for its whole RAM, code 9 one file per region named by
    // region number, code 12 none at all.
    QTest::newRow("Kelm3") << 2 << QStringList{"KelmInternalMem0000.bin"};
    QTest::newRow("code 9") << 9
                            << QStringList{"KelmInternalMemType0-0000.bin", "KelmInternalMemType1-0000.bin",
                                           "KelmInternalMemType2-0000.bin", "KelmInternalMemType3-0000.bin"};
    QTest::newRow("code 12") << 12 << QStringList{};
}

void TestWindowMemoryTools::ramDump()
{
    QFETCH(int, code);
    QFETCH(QStringList, files);
    DiagWindow w;
    auto sim = w.attach(uint8_t(code));
    QVERIFY(sim);
    sim::fillRegions(*sim, uint8_t(code), 0xA11);
    w.window->ui->readRAMButton->click();
    QVERIFY(w.settle());
    const auto found = filesIn(DiagWindow::diagData());
    // The sorted names must equal the row's list, so an extra or missing file fails here; the code
    // 12 row ends with nothing more to compare.
    QCOMPARE(found.keys(), files);

    const sim::RegionMap map = sim::regionMap(uint8_t(code));
    // The bytes as the monitor sends them (an older monitor sends each word most significant byte
    // first), which is what the dump keeps.
    auto ram = [&](uint8_t kind, const sim::Area& a) {
        std::vector<uint8_t> v;
        sim->withMemory([&](sim::MemoryModel& m) { v = m.csafeRead(kind, a.address, a.length); });
        return DiagWindow::bytes(v);
    };
    if (files.size() == 1) { // the older monitor's one file: region 0, then region 1 (memory kind 6)
        QCOMPARE(DiagWindow::read(DiagWindow::diagData() + "/" + files[0]),
                 ram(0, map.ram[0]) + ram(6, map.ram[1]));
        return;
    }
    // One file per region, each read with memory kind 0; files[r] pairs with region r because the
    // names sort by region number.
    for (int r = 0; r < files.size(); ++r)
        QCOMPARE(DiagWindow::read(DiagWindow::diagData() + "/" + files[r]), ram(0, map.ram[r]));
}

void TestWindowMemoryTools::binarySpiDumpThroughTheLoader()
{
    DiagWindow w;
    auto sim = w.attach(7);
    QVERIFY(sim);
    sim::fillRegions(*sim, 7, 0xB1);
    w.window->ui->readSPIBinaryAllButton->click();
    // Still busy right after the click, since the dump first waits for the monitor's loader.
    QVERIFY(w.window->operationInProgress); // waits for the loader
    QVERIFY(w.settle());
    // After the dump the monitor leaves its loader; QTRY retries because that can take several
    // turns of the event loop.
    QTRY_VERIFY(!sim->loaderMode());
    std::vector<uint8_t> expected;
    // The single binary file must hold the first 0x400000 bytes of SPI flash.
    sim->withMemory([&](sim::MemoryModel& m) { expected = m.spi(0, 0x400000); });
    QCOMPARE(filesIn(DiagWindow::diagData()).keys(), QStringList{"KelmSPIBinaryMem0000.bin"});
    QVERIFY(DiagWindow::read(DiagWindow::diagData() + "/KelmSPIBinaryMem0000.bin") ==
            DiagWindow::bytes(expected));
}

// The logbook parts of a log memory whose workout ring has wrapped, read in the application,
// against what make_logmemory.py (written from the log memory map) says a reading must give.
void TestWindowMemoryTools::logbookDumpOfAWrappedRing()
{
    QProcess make;
    const QString out = m_dir.filePath("ring");
    make.start(QStringLiteral("/usr/bin/python3"),
               {ZurevidTest::sourcePath("/tests/mainwindow/results/make_logmemory.py"), out});
    QVERIFY(make.waitForFinished(60000));
    QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
    // make_logmemory.py writes the log memory image and, under expect/, the three files a correct
    // reading gives.
    const QByteArray memory = DiagWindow::read(out + "/logmemory.bin");
    // The image must be exactly the 0x400000-byte log memory before it is loaded.
    QCOMPARE(memory.size(), 0x400000);

    DiagWindow w;
    auto sim = w.attach(9);
    QVERIFY(sim);
    // The whole image replaces the simulator's log memory from offset 0.
    sim->withMemory(
        [&](sim::MemoryModel& m) { m.setLogMemory(0, std::vector<uint8_t>(memory.begin(), memory.end())); });
    w.window->ui->readSPILogButton->click();
    QVERIFY(w.settle());
    const QString folder = DiagWindow::diagData() + "/";
    QCOMPARE(filesIn(DiagWindow::diagData()).keys(),
             (QStringList{"KelmSPIMemDeviceLogInfo0000.bin", "KelmSPIMemLogData0000.bin",
                          "KelmSPIMemLogDataAccessTbl0000.bin"}));
    QCOMPARE(DiagWindow::read(folder + "KelmSPIMemDeviceLogInfo0000.bin"),
             DiagWindow::read(out + "/expect/DeviceLogInfo.bin"));
    QCOMPARE(DiagWindow::read(folder + "KelmSPIMemLogDataAccessTbl0000.bin"),
             DiagWindow::read(out + "/expect/LogDataAccessTbl.bin"));
    QVERIFY(DiagWindow::read(folder + "KelmSPIMemLogData0000.bin") ==
            DiagWindow::read(out + "/expect/LogDataStorage.bin"));
}

void TestWindowMemoryTools::rewriteRefusesBadImages_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("badCrc");
    QTest::addColumn<QString>("line");
    // One byte short of and one byte over the 0x400000-byte log memory; both are refused on size.
    QTest::newRow("0x3FFFFF bytes") << 0x3FFFFF << false << "***** SPI Log file not the right size *****";
    QTest::newRow("0x400001 bytes") << 0x400001 << false << "***** SPI Log file not the right size *****";
    QTest::newRow("header CRC wrong")
        << 0x400000 << true << "***** SPI Log file header CRC does not match *****";
}

void TestWindowMemoryTools::rewriteRefusesBadImages()
{
    QFETCH(int, size);
    QFETCH(bool, badCrc);
    QFETCH(QString, line);
    QByteArray image = DiagWindow::read(m_image);
    // resize cuts the tail when shrinking and pads with zero bytes when growing; at 0x400000 it
    // keeps the image as made.
    image.resize(size, '\0');
    if (badCrc)
        image[0x40] = char(image[0x40] ^ 1);
    const QString path = m_dir.filePath("candidate.bin");
    QFile f(path);
    // Written to a file because the window reads the candidate through its file dialog, which
    // takes the queued path.
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(image) == image.size());
    f.close();

    DiagWindow w;
    auto sim = w.attach(9);
    QVERIFY(sim);
    w.prompt.paths.enqueue(path);
    w.prompt.answer(QMessageBox::Yes);
    // Started before the click and stopped after settling: the refusal shows only as a log line.
    auto capture = LogCapture::start();
    w.window->ui->writeSPILogAllButton->click();
    QVERIFY(w.settle());
    QVERIFY(capture->stop());
    QVERIFY(capture->logLines().join('\n').contains(line));
    QVERIFY(w.prompt.messages.isEmpty()); // nothing asked: nothing to erase
    std::vector<uint32_t> erased;
    sim->withMemory([&](sim::MemoryModel& m) { erased = m.erasedUnits(); });
    // A refused image erases nothing, and the monitor ends outside its loader.
    QVERIFY(erased.empty());
    QVERIFY(!sim->loaderMode());
}

void TestWindowMemoryTools::rewriteLeavesTheImage()
{
    DiagWindow w;
    auto sim = w.attach(9);
    QVERIFY(sim);
    w.prompt.paths.enqueue(m_image);
    w.prompt.answer(QMessageBox::Yes);
    w.window->ui->writeSPILogAllButton->click();
    // The file dialog opens at once, before settling, with this caption.
    QCOMPARE(w.prompt.dialogCaptions, QStringList{"Choose a binary file to read from"});
    QCOMPARE(w.prompt.messages.size(), 1);
    // The rewrite asks once, with No as the default button.
    QCOMPARE(w.prompt.messages[0].defaultButton, QMessageBox::No);
    QVERIFY(w.settle());
    std::vector<uint8_t> memory;
    sim->withMemory([&](sim::MemoryModel& m) { memory = m.logMemory(); });
    // The monitor's log memory now equals the image byte for byte.
    QVERIFY(DiagWindow::bytes(memory) == DiagWindow::read(m_image));
    QTRY_VERIFY(!sim->loaderMode());
}

void TestWindowMemoryTools::erases_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("units");
    QTest::addColumn<uint>("firstKept");
    // Units are 0x1000 bytes: 1016 × 0x1000 = 0x3F8000, where the program-only erase of code 7
    // stops, so firstKept is that address; 1024 units reach 0x400000, 2048 units 0x800000.
    QTest::newRow("program only, code 7") << 7 << "clearSPIProgramOnlyButton" << true << 1016 << 0x3F8000u;
    QTest::newRow("complete, code 7") << 7 << "clearSPIImageButton" << true << 1024 << 0x400000u;
    QTest::newRow("complete, code 9") << 9 << "clearSPIImageButton" << true << 2048 << 0x800000u;
    // A log-memory erase covers 1024 units from LogMemory; firstKept 0 skips the check above the
    // range, as in the Escape rows, which erase nothing.
    QTest::newRow("log memory, code 9") << 9 << "clearSPILogMemoryButton" << true << 1024 << 0u;
    QTest::newRow("Escape, complete") << 9 << "clearSPIImageButton" << false << 0 << 0u;
    QTest::newRow("Escape, log memory") << 9 << "clearSPILogMemoryButton" << false << 0 << 0u;
}

void TestWindowMemoryTools::erases()
{
    QFETCH(int, code);
    QFETCH(QString, button);
    QFETCH(bool, yes);
    QFETCH(int, units);
    QFETCH(uint, firstKept);
    DiagWindow w;
    auto sim = w.attach(uint8_t(code));
    QVERIFY(sim);
    sim::fillRegions(*sim, uint8_t(code), 0xE5);
    std::vector<uint8_t> before;
    // Snapshot of the first 0x400000 bytes of SPI flash; only this span is compared afterwards.
    sim->withMemory([&](sim::MemoryModel& m) { before = m.spi(0, 0x400000); });
    // Only the Yes rows queue an answer; the others expect the question to end without an erase.
    if (yes)
        w.prompt.answer(QMessageBox::Yes);
    // Found by object name on the advanced diagnostics page, so one test drives all three erase
    // buttons.
    w.window->ui->advancedDiagsPage->findChild<QPushButton*>(button)->click();
    // Each erase asks exactly once, with No as the default button.
    QCOMPARE(w.prompt.messages.size(), 1);
    QCOMPARE(w.prompt.messages[0].defaultButton, QMessageBox::No);
    QVERIFY(w.settle());
    std::vector<uint32_t> erased;
    std::vector<uint8_t> after;
    sim->withMemory([&](sim::MemoryModel& m) {
        erased = m.erasedUnits();
        after = m.spi(0, 0x400000);
    });
    QCOMPARE(int(erased.size()), units);
    QTRY_VERIFY(!sim->loaderMode());
    if (!yes) {
        QVERIFY(after == before);
        return;
    }
    const uint32_t base = button == "clearSPILogMemoryButton" ? LogMemory : 0;
    QCOMPARE(erased.front(), base);
    // The last unit is base + (units − 1) × 0x1000, e.g. 0x3F7000 for 1016 units. The comparison
    // after it runs only for a firstKept inside the snapshot, the program-only row, where the
    // 0x8000 bytes from 0x3F8000 must be unchanged.
    QCOMPARE(erased.back(), base + uint32_t(units - 1) * 0x1000);
    // What lies above the erased range is untouched.
    if (firstKept && firstKept < 0x400000)
        QVERIFY(std::equal(after.begin() + firstKept, after.end(), before.begin() + firstKept));
}

void TestWindowMemoryTools::secondRequestWhileWaitingIsRefused()
{
    DiagWindow w;
    auto sim = w.attach(9);
    QVERIFY(sim);
    w.prompt.answer(QMessageBox::Yes);
    w.window->ui->clearSPILogMemoryButton->click();
    // The erase is still waiting for the monitor's loader right after the click.
    QVERIFY(w.window->operationInProgress);
    // While the erase waits for the loader, neither another command nor the same one again starts.
    w.window->ui->readFlashMemoryButton->click();
    w.window->ui->clearSPILogMemoryButton->click();
    // Still one question: the repeated erase press asked nothing.
    QCOMPARE(w.prompt.messages.size(), 1);
    QVERIFY(w.settle());
    std::vector<uint32_t> erased;
    sim->withMemory([&](sim::MemoryModel& m) { erased = m.erasedUnits(); });
    // One erase of the log memory's 1024 units, not two, and no flash dump file.
    QCOMPARE(int(erased.size()), 1024);
    QVERIFY(filesIn(DiagWindow::diagData()).isEmpty());
}

void TestWindowMemoryTools::abandonedLoaderWaitClearsTheFlags()
{
    DiagWindow w;
    auto sim = w.attach(9);
    QVERIFY(sim);
    w.prompt.answer(QMessageBox::Yes);
    w.window->ui->clearSPILogMemoryButton->click();
    QVERIFY(w.window->operationInProgress);
    // The monitor leaves for its loader and never comes back.
    w.bus.unplug(w.path);
    // A longer settle than elsewhere: the monitor never returns, so the window's wait for its
    // loader has to run out.
    QVERIFY(w.settle(30000));
    std::vector<uint32_t> erased;
    sim->withMemory([&](sim::MemoryModel& m) { erased = m.erasedUnits(); });
    // The abandoned erase touched no unit.
    QVERIFY(erased.empty());
}

QTEST_MAIN(TestWindowMemoryTools)
#include "tst_window_memorytools.moc"
