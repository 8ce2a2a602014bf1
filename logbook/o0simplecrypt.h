#pragma once

#include <QByteArray>
#include <QString>

// The reversible scrambler of stored values. It hides nothing from anyone who has the
// program (its key is usually 0), but other parts of the program carry values in this form,
// so it is kept bit for bit:
//
//   offset  size  content
//   0       1     version, always 0x03
//   1       1     flags: 0x01 payload compressed (qCompress), 0x02 CRC-16 (ISO 3309) precedes
//                 the payload, 0x04 SHA-1 precedes the payload
//   2       n     XOR chain over: one random byte, the integrity field, the payload
//
// The text form is the Base64 of those bytes. Secrets are never written in this form any
// more: tokens go to the system keyring (O0KeychainStore).
class O0SimpleCrypt
{
public:
    O0SimpleCrypt() = default;
    explicit O0SimpleCrypt(quint64 key);

    void setKey(quint64 key);
    bool hasKey() const { return !m_keyParts.isEmpty(); }

    // Compresses only when that makes the value shorter, and always protects it with the
    // checksum; reading also accepts the SHA-1 form and values without protection.
    QByteArray encryptToByteArray(const QByteArray& plain) const;
    QByteArray encryptToByteArray(const QString& plain) const;
    QString encryptToString(const QString& plain) const;
    QString encryptToString(const QByteArray& plain) const;

    // Every failure (no key, wrong version, bad checksum or hash, bad compression) gives an
    // empty result.
    QByteArray decryptToByteArray(const QByteArray& cypher) const;
    QByteArray decryptToByteArray(const QString& cypher) const;
    QString decryptToString(const QString& cypher) const;
    QString decryptToString(const QByteArray& cypher) const;

    // The 64-bit key that the settings store derives from its key text: the decimal value of
    // the SHA-1 digest read as text, which is 0 for practically every key text. Values
    // written by earlier runs can only be read back with exactly this derivation.
    static quint64 keyFromString(const QString& keyText);

private:
    enum Flag : char
    {
        FlagNone = 0,
        FlagCompression = 0x01,
        FlagChecksum = 0x02,
        FlagHash = 0x04
    };

    quint64 m_key = 0;
    QByteArray m_keyParts;
};
