// The newest monitor's bundle checks against bundles, image files and structures that
// make_bundles.py builds from the byte layouts alone, and the erase units of its memory map.
#include "kelm5engine.h"
#include "kelm5memorymap.h"
#include "testpaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <utility>
#include <vector>

namespace {

// Checks the newest monitor's bundle engine and memory map against data built at run time and
// against hand-written tables. initTestCase runs the generator script with the interpreter that
// python() picks (the fixed system path first, else a search of PATH) into a temporary directory,
// which yields bundles, image files, structures and manifest.json. Data-driven slots take one row
// per object of a manifest array, and engine log lines are collected through sink() into log,
// which init() clears before each row. The loader, entry-index and erase tests use tables written
// here and need no generated files.
QString python()
{
    if (QFile::exists("/usr/bin/python3"))
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable("python3");
}

using UnitList = QList<unsigned int>;

// Every unit from `first` in steps of `step`, `count` of them.
UnitList units(unsigned int first, unsigned int step, int count)
{
    // A count of 0 gives an empty list, e.g. units(0x30002000, 0x1000, 8) gives 0x30002000,
    // 0x30003000, … 0x30009000.
    UnitList list;
    for (int i = 0; i < count; ++i)
        list << first + unsigned(i) * step;
    return list;
}

// One bundle parsed into a record whose images are released at the end of the scope.
struct ParsedBundle
{
    // The destructor frees the images even when a failing QVERIFY or QCOMPARE returns early from
    // the test function.
    Kelm5_BUNDLE_INFO info;
    ~ParsedBundle() { Kelm5Engine::releaseImages(&info); }
};

// Images of a bundle as (type code, version) pairs, in list order.
using TypeVersions = QList<std::pair<unsigned int, unsigned int>>;

// Each record is heap-allocated and appended to info, whose images ParsedBundle releases; only
// type and version are set, so every other field keeps its default.
void addImages(Kelm5_BUNDLE_INFO* info, const TypeVersions& images)
{
    for (const auto& [type, version] : images) {
        auto* image = new Kelm5_IMAGE_INFO;
        image->type = type;
        image->version = version;
        info->images.append(image);
    }
}

} // namespace

// Registering these types lets addColumn and QFETCH carry whole JSON rows and erase limits as test
// data.
Q_DECLARE_METATYPE(QJsonObject)
Q_DECLARE_METATYPE(Kelm5Engine::EraseLimits)

