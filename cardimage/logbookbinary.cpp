// The logbook image object, the CRC-32 of its files, the byte-order conversions and the write.

#include "logbookbinary.h"

#include "cardbytes.h"
#include "cardlog.h"
#include "layoutsums.h"
#include "logbook.h"

#include <QtEndian>

#include <cstring>

using namespace CardBytes;

namespace {

// endian_swap_kelm5_logheader_record refuses a static user file shorter than this. The 32-bit
// field at byte 50 is the furthest one converted, and it ends at byte 53.
constexpr unsigned kStaticSwapEnd = 54; // the last converted static field ends here

// Kelm5 workout bodies follow the 18-byte log header.
const WorkoutBodyForm kFixedBody{50, 18, 31, 22, 29, 32, "Fixed workout header", "Fixed workout data"};
// Its numbers line up with what recordSizeWithin applies to types 6, 7 and 12: a 52-byte base,
// identifier 24 under mask 31 at byte 18, a count at byte 19 and 32-byte items. The fixed form
// above has base 50, identifier 22 and its count at byte 29.
const WorkoutBodyForm kFixedIntervalBody{52,
                                         18,
                                         31,
                                         24,
                                         19,
                                         32,
                                         "Fixed interval workout header",
                                         "Fixed interval log data",
                                         "Fixed interval data"};
// Used for types 8 and 9. Their items are 48 bytes instead of 32, and their identifier is 26.
const WorkoutBodyForm kVariableIntervalBody{
    52, 18, 31, 26, 19, 48, "Variable interval workout header", "Variable interval log data"};

} // namespace

// fileArray pairs each name with the array at the same index, so this order and its array list
// must change together.
const char* const LogBookBinary::kFileNames[9] = {
    "DeviceLogInfo.bin",     "Favorites.bin",     "LogDataAccessTbl.bin",
    "LogDataStorage.bin",    "LogStrokeInfo.bin", "StrokeDataAccessTbl.bin",
    "StrokeDataStorage.bin", "UserDynamic.bin",   "UserStatic.bin",
};

LogBookBinary::LogBookBinary(QObject* parent) : QuilletBinary(parent) {}

LogBookBinary::~LogBookBinary()
{
    // When no read has built a model, logBook is null and this deletes nothing.
    delete logBook;
}

// Names are matched exactly and case-sensitively against kFileNames. Any other name, a path
// included, gives null.
QByteArray* LogBookBinary::fileArray(const QString& fileName)
{
    QByteArray* arrays[9] = {&deviceLogInfo,     &favorites,     &logDataAccessTbl,
                             &logDataStorage,    &logStrokeInfo, &strokeDataAccessTbl,
                             &strokeDataStorage, &userDynamic,   &userStatic};
    for (int i = 0; i < 9; ++i)
        if (fileName == QLatin1String(kFileNames[i]))
            return arrays[i];
    return nullptr;
}

void LogBookBinary::calcCrc32(unsigned int* words, unsigned int count, unsigned int* crc)
{
    CardLayouts::calcCrc32(words, count, crc);
}

// Reads the 32-bit little-endian word at byte 4*index without a bounds check. Callers first make
// sure the array holds at least kDeviceLogInfoSize bytes. Word 0 is the stored CRC.
UINT32_T LogBookBinary::headerWord(unsigned index) const
{
    return qFromLittleEndian<quint32>(deviceLogInfo.constData() + 4 * index);
}

bool LogBookBinary::isKelm5DeviceLogHeaderValid()
{
    if (!logBook || deviceLogInfo.size() < qsizetype(CardLayouts::kDeviceLogInfoSize))
        return false;
    // The header is valid when word 0 equals the CRC-32 of the 31 words after it, bytes 4 to 127.
    // It is also refused when no model exists.
    return headerWord(0) == CardLayouts::crc32OfWords(deviceLogInfo.constData() + 4, 31);
}

