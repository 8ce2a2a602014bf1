#pragma once

#include "diaglogentry.h"
#include "diaglogrecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

// The decoder of a Kelm5's diagnostic log: walks the diagnostic access table of a log-memory
// image and builds one typed entry per valid record, then writes them as JSON (or CSV).
// Every offset and length read from the image is bounded by the bytes it was given.
class kelmDiagLog : public QObject
{
    Q_OBJECT
public:
    explicit kelmDiagLog(QObject* parent = nullptr);
    ~kelmDiagLog() override;

    // Decodes a 4 MiB image file and writes its JSON form beside it (jsonPathFor). False when the
    // file was refused (refusal, when given, says which file and why, for the user) or when the
    // JSON file could not be written (the user has been told then; refusal stays empty).
    bool loadFromFile(QString path, QString* refusal = nullptr);
    // Decodes the diagnostic log from the header block (at least 48 bytes), the whole access
    // table and the whole record region. Replaces the entries. False when a valid entry's
    // record runs past the record region (its status byte in accessTable is then set to 0x7F)
    // or when a part is missing.
    bool parse(QByteArray* header, QByteArray* accessTable, QByteArray* records);
    // The entry object of one access entry and its record (which must hold the whole record of
    // the entry's type), or null for an unknown type or a wrong size field. The caller owns it.
    DiagLogEntry* getDiagLogData(TKDIAGLOG_SPILOG_ACCESSTBL_STRUCT_T* entry, void* record);
    // Local date-time of a packed date and time; invalid when the date names no real day.
    QDateTime setDateTime(unsigned short date, unsigned short time);

    static QString eventNameFromType(unsigned char type);
    // Writes the entries as a JSON array (sorted keys, four-space indent). False, after a
    // warning, when the file cannot be written.
    bool saveToJsonFile(QString& path);
    bool saveToCsvFile(QString& path, QString& delimiter);

    // The entries of the last parse, the last table entry first. Owned by the decoder.
    const QList<DiagLogEntry*>& entries() const { return m_entries; }

    // Where the JSON form of an image goes: a final ".bin" (any case) becomes ".json", any other
    // name gets ".json" appended, so the image itself is never overwritten.
    static QString jsonPathFor(const QString& imagePath);
    // True when header word 0 is the CRC-32 of words 1 to 31 of the device log information
    // block (the first 128 bytes); false for a shorter block.
    static bool headerCrcMatches(const QByteArray& header);

private:
    void clearEntries();
    void warnCannotWrite();

    QList<DiagLogEntry*> m_entries;
};
