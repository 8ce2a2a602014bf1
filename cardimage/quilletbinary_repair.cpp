// The automatic repair of a card image and the dynamic user records that follow from the chains.

#include "quilletbinary.h"

#include "cardbytes.h"
#include "cardlog.h"
#include "layoutsums.h"

#include <algorithm>

using namespace CardBytes;
using namespace CardLayouts;

namespace {

// A slot counts as defined when the low nibble of the first byte of its static area is 1; each
// loop over slots 1 to 5 in this file skips the rest.
bool slotDefined(const UINT8_T* image, unsigned slot)
{
    return (image[staticOffset(slot)] & 0x0F) == 1;
}

// What a counted record adds to the totals (host order, the record lies wholly inside the image).
struct RecordTotals
{
    UINT32_T distance = 0, time = 0, restDistance = 0;
};

// Only the chain walk calls this, after wholeInside has checked the record's size against end, so
// the offsets read here stay inside the image.
RecordTotals totalsOf(const UINT8_T* r, UINT8_T mask)
{
    RecordTotals t;
    const unsigned type = r[1] & 15;
    // The interval count is byte 13 with intervalCountMask applied; it scales the per-interval
    // fields and bounds the loop over variable intervals.
    const unsigned n = r[13] & mask;
    if (type <= 5 || type == 10 || type == 11) {
        t.distance = get16(r + 18);
        t.time = get32(r + 14);
    } else if (type == 6 || type == 7 || type == 12) {
        // For types 6, 7 and 12, a byte 13 below 0x40 makes the 16-bit field at 14 a per-interval
        // time, so a count of 3 and a stored 500 give a time of 1500; otherwise it is a
        // per-interval distance and the 32-bit field at 18 is the time.
        if (r[13] < 0x40) {
            t.distance = get32(r + 18);
            t.time = UINT32_T(get16(r + 14)) * n;
        } else {
            t.distance = UINT32_T(get16(r + 14)) * n;
            t.time = get32(r + 18);
        }
        t.restDistance = get16(r + 22);
    } else {
        // Types 8 and 9 reach here, since the walk stops on types above 12: each variable interval
        // is a 16-byte entry from offset 22, and the 16-bit field 14 bytes into it is summed as
        // rest distance.
        t.distance = get32(r + 18);
        t.time = get32(r + 14);
        for (unsigned i = 0; i < n; ++i)
            t.restDistance += get16(r + 22 + 16 * i + 14);
    }
    return t;
}

} // namespace

