// The monitor objects' flash and memory operations against the simulated monitor's memories:
// block sizes from the command log, NOR programming, erase units, the image checks with images
// an oracle script built, memory reads and writes, the self-update status and the loader
// image buffer.

#include "devicesfixture.h"
#include "kelm5device.h"
#include "kelm5memorymap.h"
#include "monitororacle.h"
#include "updatewidget.h"

#include <QProgressBar>
#include <QProgressDialog>
#include <QtTest>

namespace {

// Qt Test cases that drive KelmDevice and Kelm5Device against a sim::Monitor attached through
// MonitorsOnBus, then judge each call by the requests in the monitor's command log and by the
// bytes left in its memory model. The helpers read that log: be folds n bytes at an offset into a
// big-endian number, blocks picks out (address, count) pairs for one opcode, and echoes collects
// the texts the monitor displayed. Attached gives each case a freshly attached monitor whose log
// holds only the case's own traffic, and words makes repeatable 16-bit patterns. initTestCase runs
// the oracle once, and its JSON and files feed the checksum and image cases, while cleanup resets
// Durations so an override made by one case does not carry into the next.
uint32_t be(const std::vector<uint8_t>& v, size_t at, int n)
{
    uint32_t x = 0;
    for (int i = 0; i < n; ++i)
        x = (x << 8) | v[at + size_t(i)];
    return x;
}

// The binary requests with opcode op: (address, count field) of each.
QList<QPair<uint32_t, uint32_t>> blocks(const sim::Monitor& m, uint8_t op)
{
    QList<QPair<uint32_t, uint32_t>> out;
    for (const auto& e : m.log()) {
        // Requests shorter than 7 bytes are skipped, because the address takes bytes 1 to 4 and
        // the count takes bytes 5 and 6.
        if (e.kind == sim::LogEntry::Binary && !e.request.empty() && e.request[0] == op &&
            e.request.size() >= 7)
            out.append({be(e.request, 1, 4), be(e.request, 5, 2)});
    }
    return out;
}

std::vector<std::string> echoes(sim::Monitor& m)
{
    std::vector<std::string> texts;
    // The texts are copied out inside the callback because the memory model is only reached
    // through withMemory.
    m.withMemory([&](sim::MemoryModel& memory) { texts = memory.echoTexts(); });
    return texts;
}

// A monitor of a device type code on the bus with reports of up to 500 bytes.
struct Attached
{
    // The device type code chooses the simulated hardware, and the report size lists bound the
    // maxReportSize values the cases set later.
    explicit Attached(uint8_t code)
    {
        auto config = sim::Config::forDeviceType(code, sim::kTestKey, "430012345");
        config.outputSizes = {20, 62, 120, 500};
        config.inputSizes = {20, 62, 120, 500};
        sim = MonitorsOnBus::monitor(config);
        // attach can leave device null, which is why every case starts with QVERIFY(a.device).
        device = on.attach(sim);
        // Clearing here removes the attach traffic, so blocks() and exchanges() count only what
        // the case itself sends.
        if (device)
            sim->clearLog();
    }
    MonitorsOnBus on;
    std::shared_ptr<sim::Monitor> sim;
    KelmDevice* device = nullptr;
};

// Each value is truncated to 16 bits, so with seed 3 the words run 3, 980, 1957 and so on; a
// different seed gives a different pattern.
std::vector<ushort> words(uint count, int seed)
{
    std::vector<ushort> w(count);
    for (uint i = 0; i < count; ++i)
        w[i] = ushort(i * 977 + seed);
    return w;
}

} // namespace

// Each private slot is one case, and each _data slot fills the rows its case reads with QFETCH.
class TestKelmFlash : public QObject
{
    Q_OBJECT

private slots:
    // If the oracle script fails, the whole suite stops here, because the checksum and image cases
    // depend on its output.
    void initTestCase() { QVERIFY(oracle.run()); }
    void cleanup() { Durations::reset(); }

    void checksumsAgreeWithTheOracle();
    void blockArithmetic_data();
    void blockArithmetic();
    void emptyAndTooSmall_data();
    void emptyAndTooSmall();
    void cancelStopsAfterTheBlock();
    void programmingOnlyClearsBits();
    void eraseListsLeaveTheirUnitsErased_data();
    void eraseListsLeaveTheirUnitsErased();
    void eraseRefusesUnitsOutsideTheWindows();
    void imageValid_data();
    void imageValid();
    void imageRangeFromTheMonitorIsChecked();
    void readMemBlocks_data();
    void readMemBlocks();
    void readMemRefusedWhileBusy();
    void writeMemBlocks();
    void updateStatus_data();
    void updateStatus();
    void imageBuffer_data();
    void imageBuffer();
    void firmwareCompatible_data();
    void firmwareCompatible();

private:
    // Filled once by initTestCase and read by checksumsAgreeWithTheOracle and imageValid.
    MonitorOracle oracle;
};

