// Reading the logbook files: the checks of every file, the walk over the access table, the
// conversion of the records to host order, and the choice of repair.

#include "logbookbinary.h"

#include "cardbytes.h"
#include "cardlog.h"
#include "clock.h"
#include "layoutsums.h"
#include "logbook.h"

#include <QtEndian>

using namespace CardBytes;
using namespace CardLayouts;

// Resets every result of a previous read: the record table, the workout counts, all error flags
// and lastForwardIndex. A failed header check or a new read therefore starts from nothing.
// readStoppedEarly and rewriteNeeded are left to the callers, which set them themselves.
void LogBookBinary::clearReadState()
{
    recordTable.fill(LOGDATA_MAP_STRUCT{});
    totalWorkouts = 0;
    deletedWorkoutCount = 0;
    cardInfoError = corruptedRecords = orphanRecords = dynamicInfoError = customWorkoutError = false;
    claimedByAnotherUser = namelessUserFound = workoutsOutOfOrder = invalidWorkoutDates = false;
    dateInFuture = corruptedRecordIdentifier = false;
    lastForwardIndex = 0;
}

// Builds a fresh LogBook from the raw files, deleting the previous one first, so any pointer to
// the old logbook held elsewhere dangles after this call. Returns true when the read was sound, or
// when it failed but the automatic repair succeeded; in that case rewriteNeeded tells the caller
// that the files must be written back.
bool LogBookBinary::expandKelm5Data(bool fromMonitorMemory)
{
    delete logBook;
    logBook = new LogBook();
    logBook->dataLoaded = false;
    readStoppedEarly = false;
    rewriteNeeded = false;
    // usedSize keeps the storage size as loaded, before a repair may shrink logDataStorage.
    usedSize = UINT32_T(logDataStorage.size());

    // The device log header must be complete, and its word 0 must equal the CRC of the 31 words
    // that follow from byte 4; the region bases read later through headerWord come from this
    // header.
    if (deviceLogInfo.size() < qsizetype(kDeviceLogInfoSize) ||
        headerWord(0) != crc32OfWords(deviceLogInfo.constData() + 4, 31)) {
        clearReadState();
        readStoppedEarly = true;
        CardLog::line("**Error: Kelm5 Device Log Header is not valid.");
        return false;
    }

    // A false result covers both damage and deleted entries, because mapQuilletDataKelm5ToPC also
    // fails when the walk met any deleted entry.
    const bool ok = mapQuilletDataKelm5ToPC(fromMonitorMemory);
    if (!ok) {
        // A read that did not walk the whole access table knows too little to repair anything:
        // rebuilding from it would replace the logbook with a part of it.
        if (readStoppedEarly || !okToAutoRepair() || !fix_kelm5_logbook_data()) {
            // Nothing of a failed read may be written back, so nothing of it counts as changed.
            rewriteNeeded = false;
            return false;
        }
        rewriteNeeded = true;
    }
    // Only a sound or repaired read reaches here, so the logbook is given data only then; on
    // failure dataLoaded stays false.
    logBook->setData(static_cast<LogBookFileStore*>(this));
    logBook->dataLoaded = true;
    return true;
}

