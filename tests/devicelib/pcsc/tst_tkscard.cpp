// The PC/SC card layer against a real pcscd running the simulated readers of
// tests/sim/pcsc: one reader of each family and one reader of neither.

#include "pcscdfixture.h"
#include "tkscard.h"

#include <QRandomGenerator>
#include <QTest>

#include <cstring>

namespace {

// Indices into kReaders and into the fixture's readers, and also into port for the two readers the
// layer serves.
enum FixtureReader
{
    Standard = 0,
    Synchronous = 1,
    Unsupported = 2
};

// The order must match FixtureReader: a reader of each family first, then one of neither.
const QList<PcscdFixture::Reader> kReaders = {
    {"Athena ASEDrive IIIe USB", 1},    // the family's name first
    {"HID Global OMNIKEY 3121 USB", 2}, // Linux style: the family word after the vendor
    {"Generic Smart Card Reader", 1},   // neither family
};

// The bytes are fixed by the seed. commandBytes relies on this to rebuild the same 255-byte
// payload (seed 5) in both its data function and its test.
QByteArray randomCard(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// Marks array slots the layer must not write and port entries not yet matched to a reader.
const UINT32_T kUntouched = 0xDEADBEEF;

// What a poll reports for a ready card after a failed transfer, before the next one succeeds.
UINT8_T statusAfterFailure(int reader)
{
    // After a failed transfer the first family keeps reporting the error, while the second
    // family's set-up on reconnecting clears it. Only a transfer that succeeds clears it on the
    // first.
    return reader == Standard ? TKSCARD_STATUS_ERROR : TKSCARD_STATUS_CARD_READY;
}

} // namespace

// Before every test, init makes sure pcscd runs with all three readers, replugs each, inserts a
// fresh card and clears the recorded commands. cleanup closes the layer, so each test opens it
// again itself.
class TestTkscard : public QObject
{
    Q_OBJECT

    PcscdFixture pcscd; // before any PC/SC call: it points this process at its own pcscd
    // The layer's port handles for the Standard and Synchronous readers; the reader of neither
    // family never gets one.
    UINT32_T port[2] = {kUntouched, kUntouched};

    bool openLayer();
    ERRCODE_T readCard(int reader, int size, QByteArray& image);

private slots:
    void init();
    void cleanup();

    void initWithoutServiceFails();
    void noReaderListed();

