// Reading a card image: the walks that check it, the choice of repair, and the model.

#include "quilletbinary.h"

#include "apppaths.h"
#include "cardbytes.h"
#include "cardlog.h"
#include "clock.h"
#include "layoutsums.h"
#include "quillet.h"
#include "quilletworkout.h"
#include "repairchooser.h"

using namespace CardBytes;
using namespace CardLayouts;

// Throws away the old model and builds an empty one, then runs the reading pass over the image. It
// then takes one of four courses: accept the image as it is, repair it without asking, repair it
// only if the user agrees, or keep the model for viewing only. The answer is true only when the
// model is loaded and the image is either clean or repaired.
bool QuilletBinary::expandKelm3Data()
{
    // A read that stops early therefore leaves a new model that is marked as not loaded, and never
    // the model of an earlier image.
    deleteQuillet();
    quillet = new Quillet();
    quillet->dataLoaded = false;

    // A second read of an image that is still in host order would swap it twice.
    if (!inCardByteOrder && bigEndian)
        MapQuilletDataPCToKelm3();

    // The fixed area is checked before any walk uses its pointers. A failure here means there is
    // no model at all.
    if (!validateAndRepairCard()) {
        quillet->dataLoaded = false;
        return false;
    }
    // Every address the walks follow is bounded by this size, which is the whole image as loaded.
    usedSize = UINT32_T(cardBytes.size());
    const bool passed = mapQuilletDataKelm3ToPC();
    // prepareWalk is the only step that clears inCardByteOrder. If the flag is still set, or the
    // image is too short, no phase ran and nothing is in host order.
    if (usedSize < kLogDataOffset || inCardByteOrder) {
        // Nothing was walked: there is no fixed area in host order to build a model from.
        quillet->dataLoaded = false;
        return false;
    }

    // result says whether the image may be written back. unrepaired overrides it in both the
    // answer and dataLoaded.
    bool result = false;
    // A repair that the user refused or that failed leaves the model for viewing only: writing it
    // back would drop the records that the repair was meant to keep.
    bool unrepaired = false;

    // A successful fix_quillet_data changes the image, so the image must be rewritten. A failed
    // one leaves the model for viewing only.
    auto autoRepair = [&]() {
        if (fix_quillet_data()) {
            rewriteNeeded = true;
            result = true;
        } else {
            unrepaired = true;
        }
    };
    // The user is asked through the installed chooser: the repair dialogs in the program.
    RepairChooser& chooser = RepairChooser::instance();
    // The advanced repair runs only with the user's consent. Declining counts the same as a failed
    // repair.
    auto manualRepair = [&]() {
        if (chooser.askAdvancedRepair(*this))
            autoRepair();
        else
            unrepaired = true;
    };
    // Returns at once when no invalid date was found, so the branches below may call it without
    // checking first.
    auto dateRepair = [&]() {
        if (!invalidWorkoutDates)
            return;
        if (chooser.askDateRepair(*this))
            autoRepair();
        else
            unrepaired = true;
    };

    // The branches are tried in order and only the first match acts. For example, invalid dates
    // alone go to dateRepair; a nameless user plus orphans leads to asking for names, then
    // manualRepair, then dateRepair; orphans with all names present lead to manualRepair and then
    // dateRepair.
    if (passed) {
        // The future-date warning does not make a clean pass unclean. The flag is cleared
        // afterwards, so logDataStatusString no longer lists it.
        if (dateInFuture) {
            chooser.tell(
                AppPaths::programTitle(),
                tr("<html><body>One or more workouts appear to be in the future.<br>If the clock in your "
                   "computer is correct,<br>please check the Kelm3's or Kelm4's that you use to ensure their "
                   "date and time is set correctly.<br>You cannot edit the date and time on any "
                   "workouts<br>but you can use the Kelm3 or Kelm4 to delete the 'future' "
                   "workouts.</body></html>"));
            dateInFuture = false;
        }
        result = true;
    } else if (tableOverflow) {
        // More records than the table holds: no repair could keep them all.
        unrepaired = true;
    } else if (!orphanRecords && !namelessUserFound && !invalidWorkoutDates) {
        // Faults such as corrupted records, wrong record pointers or wrong dynamic totals are
        // repaired without asking, because nothing the user chooses could change that repair.
        autoRepair();
    } else if (!orphanRecords && !namelessUserFound) {
        // Reaching here means invalid dates were found but no orphans and no nameless user, so the
        // user decides whether to repair.
        dateRepair();
    } else if (namelessUserFound) {
        // The names are asked for and written before any repair runs. Refusing makes the model
        // view-only, but the orphan and date questions are still asked.
        if (chooser.askUserNames(*this)) {
            rewriteNeeded = true;
            result = true;
            setUserNames();
        } else {
            result = false;
            unrepaired = true;
        }
        // Orphans still need the user's consent even after the names have been supplied.
        if (orphanRecords)
            manualRepair();
        dateRepair();
    } else {
        // result starts false here; only an accepted and successful repair inside manualRepair
        // sets it to true.
        result = false;
        manualRepair();
        dateRepair();
    }

    // walkForward built corruptedWorkout from the header of the record whose body identifier did
    // not match its type. Its date and type name that record in the message.
    if (!passed && corruptedRecordIdentifier && corruptedWorkout) {
        chooser.tell(AppPaths::programTitle(),
                     tr("This workout is corrupted and cannot be recovered.  It is being deleted.<br>%1 %2")
                         .arg(corruptedWorkout->dateTime.toString("MM/dd/yyyy hh:mm "),
                              corruptedWorkout->getWorkoutType()));
    }

    // An overflowed card is neither repaired nor rewritten. Its users' newer chains are converted
    // here only so the model can show them.
    if (tableOverflow)
        convertChainsBeyondTable();
    // The model is filled only after every conversion has finished, so it reads the tables and the
    // image in host order.
    quillet->setData(this);
    // false marks the model as view-only, so it is not written back.
    quillet->dataLoaded = !unrepaired;
    return result && !unrepaired;
}