void TestKelmFlash::checksumsAgreeWithTheOracle()
{
    KelmDevice older;
    for (const auto& v : oracle.json.value(QStringLiteral("crc16")).toArray()) {
        QByteArray data = QByteArray::fromHex(v[QStringLiteral("data")].toString().toLatin1());
        // The 16-bit CRC is seeded with 1, while the 32-bit one below starts from 0; both results
        // must equal the oracle's value.
        unsigned short crc = 1;
        older.calcCrc16(reinterpret_cast<unsigned char*>(data.data()), uint(data.size()), &crc);
        QCOMPARE(int(crc), v[QStringLiteral("crc")].toInt());
    }
    Kelm5Device newest(9);
    for (const auto& v : oracle.json.value(QStringLiteral("wordCrc")).toArray()) {
        QByteArray data = QByteArray::fromHex(v[QStringLiteral("data")].toString().toLatin1());
        // The word CRC works on 32-bit words, so the hex bytes are copied in host byte order into
        // length / 4 words.
        std::vector<unsigned int> w(size_t(data.size()) / 4);
        // Empty data skips memcpy, so no copy is made into an empty vector.
        if (!w.empty())
            memcpy(w.data(), data.constData(), size_t(data.size()));
        unsigned int crc = 0;
        newest.calcCrc32(w.data(), uint(w.size()), &crc);
        QCOMPARE(qint64(crc), qint64(v[QStringLiteral("crc")].toDouble()));
    }
}

void TestKelmFlash::blockArithmetic_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("reportSize");
    QTest::addColumn<uint>("words");
    QTest::addColumn<uint>("address");
    QTest::addColumn<QList<uint>>("counts"); // the count field of each request

    // 16-bit: blocks of floor((P + 1) / 2) - 5 words; SPI: P - 10 bytes.
    QTest::newRow("16-bit write P=500")
        << 3 << true << 500 << 600u << 0x04040000u << QList<uint>{245, 245, 110};
    // With P=64 a block is 65 / 2 - 5 = 27 words, so 60 words become 27, 27 and 6; with P=21 it is
    // 11 - 5 = 6, so 10 words become 6 and 4.
    QTest::newRow("16-bit write P=64") << 3 << true << 64 << 60u << 0x04040000u << QList<uint>{27, 27, 6};
    QTest::newRow("16-bit write P=21") << 1 << true << 21 << 10u << 0x04040000u << QList<uint>{6, 4};
    QTest::newRow("16-bit read P=500") << 4 << false << 500 << 490u << 0x10040000u << QList<uint>{245, 245};
    QTest::newRow("16-bit read P=120 short") << 3 << false << 120 << 20u << 0x04040000u << QList<uint>{20};
    // SPI counts are bytes: 1000 words are 2000 bytes, which split into four blocks of 490 and a
    // last block of 40.
    QTest::newRow("SPI write P=500") << 9 << true << 500 << 1000u << 0x100000u
                                     << QList<uint>{490, 490, 490, 490, 40};
    QTest::newRow("SPI write P=62") << 15 << true << 62 << 52u << 0x100000u << QList<uint>{52, 52};
    QTest::newRow("SPI read P=500") << 9 << false << 500 << 300u << 0x100000u << QList<uint>{490, 110};
    // At P=120 an SPI block is 110 bytes, and 200 words are 400 bytes: 3 × 110 = 330, leaving 70.
    QTest::newRow("SPI read window 0x38")
        << 12 << false << 120 << 200u << 0x38100000u << QList<uint>{110, 110, 110, 70};
}

