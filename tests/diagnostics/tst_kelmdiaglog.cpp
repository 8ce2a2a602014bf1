// The diagnostic-log decoder against images that make_diaglog.py builds from the record layouts,
// and against diaglog_oracle.py, a decoder written apart from ours.
#include "../sim/logcapture.h"
#include "kelmdiaglog.h"
#include "scriptedprompt.h"
#include "testpaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// Runs the diagnostic-log decoder against fixtures that initTestCase generates into a temporary
// folder, and against small images built by hand. The decoder is reached through loadFromFile on a
// whole image, which writes a .json beside it, through parse on a header, access table and record
// region cut out as the capture hands them over, and through its static helpers for JSON paths,
// header CRCs, packed dates and event names. parse changes the table it is given, setting the
// status of an overrunning entry to 0x7F, so tests inspect the table after the call. Every test
// needs initTestCase to have run first.
const QString Python = QStringLiteral("/usr/bin/python3");

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes four bytes little-endian; the caller keeps offset + 4 within bytes.
void putWord(QByteArray& bytes, int offset, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + offset);
}

// A 32-byte access entry.
QByteArray accessEntry(quint8 status, quint8 type, quint16 length, quint32 address)
{
    // Layout used here: status in byte 0, record type in byte 1, a 16-bit length at byte 6, a
    // 32-bit address at byte 8, the rest zero. Status 0x80 marks a live entry in these tests.
    QByteArray e(32, '\0');
    e[0] = char(status);
    e[1] = char(type);
    qToLittleEndian<quint16>(length, e.data() + 6);
    putWord(e, 8, address);
    return e;
}

} // namespace

class TestKelmDiagLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void jsonEqualsTheOracle();
    void jsonValuesOfNote();
    void parseMarksOnlyOverrunningEntries();
    void wrongSizedFileGivesNoJson_data();
    void wrongSizedFileGivesNoJson();
    void imageWithoutBinSuffixIsKept();
    void jsonPath_data();
    void jsonPath();
    void shortTableWritesEmptyArray();
    void packedDateTime_data();
    void packedDateTime();
    void headerWordsAreBounded();
    void recordStructureIsBoundedByRegion();
    void shortHeaderDecodesNothing();
    void headerCrc();
    void unwritableJsonWarns();
    void csvForm();

private:
    QString fixture(const QString& name) const { return m_dir.filePath(name); }
    // Header, table and region cut from an image the way the capture hands them over.
    void cut(const QByteArray& image, QByteArray* header, QByteArray* table, QByteArray* records) const;

    // The generated fixtures live here and go away with the test object.
    QTemporaryDir m_dir;
    // Table offsets of particular entries, by name, from the generator's manifest.
    QJsonObject m_offsets;
};

// Runs make_diaglog.py into the temporary folder, waiting up to 60 s, and shows its stderr if it
// exits non-zero. The manifest must carry a non-empty "offsets" object or every later test would
// look up zeros.
void TestKelmDiagLog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QProcess make;
    make.start(Python, {ZurevidTest::dataPath("/make_diaglog.py"), m_dir.path()});
    QVERIFY(make.waitForFinished(60000));
    QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
    m_offsets = QJsonDocument::fromJson(readFile(fixture("manifest.json"))).object()["offsets"].toObject();
    QVERIFY(!m_offsets.isEmpty());
}

void TestKelmDiagLog::cut(const QByteArray& image, QByteArray* header, QByteArray* table,
                          QByteArray* records) const
{
    // Reads a little-endian word, or 0 when fewer than four bytes remain, so a short image yields
    // empty parts instead of reading past its end. The table comes from the offset and length
    // words at 0x18 and 0x1C, the region from those at 0x28 and 0x2C; mid cuts a length that runs
    // past the end.
    auto word = [&](int at) {
        return image.size() >= at + 4 ? qFromLittleEndian<quint32>(image.constData() + at) : 0u;
    };
    *header = image.left(0x1000);
    *table = image.mid(word(0x18), word(0x1C));
    *records = image.mid(word(0x28), word(0x2C));
}

