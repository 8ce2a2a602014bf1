/*
 * Converts between the logbook's separate file arrays and the Quillet model, always as the single
 * user 0. setData reads the static and dynamic user records and the favourite definitions with
 * their packed interval runs. It then walks the access table from its last entry back to the
 * first, finds each live entry's record in the storage array by its address relative to the
 * storage base, and hands it to the user's workout list. getData writes the model back: user
 * records, favourites with relinked interval pointers and sums, a freshly packed access table and
 * storage, and last the pointer record with its CRC. Both need the device log info words for the
 * region bases.
 */
#include "logbook.h"

#include "imagestore.h"
#include "layoutsums.h"

#include <QDebug>
#include <QtEndian>
#include <algorithm>
#include <cstring>

using namespace CardLayouts;

LogBook::LogBook() = default;

// Overrides the container's false so callers can tell a logbook model from a card model.
bool LogBook::isLogBook()
{
    return true;
}

// No bounds check: callers must have checked the size first. The pointer goes stale once the array
// is resized or appended to.
template <typename T> static T* at(QByteArray& bytes, unsigned int offset)
{
    return reinterpret_cast<T*>(bytes.data() + offset);
}

// Little-endian word `index` of a file array, 0 when the array is shorter. Kept out of line: inlined
// into callers that may see the shared empty array, it draws false array-bounds warnings.
Q_NEVER_INLINE static quint32 wordAt(const QByteArray& bytes, unsigned int index)
{
    // 4 * (index + 1) is the byte just past the word, so index 3 needs at least 16 bytes.
    if (bytes.size() < static_cast<qsizetype>(4 * (index + 1)))
        return 0;
    quint32 word = 0;
    // Copied byte-wise so a word at any alignment can be read.
    std::memcpy(&word, bytes.constData() + 4 * index, sizeof word);
    return qFromLittleEndian(word);
}

// No size check: callers grow the array first, as getData does with ensureSize before writing the
// pointer record.
static void setWordAt(QByteArray& bytes, unsigned int index, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + 4 * index);
}

// Grows a file array (never shrinks it), filling new bytes as erased memory.
static void ensureSize(QByteArray& bytes, unsigned int size)
{
    if (static_cast<unsigned int>(bytes.size()) < size)
        bytes.append(
            QByteArray(static_cast<qsizetype>(size - static_cast<unsigned int>(bytes.size())), '\xFF'));
}

// Size of the record of `kind` at `record`, by its own count byte: 0 when it does not fit.
static unsigned int recordSizeOf(WorkoutKind kind, const unsigned char* record, unsigned int available)
{
    // Without room for the header and the bytes after it, 0 is returned before any count byte is
    // read.
    if (available < kKelm5LogHeaderSize + 12)
        return 0;
    unsigned int size = 0;
    switch (kind) {
    case FixedKind:
        // Base size plus one item per counted entry. For example, a masked count of 3 gives the
        // fixed base plus three split sizes.
        size = kKelm5FixedRecordBase + kKelm5SplitSize * (record[29] & kKelm5IntervalCountMask);
        break;
    case FixedIntervalKind:
        size =
            kKelm5FixedIntervalRecordBase + kKelm5FixedIntervalSize * (record[19] & kKelm5IntervalCountMask);
        break;
    case VariableIntervalKind:
        size = kKelm5VariableRecordBase + kKelm5VariableIntervalSize * (record[19] & kKelm5IntervalCountMask);
        break;
    case NoKind:
        return 0;
    }
    // 0 doubles as "does not fit", so callers need only a truth test.
    return size <= available ? size : 0;
}