// The requests in the command log carry the block sizes the report allows; the text is cut to
// 17 characters and cleared after the run; what was written reads back.
void TestKelmFlash::blockArithmetic()
{
    QFETCH(int, code);
    QFETCH(bool, write);
    QFETCH(int, reportSize);
    QFETCH(uint, words);
    QFETCH(uint, address);
    QFETCH(QList<uint>, counts);
    Attached a{uint8_t(code)};
    QVERIFY(a.device);
    a.device->maxReportSize = UINT16_T(reportSize);
    // Rows with codes 9, 12 and 15 use the SPI opcodes and byte counts; codes 1, 3 and 4 use the
    // 16-bit ones.
    const bool spi = code >= 7;
    // The global qualifier is needed because the fetched local words hides the helper of the same
    // name.
    auto data = words == 0 ? std::vector<ushort>{} : ::words(words, code);
    QString message = QStringLiteral("Programming the monitor now");
    // A read needs the pattern already in the simulated memory, stored as the same host-order
    // bytes the comparison at the end uses.
    if (!write) {
        std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(data.data()),
                                   reinterpret_cast<uint8_t*>(data.data()) + data.size() * 2);
        a.sim->withMemory([&](sim::MemoryModel& m) {
            if (spi)
                m.setSpi(address, bytes);
            else
                m.setFlash(address, bytes);
        });
    }
    UpdateWidget widget;
    widget.progressEnabled = true;
    widget.setNumSteps(1000);
    std::vector<ushort> back(words, 0);
    // message is passed by reference, and the device shortens it before it is sent to the monitor.
    const bool ok = write ? a.device->writeFlash(&widget, data.data(), address, words, message)
                          : a.device->readFlash(&widget, back.data(), address, words, message);
    QVERIFY(ok);
    QCOMPARE(a.device->lastError, INT16_T(0));
    QCOMPARE(message, QStringLiteral("Programming the m"));
    QVERIFY(!a.device->operationInProgress);

    // Opcodes 0x29 and 0x2A carry SPI writes and reads; 0x22 and 0x23 carry 16-bit flash writes
    // and reads.
    const uint8_t op = spi ? (write ? 0x29 : 0x2A) : (write ? 0x22 : 0x23);
    const auto sent = blocks(*a.sim, op);
    QList<uint> sentCounts;
    uint32_t next = address;
    // Word counts advance the address by twice the count. At P=500 the second 16-bit block lies
    // 245 × 2 = 0x1EA bytes after 0x04040000.
    for (const auto& b : sent) {
        QCOMPARE(b.first, next); // each block at the running byte address
        next += spi ? b.second : b.second * 2;
        sentCounts << b.second;
    }
    QCOMPARE(sentCounts, counts);
    // The single space after the text is what clears the display after the run.
    QCOMPARE(echoes(*a.sim), (std::vector<std::string>{"Programming the m", " "}));
    // The widget moves 8 steps after blocks 0, 8, 16, ... of the full blocks.
    const uint block = spi ? uint(reportSize - 10) : uint((reportSize + 1) / 2 - 5);
    // For 245, 245 and 110 there are two full blocks, so the widget moves 8 × ((2 + 7) / 8) = 8
    // steps. The short read of 20 words at P=120, whose block is 55 words, has no full block and
    // moves 0 steps.
    const auto full = std::count(counts.begin(), counts.end(), block);
    QCOMPARE(widget.currentStep, int(8 * ((full + 7) / 8)));

    if (write) {
        std::vector<uint8_t> stored;
        a.sim->withMemory([&](sim::MemoryModel& m) {
            // words * 2 converts the word count into the byte length the memory model takes.
            stored = spi ? m.spi(address, words * 2) : m.flash(address, words * 2);
        });
        QVERIFY(memcmp(stored.data(), data.data(), words * 2) == 0);
    } else {
        QVERIFY(back == data);
    }
}

void TestKelmFlash::emptyAndTooSmall_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("reportSize");
    QTest::addColumn<uint>("words");
    QTest::addColumn<int>("error");
    // A zero length is refused with its own code before anything else happens.
    QTest::newRow("16-bit write of 0") << 3 << true << 500 << 0u << -20105;
    QTest::newRow("SPI read of 0") << 9 << false << 500 << 0u << -20105;
    // With P=10 the block formulas give 11 / 2 - 5 = 0 words and 10 - 10 = 0 bytes, so no block
    // could be sent; P=0 in the last row is refused too.
    QTest::newRow("16-bit report too small") << 3 << true << 10 << 8u << -10102;
    QTest::newRow("SPI report too small") << 9 << false << 10 << 8u << -10105;
    QTest::newRow("no report size") << 9 << true << 0 << 8u << -10102;
}