    void listsReadersOfBothFamilies();
    void readerListHasCapacity();
    void readerName();
    void statusWithoutAndWithCard_data();
    void statusWithoutAndWithCard();
    void fullReadEqualsCard_data();
    void fullReadEqualsCard();
    void writeReadsBack_data();
    void writeReadsBack();
    void connectSetsUpEachFamily();
    void commandBytes_data();
    void commandBytes();
    void badArgumentsSendNothing();
    void repliesAreJudged_data();
    void repliesAreJudged();
    void refusedSetUp_data();
    void refusedSetUp();
    void cardRemovedMidTransfer_data();
    void cardRemovedMidTransfer();
    void readerDisappears();
    void stoppedService();
};

// Lists up to eight readers and matches each port to a fixture reader by its name. It succeeds
// only when both family readers were found. The ports are reset first, so handles from an earlier
// test can't count.
bool TestTkscard::openLayer()
{
    if (tkscard_init() != 0)
        return false;
    UINT32_T ports[8];
    UINT16_T count = 0;
    if (tkscard_find_readers(ports, 8, &count) != 0)
        return false;
    port[0] = port[1] = kUntouched;
    for (int i = 0; i < count; ++i) {
        char name[256];
        // The length excludes the terminator: 255 leaves room for it in the 256-byte buffer.
        UINT32_T length = 255;
        if (tkscard_get_reader_name(ports[i], name, &length) != 0)
            return false;
        for (int reader : {Standard, Synchronous})
            if (pcscd.readerName(reader) == QString::fromUtf8(name))
                port[reader] = ports[i];
    }
    return port[Standard] != kUntouched && port[Synchronous] != kUntouched;
}

// Reads the card in 64-byte blocks, as the card-reader objects do.
ERRCODE_T TestTkscard::readCard(int reader, int size, QByteArray& image)
{
    // Stops at the first block that fails and returns that block's code; the image keeps zeros
    // from there on.
    image = QByteArray(size, '\0');
    for (int address = 0; address < size; address += 64) {
        ERRCODE_T rc = tkscard_read_bytes(port[reader], UINT16_T(address), 64,
                                          reinterpret_cast<UINT8_T*>(image.data()) + address);
        if (rc != 0)
            return rc;
    }
    return 0;
}

void TestTkscard::init()
{
    // pcscd is restarted when it is down (initWithoutServiceFails stops it) or when it lacks the
    // third reader (noReaderListed starts it with none).
    if (!pcscd.isRunning() || pcscd.readerName(Unsupported).isEmpty())
        QVERIFY2(pcscd.start(kReaders), qPrintable(pcscd.errorString()));
    for (int reader : {Standard, Synchronous, Unsupported}) {
        pcscd.setFault(reader, QString());
        QVERIFY(pcscd.replug(reader));
        // The cards use seeds 7, 8 and 9; the synchronous reader gets 32 KB and the others 16 KB.
        QVERIFY(pcscd.insertCard(reader, randomCard(reader == Synchronous ? 32768 : 16384, 7 + reader)));
        pcscd.clearCommands(reader);
    }
}

void TestTkscard::cleanup()
{
    tkscard_close();
}

void TestTkscard::initWithoutServiceFails()
{
    pcscd.stop();
    // Without the service, init fails, and the layer stays uninitialized, so listing is refused
    // with its own code.
    QCOMPARE(tkscard_init(), TKSCARD_SERVICE_ERR);
    UINT32_T ports[4];
    UINT16_T count = 0;
    QCOMPARE(tkscard_find_readers(ports, 4, &count), TKSCARD_NOT_INITIALIZED_ERR);
}

void TestTkscard::noReaderListed()
{
    QVERIFY2(pcscd.start({}), qPrintable(pcscd.errorString()));
    QCOMPARE(tkscard_init(), 0);
    UINT32_T ports[4] = {kUntouched};
    // count starts at 9 to show that the failing listing still sets it to 0, and ports[0] shows
    // nothing was written. Null arguments are rejected even with no readers present.
    UINT16_T count = 9;
    QCOMPARE(tkscard_find_readers(ports, 4, &count), TKSCARD_NO_READERS_ERR);
    QCOMPARE(count, UINT16_T(0));
    QCOMPARE(ports[0], kUntouched);
    QCOMPARE(tkscard_find_readers(nullptr, 4, &count), TKSCARD_INVALID_ARGUMENT_ERR);
    QCOMPARE(tkscard_find_readers(ports, 4, nullptr), TKSCARD_INVALID_ARGUMENT_ERR);
}

void TestTkscard::listsReadersOfBothFamilies()
{
    QCOMPARE(tkscard_init(), 0);
    UINT32_T ports[8];
    UINT16_T count = 0;
    QCOMPARE(tkscard_find_readers(ports, 8, &count), 0);
    // The reader of neither family is left out; the others keep pcscd's order.
    QCOMPARE(count, UINT16_T(2));
    QStringList names;
    for (int i = 0; i < count; ++i) {
        char name[256];
        UINT32_T length = 255;
        QCOMPARE(tkscard_get_reader_name(ports[i], name, &length), 0);
        names << QString::fromUtf8(name);
    }
    QCOMPARE(names, QStringList({pcscd.readerName(Standard), pcscd.readerName(Synchronous)}));
    // A non-empty name for the third reader shows it was present in pcscd and left out by the
    // layer.
    QVERIFY(!pcscd.readerName(Unsupported).isEmpty());

    // A second listing keeps the ports.
    UINT32_T again[8];
    QCOMPARE(tkscard_find_readers(again, 8, &count), 0);
    QCOMPARE(count, UINT16_T(2));
    QCOMPARE(again[0], ports[0]);
    QCOMPARE(again[1], ports[1]);
}

void TestTkscard::readerListHasCapacity()
{
    QCOMPARE(tkscard_init(), 0);
    UINT32_T ports[3] = {kUntouched, kUntouched, kUntouched};
    UINT16_T count = 0;
    // With room for one port only one is written and the next slot stays untouched. A capacity of
    // 0 succeeds with a count of 0.
    QCOMPARE(tkscard_find_readers(ports, 1, &count), 0);
    QCOMPARE(count, UINT16_T(1));
    QVERIFY(ports[0] != kUntouched);
    QCOMPARE(ports[1], kUntouched);
    QCOMPARE(tkscard_find_readers(ports, 0, &count), 0);
    QCOMPARE(count, UINT16_T(0));
}

void TestTkscard::readerName()
{
    QVERIFY(openLayer());
    char name[8];
    std::memset(name, 'x', sizeof name);
    // With a length of 6, "Athena" is written with its terminator at index 6, the length stays 6,
    // and name[7] keeps its 'x'. The buffer therefore needs length + 1 bytes.
    UINT32_T length = 6;
    QCOMPARE(tkscard_get_reader_name(port[Standard], name, &length), 0);
    QCOMPARE(length, UINT32_T(6));
    QCOMPARE(QByteArray(name), QByteArray("Athena"));
    QCOMPARE(name[7], 'x');

    length = 6;
    // 1000 is not a port handle; every call given it reports an invalid port.
    QCOMPARE(tkscard_get_reader_name(1000, name, &length), TKSCARD_INVALID_PORT_ERR);
    QCOMPARE(tkscard_get_reader_name(port[Standard], nullptr, &length), TKSCARD_INVALID_ARGUMENT_ERR);
    QCOMPARE(tkscard_get_reader_name(port[Standard], name, nullptr), TKSCARD_INVALID_ARGUMENT_ERR);
    UINT8_T status = 0;
    QCOMPARE(tkscard_get_reader_status(1000, &status), TKSCARD_INVALID_PORT_ERR);
    QCOMPARE(tkscard_get_reader_status(port[Standard], nullptr), TKSCARD_INVALID_ARGUMENT_ERR);
    QCOMPARE(tkscard_get_reader_error(1000, 0), TKSCARD_INVALID_PORT_ERR);
    QCOMPARE(tkscard_read_bytes(1000, 0, 1, &status), TKSCARD_INVALID_PORT_ERR);
}

void TestTkscard::statusWithoutAndWithCard_data()
{
    QTest::addColumn<int>("reader");
    QTest::newRow("standard") << int(Standard);
    QTest::newRow("synchronous") << int(Synchronous);
}

void TestTkscard::statusWithoutAndWithCard()
{
    QFETCH(int, reader);
    const QByteArray image = pcscd.card(reader);
    // The card is taken out before the layer opens, so the first status sees an empty reader and
    // the read fails with a card error.
    QVERIFY(pcscd.removeCard(reader));
    QVERIFY(openLayer());
    UINT8_T status = 99;
    QCOMPARE(tkscard_get_reader_status(port[reader], &status), 0);
    QCOMPARE(status, TKSCARD_STATUS_NO_CARD);
    UINT8_T byte;
    QCOMPARE(tkscard_read_bytes(port[reader], 0, 1, &byte), TKSCARD_CARD_ERR);

    // The failed read's error stands on a first-family reader until a transfer succeeds.
    QVERIFY(pcscd.insertCard(reader, image));
    // Polling twice gives the same status, so polling alone does not clear the kept error; the
    // one-byte read that succeeds does.
    QCOMPARE(tkscard_get_reader_status(port[reader], &status), 0);
    QCOMPARE(status, statusAfterFailure(reader));
    QCOMPARE(tkscard_get_reader_status(port[reader], &status), 0);
    QCOMPARE(status, statusAfterFailure(reader));
    QCOMPARE(tkscard_read_bytes(port[reader], 0, 1, &byte), 0);
    QCOMPARE(tkscard_get_reader_status(port[reader], &status), 0);
    QCOMPARE(status, TKSCARD_STATUS_CARD_READY);

    // Removing the card gives "no card" on every poll.
    QVERIFY(pcscd.removeCard(reader));
    QCOMPARE(tkscard_get_reader_status(port[reader], &status), 0);
    QCOMPARE(status, TKSCARD_STATUS_NO_CARD);
    QCOMPARE(tkscard_get_reader_status(port[reader], &status), 0);
    QCOMPARE(status, TKSCARD_STATUS_NO_CARD);
}

void TestTkscard::fullReadEqualsCard_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<int>("size");
    // A 32 KB image in the standard reader replaces the 16 KB card init put there.
    QTest::newRow("standard, 16 KB") << int(Standard) << 16384;
    QTest::newRow("standard, 32 KB") << int(Standard) << 32768;
    QTest::newRow("synchronous, 16 KB") << int(Synchronous) << 16384;
    QTest::newRow("synchronous, 32 KB") << int(Synchronous) << 32768;
}