bool LogBookBinary::storageFits(unsigned int offset, unsigned int length) const
{
    // Summed in 64 bits so an offset near 4 GiB cannot wrap. In 32 bits, 0xFFFFFFF0 plus 0x20
    // would give 0x10 and wrongly pass.
    return quint64(offset) + length <= quint64(logDataStorage.size());
}

// --- Byte order ----------------------------------------------------------------------------------

void LogBookBinary::endianSwapStaticUserInfo(LOGMAP_STATICUSERINFO_Kelm5_STRUCT_T* record)
{
    if (!record)
        return;
    auto* p = reinterpret_cast<UINT8_T*>(record);
    // No size is checked here; the caller must hold the record whole, up to byte 53 for the 32-bit
    // field at 50.
    for (unsigned at : {22u, 26u, 32u, 44u, 50u})
        swap32(p + at);
    swap16(p + 42);
}

// One favourite interval record has 32-bit fields at 2 and 14 and a 16-bit field at 8. It must
// therefore hold at least 18 bytes.
static void swapFavoriteInterval(UINT8_T* p)
{
    swap32(p + 2);
    swap16(p + 8);
    swap32(p + 14);
}

void LogBookBinary::endianSwapCustomWorkoutIntervalRecords(
    LOGMAP_CUSTOMWORKOUTINTERVAL_Kelm5_STRUCT_T* records)
{
    if (!records)
        return;
    auto* p = reinterpret_cast<UINT8_T*>(records);
    // Fifty records, kFavoritesIntervalSize apart; the pointer must cover all of them.
    for (unsigned i = 0; i < 50; ++i)
        swapFavoriteInterval(p + CardLayouts::kFavoritesIntervalSize * i);
}

bool LogBookBinary::arraysHoldRecords() const
{
    // The end of the dynamic record is summed in 64 bits, so a large userDynamicOffset cannot wrap
    // past the check.
    return userStatic.size() >= qsizetype(CardLayouts::kUserStaticFileSize) &&
           quint64(userDynamicOffset) + kDynamicRecordSize <= quint64(userDynamic.size()) &&
           favorites.size() >= qsizetype(CardLayouts::kFavoritesSize);
}

// The direction argument is unnamed and ignored. The same swaps run whichever way the arrays are
// converted.
bool LogBookBinary::endian_swap_kelm5_logheader_record(unsigned char)
{
    // Nothing is converted unless every record lies whole inside its array.
    if (!arraysHoldRecords() || userStatic.size() < qsizetype(kStaticSwapEnd))
        return false;
    auto* st = reinterpret_cast<UINT8_T*>(userStatic.data());
    endianSwapStaticUserInfo(reinterpret_cast<LOGMAP_STATICUSERINFO_Kelm5_STRUCT_T*>(st));

    auto* dyn = reinterpret_cast<UINT8_T*>(userDynamic.data()) + userDynamicOffset;
    // Three copies of the dynamic record sit kDynamicCopySize apart. Each has a 16-bit field at 0,
    // 32-bit fields at 4, 8, 12 and 70, and 27 16-bit fields from 16 to 68, so a copy reaches byte
    // 73.
    for (unsigned c = 0; c < 3; ++c) {
        UINT8_T* copy = dyn + kDynamicCopySize * c;
        swap16(copy);
        swap32(copy + 4);
        swap32(copy + 8);
        swap32(copy + 12);
        for (unsigned at = 16; at <= 68; at += 2)
            swap16(copy + at);
        swap32(copy + 70);
    }

    auto* fav = reinterpret_cast<UINT8_T*>(favorites.data());
    for (unsigned i = 0; i < CardLayouts::kCustomWorkoutsPerUser; ++i) {
        // Each custom workout header has 32-bit fields at 4 and 16 and 16-bit fields at 8 and 10.
        UINT8_T* h = fav + CardLayouts::kFavoritesHeaderOffset + CardLayouts::kFavoritesHeaderSize * i;
        swap32(h + 4);
        swap16(h + 8);
        swap16(h + 10);
        swap32(h + 16);
    }
    // Every interval record of the area is converted, not only the first fifty: a favourite whose
    // records lie further on would otherwise be read with its values in the wrong byte order.
    if ((st[0] & 15) == 1) {
        for (unsigned i = 0; i < CardLayouts::kFavoritesMaxIntervals; ++i)
            swapFavoriteInterval(fav + CardLayouts::kFavoritesIntervalOffset +
                                 CardLayouts::kFavoritesIntervalSize * i);
    }
    return true;
}

