// Repairs of the logbook files: the rebuild of the access table and the storage, the check and
// recomputation of the dynamic user record, and the check and repair of the favourites.

#include "logbookbinary.h"

#include "cardbytes.h"
#include "cardlog.h"
#include "layoutsums.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace CardBytes;
using namespace CardLayouts;

namespace {

// Adds value to the 16-bit field at sum, clamping at 0xFFFF instead of wrapping: 0xFFF0 plus 0x20
// stores 0xFFFF.
void addSaturating(UINT8_T* sum, quint64 value)
{
    set16(sum, UINT16_T(std::min<quint64>(0xFFFF, quint64(get16(sum)) + value)));
}

// One default favourite: header fields and its linked interval records (work, rest).
struct DefaultFavorite
{
    // Header bytes 0 to 3, in order; count goes to byte 2, whose low six bits give the interval
    // count.
    UINT8_T identifier, type, count, rest;
    // Written to header bytes 4 to 7.
    UINT32_T work;
    // Written to header bytes 10 and 11.
    UINT16_T split;
    // Written to header byte 12.
    UINT8_T timeFlag;
    // Number of interval records written; each default that has records has one less than its
    // count (count 7 gives 6).
    int intervals;
    // Per-record value written at interval record offset 2.
    UINT32_T intervalWork[8];
    // Per-record byte written at interval record offset 6.
    UINT8_T intervalRest[8];
    // Written at offset 10 of every interval record of this default.
    UINT8_T intervalKind;
};

// Indexed by favourite slot: a damaged header at slot i is replaced with kDefaults[i], or with
// kDefaults[0], which has no interval records, when too few free interval slots remain.
const DefaultFavorite kDefaults[5] = {
    {0x93, 6, 0, 30, 30, 0, 0, 0, {}, {}, 0},
    {0x93, 8, 7, 60, 60, 0, 0, 6, {120, 180, 240, 180, 120, 60}, {120, 180, 240, 180, 120, 60}, 0},
    {0x93, 8, 4, 180, 2000, 0, 0x80, 3, {1500, 1000, 500}, {180, 180, 180}, 0x80},
    {0x93,
     8,
     9,
     20,
     100,
     0,
     0,
     8,
     {100, 100, 100, 100, 100, 100, 100, 100},
     {20, 20, 20, 120, 20, 20, 20, 20},
     0},
    {0x93, 3, 0, 0, 42195, 2000, 0x80, 0, {}, {}, 0},
};

// Byte offset just past the last interval slot; everything from the last record written up to here
// is erased to 0xFF.
constexpr unsigned kIntervalAreaEnd =
    kFavoritesIntervalOffset + kFavoritesIntervalSize * kFavoritesMaxIntervals;

// The only link addresses a chain walk accepts; each record is read at the address minus
// kFavoritesAddress within the favourites buffer.
bool validIntervalAddress(UINT32_T address)
{
    return address >= 0x3400 && address < 0x3E8C;
}

} // namespace

// Applies only to type 7 (the low five bits of workoutType). It copies the entry's value4 into
// bytes 24 to 27 of the record when they differ and returns true only then, so a second call on
// the same pair returns false.
bool LogBookBinary::fixKelm5WorkoutTime(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* record,
                                        LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T* entry)
{
    if (!record || !entry || (entry->workoutType & 31) != 7)
        return false;
    auto* r = reinterpret_cast<UINT8_T*>(record);
    if (get32(r + 24) == entry->value4)
        return false;
    set32(r + 24, entry->value4);
    return true;
}

// --- Rebuild of the access table and the storage -------------------------------------------------