void TestTkscard::fullReadEqualsCard()
{
    QFETCH(int, reader);
    QFETCH(int, size);
    // The seed of size + reader gives an image that differs from init's card.
    const QByteArray image = randomCard(size, quint32(size + reader));
    QVERIFY(pcscd.insertCard(reader, image));
    QVERIFY(openLayer());
    QByteArray read;
    QCOMPARE(readCard(reader, size, read), 0);
    QVERIFY(read == image);
    // Past the card's end the card refuses, and the read fails.
    UINT8_T block[64];
    // A 64-byte read at size − 32 reaches 32 bytes past the end. The guard keeps the address
    // within UINT16_T, and it holds for all four rows.
    if (size < 65536)
        QCOMPARE(tkscard_read_bytes(port[reader], UINT16_T(size - 32), 64, block), TKSCARD_CARD_ERR);
}

void TestTkscard::writeReadsBack_data()
{
    QTest::addColumn<int>("reader");
    QTest::newRow("standard") << int(Standard);
    QTest::newRow("synchronous") << int(Synchronous);
}

void TestTkscard::writeReadsBack()
{
    QFETCH(int, reader);
    QVERIFY(openLayer());
    QByteArray expected = pcscd.card(reader);
    // 255-byte writes, the largest, up to the end of a 16 KB card; the last one is short.
    const int start = 0x3B00, end = 0x4000;
    const QByteArray written = randomCard(end - start, 99);
    expected.replace(start, written.size(), written);
    for (int address = start; address < end; address += 255) {
        const int n = qMin(255, end - address);
        QCOMPARE(tkscard_write_bytes(port[reader], UINT16_T(address), UINT8_T(n),
                                     reinterpret_cast<const UINT8_T*>(written.constData()) + address - start),
                 0);
    }
    // The whole card is compared, so bytes outside the range must be unchanged. The read-back then
    // takes 20 blocks of 64 bytes.
    QVERIFY(pcscd.card(reader) == expected);
    QByteArray read(written.size(), '\0');
    for (int address = start; address < end; address += 64)
        QCOMPARE(tkscard_read_bytes(port[reader], UINT16_T(address), 64,
                                    reinterpret_cast<UINT8_T*>(read.data()) + address - start),
                 0);
    QVERIFY(read == written);
}

