/*
 * Tests the S-record reader KelmFirmware at three levels: single records parsed by getRecord from
 * a text stream, whole files checked by isValidSRecordFile and then getBaseAddress and loadImage,
 * and the header fields read after a full load. Helpers in the anonymous namespace build input by
 * hand. line() adds the byte count and checksum, s0() puts a big-endian base address into the
 * first record, and firmwareImage() lays out a version-1 header in either byte order.
 * loadsLikeTheTools runs srec_cat or objcopy in the temporary folder and compares the reader's
 * image with what srec_cat converts back to binary, so those tools must be on the path. The file
 * tests call isValidSRecordFile before any load.
 */
#include "kelmfirmware.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

// The S-record reader against files made by srec_cat and objcopy, and one small fixture
// per result code.
class TestKelmFirmware : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void records_data();
    void records();
    void loadsLikeTheTools_data();
    void loadsLikeTheTools();
    void fileErrors_data();
    void fileErrors();
    void quickLoadStopsAfter128Bytes();
    void headerOutsideImageIsRefused();
    void badHeaderVersionLeavesImageUnloaded();
    void toolMadeLongRecordsAreRefused();
    void emptyMemoryDataIsRefused();

private:
    // Writes bytes to name inside m_dir and returns the full path, or an empty string when opening
    // fails or the write is short; callers check for empty.
    QString write(const QString& name, const QByteArray& bytes);
    // Runs a tool in m_dir and returns its standard output. A timeout or non-zero exit only logs a
    // warning, so a failed run shows up later as a missing output file.
    QByteArray run(const QString& program, const QStringList& args);
    // Holds every input and output file of the tests; all tests share it, so later rows can
    // overwrite files of earlier ones.
    QTemporaryDir m_dir;
};

namespace {

// One S-record line: type, then address and data bytes; byte count and checksum added.
QByteArray line(int type, const QByteArray& payload, int checksumDelta = 0)
{
    // The byte count covers the address bytes, the data bytes and the checksum byte, hence one
    // more than the payload.
    const int count = int(payload.size()) + 1;
    // The sum starts with the count byte and then adds every payload byte as unsigned.
    unsigned sum = unsigned(count);
    for (char c : payload)
        sum += static_cast<unsigned char>(c);
    // The type is a single decimal digit and the count two hex digits; rightJustified pads counts
    // below 16, e.g. 3 becomes "03".
    QByteArray out = "S" + QByteArray::number(type) + QByteArray::number(count, 16).rightJustified(2, '0');
    out += payload.toHex();
    // The checksum is the ones' complement of the sum's low byte. For payload 00 00 the count is
    // 3, the sum 3 and the checksum FC; checksumDelta 1 gives FD, which is a wrong checksum.
    out += QByteArray::number((~sum + checksumDelta) & 0xFF, 16).rightJustified(2, '0');
    return out.toUpper();
}

// Big-endian four bytes, e.g. 0x04000400 gives 04 00 04 00; the S3 records below use it as their
// address field.
QByteArray be32(quint32 v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

// The first record carries the base address in its first four bytes.
QByteArray s0(quint32 base)
{
    // Two more bytes follow the base address, so the record is longer than the base alone.
    return line(0, be32(base) + "fw");
}

// Writes the low width bytes of v at offset at, most or least significant byte first. For example,
// v 0x0102 with width 2 gives 01 02 big-endian and 02 01 little-endian. The caller keeps the range
// inside b.
void put(QByteArray& b, int at, quint32 v, int width, bool littleEndian)
{
    for (int i = 0; i < width; ++i)
        b[at + i] = char(v >> (littleEndian ? 8 * i : 8 * (width - 1 - i)));
}

// A firmware image with a version-1 header at headerAt: the big-endian layout of the older
// monitors, or the little-endian layout of device type 7.
QByteArray firmwareImage(int size, int headerAt, bool mcu, quint32 crcStart)
{
    QByteArray b(size, 0);
    // A repeating pattern, so that a shifted or misplaced byte shows up in the comparison; the
    // header fields below overwrite parts of it.
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + 3) & 0xFF);
    // Device type 7 uses little-endian fields and the older layout big-endian; every field offset
    // below differs between the two.
    const bool le = mcu;
    // Header version 1, at offset 4 for type 7 and 2 for the older layout.
    put(b, headerAt + (mcu ? 0x04 : 0x02), 1, 2, le);
    const QByteArray part = "5300-000022-095.000";
    const int text = headerAt + (mcu ? 0x28 : 0x26);
    // The part-number text is written with its terminating zero byte, at 0x28 or 0x26 into the
    // header.
    b.replace(text, part.size() + 1, part + '\0');
    put(b, headerAt + (mcu ? 0x3C : 0x3A), crcStart, 4, le);
    // CRC start and then CRC end, 0x800 apart; the test expects crcLength() to come out as 0x800.
    put(b, headerAt + (mcu ? 0x40 : 0x3E), crcStart + 0x800, 4, le);
    // The expected CRC 0xBEEF takes four bytes in the little-endian layout and two in the
    // big-endian one.
    put(b, headerAt + (mcu ? 0x44 : 0x66), 0xBEEF, mcu ? 4 : 2, le);
    // Build number 321, which loadsLikeTheTools expects from buildNumber().
    put(b, headerAt + (mcu ? 0x4C : 0x6E), 321, 2, le);
    return b;
}

} // namespace

