// The Kelm5 logbook pipeline against logbooks that make_logbooks.py builds from the file layouts
// alone: clean reads, repairs, hostile files, and byte-for-byte write-back.

#include "cardlog.h"
#include "clock.h"
#include "layoutsums.h"
#include "logbook.h"
#include "logbookbinary.h"
#include "testpaths.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Prefers /usr/bin/python3 when it exists and otherwise searches PATH. If neither finds one, the
// empty program name keeps QProcess from starting, and initTestCase fails at waitForFinished.
QString python()
{
    if (QFile::exists("/usr/bin/python3"))
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable("python3");
}

// Returns an empty array when the file can't be opened. A missing fixture file therefore loads as
// an empty file instead of failing here, and only the later comparison against it fails.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Maps a manifest flag name to the image's matching error flag. An unknown name aborts the whole
// run through qFatal, so every flag name the generator writes must be handled here.
bool flagOf(const LogBookBinary& image, const QString& name)
{
    if (name == "corrupted_records")
        return image.corruptedRecords;
    if (name == "dynamic_info_error")
        return image.dynamicInfoError;
    if (name == "custom_workout_error")
        return image.customWorkoutError;
    if (name == "card_info_error")
        return image.cardInfoError;
    if (name == "invalid_date")
        return image.invalidWorkoutDates;
    if (name == "date_in_future")
        return image.dateInFuture;
    if (name == "corrupted_record_identifier")
        return image.corruptedRecordIdentifier;
    qFatal("unknown flag %s", qPrintable(name));
    return false;
}

// The flags that readAndWrite checks one by one when a case gives an exact "flags" list. A flag
// not named here is never checked for being left unset.
const QStringList kFlagNames = {
    "corrupted_records", "dynamic_info_error", "custom_workout_error",       "card_info_error",
    "invalid_date",      "date_in_future",     "corrupted_record_identifier"};

} // namespace

