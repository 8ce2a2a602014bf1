/*
 * Turns a copy of the monitor's log memory into decoded entries and writes them as JSON or CSV.
 * loadFromFile checks the image size and the header's table and region bounds, then calls parse.
 * parse walks the access table and hands each usable entry's record to getDiagLogData, which
 * checks the size field and builds the matching entry type. The entries belong to this object and
 * are freed at each parse and in the destructor.
 */
#include "kelmdiaglog.h"

#include "calibrationdatalogentry.h"
#include "diagnosticslog.h"
#include "errordiaglogentry.h"
#include "errorextendedlogentry.h"
#include "eventdiaglogentry.h"
#include "factorycurvedatalogentry.h"
#include "kelminfologentry.h"
#include "layoutsums.h"
#include "sfeinfologentry.h"
#include "uibridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTextStream>

using namespace DiagLog;

namespace {

QString hex(quint64 value)
{
    return QString::number(value, 16);
}

// The part [offset, offset + length) of the image, or nothing when the header names bytes
// outside the image (a header word of 0xFFFFFFFF must not wrap around).
bool cutRegion(const QByteArray& image, int offsetWord, int lengthWord, QByteArray* part)
{
    const auto* p = reinterpret_cast<const uchar*>(image.constData());
    // The image is already known to be 4 MiB, so these header words are in range. The sum is
    // 64-bit: offset 0x3FF000 with length 0x1000 ends exactly at 0x400000 and is kept, while
    // length 0x2000 ends at 0x401000 and is refused.
    const quint64 offset = u32(p, offsetWord);
    const quint64 length = u32(p, lengthWord);
    if (offset + length > quint64(image.size()))
        return false;
    *part = image.mid(qsizetype(offset), qsizetype(length));
    return true;
}

void reportEntry(const char* message, const TKDIAGLOG_SPILOG_ACCESSTBL_STRUCT_T& e, qsizetype tableOffset)
{
    DIAG_DEBUG() << message << qPrintable(hex(e.recordAddress)) << "type" << qPrintable(hex(e.recordType))
                 << "record status" << qPrintable(hex(e.status)) << "date" << qPrintable(hex(e.date))
                 << " Access table index " << qPrintable(hex(quint64(tableOffset))) << " Access table seq "
                 << qPrintable(hex(e.sequence));
}

} // namespace

kelmDiagLog::kelmDiagLog(QObject* parent) : QObject(parent) {}

// getDiagLogData creates entries without a parent, so this object deletes them here.
kelmDiagLog::~kelmDiagLog()
{
    clearEntries();
}

void kelmDiagLog::clearEntries()
{
    qDeleteAll(m_entries);
    m_entries.clear();
}

// Only a final ".bin", in any case, is replaced: "log.BIN" gives "log.json" and "log.dat" gives
// "log.dat.json".
QString kelmDiagLog::jsonPathFor(const QString& imagePath)
{
    if (imagePath.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive))
        return imagePath.chopped(4) + QLatin1String(".json");
    return imagePath + QLatin1String(".json");
}

// Word 0 must equal the CRC of the 31 words after it, bytes 4 to 127, so a header shorter than 128
// bytes never matches.
bool kelmDiagLog::headerCrcMatches(const QByteArray& header)
{
    if (header.size() < 128)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(header.constData());
    return u32(p, 0) == CardLayouts::crc32OfWords(p + 4, 31);
}

bool kelmDiagLog::loadFromFile(QString path, QString* refusal)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Stores the reason only when the caller gave somewhere to put it, and returns false so that
    // each refusal is a single return.
    const auto refuse = [refusal](const QString& why) {
        if (refusal)
            *refusal = why;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        DIAG_DEBUG() << "Unable to open the file" << path;
        return refuse(tr("The diagnostic log %1 was refused: it cannot be opened (%2).")
                          .arg(shown, file.errorString()));
    }
    // One byte more than an image holds tells a long file from an image without reading it all.
    const qint64 size = file.size();
    const QByteArray image = file.read(ImageSize + 1);
    file.close();
    // Anything but exactly ImageSize bytes is refused. qMax reports a long file's real size, since
    // at most ImageSize + 1 bytes were read.
    if (image.size() != ImageSize) {
        DIAG_DEBUG() << "Invalid SPI Log File" << path;
        if (image.isEmpty())
            return refuse(tr("The diagnostic log %1 was refused: the file is empty.").arg(shown));
        return refuse(tr("The diagnostic log %1 was refused: it holds %2 bytes, and a diagnostic log is a "
                         "copy of the monitor's whole log memory, %3 bytes.")
                          .arg(shown)
                          .arg(qMax(size, qint64(image.size())))
                          .arg(ImageSize));
    }
    QByteArray header = image.left(HeaderBlockSize);
    QByteArray table;
    QByteArray records;
    // Both regions are checked here, so parse receives only table and record buffers that lie
    // inside the image.
    if (!cutRegion(image, AccessTableOffsetWord, AccessTableLengthWord, &table) ||
        !cutRegion(image, RecordRegionOffsetWord, RecordRegionLengthWord, &records)) {
        DIAG_DEBUG() << "diag log header names bytes past the image" << path;
        return refuse(tr("The diagnostic log %1 was refused: it is damaged, its header places the diagnostic "
                         "table or records outside the file.")
                          .arg(shown));
    }
    // parse's result is not checked. Entries that do not fit are skipped, and the JSON holds the
    // entries that decoded.
    parse(&header, &table, &records);
    QString jsonPath = jsonPathFor(path);
    return saveToJsonFile(jsonPath);
}