// Size of the record at `offset` of `data` from its single-byte fields, 0 when it does not fit in
// `limit` bytes or its identifiers are wrong.
static unsigned short recordSizeWithin(const UINT8_T* data, quint64 limit, unsigned char type,
                                       unsigned int offset, UINT8_T countMask)
{
    const quint64 off = offset;
    // Offset and sizes are widened to 64 bits before adding, so no sum wraps. The log header must
    // fit before anything else is read.
    if (off + CardLayouts::kKelm5LogHeaderSize > limit)
        return 0;
    const UINT8_T* r = data + offset;
    // The low five bits of byte 0 identify a log header; any value other than 21 means no record.
    if ((r[0] & 31) != 21)
        return 0;
    unsigned base = 0, item = 0, identifier = 0, count = 0;
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 10:
    case 11:
        base = 50, item = 32, identifier = 22;
        break;
    case 6:
    case 7:
    case 12:
        base = 52, item = 32, identifier = 24;
        break;
    case 8:
    case 9:
        base = 52, item = 48, identifier = 26;
        break;
    default:
        return 0;
    }
    if (off + base > limit || (r[18] & 31) != identifier)
        return 0;
    // Fixed bodies keep their item count in byte 29 under mask 63. The others use byte 19, masked
    // by 63 for 48-byte items and by countMask otherwise. For type 8 with byte 19 = 0x45, the
    // count is 5 and the size 52 + 48*5 = 292.
    count = base == 50 ? (r[29] & 63) : (r[19] & (item == 48 ? 63 : countMask));
    if (off + base + quint64(item) * count > limit)
        return 0;
    // The largest possible result, 52 + 32*255 = 8212 with an eight-bit mask, fits in unsigned
    // short.
    return static_cast<unsigned short>(base + item * count);
}

unsigned short LogBookBinary::getKelm5LogDataRecordSize(const UINT8_T* record, unsigned char workoutType,
                                                        unsigned int offset) const
{
    // The record is looked at where it lies in the storage; never beyond the storage array.
    Q_UNUSED(record);
    // The record pointer is ignored. The record is taken at `offset` of the storage, bounded by
    // the smaller of usedSize and the array size.
    const quint64 limit = qMin<quint64>(usedSize, quint64(logDataStorage.size()));
    return recordSizeWithin(reinterpret_cast<const UINT8_T*>(logDataStorage.constData()), limit, workoutType,
                            offset, intervalCountMask());
}

unsigned short LogBookBinary::recordSizeWithinStorage(unsigned int offset, unsigned char type) const
{
    // Unlike getKelm5LogDataRecordSize, this is bounded by the whole array rather than usedSize.
    return recordSizeWithin(reinterpret_cast<const UINT8_T*>(logDataStorage.constData()),
                            quint64(logDataStorage.size()), type, offset, intervalCountMask());
}

