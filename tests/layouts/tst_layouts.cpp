// Record layouts: CRC-32 against zlib and published vectors, byte sums, sort keys, record sizes and
// the byte-order conversion.

#include "endianswap.h"
#include "layoutsums.h"
#include "loglayouts.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>
#include <zlib.h>

using namespace CardLayouts;

namespace {

// Moves bit i to bit 7-i. For example, 0x01 becomes 0x80 and 0x0F becomes 0xF0.
quint8 reverse8(quint8 b)
{
    quint8 r = 0;
    for (int i = 0; i < 8; ++i)
        r |= ((b >> i) & 1) << (7 - i);
    return r;
}

// The same mirror over 32 bits: bit 0 goes to bit 31.
quint32 reverse32(quint32 x)
{
    quint32 r = 0;
    for (int i = 0; i < 32; ++i)
        r |= ((x >> i) & 1u) << (31 - i);
    return r;
}

// CRC-32/MPEG-2 of a byte string through zlib's reflected CRC-32: feeding bit-reversed bytes to the
// reflected register and reversing the (un-inverted) result gives the unreflected CRC.
quint32 mpeg2ViaZlib(const QByteArray& bytes)
{
    QByteArray reversed(bytes.size(), '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        reversed[i] = static_cast<char>(reverse8(static_cast<quint8>(bytes.at(i))));
    const quint32 z = static_cast<quint32>(
        crc32(0, reinterpret_cast<const Bytef*>(reversed.constData()), static_cast<uInt>(reversed.size())));
    // The XOR removes zlib's final inversion, and reverse32 then puts the register back into
    // unreflected order.
    return reverse32(z ^ 0xFFFFFFFFu);
}

} // namespace

class TestLayouts : public QObject
{
    Q_OBJECT

private slots:
    // Compares calcCrc32 with the zlib-based reference on 200 random word lists.
    void crcAgainstZlib()
    {
        // Checks the reference itself on the nine ASCII digits before it is used to judge
        // calcCrc32.
        QCOMPARE(mpeg2ViaZlib("123456789"), 0x0376E6E7u);
        // A fixed seed makes any failing round reproducible.
        QRandomGenerator rng(7);
        for (int round = 0; round < 200; ++round) {
            // Lists run from 0 to 31 words, so the empty list is covered too.
            const unsigned int count = rng.bounded(32u);
            QList<unsigned int> words(count);
            QByteArray bigEndian;
            for (unsigned int& w : words) {
                w = rng.generate();
                char be[4];
                // The reference is fed each word big-endian, so calcCrc32 must consume words most
                // significant byte first.
                qToBigEndian<quint32>(w, be);
                bigEndian.append(be, 4);
            }
            unsigned int crc = 0;
            calcCrc32(words.constData(), count, &crc);
            QCOMPARE(crc, mpeg2ViaZlib(bigEndian));
        }
    }

    void crcVectors_data()
    {
        QTest::addColumn<QList<uint>>("words");
        QTest::addColumn<uint>("crc");
        // With no words the register keeps its initial all-ones value.
        QTest::newRow("none") << QList<uint>{} << 0xFFFFFFFFu;
        QTest::newRow("three") << QList<uint>{0x12345678, 0x9ABCDEF0, 0} << 0x1E75363Fu;
        QTest::newRow("one zero") << QList<uint>{0} << 0xC704DD7Bu;
        QTest::newRow("31 zeros") << QList<uint>(31, 0) << 0xCF8F1457u;
        QTest::newRow("seven ones") << QList<uint>(7, 0xFFFFFFFF) << 0x473B38FEu;
    }

    void crcVectors()
    {
        QFETCH(QList<uint>, words);
        unsigned int crc = 0;
        calcCrc32(words.constData(), static_cast<unsigned int>(words.size()), &crc);
        QTEST(crc, "crc");
        // crc32OfWords reads raw memory as little-endian words. The same expected values show that
        // both entry points agree.
        QByteArray little(words.size() * 4, '\0');
        for (int i = 0; i < words.size(); ++i)
            qToLittleEndian<quint32>(words[i], little.data() + 4 * i);
        QTEST(crc32OfWords(little.constData(), static_cast<unsigned int>(words.size())), "crc");
    }

    // The entry CRC is taken with the status byte as 0xFF: changing the status keeps it valid,
    // changing any other byte does not.
    void accessEntryCrc()
    {
        LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T entry{};
        entry.status = 0xA0;
        entry.workoutType = 3;
        entry.address = 0x100000;
        entry.recordSize = 114;
        entry.sequence = 1;
        // The lambda takes its argument by copy, so forcing status to 0xFF leaves entry unchanged.
        auto crcOf = [](LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T e) {
            e.status = 0xFF;
            // Seven 32-bit words: the CRC covers the entry's first 28 bytes.
            return crc32OfWords(&e, 7);
        };
        const unsigned int crc = crcOf(entry);
        entry.status = 0x81;
        QCOMPARE(crcOf(entry), crc);
        entry.recordSize = 115;
        QVERIFY(crcOf(entry) != crc);
    }