void TestKelmDiagLog::jsonEqualsTheOracle()
{
    kelmDiagLog log;
    // loadFromFile writes all_types.json beside the image, which the oracle then checks.
    QVERIFY(log.loadFromFile(fixture("all_types.bin")));
    QVERIFY(QFile::exists(fixture("all_types.json")));

    QProcess oracle;
    oracle.start(Python, {ZurevidTest::dataPath("/diaglog_oracle.py"), fixture("all_types.bin"), "--compare",
                          fixture("all_types.json")});
    // The oracle exits non-zero when its own decoding differs from our JSON; its output becomes
    // the failure message.
    QVERIFY(oracle.waitForFinished(60000));
    QVERIFY2(oracle.exitCode() == 0, oracle.readAllStandardOutput() + oracle.readAllStandardError());

    // Sorted keys and a four-space indent, and a float written in its shortest exact form.
    const QByteArray text = readFile(fixture("all_types.json"));
    QVERIFY(text.startsWith("[\n    {\n        \"date\": "));
    QVERIFY(text.indexOf("\"date\"") < text.indexOf("\"diag_data\""));
    QVERIFY(text.indexOf("\"diag_data\"") < text.indexOf("\"record_type\""));
    // 0.10000000149011612 is the single-precision value nearest 0.1 widened to double, so the
    // field is read as a 32-bit float and printed without rounding.
    QVERIFY(text.contains("\"drag_factor_damper_interval\": 0.10000000149011612"));
}

void TestKelmDiagLog::jsonValuesOfNote()
{
    kelmDiagLog log;
    log.loadFromFile(fixture("all_types.bin"));
    const QJsonArray list = QJsonDocument::fromJson(readFile(fixture("all_types.json"))).array();

    // Reverse table order: the no-time-of-day event is the last valid entry, the first event the first.
    QList<int> types;
    for (const QJsonValue& e : list)
        types << e["record_type"].toInt();
    // Nine entries, two of them type 0, one of each type from 1 to 7.
    QCOMPARE(types, (QList<int>{0, 7, 6, 5, 4, 3, 2, 1, 0}));

    // Returns the first entry of the type in list order, or an empty object; entry(0) would not
    // reach the second type-0 entry.
    auto entry = [&](int type) -> const QJsonObject {
        for (const QJsonValue& e : list)
            if (e["record_type"].toInt() == type)
                return e.toObject();
        return QJsonObject();
    };
    QCOMPARE(list.last()["date"].toString(), QString("2024-12-31 23:59:58"));
    // event_type prints as 65535 while error_type below prints as -1, so the two fields are read
    // with different signedness.
    QCOMPARE(list.last()["diag_data"]["event_type"].toInt(), 65535);
    QCOMPARE(list.first()["date"].toString(), QString("2019-07-04 00:00:00"));
    QCOMPARE(entry(1)["diag_data"]["error_type"].toInt(), -1);
    QCOMPARE(entry(1)["diag_data"]["error_message"].toString(), QString("ABCDEFGHIJKLMNOPQRSTUVWX"));
    // A stored month of 13 gives an invalid date, which is written as an empty string.
    QCOMPARE(entry(6)["date"].toString(), QString()); // month 13
    QCOMPARE(entry(6)["diag_data"]["serial_number"].toString(), QString("SFE1234567890123"));
    QCOMPARE(entry(6)["diag_data"]["fw_rev"].toString(), QString("sfe-fw 1.2"));
    QCOMPARE(entry(4)["diag_data"]["serial_number"].toString(), QString());
    const QJsonObject extended = entry(7)["diag_data"].toObject();
    QCOMPARE(extended["kelm_appversion"].toString(), QString("30.005"));
    QCOMPARE(extended["kelm_ldrversion"].toString(), QString("30.1234"));
    // kelm_serialnum is 2^32 − 1 written as unsigned decimal, while stackdump_0 and screenaddr
    // come out signed.
    QCOMPARE(extended["kelm_serialnum"].toString(), QString("4294967295"));
    QCOMPARE(extended["stackdump_0"].toInteger(), -1);
    QCOMPARE(extended["screenaddr"].toInteger(), qint64(INT_MIN));
    // 24 + 22 + 2 + 10 = 58 keys in the extended-error object.
    QCOMPARE(extended.size(), 24 + 22 + 2 + 10);
    QCOMPARE(entry(5)["diag_data"]["drag_factor_data"].toArray().size(), 25);
    QCOMPARE(entry(5)["diag_data"]["active_table_entries"].toInt(), 10);
    QCOMPARE(entry(2)["diag_data"].toObject().keys(), entry(3)["diag_data"].toObject().keys());
    QCOMPARE(entry(2)["diag_data"]["drag_factor_damper_interval"].toDouble(), 0.10000000149011612);
}