void LogBook::setData(LogBookFileStore* image)
{
    if (!image)
        return;
    // Every user starts invalid so that any early return below leaves no user marked valid.
    for (bool& valid : userValid)
        valid = false;
    QByteArray& userStatic = image->userStatic;
    if (userStatic.size() < static_cast<qsizetype>(sizeof(LOGMAP_STATICUSERINFO_Kelm5_STRUCT_T)))
        return;
    auto* st = at<LOGMAP_STATICUSERINFO_Kelm5_STRUCT_T>(userStatic, 0);
    // The low five bits must equal 17; otherwise the user is treated as absent and nothing else is
    // read.
    if ((st->status & 31) != 17)
        return;
    userValid[0] = true;
    staticInfo[0].setData(st);
    // Summed in 64 bits so a large offset cannot wrap and pass the check. Without room for one
    // copy, the dynamic model keeps whatever it held before.
    const quint64 dynamicEnd = static_cast<quint64>(image->userDynamicOffset) + kDynamicUserCopySize;
    if (dynamicEnd <= static_cast<quint64>(image->userDynamic.size()))
        dynamicInfo[0].setData(
            at<LOGMAP_DYNAMICUSERINFO_STRUCT_T>(image->userDynamic, image->userDynamicOffset));

    // Favourites: the interval records of the five definitions lie one after another from 1024 and
    // are read no further than the interval area and the file.
    QByteArray& favorites = image->favorites;
    const unsigned int favoritesSize = static_cast<unsigned int>(favorites.size());
    // Headers are read only when every header slot fits in the file; the interval reading is
    // clipped to areaEnd on its own.
    if (favoritesSize >= kFavoritesHeaderOffset + kFavoritesHeaderSize * kCustomWorkoutsPerUser) {
        const unsigned int areaEnd = std::min(
            favoritesSize, kFavoritesIntervalOffset + kFavoritesIntervalSize * kFavoritesMaxIntervals);
        // Intervals are not located through each header's pointer but taken packed in definition
        // order, so run carries on from one definition to the next, and a skipped definition uses
        // no space.
        unsigned int run = kFavoritesIntervalOffset;
        for (unsigned int j = 0; j < kCustomWorkoutsPerUser; ++j) {
            auto* header = at<LOGMAP_CUSTOMWORKOUTDATA_Kelm5_STRUCT_T>(
                favorites, kFavoritesHeaderOffset + kFavoritesHeaderSize * j);
            QuilletCustomWorkoutData& custom = customWorkouts[0][j];
            custom.setData(header);
            const unsigned int type = header->workoutType & 31;
            // Only types 6 to 9 with at least two intervals own interval records, and a count of n
            // stores n - 1 of them; a count of 4 reads three.
            if (custom.intervalCount < 2 || type < 6 || type > 9)
                continue;
            for (unsigned int i = 0; i + 1 < custom.intervalCount && run + kFavoritesIntervalSize <= areaEnd;
                 ++i) {
                custom.addInterval(at<LOGMAP_CUSTOMWORKOUTINTERVAL_Kelm5_STRUCT_T>(favorites, run));
                run += kFavoritesIntervalSize;
            }
        }
    }

    // At least one whole table entry and the device info up to the storage size word are needed.
    QByteArray& table = image->logDataAccessTbl;
    if (table.size() < static_cast<qsizetype>(kAccessEntrySize) ||
        image->deviceLogInfo.size() < static_cast<qsizetype>(4 * (kDliStorageSize + 1)))
        return;
    const quint64 base = wordAt(image->deviceLogInfo, kDliStorageBase);
    const quint64 length = wordAt(image->deviceLogInfo, kDliStorageSize);
    QByteArray& storage = image->logDataStorage;
    const quint64 storageSize = static_cast<quint64>(storage.size());
    // Integer division drops a trailing partial entry.
    const int entries = static_cast<int>(table.size() / kAccessEntrySize);
    QuilletUserWorkouts& list = userWorkouts[0];
    // Walked from last to first, so the list's first workout comes from the table's last entry;
    // getData walks the list backwards to restore the table order.
    for (int e = entries - 1; e >= 0; --e) {
        auto* entry =
            at<LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T>(table, static_cast<unsigned int>(e) * kAccessEntrySize);
        // Mask 0x8F must give 0x80: bit 7 set and the low four bits clear. Other entries are
        // skipped without ending the walk.
        if ((entry->status & 0x8F) != 0x80)
            continue;
        const quint64 address = entry->address;
        // Unlike a skipped entry, an address outside the storage window or a record running past
        // the storage array ends the walk, so the entries before it are dropped too. With base
        // 0x1000, an address of 0x17F0 and a recordSize of 0x20, the storage array needs at least
        // 0x810 bytes.
        if (address < base || address >= base + length || address - base + entry->recordSize > storageSize)
            break;
        // Fits in 32 bits since the address lies below base + length and length is a 32-bit word.
        const unsigned int offset = static_cast<unsigned int>(address - base);
        const WorkoutKind kind = kelm5WorkoutKind(entry->workoutType);
        if (kind == NoKind)
            continue;
        auto* record = reinterpret_cast<unsigned char*>(storage.data()) + offset;
        // The workout reads as many items as its own count byte says: that many must be there.
        if (!recordSizeOf(kind, record, static_cast<unsigned int>(storageSize - offset)))
            break;
        // The record starts with the log header; the kind's own header follows at byte 18, and its
        // repeated items start at the kind's base size.
        auto* logHeader = reinterpret_cast<LOGMAP_LOGHEADER_Kelm5_STRUCT_T*>(record);
        switch (kind) {
        case FixedKind:
            list.addFixedWorkout(
                logHeader, reinterpret_cast<LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T*>(record + 18),
                reinterpret_cast<LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T*>(record + kKelm5FixedRecordBase), entry);
            break;
        case FixedIntervalKind:
            list.addFixedIntervalWorkout(
                logHeader, reinterpret_cast<LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T*>(record + 18),
                reinterpret_cast<LOGMAP_LOGFIXEDINTERVALDATA_Kelm5_STRUCT_T*>(record +
                                                                              kKelm5FixedIntervalRecordBase),
                entry);
            break;
        case VariableIntervalKind:
            list.addVariableIntervalWorkout(
                logHeader, reinterpret_cast<LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T*>(record + 18),
                reinterpret_cast<LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T*>(record +
                                                                                 kKelm5VariableRecordBase),
                entry);
            break;
        case NoKind:
            break;
        }
    }
}

