// The scrambler against an implementation written apart from it (simplecrypt_oracle.py),
// in both directions, and the settings store that uses it.
#include "o0settingsstore.h"
#include "o0simplecrypt.h"
#include "testpaths.h"

#include <QProcess>
#include <QSettings>
#include <QtTest>

namespace {

// Runs the Python implementation with the given arguments and returns its standard output. A
// non-zero exit, or no finish within 10 s, logs stderr and returns "ORACLE ERROR", which then
// fails the caller's comparison.
QString runOracle(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            QStringList{ZurevidTest::dataPath("/simplecrypt_oracle.py")} + args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0) {
        qWarning() << "oracle failed:" << p.readAllStandardError();
        return QStringLiteral("ORACLE ERROR");
    }
    // trimmed() drops the line end the script prints, so results compare as bare text.
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

// Lowercase hex without leading zeros, so key 0 is passed as "0" and the all-ones key as
// "ffffffffffffffff".
QString keyHex(quint64 key)
{
    return QString::number(key, 16);
}

} // namespace

class TestO0SimpleCrypt : public QObject
{
    Q_OBJECT
private slots:
    void scrambledValuesReadByOracle_data();
    void scrambledValuesReadByOracle();
    void oracleValuesReadByScrambler_data();
    void oracleValuesReadByScrambler();
    void damagedValuesReadEmpty_data();
    void damagedValuesReadEmpty();
    void keyTextGivesKeyZero();
    void settingsStoreWritesUnderGroup();
};

void TestO0SimpleCrypt::scrambledValuesReadByOracle_data()
{
    QTest::addColumn<quint64>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QString>("flags");

    // The flags column is what the oracle reports before the hex of the plain text. Rows expected
    // to compress give "03", the rest "02".
    QTest::newRow("checksum above 0x7fff") << quint64(0) << QByteArray("1") << "02";
    QTest::newRow("checksum below 0x8000") << quint64(0) << QByteArray("x") << "02";
    QTest::newRow("empty") << quint64(0) << QByteArray() << "02";
    QTest::newRow("compressed when shorter") << quint64(0) << QByteArray(1000, 'a') << "03";
    QTest::newRow("utf-8 with apostrophes") << quint64(0) << QString("Grüße 'o''neil' ‘x’").toUtf8() << "02";
    QTest::newRow("nonzero key") << quint64(0x0123456789ABCDEFull) << QByteArray("token-value-0123") << "02";
    QTest::newRow("all-ones key, long") << ~quint64(0) << QByteArray(300, 'z') << "03";
}

void TestO0SimpleCrypt::scrambledValuesReadByOracle()
{
    QFETCH(quint64, key);
    QFETCH(QByteArray, plain);
    QFETCH(QString, flags);
    const O0SimpleCrypt crypt(key);
    const QString cypher = crypt.encryptToString(plain);
    // For the empty row the expected text is "02 ", trimmed to "02". For "1" it is "02 31".
    QCOMPARE(runOracle({"decrypt", keyHex(key), cypher}),
             (flags + " " + QString::fromLatin1(plain.toHex())).trimmed());
    // The random first byte makes two scramblings differ, and both still read back.
    QCOMPARE(crypt.decryptToByteArray(crypt.encryptToString(plain)), plain);
}

void TestO0SimpleCrypt::oracleValuesReadByScrambler_data()
{
    QTest::addColumn<quint64>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QString>("mode");

    QTest::newRow("checksum 0xd072") << quint64(0) << QByteArray("1") << "checksum";
    QTest::newRow("checksum 0x0fb7") << quint64(0) << QByteArray("x") << "checksum";
    QTest::newRow("checksum 0x906e") << quint64(0) << QByteArray("123456789") << "checksum";
    QTest::newRow("compressed") << quint64(0) << QByteArray(1000, 'a') << "checksum+compress";
    QTest::newRow("sha-1") << quint64(0) << QByteArray("refresh") << "hash";
    QTest::newRow("sha-1 compressed")
        << quint64(0x1122334455667788ull) << QByteArray(500, 'q') << "hash+compress";
    QTest::newRow("no integrity") << quint64(0) << QByteArray("plain") << "none";
    QTest::newRow("both flags: checksum decides") << quint64(0) << QByteArray("both") << "both";
    QTest::newRow("nonzero key") << quint64(0x0123456789ABCDEFull) << QByteArray("s3cr3t\xff\x00x", 9)
                                 << "checksum";
}