void TestKelmDiagLog::parseMarksOnlyOverrunningEntries()
{
    QByteArray header, table, records;
    cut(readFile(fixture("all_types.bin")), &header, &table, &records);
    const QByteArray before = table;
    auto capture = LogCapture::start();
    kelmDiagLog log;
    // parse returns false here because the image holds rejected entries, yet it still decodes the
    // nine valid ones.
    QVERIFY(!log.parse(&header, &table, &records));
    QVERIFY(capture->stop());

    const int overrun = m_offsets["overrun"].toInt();
    // The status byte of the overrunning entry now holds 0x7F.
    QCOMPARE(quint8(table.at(overrun)), quint8(0x7F));
    // Only the overrunning entry is marked: the entry at the region's end is reported and left.
    QByteArray expected = before;
    expected[overrun] = char(0x7F);
    QCOMPARE(table, expected);
    QCOMPARE(log.entries().size(), 9);

    const QString lines = capture->logLines().join('\n');
    // The region starts at 0x380000 and is 0x80000 long, so it ends at 0x400000; 16 bytes before
    // that is 0x3FFFF0, and QString::arg with base 16 writes it lowercase without a prefix.
    QVERIFY2(lines.contains(
                 QString("diag log points to invalid address 0x %1").arg(0x380000 + 0x80000 - 16, 0, 16)),
             qPrintable(lines));
    QVERIFY(lines.contains(
        QString("INVALID Diag Record Adr %1 type 0 record status 80").arg(0x380000 + 0x80000, 0, 16)));
    QVERIFY(
        lines.contains(QString(" Access table index  %1").arg(m_offsets["at_region_end"].toInt(), 0, 16)));
    // 0x1c = 28 bytes recorded against a structure of 0x2c = 44 bytes.
    QVERIFY(lines.contains("Record size 1c mismatch with structure size 2c"));
    QVERIFY(lines.contains("DELETED record at diag Record Adr"));
    QVERIFY(lines.contains("INVALID workout type at diag Record Adr ffffffff type 0 record status ff"));
}

void TestKelmDiagLog::wrongSizedFileGivesNoJson_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // An image must be exactly 4194304 = 0x400000 bytes, so one byte fewer or more is refused.
    QTest::addColumn<QString>("refusal"); // for the user, after "The diagnostic log <path> was refused: "
    QTest::newRow("0x3FFFFF bytes") << "one_short.bin"
                                    << "Invalid SPI Log File"
                                    << "it holds 4194303 bytes, and a diagnostic log is a copy of the "
                                       "monitor's whole log memory, 4194304 bytes.";
    QTest::newRow("0x400001 bytes") << "one_long.bin"
                                    << "Invalid SPI Log File"
                                    << "it holds 4194305 bytes, and a diagnostic log is a copy of the "
                                       "monitor's whole log memory, 4194304 bytes.";
    QTest::newRow("missing") << "missing.bin"
                             << "Unable to open the file"
                             << "it cannot be opened (No such file or directory).";
}