// count is the next free index. At 4096 entries the record is not converted, and the overflow
// marks the card as unfit for repair or rewriting.
bool QuilletBinary::tableFull(UINT16_T count)
{
    if (count < kRecordTableSize)
        return false;
    CardLog::line("** Too many workout records for the record table");
    corruptedRecords = true;
    tableOverflow = true;
    return true;
}

// A record found by either test is already in host order and must not be swapped again.
bool QuilletBinary::recordConverted(unsigned int address) const
{
    return log_entry_found(address, nullptr) || convertedBeyondTable.contains(address);
}

// On a card with more records than the record table, the walks stopped converting where the table
// was full, and the users' newest records lie beyond it. For viewing, every user's chain is
// converted as far as the model follows it; a record that cannot be converted ends the chain and
// is left out of the model, with a line in the log.
void QuilletBinary::convertChainsBeyondTable()
{
    // The walk is bounded by both the walked size and the bytes actually held.
    const UINT32_T size = std::min<UINT32_T>(usedSize, UINT32_T(cardBytes.size()));
    // The user slots and chain starts can be read only from a fixed area that is in host order.
    if (size < kLogDataOffset || inCardByteOrder)
        return;
    UINT8_T* img = reinterpret_cast<UINT8_T*>(cardBytes.data());
    for (unsigned slot = 1; slot <= kUserSlots; ++slot) {
        // A low nibble of 1 marks a defined user slot, the same test walkUserChains uses.
        if ((img[staticOffset(slot)] & 0x0F) != 1)
            continue;
        // Chain addresses are 24-bit, so the mask keeps only those bits of the stored start.
        UINT32_T a = get32(img + dynamicOffset(slot) + kDynamicChainStartOffset) & kAddressMask;
        QSet<UINT32_T> visited;
        // The visited set and the link limit stop a chain that loops back on itself.
        for (unsigned links = 0; links < kMaxChainLinks; ++links) {
            // A zero address ends the chain. A record whose header would run past the image is not
            // read.
            if (a == 0 || a >= size || a + kCardLogHeaderSize > size || visited.contains(a))
                break;
            visited.insert(a);
            UINT8_T* r = img + a;
            // Records already converted by the walks, or earlier in this loop for another user,
            // are skipped so they are not swapped a second time.
            if (!recordConverted(a)) {
                const UINT16_T recordSize =
                    isWorkoutRecord(r) ? endianSwapLogdataRecord(r, r[1] & 15, a, true) : UINT16_T(0);
                if (recordSize == 0 || recordSize == 0xFFFF) {
                    CardLog::line("** Workout at 0x" + hex(a) + " left out: it could not be converted");
                    break;
                }
                convertedBeyondTable.insert(a);
            }
            // The link is read after the conversion, so it is already in host order.
            a = get32(r + kLogHeaderLinkOffset) & kAddressMask;
        }
    }
}