void TestTkscard::connectSetsUpEachFamily()
{
    QVERIFY(openLayer());
    // Opening the layer alone sends each family reader exactly one set-up command.
    QCOMPARE(pcscd.commands(Standard), QStringList({"control 42000001 F0A00000"}));
    QCOMPARE(pcscd.commands(Synchronous), QStringList({"transmit 0 FFE60B0042400200800000"}));
    // The reader of neither family is never spoken to.
    QCOMPARE(pcscd.commands(Unsupported), QStringList());
}

void TestTkscard::commandBytes_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("count");
    // In the expected strings, reads end with the count byte (64 as 40, 255 as FF). The standard
    // reader gets the address high byte first (0x1234 as 1234), while the synchronous reader gets
    // it as four little-endian bytes (34120000).
    QTest::addColumn<QString>("command"); // what the card receives; protocol 4 raw, 0 T=0

    // Seed 5 matches the buffer commandBytes builds for a 255-byte write, so the payload in the
    // string is the one sent.
    const QString data255 = QString(randomCard(255, 5).toHex().toUpper());
    QTest::newRow("standard read 64") << int(Standard) << false << 0x0040 << 64 << "transmit 4 00B0004040";
    QTest::newRow("standard read 1") << int(Standard) << false << 0x1234 << 1 << "transmit 4 00B0123401";
    QTest::newRow("standard read 255") << int(Standard) << false << 0x3F00 << 255 << "transmit 4 00B03F00FF";
    QTest::newRow("standard write 3")
        << int(Standard) << true << 0x0100 << 3 << "transmit 4 00D6010003ABCDEF";
    QTest::newRow("standard write 255")
        << int(Standard) << true << 0x0200 << 255 << "transmit 4 00D60200FF" + data255;
    QTest::newRow("synchronous read 64")
        << int(Synchronous) << false << 0x0040 << 64 << "transmit 0 FFE70B00424000000040000000";
    QTest::newRow("synchronous read 1")
        << int(Synchronous) << false << 0x7FFF << 1 << "transmit 0 FFE70B0042FF7F000001000000";
    QTest::newRow("synchronous write 3") << int(Synchronous) << true << 0x0100 << 3
                                         << "transmit 0 FFE80B0042"
                                            "00010000"
                                            "03000000"
                                            "ABCDEF"
                                            "00";
    QTest::newRow("synchronous write 255") << int(Synchronous) << true << 0x1234 << 255
                                           << "transmit 0 FFE80B0042"
                                              "34120000"
                                              "FF000000" +
                                                  data255 + "00";
}

