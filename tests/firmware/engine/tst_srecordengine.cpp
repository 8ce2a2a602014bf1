// The older monitors' programming rules that need no monitor: sector starts, erase lists,
// CRC-16/ARC and the header text.
#include "srecordengine.h"

#include <QTest>

using SRecordEngine::SectorTable;

class TestSRecordEngine : public QObject
{
    Q_OBJECT

private slots:
    void sectorStarts_data();
    void sectorStarts();
    void eraseLists_data();
    void eraseLists();
    void crc16();
    void headerText();
    void wordsPerBlock();
};

void TestSRecordEngine::sectorStarts_data()
{
    QTest::addColumn<quint32>("base");
    QTest::addColumn<quint32>("address");
    QTest::addColumn<int>("variant");
    QTest::addColumn<bool>("start");
    const quint32 ext = 0x06000000;
    QTest::newRow("low NOR first 8 KiB sector") << 0x04000000u << 0x04002000u << 0 << true;
    QTest::newRow("low NOR between 8 KiB sectors") << 0x04000000u << 0x04003000u << 0 << false;
    QTest::newRow("low NOR 64 KiB sector") << 0x04000000u << 0x04010000u << 0 << true;
    QTest::newRow("low NOR inside a 64 KiB sector") << 0x04000000u << 0x04012000u << 0 << false;
    QTest::newRow("low NOR last sector") << 0x04000000u << 0x043F0000u << 0 << true;
    QTest::newRow("low NOR past the end") << 0x04000000u << 0x04400000u << 0 << false;
    QTest::newRow("controller 16 KiB sector") << 0x08010000u << 0x0800C000u << 0 << true;
    QTest::newRow("controller 128 KiB sector") << 0x08010000u << 0x080E0000u << 0 << true;
    QTest::newRow("controller between sectors") << 0x08010000u << 0x08030000u << 0 << false;
    QTest::newRow("high NOR") << 0x10000000u << 0x10010000u << 0 << true;
    QTest::newRow("external, variant 0, last") << ext << 0x060F0000u << 0 << true;
    QTest::newRow("external, variant 0, beyond") << ext << 0x06100000u << 0 << false;
    QTest::newRow("external, variant 1") << ext << 0x061F0000u << 1 << true;
    QTest::newRow("external, variant 2, 8 KiB") << ext << 0x06004000u << 2 << true;
    QTest::newRow("external, variant 3 has no table") << ext << 0x06000000u << 3 << false;
}

void TestSRecordEngine::sectorStarts()
{
    QFETCH(quint32, base);
    QFETCH(quint32, address);
    QFETCH(int, variant);
    QFETCH(bool, start);
    // The external memory starts at 0x06000000 on the oldest flash map, at 0x60000000 on the map
    // of images at 0x10000000, and the controller's images have none.
    const quint32 external = base < 0x08000000 ? 0x06000000 : base < 0x10000000 ? 0xFFFFFFFF : 0x60000000;
    const SectorTable table = SRecordEngine::tableFor(base, external);
    QCOMPARE(SRecordEngine::isSectorStart(table, address, unsigned(variant)), start);
}

void TestSRecordEngine::eraseLists_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("count");
    QTest::addColumn<quint32>("first");
    QTest::addColumn<quint32>("last");
    QTest::newRow("Kelm4, variant 1") << 3 << 1 << 63 << 0x04010000u << 0x043F0000u;
    QTest::newRow("Kelm4, variant 0") << 3 << 0 << 31 << 0x04010000u << 0x041F0000u;
    QTest::newRow("Kelm3a, variant 0") << 2 << 0 << 31 << 0x10010000u << 0x101F0000u;
    QTest::newRow("Kelm3, variant 0") << 0 << 0 << 15 << 0x04010000u << 0x040F0000u;
    QTest::newRow("Kelm3, variant 3") << 1 << 3 << 63 << 0x04010000u << 0x043F0000u;
    QTest::newRow("variant 4 counts as 0") << 1 << 4 << 15 << 0x04010000u << 0x040F0000u;
    QTest::newRow("unknown code, oldest list") << 200 << 2 << 31 << 0x04010000u << 0x041F0000u;
    QTest::newRow("Kelm3, variant 1") << 1 << 1 << 31 << 0x04010000u << 0x041F0000u;
    QTest::newRow("code 6, variant 1") << 6 << 1 << 63 << 0x10010000u << 0x103F0000u;
    QTest::newRow("first code past the newest, oldest list") << 24 << 0 << 15 << 0x04010000u << 0x040F0000u;
    // The newest monitors erase by their own memory map, never by these lists.
    QTest::newRow("Kelm5, first code") << 7 << 0 << 0 << 0u << 0u;
    QTest::newRow("Kelm5, code 12, variant 1") << 12 << 1 << 0 << 0u << 0u;
    QTest::newRow("Kelm5, last code") << 23 << 3 << 0 << 0u << 0u;
}

void TestSRecordEngine::eraseLists()
{
    QFETCH(int, code);
    QFETCH(int, variant);
    QFETCH(int, count);
    QFETCH(quint32, first);
    QFETCH(quint32, last);
    const SRecordEngine::EraseList list = SRecordEngine::eraseSectorList(unsigned(code), unsigned(variant));
    QCOMPARE(int(list.count), count);
    if (count == 0) {
        QVERIFY(!list.sectors);
        return;
    }
    QCOMPARE(list.sectors[0], first);
    QCOMPARE(list.sectors[count - 1], last);
}

void TestSRecordEngine::crc16()
{
    // The published check value of CRC-16/ARC.
    const QByteArray digits = "123456789";
    QCOMPARE(SRecordEngine::crc16(reinterpret_cast<const uchar*>(digits.constData()), 9), quint16(0xBB3D));
    QCOMPARE(SRecordEngine::crc16(nullptr, 0), quint16(0));
}

void TestSRecordEngine::headerText()
{
    QString text;
    const QByteArray image = QByteArray("xx5300-000118-105.000\0yy", 24);
    QVERIFY(SRecordEngine::headerText(image, 2, &text));
    QCOMPARE(text, QString("5300-000118-105.000"));
    QCOMPARE(SRecordEngine::versionField(text, 12), 105u);
    // A text that runs to the end of the image without its NUL, or lies beyond it, is refused.
    QVERIFY(!SRecordEngine::headerText(QByteArray("5300-000118-105.000"), 0, &text));
    QVERIFY(!SRecordEngine::headerText(image, 24, &text));
    QVERIFY(!SRecordEngine::headerText(image, -1, &text));
}

void TestSRecordEngine::wordsPerBlock()
{
    // A report too small to carry a word gives 0, so that callers skip the step display.
    QCOMPARE(SRecordEngine::wordsPerBlock(10), 0u);
    QCOMPARE(SRecordEngine::wordsPerBlock(11), 1u);
    QCOMPARE(SRecordEngine::wordsPerBlock(64), 27u);
    // Versions compare in thousandths: 105.015 and 105.0150001 are the same version.
    QCOMPARE(SRecordEngine::versionThousandths(105.015f), SRecordEngine::versionThousandths(105.0150001f));
    QVERIFY(SRecordEngine::versionThousandths(105.016f) > SRecordEngine::versionThousandths(105.015f));
}

QTEST_MAIN(TestSRecordEngine)
#include "tst_srecordengine.moc"
