/*
 * Tests KelmUnzip against 7z archives built at test time by the 7zz tool from a source tree made
 * in initTestCase, so 7zz must be on the path. For good archives, the files the reader writes must
 * match what `7zz x` gives byte for byte, and its in-memory entries, keyed by bare file name, must
 * match too. Damaged archives come from flipped bits, truncation or a header rewritten in place,
 * with fixCrcs making the CRCs good again. Each damage test then checks the error code and that no
 * file is left beside the archive or outside its folder. unzipToFile writes into the folder
 * holding the archive, so each archive is built in a folder of its own.
 */
#include "kelmunzip.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

// The 7z reader against archives made by 7zz at test time: the same bytes as `7zz x`,
// and damaged, short and hostile archives refused with their codes and no file left behind.
class TestKelmUnzip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void extractsLikeTheTool_data();
    void extractsLikeTheTool();
    void refusesBrokenArchives_data();
    void refusesBrokenArchives();
    void refusesNamesLeavingTheFolder_data();
    void refusesNamesLeavingTheFolder();
    void linkInTheTargetLeadsNowhereOutside_data();
    void linkInTheTargetLeadsNowhereOutside();
    void refusesOversizedEntry();
    void emptyArchiveAndReuse();
    void sameNameInTwoFoldersKeepsTheLater();

private:
    // Runs 7zz in dir; returns false and logs the tool's output on a timeout, a crash or a
    // non-zero exit.
    bool sevenZip(const QStringList& args, const QString& dir);
    // Builds made/<name>/<name>.7z from the whole source tree with the given switches; returns an
    // empty string when 7zz fails.
    QString makeArchive(const QString& name, const QStringList& switches);
    // Maps each path relative to dir to its content, or to "<dir>" for a folder; skip leaves one
    // path out, usually the archive itself.
    static QMap<QString, QByteArray> tree(const QString& dir, const QString& skip = {});
    QTemporaryDir m_dir;
    // The source tree made in initTestCase from which most archives are built.
    QString m_src;
};

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // An empty result for a file that cannot be opened, so it cannot be told apart from an empty
    // file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates the missing parent folders first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

quint32 crc(const QByteArray& b)
{
    // zlib's CRC-32 with initial value 0, the same CRC the 7z headers carry; fixCrcs relies on
    // this.
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(b.constData()), uInt(b.size())));
}

void putLe32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

// After a patch of the (uncompressed) end header, its CRC and the start header's CRC are
// made good again, so that only the patched content can be refused.
void fixCrcs(QByteArray& a)
{
    quint64 offset = 0, size = 0;
    // Reads the end header's offset at byte 12 and its size at byte 20, both little-endian 64-bit.
    for (int i = 0; i < 8; ++i) {
        offset |= quint64(uchar(a[12 + i])) << (8 * i);
        size |= quint64(uchar(a[20 + i])) << (8 * i);
    }
    // The end header starts after the 32-byte start header, so at 32 plus the offset; its CRC is
    // stored at 28.
    putLe32(a, 28, crc(a.mid(32 + int(offset), int(size))));
    // The start header CRC at byte 8 covers bytes 12..31, which include the CRC just written, so
    // it must be computed second.
    putLe32(a, 8, crc(a.mid(12, 20)));
}

QByteArray utf16(const QString& s)
{
    // Raw UTF-16 in host byte order, which matches the little-endian names 7z stores only on a
    // little-endian host.
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

} // namespace

void TestKelmUnzip::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_src = m_dir.filePath("src");
    // 200000 bytes from a linear congruential generator, using the top byte of each step, so that
    // the data does not compress and the codec really has to work.
    QByteArray noise(200000, 0);
    quint32 x = 12345;
    for (auto& c : noise) {
        x = x * 1103515245 + 12345;
        c = char(x >> 24);
    }
    QVERIFY(writeFile(m_src + "/kelm5_app.s19", "S00600004844521B\n"));
    // An empty file, so that a zero-length entry must come out empty rather than missing.
    QVERIFY(writeFile(m_src + "/empty.txt", {}));
    // 5000 identical bytes, one folder down.
    QVERIFY(writeFile(m_src + "/fonts/kelm5_font.s19", QByteArray(5000, 'f')));
    // The large entry, two folders down.
    QVERIFY(writeFile(m_src + "/fonts/deep/kelm5_bundle.bin", noise));
}

