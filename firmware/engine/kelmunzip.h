#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QString>

#include <memory>

// Extracts every entry of one firmware 7z archive, into memory (entry name after its last
// "/" to bytes) or into files beside the archive. An entry is kept only when it has read
// completely with a good CRC; extraction to files writes nothing unless every entry read
// cleanly, and never outside the archive's folder.
class KelmUnzip : public QFile
{
public:
    // Result codes (the error code field).
    enum Result : short
    {
        Ok = 0,
        DataError = 1,   // compressed data damaged
        OutOfMemory = 2, // also: an entry or the archive above the size caps
        CrcError = 3,
        Unsupported = 4, // coding method (or encryption) not supported
        ReadError = 5,   // read or seek of the archive failed
        NotArchive = 6,  // signature, version, start or next header CRC, header structure
        CannotOpen = 7,
        WriteFailed = 8,
        CannotCreate = 9, // also: an entry name that would leave the target folder
        PackedDataShort = 12,
        FolderCrcError = 13,
        FolderSizeError = 14,
        EntryBeyondFolder = 15,
        EntryCrcError = 16,
        ShortRead = 17,
    };

    // Firmware archives are small; these caps refuse archives that expand without bound.
    static constexpr qint64 MaxArchiveSize = 256ll * 1024 * 1024;
    static constexpr qint64 MaxEntrySize = 64ll * 1024 * 1024;
    static constexpr qint64 MaxTotalSize = 256ll * 1024 * 1024;

    KelmUnzip();
    explicit KelmUnzip(const QString& archivePath);
    ~KelmUnzip() override;

    void setName(const QString& archivePath);
    bool unzip(bool toFile);
    bool unzipToFile() { return unzip(true); }
    bool unzipToMemory() { return unzip(false); }

    // Lowers the caps for one reader (tests use this to refuse an entry without a huge file).
    void setSizeLimits(qint64 maxEntry, qint64 maxTotal)
    {
        m_maxEntrySize = maxEntry;
        m_maxTotalSize = maxTotal;
    }

    short errorCode() const { return m_errorCode; }
    int lastResult() const { return m_lastResult; }
    // The entries of the last extraction to memory, keyed by the name after the last "/".
    const QHash<QString, QByteArray>& entries() const { return m_entries; }
    QString name() const { return m_fileName; }

    // True when an entry name stays inside its folder: relative, no ".." or "." parts,
    // no backslash, no drive letter, no empty part.
    static bool isSafeEntryName(const QString& name);

private:
    struct Entry
    {
        QString name;
        bool directory = false;
        QByteArray data;
    };
    short checkStartHeader(const QByteArray& archive, bool* empty) const;
    short readEntries(const QByteArray& archive, bool toFile, QList<Entry>* out);
    short writeEntries(const QList<Entry>& entries);

    QHash<QString, QByteArray> m_entries;
    short m_errorCode = 0;
    std::unique_ptr<QFileInfo> m_info;
    QString m_fileName;
    int m_lastResult = 0;
    qint64 m_maxEntrySize = MaxEntrySize;
    qint64 m_maxTotalSize = MaxTotalSize;
};