// The walks call this after endianSwapLogdataRecord refused a record. It turns only the header
// words (offsets 2, 4 and 6) and the link into host order.
void QuilletBinary::swapLogHeader(UINT8_T* r)
{
    // When the card's fields are not big-endian they already match the host, so nothing is
    // swapped.
    if (!bigEndian)
        return;
    for (int o : {2, 4, 6})
        set16(r + o, qbswap(get16(r + o)));
    set32(r + kLogHeaderLinkOffset, qbswap(get32(r + kLogHeaderLinkOffset)));
}

bool QuilletBinary::mapQuilletDataKelm3ToPC()
{
    // Nothing is touched when the image is shorter than the fixed area, or when usedSize claims
    // more bytes than the image holds.
    if (usedSize < kLogDataOffset || UINT32_T(cardBytes.size()) < usedSize)
        return false;
    ReadWalk walk;
    walk.image = reinterpret_cast<UINT8_T*>(cardBytes.data());
    walk.used = usedSize;
    // Every phase runs, and each answers whether it found the image clean.
    bool clean = prepareWalk(walk);
    clean &= walkForward(walk);
    clean &= walkUserChains(walk);
    clean &= countRecords(walk);
    clean &= checkLinksAndOrphans(walk);
    clean &= checkDynamicUserRecords(walk);
    // The totals are recorded whether or not the pass was clean.
    sumTotals(walk);
    return clean;
}

// A. Preparation: the fixed area in host order, the findings and the tables cleared, the custom
// workouts checked.
bool QuilletBinary::prepareWalk(ReadWalk& walk)
{
    bool clean = true;
    logDataEnd = 0;
    // The fixed area is swapped only while it is still in card order. Clearing the flag below
    // makes a second read skip this step.
    if (bigEndian && inCardByteOrder)
        endian_swap_logheader_record(walk.image, 1);
    inCardByteOrder = false;
    totalWorkouts = deletedWorkoutCount = 0;
    tableEntries = 0;
    tableOverflow = false;
    convertedBeyondTable.clear();
    userCount = 0;
    clearFindings();
    recordTable.fill(LOGDATA_MAP_STRUCT{});
    // With tableUsed at 0, log_entry_found sees no entries until the walks add them.
    tableUsed = 0;
    chainTails.fill(0);
    chainTailCount = 0;
    // A true answer means the check changed the custom workouts in the image, so the image must be
    // written back.
    if (validateAndFixCustomWorkoutInfoData()) {
        rewriteNeeded = true;
        customWorkoutError = true;
        clean = false;
    }
    return clean;
}