bool TestKelmUnzip::sevenZip(const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start("7zz", args);
    // Waits up to 30 s.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << "7zz" << args << p.readAllStandardOutput() << p.readAllStandardError();
        return false;
    }
    return true;
}

QString TestKelmUnzip::makeArchive(const QString& name, const QStringList& switches)
{
    const QString out = m_dir.filePath("made/" + name + "/" + name + ".7z");
    QDir().mkpath(QFileInfo(out).absolutePath());
    // Removes an earlier archive, since "a" adds to an existing archive instead of replacing it.
    QFile::remove(out);
    // "." with m_src as working folder stores the paths relative to the source tree.
    if (!sevenZip(QStringList{"a", "-t7z", "-bd"} + switches + QStringList{out, "."}, m_src))
        return {};
    return out;
}

QMap<QString, QByteArray> TestKelmUnzip::tree(const QString& dir, const QString& skip)
{
    QMap<QString, QByteArray> out;
    // Folders are included so that an extra or missing folder changes the map.
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(dir).relativeFilePath(path);
        if (rel == skip)
            continue;
        out.insert(rel, it.fileInfo().isDir() ? QByteArray("<dir>") : readFile(path));
    }
    return out;
}

void TestKelmUnzip::extractsLikeTheTool_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::newRow("LZMA2 solid (default)") << QStringList{};
    QTest::newRow("LZMA") << QStringList{"-m0=LZMA"};
    QTest::newRow("copy") << QStringList{"-m0=Copy"};
    QTest::newRow("LZMA2 not solid") << QStringList{"-ms=off"};
    QTest::newRow("plain header") << QStringList{"-mhc=off"};
    QTest::newRow("BCJ2 filter chain") << QStringList{"-mf=BCJ2"};
}

void TestKelmUnzip::extractsLikeTheTool()
{
    QFETCH(QStringList, switches);
    // The row tag with everything but letters and digits removed becomes the folder and archive
    // name.
    const QString name = QString(QTest::currentDataTag()).remove(QRegularExpression("[^A-Za-z0-9]"));
    const QString archive = makeArchive(name, switches);
    QVERIFY(!archive.isEmpty());

    const QString oracle = m_dir.filePath("oracle/" + name);
    QDir().mkpath(oracle);
    // The tool's own extraction is the expected result.
    QVERIFY(sevenZip({"x", "-bd", "-y", "-o" + oracle, archive}, oracle));
    const QMap<QString, QByteArray> expected = tree(oracle);
    // Makes sure the oracle extracted the large entry in full.
    QCOMPARE(expected.value("fonts/deep/kelm5_bundle.bin").size(), 200000);

    KelmUnzip toFiles(archive);
    QVERIFY2(toFiles.unzipToFile(), qPrintable(QString::number(toFiles.errorCode())));
    QCOMPARE(toFiles.errorCode(), short(0));
    // The files written beside the archive must match the oracle's tree, leaving the archive
    // itself out.
    QCOMPARE(tree(QFileInfo(archive).absolutePath(), QFileInfo(archive).fileName()), expected);

    KelmUnzip inMemory(archive);
    QVERIFY(inMemory.unzipToMemory());
    // In memory, entries are keyed by bare file name, with no folders.
    QStringList names = inMemory.entries().keys();
    names.sort();
    QCOMPARE(names, QStringList({"empty.txt", "kelm5_app.s19", "kelm5_bundle.bin", "kelm5_font.s19"}));
    QCOMPARE(inMemory.entries().value("kelm5_bundle.bin"), expected.value("fonts/deep/kelm5_bundle.bin"));
    QCOMPARE(inMemory.entries().value("kelm5_font.s19"), expected.value("fonts/kelm5_font.s19"));
    // The empty file must be present with empty content.
    QCOMPARE(inMemory.entries().value("empty.txt"), QByteArray(""));
}