// Nothing is sent, not even the monitor's text.
void TestKelmFlash::emptyAndTooSmall()
{
    QFETCH(int, code);
    QFETCH(bool, write);
    QFETCH(int, reportSize);
    QFETCH(uint, words);
    QFETCH(int, error);
    Attached a{uint8_t(code)};
    QVERIFY(a.device);
    a.device->maxReportSize = UINT16_T(reportSize);
    std::vector<ushort> data(16, 0);
    QString message = QStringLiteral("x");
    // No progress object is given, so these calls run without any progress display.
    const bool ok =
        write
            ? a.device->writeFlash(static_cast<UpdateWidget*>(nullptr), data.data(), 0x100000, words, message)
            : a.device->readFlash(static_cast<UpdateWidget*>(nullptr), data.data(), 0x100000, words, message);
    QVERIFY(!ok);
    QCOMPARE(int(a.device->lastError), error);
    // Counting exchanges shows the monitor was not contacted at all, not even to show the text.
    QCOMPARE(a.sim->exchanges(), 0);
    QVERIFY(!a.device->operationInProgress);
}

// The main window's cancel reaches the write while it processes events after block 0.
void TestKelmFlash::cancelStopsAfterTheBlock()
{
    // The case runs once for a 16-bit device and once for an SPI device.
    for (int code : {3, 9}) {
        Attached a{uint8_t(code)};
        QVERIFY(a.device);
        // At P=120 the 2000 words need dozens of blocks, so stopping after the first is plain in
        // the log.
        a.device->maxReportSize = 120;
        auto data = words(2000, 1);
        QString message = QStringLiteral("Writing");
        a.device->cancelRequested = true; // a stale cancel from before is cleared at the start
        // A zero-delay single shot fires only once the event loop runs, and writeFlash runs the
        // loop during the write.
        QTimer::singleShot(0, a.device, [&] { a.device->cancelRequested = true; });
        QVERIFY(!a.device->writeFlash(static_cast<UpdateWidget*>(nullptr), data.data(),
                                      code >= 7 ? 0x100000 : 0x04040000, 2000, message));
        QCOMPARE(a.device->lastError, INT16_T(KelmDevice::kCancelled));
        // Exactly one write request reached the monitor before the cancel took effect.
        QCOMPARE(blocks(*a.sim, code >= 7 ? 0x29 : 0x22).size(), 1);
        // A failed run leaves its text on the monitor.
        QCOMPARE(echoes(*a.sim), std::vector<std::string>{"Writing"});
    }
}

void TestKelmFlash::programmingOnlyClearsBits()
{
    Attached a(4);
    QVERIFY(a.device);
    // 0xF0F0 written over 0xF0F0 and then 0x3C3C must read back as the AND of the two, 0x3030,
    // because programming can only clear bits.
    std::vector<ushort> first(100, 0xF0F0);
    std::vector<ushort> second(100, 0x3C3C);
    QString message = QStringLiteral("w");
    QVERIFY(
        a.device->writeFlash(static_cast<UpdateWidget*>(nullptr), first.data(), 0x10040000, 100, message));
    QVERIFY(
        a.device->writeFlash(static_cast<UpdateWidget*>(nullptr), second.data(), 0x10040000, 100, message));
    std::vector<ushort> back(100);
    QVERIFY(a.device->readFlash(static_cast<UpdateWidget*>(nullptr), back.data(), 0x10040000, 100, message));
    QVERIFY(back == std::vector<ushort>(100, 0x3030));
    // Erasing the unit at 0x10040000 sets its bits again, so the second pattern then reads back
    // exactly as written.
    QVERIFY(
        a.device->eraseFlashSectors(static_cast<UpdateWidget*>(nullptr), QList<unsigned int>{0x10040000}));
    QVERIFY(
        a.device->writeFlash(static_cast<UpdateWidget*>(nullptr), second.data(), 0x10040000, 100, message));
    QVERIFY(a.device->readFlash(static_cast<UpdateWidget*>(nullptr), back.data(), 0x10040000, 100, message));
    QVERIFY(back == second);
}

void TestKelmFlash::eraseListsLeaveTheirUnitsErased_data()
{
    QTest::addColumn<uint>("start");
    QTest::addColumn<uint>("length");
    QTest::addColumn<bool>("spi");
    QTest::newRow("SPI across a sector") << 0x7F7800u << 0x2000u << true;
    QTest::newRow("SPI window 0x31") << 0x317F0800u << 0x2000u << true;
    QTest::newRow("internal 16K into 64K") << 0x0800E000u << 0x4000u << false;
    QTest::newRow("NOR 64K into 8K") << 0x683E8000u << 0x0C000u << false;
}