void TestKelmDiagLog::wrongSizedFileGivesNoJson()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, refusal);
    auto capture = LogCapture::start();
    kelmDiagLog log;
    QString why;
    // On refusal loadFromFile returns false, fills why and writes no JSON.
    QVERIFY(!log.loadFromFile(fixture(name), &why));
    QCOMPARE(why, QString("The diagnostic log %1 was refused: %2").arg(fixture(name), refusal));
    QVERIFY(capture->stop());
    QVERIFY(!QFile::exists(kelmDiagLog::jsonPathFor(fixture(name))));
    // The log line carries the short message, a space and the path in quotes.
    QVERIFY(capture->logLines().join('\n').contains(
        message + " " + LogCapture::quotedForm(fixture(name)).prepend('"') + '"'));
}

void TestKelmDiagLog::imageWithoutBinSuffixIsKept()
{
    // Read before loading, so the compare shows that loadFromFile left the image untouched.
    const QByteArray image = readFile(fixture("all_types.dump"));
    kelmDiagLog log;
    log.loadFromFile(fixture("all_types.dump"));
    QCOMPARE(readFile(fixture("all_types.dump")), image);
    // Without a .bin suffix the JSON goes to the full name plus ".json".
    QCOMPARE(QJsonDocument::fromJson(readFile(fixture("all_types.dump.json"))).array().size(), 9);
}

void TestKelmDiagLog::jsonPath_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("json");
    // Only a final ".bin", in any case, becomes ".json"; ".bin" in folder names or inside a longer
    // suffix stays, and ".json" is appended instead.
    QTest::newRow("final .bin") << "/d/KelmSPILogMem_1.bin"
                                << "/d/KelmSPILogMem_1.json";
    QTest::newRow("upper case") << "/d/LOG.BIN"
                                << "/d/LOG.json";
    QTest::newRow(".bin in a folder") << "/x.bin/y.bin/log.bin"
                                      << "/x.bin/y.bin/log.json";
    QTest::newRow("no .bin") << "/x.bin/log.dump"
                             << "/x.bin/log.dump.json";
    QTest::newRow(".bin inside the name") << "/d/a.binary"
                                          << "/d/a.binary.json";
}

void TestKelmDiagLog::jsonPath()
{
    QFETCH(QString, image);
    QFETCH(QString, json);
    QCOMPARE(kelmDiagLog::jsonPathFor(image), json);
}

// A table too short for any entry still gives a JSON file, holding an empty array.
void TestKelmDiagLog::shortTableWritesEmptyArray()
{
    kelmDiagLog log;
    log.loadFromFile(fixture("short_table.bin"));
    const QJsonDocument doc = QJsonDocument::fromJson(readFile(fixture("short_table.json")));
    QVERIFY(doc.isArray());
    QVERIFY(doc.array().isEmpty());
}

// The date word holds the year after 2000 from bit 9, the day in bits 4–8 and the month in bits
// 0–3; the time word counts 2-second units. 0x31FC = 12796: 12796 >> 9 = 24, remaining 508 >> 4 =
// 31, remaining 12, so 2024-12-31; 43199 × 2 = 86398 s = 23:59:58, and 43200 (a full day) gives
// midnight. 1801 × 2 = 3602 s = 01:00:02. Zero in every field gives 2000-01-01 00:00:00.
void TestKelmDiagLog::packedDateTime_data()
{
    QTest::addColumn<int>("date");
    QTest::addColumn<int>("time");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0 << 0 << "2000-01-01 00:00:00";
    QTest::newRow("new year's eve") << 0x31FC << 43199 << "2024-12-31 23:59:58";
    QTest::newRow("no time of day") << 0x31FC << 43200 << "2024-12-31 00:00:00";
    QTest::newRow("odd units") << ((24 << 9) | (5 << 4) | 6) << 1801 << "2024-06-05 01:00:02";
    QTest::newRow("month 13") << ((24 << 9) | (1 << 4) | 13) << 0 << "";
    QTest::newRow("30 February") << ((24 << 9) | (30 << 4) | 2) << 0 << "";
    QTest::newRow("29 February 2024") << ((24 << 9) | (29 << 4) | 2) << 0 << "2024-02-29 00:00:00";
}