void TestKelmUnzip::refusesBrokenArchives_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QList<int>>("codes");

    // A bit flipped mid-stream may show up as either of these two codes.
    const QList<int> dataCodes{KelmUnzip::EntryCrcError, KelmUnzip::DataError};
    // In a Copy archive, byte 40 lies in the file data just past the 32-byte start header.
    QTest::newRow("copy, flipped bit in data") << QStringList{"-m0=Copy"} << "flip:40" << QList<int>{16};
    QTest::newRow("LZMA2, flipped bit mid-stream") << QStringList{} << "flip:middle" << dataCodes;
    // Ten bytes before the end lies in the end header.
    QTest::newRow("flipped bit in the end header") << QStringList{} << "flip:end" << QList<int>{6};
    QTest::newRow("truncated to half") << QStringList{} << "cut:half" << QList<int>{17};
    QTest::newRow("truncated to 3 bytes") << QStringList{} << "cut:3" << QList<int>{17};
    // 20 bytes is shorter than the 32-byte start header.
    QTest::newRow("truncated start header") << QStringList{} << "cut:20" << QList<int>{17};
    QTest::newRow("not a 7z archive") << QStringList{} << "replace" << QList<int>{6};
    // Byte 6 holds the major version.
    QTest::newRow("major version 1") << QStringList{} << "version" << QList<int>{6};
    QTest::newRow("missing file") << QStringList{} << "missing" << QList<int>{7};
}

void TestKelmUnzip::refusesBrokenArchives()
{
    QFETCH(QStringList, switches);
    QFETCH(QString, damage);
    QFETCH(QList<int>, codes);

    // Built from the tag's first character, the kind of damage and the tag, so that every row gets
    // its own folder.
    const QString name = "broken" + QString::number(QTest::currentDataTag()[0]) + damage.section(':', 0, 0) +
                         QString(QTest::currentDataTag()).remove(QRegularExpression("[^A-Za-z0-9]"));
    const QString archive = makeArchive(name, switches);
    QVERIFY(!archive.isEmpty());
    QByteArray bytes = readFile(archive);
    if (damage == "flip:40")
        bytes[40] = char(bytes[40] ^ 0x01);
    else if (damage == "flip:middle")
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
    else if (damage == "flip:end")
        bytes[bytes.size() - 10] = char(bytes[bytes.size() - 10] ^ 0x01);
    else if (damage == "cut:half")
        bytes.truncate(bytes.size() / 2);
    else if (damage.startsWith("cut:"))
        bytes.truncate(damage.section(':', 1).toInt());
    else if (damage == "replace")
        bytes = "PK\x03\x04 not a firmware archive at all, but long enough for a header";
    else if (damage == "version")
        bytes[6] = 1;
    QVERIFY(writeFile(archive, bytes));
    // Removed after writing, so that the folder is left empty.
    if (damage == "missing")
        QFile::remove(archive);

    KelmUnzip reader(archive);
    QVERIFY(!reader.unzipToFile());
    QVERIFY2(codes.contains(reader.errorCode()), qPrintable(QString::number(reader.errorCode())));
    // Nothing but the archive itself is left in its folder.
    QCOMPARE(QDir(QFileInfo(archive).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             damage == "missing" ? QStringList() : QStringList{QFileInfo(archive).fileName()});

    if (damage == "missing")
        return;
    // A fresh reader, so that the memory extraction gets its own error code.
    KelmUnzip memory(archive);
    QVERIFY(!memory.unzipToMemory());
    QVERIFY(codes.contains(memory.errorCode()));
    // The damaged entry itself never reaches the caller.
    if (damage.startsWith("flip:"))
        QVERIFY(!memory.entries().contains("kelm5_bundle.bin"));
}

void TestKelmUnzip::refusesNamesLeavingTheFolder_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("patched");
    // Each stored name has the same length as its hostile form, so the bytes can be replaced in
    // place without moving anything in the header.
    QTest::newRow("parent folder") << "zz/x"
                                   << "../x";
    QTest::newRow("absolute") << "Qx"
                              << "/x";
    QTest::newRow("backslash") << "aaax"
                               << "..\\x";
    QTest::newRow("dot part") << "a/z/x"
                              << "a/./x";
    QTest::newRow("drive letter") << "Cazx"
                                  << "C:zx";
}