    void byteSums()
    {
        const QByteArray fresh = QByteArray::fromHex("00FC01010300000100000F6C00000F6C");
        unsigned short sum = 0;
        // The sum starts two bytes in and covers the remaining 14 bytes. A return of 0 is
        // expected.
        QCOMPARE(calcChecksum(fresh.constData() + 2, 14, &sum), 0);
        QCOMPARE(sum, 252);
        // 300 bytes of 0xFF sum to 76500. The 16-bit mask keeps 76500 - 65536 = 10964.
        QCOMPARE(byteSum(QByteArray(300, '\xFF').constData(), 300), (300 * 255) & 0xFFFF);
    }

    void sortKey()
    {
        const unsigned short date = packDate(QDate(2009, 3, 5));
        const unsigned short time = packTime(QTime(14, 7));
        // The year after 2000 sits at bit 25, month at 21, day at 16, hour at 8 and minute at 0.
        // Here 9<<25 + 3<<21 + 5<<16 + 14<<8 + 7 = 308612615.
        QCOMPARE(CardLayouts::sortKey(date, time), (9u << 25) | (3u << 21) | (5u << 16) | (14u << 8) | 7u);
        QCOMPARE(CardLayouts::sortKey(date, time), 308612615u);
        // A later day with time 0 still sorts after, because the date bits lie above all time
        // bits.
        QVERIFY(CardLayouts::sortKey(packDate(QDate(2009, 3, 6)), 0) > CardLayouts::sortKey(date, time));
    }

    void recordSizes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("count");
        QTest::addColumn<uint>("card");
        QTest::addColumn<uint>("kelm5");
        QTest::newRow("fixed, 4 distance splits") << 3 << 0x84 << 26u + 16u << 50u + 128u;
        QTest::newRow("fixed, 63 splits") << 1 << 0xFF << 26u + 4u * 31u << 2066u;
        QTest::newRow("fixed interval") << 7 << 0x88 << 24u + 48u << 52u + 256u;
        QTest::newRow("calorie interval") << 12 << 0x03 << 24u + 18u << 52u + 96u;
        QTest::newRow("variable") << 8 << 0x03 << 22u + 48u << 52u + 144u;
        // Type 13 gives size 0 for both layouts.
        QTest::newRow("type 13") << 13 << 0x03 << 0u << 0u;
    }

    void recordSizes()
    {
        QFETCH(int, type);
        QFETCH(int, count);
        QByteArray record(4096, '\0');
        auto* r = reinterpret_cast<unsigned char*>(record.data());
        r[1] = static_cast<unsigned char>(type);
        r[13] = r[21] = r[19] = r[29] = static_cast<unsigned char>(count);
        QTEST(cardRecordSize(r, 4096), "card");
        QTEST(kelm5RecordSize(r, 4096), "kelm5");
        QFETCH(uint, card);
        // A buffer one byte shorter than the expected card size must yield 0. Rows expecting 0
        // skip this check.
        if (card)
            QCOMPARE(cardRecordSize(r, card - 1), 0u);
    }

    // Links read from the card lose their top byte; everything else converts back unchanged.
    void cardFixedAreaSwap()
    {
        QByteArray card(32768, '\0');
        QRandomGenerator rng(3);
        // Only the first 3948 bytes are randomized. The rest of the 32768 stay zero.
        for (int i = 0; i < 3948; ++i)
            card[i] = static_cast<char>(rng.bounded(256));
        card[48] = 0x81;      // slot 1 defined
        card[48 + 58] = 0x80; // slot 2 not
        const QByteArray original = card;
        auto* data = reinterpret_cast<unsigned char*>(card.data());
        QVERIFY(swapCardFixedArea(data, static_cast<size_t>(card.size()), false));
        // Applying the conversion twice in the same direction must restore every byte.
        QVERIFY(swapCardFixedArea(data, static_cast<size_t>(card.size()), false));
        QCOMPARE(card, original);
        // A 3947-byte buffer must be refused.
        QVERIFY(!swapCardFixedArea(data, 3947, true));

        QByteArray info = QByteArray::fromHex("00FC01010300000112000F6C00000F6C");
        auto* record = reinterpret_cast<LOGMAP_CARDINFO_STRUCT_T*>(info.data());
        // After converting with true, the fields read as native numbers.
        swapCardInfo(record, true);
        QCOMPARE(record->checksum, 252);
        QCOMPARE(record->word6, 1);
        QCOMPARE(record->inputPointer, 0xF6Cu);
        QCOMPARE(record->outputPointer, 0xF6Cu);
    }
};

// No widgets are used, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestLayouts)
#include "tst_layouts.moc"