// Runs the checks in a fixed order: file sizes first, which also converts the header record; then
// stroke info and favourites for a logbook file only; then the static user and the access-table
// walk. The dynamic user record comes last and is recomputed from the storage the walk has
// converted. Returns false on any error, and also when the walk met deleted entries, so that the
// repair removes them.
bool LogBookBinary::mapQuilletDataKelm5ToPC(bool fromMonitorMemory)
{
    clearReadState();
    readStoppedEarly = false;
    // A size failure returns at once, because walking tables that may be short would read past
    // their ends.
    if (!checkFileSizes())
        return false;
    bool ok = true;
    if (!fromMonitorMemory)
        ok &= checkStrokeInfoAndFavorites();
    checkStaticUser();

    // An access-table address is accepted from storageBase up to, but not including, storageEnd.
    Kelm5Walk walk;
    walk.storageBase = headerWord(kDliStorageBase);
    walk.storageEnd = walk.storageBase + headerWord(kDliStorageSize);
    walk.now = Clock::now();
    // An early stop (an address outside the region, or a full record table) ends the read without
    // the summary; readStoppedEarly then keeps expandKelm5Data from repairing.
    if (!walkAccessTable(walk))
        return false;
    ok &= walk.ok;

    // Saved is walk.count minus walk.deleted, so entries with an erased status are in count but
    // not in deleted; for example, 40 walked with 3 deleted logs 37.
    CardLog::line(QString("SUMMARY: %1 Total Entries, %2 Deleted, %3 Corrupted (discarded), %4 Saved")
                      .arg(walk.entries)
                      .arg(walk.deleted)
                      .arg(walk.corrupted)
                      .arg(walk.count - walk.deleted));
    if (!validate_Kelm5_dynamic_user_info()) {
        CardLog::line("**Calculated data in dynamic user information structure doesn't match actual data**");
        dynamicInfoError = true;
        ok = false;
    }
    // The counts are narrowed to 16 bits; fix_kelm5_logbook_data later takes totalWorkouts as the
    // number of record-table entries to rebuild from.
    totalWorkouts = UINT16_T(walk.count);
    deletedWorkoutCount = UINT16_T(walk.deleted);
    return ok && walk.deleted == 0;
}

// Logs the text, marks the records corrupted and the read as stopped early, and returns false so
// that a check can end in a single return statement.
bool LogBookBinary::stopEarly(const QString& text)
{
    CardLog::line(text);
    corruptedRecords = true;
    readStoppedEarly = true;
    return false;
}

// Every record that is converted must lie whole inside its file, so the sizes are checked first;
// the user records and the favourites are converted to host order on the way.
bool LogBookBinary::checkFileSizes()
{
    if (deviceLogInfo.size() < qsizetype(kDeviceLogInfoSize))
        return stopEarly("**Error: Kelm5 Device Log Header is not valid.");
    if (userStatic.size() < qsizetype(kUserStaticFileSize))
        return stopEarly("** UserStatic.bin invalid");
    // The dynamic record is read at userDynamicOffset, so the file must hold a whole record from
    // there; the sum is done in 64 bits so that a large offset cannot wrap.
    if (quint64(userDynamicOffset) + kDynamicRecordSize > quint64(userDynamic.size()))
        return stopEarly("** UserDynamic.bin invalid");
    // A short favourites file is taken as erased memory behind what it holds.
    if (favorites.size() < qsizetype(kFavoritesSize))
        favorites.append(QByteArray(qsizetype(kFavoritesSize) - favorites.size(), '\xFF'));

    // The header record is converted only after the user files have passed and before the table
    // checks; a later failure leaves it converted.
    if (bigEndian)
        endian_swap_kelm5_logheader_record(0);

    if (logDataAccessTbl.size() < qsizetype(kAccessEntrySize))
        return stopEarly("** LogDataAccessTbl.bin invalid");
    if (logStrokeInfo.size() < qsizetype(kLogStrokeInfoSize))
        return stopEarly("** LogStrokeInfo.bin invalid");
    return true;
}