// The list of erase units covers the range; after the erase every unit is blank and the bytes
// around them are untouched.
void TestKelmFlash::eraseListsLeaveTheirUnitsErased()
{
    QFETCH(uint, start);
    QFETCH(uint, length);
    QFETCH(bool, spi);
    Attached a(9);
    QVERIFY(a.device);
    // The map turns the byte range into the list of erase units to pass to eraseFlashSectors.
    const QList<unsigned int> units = Kelm5MemoryMap::getSectorEraseList(start, length);
    QVERIFY(!units.isEmpty());
    unsigned int first = 0, end = 0, lastStart = 0, lastEnd = 0;
    // The first and last units give the bounds of the erased area, which must contain the whole
    // requested range.
    QVERIFY(Kelm5MemoryMap::get_flash_erase_address(units.first(), &first, &end));
    QVERIFY(Kelm5MemoryMap::get_flash_erase_address(units.last(), &lastStart, &lastEnd));
    QVERIFY(first <= start && lastEnd >= start + length);
    const uint span = lastEnd - first;
    // Zeros fill the area plus 16 bytes on each side, so erased bytes (0xFF) can be told from the
    // untouched bytes around them.
    const std::vector<uint8_t> zeros(span + 32, 0);
    a.sim->withMemory([&](sim::MemoryModel& m) {
        if (spi)
            m.setSpi(first - 16, zeros);
        else
            m.setFlash(first - 16, zeros);
    });
    QProgressDialog dialog;
    // Without this the dialog would reset itself on reaching its maximum, and value() could not be
    // checked afterwards.
    dialog.setAutoReset(false);
    dialog.setRange(0, int(units.size()));
    QVERIFY(a.device->eraseFlashSectors(&dialog, units));
    // The dialog moves one step per unit, so it ends at the unit count.
    QCOMPARE(dialog.value(), int(units.size()));
    std::vector<uint8_t> after;
    std::vector<uint32_t> erased;
    a.sim->withMemory([&](sim::MemoryModel& m) {
        after = spi ? m.spi(first - 16, span + 32) : m.flash(first - 16, span + 32);
        erased = m.erasedUnits();
    });
    // The units the simulator erased must match the list, in the same order.
    QCOMPARE(QList<uint32_t>(erased.begin(), erased.end()), units);
    QCOMPARE(after.size(), size_t(span + 32));
    QCOMPARE(std::vector<uint8_t>(after.begin(), after.begin() + 16), std::vector<uint8_t>(16, 0));
    QCOMPARE(std::vector<uint8_t>(after.begin() + 16, after.end() - 16), std::vector<uint8_t>(span, 0xFF));
    QCOMPARE(std::vector<uint8_t>(after.end() - 16, after.end()), std::vector<uint8_t>(16, 0));
    // The monitor shows the erase text and then a single space, as the flash writes do.
    QCOMPARE(echoes(*a.sim), (std::vector<std::string>{"Erasing sectors..", " "}));
}

// Flash the map has no erase unit for (0x90000000 of some hardware) is never erased, and the
// units before it are not erased either.
void TestKelmFlash::eraseRefusesUnitsOutsideTheWindows()
{
    // For code 12 the 0x38100000 unit is valid, since the 0x38 SPI window appears in
    // blockArithmetic, and 0x90000000 is not.
    Attached a(12);
    QVERIFY(a.device);
    QVERIFY(!a.device->eraseFlashSectors(static_cast<UpdateWidget*>(nullptr),
                                         QList<unsigned int>{0x38100000u, 0x90000000u}));
    // No exchanges at all means the whole list was checked before the first erase was sent.
    QCOMPARE(a.sim->exchanges(), 0);
    QVERIFY(!a.device->operationInProgress);
}

void TestKelmFlash::imageValid_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("application");
    QTest::newRow("Kelm3, big-endian header") << 1 << "kelm3" << true;
    QTest::newRow("Kelm4, little-endian header") << 4 << "kelm4" << true;
    QTest::newRow("Kelm5") << 9 << "kelm5" << true;
    QTest::newRow("Kelm5, alternative CRC") << 9 << "kelm5alt" << true;
}