void TestTkscard::commandBytes()
{
    QFETCH(int, reader);
    QFETCH(bool, write);
    QFETCH(int, address);
    QFETCH(int, count);
    QFETCH(QString, command);
    QVERIFY(openLayer());
    pcscd.clearCommands(reader);
    const QByteArray card = pcscd.card(reader);
    // A read gets a buffer one byte longer than count, filled with 0x5A, and its last byte must
    // stay 0x5A.
    QByteArray buffer = write ? (count == 3 ? QByteArray::fromHex("ABCDEF") : randomCard(255, 5))
                              : QByteArray(count + 1, char(0x5A));
    UINT8_T* bytes = reinterpret_cast<UINT8_T*>(buffer.data());
    if (write) {
        QCOMPARE(tkscard_write_bytes(port[reader], UINT16_T(address), UINT8_T(count), bytes), 0);
        QVERIFY(pcscd.card(reader).mid(address, count) == buffer);
    } else {
        QCOMPARE(tkscard_read_bytes(port[reader], UINT16_T(address), UINT8_T(count), bytes), 0);
        // Exactly count bytes are stored, also when the reader answers a single byte with two.
        QVERIFY(buffer.left(count) == card.mid(address, count));
        QCOMPARE(buffer.at(count), char(0x5A));
    }
    QCOMPARE(pcscd.commands(reader), QStringList({command}));
    // Both prefixes are 11 characters, and each remaining pair of hex digits is one byte. A
    // standard write is 5 + 255 = 260 bytes; a synchronous one is 5 + 4 + 4 + 255 + 1 = 269. Only
    // 255-byte writes pass the 300-character threshold.
    if (command.size() > 300) // a 255-byte write: 260 bytes for mode 1, 269 for mode 2
        QCOMPARE((command.size() - 11) / 2, reader == Standard ? 260 : 269);
}