void TestO0SimpleCrypt::oracleValuesReadByScrambler()
{
    QFETCH(quint64, key);
    QFETCH(QByteArray, plain);
    QFETCH(QString, mode);
    // Each row is scrambled by the oracle with three fixed random first bytes, covering both ends
    // of the byte's range, and every result must read back.
    for (int randomByte : {0, 0x5a, 0xff}) {
        const QString cypher = runOracle(
            {"encrypt", keyHex(key), QString::fromLatin1(plain.toHex()), QString::number(randomByte), mode});
        QCOMPARE(O0SimpleCrypt(key).decryptToByteArray(cypher), plain);
    }
}

void TestO0SimpleCrypt::damagedValuesReadEmpty_data()
{
    QTest::addColumn<QByteArray>("cypher");
    // A valid scrambling of "linked". The first two rows below each spoil one part of it: the
    // lowest bit of the final byte is flipped, or the first byte is set to 0x02 where a valid
    // value begins with 0x03.
    const QByteArray good = O0SimpleCrypt(0).encryptToByteArray(QByteArray("linked"));
    QByteArray lastByte = good;
    lastByte[lastByte.size() - 1] = char(lastByte.at(lastByte.size() - 1) ^ 0x01);
    QByteArray version = good;
    version[0] = 0x02;

    QTest::newRow("last byte altered") << lastByte;
    QTest::newRow("other version") << version;
    // Headers cut short, and flag bytes set for SHA-1 or compression over bytes too short or wrong
    // for them. Each must read back as empty, not as partial data.
    QTest::newRow("three bytes") << QByteArray("\x03\x02\x00", 3);
    QTest::newRow("version and flags only") << QByteArray("\x03\x02", 2);
    QTest::newRow("sha-1 flag, short") << QByteArray("\x03\x04\x00\x01\x02\x03", 6);
    QTest::newRow("compressed flag, garbage") << QByteArray("\x03\x01\x00\x01\x02\x03", 6);
}

void TestO0SimpleCrypt::damagedValuesReadEmpty()
{
    QFETCH(QByteArray, cypher);
    QVERIFY(O0SimpleCrypt(0).decryptToByteArray(cypher).isEmpty());
}

void TestO0SimpleCrypt::keyTextGivesKeyZero()
{
    // The digest read as a decimal numeral: never a number for these texts.
    QCOMPARE(O0SimpleCrypt::keyFromString("12345678"), quint64(0));
    QCOMPARE(O0SimpleCrypt::keyFromString("87654321"), quint64(0));
    QVERIFY(O0SimpleCrypt().encryptToByteArray(QByteArray("x")).isEmpty()); // no key, no output
}

void TestO0SimpleCrypt::settingsStoreWritesUnderGroup()
{
    // Written under ZUREVID_TEST_TMP when it is set, else under the system temp directory.
    const QString path =
        QDir(qEnvironmentVariable("ZUREVID_TEST_TMP", QDir::tempPath())).filePath("store.ini");
    {
        // The store lives only until the closing brace, before the file is read again through a
        // second QSettings below.
        O0SettingsStore store(new QSettings(path, QSettings::IniFormat), "12345678");
        // Keys are written below this group, so the raw file holds "VxOnlineLogbook/linked.C.bob".
        store.setGroupKey("VxOnlineLogbook");
        QCOMPARE(store.value("linked.C.bob", "absent"), QString("absent"));
        store.setValue("linked.C.bob", "1");
        store.setValue("cleared", "");
        QCOMPARE(store.value("linked.C.bob"), QString("1"));
        // A value stored as empty reads back empty, not as the default "absent" given for a
        // missing key.
        QCOMPARE(store.value("cleared", "absent"), QString());
    }
    QSettings raw(path, QSettings::IniFormat);
    const QString stored = raw.value("VxOnlineLogbook/linked.C.bob").toString();
    QCOMPARE(QByteArray::fromBase64(stored.toLatin1()).size(), 6); // 03 02, random byte, checksum, "1"
    // Key text "12345678" gives key 0 (see keyTextGivesKeyZero), so the oracle reads it with key
    // "0". "31" is the hex of "1".
    QCOMPARE(runOracle({"decrypt", "0", stored}), QString("02 31"));
}

QTEST_GUILESS_MAIN(TestO0SimpleCrypt)
#include "tst_o0simplecrypt.moc"