bool LogBookBinary::fix_kelm5_logbook_data()
{
    // Only a read that walked the whole table knows every workout that must survive.
    if (readStoppedEarly || deviceLogInfo.size() < qsizetype(kDeviceLogInfoSize))
        return false;
    // The new storage is packed from the storage base, so the first kept record gets address base.
    const UINT32_T base = headerWord(kDliStorageBase);
    // Only the entries the read filled are used, capped to the table size.
    const unsigned n = std::min<unsigned>(totalWorkouts, kRecordTableSize);
    // An empty read needs no rebuild and counts as repaired, leaving both files as they are.
    if (n == 0)
        return true;

    // owner is set on every entry before sort_workouts and cleared after it; below, it is set
    // again on each kept entry that names a record.
    for (unsigned i = 0; i < n; ++i)
        recordTable[i].owner = 1;
    CardLog::line("------- SORTING WORKOUTS ----------");
    auto users = std::make_unique<USER_WORKOUTS_MAP_STRUCT[]>(6);
    for (int u = 0; u < 6; ++u)
        users[u].count = 0;
    // A failed sort ends the repair before any file is changed.
    if (!sort_workouts(recordTable.data(), UINT16_T(n), base, users.get(), false))
        return false;
    for (unsigned i = 0; i < n; ++i)
        recordTable[i].owner = 0;

    const QByteArray& oldTable = logDataAccessTbl;
    const QByteArray& oldStorage = logDataStorage;
    // One entry more than the old table: the erased end entry always has its place.
    QByteArray table(oldTable.size() + qsizetype(kAccessEntrySize), '\xFF');
    // Unused storage stays 0xFF until the resize below cuts it to the bytes actually copied.
    QByteArray storage(oldStorage.size(), '\xFF');
    CardLog::line("------- UPDATING ACCESS TABLE AND DATA STORAGE TABLE ----------");

    // writeAddress, previous and sequence advance together for each copied record. Two kept
    // records of 50 and 80 bytes get addresses base and base+50 and sequences 1 and 2; the
    // second's link at byte 14 names base, and the first's names kNoRecord.
    UINT32_T writeAddress = base;
    UINT32_T previous = kNoRecord;
    UINT16_T sequence = 1;
    unsigned tableCursor = 0;
    unsigned storageCursor = 0;
    for (unsigned i = 0; i < n; ++i) {
        LOGDATA_MAP_STRUCT& e = recordTable[i];
        if (e.deleted)
            continue;
        // An entry that the read passed over without placing (a workout type it does not know, a
        // record it could not take) names no record: copying it would repeat another workout.
        if (e.address == 0) {
            CardLog::line("** Access table entry without a workout left out during repair **");
            continue;
        }
        e.owner = 1;
        const unsigned o = e.accessOffset;
        // accessOffset comes from the walk; it is checked against the old table because the copy
        // reads kAccessEntrySize bytes from there.
        if (quint64(o) + kAccessEntrySize > quint64(oldTable.size())) {
            CardLog::line("** Overrun past access table binary during repair **");
            return false;
        }
        auto* entry = reinterpret_cast<UINT8_T*>(table.data()) + tableCursor;
        std::memcpy(entry, oldTable.constData() + o, kAccessEntrySize);
        // An entry whose status fails the mask is copied, but tableCursor does not move, so the
        // next kept entry or the end marker overwrites it.
        if ((entry[0] & 0x8F) != 0x80)
            continue;
        if (e.address < base) {
            CardLog::line("** Overrun past data storage binary during repair **");
            return false;
        }
        const unsigned oldOffset = e.address - base;
        set32(entry + 16, writeAddress);
        set16(entry + 26, sequence);
        const unsigned size = get16(entry + 24);
        if (quint64(oldOffset) + size > quint64(oldStorage.size())) {
            CardLog::line("** Overrun past data storage binary during repair **");
            return false;
        }
        ++sequence;
        // The CRC over the first seven words is computed with the status byte set to 0xFF, so it
        // does not depend on the status, which is then put back.
        const UINT8_T status = entry[0];
        entry[0] = 0xFF;
        set32(entry + 28, crc32OfWords(entry, 7));
        entry[0] = status;
        if (quint64(storageCursor) + size > quint64(storage.size())) {
            CardLog::line("** Overrun past data storage binary during repair **");
            return false;
        }
        std::memcpy(storage.data() + storageCursor, oldStorage.constData() + oldOffset, size);
        // Only a record at least a header long has a link field at byte 14 to rewrite.
        if (size >= kKelm5LogHeaderSize)
            set32(reinterpret_cast<UINT8_T*>(storage.data()) + storageCursor + 14, previous);
        tableCursor += kAccessEntrySize;
        storageCursor += size;
        previous = writeAddress;
        writeAddress += size;
    }
    // The table is cut just past the erased end entry, and the storage to the bytes copied.
    std::memset(table.data() + tableCursor, 0xFF, kAccessEntrySize);
    table.resize(tableCursor + kAccessEntrySize);
    storage.resize(storageCursor);
    // The members are replaced only after every record has been copied, so a failure above leaves
    // both files untouched.
    logDataAccessTbl = table;
    logDataStorage = storage;
    return true;
}