void TestTkscard::badArgumentsSendNothing()
{
    QVERIFY(openLayer());
    for (int reader : {Standard, Synchronous}) {
        pcscd.clearCommands(reader);
        UINT8_T buffer[4] = {};
        // A count of zero or a null buffer is rejected before any command reaches a reader.
        QCOMPARE(tkscard_read_bytes(port[reader], 0, 0, buffer), TKSCARD_INVALID_ARGUMENT_ERR);
        QCOMPARE(tkscard_write_bytes(port[reader], 0, 0, buffer), TKSCARD_INVALID_ARGUMENT_ERR);
        QCOMPARE(tkscard_read_bytes(port[reader], 0, 4, nullptr), TKSCARD_INVALID_ARGUMENT_ERR);
        QCOMPARE(tkscard_write_bytes(port[reader], 0, 4, nullptr), TKSCARD_INVALID_ARGUMENT_ERR);
        QCOMPARE(pcscd.commands(reader), QStringList());
    }
}

void TestTkscard::repliesAreJudged_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    // The fault string is passed to the fixture as it stands. Every bad or short reply gives the
    // same code, and a reader that fails the transfer gives another.
    QTest::newRow("standard read, error status") << int(Standard) << false << "sw 6B00" << -11103;
    QTest::newRow("standard read, warning status") << int(Standard) << false << "sw 6281" << -11103;
    QTest::newRow("standard read, full length, warning status")
        << int(Standard) << false << "trailer 6281" << -11103;
    QTest::newRow("standard read, short reply") << int(Standard) << false << "short" << -11103;
    QTest::newRow("standard write, error status") << int(Standard) << true << "sw 6581" << -11103;
    QTest::newRow("standard write, short reply") << int(Standard) << true << "short" << -11103;
    QTest::newRow("standard read, reader fails") << int(Standard) << false << "refuse" << -11111;
    QTest::newRow("synchronous read, status alone") << int(Synchronous) << false << "sw 6B00" << -11103;
    QTest::newRow("synchronous read, short reply") << int(Synchronous) << false << "short" << -11103;
    QTest::newRow("synchronous write, error status") << int(Synchronous) << true << "sw 6581" << -11103;
    QTest::newRow("synchronous write, short reply") << int(Synchronous) << true << "short" << -11103;
    QTest::newRow("synchronous write, reader fails") << int(Synchronous) << true << "refuse" << -11111;
}

void TestTkscard::repliesAreJudged()
{
    QFETCH(int, reader);
    QFETCH(bool, write);
    QFETCH(QString, fault);
    QFETCH(int, code);
    QVERIFY(openLayer());
    const QByteArray card = pcscd.card(reader);
    QByteArray buffer(64, char(0x5A));
    UINT8_T* bytes = reinterpret_cast<UINT8_T*>(buffer.data());
    pcscd.setFault(reader, fault);
    ERRCODE_T rc = write ? tkscard_write_bytes(port[reader], 0x80, 64, bytes)
                         : tkscard_read_bytes(port[reader], 0x80, 64, bytes);
    QCOMPARE(int(rc), code);
    // The failed call's code can still be read afterwards through tkscard_get_reader_error.
    QCOMPARE(int(tkscard_get_reader_error(port[reader], 0)), code);
    // A failed read copies nothing into the buffer, not even part of a reply.
    if (!write)
        QVERIFY(buffer == QByteArray(64, char(0x5A)));

    // The failure dropped the card connection; the next status connects again. The first
    // family keeps the failed transfer's error until a transfer succeeds; the second family's
    // card-type selection at the connect clears it.
    pcscd.clearCommands(reader);
    UINT8_T status = 99;
    QCOMPARE(tkscard_get_reader_status(port[reader], &status), 0);
    QCOMPARE(status, statusAfterFailure(reader));
    // The only command sent is the set-up from the reconnect that this status call made.
    QCOMPARE(pcscd.commands(reader).size(), 1); // the family's set-up
    QCOMPARE(tkscard_get_reader_status(port[reader], &status), 0);
    QCOMPARE(status, statusAfterFailure(reader));
    // A read that succeeds returns the card's first 64 bytes and brings the status back to ready.
    QCOMPARE(tkscard_read_bytes(port[reader], 0, 64, bytes), 0);
    QVERIFY(buffer == pcscd.card(reader).left(64));
    QCOMPARE(tkscard_get_reader_status(port[reader], &status), 0);
    QCOMPARE(status, TKSCARD_STATUS_CARD_READY);
}