// initTestCase runs once and builds every fixture logbook and the manifest into the temporary
// directory. All data-driven tests read their rows and files from there.
class TstLogBookBinary : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // The manifest's case objects, each keyed by "name"; the case's nine files lie in the folder
    // of that name under dir.
    QJsonArray cases;
    // Lines CardLog reports through the observer set in initTestCase. Each test clears it just
    // before the call whose log it checks, so earlier lines can't match.
    QStringList logLines;

    QString caseDir(const QString& name) const { return dir.path() + "/" + name; }

    // Loads the nine files of a case into a fresh image.
    void load(LogBookBinary& image, const QString& folder)
    {
        // Files come in the order of kFileNames; a file missing from the case folder loads as an
        // empty array.
        for (const char* name : LogBookBinary::kFileNames)
            *image.fileArray(QString::fromLatin1(name)) = readFile(folder + "/" + name);
    }

    // Linear search by name. When no case matches, the result is an empty object, and every lookup
    // on it gives an undefined value (false, 0 or an empty string).
    QJsonObject findCase(const QString& name) const
    {
        for (const QJsonValue& v : cases)
            if (v.toObject()["name"].toString() == name)
                return v.toObject();
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QProcess p;
        // The script gets the temporary directory as its output folder and has up to 60 seconds. A
        // nonzero exit fails with the script's own error output.
        p.start(python(), {ZurevidTest::dataPath("/make_logbooks.py"), dir.path()});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QJsonDocument doc = QJsonDocument::fromJson(readFile(dir.path() + "/manifest.json"));
        cases = doc.object()["cases"].toArray();
        // Requiring more than ten cases catches a generator that exited cleanly but wrote an
        // almost empty manifest.
        QVERIFY(cases.size() > 10);
        // Workouts of the fixtures lie in 2024 and 2025.
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        // The observer captures this, so cleanupTestCase removes it before the test object goes
        // away.
        CardLog::setObserver([this](const QString& line) { logLines << line; });
    }

    void cleanupTestCase() { CardLog::setObserver({}); }

    void workoutBodyChecks_data()
    {
        // The columns are: the type byte at offset 1, the identifier byte at 18, where the header
        // ends, the offset of the item count, the size of one item, and the names the log uses for
        // the header and for each item part.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("identifier");
        QTest::addColumn<int>("headerEnd");
        QTest::addColumn<int>("countOffset");
        QTest::addColumn<int>("itemSize");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("data");
        QTest::newRow("fixed") << 0 << 22 << 50 << 29 << 32 << "Fixed workout header"
                               << QStringList{"Fixed workout data"};
        QTest::newRow("fixed interval") << 12 << 24 << 52 << 19 << 32 << "Fixed interval workout header"
                                        << QStringList{"Fixed interval log data", "Fixed interval data"};
        QTest::newRow("variable interval") << 9 << 26 << 52 << 19 << 48 << "Variable interval workout header"
                                           << QStringList{"Variable interval log data"};
    }

    // The checks before a Kelm5 workout body is converted: the size of a body that fits, and the
    // result and log lines of a header or items past the end and of a wrong body identifier.
    void workoutBodyChecks()
    {
        QFETCH(int, type);
        QFETCH(int, identifier);
        QFETCH(int, headerEnd);
        QFETCH(int, countOffset);
        QFETCH(int, itemSize);
        QFETCH(QString, header);
        QFETCH(QStringList, data);
        // The record sits at offset 1000 in a zeroed 4096-byte store, with 40 items. For the
        // "fixed" row the body is 50 + 32 × 40 = 1330 bytes and ends at 2330, inside the store.
        const unsigned offset = 1000;
        const int count = 40; // above the card's interval-count mask
        const unsigned size = unsigned(headerEnd + itemSize * count);
        LogBookBinary image;
        image.bigEndian = false;
        image.logDataStorage = QByteArray(4096, '\0');
        auto* r = reinterpret_cast<UINT8_T*>(image.logDataStorage.data()) + offset;
        r[0] = 21;
        r[1] = UINT8_T(type);
        r[18] = UINT8_T(identifier);
        r[countOffset] = count;
        // usedSize marks the end of valid data, and the conversion checks the body against it. The
        // result is the body size when it fits, 0 when it reaches past the end, and 0xFFFF for a
        // wrong identifier.
        const auto run = [&](unsigned used) {
            logLines.clear();
            image.usedSize = used;
            return image.endianSwapKelm5LogdataRecord(r, UINT8_T(type), offset, 0);
        };
        QCOMPARE(run(offset + size), (unsigned short)size);
        QVERIFY(logLines.isEmpty());
        // When the header end lies one byte beyond usedSize, only the header message is logged;
        // the items are not checked.
        QCOMPARE(run(offset + unsigned(headerEnd) - 1), (unsigned short)0);
        QCOMPARE(logLines, QStringList{"Error - " + header + " past the end of memory"});
        // When the header fits but the items end one byte beyond usedSize, one message is logged
        // for each item part, in the order the row lists them.
        QCOMPARE(run(offset + size - 1), (unsigned short)0);
        QStringList expected;
        for (const QString& name : data)
            expected << "Error - " + name + " past the end of memory";
        QCOMPARE(logLines, expected);
        // With the identifier off by one, the message names the header with a lowercase first
        // letter and gives the identifier's address in lowercase hex: 1000 + 18 = 1018 shows as
        // 0x3fa.
        r[18] = UINT8_T(identifier + 1);
        header[0] = header[0].toLower();
        QCOMPARE(run(offset + size), (unsigned short)0xFFFF);
        QCOMPARE(logLines, QStringList{"Error - Invalid record identifier in " + header + " at 0x" +
                                       QString::number(offset + 18, 16)});
    }

    void readAndWrite_data()
    {
        QTest::addColumn<QString>("name");
        for (const QJsonValue& v : cases) {
            const QString name = v.toObject()["name"].toString();
            // One row per manifest case, named after the case.
            QTest::newRow(qPrintable(name)) << name;
        }
    }

    // Every case: the outcome of the read, its findings and counts, what the image holds after the
    // read, and what a write gives back.
    void readAndWrite()
    {
        QFETCH(QString, name);
        const QJsonObject c = findCase(name);
        LogBookBinary image;
        load(image, caseDir(name));
        // The divisor and the dynamic-record offset must be set before the read, because
        // expandKelm5Data takes them from the image.
        image.totalsDivisor = UINT16_T(c["divisor"].toInt());
        image.userDynamicOffset = unsigned(c["dynamic_offset"].toInt());
        logLines.clear();

        const bool result = image.expandKelm5Data(c["from_monitor"].toBool());
        QCOMPARE(result, c["result"].toBool());
        // The logbook object exists after any read, and its dataLoaded flag mirrors the result.
        QVERIFY(image.logBook);
        QCOMPARE(image.logBook->dataLoaded, result);
        QCOMPARE(image.rewriteNeeded, c["modified"].toBool());
        // An exact "flags" list requires each of the checked flags to be set exactly when listed.
        // "flags_include" below only requires that the listed flags are set.
        if (c.contains("flags") && c["flags"].isArray()) {
            QStringList expected;
            for (const QJsonValue& f : c["flags"].toArray())
                expected << f.toString();
            for (const QString& flag : kFlagNames)
                QVERIFY2(flagOf(image, flag) == expected.contains(flag), qPrintable(flag));
        }
        for (const QJsonValue& f : c["flags_include"].toArray())
            QVERIFY2(flagOf(image, f.toString()), qPrintable(f.toString()));
        if (c.contains("entries")) {
            QCOMPARE(int(image.totalWorkouts), c["entries"].toInt());
            QCOMPARE(int(image.deletedWorkoutCount), c["deleted"].toInt());
            QCOMPARE(int(image.logBook->userWorkouts[0].workouts.size()), c["workouts"].toInt());
        }
        // The expected line may appear anywhere among the collected lines; on failure all of them
        // are printed.
        if (c.contains("log"))
            QVERIFY2(logLines.contains(c["log"].toString()), qPrintable(logLines.join('\n')));
        if (c.contains("interval_probe")) {
            const QJsonObject probe = c["interval_probe"].toObject();
            // The probe names a slot of the first custom-workout set, an interval index and the
            // expected workSize. The size check comes first so that at() stays in range.
            const auto& intervals = image.logBook->customWorkouts[0][probe["slot"].toInt()].intervals;
            QVERIFY(intervals.size() > probe["index"].toInt());
            QCOMPARE(int(intervals.at(probe["index"].toInt())->workSize), probe["work"].toInt());
        }

        // Favourites as the read left them (converted back to file order to compare).
        const QString afterRead = caseDir(name) + "/expect_read/Favorites.bin";
        if (QFile::exists(afterRead)) {
            // The header conversion runs on a copy, so the image under test keeps what the read
            // produced for the write-back checks below.
            LogBookBinary copy;
            copy.userStatic = image.userStatic;
            copy.userDynamic = image.userDynamic;
            copy.favorites = image.favorites;
            QVERIFY(copy.endian_swap_kelm5_logheader_record(0));
            QCOMPARE(copy.favorites.toHex(), readFile(afterRead).toHex());
        }

        if (!result) {
            // A failed read can never be written back.
            QVERIFY(!image.compressKelm5Data());
            return;
        }
        // An empty "write" means the case checks only the read.
        const QString write = c["write"].toString();
        if (write.isEmpty())
            return;
        QVERIFY(image.compressKelm5Data());
        // The expected files depend on the mode. "same_as" uses another case's input files.
        // "expect" and "favorites" use the file from the case's expect folder where one exists and
        // the case's own input otherwise. Any other mode compares with the case's own input.
        const QString source = write == "same_as" ? caseDir(c["same_as"].toString()) : caseDir(name);
        for (const char* file : LogBookBinary::kFileNames) {
            QString expectedPath = source + "/" + file;
            if (write == "expect" || write == "favorites") {
                const QString alt = caseDir(name) + "/expect/" + file;
                if (QFile::exists(alt))
                    expectedPath = alt;
            }
            QVERIFY2(image.fileArray(file)->toHex() == readFile(expectedPath).toHex(), file);
        }

        // What was written reads again as a sound logbook with the same workouts.
        const int workouts = int(image.logBook->userWorkouts[0].workouts.size());
        LogBookBinary again;
        for (const char* file : LogBookBinary::kFileNames)
            *again.fileArray(file) = *image.fileArray(file);
        // Only the divisor is carried over, the dynamic offset is not. The re-read treats the
        // files as not coming from the monitor, and "favorites" cases skip it.
        again.totalsDivisor = image.totalsDivisor;
        if (write != "favorites") {
            QVERIFY(again.expandKelm5Data(false));
            QVERIFY(!again.rewriteNeeded);
            QCOMPARE(int(again.logBook->userWorkouts[0].workouts.size()), workouts);
        }
    }

    // The CRC over whole words, against values of the published CRC-32/MPEG-2.
    void crc32Words_data()
    {
        QTest::addColumn<QList<unsigned>>("words");
        QTest::addColumn<unsigned>("crc");
        QTest::newRow("none") << QList<unsigned>{} << 0xFFFFFFFFu;
        QTest::newRow("one zero word") << QList<unsigned>{0} << 0xC704DD7Bu;
        QTest::newRow("three words") << QList<unsigned>{0x12345678, 0x9ABCDEF0, 0} << 0x1E75363Fu;
        QTest::newRow("seven erased words") << QList<unsigned>(7, 0xFFFFFFFFu) << 0x473B38FEu;
    }

    void crc32Words()
    {
        QFETCH(QList<unsigned>, words);
        QFETCH(unsigned, crc);
        // The empty row expects 0xFFFFFFFF from a zero start, so calcCrc32 sets the result from
        // its own starting value rather than continuing from the one passed in.
        unsigned result = 0;
        LogBookBinary::calcCrc32(words.data(), unsigned(words.size()), &result);
        QCOMPARE(result, crc);
    }

    // One record's conversion: its size in both byte-order modes, and a wrong header identifier
    // leaves all but the log header as it was.
    void recordConversion()
    {
        LogBookBinary image;
        load(image, caseDir("canonical"));
        // usedSize covers the whole store, so the bound check can only trip in the last step.
        image.usedSize = UINT32_T(image.logDataStorage.size());
        const QByteArray original(image.logDataStorage.constData(), image.logDataStorage.size());
        auto* record = reinterpret_cast<UINT8_T*>(image.logDataStorage.data());
        // The size formula of the "fixed" row (a 50-byte header plus 32 bytes per item) with the
        // count masked to its low six bits. It assumes the canonical case's first record is such a
        // workout.
        const unsigned size = 50 + 32 * (record[29] & 63);

        // In little-endian mode neither the record conversion nor the whole-store mapping changes
        // a byte.
        image.bigEndian = false;
        QCOMPARE(unsigned(image.endianSwapKelm5LogdataRecord(record, record[1] & 31, 0)), size);
        QCOMPARE(image.logDataStorage, original);
        QVERIFY(image.MapQuilletDataPCToKelm5());
        QCOMPARE(image.logDataStorage, original);

        image.bigEndian = true;
        // 23 is one past the fixed workout's identifier of 22. In big-endian mode the call returns
        // 0xFFFF, and from byte 18 onward only the identifier byte differs, so no body data was
        // swapped.
        record[18] = 23;
        QCOMPARE(image.endianSwapKelm5LogdataRecord(record, record[1] & 31, 0), UINT16_T(0xFFFF));
        QCOMPARE(image.logDataStorage.mid(18), original.mid(18).replace(0, 1, "\x17"));
        // The 16-bit field at byte 8, which lies before the identifier, was already swapped when
        // the identifier check failed.
        QCOMPARE(qFromBigEndian<quint16>(original.constData() + 8),
                 *reinterpret_cast<const quint16*>(record + 8));
        // A record that would reach past the storage is not touched.
        QCOMPARE(image.endianSwapKelm5LogdataRecord(record, 0, UINT32_T(original.size()) - 10), UINT16_T(0));
    }

    void writeNeedsASuccessfulRead()
    {
        LogBookBinary image;
        // A fresh image was never read, so the write refuses.
        QVERIFY(!image.compressKelm5Data());
    }

    // The rebuilt table right after the repair: fresh sequence numbers, each CRC taken with the
    // status byte as 0xFF, and one erased entry at the end.
    void rebuiltTable()
    {
        LogBookBinary image;
        load(image, caseDir("repair_order"));
        QVERIFY(image.expandKelm5Data(false));
        const QByteArray table = image.logDataAccessTbl;
        // The table holds whole 32-byte entries: at least one live entry plus the trailing erased
        // one.
        QVERIFY(table.size() % 32 == 0 && table.size() >= 64);
        // Every entry but the last carries a sequence number at byte 26 that counts up from 1. At
        // byte 28 it holds the CRC over its first seven words, taken with byte 0 replaced by 0xFF.
        for (int o = 0; o + 32 < table.size(); o += 32) {
            QByteArray entry = table.mid(o, 32);
            QCOMPARE(quint16(qFromLittleEndian<quint16>(entry.constData() + 26)), quint16(o / 32 + 1));
            entry[0] = char(0xFF);
            QCOMPARE(qFromLittleEndian<quint32>(entry.constData() + 28),
                     CardLayouts::crc32OfWords(entry.constData(), 7));
        }
        // The last entry is all 0xFF.
        QCOMPARE(table.right(32), QByteArray(32, '\xFF'));
    }
};

QTEST_MAIN(TstLogBookBinary)
#include "tst_logbookbinary.moc"