// A logbook file (not the monitor's memory): the stroke-info pointers must lie in their regions,
// and the favourites are checked and rebuilt where they are damaged.
bool LogBookBinary::checkStrokeInfoAndFavorites()
{
    bool ok = true;
    const quint64 storageBase = headerWord(kDliStorageBase);
    // pointer(i) reads the i-th little-endian 32-bit word of the stroke info; word 0 holds a CRC
    // of words 1 to 11.
    const auto pointer = [this](unsigned index) {
        // The size was checked before; checking it here too keeps the read visibly in bounds.
        const qsizetype at = qsizetype(4) * index;
        if (at + 4 > logStrokeInfo.size())
            return quint64(0);
        return quint64(qFromLittleEndian<quint32>(logStrokeInfo.constData() + at));
    };
    // Pointers are checked only when the CRC matches; a CRC failure skips them, but the favourites
    // are still checked below.
    if (pointer(0) != crc32OfWords(logStrokeInfo.constData() + 4, 11)) {
        CardLog::line("** LogStrokeInfo.bin invalid CRC");
        corruptedRecords = true;
        ok = false;
    } else {
        // A pointer is in its region when it lies between the base word and the base plus the
        // header word after it, both ends included; for base 0x1000 and size 0x200, 0x1200 passes
        // and 0x1201 fails.
        const auto inRegion = [this](quint64 value, unsigned baseWord) {
            const quint64 base = headerWord(baseWord);
            return value >= base && value <= base + headerWord(baseWord + 1);
        };
        struct Check
        {
            bool passed;
            const char* text;
        };
        // Every check is evaluated before any is logged, and each failing one logs its own line.
        // The fifth check rejects equal storage input and output pointers unless both sit at the
        // storage base.
        const Check checks[] = {
            {inRegion(pointer(1), kDliAccessBase),
             "** LogStrokeInfo.bin invalid logdata access table input pointer"},
            {inRegion(pointer(2), kDliAccessBase),
             "** LogStrokeInfo.bin invalid logdata access table output pointer"},
            {inRegion(pointer(3), kDliStorageBase),
             "** LogStrokeInfo.bin invalid logdata storage table input pointer"},
            {inRegion(pointer(4), kDliStorageBase),
             "** LogStrokeInfo.bin invalid logdata storage table output pointer"},
            {!(pointer(4) == pointer(3) && pointer(4) != storageBase),
             "** LogStrokeInfo.bin invalid logdata storage table output pointer equal to input pointer"},
            {inRegion(pointer(5), kDliStrokeTableBase),
             "** LogStrokeInfo.bin invalid strokedata access table input pointer"},
            {inRegion(pointer(6), kDliStrokeTableBase),
             "** LogStrokeInfo.bin invalid strokedata access table output pointer"},
            {inRegion(pointer(7), kDliStrokeStorageBase),
             "** LogStrokeInfo.bin invalid strokedata storage table input pointer"},
            {inRegion(pointer(8), kDliStrokeStorageBase),
             "** LogStrokeInfo.bin invalid strokedata storage table output pointer"},
        };
        for (const Check& check : checks) {
            if (!check.passed) {
                CardLog::line(check.text);
                corruptedRecords = true;
                ok = false;
            }
        }
    }
    // validateAndFixKelm5CustomWorkoutInfoData returns true when it changed the favourites. A
    // favourites repair therefore makes this read fail and sends expandKelm5Data into its repair
    // path.
    if (validateAndFixKelm5CustomWorkoutInfoData()) {
        customWorkoutError = true;
        rewriteNeeded = true;
        ok = false;
    }
    return ok;
}

void LogBookBinary::checkStaticUser()
{
    CardLog::line("------ Static User Info ------");
    // The user counts as defined when the low five bits of byte 0 are 17; the name is bytes 2 to
    // 21, cut at the first NUL.
    if ((UINT8_T(userStatic.at(0)) & 31) == 17) {
        const QByteArray area = userStatic.mid(2, 20);
        const qsizetype nul = area.indexOf('\0');
        CardLog::line("User: " + QString::fromLatin1(nul >= 0 ? area.left(nul) : area));
    } else {
        CardLog::line("**User not defined");
        cardInfoError = true;
    }
}

