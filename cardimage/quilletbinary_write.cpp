// Writing a card image from the model, and the byte-order conversion of the records.

#include "quilletbinary.h"

#include "cardbytes.h"
#include "cardlog.h"
#include "endianswap.h"
#include "quillet.h"
#include "quilletinformation.h"

#include <algorithm>

using namespace CardBytes;
using namespace CardLayouts;

namespace {

// Card workout bodies follow the 12-byte log header.
const WorkoutBodyForm kFixedBody{26, 12, 15, 6, 21, 4, "Fixed workout header", "Fixed workout data"};
// Each record family has its own body form; endianSwapLogdataRecord passes the matching one to
// checkWorkoutBody, which returns the size and entry count.
const WorkoutBodyForm kFixedIntervalBody{
    24, 12, 15, 8, 13, 6, "Fixed interval workout header", "Fixed interval log data"};
const WorkoutBodyForm kVariableIntervalBody{
    22, 12, 15, 10, 13, 16, "Variable interval workout header", "Variable interval log data"};

} // namespace

// Example: 8192 stays 8192, while 65536 or 0 give 32768.
UINT32_T QuilletBinary::rebuildCapacity(UINT32_T cardSize)
{
    // A card of unknown size is written as the 32 KB card that formatting makes.
    return cardSize == 0 ? 32768u : std::min<UINT32_T>(32768u, cardSize);
}

// Builds a fresh host-order image from the model and recomputes its dynamic info while the records
// are still in host order. Only then does it convert the image to card order and check the card
// info.
bool QuilletBinary::compressKelm3Data(Quillet* model)
{
    if (!model || !model->dataLoaded)
        return false;
    const UINT32_T capacity = rebuildCapacity(model->cardInfo.size());
    // This check runs before anything is overwritten, so a card that does not fit keeps its
    // current image.
    if (model->getTotalBytesUsed() > capacity) {
        CardLog::line("compressKelm3Data - Not enough room on card");
        return false;
    }
    cardBytes = QByteArray(int(capacity), char(0xFF));
    inCardByteOrder = false;
    usedSize = capacity;
    if (!model->getData(this)) {
        CardLog::line("compressKelm3Data - Error writing the workouts into the image");
        return false;
    }
    fix_dynamic_user_info(reinterpret_cast<UINT8_T*>(cardBytes.data()), capacity);
    if (!MapQuilletDataPCToKelm3()) {
        CardLog::line("compressKelm3Data - Error converting to Kelm3 format");
        return false;
    }
    if (!validateAndRepairCard()) {
        CardLog::line("compressKelm3Data - Error in card info structure");
        return false;
    }
    return true;
}

// On a big-endian host, swaps each reachable record to card order while it rebuilds the record
// table; otherwise it swaps no bytes and only sets the flag.
bool QuilletBinary::MapQuilletDataPCToKelm3()
{
    if (!bigEndian || inCardByteOrder) {
        inCardByteOrder = true;
        return true;
    }
    CardLog::line("-- Preparing to Write to Quillet --");
    // The table is rebuilt from scratch so that log_entry_found can tell which records were
    // already swapped, and none is swapped twice.
    recordTable.fill(LOGDATA_MAP_STRUCT{});
    tableUsed = 0;
    const UINT32_T used = std::min<UINT32_T>(usedSize, UINT32_T(cardBytes.size()));
    UINT8_T* img = reinterpret_cast<UINT8_T*>(cardBytes.data());
    bool result = true;
    UINT16_T n = 0;
    UINT16_T deleted = 0;

    // Appends an entry: deleted is bit 0x40 of byte 0, and statusClear is set when bit 0x80 is
    // clear.
    auto enter = [&](UINT8_T* r, UINT32_T a, UINT32_T link, UINT16_T size, UINT8_T owner) {
        LOGDATA_MAP_STRUCT& e = recordTable[n++];
        tableUsed = n;
        e.deleted = (r[0] & 0x40) ? 1 : 0;
        e.statusClear = (r[0] & 0x80) ? 0 : 1;
        e.type = r[1] & 15;
        e.address = a;
        e.link = link;
        e.size = size;
        e.owner = owner;
        if (e.deleted)
            ++deleted;
    };

    if (used >= kLogDataOffset) {
        // Forward walk over the packed records.
        UINT32_T a = kLogDataOffset;
        // Steps through records packed from kLogDataOffset by each record's size, stopping at the
        // first bytes that are not a workout record.
        while (a + 2 <= used && isWorkoutRecord(img + a)) {
            if (a + 12 > used) {
                CardLog::line("Error - Workout log header past the end of memory");
                result = false;
                break;
            }
            if (tableFull(n)) {
                result = false;
                break;
            }
            UINT8_T* r = img + a;
            // The link is read before the swap, because the swap reverses the link field.
            const UINT32_T link = recordLink(r);
            const UINT16_T size = endianSwapLogdataRecord(r, r[1] & 15, a, false);
            // A size of 0xFFFF is still entered, with size 0, before the walk stops; a size of 0
            // is not entered.
            if (size == 0 || size == 0xFFFF) {
                if (size == 0xFFFF)
                    enter(r, a, link, 0, 0);
                result = false;
                break;
            }
            enter(r, a, link, size, 0);
            a += size;
        }

        // Chain walk: owners, and records that lie outside the packed run.
        int defined = 0;
        for (unsigned slot = 1; slot <= 5; ++slot) {
            const UINT8_T* s = img + staticOffset(slot);
            if ((s[0] & 0x0F) != 1)
                continue;
            const UINT8_T user = UINT8_T(++defined);
            const char* name = reinterpret_cast<const char*>(s + 2);
            CardLog::line(QString::fromLatin1(name, int(qstrnlen(name, 20))) + " has ID " +
                          QString::number(get32(s + 22)));
            UINT32_T a = chainStartOf(img + dynamicOffset(slot));
            if (a == 0 || a >= used)
                continue;
            for (int steps = 0; steps < kRecordTableSize; ++steps) {
                if (a + 2 > used || !isWorkoutRecord(img + a))
                    break;
                UINT32_T next;
                UINT16_T index;
                // A record the forward walk already swapped only gets its owner and its stored
                // link; any other record is swapped and entered here.
                if (log_entry_found(a, &index)) {
                    recordTable[index].owner = user;
                    next = recordTable[index].link;
                } else {
                    if (a + 12 > used) {
                        CardLog::line("Error - Workout log header past the end of memory");
                        result = false;
                        break;
                    }
                    if (tableFull(n)) {
                        result = false;
                        break;
                    }
                    UINT8_T* r = img + a;
                    next = recordLink(r);
                    const UINT16_T size = endianSwapLogdataRecord(r, r[1] & 15, a, false);
                    if (size == 0 || size == 0xFFFF) {
                        if (size == 0xFFFF)
                            enter(r, a, next, 0, user);
                        result = false;
                        break;
                    }
                    enter(r, a, next, size, user);
                }
                // The walk stops on a link beyond used, to itself or zero, and the step cap stops
                // a cycle.
                if (next >= used || next == a || next == 0)
                    break;
                a = next;
            }
        }
        // Records the last read converted beyond its record table go back to card order too.
        for (const UINT32_T a : std::as_const(convertedBeyondTable)) {
            if (a + CardLayouts::kCardLogHeaderSize <= used && !log_entry_found(a, nullptr))
                endianSwapLogdataRecord(img + a, img[a + 1] & 15, a, false);
        }
        convertedBeyondTable.clear();
        // The fixed area before kLogDataOffset is swapped last, with direction 0.
        endian_swap_logheader_record(img, 0);
    }
    inCardByteOrder = true;
    totalWorkouts = n;
    tableEntries = n;
    deletedWorkoutCount = deleted;
    return result;
}