void TestKelmFirmware::initTestCase()
{
    // Every test writes into m_dir, so a folder that could not be made stops the run here.
    QVERIFY(m_dir.isValid());
}

QString TestKelmFirmware::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

QByteArray TestKelmFirmware::run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    p.start(program, args);
    // Waits up to 20 s; the output is returned even when the tool failed or timed out.
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        qWarning() << program << args << p.readAllStandardError();
    return p.readAllStandardOutput();
}

void TestKelmFirmware::records_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("result");

    // The payload is the two-byte address 0000 followed by the sixteen data bytes 01..10, giving a
    // byte count of 19.
    QByteArray sixteen = QByteArray::fromHex("00000102030405060708090A0B0C0D0E0F10");
    // A result of 0 means the record was accepted.
    QTest::newRow("S1 with 16 bytes") << line(1, sixteen) << 0;
    QTest::newRow("checksum one too high") << line(1, sixteen, 1) << int(KelmFirmware::BadChecksum);
    QTest::newRow("type 4") << line(4, sixteen) << int(KelmFirmware::InvalidType);
    QTest::newRow("type 6") << line(6, sixteen) << int(KelmFirmware::InvalidType);
    // Replaces the type digit after 'S' with 'A'.
    QTest::newRow("type not a digit")
        << QByteArray(line(1, sixteen)).replace(1, 1, "A") << int(KelmFirmware::InvalidType);
    QTest::newRow("no S") << QByteArray("X" + line(1, sixteen).mid(1)) << int(KelmFirmware::InvalidRecord);
    // A lone Ctrl-Z character is expected to read as end of file, as is a stream with no line at
    // all.
    QTest::newRow("end-of-file character") << QByteArray("\x1a") << int(KelmFirmware::EndOfFile);
    QTest::newRow("empty line") << QByteArray("\n") << int(KelmFirmware::EmptyLine);
    QTest::newRow("no line") << QByteArray() << int(KelmFirmware::EndOfFile);
    // A count of 0 leaves no room even for a checksum; the test expects BadChecksum rather than a
    // length error.
    QTest::newRow("byte count 0") << QByteArray("S100FF") << int(KelmFirmware::BadChecksum);
    // 37 payload bytes give count 38, which is refused, while 36 bytes give count 37, which is
    // accepted below.
    QTest::newRow("byte count 38") << line(1, QByteArray(37, 'x')) << int(KelmFirmware::InvalidLength);
    QTest::newRow("byte count 37") << line(3, QByteArray(36, 'x')) << 0;
    // Keeps the first 20 characters, so the line ends in the middle of the data.
    QTest::newRow("line cut short") << line(1, sixteen).left(20) << int(KelmFirmware::BadChecksum);
    // S3 needs four address bytes, but this payload gives a count of only 3.
    QTest::newRow("count smaller than the address")
        << line(3, QByteArray("\x01\x02", 2)) << int(KelmFirmware::InvalidLength);
    // An S5 record with a two-byte payload is accepted.
    QTest::newRow("S5") << line(5, QByteArray("\x00\x01", 2)) << 0;
}