// The access table from its newest entry: each entry becomes a record-table entry, and each sound
// workout record is converted to host order. False when the walk had to stop early.
bool LogBookBinary::walkAccessTable(Kelm5Walk& walk)
{
    CardLog::line("------ Log Data ------");
    // Only whole entries are counted; a trailing partial entry is ignored.
    walk.entries = unsigned(logDataAccessTbl.size() / kAccessEntrySize);
    // The table is walked from its last entry to its first, so nextNewer holds the address left by
    // the entry handled before.
    for (int e = int(walk.entries) - 1; e >= 0; --e) {
        const unsigned o = unsigned(e) * kAccessEntrySize;
        UINT8_T* entry = reinterpret_cast<UINT8_T*>(logDataAccessTbl.data()) + o;
        const UINT8_T status = entry[0];
        const UINT8_T type = entry[1] & 31;
        const UINT32_T address = get32(entry + 16);
        // Each walked entry takes the next record-table slot in walk order, whatever its status. A
        // slot that no branch below fills keeps address 0 from clearReadState, and the repair
        // treats that as naming no record.
        LOGDATA_MAP_STRUCT& slot = recordTable[walk.count];
        slot.link = kNoRecord;
        slot.owner = 1;

        // 0xFF is an erased status: the slot is marked deleted but not counted in walk.deleted.
        if (status == 0xFF) {
            slot.deleted = 1;
            slot.owner = 0;
            walk.nextNewer = address;
        } else if ((status & 0x8F) != 0x80) {
            // Any other status whose bits under mask 0x8F are not 0x80 counts as deleted; these
            // make mapQuilletDataKelm5ToPC fail and so lead to repair.
            ++walk.deleted;
            CardLog::line("DELETED Workout Record Ptr " + hex(address) + " type " + hex(type) +
                          " record status " + hex(status) + "  Access table index " + hex(o));
            slot.deleted = 1;
            slot.owner = 0;
            walk.nextNewer = address;
        } else if (type > 12) {
            // A workout type above 12 is only logged: the slot keeps address 0, and the repair
            // leaves it out.
            CardLog::line("**invalid workout type**");
        } else if (address < walk.storageBase || address >= walk.storageEnd) {
            // An address outside the region ends the whole walk with readStoppedEarly set, which
            // bars the repair.
            CardLog::line("** logDataAccessTable->workout_record_ptr points to invalid address 0x" +
                          hex(address));
            corruptedRecords = true;
            readStoppedEarly = true;
            return false;
        } else {
            readWorkoutEntry(walk, entry, o, slot);
        }

        // The limit is checked after the count grows, so the walk stops as soon as the table is
        // full, even on the last entry.
        ++walk.count;
        if (walk.count >= unsigned(kRecordTableSize)) {
            CardLog::line("**Maximum workout limit reached**");
            readStoppedEarly = true;
            return false;
        }
    }
    return true;
}