void TestTkscard::refusedSetUp_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    // A refused set-up on the first family gives -1, a code none of the transfer faults gives.
    QTest::newRow("standard, control fails") << int(Standard) << "refuse" << -1;
    QTest::newRow("synchronous, selection refused") << int(Synchronous) << "sw 6A86" << -11103;
    QTest::newRow("synchronous, selection fails") << int(Synchronous) << "refuse" << -11111;
}

void TestTkscard::refusedSetUp()
{
    QFETCH(int, reader);
    QFETCH(QString, fault);
    QFETCH(int, code);
    // The fault is set before opening, so the set-up during openLayer meets it. The layer still
    // opens, and the set-up's error stays readable through tkscard_get_reader_error.
    pcscd.setFault(reader, fault);
    QVERIFY(openLayer());
    QCOMPARE(int(tkscard_get_reader_error(port[reader], 0)), code);
    QCOMPARE(pcscd.commands(reader).size(), 1);
    // A read connects again; a reader that refuses its set-up is not read.
    pcscd.setFault(reader, fault);
    UINT8_T byte;
    QCOMPARE(int(tkscard_read_bytes(port[reader], 0, 1, &byte)), code);
    QCOMPARE(pcscd.commands(reader).size(), 2);
    UINT8_T status = 99;
    // The following status connects without error, and a one-byte read returns the card's first
    // byte.
    QCOMPARE(tkscard_get_reader_status(port[reader], &status), 0);
    QCOMPARE(status, statusAfterFailure(reader));
    QCOMPARE(tkscard_read_bytes(port[reader], 0, 1, &byte), 0);
    QCOMPARE(byte, UINT8_T(pcscd.card(reader).at(0)));
    QCOMPARE(tkscard_get_reader_status(port[reader], &status), 0);
    QCOMPARE(status, TKSCARD_STATUS_CARD_READY);
}

void TestTkscard::cardRemovedMidTransfer_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<bool>("duringCommand");
    QTest::newRow("standard, between blocks") << int(Standard) << false;
    QTest::newRow("standard, during a block") << int(Standard) << true;
    QTest::newRow("synchronous, between blocks") << int(Synchronous) << false;
    QTest::newRow("synchronous, during a block") << int(Synchronous) << true;
}

void TestTkscard::cardRemovedMidTransfer()
{
    QFETCH(int, reader);
    QFETCH(bool, duringCommand);
    const QByteArray image = pcscd.card(reader);
    QVERIFY(openLayer());
    UINT8_T block[64];
    // Ten blocks (bytes 0 to 639) are read first, so the failure falls in the middle of a card.
    for (int address = 0; address < 640; address += 64)
        QCOMPARE(tkscard_read_bytes(port[reader], UINT16_T(address), 64, block), 0);
    // Either the card goes between two commands, or the "vanish" fault takes it during the next
    // one. Both give a card error for the block at 640.
    if (duringCommand)
        pcscd.setFault(reader, "vanish");
    else
        QVERIFY(pcscd.removeCard(reader));
    QCOMPARE(tkscard_read_bytes(port[reader], 640, 64, block), TKSCARD_CARD_ERR);
    // Waiting until pcscd reports the reader empty keeps the status poll from seeing a stale
    // state.
    QVERIFY(pcscd.waitForState(reader, PcscdFixture::CardState::Empty));

    UINT8_T status = 99;
    QCOMPARE(tkscard_get_reader_status(port[reader], &status), 0);
    QCOMPARE(status, TKSCARD_STATUS_NO_CARD);
    // The same image goes back in, and the read of block 640 resumes, returning that block's
    // bytes.
    QVERIFY(pcscd.insertCard(reader, image));
    QCOMPARE(tkscard_get_reader_status(port[reader], &status), 0);
    QCOMPARE(status, statusAfterFailure(reader));
    QCOMPARE(tkscard_read_bytes(port[reader], 640, 64, block), 0);
    QVERIFY(QByteArray(reinterpret_cast<char*>(block), 64) == image.mid(640, 64));
}