// B. Forward walk from the output record pointer: each record is converted to host order and
// entered in the record table, in the order of the card.
bool QuilletBinary::walkForward(ReadWalk& walk)
{
    UINT8_T* img = walk.image;
    const UINT32_T used = walk.used;
    bool clean = true;
    // The output pointer should name the oldest record, the first table entry. Phase G later
    // checks that every copy of the pointer equals recordTable[0].address.
    UINT32_T start = cardOutputPointer(img);
    const UINT32_T inputPointer = cardInputPointer(img);
    // A pointer past the image makes start 0, which skips the forward walk, so only the chain walk
    // enters records.
    if (start > used)
        start = 0;
    CardLog::line("------ Log Data ------");
    CardLog::line("Forward check of Log Data starting at 0x" + hex(start));
    UINT16_T& n = walk.count;
    const QDateTime now = Clock::now();
    // Example: with the PC clock at 1 March 12:00, a workout dated after 11 March 12:00 counts as
    // being in the future.
    const QDateTime futureLimit = now.addDays(10);
    // A clock earlier than 2008 is taken as not set, and no future check is made.
    const bool clockSet = now.date().year() >= 2008;
    if (start != 0) {
        UINT32_T a = start;
        while (a < used) {
            // Records are packed back to back, so the walk ends at the first byte that is not a
            // workout identifier. Below the input pointer records should still follow, so stopping
            // there is logged.
            if (a + 2 <= used && !isWorkoutRecord(img + a)) {
                if (a < inputPointer)
                    CardLog::line("** Expected a workout at 0x" + hex(a));
                break;
            }
            if (a + kCardLogHeaderSize > used) {
                corruptedRecords = true;
                CardLog::line("Error - Workout log header past the end of memory");
                clean = false;
                break;
            }
            // Checked before the conversion, so that no record is swapped without a table entry to
            // show it was.
            if (tableFull(n)) {
                clean = false;
                break;
            }
            UINT8_T* r = img + a;
            const UINT8_T type = r[1] & 15;
            const UINT16_T size = endianSwapLogdataRecord(r, type, a, true);
            // 0xFFFF means the body identifier did not match the type, and 0 means the record does
            // not fit. Either way only the header is put into host order and the walk stops.
            if (size == 0xFFFF) {
                corruptedRecordIdentifier = true;
                corruptedWorkout.reset(new QuilletWorkout(reinterpret_cast<LOGMAP_LOGHEADER_STRUCT_T*>(r)));
                swapLogHeader(r);
                clean = false;
                break;
            }
            if (size == 0) {
                corruptedRecords = true;
                swapLogHeader(r);
                clean = false;
                break;
            }
            // Date and time are the words at offsets 2 and 4, in host order after the swap.
            const UINT16_T date = get16(r + 2), time = get16(r + 4);
            const QDateTime when = setWorkoutDateTime(date, time);
            if (clockSet && when.isValid() && when > futureLimit) {
                CardLog::line("** Date not in sync with PC date at 0x" + hex(a) + ", Workout date is " +
                              when.toString("MM/dd/yyyy hh:mm "));
                CardLog::line("   PC date is " + now.toString("MM/dd/yyyy hh:mm "));
                dateInFuture = true;
            }
            // An invalid date is logged; the future test above already skipped it.
            if (!when.isValid()) {
                CardLog::line("** Invalid date at 0x" + hex(a));
                invalidWorkoutDates = true;
                clean = false;
            }
            LOGDATA_MAP_STRUCT& e = recordTable[n];
            // Bit 6 of the identifier marks a deleted record, and a clear bit 7 sets statusClear.
            e.deleted = (r[0] & 0x40) ? 1 : 0;
            if (e.deleted)
                ++deletedWorkoutCount;
            e.statusClear = (r[0] & 0x80) ? 0 : 1;
            e.type = type;
            e.address = a;
            e.size = size;
            e.sortKey = get_workout_date_time(date, time);
            UINT32_T link = recordLink(r);
            // A self-link would make every chain walk loop, so it is cut both in the image and in
            // the table.
            if (link == a) {
                CardLog::line("** Workout pointing to itself");
                link = kNoRecord;
                cutRecordLink(r);
                corruptedRecords = true;
                rewriteNeeded = true;
                clean = false;
            }
            e.link = link;
            // n is shared with the chain walk, so entries the chain walk adds follow the forward
            // ones. tableUsed keeps this entry within reach of lookups.
            tableUsed = ++n;
            // Example: a record at 0x1000 of size 0x30 is followed by the next at 0x1030.
            a += size;
        }
    }
    walk.forwardCount = n;
    CardLog::line(QString("On first pass found %1 workouts").arg(n));
    if (deletedWorkoutCount)
        CardLog::line(QString("%1 are deleted").arg(deletedWorkoutCount));
    return clean;
}