// Images the oracle built pass where they lie in the simulated flash; one flipped byte in the
// image or in the header fails them.
void TestKelmFlash::imageValid()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QFETCH(bool, application);
    QJsonObject entry;
    // Finds the oracle's entry for the image by name. Its header address and start give where the
    // header and the image go in flash.
    for (const auto& v : oracle.json.value(QStringLiteral("images")).toArray()) {
        if (v[QStringLiteral("name")].toString() == name)
            entry = v.toObject();
    }
    const uint headerAddress = uint(entry[QStringLiteral("headerAddress")].toDouble());
    const uint start = uint(entry[QStringLiteral("start")].toDouble());
    const auto header = MonitorOracle::vec(oracle.file(name + QStringLiteral(".header")));
    const auto image = MonitorOracle::vec(oracle.file(name + QStringLiteral(".image")));
    // Pass 0 leaves both untouched, pass 1 flips the low bit of the image's middle byte, and pass
    // 2 flips the top bit of header byte 20.
    for (int flip = 0; flip < 3; ++flip) {
        // A fresh monitor on each pass keeps one pass's flash contents out of the next.
        Attached a{uint8_t(code)};
        QVERIFY(a.device);
        // The device's own header address must agree with where the oracle put the header.
        QCOMPARE(a.device->appImageHeaderAddress, headerAddress);
        auto h = header;
        auto i = image;
        if (flip == 1)
            i[i.size() / 2] ^= 0x01;
        if (flip == 2)
            h[20] ^= 0x80;
        a.sim->withMemory([&](sim::MemoryModel& m) {
            m.setFlash(headerAddress, h);
            m.setFlash(start, i);
        });
        QCOMPARE(application ? a.device->isAppValid() : a.device->isLoaderValid(), flip == 0);
    }
}

// A header whose CRC is right but whose range runs backwards or out of the flash is refused
// before anything of that size is read.
void TestKelmFlash::imageRangeFromTheMonitorIsChecked()
{
    Attached a(3);
    QVERIFY(a.device);
    // The first range ends before it starts; the second ends at 0x14060000, which the existing
    // comment treats as out of the flash.
    for (auto range : {std::pair<uint32_t, uint32_t>{0x04060000, 0x04050100}, {0x04060000, 0x14060000}}) {
        std::vector<uint8_t> header(128, 0x11);
        for (int b = 0; b < 4; ++b) {
            // Bytes 58 to 61 hold the range start and bytes 62 to 65 its end, both big-endian,
            // with the most significant byte first.
            header[size_t(58 + b)] = uint8_t(range.first >> (24 - 8 * b));
            header[size_t(62 + b)] = uint8_t(range.second >> (24 - 8 * b));
        }
        unsigned short crc = 0;
        // The CRC covers bytes 2 to 127, so the checksum in bytes 0 and 1 matches and only the
        // range can fail the check.
        a.device->calcCrc16(header.data() + 2, 126, &crc);
        header[0] = uint8_t(crc >> 8); // the monitor's byte order is big-endian
        header[1] = uint8_t(crc);
        a.sim->withMemory([&](sim::MemoryModel& m) { m.setFlash(0x04050000, header); });
        // Clearing the log on each pass makes the request count below belong to this pass alone.
        a.sim->clearLog();
        QVERIFY(!a.device->isAppValid());
        // A single 0x23 flash read shows that only the header was fetched.
        QCOMPARE(blocks(*a.sim, 0x23).size(), 1); // the header only
    }
}

void TestKelmFlash::readMemBlocks_data()
{
    QTest::addColumn<uint>("length");
    QTest::addColumn<QList<uint>>("counts");
    QTest::addColumn<bool>("result");
    // Reads go in blocks of at most 64 bytes: 100 becomes 64 and 36, and 200 becomes three blocks
    // of 64 and one of 8.
    QTest::newRow("100") << 100u << QList<uint>{64, 36} << true;
    QTest::newRow("64") << 64u << QList<uint>{64} << true;
    // A length of 63 fails and sends no read command at all.
    QTest::newRow("63") << 63u << QList<uint>{} << false;
    QTest::newRow("200") << 200u << QList<uint>{64, 64, 64, 8} << true;
}

void TestKelmFlash::readMemBlocks()
{
    QFETCH(uint, length);
    QFETCH(QList<uint>, counts);
    QFETCH(bool, result);
    Attached a(3);
    QVERIFY(a.device);
    std::vector<uint8_t> memory(256);
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = uint8_t(i * 5 + 1);
    a.sim->setMemory(0x2000, memory);
    std::vector<uint8_t> buffer(length, 0);
    QCOMPARE(a.device->readMem(nullptr, buffer.data(), 0, 0x2000, length, false), result);
    QList<uint> sent;
    uint32_t next = 0x2000;
    // Each CSAFE frame carries a big-endian address in bytes 1 to 4 and its byte count in byte 5,
    // and each address must follow on from the one before.
    for (const auto& f : sim::csafeCommands(a.sim->log(), 0x7F, 0x68)) {
        QCOMPARE(be(f, 1, 4), next);
        next += f[5];
        sent << f[5];
    }
    QCOMPARE(sent, counts);
    if (result)
        QVERIFY(std::equal(buffer.begin(), buffer.end(), memory.begin()));
    QVERIFY(!a.device->operationInProgress);
}