void TestKelmFirmware::records()
{
    QFETCH(QByteArray, text);
    QFETCH(int, result);
    // Reads the record from the byte array as text; getRecord consumes one line from the stream.
    QTextStream stream(&text, QIODevice::ReadOnly);
    KelmFirmware reader;
    SRECORD_STRUCT_T record;
    QCOMPARE(int(reader.getRecord(stream, &record)), result);
    // Only the first row checks the parsed fields.
    if (QByteArray(QTest::currentDataTag()) == "S1 with 16 bytes") {
        QCOMPARE(int(record.type), 1);
        QCOMPARE(record.address, 0u);
        QCOMPARE(int(record.dataLength), 16);
        QCOMPARE(int(record.data[15]), 0x10);
        // The row has no newline, so the whole text is the line: 2 characters for "S1", 2 for the
        // count, 36 for the payload and 2 for the checksum, 42 in all.
        QCOMPARE(int(record.lineLength), text.size());
    }
}

void TestKelmFirmware::loadsLikeTheTools_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("deviceType");
    // The base the monitors' first record carries and the address the tool places the image at.
    QTest::addColumn<quint32>("base");
    // When true, the reader gets the file's bytes through setMemoryData instead of reading the
    // path.
    QTest::addColumn<bool>("inMemory");

    // The older monitors: flash at 0x04000000, big-endian header 0x400 into the image.
    const QStringList s3 = {"in.bin",   "-binary",   "-offset",           "0x04000000", "-o",
                            "out.srec", "-motorola", "-address-length=4", "-header=x"};
    QTest::newRow("srec_cat S3, file") << "srec_cat" << s3 << 0 << 0x04000000u << false;
    // The same arguments as the row above, but read from memory.
    QTest::newRow("srec_cat S3, memory") << "srec_cat" << s3 << 0 << 0x04000000u << true;
    QTest::newRow("srec_cat S1 at 0")
        << "srec_cat"
        << QStringList{"in.bin", "-binary", "-o", "out.srec", "-motorola", "-address-length=2", "-header=x"}
        << 0 << 0u << false;
    // Three-byte addresses, 16 data bytes a line and an S8 end record carrying the start address.
    QTest::newRow("srec_cat S2, 16-byte lines, S8 end") << "srec_cat"
                                                        << QStringList{"in.bin",
                                                                       "-binary",
                                                                       "-offset",
                                                                       "0x100000",
                                                                       "-o",
                                                                       "out.srec",
                                                                       "-motorola",
                                                                       "-address-length=3",
                                                                       "-header=x",
                                                                       "-output-block-size=16",
                                                                       "-execution-start-address=0x100000"}
                                                        << 0 << 0x100000u << false;
    // Device type 7: flash at 0x08000000, little-endian header at the image start.
    QTest::newRow("objcopy S3, type 7")
        << "objcopy"
        << QStringList{"-I", "binary", "-O", "srec", "--change-addresses", "0x08000000", "in.bin", "out.srec"}
        << 7 << 0x08000000u << false;
}