// --- Dynamic user record ----------------------------------------------------------------------------

bool LogBookBinary::validate_Kelm5_dynamic_user_info()
{
    // Recomputes the dynamic user record into calculatedDynamic from the static user, the access
    // table and the storage. Returns true only when all three stored copies equal it byte for
    // byte. The buffer is zeroed first, so an early false leaves it all zero.
    UINT8_T* calc = calculatedDynamic.data();
    std::memset(calc, 0, kDynamicCopySize);
    if (userStatic.isEmpty() || deviceLogInfo.size() < qsizetype(kDeviceLogInfoSize) ||
        quint64(userDynamicOffset) + kDynamicRecordSize > quint64(userDynamic.size()))
        return false;
    const quint64 base = headerWord(kDliStorageBase);
    const quint64 regionEnd = base + headerWord(kDliStorageSize);
    CardLog::line("------ Rorudur User Info ------");
    UINT8_T* stored = reinterpret_cast<UINT8_T*>(userDynamic.data()) + userDynamicOffset;
    // The user is defined when the low four bits of byte 0 are 1; otherwise the stored record is
    // erased to 0xFF and counted as valid.
    if ((UINT8_T(userStatic.at(0)) & 15) != 1) {
        std::memset(stored, 0xFF, kDynamicRecordSize);
        return true;
    }
    QString name;
    if (userStatic.size() >= 22) {
        const QByteArray area = userStatic.mid(2, 20);
        const qsizetype nul = area.indexOf('\0');
        name = QString::fromLatin1(nul >= 0 ? area.left(nul) : area);
    }
    const unsigned entries = unsigned(logDataAccessTbl.size() / kAccessEntrySize);
    CardLog::line(QString("LogDataAccessTbl has %1 entries for user ").arg(entries) + name);

    const auto* storage = reinterpret_cast<const UINT8_T*>(logDataStorage.constData());
    const quint64 storageSize = quint64(logDataStorage.size());
    const auto outOfBounds = [] {
        CardLog::line(
            "** Validating Kelm5 Rorudur User Info: Invalid pointer to Log Data Storage Table Binary.  "
            "Out of bounds.");
        return false;
    };
    bool first = true;
    bool tooOld = false;
    unsigned newestMonth = 0, newestYear = 0;
    quint64 offset = 0;
    // Walks from newest to oldest, as the read does. An address outside the region leaves offset
    // at the previous entry's value.
    for (int e = int(entries) - 1; e >= 0; --e) {
        const auto* entry =
            reinterpret_cast<const UINT8_T*>(logDataAccessTbl.constData()) + unsigned(e) * kAccessEntrySize;
        const quint64 address = get32(entry + 16);
        if (address >= base && address <= regionEnd) {
            offset = address - base;
        } else if (address == kNoRecord) {
            CardLog::line("** No workouts for user " + name);
        } else if (address != 0xFFFFFFFF) {
            CardLog::line("** Invalid workout address in dynamic info structure");
        }
        if (offset >= storageSize)
            return outOfBounds();
        // stored[2] is the first copy's identifier byte, and a wrong one is set to 2 in the file
        // itself; calc then takes bytes 2, 3 and 70 to 73 from the stored record.
        if ((stored[2] & 15) != 2) {
            stored[2] = 2;
            CardLog::line("**Invalid record identifier");
        }
        calc[2] = stored[2];
        calc[3] = stored[3];
        set32(calc + 70, get32(stored + 70));
        // Only entries whose status under mask 0x8F is 0x80 count toward the totals.
        if ((entry[0] & 0x8F) != 0x80)
            continue;

        // The log header must be there before any of its fields is read.
        if (offset + kKelm5LogHeaderSize > storageSize)
            return outOfBounds();
        const UINT8_T* record = storage + offset;
        const UINT16_T date = get16(record + 8);
        // Month is the low four bits and year the top seven: date 0x3065 gives month 5 and year
        // 24.
        const unsigned month = date & 15;
        const unsigned year = date >> 9;
        // The first counted entry is the newest; its date goes to bytes 20 and 21 and sets the
        // reference for the twelve-month window.
        if (first) {
            set16(calc + 20, date);
            newestMonth = month;
            newestYear = year;
            tooOld = false;
            first = false;
        }
        const UINT8_T type = record[1] & 31;
        // A record type above 12 ends the walk, leaving the older entries unsummed.
        if (type > 12)
            break;
        // Records with bit 0x40 of byte 0 set are skipped.
        if (record[0] & 0x40)
            continue;
        // The whole record must lie inside the storage before its body is summed.
        if (!recordSizeWithinStorage(unsigned(offset), type))
            return outOfBounds();
        // Once a record lies twelve or more months before the newest, tooOld stays set for every
        // older one. With the newest at month 5 of year 24, month 6 of year 23 gives 11 and still
        // counts, while month 5 of year 23 gives 12; the 16-bit cast absorbs the wrapped month
        // difference.
        tooOld = tooOld || UINT16_T((newestMonth - month) + (newestYear - year) * 12) >= 12;
        // Bytes 16 and 17 count the summed records.
        set16(calc + 16, UINT16_T(get16(calc + 16) + 1));

        const UINT8_T* h = record + 18;
        quint64 distance = 0, time = 0, rest = 0;
        // Types 0 to 5, 10 and 11 read distance and time directly from the body. Types 6, 7 and 12
        // choose by bits 6 and 7 of body byte 12. The remaining types, 8 and 9, add up the rest
        // field of each interval record.
        if ((type & 0x1E) == 10 || type <= 5) {
            distance = get32(h + 6);
            time = get32(h + 2);
        } else if ((type & 0x1E) == 6 || type == 12) {
            const unsigned n = h[1] & 63;
            // In the 0x80 and default cases, one total is a 16-bit value times the count n taken
            // from the low six bits of body byte 1.
            switch (h[12] & 0xC0) {
            case 0x40:
                distance = get32(h + 24);
                time = get32(h + 6);
                break;
            case 0x80:
                distance = quint64(get16(h + 2)) * n;
                time = get32(h + 6);
                break;
            default:
                distance = get32(h + 6);
                time = quint64(get16(h + 2)) * n;
                break;
            }
            rest = get16(h + 10);
        } else {
            const unsigned n = h[1] & 63;
            distance = get32(h + 6);
            time = get32(h + 2);
            for (unsigned i = 0; i < n; ++i)
                rest += get16(record + 52 + 48 * i + 14);
        }
        // The running totals wrap at 32 bits, unlike the monthly sums.
        set32(calc + 4, UINT32_T(get32(calc + 4) + distance));
        set32(calc + 12, UINT32_T(get32(calc + 12) + time));
        set32(calc + 8, UINT32_T(get32(calc + 8) + rest));
        // Months outside 1 to 12 have no monthly sum.
        if (!tooOld && month >= 1 && month <= 12) {
            // Monthly distance is divided by totalsDivisor, or by 10 when it is 0, and time by
            // 100: a distance of 5000 with divisor 10 adds 500 to that month's word.
            addSaturating(calc + 22 + 2 * (month - 1), distance / (totalsDivisor ? totalsDivisor : 10));
            addSaturating(calc + 46 + 2 * (month - 1), time / 100);
        }
    }
    // offset now belongs to the oldest entry handled, whose date, unless erased, goes to bytes 18
    // and 19.
    if (offset + 10 <= storageSize) {
        const UINT16_T oldest = get16(storage + offset + 8);
        if (oldest != 0xFFFF)
            set16(calc + 18, oldest);
    }
    // With divisor 100, byte 3 takes the low byte of a CRC over the twelve monthly distance words,
    // read as six 32-bit words.
    if (totalsDivisor == 100) {
        unsigned words[6];
        std::memcpy(words, calc + 22, sizeof words);
        unsigned crc = 0;
        CardLayouts::calcCrc32(words, 6, &crc);
        calc[3] = UINT8_T(crc & 0xFF);
    }
    // Bytes 0 and 1 hold the byte sum of the rest of the copy, computed last so that it covers
    // every field set above.
    set16(calc, byteSum(calc + 2, kDynamicCopySize - 2));
    for (unsigned c = 0; c < 3; ++c)
        if (std::memcmp(stored + kDynamicCopySize * c, calc, kDynamicCopySize) != 0)
            return false;
    return true;
}