// Recomputes the expected dynamic record of each defined slot into computedDynamic and returns
// whether all stored copies match. It also writes to the image: undefined slots get 0xFF, and byte
// 2 of the first copy is set to 2.
bool QuilletBinary::validate_dynamic_user_info(UINT8_T* image, UINT32_T end)
{
    // Cleared first, so fields left unset when no live record is found compare as zero, and a
    // false return leaves no stale rows.
    std::memset(computedDynamic, 0, sizeof computedDynamic);
    if (!image || end < kLogDataOffset)
        return false;
    const UINT8_T mask = intervalCountMask();
    // A record the walk may read: its header, and when it is counted its whole body, inside `end`.
    auto headerInside = [&](UINT32_T a) { return a >= kLogDataOffset && a + 12 <= end; };
    // At least 22 bytes must be present before the size is asked for; a size of 0 means the record
    // could not be measured, which ends the walk.
    auto wholeInside = [&](UINT32_T a) {
        if (a + 22 > end)
            return false;
        const unsigned size = cardRecordSizeOf(image + a, mask, end - a);
        return size != 0 && a + size <= end;
    };

    // k counts only defined slots, so row k belongs to the k-th defined slot; the comparison loop
    // and fix_dynamic_user_info number rows the same way.
    int k = 0;
    for (unsigned slot = 1; slot <= 5; ++slot) {
        UINT8_T* first = image + dynamicOffset(slot);
        if (!slotDefined(image, slot)) {
            std::memset(first, 0xFF, 222);
            continue;
        }
        UINT8_T* rec = computedDynamic[k++];
        // Byte 2 is kept when its low nibble is 2; otherwise both the computed row and the first
        // stored copy are set to 2.
        if ((first[2] & 0x0F) == 2) {
            rec[2] = first[2];
        } else {
            rec[2] = 2;
            first[2] = 2;
        }
        rec[3] = first[3];
        // The chain start at 70 to 73 is taken from the first stored copy, so that copy always
        // matches there.
        std::memcpy(rec + 70, first + 70, 4);
        const UINT32_T start = get32(first + 70);

        UINT32_T a = 0;
        bool found = false;
        // A start beyond end is only logged, with the user name read from static offset 2, at most
        // 20 bytes. A start of 0 or exactly end also leaves found false, so the row holds only
        // bytes 2, 3, 70 to 73 and the checksum.
        if (start > end) {
            if (start == kNoRecord) {
                const char* name = reinterpret_cast<const char*>(image + staticOffset(slot) + 2);
                CardLog::line("** No workouts for user " +
                              QString::fromLatin1(name, int(qstrnlen(name, 20))));
            } else {
                CardLog::line("** Invalid workout address in dynamic info structure");
            }
        } else if (start != 0 && start != end) {
            a = start;
            // Skips leading records with bit 0x40 of byte 0 set by following the link at offset 8.
            // The step cap stops a link cycle, and a zero, out-of-range or self link ends the
            // search with found false.
            for (int steps = 0; steps < kRecordTableSize && headerInside(a); ++steps) {
                if (!(image[a] & 0x40)) {
                    found = true;
                    break;
                }
                const UINT32_T next = get32(image + a + 8);
                if (next == 0 || next > end || next == a)
                    break;
                a = next;
            }
        }
        if (found) {
            // The first live record's date is the reference: the year is in bits 9 and up, the
            // month in the low 4 bits.
            const UINT16_T latest = get16(image + a + 2);
            set16(rec + 20, latest);
            const int refYear = latest >> 9, refMonth = latest & 15;
            UINT32_T meters = 0, extra = 0, tenths = 0;
            UINT16_T count = 0;
            bool windowOpen = true;
            for (int steps = 0; steps < kRecordTableSize && headerInside(a); ++steps) {
                const UINT8_T* r = image + a;
                if ((r[1] & 15) > 12)
                    break;
                if (!(r[0] & 0x40)) {
                    // A live record whose body does not fit inside end stops the walk before it is
                    // counted.
                    if (!wholeInside(a))
                        break;
                    ++count;
                    const UINT16_T date = get16(r + 2);
                    const int month = date & 15;
                    // Example: reference year 20 month 3 and record year 19 month 5 give 12 - 2 =
                    // 10, which is inside the window; year 19 month 3 gives 12 and closes it. A
                    // date after the reference wraps to a large unsigned value and also closes it.
                    // Once closed, the window stays closed for the rest of the chain.
                    const UINT16_T monthsBack = UINT16_T(12 * (refYear - (date >> 9)) + (refMonth - month));
                    if (monthsBack >= 12)
                        windowOpen = false;
                    const RecordTotals t = totalsOf(r, mask);
                    meters += t.distance;
                    extra += t.restDistance;
                    tenths += t.time;
                    // The 12 month buckets hold distance/10 from offset 22 and time/100 from
                    // offset 46, two bytes each, clamped at 0xFFFF. The running totals above
                    // include every counted record, even when the window is closed.
                    if (windowOpen && month >= 1 && month <= 12) {
                        UINT8_T* d = rec + 22 + 2 * (month - 1);
                        UINT8_T* m = rec + 46 + 2 * (month - 1);
                        set16(d, UINT16_T(std::min<UINT32_T>(get16(d) + t.distance / 10, 0xFFFF)));
                        set16(m, UINT16_T(std::min<UINT32_T>(get16(m) + t.time / 100, 0xFFFF)));
                    }
                }
                const UINT32_T next = get32(r + 8);
                // A link beyond end or to itself marks the last record, whose date goes to offset
                // 18; a zero link ends the walk without setting it.
                if (next > end || next == a) {
                    set16(rec + 18, get16(r + 2));
                    break;
                }
                if (next == 0)
                    break;
                a = next;
            }
            set32(rec + 4, meters);
            set32(rec + 8, extra);
            set32(rec + 12, tenths);
            set16(rec + 16, count);
        }
        // The checksum covers every byte after the 2-byte sum and is written for each defined
        // slot, whether or not a record was found.
        set16(rec, CardLayouts::byteSum(rec + 2, kDynamicCopySize - 2));
    }

    bool equal = true;
    k = 0;
    // Each defined slot stores three consecutive copies of kDynamicCopySize bytes, and all three
    // must equal its computed row.
    for (unsigned slot = 1; slot <= 5; ++slot) {
        if (!slotDefined(image, slot))
            continue;
        const UINT8_T* stored = image + dynamicOffset(slot);
        for (int c = 0; c < 3; ++c)
            equal = equal &&
                    std::memcmp(stored + kDynamicCopySize * c, computedDynamic[k], kDynamicCopySize) == 0;
        ++k;
    }
    return equal;
}

// Rewrites all three copies of each defined slot from the computed rows; the result of the
// validation is ignored, because only its rows are needed.
void QuilletBinary::fix_dynamic_user_info(UINT8_T* image, UINT32_T end)
{
    if (!image || end < kLogDataOffset)
        return;
    validate_dynamic_user_info(image, end);
    int k = 0;
    for (unsigned slot = 1; slot <= 5; ++slot) {
        UINT8_T* d = image + dynamicOffset(slot);
        if (!slotDefined(image, slot)) {
            std::memset(d, 0xFF, 222);
            continue;
        }
        for (int c = 0; c < 3; ++c)
            std::memcpy(d + kDynamicCopySize * c, computedDynamic[k], kDynamicCopySize);
        ++k;
    }
}