void TestKelmFirmware::loadsLikeTheTools()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, args);
    QFETCH(int, deviceType);
    QFETCH(quint32, base);
    QFETCH(bool, inMemory);

    const bool mcu = deviceType == 7;
    // The header is at 0x400 in the older layout and at the image start for type 7; the image is
    // 0x1234 bytes, and the CRC start is base plus 0x10.
    const int headerAt = mcu ? 0 : 0x400;
    const QByteArray bin = firmwareImage(0x1234, headerAt, mcu, base + 0x10);
    QVERIFY(!write("in.bin", bin).isEmpty());
    // Removes the previous row's output so that a failed tool run cannot pass with an old file.
    QFile::remove(m_dir.filePath("out.srec"));
    run(tool, args);
    QFile made(m_dir.filePath("out.srec"));
    QVERIFY(made.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = made.readAll().split('\n');
    // The tools write their own first record; the monitors' files carry the base there.
    if (lines.first().startsWith("S0"))
        lines.first() = s0(base);
    else
        lines.prepend(s0(base));
    // The file as the monitors would read it, with the base in its first record.
    const QString path = write("fixed.srec", lines.join('\n'));

    // What the tool itself makes of the file, as bytes from the base on.
    run("srec_cat", {"fixed.srec", "-motorola", "-offset", "-0x" + QString::number(base, 16), "-o",
                     "back.bin", "-binary"});
    QFile back(m_dir.filePath("back.bin"));
    QVERIFY(back.open(QIODevice::ReadOnly));
    const QByteArray expected = back.readAll();
    // The tool must give back the input exactly, so any later mismatch lies in the reader and not
    // in the file.
    QCOMPARE(expected, bin);

    // The device type selects the header layout the reader expects.
    KelmFirmware reader(path, uchar(deviceType));
    if (inMemory) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        reader.setMemoryData(f.readAll());
        // After memory data is set, the name points nowhere; the row passes only if the reader
        // uses the memory bytes and never this path.
        reader.setName("/nonexistent/never-read.s19");
    }
    QVERIFY2(reader.isValidSRecordFile(), qPrintable(QString::number(reader.errorCode())));
    // Seeded with 1 so that a call leaving it untouched fails the rows whose base is 0.
    unsigned int foundBase = 1;
    QCOMPARE(int(reader.getBaseAddress(&foundBase)), 0);
    QCOMPARE(foundBase, base);
    // Type 7 takes headerOffset() and the older layout loaderHeaderOffset().
    const unsigned int headerOffset = mcu ? reader.headerOffset() : reader.loaderHeaderOffset();
    // The last argument true asks for a full load; quickLoadStopsAfter128Bytes shows false
    // stopping early.
    QCOMPARE(int(reader.loadImage(nullptr, base, reader.imageSize(), headerOffset, reader.countFromAddress(),
                                  true)),
             0);
    QVERIFY(reader.imageLoaded());
    QCOMPARE(reader.image().left(expected.size()), expected);
    // Image bytes beyond the file's data must read as 0xFF.
    QCOMPARE(reader.image().mid(expected.size()),
             QByteArray(reader.image().size() - expected.size(), '\xff'));
    QCOMPARE(reader.lowestAddress(), base);
    // The highest address is the last data byte, e.g. base 0x04000000 and 0x1234 bytes give
    // 0x04001233.
    QCOMPARE(reader.highestAddress(), base + quint32(bin.size()) - 1);

    QCOMPARE(int(reader.headerVersion()), 1);
    QCOMPARE(reader.partNumberText(), QString("5300-000022-095.000"));
    // The test expects 95 from the "095" in the part-number text.
    QCOMPARE(int(reader.partVersion()), 95);
    QCOMPARE(reader.crcStartAddress(), base + 0x10);
    QCOMPARE(reader.crcLength(), 0x800u);
    QCOMPARE(reader.expectedCrc(), 0xBEEFu);
    // Part 5300-000022 above version 94 carries its build number in the older layout too.
    QCOMPARE(int(reader.buildNumber()), 321);
    // Loaded once: a second load returns at once.
    QCOMPARE(int(reader.loadImage(nullptr, base, 0, 0, 0, true)), 0);
}