// Recomputes the record through validate_Kelm5_dynamic_user_info and writes it to all three copies
// for a defined user, or erases the whole record otherwise; the validation's own result is not
// used.
void LogBookBinary::fix_Kelm5_dynamic_user_info()
{
    validate_Kelm5_dynamic_user_info();
    if (userStatic.isEmpty() || quint64(userDynamicOffset) + kDynamicRecordSize > quint64(userDynamic.size()))
        return;
    UINT8_T* stored = reinterpret_cast<UINT8_T*>(userDynamic.data()) + userDynamicOffset;
    if ((UINT8_T(userStatic.at(0)) & 15) == 1) {
        for (unsigned c = 0; c < 3; ++c)
            std::memcpy(stored + kDynamicCopySize * c, calculatedDynamic.data(), kDynamicCopySize);
    } else {
        std::memset(stored, 0xFF, kDynamicRecordSize);
    }
}

// --- Favourites ------------------------------------------------------------------------------------

bool LogBookBinary::validateAndFixKelm5CustomWorkoutInfoData()
{
    // Returns true when the favourites were changed or their header checksum was wrong; in both
    // cases the checksums and the fixed header words are rewritten.
    bool changed = false;
    CardLog::line("------ Custom Workout (Favorites) Data ------");
    if (favorites.size() < qsizetype(kFavoritesSize))
        favorites.append(QByteArray(qsizetype(kFavoritesSize) - favorites.size(), '\xFF'));
    UINT8_T* fav = reinterpret_cast<UINT8_T*>(favorites.data());

    // Headers and intervals are checked only for a defined user; otherwise only the checksums are
    // judged.
    if (!userStatic.isEmpty() && (UINT8_T(userStatic.at(0)) & 15) == 1) {
        UINT8_T kept[5][kFavoritesHeaderSize];
        bool ok[5];
        unsigned firstSaved[5] = {};
        UINT8_T saved[kFavoritesMaxIntervals][kFavoritesIntervalSize];
        unsigned used = 0;
        unsigned freeCount = kFavoritesMaxIntervals;
        bool bad = false;

        // First pass over the five headers: each is kept as read, and each chained header saves
        // its n minus one linked records, in chain order, into saved starting at firstSaved[i].
        for (unsigned i = 0; i < 5; ++i) {
            UINT8_T* header = fav + kFavoritesHeaderOffset + kFavoritesHeaderSize * i;
            std::memcpy(kept[i], header, kFavoritesHeaderSize);
            ok[i] = true;
            firstSaved[i] = used;
            // A header whose identifier under mask 0x5F is not 0x13 is damaged; one with bit 0x40
            // set is replaced without a log line.
            if ((header[0] & 0x5F) != 0x13) {
                if (!(header[0] & 0x40))
                    CardLog::line("invalid record identifier = " + hex(header[0] & 31));
                ok[i] = false;
                bad = true;
            } else if ((header[1] & 0x1E) == 8) {
                const unsigned n = header[2] & 63;
                // freeCount shrinks as earlier headers claim slots, so a later header asking for
                // more than remain is treated as damaged.
                if (n > freeCount) {
                    CardLog::line(QString("** Too many intervals to fit.  Only have space for %1 intervals")
                                      .arg(freeCount));
                    ok[i] = false;
                    bad = true;
                } else if (n >= 2) {
                    UINT32_T address = get32(header + 16);
                    bool whole = true;
                    for (unsigned r = 0; r + 1 < n; ++r) {
                        if (!validIntervalAddress(address)) {
                            CardLog::line("**Interval address invalid");
                            whole = false;
                            break;
                        }
                        const UINT8_T* record = fav + (address - kFavoritesAddress);
                        std::memcpy(saved[used + r], record, kFavoritesIntervalSize);
                        // The link to the next record sits at byte 14 of each record.
                        address = get32(record + 14);
                    }
                    if (whole) {
                        used += n - 1;
                        freeCount -= n - 1;
                    } else {
                        ok[i] = false;
                        bad = true;
                    }
                }
            }
        }

        // The area must hold exactly as many consecutive records with identifier 0x14 (under mask
        // 0x5F) as the headers claimed; any difference forces a rewrite.
        unsigned count = 0;
        while (count < kFavoritesMaxIntervals &&
               (fav[kFavoritesIntervalOffset + kFavoritesIntervalSize * count] & 0x5F) == 0x14)
            ++count;
        if (count != used) {
            CardLog::line(QString("** Definition record interval count incorrect.  Record = %1, Found %2")
                              .arg(used)
                              .arg(count));
            bad = true;
        }

        unsigned written = count;
        // Second pass, run only when something was wrong: every header is rewritten, and all
        // interval records are laid out again from the start of the area, chained in order.
        if (bad) {
            unsigned writeOffset = kFavoritesIntervalOffset;
            // Each record's link names the slot written right after it, and the last record of a
            // chain gets kNoRecord.
            const auto writeRecord = [&](const UINT8_T* record, bool last) {
                UINT8_T* target = fav + writeOffset;
                std::memmove(target, record, kFavoritesIntervalSize);
                writeOffset += kFavoritesIntervalSize;
                set32(target + 14, last ? kNoRecord : kFavoritesAddress + writeOffset);
            };
            for (unsigned i = 0; i < 5; ++i) {
                UINT8_T* header = fav + kFavoritesHeaderOffset + kFavoritesHeaderSize * i;
                // A sound header keeps its content; only its link moves to where its records now
                // begin, and a header without a chain gets kNoRecord.
                if (ok[i]) {
                    std::memcpy(header, kept[i], kFavoritesHeaderSize);
                    const unsigned n = header[2] & 63;
                    if ((header[1] & 0x1E) == 8 && n >= 2) {
                        set32(header + 16, kFavoritesAddress + writeOffset);
                        for (unsigned r = 0; r + 1 < n; ++r)
                            writeRecord(saved[firstSaved[i] + r], r + 2 == n);
                    } else {
                        set32(header + 16, kNoRecord);
                    }
                } else {
                    const DefaultFavorite* d = &kDefaults[i];
                    const bool withRecords = (d->type & 31) == 8 && d->count >= 2;
                    // A default needing more records than remain free is replaced with
                    // kDefaults[0].
                    if (withRecords && freeCount < unsigned(d->count - 1))
                        d = &kDefaults[0];
                    std::memset(header, 0, kFavoritesHeaderSize);
                    header[0] = d->identifier;
                    header[1] = d->type;
                    header[2] = d->count;
                    header[3] = d->rest;
                    set32(header + 4, d->work);
                    set16(header + 10, d->split);
                    header[12] = d->timeFlag;
                    set32(header + 16, 0);
                    // Only a default of type 8 with a count of at least 2 gets records; otherwise
                    // the link at bytes 16 to 19 stays 0.
                    if ((d->type & 31) == 8 && d->count >= 2) {
                        set32(header + 16, kFavoritesAddress + writeOffset);
                        for (int r = 0; r < d->intervals; ++r) {
                            UINT8_T record[kFavoritesIntervalSize] = {};
                            record[0] = 0x94;
                            set32(record + 2, d->intervalWork[r]);
                            record[6] = d->intervalRest[r];
                            record[10] = d->intervalKind;
                            writeRecord(record, r + 1 == d->intervals);
                        }
                        used += unsigned(d->intervals);
                        freeCount -= unsigned(d->intervals);
                    }
                }
                // Once a rewrite happens, changed is set for every header, kept ones included.
                changed = true;
            }
            // written counts the records laid out, so the erase below starts right after them.
            written = (writeOffset - kFavoritesIntervalOffset) / kFavoritesIntervalSize;
        }
        // Without a rewrite, erasing starts after the counted run of records and clears everything
        // past it.
        const unsigned eraseFrom = kFavoritesIntervalOffset + kFavoritesIntervalSize * written;
        if (eraseFrom < kIntervalAreaEnd)
            std::memset(fav + eraseFrom, 0xFF, kIntervalAreaEnd - eraseFrom);
    }

    // The header checksum is the byte sum of bytes 2 to 127, stored big-endian in bytes 0 and 1.
    const UINT16_T headerSum = byteSum(fav + 2, 126);
    if (qFromBigEndian<quint16>(fav) == headerSum && !changed)
        return false;
    if (qFromBigEndian<quint16>(fav) != headerSum)
        CardLog::line("** Custom Workout Header checksum Incorrect.");
    // The fixed little-endian words at bytes 4 to 17 are set again on every rewrite.
    qToLittleEndian<quint32>(0x3080, fav + 4);
    qToLittleEndian<quint32>(0x3FFF, fav + 8);
    qToLittleEndian<quint32>(0x800000, fav + 12);
    qToLittleEndian<quint16>(0x400, fav + 16);
    // The body sum at bytes 2 and 3 is written before the header sum, because the header sum
    // covers bytes 2 to 127 and so includes it.
    qToLittleEndian<quint16>(byteSum(fav + 128, kFavoritesSize - 128), fav + 2);
    qToBigEndian<quint16>(byteSum(fav + 2, 126), fav);
    return true;
}