// Sorts keys[first..last], both ends included, and moves each refs entry with its key so the
// arrays stay paired; a nonzero descending picks the largest first. With strict comparisons the
// earliest of equal keys is picked, but later swaps can still reorder equal keys.
void QuilletBinary::selection_sort(UINT32_T* keys, LOGDATA_MAP_STRUCT** refs, UINT16_T first, UINT16_T last,
                                   UINT8_T descending)
{
    for (int i = first; i < last; ++i) {
        int pick = i;
        for (int j = i + 1; j <= last; ++j) {
            if (descending ? keys[j] > keys[pick] : keys[j] < keys[pick])
                pick = j;
        }
        std::swap(keys[i], keys[pick]);
        std::swap(refs[i], refs[pick]);
    }
}

// Groups the first count entries by owner and sorts each user by sortKey, ascending. On success it
// replaces the table with the entries placed back to back from start, users 1 to 5 in turn; on any
// failure the table is left untouched.
bool QuilletBinary::sort_workouts(LOGDATA_MAP_STRUCT* table, UINT16_T count, UINT32_T start,
                                  USER_WORKOUTS_MAP_STRUCT* users, bool relink)
{
    if (!table || !users)
        return false;
    if (count > kRecordTableSize)
        count = kRecordTableSize;
    // The lists in users point into sortCopy, so they stay valid while table is overwritten, until
    // sortCopy is assigned again.
    sortCopy.assign(table, table + kRecordTableSize);
    CardLog::line(QString(",UI-DEBUG,------ Sorting %1 Workouts ------").arg(count));
    for (int u = 0; u < 6; ++u)
        users[u].count = 0;

    bool failed = false;
    UINT16_T deleted = 0;
    for (UINT16_T i = 0; i < count; ++i) {
        LOGDATA_MAP_STRUCT* e = &sortCopy[i];
        if (e->owner > 5) {
            CardLog::line(QString("**Invalid User Number %1").arg(e->owner));
            failed = true;
            break;
        }
        // An ownerless deleted record with no links in either direction is dropped here; other
        // ownerless records go under user 0 and are judged below.
        if (e->owner == 0) {
            if (e->deleted && e->linkedFrom == 0 && e->link == kNoRecord) {
                ++deleted;
                continue;
            }
            CardLog::line("Undefined user at workout address 0x" + hex(e->address));
        }
        users[e->owner].entries[users[e->owner].count++] = e;
    }
    if (deleted)
        CardLog::line(QString("%1 deleted workouts to remove").arg(deleted));
    // Deleted entries under user 0 count as removed, and any live one fails the sort.
    for (int i = 0; i < users[0].count; ++i) {
        if (users[0].entries[i]->deleted) {
            ++deleted;
        } else {
            CardLog::line("**Invalid User Number on a valid workout at 0x" +
                          hex(users[0].entries[i]->address));
            failed = true;
        }
    }
    users[0].count = 0;
    if (failed)
        return false;

    std::vector<UINT32_T> keys(kRecordTableSize);
    for (int u = 1; u <= 5; ++u) {
        if (users[u].count < 2)
            continue;
        for (int i = 0; i < users[u].count; ++i)
            keys[size_t(i)] = users[u].entries[i]->sortKey;
        selection_sort(keys.data(), users[u].entries, 0, UINT16_T(users[u].count - 1), 0);
    }

    // With relink, addresses run on from start by each size, and each entry links to the one
    // placed before it for the same user. Example: from 0x1000, sizes 40 and 60 give 0x1000 with
    // link kNoRecord and 0x1028 with link 0x1000, and the first entry's linkedFrom becomes 0x1028.
    std::vector<LOGDATA_MAP_STRUCT> fresh(kRecordTableSize, LOGDATA_MAP_STRUCT{});
    UINT16_T placed = 0;
    UINT32_T running = start;
    for (int u = 1; u <= 5; ++u) {
        UINT32_T previous = kNoRecord;
        for (int i = 0; i < users[u].count; ++i) {
            LOGDATA_MAP_STRUCT e = *users[u].entries[i];
            if (relink) {
                e.address = running;
                e.link = previous;
                e.linkedFrom = kNoRecord;
            }
            if (i > 0)
                fresh[placed - 1].linkedFrom = running;
            e.inChain = 0;
            fresh[placed++] = e;
            previous = e.address;
            running += e.size;
        }
    }
    // Every entry not counted as deleted must have been placed; otherwise the table is not
    // replaced.
    if (placed != UINT16_T(count - deleted)) {
        CardLog::line("**All of the workouts were not sorted");
        return false;
    }
    std::copy(fresh.begin(), fresh.end(), table);
    return true;
}