void TestKelmFirmware::fileErrors_data()
{
    // Expected errorCode after isValidSRecordFile, then the result of getBaseAddress, then of
    // loadImage; 0 means success, and fileErrors stops at the first stage expected to fail.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<quint32>("size");
    QTest::addColumn<int>("validity");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("load");

    // An S1 record at address 0x0500 with sixteen 'a' bytes.
    const QByteArray data = line(1, QByteArray::fromHex("0500") + QByteArray(16, 'a'));
    // A record at 0 whose header (version 2, big-endian) sits at the image start.
    const QByteArray image =
        s0(0) + "\n" + line(1, QByteArray::fromHex("000000000002") + QByteArray(12, 0)) + "\n";
    QTest::newRow("first record not S0") << data << 0x200000u << int(KelmFirmware::InvalidFile) << 0 << 0;
    // "-" marks the row whose file is never written.
    QTest::newRow("no file") << QByteArray("-") << 0x200000u << int(KelmFirmware::FileNotFound) << 0 << 0;
    // An odd base address passes the validity check but is refused by getBaseAddress.
    QTest::newRow("odd base") << s0(0x04000001) << 0x200000u << 0 << int(KelmFirmware::NoBaseAddress) << 0;
    // The record covers 0x500..0x50F.
    QTest::newRow("record beyond the image")
        << QByteArray(s0(0) + "\n" + data) << 0x508u << 0 << 0 << int(KelmFirmware::OutsideBuffer);
    // The record ends at 0x50F, the image's last byte, and is still refused.
    QTest::newRow("record ending on the last image byte")
        << QByteArray(s0(0) + "\n" + data) << 0x510u << 0 << 0 << int(KelmFirmware::OutsideBuffer);
    // With base 0x1000, the record at 0x500 lies below the image.
    QTest::newRow("record below the base")
        << QByteArray(s0(0x1000) + "\n" + data) << 0x200000u << 0 << 0 << int(KelmFirmware::OutsideBuffer);
    // Address 0 and sixteen zero data bytes, with the checksum one too high.
    QTest::newRow("bad checksum in the body") << QByteArray(s0(0) + "\n" + line(1, QByteArray(18, 0), 1))
                                              << 0x200000u << 0 << 0 << int(KelmFirmware::BadChecksum);
    // An empty line ends the load; the broken record after it is never read.
    QTest::newRow("empty line ends the load")
        << QByteArray(image + "\n" + "garbage\n") << 0x200000u << 0 << 0 << 0;
    // The Ctrl-Z right after the image records ends the load in the same way.
    QTest::newRow("end-of-file character ends the load")
        << QByteArray(image + "\x1a" + "garbage\n") << 0x200000u << 0 << 0 << 0;
    // An S4 record after the image is refused with InvalidType.
    QTest::newRow("S4 in the body") << QByteArray(image + line(4, QByteArray(3, 0)) + "\n") << 0x200000u << 0
                                    << 0 << int(KelmFirmware::InvalidType);
}

void TestKelmFirmware::fileErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(quint32, size);
    QFETCH(int, validity);
    QFETCH(int, base);
    QFETCH(int, load);

    // The missing row points at a path that no test writes.
    const QString path = content == "-" ? m_dir.filePath("missing.s19") : write("case.s19", content);
    KelmFirmware reader(path, 0);
    QCOMPARE(reader.isValidSRecordFile(), validity == 0);
    QCOMPARE(int(reader.errorCode()), validity);
    if (validity != 0)
        return;
    unsigned int b = 0;
    QCOMPARE(int(reader.getBaseAddress(&b)), base);
    if (base != 0)
        return;
    // The image is size bytes from base b, with header offset 0.
    QCOMPARE(int(reader.loadImage(nullptr, b, size, 0, 0x4000400, true)), load);
    // imageLoaded() must be true exactly when the load succeeded.
    QCOMPARE(reader.imageLoaded(), load == 0);
}

void TestKelmFirmware::quickLoadStopsAfter128Bytes()
{
    QByteArray text = s0(0x04000000) + "\n";
    // Twelve S3 records of 32 bytes from 0x04000400 on; record i is filled with i + 1.
    for (int i = 0; i < 12; ++i)
        text += line(3, be32(0x04000400 + 32 * i) + QByteArray(32, char(i + 1))) + "\n";
    KelmFirmware reader(write("quick.s19", text), 0);
    QVERIFY(reader.isValidSRecordFile());
    // false asks for the quick load, which stops after 128 bytes, that is, four of these records.
    reader.loadImage(nullptr, 0x04000000, reader.imageSize(), 0x400, reader.countFromAddress(), false);
    // A quick load does not count as a loaded image.
    QVERIFY(!reader.imageLoaded());
    QCOMPARE(reader.lowestAddress(), 0x04000400u);
    QCOMPARE(reader.highestAddress(), 0x04000400u + 127);
    // Byte 127 is the last byte of the fourth record, so it is 4.
    QCOMPARE(reader.image().at(0x400 + 127), char(4));
    QCOMPARE(reader.image().at(0x400 + 128), char(0xFF)); // the fifth record was not used
}