void TestKelmDiagLog::packedDateTime()
{
    QFETCH(int, date);
    QFETCH(int, time);
    QFETCH(QString, expected);
    kelmDiagLog log;
    const QDateTime when = log.setDateTime(ushort(date), ushort(time));
    // An invalid result is compared as an empty string, as the JSON writes it.
    QCOMPARE(when.isValid() ? when.toString("yyyy-MM-dd HH:mm:ss") : QString(), expected);
}

// Header words near 2^32 must not wrap: an image whose words name bytes past its end gives no
// JSON, and parse takes the region's bounds in 64 bits.
void TestKelmDiagLog::headerWordsAreBounded()
{
    QByteArray image = readFile(fixture("all_types.bin"));
    // Offset 0xFFFFFFF0 plus length 0x20 is 0x100000010, which a 32-bit sum would wrap to 0x10,
    // inside the image.
    putWord(image, 0x18, 0xFFFFFFF0);
    putWord(image, 0x1C, 0x20);
    const QString path = m_dir.filePath("wrapping.bin");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(image);
    }
    kelmDiagLog log;
    QString why;
    QVERIFY(!log.loadFromFile(path, &why));
    // A region past the end is refused as damaged, and no JSON is written.
    QVERIFY2(why.contains("is damaged"), qPrintable(why));
    QVERIFY(!QFile::exists(m_dir.filePath("wrapping.json")));

    // A region at 0xFFFFFFF0 of length 0xFFFFFFFF holds address 0xFFFFFFF8, whose record runs
    // past the 32 bytes given.
    QByteArray header(0x1000, '\0');
    // Both words sit at the offsets cut reads, 0x28 and 0x2C; a 32-bit end of 0xFFFFFFF0 +
    // 0xFFFFFFFF would wrap.
    putWord(header, 0x28, 0xFFFFFFF0);
    putWord(header, 0x2C, 0xFFFFFFFF);
    QByteArray table = accessEntry(0x80, 0, 32, 0xFFFFFFF8);
    QByteArray records(32, '\0');
    QVERIFY(!log.parse(&header, &table, &records));
    // The entry is marked 0x7F and nothing is decoded from it.
    QCOMPARE(quint8(table.at(0)), quint8(0x7F));
    QVERIFY(log.entries().isEmpty());
}

// An entry whose length fits but whose record type is larger than what is left of the region.
void TestKelmDiagLog::recordStructureIsBoundedByRegion()
{
    // Region base 0x1000, length 0x100. The first entry points to 0x1010, region offset 0x10, with
    // a length of 8 that fits, but its type-5 record needs more than the 0xF0 bytes left. The
    // second points to 0x10D0, offset 0xD0, and its 32 bytes end exactly at 0xF0, within the
    // region.
    QByteArray header(48, '\0');
    putWord(header, 0x28, 0x1000);
    putWord(header, 0x2C, 0x100);
    QByteArray records(0x100, '\0');
    qToLittleEndian<quint16>(848, records.data() + 0x10 + 2);
    QByteArray table = accessEntry(0x80, 5, 8, 0x1010) + accessEntry(0x80, 0, 32, 0x10D0);
    qToLittleEndian<quint16>(28, records.data() + 0xD0 + 2);
    kelmDiagLog log;
    QVERIFY(!log.parse(&header, &table, &records));
    QCOMPARE(quint8(table.at(0)), quint8(0x7F));
    // The second entry keeps status 0x80 and is the one decoded, as type 0.
    QCOMPARE(quint8(table.at(32)), quint8(0x80));
    QCOMPARE(log.entries().size(), 1);
    QCOMPARE(log.entries().first()->recordType, quint8(0));
}

void TestKelmDiagLog::shortHeaderDecodesNothing()
{
    // 47 bytes is one short of the 48-byte header block; a null header also decodes nothing.
    QByteArray header(47, '\0');
    QByteArray table = accessEntry(0x80, 0, 32, 0);
    QByteArray records(64, '\0');
    kelmDiagLog log;
    QVERIFY(!log.parse(&header, &table, &records));
    QVERIFY(log.entries().isEmpty());
    QVERIFY(!log.parse(nullptr, &table, &records));
}