bool kelmDiagLog::parse(QByteArray* header, QByteArray* accessTable, QByteArray* records)
{
    // Clearing first means a failed or partial parse never keeps entries from an earlier image.
    clearEntries();
    if (!header || !accessTable || !records)
        return false;
    if (header->size() < HeaderMinimumSize) {
        DIAG_DEBUG() << "diag log header too short:" << header->size() << "bytes";
        return false;
    }
    const auto* h = reinterpret_cast<const uchar*>(header->constData());
    const quint64 regionOffset = u32(h, RecordRegionOffsetWord);
    const quint64 regionLength = u32(h, RecordRegionLengthWord);
    const quint64 regionSize = quint64(records->size());

    bool result = true;
    // A table smaller than one entry gives no entries and still counts as success.
    if (accessTable->size() < AccessEntrySize)
        return result;
    // Starts at the last whole entry and walks back to the first, so m_entries ends up in reverse
    // table order. A 100-byte table reads offsets 64, 32 and 0 and ignores its last 4 bytes.
    for (qsizetype at = (accessTable->size() - AccessEntrySize) / AccessEntrySize * AccessEntrySize; at >= 0;
         at -= AccessEntrySize) {
        auto entry = TKDIAGLOG_SPILOG_ACCESSTBL_STRUCT_T::fromBytes(
            reinterpret_cast<const uchar*>(accessTable->constData()) + at);
        if (entry.isInvalid()) {
            reportEntry("INVALID workout type at diag Record Adr", entry, at);
            continue;
        }
        if (entry.isDeleted()) {
            reportEntry("DELETED record at diag Record Adr", entry, at);
            continue;
        }
        reportEntry("Diag Record Adr", entry, at);
        const quint64 address = entry.recordAddress;
        // With region offset 0x10000 and length 0x1000, addresses 0x10000 to 0x10FFF are accepted
        // and 0x11000 is not.
        if (address < regionOffset || address >= regionOffset + regionLength) {
            reportEntry("INVALID Diag Record Adr", entry, at);
            continue;
        }
        const quint64 start = address - regionOffset;
        // The record must fit in the region by its entry's length and, when the type is known,
        // by its own structure, which is what getDiagLogData reads.
        const quint64 structure = quint64(recordSize(entry.recordType));
        // For a type of 8 or more the structure size is 0, so only the entry's length is tested,
        // and getDiagLogData later drops that record. A record that does not fit gets the bad mark
        // in its status byte in the table buffer, and the whole parse returns false.
        if (start + entry.recordLength > regionSize || start + structure > regionSize) {
            DIAG_DEBUG() << "diag log points to invalid address 0x" << qPrintable(hex(address));
            (*accessTable)[at] = char(BadEntryMark);
            result = false;
            continue;
        }
        // A null result, from an unknown type or a wrong size field, skips the entry without
        // changing the result.
        if (DiagLogEntry* decoded = getDiagLogData(&entry, records->data() + start)) {
            DIAG_DEBUG() << "Valid diag log entry at 0x" << qPrintable(hex(address));
            m_entries.append(decoded);
        }
    }
    return result;
}

// Returns a new entry with no parent that the caller owns, or null. The record's size field must
// equal its type's structure size exactly; an Event record must say 28, which is its 32 bytes less
// the 4-byte header.
DiagLogEntry* kelmDiagLog::getDiagLogData(TKDIAGLOG_SPILOG_ACCESSTBL_STRUCT_T* entry, void* record)
{
    if (!entry || !record || entry->recordType >= RecordTypeCount)
        return nullptr;
    const auto* r = static_cast<const uchar*>(record);
    const quint16 size = u16(r, 2);
    const quint16 expected = recordSizeField(entry->recordType);
    if (size != expected) {
        DIAG_DEBUG() << "Record size" << qPrintable(hex(size)) << "mismatch with structure size"
                     << qPrintable(hex(expected));
        return nullptr;
    }
    DiagLogEntry* decoded = nullptr;
    switch (entry->recordType) {
    case 0:
        decoded = new EventDiagLogEntry;
        break;
    case 1:
        decoded = new ErrorDiagLogEntry;
        break;
    case 2:
    case 3:
        decoded = new CalibrationDataLogEntry;
        break;
    case 4:
        decoded = new KelmInfoLogEntry;
        break;
    case 5:
        decoded = new FactoryCurveDataLogEntry;
        break;
    case 6:
        decoded = new SFEInfoLogEntry;
        break;
    default:
        decoded = new ErrorExtendedLogEntry;
        break;
    }
    // Type and date come from the table entry rather than the record, and they are set after
    // readRecord.
    decoded->readRecord(r);
    decoded->recordType = entry->recordType;
    decoded->dateTime = setDateTime(entry->date, entry->time);
    return decoded;
}