void QuilletBinary::endian_swap_logheader_record(UINT8_T* data, int direction)
{
    if (data && bigEndian)
        CardLayouts::swapCardFixedArea(data, kLogDataOffset, direction == 1);
}

// Swaps the 12-byte header, then the body its type selects. It returns the size checkWorkoutBody
// gives, or 0 for types 13 to 15. The header stays swapped even when the body check returns 0 or
// 0xFFFF.
UINT16_T QuilletBinary::endianSwapLogdataRecord(UINT8_T* r, UINT8_T type, UINT32_T a, bool clearTop)
{
    const UINT32_T used = usedSize;
    // A header that would reach past usedSize gives 0 with nothing swapped.
    if (!r || a + 12 > used)
        return 0;
    if (bigEndian) {
        swap16(r + 2);
        swap16(r + 4);
        swap16(r + 6);
        swap32(r + 8);
    }
    // With clearTop, the link field is rewritten with the value recordLink reads from it.
    if (clearTop)
        set32(r + kLogHeaderLinkOffset, recordLink(r));
    type &= 15;
    const UINT8_T mask = intervalCountMask();
    if (type <= 5 || type == 10 || type == 11) {
        unsigned n = 0;
        // Fixed workouts allow up to 31 entries; the interval families bound their count with
        // intervalCountMask instead.
        const UINT16_T size = checkWorkoutBody(r, a, used, kFixedBody, 31, n);
        if (size == 0 || size == 0xFFFF)
            return size;
        if (bigEndian) {
            swap32(r + 14);
            swap16(r + 18);
            swap16(r + 22);
            for (unsigned i = 0; i < n; ++i)
                swap16(r + 26 + 4 * i);
        }
        return size;
    }
    if (type == 6 || type == 7 || type == 12) {
        unsigned n = 0;
        const UINT16_T size = checkWorkoutBody(r, a, used, kFixedIntervalBody, mask, n);
        if (size == 0 || size == 0xFFFF)
            return size;
        if (bigEndian) {
            swap16(r + 14);
            swap16(r + 16);
            swap32(r + 18);
            swap16(r + 22);
            for (unsigned i = 0; i < n; ++i)
                swap16(r + 24 + 6 * i);
        }
        return size;
    }
    if (type == 8 || type == 9) {
        unsigned n = 0;
        const UINT16_T size = checkWorkoutBody(r, a, used, kVariableIntervalBody, mask, n);
        if (size == 0 || size == 0xFFFF)
            return size;
        if (bigEndian) {
            swap32(r + 14);
            swap32(r + 18);
            // Each variable interval is a 16-byte entry from offset 22, with two 32-bit and two
            // 16-bit fields swapped.
            for (unsigned i = 0; i < n; ++i) {
                UINT8_T* v = r + 22 + 16 * i;
                swap32(v + 2);
                swap32(v + 6);
                swap16(v + 12);
                swap16(v + 14);
            }
        }
        return size;
    }
    return 0;
}