// Validates the record and, only for big-endian images, converts it in place. It returns the
// record size on success. It returns 0 for a null record, a header past the limit, an unknown type
// or a body check that gives 0, and 0xFFFF for a bad identifier or a body check that gives 0xFFFF.
// `record` must point at `offset` of the storage, because the limit is tested with the offset
// alone.
unsigned short LogBookBinary::endianSwapKelm5LogdataRecord(UINT8_T* record, unsigned char workoutType,
                                                           unsigned int offset, unsigned char)
{
    const quint64 limit = qMin<quint64>(usedSize, quint64(logDataStorage.size()));
    const quint64 off = offset;
    if (!record || off + CardLayouts::kKelm5LogHeaderSize > limit) {
        CardLog::line("Error - Log header past the end of memory at 0x" + hex(offset));
        return 0;
    }
    UINT8_T* r = record;
    // The header swaps start at byte 4, so the identifier check below reads byte 0 unchanged
    // whichever way the record is converted.
    if (bigEndian) {
        swap32(r + 4);
        swap16(r + 8);
        swap16(r + 10);
        swap16(r + 12);
        swap32(r + 14);
    }
    if ((r[0] & 31) != 21) {
        CardLog::line("Error - Invalid record identifier in log header at 0x" + hex(offset));
        return 0xFFFF;
    }
    switch (workoutType) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 10:
    case 11: {
        unsigned n = 0;
        // checkWorkoutBody gives the size and puts the item count in n. A result of 0 or 0xFFFF is
        // handed straight back, so the caller can tell the two failures apart.
        const unsigned short size = checkWorkoutBody(r, offset, limit, kFixedBody, 63, n);
        if (size == 0 || size == 0xFFFF)
            return size;
        if (bigEndian) {
            swap32(r + 20);
            swap32(r + 24);
            swap16(r + 30);
            swap16(r + 32);
            swap32(r + 36);
            swap16(r + 40);
            // Items start at byte 50 and are 32 bytes long, with 16-bit fields at 0 and from 10 to
            // 20 and a 32-bit field at 22.
            for (unsigned i = 0; i < n; ++i) {
                UINT8_T* s = r + 50 + 32 * i;
                swap16(s);
                for (unsigned at = 10; at <= 20; at += 2)
                    swap16(s + at);
                swap32(s + 22);
            }
        }
        return size;
    }
    case 6:
    case 7:
    case 12: {
        unsigned n = 0;
        const unsigned short size =
            checkWorkoutBody(r, offset, limit, kFixedIntervalBody, intervalCountMask(), n);
        if (size == 0 || size == 0xFFFF)
            return size;
        if (bigEndian) {
            swap16(r + 20);
            swap16(r + 22);
            swap32(r + 24);
            swap16(r + 28);
            swap16(r + 34);
            swap32(r + 36);
            swap16(r + 40);
            swap32(r + 42);
            for (unsigned i = 0; i < n; ++i) {
                UINT8_T* s = r + 52 + 32 * i;
                swap16(s);
                for (unsigned at = 12; at <= 22; at += 2)
                    swap16(s + at);
                swap32(s + 24);
            }
        }
        return size;
    }
    case 8:
    case 9: {
        unsigned n = 0;
        const unsigned short size =
            checkWorkoutBody(r, offset, limit, kVariableIntervalBody, intervalCountMask(), n);
        if (size == 0 || size == 0xFFFF)
            return size;
        if (bigEndian) {
            swap32(r + 20);
            swap32(r + 24);
            swap16(r + 32);
            swap32(r + 34);
            swap16(r + 38);
            for (unsigned i = 0; i < n; ++i) {
                // The 48-byte items have 32-bit fields at 2 and 6 and 16-bit fields at 12, 14 and
                // from 24 to 34.
                UINT8_T* s = r + 52 + 48 * i;
                swap32(s + 2);
                swap32(s + 6);
                swap16(s + 12);
                swap16(s + 14);
                for (unsigned at = 24; at <= 34; at += 2)
                    swap16(s + at);
            }
        }
        return size;
    }
    default:
        return 0;
    }
}

// --- Writing -------------------------------------------------------------------------------------