// C. Chain walk, user by user: the users' names, and each defined user's chain from the newest
// workout.
bool QuilletBinary::walkUserChains(ReadWalk& walk)
{
    CardLog::line("Walk of the Log Data by user");
    bool clean = true;
    for (auto& name : userNames)
        name.clear();
    int& defined = walk.definedUsers;
    for (unsigned slot = 1; slot <= kUserSlots; ++slot) {
        const UINT8_T* s = walk.image + staticOffset(slot);
        if ((s[0] & 0x0F) != 1) {
            CardLog::line(QString("No user %1").arg(slot));
            continue;
        }
        const char* rawName = reinterpret_cast<const char*>(s + 2);
        const QString name = QString::fromLatin1(rawName, int(qstrnlen(rawName, 20)));
        // Names are stored by defined-user index, not by slot. Example: with only slots 1 and 3
        // defined, slot 3 gets defined 1 against slot-1 of 2, so it is reported as a user with no
        // name.
        userNames[defined] = name;
        if (int(slot) - 1 == defined && !name.isEmpty()) {
            CardLog::line(name + " has ID " + QString::number(get32(s + 22)));
        } else {
            CardLog::line("** Detected a user with no name");
            namelessUserFound = true;
            clean = false;
        }
        // Owner numbers are the defined index plus one, so owner 1 is userNames[0], which tailLine
        // depends on.
        ++defined;
        UINT8_T* dynamic = walk.image + dynamicOffset(slot);
        const UINT32_T start = chainStartOf(dynamic);
        // A user with no valid chain start has no workouts to walk.
        if (start == 0 || start >= walk.used)
            continue;
        clean &= walkUserChain(walk, dynamic, UINT8_T(defined));
    }
    return clean;
}

