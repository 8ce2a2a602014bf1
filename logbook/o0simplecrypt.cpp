/*
 * Scrambles bytes into the layout the header describes and reverses it. Encryption may compress
 * the payload, prefixes a random byte and a CRC-16, XOR-chains that whole sequence with the 8 key
 * bytes, and then prepends the version and flags. Decryption undoes the chain, drops the random
 * byte, checks whichever integrity field the flags name, and decompresses. The QString overloads
 * add Base64 around the bytes and UTF-8 for the text. A key must be set before either direction
 * returns anything.
 */
#include "o0simplecrypt.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <QRandomGenerator>
#include <QtDebug>

namespace {
constexpr char kVersion = 0x03;
} // namespace

O0SimpleCrypt::O0SimpleCrypt(quint64 key)
{
    setKey(key);
}

void O0SimpleCrypt::setKey(quint64 key)
{
    m_key = key;
    m_keyParts.clear();
    // The eight bytes are taken least significant first: key 0x0102 gives parts 02 01 00 00 00 00
    // 00 00. Any key, 0 included, counts as set.
    m_keyParts.resize(8);
    for (int i = 0; i < 8; ++i)
        m_keyParts[i] = static_cast<char>((m_key >> (8 * i)) & 0xff);
}

quint64 O0SimpleCrypt::keyFromString(const QString& keyText)
{
    const QByteArray digest = QCryptographicHash::hash(keyText.toLatin1(), QCryptographicHash::Sha1);
    return digest.toULongLong(nullptr, 10);
}

QByteArray O0SimpleCrypt::encryptToByteArray(const QString& plain) const
{
    return encryptToByteArray(plain.toUtf8());
}

QByteArray O0SimpleCrypt::encryptToByteArray(const QByteArray& plain) const
{
    if (m_keyParts.isEmpty()) {
        qWarning() << "No key set.";
        return QByteArray();
    }

    QByteArray payload = plain;
    char flags = FlagChecksum;
    const QByteArray compressed = qCompress(payload, 9);
    // The compressed form is kept only when it is strictly shorter. qCompress adds a 4-byte length
    // header, so short values usually stay uncompressed.
    if (compressed.size() < payload.size()) {
        payload = compressed;
        flags |= FlagCompression;
    }

    // The checksum as a 16-bit big-endian number.
    QByteArray integrity;
    QDataStream s(&integrity, QIODevice::WriteOnly);
    // Two bytes, since qChecksum returns a quint16. Decryption reads them back in the same order.
    s << qChecksum(payload, Qt::ChecksumIso3309);

    QByteArray sequence;
    sequence.reserve(1 + integrity.size() + payload.size());
    // The random first byte makes two encryptions of the same value differ in every byte, because
    // each byte is chained to the one before it.
    sequence.append(static_cast<char>(QRandomGenerator::global()->generate64() & 0xff));
    sequence.append(integrity);
    sequence.append(payload);

    // c[i] = p[i] ^ k[i % 8] ^ c[i - 1], with c[-1] = 0
    char last = 0;
    // Example with key 0: the bytes 10 20 30 become 10, 20^10 = 30, and 30^30 = 00.
    for (qsizetype i = 0; i < sequence.size(); ++i) {
        sequence[i] = static_cast<char>(sequence.at(i) ^ m_keyParts.at(i % 8) ^ last);
        last = sequence.at(i);
    }

    QByteArray result;
    result.reserve(2 + sequence.size());
    result.append(kVersion);
    result.append(flags);
    result.append(sequence);
    return result;
}

QString O0SimpleCrypt::encryptToString(const QString& plain) const
{
    return QString::fromLatin1(encryptToByteArray(plain.toUtf8()).toBase64());
}

QString O0SimpleCrypt::encryptToString(const QByteArray& plain) const
{
    return QString::fromLatin1(encryptToByteArray(plain).toBase64());
}

QByteArray O0SimpleCrypt::decryptToByteArray(const QString& cypher) const
{
    return decryptToByteArray(QByteArray::fromBase64(cypher.toLatin1()));
}

QByteArray O0SimpleCrypt::decryptToByteArray(const QByteArray& cypher) const
{
    if (m_keyParts.isEmpty()) {
        qWarning() << "No key set.";
        return QByteArray();
    }
    if (cypher.isEmpty())
        return QByteArray();
    // The version is checked before the length, so any non-empty input that does not start with
    // the version byte warns and gives an empty result.
    if (cypher.at(0) != kVersion) {
        qWarning() << "Invalid version or not a cyphertext.";
        return QByteArray();
    }
    // Version, flags and the random byte: anything shorter carries nothing.
    if (cypher.size() < 3)
        return QByteArray();

    const char flags = cypher.at(1);
    QByteArray ba = cypher.mid(2);
    char last = 0;
    // Undoing the chain needs the previous ciphertext byte, so current is saved before ba[i] is
    // overwritten.
    for (qsizetype i = 0; i < ba.size(); ++i) {
        const char current = ba.at(i);
        ba[i] = static_cast<char>(current ^ last ^ m_keyParts.at(i % 8));
        last = current;
    }
    ba = ba.mid(1); // the random byte

    // With neither integrity flag set the bytes are not checked at all, so a wrong key gives
    // garbage rather than an empty result.
    if (flags & FlagChecksum) {
        if (ba.size() < 2)
            return QByteArray();
        // Both sides as unsigned 16-bit patterns: a signed reading would reject every value
        // whose checksum is 0x8000 or above.
        const quint16 stored =
            static_cast<quint16>((static_cast<quint8>(ba.at(0)) << 8) | static_cast<quint8>(ba.at(1)));
        ba = ba.mid(2);
        if (qChecksum(ba, Qt::ChecksumIso3309) != stored)
            return QByteArray();
    } else if (flags & FlagHash) {
        if (ba.size() < 20)
            return QByteArray();
        const QByteArray stored = ba.left(20);
        ba = ba.mid(20);
        if (QCryptographicHash::hash(ba, QCryptographicHash::Sha1) != stored)
            return QByteArray();
    }

    // qUncompress gives an empty array for data it cannot read, which is also the failure result
    // here.
    if (flags & FlagCompression)
        ba = qUncompress(ba);
    return ba;
}

QString O0SimpleCrypt::decryptToString(const QString& cypher) const
{
    // An empty byte result, from any failure, becomes an empty text.
    return QString::fromUtf8(decryptToByteArray(cypher));
}

QString O0SimpleCrypt::decryptToString(const QByteArray& cypher) const
{
    return QString::fromUtf8(decryptToByteArray(cypher));
}