class TestKelm5Engine : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Root object of manifest.json, read once; each data-driven test takes its rows from one array
    // in it.
    QJsonObject manifest;
    // Lines the engine logs through sink() for the current row only.
    QStringList log;

    // A missing or unreadable file yields an empty array rather than a failure, so a wrong name in
    // the manifest shows up later as a mismatch.
    QByteArray file(const QString& name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The lambda captures this, so it may only be used while the test object lives.
    Kelm5Engine::Log sink()
    {
        return [this](const QString& line) { log << line; };
    }
    // Matches a substring of any line, so a row names only the telling part of the expected
    // message.
    bool logged(const QString& text) const
    {
        for (const QString& line : log)
            if (line.contains(text))
                return true;
        return false;
    }
    // Each row is named by the object's "name"; an absent array gives no rows.
    void rowsOf(const char* list)
    {
        QTest::addColumn<QJsonObject>("c");
        for (const QJsonValue& v : manifest[QLatin1String(list)].toArray())
            QTest::newRow(qPrintable(v.toObject()["name"].toString())) << v.toObject();
    }

private slots:
    // The generator gets a minute; a non-zero exit fails with its stderr, and an empty "parse"
    // array fails here so a broken manifest cannot quietly run zero rows.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QProcess p;
        p.start(python(), {ZurevidTest::dataPath("/make_bundles.py"), dir.path()});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        manifest = QJsonDocument::fromJson(file("manifest.json")).object();
        QVERIFY(!manifest["parse"].toArray().isEmpty());
    }

    // Runs before every row, so logged() never sees lines from an earlier case.
    void init() { log.clear(); }

    // The word CRC against the oracle's byte-wise CRC-32/MPEG-2 results.
    void wordCrc()
    {
        // Each manifest entry holds a word list and the CRC it must give.
        for (const QJsonValue& v : manifest["crc"].toArray()) {
            std::vector<unsigned int> words;
            for (const QJsonValue& w : v.toObject()["words"].toArray())
                words.push_back(unsigned(w.toInteger()));
            // The result is an out parameter, zeroed here so the comparison reads a defined value.
            unsigned int crc = 0;
            Kelm5Engine::calcCrc32(words.data(), unsigned(words.size()), &crc);
            QCOMPARE(crc, unsigned(v.toObject()["crc"].toInteger()));
        }
    }

    void parseAndValidate_data() { rowsOf("parse"); }

    // Parse, image checks and the part-number check of one oracle-built bundle: the result of
    // each step, its log line, and the completed image records.
    void parseAndValidate()
    {
        QFETCH(QJsonObject, c);
        const bool local = c["localBinaryUpdate"].toBool();
        ParsedBundle b;
        b.info.bundleCurrent = true; // parsing leaves it alone
        const bool parsed =
            Kelm5Engine::getFirmwareImageInfo(file(c["bundle"].toString()), &b.info, local, sink());
        QCOMPARE(parsed, c["parse"].toBool());
        QVERIFY(b.info.bundleCurrent);
        // Silent rows demand that parsing writes no line at all, not even a success note.
        if (c["silent"].toBool())
            QCOMPARE(log, QStringList());
        // A refused bundle must leave the record without images, part number or version.
        if (!parsed) {
            QVERIFY2(logged(c["log"].toString()), qPrintable(log.join('\n')));
            QVERIFY(b.info.images.isEmpty() && b.info.partNumber.isEmpty() && b.info.version == 0);
            return;
        }
        QCOMPARE(b.info.isEmpty, c["isEmpty"].toBool());
        QCOMPARE(b.info.images.size(), c["count"].toInt());
        QCOMPARE(b.info.directProgramming, c["direct"].toBool());
        if (c.contains("version"))
            QCOMPARE(b.info.version, unsigned(c["version"].toInt()));
        // Rows without a "validate" key test parsing alone; their log line is checked only when
        // given.
        if (!c.contains("validate")) {
            if (!c["log"].toString().isEmpty())
                QVERIFY2(logged(c["log"].toString()), qPrintable(log.join('\n')));
            return;
        }

        // Parsing gives every image an allocated but empty data buffer with no update mark and a
        // zero image CRC; the buffer is then filled from the file the row maps to that image's
        // fileName.
        for (Kelm5_IMAGE_INFO* image : b.info.images) {
            QVERIFY(image->data && image->data->isEmpty() && !image->needsUpdate && image->imageCrc == 0);
            *image->data = file(c["files"].toObject()[image->fileName].toString());
        }
        // Cleared so the validation step's messages are checked alone.
        log.clear();
        const bool valid = Kelm5Engine::validateAndLoadBinaryFiles(&b.info, local, sink());
        QVERIFY2(valid == c["validate"].toBool(), qPrintable(log.join('\n')));
        if (!valid) {
            QVERIFY2(logged(c["log"].toString()), qPrintable(log.join('\n')));
            return;
        }
        const QJsonArray expected = c["images"].toArray();
        // Expected records are listed in the bundle's image order.
        for (int i = 0; i < b.info.images.size(); ++i) {
            const Kelm5_IMAGE_INFO& image = *b.info.images[i];
            const QJsonObject e = expected[i].toObject();
            QCOMPARE(image.type, unsigned(e["type"].toInteger()));
            QCOMPARE(image.spiAddress, unsigned(e["spiAddress"].toInteger()));
            QCOMPARE(image.targetAddress, unsigned(e["targetAddress"].toInteger()));
            QCOMPARE(image.spiHeaderCrcAddress, unsigned(e["spiHeaderCrcAddress"].toInteger()));
            QCOMPARE(image.spiCodeAddress, unsigned(e["spiCodeAddress"].toInteger()));
            QCOMPARE(image.targetHeaderCrcAddress, unsigned(e["targetHeaderCrcAddress"].toInteger()));
            QCOMPARE(image.targetCodeAddress, unsigned(e["targetCodeAddress"].toInteger()));
            QCOMPARE(image.partNumber, e["partNumber"].toString());
            QCOMPARE(image.fileName, e["fileName"].toString());
            QCOMPARE(image.version, unsigned(e["version"].toInteger()));
            QCOMPARE(image.headerCrc, unsigned(e["headerCrc"].toInteger()));
            QCOMPARE(image.imageCrc, unsigned(e["imageCrc"].toInteger()));
            QCOMPARE(image.headerCrcWords, 31u);
            QCOMPARE(image.imageCrcWords, unsigned(e["imageCrcWords"].toInteger()));
            // Validation pads the image: its size must match paddedSize, the original bytes must
            // stay in front, and any padding must end with 0xFF.
            const QByteArray original = file(c["files"].toObject()[image.fileName].toString());
            QCOMPARE(qint64(image.data->size()), e["paddedSize"].toInteger());
            QVERIFY(image.data->startsWith(original));
            if (image.data->size() > original.size())
                QCOMPARE(image.data->back(), char(0xFF));
        }

        log.clear();
        // The monitor's accepted part numbers come from the row as a string list.
        const bool partsOk =
            Kelm5Engine::checkPartNumbers(b.info, c["monitorPartNumbers"].toVariant().toStringList(), sink());
        QCOMPARE(partsOk, c["partsOk"].toBool());
        if (!partsOk)
            QVERIFY2(logged(c["partsLog"].toString()), qPrintable(log.join('\n')));
    }

    void marking_data() { rowsOf("marking"); }

    // Which images of a file bundle a monitor is given, from both bundles as the oracle wrote them.
    void marking()
    {
        QFETCH(QJsonObject, c);
        ParsedBundle fileBundle;
        ParsedBundle deviceBundle;
        // Both bundles are parsed as catalogue bundles (local false); a failed parse aborts the
        // row.
        QVERIFY(Kelm5Engine::getFirmwareImageInfo(file(c["file"].toString()), &fileBundle.info, false));
        QVERIFY(Kelm5Engine::getFirmwareImageInfo(file(c["device"].toString()), &deviceBundle.info, false));
        for (Kelm5_IMAGE_INFO* image : fileBundle.info.images)
            image->needsUpdate = true; // every image is judged afresh
        const bool result = Kelm5Engine::CheckKelm5FWVersionUpgrade(&fileBundle.info, &deviceBundle.info,
                                                                    c["updateAllImages"].toBool(), sink());
        QCOMPARE(result, c["result"].toBool());
        QList<bool> marks;
        for (const Kelm5_IMAGE_INFO* image : fileBundle.info.images)
            marks << image->needsUpdate;
        QList<bool> expected;
        for (const QJsonValue& v : c["marks"].toArray())
            expected << v.toBool();
        QCOMPARE(marks, expected);
        // An empty device bundle must produce both whole-line messages for each file image;
        // QStringList::contains needs an exact line.
        if (deviceBundle.info.isEmpty) {
            for (const Kelm5_IMAGE_INFO* image : fileBundle.info.images) {
                QVERIFY(log.contains(image->fileName + " isn't programmed into SPI.  Needs update"));
                QVERIFY(log.contains(image->fileName + " doesn't exist in device's bundle.  Needs update"));
            }
        }
    }

    void loaderUpgrade_data()
    {
        // Images are (type, version) pairs; monitorEmpty sets the device record's isEmpty flag
        // directly.
        QTest::addColumn<TypeVersions>("fileImages");
        QTest::addColumn<TypeVersions>("monitorImages");
        QTest::addColumn<bool>("monitorEmpty");
        QTest::addColumn<bool>("differs");
        const TypeVersions appsOnly{{3, 32015}, {4, 32015}};
        QTest::newRow("no loader in the file bundle")
            << appsOnly << TypeVersions{{1, 30000}} << false << false;
        QTest::newRow("empty file bundle") << TypeVersions() << TypeVersions{{1, 30000}} << false << false;
        // A file loader with no loader on the monitor, or with an empty monitor bundle, counts as
        // differing.
        QTest::newRow("monitor has no loader")
            << TypeVersions{{3, 32015}, {1, 31000}} << appsOnly << false << true;
        QTest::newRow("monitor bundle empty") << TypeVersions{{1, 31000}} << TypeVersions() << true << true;
        QTest::newRow("same loader") << TypeVersions{{3, 32015}, {1, 31000}}
                                     << TypeVersions{{1, 31000}, {3, 30000}} << false << false;
        QTest::newRow("newer file loader")
            << TypeVersions{{1, 31001}} << TypeVersions{{1, 31000}} << false << true;
        QTest::newRow("older file loader")
            << TypeVersions{{1, 30999}} << TypeVersions{{1, 31000}} << false << true;
        // Only the first type-1 entry of each list is compared: 31000 against 31000 here, so a
        // later 32000 is ignored.
        QTest::newRow("first file loader counts")
            << TypeVersions{{1, 31000}, {1, 32000}} << TypeVersions{{1, 31000}} << false << false;
        QTest::newRow("first monitor loader counts")
            << TypeVersions{{1, 32000}} << TypeVersions{{1, 31000}, {1, 32000}} << false << true;
        // Type 2 differs in version (32000 against 30000) yet is not compared, so the equal type-1
        // loaders decide.
        QTest::newRow("loader update image is not the loader")
            << TypeVersions{{2, 32000}, {1, 31000}} << TypeVersions{{2, 30000}, {1, 31000}} << false << false;
    }

    // Whether the loader of a file bundle differs from the monitor's, by type code 1 alone.
    void loaderUpgrade()
    {
        QFETCH(TypeVersions, fileImages);
        QFETCH(TypeVersions, monitorImages);
        QFETCH(bool, monitorEmpty);
        QFETCH(bool, differs);
        ParsedBundle fileBundle;
        ParsedBundle deviceBundle;
        addImages(&fileBundle.info, fileImages);
        addImages(&deviceBundle.info, monitorImages);
        deviceBundle.info.isEmpty = monitorEmpty;
        QCOMPARE(Kelm5Engine::CheckKelm5LoaderUpgrade(fileBundle.info, deviceBundle.info), differs);
        // Nothing is marked for programming by the question.
        for (const Kelm5_IMAGE_INFO* image : fileBundle.info.images)
            QVERIFY(!image->needsUpdate);
    }

    void matchingImageIndex_data()
    {
        QTest::addColumn<QList<unsigned int>>("types");
        QTest::addColumn<unsigned int>("count");
        QTest::addColumn<unsigned int>("type");
        QTest::addColumn<unsigned int>("index");
        // Expected index 0xFFFFFFFF means no match; count limits the search to the first count
        // entries, so type 1 at index 4 is not found with count 4.
        const QList<unsigned int> types{0, 3, 4, 3, 1};
        QTest::newRow("first of two with the type") << types << 5u << 3u << 1u;
        QTest::newRow("type 0 at index 0") << types << 5u << 0u << 0u;
        QTest::newRow("last entry") << types << 5u << 1u << 4u;
        QTest::newRow("no entry of the type") << types << 5u << 14u << 0xFFFFFFFFu;
        QTest::newRow("count 0") << types << 0u << 0u << 0xFFFFFFFFu;
        QTest::newRow("only the first count entries") << types << 4u << 1u << 0xFFFFFFFFu;
        // The empty table passes a null pointer with count 2, and the expected result is still no
        // match.
        QTest::newRow("no entries at all") << QList<unsigned int>() << 2u << 0u << 0xFFFFFFFFu;
    }

    // The first raw bundle entry with a type code.
    void matchingImageIndex()
    {
        QFETCH(QList<unsigned int>, types);
        QFETCH(unsigned int, count);
        QFETCH(unsigned int, type);
        QFETCH(unsigned int, index);
        std::vector<Kelm5_AHDR_IMAGE_INFO_STRUCT_T> entries(size_t(types.size()));
        for (qsizetype i = 0; i < types.size(); ++i) {
            // Every other field is filled with 0xFF bytes so only the type code tells entries
            // apart.
            std::memset(&entries[size_t(i)], 0xFF, sizeof(Kelm5_AHDR_IMAGE_INFO_STRUCT_T));
            entries[size_t(i)].type = types[i];
        }
        QCOMPARE(Kelm5Engine::getMatchingImageIndex(entries.empty() ? nullptr : entries.data(), count, type),
                 index);
    }

    void updateStructure_data() { rowsOf("update"); }

    void updateStructure()
    {
        QFETCH(QJsonObject, c);
        // The structure is rewritten in place; the hex comparison shows any differing bytes
        // readably.
        QByteArray structure = file(c["read"].toString());
        Kelm5Engine::fillUpdateStructure(&structure, uchar(c["deviceType"].toInt()),
                                         quint32(c["mask"].toInteger()));
        QCOMPARE(structure.toHex(), file(c["expect"].toString()).toHex());
    }

    void patchInternalBundle_data() { rowsOf("patch"); }

    // The direct form's rewrite of the monitor's internal bundle; refused bundles stay as read.
    void patchInternalBundle()
    {
        QFETCH(QJsonObject, c);
        const QByteArray read = file(c["internal"].toString());
        QByteArray bundle = read;
        // Records live in this vector and images holds pointers into it; the pointers are taken
        // only after the last push_back, so no reallocation can move them.
        std::vector<Kelm5_IMAGE_INFO> records;
        for (const QJsonValue& v : c["images"].toArray()) {
            Kelm5_IMAGE_INFO image;
            image.type = unsigned(v["type"].toInt());
            image.build = unsigned(v["build"].toInt());
            image.partNumber = v["partNumber"].toString();
            records.push_back(image);
        }
        QList<Kelm5_IMAGE_INFO*> images;
        for (Kelm5_IMAGE_INFO& image : records)
            images << &image;
        QCOMPARE(Kelm5Engine::patchInternalBundle(&bundle, images, sink()), c["result"].toBool());
        // A refused patch must leave every byte as read.
        QCOMPARE(bundle.toHex(), c["result"].toBool() ? file(c["expect"].toString()).toHex() : read.toHex());
    }

    void eraseList_data()
    {
        // Start and length of one range, and the erase-unit start addresses expected for it in
        // order.
        QTest::addColumn<unsigned int>("start");
        QTest::addColumn<unsigned int>("length");
        QTest::addColumn<UnitList>("expected");
        QTest::newRow("SPI 0x30000000 window, inside")
            << 0x30002000u << 0x8000u << units(0x30002000, 0x1000, 8);
        QTest::newRow("SPI 0x30000000 window, whole")
            << 0x30000000u << 0x400000u << units(0x30000000, 0x1000, 1024);
        QTest::newRow("length 0 at a unit start") << 0x31005000u << 0u << UnitList();
        // A zero length inside a unit still names that unit; at a unit start it names none.
        QTest::newRow("length 0 inside a unit") << 0x31005010u << 0u << UnitList{0x31005000};
        QTest::newRow("unaligned start and end") << 0x38000FFFu << 2u << UnitList{0x38000000, 0x38001000};
        // Units past the window's end are dropped: only 0x303FF000 lies inside the 4 MiB window.
        QTest::newRow("runs past the window") << 0x303FF000u << 0x2000u << UnitList{0x303FF000};
        QTest::newRow("plain SPI end") << 0x7FF000u << 0x10000u << UnitList{0x7FF000};
        QTest::newRow("outside every window") << 0x10004000u << 0x1000u << UnitList();
        QTest::newRow("0x90000000 flash") << 0x907C0000u << 0x680u << UnitList();
        // 0x08000000 + 0x20000 ends at 0x08020000, covering four 16 KiB sectors and the 64 KiB
        // sector at 0x08010000.
        QTest::newRow("internal flash, mixed sectors")
            << 0x08000000u << 0x20000u
            << UnitList{0x08000000, 0x08004000, 0x08008000, 0x0800C000, 0x08010000};
        QTest::newRow("internal flash, last sector to the end")
            << 0x08070000u << 0x20000u << UnitList{0x08060000};
        QTest::newRow("NOR, last 64 KiB") << 0x683F0000u << 0x10000u << units(0x683F0000, 0x2000, 8);
        // 0x683E8000 + 0xA001 ends at 0x683F2001: the 64 KiB sector holding the start, then the 8
        // KiB units at 0x683F0000 and 0x683F2000.
        QTest::newRow("NOR, across the sector sizes")
            << 0x683E8000u << 0xA001u << UnitList{0x683E0000, 0x683F0000, 0x683F2000};
        // The end of the range is the 32-bit sum: past 4 GiB it wraps below the start.
        QTest::newRow("wraps, at a unit start") << 0x387FE000u << 0xFFFFFFFFu << UnitList();
        // 0x68001000 + 0xFFFFF000 wraps to 0x68000000, below the first unit, so nothing is listed.
        QTest::newRow("wraps, end below the first unit") << 0x68001000u << 0xFFFFF000u << UnitList();
        // 0x68001000 + 0xFFFFF800 wraps to 0x68000800, inside the unit at 0x68000000, which alone
        // is listed.
        QTest::newRow("wraps, end inside the first unit")
            << 0x68001000u << 0xFFFFF800u << UnitList{0x68000000};
        // 0x68000000 + 0x98000000 wraps to exactly 0, so the range is empty.
        QTest::newRow("ends exactly at 4 GiB") << 0x68000000u << 0x98000000u << UnitList();
    }

    void eraseList()
    {
        QFETCH(unsigned int, start);
        QFETCH(unsigned int, length);
        QFETCH(UnitList, expected);
        QCOMPARE(Kelm5MemoryMap::getSectorEraseList(start, length), expected);
    }

    void eraseUnit_data()
    {
        // Sector and subsector numbers, plus a unit's start and its exclusive end, for one
        // address.
        QTest::addColumn<unsigned int>("address");
        QTest::addColumn<bool>("inMap");
        QTest::addColumn<int>("sector");
        QTest::addColumn<int>("subsector");
        QTest::addColumn<unsigned int>("unitStart");
        QTest::addColumn<unsigned int>("unitEnd");
        // Plain SPI offset 0x7FFFFF lies in 64 KiB sector 127, 4 KiB subsector 15, unit 0x7FF000
        // to 0x800000.
        QTest::newRow("plain SPI, last byte") << 0x7FFFFFu << true << 127 << 15 << 0x7FF000u << 0x800000u;
        QTest::newRow("plain SPI, past the end") << 0x800000u << false << 0 << 0 << 0u << 0u;
        // Offset 0x1F123 into the window gives sector 1 and subsector 15, unit 0x3101F000 to
        // 0x31020000.
        QTest::newRow("0x31000000 window") << 0x3101F123u << true << 1 << 15 << 0x3101F000u << 0x31020000u;
        QTest::newRow("0x30000000 window ends at 4 MiB") << 0x30400000u << false << 0 << 0 << 0u << 0u;
        // Internal flash and NOR report subsector 0; the unit is the whole sector.
        QTest::newRow("internal sector 3") << 0x0800FFFFu << true << 3 << 0 << 0x0800C000u << 0x08010000u;
        QTest::newRow("internal sector 7") << 0x0807FFFFu << true << 7 << 0 << 0x08060000u << 0x08080000u;
        QTest::newRow("past internal flash") << 0x08080000u << false << 0 << 0 << 0u << 0u;
        QTest::newRow("NOR sector 62") << 0x683EFFFFu << true << 62 << 0 << 0x683E0000u << 0x683F0000u;
        QTest::newRow("NOR sector 70") << 0x683FE000u << true << 70 << 0 << 0x683FE000u << 0x68400000u;
        QTest::newRow("past NOR") << 0x68400000u << false << 0 << 0 << 0u << 0u;
    }

    // Sector numbers and unit bounds of one address; outside the map the outputs stay as they were.
    void eraseUnit()
    {
        QFETCH(unsigned int, address);
        QFETCH(bool, inMap);
        QFETCH(int, sector);
        QFETCH(int, subsector);
        QFETCH(unsigned int, unitStart);
        QFETCH(unsigned int, unitEnd);
        // Sentinel values reveal any write made for an address outside the map.
        unsigned char s = 0xAA;
        unsigned char sub = 0xAA;
        unsigned int start = 0xDEADBEEF;
        unsigned int end = 0xDEADBEEF;
        QCOMPARE(Kelm5MemoryMap::get_flash_sector(address, &s, &sub), inMap);
        QCOMPARE(Kelm5MemoryMap::get_flash_erase_address(address, &start, &end), inMap);
        QCOMPARE(int(s), inMap ? sector : 0xAA);
        QCOMPARE(int(sub), inMap ? subsector : 0xAA);
        QCOMPARE(start, inMap ? unitStart : 0xDEADBEEF);
        QCOMPARE(end, inMap ? unitEnd : 0xDEADBEEF);
    }

    void eraseGuard_data()
    {
        using Kelm5Engine::Area;
        using Kelm5Engine::EraseLimits;
        QTest::addColumn<EraseLimits>("limits");
        QTest::addColumn<unsigned int>("start");
        QTest::addColumn<qulonglong>("length");
        // The refusal reason is matched as a substring of the logged lines.
        QTest::addColumn<int>("unitCount"); // -1: refused
        QTest::addColumn<QString>("why");
        // The SPI areas of the 8 MiB layout at plain offsets, and the internal bundle.
        const QList<Area> plainAreas{
            {0x7FC000, 0x2000}, {0x7F8000, 0x1000}, {0x7F7000, 0x1000}, {0x08004000, 1664}};
        // usual and direct differ only in the first flag; both cover the 8 MiB SPI at plain
        // offsets with the same protected areas.
        const EraseLimits usual{true, {0, 0x800000}, plainAreas};
        const EraseLimits direct{false, {0, 0x800000}, plainAreas};
        const EraseLimits small{
            true, {0, 0x400000}, {{0x3FC000, 0x2000}, {0x3F8000, 0x1000}, {0x3F7000, 0x1000}}};
        const EraseLimits v3{true, {0x38000000, 0x800000}, {{0x387FC000, 0x2000}}};
        // 0x100000 to 0x101801 touches two 4 KiB units.
        QTest::newRow("image in SPI") << usual << 0x100000u << 0x1801ull << 2 << "";
        // 0x7F0000 + 0x7000 ends exactly at the area starting at 0x7F7000, so seven units are
        // allowed; one byte more overlaps it and is refused.
        QTest::newRow("image just below the bundle") << usual << 0x7F0000u << 0x7000ull << 7 << "";
        QTest::newRow("image over the bundle area")
            << usual << 0x7F0000u << 0x7001ull << -1 << "protected area";
        QTest::newRow("image over the favourites") << usual << 0x7F8800u << 0x10ull << -1 << "protected area";
        QTest::newRow("image over the logbook") << usual << 0x7FB000u << 0x2000ull << -1 << "protected area";
        QTest::newRow("past 4 MiB of a small SPI")
            << small << 0x3FF000u << 0x2000ull << -1 << "leaves the SPI";
        QTest::newRow("beyond a small SPI") << small << 0x500000u << 0x100ull << -1 << "leaves the SPI";
        QTest::newRow("image into internal flash")
            << usual << 0x08020000u << 0x100ull << -1 << "leaves the SPI";
        QTest::newRow("other SPI window") << v3 << 0x30000000u << 0x100ull << -1 << "leaves the SPI";
        QTest::newRow("SPI window of its hardware") << v3 << 0x38010000u << 0x100ull << 1 << "";
        // 0x08020000 + 0x30000 spans the two 128 KiB sectors at 0x08020000 and 0x08040000.
        QTest::newRow("direct to internal flash") << direct << 0x08020000u << 0x30000ull << 2 << "";
        QTest::newRow("direct below the internal bundle") << direct << 0x08000000u << 0x100ull << 1 << "";
        QTest::newRow("direct into internal bundle")
            << direct << 0x08004100u << 0x100ull << -1 << "protected area";
        QTest::newRow("direct to unmapped flash") << direct << 0x90000000u << 0x100ull << -1 << "outside";
        QTest::newRow("direct past internal flash") << direct << 0x08070000u << 0x20000ull << -1 << "outside";
        // A zero length is allowed and yields no units.
        QTest::newRow("empty image") << usual << 0x100000u << 0ull << 0 << "";
        // The length is 64-bit, so 4 GiB exceeds any 32-bit window and is refused rather than
        // wrapping.
        QTest::newRow("length of 4 GiB") << usual << 0x100000u << 0x100000000ull << -1 << "outside";
        QTest::newRow("direct range that wraps past 4 GiB")
            << direct << 0x68001000u << 0xFFFFF800ull << -1 << "outside";
    }

    // The erase lists an image may use, and the refusals that keep the user's areas and the
    // flash outside the image's window intact.
    void eraseGuard()
    {
        QFETCH(Kelm5Engine::EraseLimits, limits);
        QFETCH(unsigned int, start);
        QFETCH(qulonglong, length);
        QFETCH(int, unitCount);
        QFETCH(QString, why);
        // Prefilled so a refusal is seen to clear the list instead of leaving stale units.
        UnitList list{1, 2, 3};
        const bool allowed = Kelm5Engine::imageEraseList(start, length, limits, &list, sink());
        QCOMPARE(allowed, unitCount >= 0);
        if (allowed) {
            QCOMPARE(list.size(), unitCount);
        } else {
            QVERIFY(list.isEmpty());
            QVERIFY2(logged(why), qPrintable(log.join('\n')));
        }
    }
};

// The GUI-less main creates the core application the test needs; the moc include supplies the
// Q_OBJECT code for this class.
QTEST_GUILESS_MAIN(TestKelm5Engine)
#include "tst_kelm5engine.moc"