// One user's chain: claims its records for the user, enters records the forward walk missed, and
// cuts links that lead into another user's chain, back into this one or to the record itself.
bool QuilletBinary::walkUserChain(ReadWalk& walk, UINT8_T* dynamic, UINT8_T user)
{
    UINT8_T* img = walk.image;
    const UINT32_T used = walk.used;
    UINT16_T& n = walk.count;
    bool clean = true;
    const UINT32_T chainStart = chainStartOf(dynamic);
    UINT32_T a = chainStart;
    UINT32_T previous = 0;
    bool havePrevious = false;
    // Chains run from newest to oldest, so sort keys must not rise. Starting from the largest
    // value lets the first record pass. Example: keys 500, 400, 450 flag the 450.
    UINT32_T lastKey = 0xFFFFFFFF;
    auto sequenceCheck = [&](UINT32_T key) {
        if (key > lastKey) {
            CardLog::line("** Workout out of date sequence");
            workoutsOutOfOrder = true;
            clean = false;
        }
        lastKey = key;
    };
    // Cuts the link in the record that led here, so this user's chain ends just before the shared
    // record.
    auto cutPrevious = [&]() {
        if (havePrevious)
            cutRecordLink(img + previous);
    };
    // The limit of one table's worth of steps ends loops that the inChain tests miss.
    for (int steps = 0; steps < kRecordTableSize; ++steps) {
        if (a + 2 > used) {
            CardLog::line("Error - Workout log header past the end of memory");
            corruptedRecords = true;
            clean = false;
            break;
        }
        UINT8_T* r = img + a;
        if (!isWorkoutRecord(r)) {
            CardLog::line("** Invalid workout type at 0x" + hex(a));
            // The link that led here is the one that is wrong.
            if (havePrevious) {
                // Only the table's copy of the wrong link is cleared, so phase E treats the
                // previous record as a chain tail.
                UINT16_T p;
                if (log_entry_found(previous, &p))
                    recordTable[p].link = kNoRecord;
            }
            break;
        }
        UINT16_T index;
        // A chain record that the forward walk did not meet is converted and entered here, owned
        // by this user. Its absence from the forward walk marks the image as corrupted.
        if (!log_entry_found(a, &index)) {
            corruptedRecords = true;
            if (a + kCardLogHeaderSize > used) {
                CardLog::line("Error - Workout log header past the end of memory");
                clean = false;
                break;
            }
            if (tableFull(n)) {
                clean = false;
                break;
            }
            const UINT8_T type = r[1] & 15;
            const UINT16_T size = endianSwapLogdataRecord(r, type, a, true);
            LOGDATA_MAP_STRUCT& e = recordTable[n++];
            tableUsed = n;
            e.address = a;
            e.type = type;
            e.owner = user;
            e.statusClear = (r[0] & 0x80) ? 0 : 1;
            e.link = recordLink(r);
            e.sortKey = get_workout_date_time(get16(r + 2), get16(r + 4));
            e.inChain = 1;
            // An entry that could not be converted keeps size 0 in the table and ends this chain.
            if (size == 0 || size == 0xFFFF) {
                e.size = 0;
                clean = false;
                break;
            }
            e.size = size;
            if (r[0] & 0x40) {
                CardLog::line("** Deleted workout not found in first pass");
                e.deleted = 1;
                ++deletedWorkoutCount;
            } else {
                CardLog::line("** Workout not found in first pass");
            }
            sequenceCheck(e.sortKey);
            clean = false;
        } else {
            LOGDATA_MAP_STRUCT& e = recordTable[index];
            // A record already reached by two chains is left with no owner, and a third user's
            // chain is cut before it.
            if (e.claimedTwice) {
                CardLog::line("** Workout already claimed by another user");
                e.owner = 0;
                cutPrevious();
                rewriteNeeded = true;
                claimedByAnotherUser = true;
                clean = false;
                // The link into the record was cut: this user's chain ends here.
                break;
            }
            // A record first claimed by another user now has no owner. If this user's chain starts
            // at it, the chain start in the dynamic record is cut as well.
            if (e.owner != 0 && e.owner != user) {
                if (chainStart == a)
                    cutChainStart(dynamic);
                CardLog::line("** Workout already claimed by another user");
                e.owner = 0;
                e.claimedTwice = 1;
                cutPrevious();
                // When the other user had reached the record along their own chain, every older
                // record reached through table links also loses its owner, so phase E reports them
                // as orphans.
                if (e.inChain) {
                    e.inChain = 0;
                    CardLog::line("** Workout pointing to workout in someone else's chain");
                    cutRecordLink(r);
                    corruptedRecords = true;
                    UINT32_T next = e.link;
                    UINT16_T x;
                    for (int k = 0; k < kRecordTableSize && next < used && log_entry_found(next, &x); ++k) {
                        recordTable[x].inChain = 0;
                        recordTable[x].owner = 0;
                        next = recordTable[x].link;
                    }
                }
                rewriteNeeded = true;
                claimedByAnotherUser = true;
                clean = false;
            } else if (e.inChain) {
                CardLog::line("** Workout pointing to previous workout in same chain (recursive error)");
                cutRecordLink(r);
                rewriteNeeded = true;
                corruptedRecords = true;
                clean = false;
            } else {
                e.owner = user;
                e.inChain = 1;
            }
            sequenceCheck(e.sortKey);
        }
        const UINT32_T next = recordLink(r);
        // The link is read again from the image, so a cut made above is seen here.
        if (next == a) {
            CardLog::line("** Workout is pointing to itself");
            cutRecordLink(r);
            rewriteNeeded = true;
            corruptedRecords = true;
            clean = false;
            break;
        }
        // The chain start is re-read, because cutChainStart may have cleared it during this step.
        const UINT32_T start = chainStartOf(dynamic);
        if (next == 0 || next >= used || start == kNoRecord || start >= used)
            break;
        previous = a;
        havePrevious = true;
        a = next;
    }
    return clean;
}