bool QuilletBinary::fix_quillet_data()
{
    // A card with more records than the table holds would lose the ones beyond it.
    if (cardBytes.size() < qsizetype(kLogDataOffset) || inCardByteOrder || tableOverflow)
        return false;
    UINT8_T* img = reinterpret_cast<UINT8_T*>(cardBytes.data());
    auto users = std::make_unique<USER_WORKOUTS_MAP_STRUCT[]>(6);
    if (userCount == 0)
        return false;
    if (tableEntries == 0)
        return true;
    const UINT32_T size = UINT32_T(cardBytes.size());
    const UINT32_T start = cardOutputPointer(img);
    if (start < kLogDataOffset || start > size)
        return false;
    // Records are read from the unchanged image and written into this copy, so a record moved over
    // bytes that another record still occupies cannot spoil that record before it is read.
    QByteArray work = cardBytes;
    UINT8_T* out = reinterpret_cast<UINT8_T*>(work.data());
    if (!sort_workouts(recordTable.data(), tableEntries, start, users.get(), true))
        return false;

    // Copy the records into their new places; the record table follows what was copied.
    UINT32_T running = start;
    UINT16_T kept = 0; // entries that describe a copied record
    chainTailCount = 0;
    int k = 0;
    // k counts defined slots, so users[k] matches the owner numbering MapQuilletDataPCToKelm3
    // gives, 1 up in defined-slot order.
    for (unsigned slot = 1; slot <= 5; ++slot) {
        if (!slotDefined(img, slot))
            continue;
        ++k;
        UINT32_T previous = kNoRecord;
        int previousIndex = -1;
        const USER_WORKOUTS_MAP_STRUCT& list = users[size_t(k)];
        for (int i = 0; i < list.count; ++i) {
            const LOGDATA_MAP_STRUCT* old = list.entries[i];
            const UINT32_T from = old->address;
            const UINT32_T length = old->size;
            // A record must come whole from inside the image and go whole into it.
            if (from >= size || length < 12 || from + length > size || running + length > size)
                continue;
            std::memcpy(out + running, img + from, length);
            // Each copy links to the previously copied record, or to kNoRecord for the first, so
            // the last record copied heads the chain.
            set32(out + running + 8, previous);
            LOGDATA_MAP_STRUCT e = *old;
            e.address = running;
            e.link = previous;
            e.linkedFrom = kNoRecord;
            e.inChain = 0;
            // A user's first copied record has no predecessor; its table index goes into
            // chainTails while there is room.
            if (previousIndex >= 0)
                recordTable[size_t(previousIndex)].linkedFrom = running;
            else if (chainTailCount < kChainTailCapacity)
                chainTails[chainTailCount++] = kept;
            recordTable[kept] = e;
            previousIndex = kept++;
            previous = running;
            running += length;
        }
        // All three copies take the last copied address as the chain start, or kNoRecord when the
        // user kept no record.
        for (int c = 0; c < 3; ++c)
            set32(out + dynamicOffset(slot) + 70 + kDynamicCopySize * c, previous);
    }
    for (int i = kept; i < kRecordTableSize; ++i)
        recordTable[size_t(i)] = LOGDATA_MAP_STRUCT{};
    tableEntries = kept;
    tableUsed = kept;

    // Each of the three 16-byte info copies gets the end of data at 8, the start at 12 and a sum
    // over bytes 2 to 15 at 0.
    for (int c = 0; c < 3; ++c) {
        UINT8_T* info = out + 16 * c;
        set32(info + 8, running);
        set32(info + 12, start);
        set16(info, CardLayouts::byteSum(info + 2, 14));
    }
    std::fill(out + running, out + size, UINT8_T(0xFF));
    cardBytes = work;
    fix_dynamic_user_info(reinterpret_cast<UINT8_T*>(cardBytes.data()), std::min(usedSize, size));
    return true;
}

// Removes chainTails[index] by shifting the later entries down, and returns how many remaining
// tails point to an ownerless record; an index out of range changes nothing and returns 0.
UINT16_T QuilletBinary::DeleteWorkoutChain(UINT16_T index)
{
    if (index >= chainTailCount)
        return 0;
    for (int k = index; k + 1 < chainTailCount; ++k)
        chainTails[size_t(k)] = chainTails[size_t(k + 1)];
    --chainTailCount;
    UINT16_T unowned = 0;
    for (int k = 0; k < chainTailCount; ++k)
        if (recordTable[chainTails[size_t(k)]].owner == 0)
            ++unowned;
    return unowned;
}