// The header words are laid out four bytes apiece: index 6 (offset 0x18) and 7 (0x1C) give the
// table at 0xA000, 0x4000 long, index 10 (0x28) and 11 (0x2C) the region at 0x380000, 0x80000
// long. Word 0 holds the CRC. Changing word 31 (bytes 124–127) breaks the match, so the CRC covers
// the header through byte 127, and 127 bytes are too few.
void TestKelmDiagLog::headerCrc()
{
    // The words of the consistent log-memory header; 0xCB66FB85 is their CRC worked out by hand.
    QByteArray header(128, '\0');
    const QList<QPair<int, quint32>> words = {{2, 0x1000},    {3, 0x1000},  {4, 0x2000}, {5, 0x8000},
                                              {6, 0xA000},    {7, 0x4000},  {8, 0xE000}, {9, 0x372000},
                                              {10, 0x380000}, {11, 0x80000}};
    for (const auto& [index, value] : words)
        putWord(header, 4 * index, value);
    putWord(header, 0, 0xCB66FB85);
    QVERIFY(kelmDiagLog::headerCrcMatches(header));
    QVERIFY(kelmDiagLog::headerCrcMatches(readFile(fixture("all_types.bin")).left(0x1000)));
    putWord(header, 4 * 31, 1);
    QVERIFY(!kelmDiagLog::headerCrcMatches(header));
    QVERIFY(!kelmDiagLog::headerCrcMatches(header.left(127)));
}

void TestKelmDiagLog::unwritableJsonWarns()
{
    // Message boxes raised during the test are recorded by prompt and read back below.
    ScriptedPrompt prompt;
    kelmDiagLog log;
    // The folder does not exist, so opening the file fails.
    QString path = m_dir.filePath("no/such/folder/x.json");
    QVERIFY(!log.saveToJsonFile(path));
    QCOMPARE(prompt.messageTexts(), QStringList{"Cannot open file for writing"});
    QCOMPARE(prompt.messages.first().title, QString("Velmarix Zurevid"));
    QCOMPARE(prompt.messages.first().icon, QMessageBox::Warning);
}

// The CSV's first line is the version banner, the second groups columns by record type, the third
// names them; date and time get columns of their own. Cells of other record types' columns stay
// empty, e.g. an error row leaves the three event columns blank. Splitting on '\n' leaves an empty
// last element, so the file ends with a newline. eventNameFromType gives "?" for a type it has no
// name for.
void TestKelmDiagLog::csvForm()
{
    QByteArray header, table, records;
    cut(readFile(fixture("all_types.bin")), &header, &table, &records);
    kelmDiagLog log;
    log.parse(&header, &table, &records);
    QString path = m_dir.filePath("all_types.csv");
    QString delimiter = ";";
    QVERIFY(log.saveToCsvFile(path, delimiter));
    const QStringList lines = QString::fromUtf8(readFile(path)).split('\n');
    QCOMPARE(lines.at(0), QString("Velmarix Zurevid - Version 7.14.0"));
    QVERIFY(lines.at(1).startsWith(";;;EVENTS;;;ERRORS;;Kelm INFO;;;SFE INFO;;;EXTENDED ERRORS;"));
    QVERIFY(lines.at(2).startsWith("Date;Time;Record Type;event_type;event_data;event_message;error_type"));
    QVERIFY(lines.contains("2024-12-31;23:59:58;Event;65535;7;Power on"));
    QVERIFY(lines.contains("2023-02-28;01:00:00;Error;;;;-1;ABCDEFGHIJKLMNOPQRSTUVWX"));
    // Each calibration entry writes its 15 items on lines of their own.
    QCOMPARE(lines.filter(QRegularExpression("^2021-06-15;00:03:20;Verify Cal;")).size(), 15);
    QCOMPARE(kelmDiagLog::eventNameFromType(8), QString("?"));
    QVERIFY(lines.last().isEmpty());
}

// QTEST_MAIN creates a full application object, unlike the GUI-less main of the other diagnostic
// tests, as unwritableJsonWarns goes through QMessageBox warnings.
QTEST_MAIN(TestKelmDiagLog)
#include "tst_kelmdiaglog.moc"