// D. Counts: a record that only the chain walk met was missed by the forward walk.
bool QuilletBinary::countRecords(const ReadWalk& walk)
{
    bool clean = true;
    // The chain walk adds to the same count. Example: 40 entries forward and 42 in all means two
    // records only the chain walk met, and lastForwardIndex becomes 39.
    if (walk.forwardCount != walk.count) {
        CardLog::line("** Corrupted record(s) found");
        corruptedRecords = true;
        lastForwardIndex = walk.forwardCount ? UINT16_T(walk.forwardCount - 1) : 0;
        clean = false;
    } else {
        corruptedRecords = false;
    }
    if (tableOverflow) {
        corruptedRecords = true;
        clean = false;
    }
    return clean;
}

// E. Links and orphans: records without an owner, the chain tails, and links that name no record
// of the same owner; then F and G.
bool QuilletBinary::checkLinksAndOrphans(ReadWalk& walk)
{
    orphanRecords = false;
    chainTailCount = 0;
    const UINT16_T n = walk.count;
    // With no records there are no links, tails or pointers to check.
    if (n == 0) {
        cardInfoError = false;
        return true;
    }
    bool clean = true;
    UINT16_T highest = 0;
    auto tailLine = [&](const LOGDATA_MAP_STRUCT& e) {
        return e.owner ? "  " + userNames[e.owner - 1] + "'s workouts" : QString("  UNASSIGNED");
    };
    for (UINT16_T i = 0; i < n; ++i) {
        LOGDATA_MAP_STRUCT& e = recordTable[i];
        if (e.owner == 0) {
            CardLog::line("** Orphan record at 0x" + hex(e.address));
            orphanRecords = true;
            clean = false;
        }
        UINT16_T j = 0;
        // A link names a record only when that record is among the entries walked in this read.
        const bool names = e.link != 0 && log_entry_found(e.link, &j) && j < n;
        if (!names) {
            // A record whose link names nothing is the oldest record of its chain. At most 100
            // tails are kept.
            if (chainTailCount < kChainTailCapacity) {
                chainTails[chainTailCount++] = i;
                CardLog::line(tailLine(e));
            }
        } else if (recordTable[j].owner == e.owner && j != i && recordTable[j].linkedFrom == 0) {
            recordTable[j].linkedFrom = e.address;
            e.inChain = 1;
        } else {
            corruptedRecords = true;
            if (chainTailCount < kChainTailCapacity) {
                chainTails[chainTailCount++] = i;
                CardLog::line(tailLine(e));
            }
            e.link = 0;
            clean = false;
        }
        // The record at the highest address ends the log data, which phase G uses.
        if (e.address > recordTable[highest].address)
            highest = i;
    }
    dropDeletedOrphanChains();
    clean &= checkRecordPointers(walk, highest);
    return clean;
}

// F. Chains of deleted workouts without an owner are no loss: they are dropped.
void QuilletBinary::dropDeletedOrphanChains()
{
    // The number of visits is fixed at the start because removals shorten the list during the
    // loop.
    const int visits = chainTailCount;
    int pos = 0;
    for (int v = 0; v < visits && pos < chainTailCount; ++v) {
        const LOGDATA_MAP_STRUCT* x = &recordTable[chainTails[pos]];
        if (x->address == 0 || x->address == kNoRecord) {
            ++pos;
            continue;
        }
        bool allDeleted = true;
        // Follows linkedFrom from the tail toward newer records. The first record that is not
        // deleted keeps the chain, and the step limit lies beyond the table's size.
        for (int steps = 0; steps <= 4097; ++steps) {
            if (!x->deleted) {
                allDeleted = false;
                break;
            }
            UINT16_T k;
            if (x->linkedFrom == 0 || x->linkedFrom == kNoRecord || !log_entry_found(x->linkedFrom, &k))
                break;
            x = &recordTable[k];
        }
        if (!allDeleted) {
            ++pos;
            continue;
        }
        // Removing a tail shifts the later tails down, so pos already names the next one.
        for (int k = pos; k + 1 < chainTailCount; ++k)
            chainTails[k] = chainTails[k + 1];
        --chainTailCount;
        // orphanRecords is cleared only when none of the remaining tails lacks an owner.
        bool unowned = false;
        for (int k = 0; k < chainTailCount; ++k)
            unowned = unowned || recordTable[chainTails[k]].owner == 0;
        if (!unowned) {
            orphanRecords = false;
            CardLog::line("** Previous orphans eliminated - OK");
        }
    }
}