// Another operation on the monitor keeps readMem off it, without touching the last code.
void TestKelmFlash::readMemRefusedWhileBusy()
{
    Attached a(3);
    QVERIFY(a.device);
    // A known nonzero lastError shows that the refused call leaves it as it was.
    a.device->lastError = 7;
    a.device->operationInProgress = true;
    std::vector<uint8_t> buffer(64);
    QVERIFY(!a.device->readMem(nullptr, buffer.data(), 0, 0, 64, false));
    QCOMPARE(a.device->lastError, INT16_T(7));
    QCOMPARE(a.sim->exchanges(), 0);
    a.device->operationInProgress = false;
    // The handshake a read starts with keeps the monitor guarded through the whole read.
    a.device->authenticated = false;
    bool guarded = true;
    QTimer probe;
    // The zero-interval timer checks operationInProgress each time the event loop runs during the
    // read, and a single false check fails the case.
    QObject::connect(&probe, &QTimer::timeout, [&] { guarded = guarded && a.device->operationInProgress; });
    probe.start(0);
    // Twenty 64-byte blocks give the event loop many turns during the read.
    std::vector<uint8_t> big(64 * 20);
    QVERIFY(a.device->readMem(nullptr, big.data(), 0, 0, uint(big.size()), false));
    QVERIFY(guarded);
    QVERIFY(a.device->authenticated);
}

void TestKelmFlash::writeMemBlocks()
{
    Attached a(4);
    QVERIFY(a.device);
    // The existing note's 27 is 65 / 2 - 5, the same rule as the 16-bit flash writes.
    a.device->maxReportSize = 64; // blocks of 27 words
    auto data = words(60, 5);
    QProgressBar bar;
    QVERIFY(a.device->writeMem(&bar, data.data(), 0x20000000, 60));
    const auto sent = blocks(*a.sim, 0x1A);
    // 60 words go as 27, 27 and 6, so the third request starts 54 words, or 108 bytes, past the
    // base address.
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent[2], (QPair<uint32_t, uint32_t>{0x20000000 + 108, 6}));
    // After the three blocks the bar's maximum is 2.
    QCOMPARE(bar.maximum(), 2);
    const auto stored = a.sim->memory(0x20000000, 120);
    QVERIFY(memcmp(stored.data(), data.data(), 120) == 0);
    QCOMPARE(echoes(*a.sim), (std::vector<std::string>{"Writing MEMORY...", " "}));
    // A zero-length write is refused and records kEmptyTransfer.
    QVERIFY(!a.device->writeMem(nullptr, data.data(), 0x20000000, 0));
    QCOMPARE(a.device->lastError, INT16_T(KelmDevice::kEmptyTransfer));
}

void TestKelmFlash::updateStatus_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("runState");
    QTest::addColumn<bool>("csafe");
    QTest::addColumn<int>("command");
    QTest::addColumn<uint>("status");
    QTest::addColumn<bool>("result");
    // Codes 12 and 15 return all 32 bits of the simulated status, while code 9 returns only the
    // low 16 bits, 0x1234.
    const uint wide = 0x00051234;
    QTest::newRow("code 9 loader: 0x2D, 16 bits") << 9 << 2 << false << 0x2D << 0x1234u << true;
    QTest::newRow("code 9 loader update: 0x2D") << 9 << 3 << false << 0x2D << 0x1234u << true;
    QTest::newRow("code 15 loader: 0x2E, 32 bits") << 15 << 2 << false << 0x2E << wide << true;
    QTest::newRow("code 9 application: 0xEF") << 9 << 1 << true << 0xEF << 0x1234u << true;
    QTest::newRow("code 12 application: 0xF5") << 12 << 1 << true << 0xF5 << wide << true;
    // With run state 0 nothing is asked of the monitor, and got keeps the 0xFF it was given.
    QTest::newRow("no run state: nothing") << 9 << 0 << false << 0 << 0xFFu << false;
}

void TestKelmFlash::updateStatus()
{
    QFETCH(int, code);
    QFETCH(int, runState);
    QFETCH(bool, csafe);
    QFETCH(int, command);
    QFETCH(uint, status);
    QFETCH(bool, result);
    Attached a{uint8_t(code)};
    QVERIFY(a.device);
    // The status and the 0x0820 info value the monitor will report.
    a.sim->setUpdateStatus(0x00051234, 0x0820);
    a.device->runState = UINT8_T(runState);
    a.sim->clearLog();
    uint got = 0xFF;
    ushort info = 0;
    QCOMPARE(a.device->getUpdateStatus(&got, &info), result);
    QCOMPARE(got, status);
    QCOMPARE(a.device->lastError, INT16_T(0));
    if (!result) {
        QCOMPARE(a.sim->exchanges(), 0);
        return;
    }
    QCOMPARE(info, ushort(0x0820));
    // In the application the request is a CSAFE command; in the loader it is a binary request
    // whose first byte is the opcode.
    if (csafe)
        QCOMPARE(sim::csafeCommands(a.sim->log(), 0x7F, uint8_t(command)).size(), size_t(1));
    else
        QCOMPARE(a.sim->log().back().request[0], uint8_t(command));
    QVERIFY(!a.device->operationInProgress);
}

