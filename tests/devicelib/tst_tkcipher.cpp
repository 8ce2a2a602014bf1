/*
 * Checks the block cipher. tkcipher_encode takes the length in bytes by pointer and returns the
 * padded length through it. tkcipher_decode takes a length that must be a whole number of 8-byte
 * blocks. Both take a key of four 32-bit words and report success as 0.
 */
#include "tkcipher.h"
#include "tkmessages.h"

#include <QTest>
#include <cstring>

class TestTkCipher : public QObject
{
    Q_OBJECT

private slots:
    void publishedVectors_data();
    void publishedVectors();
    void roundTripAndPadding();
    void decodeNeedsWholeBlocks();
};

// Published XTEA vectors (big-endian words of key, plaintext and ciphertext).
void TestTkCipher::publishedVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    QTest::newRow("1") << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f")
                       << QByteArray::fromHex("4142434445464748") << QByteArray::fromHex("497df3d072612cb5");
    QTest::newRow("2") << QByteArray::fromHex("00000000000000000000000000000000")
                       << QByteArray::fromHex("4142434445464748") << QByteArray::fromHex("a0390589f8b8efa5");
}

namespace {
// Reads word i of b as a big-endian 32-bit value, so the bytes 00 01 02 03 give 0x00010203.
UINT32_T word(const QByteArray& b, int i)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + 4 * i;
    return (UINT32_T(p[0]) << 24) | (UINT32_T(p[1]) << 16) | (UINT32_T(p[2]) << 8) | p[3];
}
} // namespace

void TestTkCipher::publishedVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    // The words are stored in host order and handed over as bytes, so the vectors match only if
    // the cipher reads and writes whole host-order words.
    const UINT32_T k[4] = {word(key, 0), word(key, 1), word(key, 2), word(key, 3)};
    const UINT32_T in[2] = {word(plain, 0), word(plain, 1)};
    UINT32_T out[2];
    UINT32_T length = 8;
    QCOMPARE(
        tkcipher_encode(reinterpret_cast<UINT8_T*>(out), reinterpret_cast<const UINT8_T*>(in), k, &length),
        ERRCODE_T(0));
    QCOMPARE(length, 8u);
    QCOMPARE(out[0], word(cipher, 0));
    QCOMPARE(out[1], word(cipher, 1));
}

void TestTkCipher::roundTripAndPadding()
{
    // Nine bytes round up to two 8-byte blocks. The length goes from 9 to 16, sealed needs all 16
    // bytes, and decoding them gives the input followed by 7 zero bytes.
    const UINT32_T key[4] = {1, 2, 3, 4};
    const UINT8_T input[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    UINT8_T sealed[16];
    UINT32_T length = 9;
    QCOMPARE(tkcipher_encode(sealed, input, key, &length), ERRCODE_T(0));
    QCOMPARE(length, 16u);
    UINT8_T opened[16];
    QCOMPARE(tkcipher_decode(opened, sealed, key, 16), ERRCODE_T(0));
    QCOMPARE(QByteArray(reinterpret_cast<char*>(opened), 16),
             QByteArray(reinterpret_cast<const char*>(input), 9) + QByteArray(7, 0));
}

void TestTkCipher::decodeNeedsWholeBlocks()
{
    const UINT32_T key[4] = {};
    UINT8_T in[16] = {}, out[16];
    std::memset(out, 0x55, sizeof out);
    // 12 bytes is one and a half blocks. The error comes before anything is written, as out[0]
    // keeps its 0x55 fill.
    QCOMPARE(tkcipher_decode(out, in, key, 12), TKCIPHER_NOT_BLOCK_MULT_ERR);
    QCOMPARE(out[0], UINT8_T(0x55));
}

QTEST_GUILESS_MAIN(TestTkCipher)
#include "tst_tkcipher.moc"