bool LogBookBinary::MapQuilletDataPCToKelm5()
{
    // Little-endian images are left as they are, and the record table and counters are not
    // touched.
    if (!bigEndian)
        return true;
    // Every slot is zeroed first, so any slot the walk does not fill stays empty.
    recordTable.fill(LOGDATA_MAP_STRUCT{});
    bool result = true;
    unsigned k = 0;
    // The storage the model has just written is what may be converted.
    usedSize = UINT32_T(logDataStorage.size());
    // Only whole entries count; a trailing partial entry is ignored.
    const unsigned entries = unsigned(logDataAccessTbl.size() / CardLayouts::kAccessEntrySize);
    if (deviceLogInfo.size() < qsizetype(CardLayouts::kDeviceLogInfoSize)) {
        // A short device log info makes the result false, but the user records are still converted
        // below.
        result = false;
    } else if (entries > 0) {
        const quint64 base = headerWord(CardLayouts::kDliStorageBase);
        const quint64 end = base + headerWord(CardLayouts::kDliStorageSize);
        // Entries are walked from last to first. k advances with every entry walked, skipped ones
        // included. A skipped entry therefore keeps its zeroed slot and is counted in
        // totalWorkouts.
        for (int e = int(entries) - 1; e >= 0; --e, ++k) {
            const unsigned o = unsigned(e) * CardLayouts::kAccessEntrySize;
            const auto* entry = reinterpret_cast<const UINT8_T*>(logDataAccessTbl.constData()) + o;
            const UINT8_T type = entry[1] & 31;
            const quint64 address = get32(entry + 16);
            // An entry is taken when byte 0 masked with 0x8F is 0x80, its type is at most 12 and
            // its address lies in [base, end). With base 0x1000 and size 0x800, 0x17FF is taken
            // and 0x1800 is skipped.
            if ((entry[0] & 0x8F) != 0x80 || type > 12 || address < base || address >= end)
                continue;
            // The record table has room for as many entries as a read accepts.
            if (k >= unsigned(kRecordTableSize)) {
                result = false;
                break;
            }
            const unsigned off = unsigned(address - base);
            // The length at byte 24 of the entry must fit in the storage before the record is
            // touched.
            if (!storageFits(off, get16(entry + 24))) {
                result = false;
                break;
            }
            UINT8_T* record = reinterpret_cast<UINT8_T*>(logDataStorage.data()) + off;
            const unsigned short size = endianSwapKelm5LogdataRecord(record, type, off);
            LOGDATA_MAP_STRUCT& t = recordTable[k];
            t.size = size;
            // A failed record stops the walk with its slot at size 0; records already converted
            // stay converted.
            if (size == 0 || size == 0xFFFF) {
                t.size = 0;
                result = false;
                break;
            }
            t.type = type;
            // The slot keeps the entry's byte offset in the access table, not the storage address.
            // The link is read from byte 14 after conversion.
            t.address = o;
            t.link = get32(record + 14);
        }
    }
    // The user records and favourites are converted whatever the outcome of the walk.
    if (!endian_swap_kelm5_logheader_record(0))
        result = false;
    deviceOrder = 1;
    // Clamped to 16 bits.
    totalWorkouts = UINT16_T(qMin<unsigned>(k, 0xFFFF));
    deletedWorkoutCount = 0;
    return result;
}

bool LogBookBinary::compressKelm5Data()
{
    if (!logBook || !logBook->dataLoaded)
        return false;
    // The model writes its data back into this image's file arrays.
    if (!logBook->getData(static_cast<LogBookFileStore*>(this))) {
        CardLog::line("compressKelm5Data - Error converting to Kelm5 format");
        return false;
    }
    fix_Kelm5_dynamic_user_info();
    // A failed conversion is only logged; the verdict below rests on the device log info CRC
    // alone.
    if (!MapQuilletDataPCToKelm5())
        CardLog::line("** CompressKelm5Data - Error converting to Kelm5 format");
    if (deviceLogInfo.size() >= qsizetype(CardLayouts::kDeviceLogInfoSize) &&
        headerWord(0) == CardLayouts::crc32OfWords(deviceLogInfo.constData() + 4, 31))
        return true;
    CardLog::line("** CompressKelm5Data - Error transferring data to binary arrays");
    return false;
}