// G. Record pointers: every copy of the card information must point at the first record and just
// past the highest one.
bool QuilletBinary::checkRecordPointers(const ReadWalk& walk, UINT16_T highest)
{
    bool clean = true;
    cardInfoError = false;
    // Example: if the highest record is at 0x5000 with size 0x40, every input pointer must be
    // 0x5040.
    logDataEnd = recordTable[highest].address + recordTable[highest].size;
    // Each of the three card information copies is checked on its own and any mismatch is logged.
    for (unsigned c = 0; c < 3; ++c) {
        const UINT8_T* info = walk.image + kCardInfoOffset + kCardInfoSize * c;
        const UINT32_T in = cardInputPointer(info);
        const UINT32_T out = cardOutputPointer(info);
        if (in != logDataEnd) {
            CardLog::line("** Card input record pointer incorrect.  Is: 0x " + hex(in) + " Should be: 0x " +
                          hex(logDataEnd));
            cardInfoError = true;
            clean = false;
        }
        if (out != recordTable[0].address) {
            CardLog::line("** Card output record pointer incorrect.  Is: 0x " + hex(out) + " Should be: 0x " +
                          hex(recordTable[0].address));
            cardInfoError = true;
            clean = false;
        }
    }
    return clean;
}

// H. Dynamic user records: their totals must match the workouts.
bool QuilletBinary::checkDynamicUserRecords(const ReadWalk& walk)
{
    // A mismatch between the stored dynamic totals and the workouts only sets a finding here;
    // repair is chosen by expandKelm3Data.
    if (validate_dynamic_user_info(walk.image, walk.used))
        return true;
    CardLog::line("** Calculated data in dynamic user information structure doesn't match actual data.");
    dynamicInfoError = true;
    return false;
}

// I. Totals.
void QuilletBinary::sumTotals(const ReadWalk& walk)
{
    // Deleted records have table entries too, so totalWorkouts includes them, with
    // deletedWorkoutCount as the deleted part.
    totalWorkouts = walk.count;
    tableEntries = walk.count;
    userCount = UINT8_T(walk.definedUsers);
}

// Lists each finding of the last read, then the totals, the user names in defined-user order, and
// whether the image was changed.
QString QuilletBinary::logDataStatusString() const
{
    QString s;
    if (cardInfoError)
        s += " Card information error\n";
    if (dynamicInfoError)
        s += " Rorudur information error\n";
    if (customWorkoutError)
        s += " Custom workout information error\n";
    if (corruptedRecords)
        s += " Corrupted record(s)\n";
    if (orphanRecords)
        s += " Orphan record(s)\n";
    if (workoutsOutOfOrder)
        s += " Record(s) out of sequence\n";
    if (invalidWorkoutDates)
        s += " Invalid date(s)\n";
    if (dateInFuture)
        s += " Date(s) not in sync with PC clock)\n";
    if (corruptedRecordIdentifier)
        s += " Corrupted record identifier\n";
    s += QString("\nTotal workouts: %1\nDeleted workouts: %2\nUsers:")
             .arg(totalWorkouts)
             .arg(deletedWorkoutCount);
    // The limit of 5 keeps the loop inside userNames even if userCount holds more.
    for (int i = 0; i < userCount && i < 5; ++i)
        s += "\n" + userNames[i];
    if (rewriteNeeded)
        s += "\n\nBinary buffer was modified\n";
    return s;
}