bool LogBook::getData(LogBookFileStore* image)
{
    if (!image)
        return false;
    // The regions' bases come from the device log header: without them nothing can be placed.
    if (image->deviceLogInfo.size() < static_cast<qsizetype>(4 * (kDliStrokeStorageBase + 1)))
        return false;
    // The four bases turn array offsets into the addresses written into entries, records and the
    // pointer record.
    const quint32 accessBase = wordAt(image->deviceLogInfo, kDliAccessBase);
    const quint32 strokeTableBase = wordAt(image->deviceLogInfo, kDliStrokeTableBase);
    const quint32 storageBase = wordAt(image->deviceLogInfo, kDliStorageBase);
    const quint32 strokeStorageBase = wordAt(image->deviceLogInfo, kDliStrokeStorageBase);

    // Rebuilt from erased bytes each time, so with no valid user the static file stays all 0xFF.
    image->userStatic = QByteArray(kUserStaticFileSize, '\xFF');
    // entryOffset counts table bytes written so far. The two "last" offsets keep the newest entry
    // and record for the pointer record, and sequence numbers the entries from 1.
    unsigned int entryOffset = 0;
    unsigned int lastEntryOffset = 0;
    unsigned int lastRecordOffset = 0;
    unsigned int storageEnd = 0;
    unsigned int sequence = 1;
    // Each record is linked back to the one written before it; the first one gets kNoRecord.
    quint32 previous = kNoRecord;
    QByteArray& table = image->logDataAccessTbl;
    QByteArray& storage = image->logDataStorage;

    if (userValid[0]) {
        staticInfo[0].getData(at<LOGMAP_STATICUSERINFO_Kelm5_STRUCT_T>(image->userStatic, 0));
        const unsigned int dynOffset = image->userDynamicOffset;
        // Grown to one full record so the writes that follow stay inside the array.
        ensureSize(image->userDynamic, dynOffset + kDynamicUserRecordSize);
        dynamicInfo[0].getData(at<LOGMAP_DYNAMICUSERINFO_STRUCT_T>(image->userDynamic, dynOffset));

        QByteArray& favorites = image->favorites;
        ensureSize(favorites, kFavoritesSize);
        // Unlike setData, this end is not clipped to the array size.
        const unsigned int areaEnd =
            kFavoritesIntervalOffset + kFavoritesIntervalSize * kFavoritesMaxIntervals;
        unsigned int run = kFavoritesIntervalOffset;
        for (unsigned int j = 0; j < kCustomWorkoutsPerUser; ++j) {
            const unsigned int headerOffset = kFavoritesHeaderOffset + kFavoritesHeaderSize * j;
            const QuilletCustomWorkoutData& custom = customWorkouts[0][j];
            custom.getData(at<LOGMAP_CUSTOMWORKOUTDATA_Kelm5_STRUCT_T>(favorites, headerOffset));
            const unsigned int type = custom.typeByte & 31;
            if (custom.intervalCount < 2 || type < 6 || type > 9)
                continue;
            // Writes no more records than the definition's count minus one and no more than the
            // model holds; a count of 5 with three held intervals writes three.
            const int count =
                std::min<int>(custom.intervalCount - 1, static_cast<int>(custom.intervals.size()));
            int previousRecord = -1;
            for (int i = 0; i < count && run + kFavoritesIntervalSize <= areaEnd; ++i) {
                auto* record = at<LOGMAP_CUSTOMWORKOUTINTERVAL_Kelm5_STRUCT_T>(favorites, run);
                custom.getInterval(record, custom.intervals.at(i));
                // Each record is terminated first, then linked from the previous record or, for
                // the first, from the header, so the last one ends the chain. Links are file
                // offsets shifted by kFavoritesAddress.
                record->next = kNoRecord;
                const quint32 address = run + kFavoritesAddress;
                if (previousRecord >= 0)
                    at<LOGMAP_CUSTOMWORKOUTINTERVAL_Kelm5_STRUCT_T>(favorites,
                                                                    static_cast<unsigned int>(previousRecord))
                        ->next = address;
                else
                    at<LOGMAP_CUSTOMWORKOUTDATA_Kelm5_STRUCT_T>(favorites, headerOffset)->intervalPointer =
                        address;
                previousRecord = static_cast<int>(run);
                run += kFavoritesIntervalSize;
            }
        }
        // The fixed header words are set before the sums so the sums cover them.
        setWordAt(favorites, 1, 0x3080);
        setWordAt(favorites, 2, 0x3FFF);
        setWordAt(favorites, 3, 0x00800000);
        qToLittleEndian<quint16>(0x0400, favorites.data() + 16);
        // The sum over bytes 128 onward is stored at byte 2 first, because the header sum after it
        // covers bytes 2 to 127 and so includes it. The header sum alone is stored big-endian, at
        // byte 0.
        const unsigned short recordsSum = byteSum(favorites.constData() + 128, kFavoritesSize - 128);
        qToLittleEndian<quint16>(recordsSum, favorites.data() + 2);
        const unsigned short headerSum = byteSum(favorites.constData() + 2, 126);
        qToBigEndian<quint16>(headerSum, favorites.data());

        const QList<QuilletWorkout*>& list = userWorkouts[0].workouts;
        // Records are packed from the start of storage, whatever addresses they had when read.
        quint32 address = storageBase;
        for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
            QuilletWorkout* workout = list.at(i);
            // Deleted workouts get neither an entry nor storage, so the rewrite compacts both.
            if (workout->deleted)
                continue;
            workout->userNumber = 1;
            ensureSize(table, entryOffset + kAccessEntrySize);
            auto* entry = at<LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T>(table, entryOffset);
            // The entry read in is copied, and only address, sequence and CRC are replaced. The
            // record size stays the one read, so the workout must produce exactly that many bytes.
            std::memcpy(entry, workout->accessTableEntry, kAccessEntrySize);
            entry->address = address;
            entry->sequence = static_cast<UINT16_T>(sequence);
            // The CRC is taken with the status byte as 0xFF, so the monitor can mark the entry
            // deleted without touching it.
            unsigned char crcBytes[28];
            // A copy is hashed so the entry's own status byte is left as it was; the 28 bytes are
            // hashed as seven words.
            std::memcpy(crcBytes, entry, sizeof crcBytes);
            crcBytes[0] = 0xFF;
            entry->crc = crc32OfWords(crcBytes, 7);
            const unsigned int expected = entry->recordSize;

            const unsigned int recordOffset = address - storageBase;
            // Room for at least the header; the workout's getData takes the record's end offset
            // from here.
            if (static_cast<unsigned int>(storage.size()) < recordOffset + kKelm5LogHeaderSize)
                storage.resize(recordOffset + kKelm5LogHeaderSize);
            const unsigned int next = workout->getData(
                reinterpret_cast<LOGMAP_LOGHEADER_Kelm5_STRUCT_T*>(storage.data() + recordOffset), image,
                recordOffset);
            // Returning here leaves the table and storage holding whatever was written so far.
            if (next - recordOffset != expected) {
                qDebug() << "** Workout logsize mismatch with access table **";
                return false;
            }
            // The storage may have moved while the workout grew it.
            at<LOGMAP_LOGHEADER_Kelm5_STRUCT_T>(storage, recordOffset)->previous = previous;
            previous = address;
            lastEntryOffset = entryOffset;
            lastRecordOffset = recordOffset;
            storageEnd = next;
            ++sequence;
            entryOffset += kAccessEntrySize;
            // next is the record's end offset, so the following record starts right behind it.
            address = storageBase + next;
        }
        auto* dynRecord = reinterpret_cast<unsigned char*>(image->userDynamic.data()) + dynOffset;
        auto* dyn = reinterpret_cast<LOGMAP_DYNAMICUSERINFO_STRUCT_T*>(dynRecord);
        // With no workout written, chainStart keeps the value the dynamic model just wrote.
        if (previous != kNoRecord)
            dyn->chainStart = previous;
        // The checksum covers the copy from byte 2, then the copy is repeated twice, giving three
        // identical copies.
        dyn->checksum = byteSum(dynRecord + 2, kDynamicUserCopySize - 2);
        std::memcpy(dynRecord + kDynamicUserCopySize, dynRecord, kDynamicUserCopySize);
        std::memcpy(dynRecord + 2 * kDynamicUserCopySize, dynRecord, kDynamicUserCopySize);
    }

    // An all-0xFF entry closes the table, and the resize drops any older entries behind it; two
    // written entries leave a table three entries long.
    ensureSize(table, entryOffset + kAccessEntrySize);
    std::memset(table.data() + entryOffset, 0xFF, kAccessEntrySize);
    table.resize(entryOffset + kAccessEntrySize);
    // Cut to the packed end, which is 0 when no workout was written or no user is valid.
    storage.resize(storageEnd);

    QByteArray& pointers = image->logStrokeInfo;
    ensureSize(pointers, kLogStrokeInfoSize);
    // Next free entry, last entry, storage end and last record become device addresses by adding
    // their bases. Both stroke pointer pairs are reset to their bases.
    setWordAt(pointers, 1, entryOffset + accessBase);
    setWordAt(pointers, 2, lastEntryOffset + accessBase);
    setWordAt(pointers, 3, storageEnd + storageBase);
    setWordAt(pointers, 4, lastRecordOffset + storageBase);
    setWordAt(pointers, 5, strokeTableBase);
    setWordAt(pointers, 6, strokeTableBase);
    setWordAt(pointers, 7, strokeStorageBase);
    setWordAt(pointers, 8, strokeStorageBase);
    // The next sequence number to use, one past the last entry's.
    qToLittleEndian<quint16>(static_cast<quint16>(sequence), pointers.data() + 36);
    // Written last, because the eleven words from byte 4 include the sequence at byte 36.
    setWordAt(pointers, 0, crc32OfWords(pointers.constData() + 4, 11));
    return true;
}

unsigned int LogBook::getLogDataUsed()
{
    // Counts the bytes of the non-deleted workouts, as for a card.
    return Quillet::getLogDataUsed();
}

unsigned int LogBook::getTotalBytesUsed()
{
    // Adds the same fixed offset as the card container.
    return getLogDataUsed() + kLogDataOffset;
}

unsigned int LogBook::getLogDataPercentUsed()
{
    return percentOf(getLogDataUsed());
}

QString LogBook::getCustomInfoString()
{
    QString text = QStringLiteral("\nCustom Workout Definition Data\n");
    // Only user 0 is listed; with no name, just the heading is returned.
    if (staticInfo[0].name.isEmpty())
        return text;
    text += QStringLiteral("\nUser: ") + staticInfo[0].name;
    for (int k = 0; k < kCustomWorkouts; ++k)
        text += QStringLiteral("\n  Workout# ") + QString::number(k + 1) + QStringLiteral(" - ") +
                customWorkouts[0][k].workoutNameKelm5();
    return text;
}