void TestKelmUnzip::refusesNamesLeavingTheFolder()
{
    QFETCH(QString, stored);
    QFETCH(QString, patched);
    // Guards the in-place replacement.
    QVERIFY(stored.size() == patched.size());

    // 7zz stores names as given; a plain header lets the test rewrite one in place.
    const QString work = m_dir.filePath("hostile/" + QString::number(qHash(patched)));
    QDir().mkpath(work + "/out");
    QVERIFY(writeFile(work + "/in/" + stored, "payload"));
    const QString archive = work + "/out/evil.7z";
    // A plain header and Copy keep the stored name readable in the archive bytes.
    QVERIFY(sevenZip({"a", "-t7z", "-bd", "-mhc=off", "-m0=Copy", archive, "."}, work + "/in"));
    QByteArray bytes = readFile(archive);
    const QByteArray from = utf16(stored);
    // lastIndexOf finds the name in the end header, which comes after the data.
    const int at = int(bytes.lastIndexOf(from));
    QVERIFY2(at > 0, "name not found in the header");
    bytes.replace(at, from.size(), utf16(patched));
    // Repairs the CRCs, so that only the name itself can cause the refusal.
    fixCrcs(bytes);
    QVERIFY(writeFile(archive, bytes));

    KelmUnzip reader(archive);
    QVERIFY(!reader.unzipToFile());
    // A name leaving the folder is refused with CannotCreate.
    QCOMPARE(reader.errorCode(), short(KelmUnzip::CannotCreate));
    QVERIFY(!QFile::exists(work + "/x"));
    // Besides the archive, nothing appears in the target folder, not even a partial file.
    QCOMPARE(tree(work + "/out", "evil.7z"), (QMap<QString, QByteArray>()));
    KelmUnzip memory(archive);
    QVERIFY(!memory.unzipToMemory());
    // The memory extraction stores no entry either.
    QVERIFY(memory.entries().isEmpty());
}

// A link already in the target folder ("pre -> ../outside") and entries below it: nothing is
// made outside the target, not even an empty folder.
void TestKelmUnzip::linkInTheTargetLeadsNowhereOutside_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("directoryEntry");
    QTest::newRow("file two levels below the link") << "pre/sub/x" << false;
    QTest::newRow("file right below the link") << "pre/x" << false;
    QTest::newRow("folder below the link") << "pre/sub" << true;
}

