// The MD5 digest against the test suite of RFC 1321 (appendix A.5), each message fed whole, byte by
// byte and in pieces that do and do not meet the 64-byte block boundary.

#include "md5.h"

#include <QtTest>

class TestMd5 : public QObject
{
    Q_OBJECT
private slots:
    void rfc1321Suite_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("empty") << QByteArray("") << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("a") << QByteArray("a") << QByteArray("0cc175b9c0f1b6a831c399e269772661");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("message digest")
            << QByteArray("message digest") << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
        QTest::newRow("a to z") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                                << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
        QTest::newRow("letters and digits")
            << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
            << QByteArray("d174ab98d277d9f5a5611c2c9f419d9f");
        QTest::newRow("eighty digits")
            << QByteArray("1234567890123456789012345678901234567890123456789012345678901234567890"
                          "1234567890")
            << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
    }
    void rfc1321Suite()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, digest);
        const auto* bytes = reinterpret_cast<const md5_byte_t*>(message.constData());
        // 0 stands for the whole message in one call.
        for (const int piece : {0, 1, 3, 63, 64}) {
            md5_state_t state;
            // A state that held another message starts afresh.
            md5_append(&state, reinterpret_cast<const md5_byte_t*>("stale"), 5);
            md5_init(&state);
            const int size = int(message.size());
            // A step of 0 for a non-empty message would never advance the loop, so size is raised
            // to at least 1. For the 80-digit row, step 63 gives appends of 63 and 17 bytes, and
            // step 64 gives 64 and 16.
            const int step = piece == 0 ? std::max(size, 1) : piece;
            for (int at = 0; at < size; at += step)
                md5_append(&state, bytes + at, std::min(step, size - at));
            md5_byte_t out[16];
            md5_finish(&state, out);
            const QByteArray hex = QByteArray(reinterpret_cast<const char*>(out), 16).toHex();
            // The failure message names the piece size, so a split at a block boundary can be told
            // apart from other splits.
            QVERIFY2(hex == digest, qPrintable(QString("pieces of %1: %2").arg(piece).arg(hex)));
        }
    }

    void emptyAndNegativeAppendsAddNothing()
    {
        md5_state_t state;
        md5_init(&state);
        md5_append(&state, reinterpret_cast<const md5_byte_t*>("abc"), 0);
        // The expected result is the empty message's digest, so zero and negative lengths and a
        // null pointer with length 0 must add no bytes.
        md5_append(&state, reinterpret_cast<const md5_byte_t*>("abc"), -3);
        md5_append(&state, nullptr, 0);
        md5_byte_t out[16];
        md5_finish(&state, out);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(out), 16).toHex(),
                 QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
    }
};

QTEST_GUILESS_MAIN(TestMd5)
#include "tst_md5.moc"