// One live access-table entry whose record lies in the storage region: checks the record against
// the entry and the records met so far, converts it, and fills its record-table entry.
void LogBookBinary::readWorkoutEntry(Kelm5Walk& walk, UINT8_T* entry, unsigned o, LOGDATA_MAP_STRUCT& slot)
{
    const UINT8_T type = entry[1] & 31;
    const UINT32_T address = get32(entry + 16);
    // discard leaves the entry with status 0x7F and an all-ones address, so later passes skip it
    // and the read fails.
    const auto discard = [&]() {
        ++walk.corrupted;
        entry[0] = 0x7F;
        set32(entry + 16, 0xFFFFFFFF);
        walk.ok = false;
    };
    // nextNewer is taken before this address replaces it, so the overlap check compares against
    // the record walked just before.
    const UINT32_T newer = walk.nextNewer;
    walk.nextNewer = address;
    const unsigned off = unsigned(address - walk.storageBase);
    const UINT16_T sizeField = get16(entry + 24);
    // The size field must fit in storage from the record's offset before the record is touched;
    // offset 0x300 with size 0x80 needs at least 0x380 bytes.
    if (quint64(off) + sizeField > quint64(logDataStorage.size())) {
        CardLog::line("** workout points to invalid address 0x" + hex(address));
        corruptedRecords = true;
        CardLog::line("**corrupted record**");
        ++walk.corrupted;
        entry[0] = 0x7F;
        walk.ok = false;
        return;
    }
    UINT8_T* record = reinterpret_cast<UINT8_T*>(logDataStorage.data()) + off;
    // This is the record's own length, used only for the overlap check against the next newer
    // record; the slot's size comes from endianSwapKelm5LogdataRecord.
    const unsigned short size = getKelm5LogDataRecordSize(record, type, off);
    UINT16_T twin = 0;
    // Address 0 is never looked up. When log_entry_found reports the address with index twin, this
    // entry is marked deleted and takes its size from recordTable[twin], while that earlier slot
    // is left as it is.
    if (address != 0 && log_entry_found(address, &twin)) {
        slot.deleted = 1;
        slot.claimedTwice = 1;
        entry[0] = 0x7F;
        set32(entry + 16, 0xFFFFFFFF);
        corruptedRecords = true;
        slot.size = recordTable[twin].size;
        ++walk.deleted;
        CardLog::line("**multiple logdata access table entries pointing to the same workout**");
        walk.ok = false;
    } else if (newer != 0 && newer > address && quint64(address) + size > newer) {
        // Only a next newer record that lies above this one can be run into; one below it means
        // that the monitor's record ring wrapped between the two.
        CardLog::line("**Corrupted record - workout size puts it into the next workout's record**");
        ++walk.corrupted;
        entry[0] = 0x7F;
        walk.ok = false;
        return;
    } else if (walk.count > 0 && addressOverlapError(address, UINT16_T(walk.count))) {
        CardLog::line("**Corrupted record - workout address overlaps with other workout's record**");
        corruptedRecords = true;
        slot.size = 0;
        discard();
        return;
    } else {
        // Only a record that passed every check above is converted.
        slot.size = endianSwapKelm5LogdataRecord(record, type, off);
    }

    // The size, from conversion or from the twin, is judged here. 0xFFFF, or a value other than
    // the entry's size field, discards the entry; 0 marks it without clearing its address; only a
    // matching size fills the slot.
    const UINT16_T s = slot.size;
    if (s == 0xFFFF) {
        corruptedRecordIdentifier = true;
        slot.size = 0;
        discard();
    } else if (s == 0) {
        corruptedRecords = true;
        ++walk.corrupted;
        entry[0] = 0x7F;
        walk.ok = false;
    } else if (s != sizeField) {
        CardLog::line("**Workout size mismatch with access table**");
        corruptedRecords = true;
        slot.size = 0;
        discard();
    } else {
        auto* header = reinterpret_cast<LOGMAP_LOGHEADER_Kelm5_STRUCT_T*>(record);
        auto* tableEntry = reinterpret_cast<LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T*>(entry);
        // Only type 7 records are corrected, from the access-table entry; a correction is logged
        // and fails the read.
        if (fixKelm5WorkoutTime(header, tableEntry)) {
            CardLog::line("** Workout time mismatch between log data record and access table "
                          "record.  Fixed.");
            corruptedRecords = true;
            walk.ok = false;
        }
        const UINT16_T date = get16(record + 8);
        const UINT16_T time = get16(record + 10);
        const QDateTime when = setWorkoutDateTime(date, time);
        // A date later than now plus ten days is flagged but does not fail the read; the check is
        // skipped when the clock's year is before 2014. With now at noon on 1 March, a workout on
        // 12 March is flagged.
        if (when.isValid() && walk.now.addDays(10) < when && walk.now.date().year() >= 2014) {
            CardLog::line("** Date not in sync with PC date at 0x" + hex(o) + ", Workout date is " +
                          when.toString("MM/dd/yyyy hh:mm "));
            dateInFuture = true;
        }
        if (!when.isValid()) {
            CardLog::line("** Invalid date at 0x" + hex(o));
            invalidWorkoutDates = true;
            walk.ok = false;
        }
        // Only a slot that reaches here gets a type, address, offset and sort key; discarded ones
        // keep address 0.
        slot.type = type;
        slot.address = address;
        slot.accessOffset = o;
        slot.sortKey = get_workout_date_time(date, time);
    }
}