void TestKelmUnzip::linkInTheTargetLeadsNowhereOutside()
{
    QFETCH(QString, entry);
    QFETCH(bool, directoryEntry);
    const QString work = m_dir.filePath("link/" + QString::number(qHash(entry)));
    // Creates the entry's folders in the source: the entry itself for a folder, its parent for a
    // file.
    QVERIFY(QDir().mkpath(work + "/in/" + (directoryEntry ? entry : QFileInfo(entry).path())));
    if (!directoryEntry)
        QVERIFY(writeFile(work + "/in/" + entry, "payload"));
    QVERIFY(QDir().mkpath(work + "/target") && QDir().mkpath(work + "/outside"));
    const QString archive = work + "/target/evil.7z";
    // Named on its own, the entry comes without entries for its folders.
    QVERIFY(sevenZip({"a", "-t7z", "-bd", archive, entry}, work + "/in"));
    // The link is made after archiving, so it is not in the archive but only in the target folder.
    QVERIFY(QFile::link("../outside", work + "/target/pre"));

    KelmUnzip reader(archive);
    QVERIFY(!reader.unzipToFile());
    QCOMPARE(reader.errorCode(), short(KelmUnzip::CannotCreate));
    // The folder the link points to must stay empty.
    QCOMPARE(QDir(work + "/outside").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestKelmUnzip::refusesOversizedEntry()
{
    const QString archive = makeArchive("big", {});
    KelmUnzip reader(archive);
    // With a per-entry limit of 100000, the 200000-byte entry is over it.
    reader.setSizeLimits(100000, KelmUnzip::MaxTotalSize); // the 200000-byte entry is too big
    QVERIFY(!reader.unzipToFile());
    QCOMPARE(reader.errorCode(), short(KelmUnzip::OutOfMemory));
    // Nothing is written next to the archive.
    QCOMPARE(tree(QFileInfo(archive).absolutePath(), "big.7z"), (QMap<QString, QByteArray>()));

    // The four entries total 200000 + 5000 + 17 + 0 = 205017 bytes, above 150000.
    reader.setSizeLimits(KelmUnzip::MaxEntrySize, 150000); // each fits, not all together
    QVERIFY(!reader.unzipToMemory());
    QCOMPARE(reader.errorCode(), short(KelmUnzip::OutOfMemory));
}

void TestKelmUnzip::emptyArchiveAndReuse()
{
    // A start header with a next-header size of 0 is an empty archive.
    QByteArray empty("7z\xBC\xAF\x27\x1C\x00\x04", 8);
    empty += QByteArray(24, 0);
    // The start header CRC is made good, so only the empty content is being tested.
    putLe32(empty, 8, crc(empty.mid(12, 20)));
    const QString path = m_dir.filePath("empty/empty.7z");
    QVERIFY(writeFile(path, empty));
    KelmUnzip reader(path);
    QVERIFY(reader.unzipToMemory());
    QVERIFY(reader.entries().isEmpty());

    // A second extraction on the same reader first forgets the earlier entries.
    reader.setName(makeArchive("reuse", {}));
    QVERIFY(reader.unzipToMemory());
    QCOMPARE(reader.entries().size(), 4);
    reader.setName(path);
    QVERIFY(reader.unzipToMemory());
    // Switching back to the empty archive must clear the four entries from before.
    QVERIFY(reader.entries().isEmpty());
}

void TestKelmUnzip::sameNameInTwoFoldersKeepsTheLater()
{
    const QString src = m_dir.filePath("twins/src");
    QVERIFY(writeFile(src + "/d1/same.bin", "one"));
    QVERIFY(writeFile(src + "/d2/same.bin", "two"));
    const QString archive = m_dir.filePath("twins/out/twins.7z");
    QDir().mkpath(QFileInfo(archive).absolutePath());
    // Both files are stored under their folders d1 and d2.
    QVERIFY(sevenZip({"a", "-t7z", "-bd", archive, "d1", "d2"}, src));

    // The tool's own listing gives the order of the entries in the archive.
    QProcess list;
    // With -slt, each entry is listed with a "Path = " line, in archive order.
    list.start("7zz", {"l", "-ba", "-slt", archive});
    QVERIFY(list.waitForFinished(20000));
    QString later;
    for (const QByteArray& line : list.readAllStandardOutput().split('\n'))
        if (line.startsWith("Path = ") && line.endsWith("same.bin"))
            later = QString::fromUtf8(line.mid(7));
    QVERIFY(!later.isEmpty());

    KelmUnzip reader(archive);
    QVERIFY(reader.unzipToMemory());
    // Both files share the bare name, so only one entry is kept, and it must be the later one.
    QCOMPARE(reader.entries().size(), 1);
    QCOMPARE(reader.entries().value("same.bin"), readFile(src + "/" + later));
    // To files, both keep their folders.
    QVERIFY(reader.unzipToFile());
    QCOMPARE(readFile(m_dir.filePath("twins/out/d1/same.bin")), QByteArray("one"));
    QCOMPARE(readFile(m_dir.filePath("twins/out/d2/same.bin")), QByteArray("two"));
}

QTEST_GUILESS_MAIN(TestKelmUnzip)
#include "tst_kelmunzip.moc"