void TestKelmFirmware::headerOutsideImageIsRefused()
{
    // Data in the last bytes of a 2 MiB image: its header would lie beyond the end.
    const QByteArray text = s0(0) + "\n" + line(3, be32(0x200000 - 0x20) + QByteArray(16, 1)) + "\n";
    KelmFirmware reader(write("edge.s19", text), 0);
    QVERIFY(reader.isValidSRecordFile());
    // The header is looked for 0x400 bytes past the data near the end, which lies beyond the 2 MiB
    // image.
    QCOMPARE(int(reader.loadImage(nullptr, 0, 0x200000, 0x400, 0x4000400, true)),
             int(KelmFirmware::OutsideBuffer));
    QVERIFY(!reader.imageLoaded());

    // A part-number text without its terminator is refused, not read past the image.
    QByteArray tail(0x70, 'A');
    // 0x70 bytes of 'A' with big-endian version 1 at offset 2, so the part-number text at 0x26
    // runs on in 'A's with no zero byte.
    put(tail, 2, 1, 2, false);
    QByteArray lines = s0(0) + "\n";
    // Ends one byte before the last image byte, which no record may reach.
    for (int i = 0; i < tail.size(); i += 16)
        lines += line(3, be32(0x200000 - 0x71 + i) + tail.mid(i, 16)) + "\n";
    KelmFirmware unterminated(write("text.s19", lines), 0);
    QVERIFY(unterminated.isValidSRecordFile());
    // The test expects InvalidType for the text that has no terminator.
    QCOMPARE(int(unterminated.loadImage(nullptr, 0, 0x200000, 0, 0x4000400, true)),
             int(KelmFirmware::InvalidType));
}

void TestKelmFirmware::badHeaderVersionLeavesImageUnloaded()
{
    QByteArray bin(0x100, 0);
    // Header version 7 at offset 2, big-endian, in an otherwise zero image.
    put(bin, 2, 7, 2, false);
    QByteArray text = s0(0) + "\n";
    for (int i = 0; i < bin.size(); i += 32)
        text += line(1, QByteArray(1, char(i >> 8)) + char(i & 0xFF) + bin.mid(i, 32)) + "\n";
    KelmFirmware reader(write("version.s19", text), 0);
    QVERIFY(reader.isValidSRecordFile());
    // An unknown header version fails the load with InvalidType.
    QCOMPARE(int(reader.loadImage(nullptr, 0, 0x200000, 0, 0x4000400, true)), int(KelmFirmware::InvalidType));
    QVERIFY(!reader.imageLoaded());
}

void TestKelmFirmware::toolMadeLongRecordsAreRefused()
{
    // objcopy writes 35 data bytes a record when asked: a byte count of 38, above the limit of 37.
    QVERIFY(!write("long.bin", firmwareImage(0x600, 0x400, false, 0)).isEmpty());
    run("objcopy", {"-I", "binary", "-O", "srec", "--srec-len=35", "long.bin", "long.srec"});
    QFile made(m_dir.filePath("long.srec"));
    QVERIFY(made.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = made.readAll().split('\n');
    // At least a first record, one data line and a final piece.
    QVERIFY(lines.size() > 2);
    // Replaces the tool's first record with one carrying base 0.
    lines.first() = s0(0);
    KelmFirmware reader(write("long-fixed.srec", lines.join('\n')), 0);
    QVERIFY(reader.isValidSRecordFile());
    // The first overlong record fails the whole load.
    QCOMPARE(int(reader.loadImage(nullptr, 0, reader.imageSize(), 0x400, reader.countFromAddress(), true)),
             int(KelmFirmware::InvalidLength));
    QVERIFY(!reader.imageLoaded());
}

void TestKelmFirmware::emptyMemoryDataIsRefused()
{
    KelmFirmware reader(m_dir.filePath("never-read.s19"), 0);
    // Empty memory data counts as no file at all, even though a name is set.
    reader.setMemoryData(QByteArray());
    QVERIFY(!reader.isValidSRecordFile());
    QCOMPARE(int(reader.errorCode()), int(KelmFirmware::FileNotFound));
    // loadImage after the failed check returns the same code.
    QCOMPARE(int(reader.loadImage(nullptr, 0, reader.imageSize(), 0, 0, true)),
             int(KelmFirmware::FileNotFound));
}

QTEST_GUILESS_MAIN(TestKelmFirmware)
#include "tst_kelmfirmware.moc"