// The same for both families; pcscd takes about a second to notice each change.
void TestTkscard::readerDisappears()
{
    // Only the synchronous reader is run.
    const int reader = Synchronous;
    QVERIFY(openLayer());
    UINT8_T block[64];
    QCOMPARE(tkscard_read_bytes(port[reader], 0, 64, block), 0);
    QVERIFY(pcscd.unplug(reader));
    // An unplugged reader makes the read fail as busy. The first poll reports anything but ready,
    // and the second reports an error.
    QCOMPARE(tkscard_read_bytes(port[reader], 64, 64, block), TKSCARD_READER_BUSY_ERR);
    UINT8_T status = 0;
    QCOMPARE(tkscard_get_reader_status(port[reader], &status), 0);
    QVERIFY(status != TKSCARD_STATUS_CARD_READY);
    QCOMPARE(tkscard_get_reader_status(port[reader], &status), 0);
    QCOMPARE(status, TKSCARD_STATUS_ERROR);

    // After replugging, the first poll already reports ready, with no kept error.
    QVERIFY(pcscd.replug(reader));
    QCOMPARE(tkscard_get_reader_status(port[reader], &status), 0);
    QCOMPARE(status, TKSCARD_STATUS_CARD_READY);
    QCOMPARE(tkscard_read_bytes(port[reader], 64, 64, block), 0);
}

void TestTkscard::stoppedService()
{
    QVERIFY(openLayer());
    UINT8_T block[64];
    QCOMPARE(tkscard_read_bytes(port[Synchronous], 0, 64, block), 0);
    pcscd.stop();
    // With pcscd stopped, reads and writes on either reader report a service error. The status
    // call still returns 0 but not ready, and listing fails.
    QCOMPARE(tkscard_read_bytes(port[Synchronous], 64, 64, block), TKSCARD_SERVICE_ERR);
    QCOMPARE(tkscard_write_bytes(port[Standard], 64, 64, block), TKSCARD_SERVICE_ERR);
    UINT8_T status = 0;
    QCOMPARE(tkscard_get_reader_status(port[Standard], &status), 0);
    QVERIFY(status != TKSCARD_STATUS_CARD_READY);
    UINT32_T ports[8];
    UINT16_T count = 0;
    QVERIFY(tkscard_find_readers(ports, 8, &count) != 0);

    // Once the service is back, the next status connects through a fresh context.
    QVERIFY2(pcscd.restart(), qPrintable(pcscd.errorString()));
    // Each family reports as after any failed transfer; a read then returns the card's bytes, and
    // listing finds both readers again.
    for (int reader : {Standard, Synchronous}) {
        QCOMPARE(tkscard_get_reader_status(port[reader], &status), 0);
        QCOMPARE(status, statusAfterFailure(reader));
        QCOMPARE(tkscard_read_bytes(port[reader], 64, 64, block), 0);
        QVERIFY(QByteArray(reinterpret_cast<char*>(block), 64) == pcscd.card(reader).mid(64, 64));
    }
    QCOMPARE(tkscard_find_readers(ports, 8, &count), 0);
    QCOMPARE(count, UINT16_T(2));
}

QTEST_GUILESS_MAIN(TestTkscard)
#include "tst_tkscard.moc"