void TestKelmFlash::imageBuffer_data()
{
    QTest::addColumn<QList<uint>>("script");
    QTest::addColumn<bool>("refuseStart");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("largestPercent");
    QTest::addColumn<int>("error");
    QTest::newRow("in progress, then done")
        << QList<uint>{0x0A08, 0x2A10, 0x5008, 0x0001} << false << true << 0x50 << 0;
    // largestPercent is the largest value below 100 that the bar showed; in these rows it equals
    // the second byte of the script's entries, so 0x5008 gives 0x50.
    QTest::newRow("failed") << QList<uint>{0x2A10, 0x10001} << false << false << 0x2A << 0;
    QTest::newRow("stuck") << QList<uint>{0x2A10} << false << false << 0x2A << 0;
    QTest::newRow("unknown state") << QList<uint>{0x0A08, 0x0004} << false << false << 0x0A << 0;
    // When the monitor refuses to start, the bar stays at 0 and the error code is recorded.
    QTest::newRow("start refused") << QList<uint>{1} << true << false << 0 << -20105;
}

void TestKelmFlash::imageBuffer()
{
    QFETCH(QList<uint>, script);
    QFETCH(bool, refuseStart);
    QFETCH(bool, result);
    QFETCH(int, largestPercent);
    QFETCH(int, error);
    // The override holds for this case only, since cleanup() resets Durations afterwards.
    Durations::setOverride(QStringLiteral("progImageBuffer"), 300);
    Attached a(3);
    QVERIFY(a.device);
    a.sim->withMemory([&](sim::MemoryModel& m) {
        m.setImageBufferScript(std::vector<uint32_t>(script.begin(), script.end()), refuseStart);
    });
    QProgressBar bar;
    int largest = 0;
    // The final 100 is left out so the largest in-progress value can be checked on its own.
    connect(&bar, &QProgressBar::valueChanged, this, [&](int v) {
        if (v < 100)
            largest = std::max(largest, v);
    });
    QCOMPARE(a.device->progImageBuffer(&bar, 0x1234), result);
    QCOMPARE(largest, largestPercent);
    // The bar ends at 100 whenever the run started, even when the run failed or got stuck.
    QCOMPARE(bar.value(), refuseStart ? 0 : 100);
    QCOMPARE(int(a.device->lastError), error);
    unsigned int address = 0, size = 0;
    // The loader buffer's address and size can still be read back, and both are nonzero, after any
    // of these runs.
    QVERIFY(a.device->getLoaderImageBuffParams(&address, &size));
    QVERIFY(address != 0 && size != 0);
}

void TestKelmFlash::firmwareCompatible_data()
{
    QTest::addColumn<QString>("partNumber");
    QTest::addColumn<bool>("newHardware");
    QTest::addColumn<bool>("result");
    // With this firmware version, part 5300-000118 on new hardware is accepted from suffix 300 and
    // refused at 299; old hardware accepts 299.
    QTest::newRow("299 on new hardware") << "5300-000118-299" << true << false;
    QTest::newRow("300 on new hardware") << "5300-000118-300" << true << true;
    QTest::newRow("299 on old hardware") << "5300-000118-299" << false << true;
    // A suffix that is not a number is accepted, while a different part number is refused.
    QTest::newRow("not a number") << "5300-000118-x1" << false << true;
    QTest::newRow("another part") << "5300-000119-100" << false << false;
    QTest::newRow("case matters") << "5300-000118-100" << false << true;
}

void TestKelmFlash::firmwareCompatible()
{
    QFETCH(QString, partNumber);
    QFETCH(bool, newHardware);
    QFETCH(bool, result);
    KelmDevice monitor;
    monitor.firmwareVersion = QStringLiteral("5300-000118-105.015");
    monitor.newHardware = newHardware;
    QCOMPARE(monitor.firmmareCompatible(partNumber), result);
}

// Builds the application object the widget-based cases need and runs every private slot in order.
QTEST_MAIN(TestKelmFlash)
#include "tst_kelmflash.moc"