// A day or month of 0 is read as 1. A month above 12, or a day past the month's end, gives a null
// QDateTime. A time of 30615 units is 61230 seconds: the hour is 30615 / 1800 = 17, and the 30
// seconds left in the hour give 17:00:30.
QDateTime kelmDiagLog::setDateTime(unsigned short date, unsigned short time)
{
    const int year = 2000 + (date >> 9);
    const int day = qMax(1, (date >> 4) & 0x1F);
    const int month = qMax(1, date & 0x0F);
    const QDate d(year, month, day);
    if (!d.isValid())
        return QDateTime();
    // A time of 43200 units or more names no time of day: midnight of the date.
    QTime t(0, 0);
    if (time < 43200) {
        const int twice = (2 * time) % 3600;
        t = QTime(time / 1800, twice / 60, twice % 60);
    }
    return QDateTime(d, t, Qt::LocalTime);
}

QString kelmDiagLog::eventNameFromType(unsigned char type)
{
    static const char* const names[RecordTypeCount] = {"Event",      "Error",         "Factory Cal",
                                                       "Verify Cal", "Kelm Info",     "Factory Curve",
                                                       "SFE Info",   "Extended Error"};
    return type < RecordTypeCount ? QString::fromLatin1(names[type]) : QStringLiteral("?");
}

void kelmDiagLog::warnCannotWrite()
{
    UiBridge::instance().warning(nullptr,
                                 QCoreApplication::translate("VxUtilityMainWindow", "Velmarix Zurevid"),
                                 tr("Cannot open file for writing"));
}

// QSaveFile replaces the target only on commit, so a failed write leaves any earlier file in
// place. Each entry becomes one object of the array, in m_entries order, and an invalid date is
// written as an empty string.
bool kelmDiagLog::saveToJsonFile(QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        DIAG_DEBUG() << "Cannot open file for writing" << path;
        warnCannotWrite();
        return false;
    }
    QJsonArray list;
    for (DiagLogEntry* e : std::as_const(m_entries)) {
        // QJsonObject keeps its keys in ascending order, so "date", "diag_data", "record_type".
        list.append(QJsonObject{
            {"date", e->dateTime.isValid() ? e->dateTime.toString("yyyy-MM-dd HH:mm:ss") : QString()},
            {"record_type", int(e->recordType)},
            {"diag_data", e->getDiagLogEntryData()}});
    }
    file.write(QJsonDocument(list).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        DIAG_DEBUG() << "Cannot write file" << path << file.errorString();
        warnCannotWrite();
        return false;
    }
    return true;
}

// Writes a line with the program name and version, a row of block titles, a row of column names,
// and then one row per entry with a blank line before each.
bool kelmDiagLog::saveToCsvFile(QString& path, QString& delimiter)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        warnCannotWrite();
        return false;
    }
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out << QCoreApplication::translate("VxUtilityMainWindow", "Velmarix Zurevid") << " - "
        << QCoreApplication::translate("VxUtilityMainWindow", "Version") << ' '
        << QStringLiteral(ZUREVID_VERSION) << '\n';

    // Each block's title sits over its first column and the rest stay empty, so a three-column
    // block adds its title and two empty cells. The three leading empty titles cover Date, Time
    // and Record Type.
    QStringList titles = {QString(), QString(), QString()};
    QStringList columns = {tr("Date"), tr("Time"), tr("Record Type")};
    for (int b = 0; b < DiagLogEntry::CsvBlockCount; ++b) {
        const QStringList blockColumns = DiagLogEntry::csvBlockColumns(b);
        for (qsizetype i = 0; i < blockColumns.size(); ++i)
            titles << (i == 0 ? DiagLogEntry::csvBlockTitle(b) : QString());
        columns << blockColumns;
    }
    out << titles.join(delimiter) << '\n' << columns.join(delimiter) << '\n';
    for (DiagLogEntry* e : std::as_const(m_entries)) {
        // The entry's own cells arrive already joined with the delimiter and are added as one more
        // piece of the row.
        out << '\n'
            << QStringList{e->dateTime.date().toString(Qt::ISODate), e->dateTime.time().toString("hh:mm:ss"),
                           eventNameFromType(e->recordType), e->getDiagLogEntryData(delimiter)}
                   .join(delimiter)
            << '\n';
    }
    out << '\n';
    out.flush();
    if (!file.commit()) {
        warnCannotWrite();
        return false;
    }
    return true;
}
