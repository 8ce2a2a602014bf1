/*
 * Converts card and Kelm5 logbook records between their big-endian medium order and host order in
 * place, byte-reversing each 16-bit and 32-bit field of a layout. The fixed-area walker finds
 * every card information copy, user record and custom workout by constant offsets and passes each
 * one to a per-record swapper. Workout records are first sized by cardRecordSize or
 * kelm5RecordSize and then swapped field by field and item by item. Types and counts come only
 * from single-byte fields, which a swap never touches, so the same call works in either direction.
 * When toHost is set, each 24-bit link is masked after its swap.
 */
#include "endianswap.h"

#include <QtEndian>

namespace CardLayouts {
namespace {

// Byte reversal is its own inverse, so swapping twice restores the stored value; 0x1234 becomes
// 0x3412 and back.
void sw(UINT16_T& v)
{
    v = qbswap(v);
}
void sw(UINT32_T& v)
{
    v = qbswap(v);
}
// Packed members cannot be bound to references: read, swap and store through these macros.
#define SW16(field)                                                                                          \
    do {                                                                                                     \
        UINT16_T v_ = (field);                                                                               \
        sw(v_);                                                                                              \
        (field) = v_;                                                                                        \
    } while (0)
#define SW32(field)                                                                                          \
    do {                                                                                                     \
        UINT32_T v_ = (field);                                                                               \
        sw(v_);                                                                                              \
        (field) = v_;                                                                                        \
    } while (0)
// The mask runs only after the swap, once the value is in host order: card bytes FF 00 10 00 read
// as 0xFF001000 and keep 0x001000. Going back to card order the field is swapped without masking.
#define SWLINK(field, toHost)                                                                                \
    do {                                                                                                     \
        SW32(field);                                                                                         \
        if (toHost)                                                                                          \
            (field) = (field)&kAddressMask;                                                                  \
    } while (0)

// Views the bytes at base + offset as a T without any bounds check, so every caller must first
// make sure the whole record lies inside its buffer.
template <typename T> T* at(unsigned char* base, std::size_t offset)
{
    return reinterpret_cast<T*>(base + offset);
}

// The card and Kelm5 custom records share their field names and kinds; only the offsets differ.
template <typename Record> void swapCustomWorkoutFields(Record* r, bool toHost)
{
    // A null record is ignored; the byte-sized identifier, type, count and rest fields stay as
    // stored.
    if (!r)
        return;
    SW32(r->workSize);
    SW16(r->value);
    SW16(r->splitSize);
    SWLINK(r->intervalPointer, toHost);
}

template <typename Record> void swapCustomIntervalFields(Record* r, bool toHost)
{
    if (!r)
        return;
    SW32(r->workSize);
    SW16(r->value);
    SWLINK(r->next, toHost);
}

} // namespace

void swapCardInfo(LOGMAP_CARDINFO_STRUCT_T* r, bool toHost)
{
    if (!r)
        return;
    SW16(r->checksum);
    SW16(r->word6);
    SWLINK(r->inputPointer, toHost);
    SWLINK(r->outputPointer, toHost);
}

// Static user records hold no links, so there is nothing to mask and no direction parameter.
void swapStaticUserInfo(LOGMAP_STATICUSERINFO_STRUCT_T* r)
{
    if (!r)
        return;
    SW32(r->rankingID);
    SW32(r->deletedMeters);
    SW16(r->word32);
    SW16(r->word40);
    SW32(r->dword42);
}

// The Kelm5 static record has 32-bit values at 32, 44 and 50 where the card record has 16-bit
// words, so it needs its own field list.
void swapStaticUserInfo(LOGMAP_STATICUSERINFO_Kelm5_STRUCT_T* r)
{
    if (!r)
        return;
    SW32(r->rankingID);
    SW32(r->deletedMeters);
    SW32(r->dword32);
    SW16(r->word42);
    SW32(r->dword44);
    SW32(r->dword50);
}

void swapDynamicUserInfo(LOGMAP_DYNAMICUSERINFO_STRUCT_T* r, bool toHost)
{
    if (!r)
        return;
    SW16(r->checksum);
    SW32(r->meters);
    SW32(r->extraMeters);
    SW32(r->time);
    SW16(r->workoutCount);
    SW16(r->firstDate);
    SW16(r->secondDate);
    // The two twelve-entry series share one loop; each of the 24 words is swapped exactly once.
    for (int i = 0; i < 12; ++i) {
        SW16(r->firstSeries[i]);
        SW16(r->secondSeries[i]);
    }
    SWLINK(r->chainStart, toHost);
}

void swapCustomWorkout(LOGMAP_CUSTOMWORKOUTDATA_STRUCT_T* r, bool toHost)
{
    swapCustomWorkoutFields(r, toHost);
}

void swapCustomWorkout(LOGMAP_CUSTOMWORKOUTDATA_Kelm5_STRUCT_T* r, bool toHost)
{
    swapCustomWorkoutFields(r, toHost);
}

void swapCustomInterval(LOGMAP_CUSTOMWORKOUTINTERVAL_STRUCT_T* r, bool toHost)
{
    swapCustomIntervalFields(r, toHost);
}

void swapCustomInterval(LOGMAP_CUSTOMWORKOUTINTERVAL_Kelm5_STRUCT_T* r, bool toHost)
{
    swapCustomIntervalFields(r, toHost);
}

bool swapCardFixedArea(unsigned char* image, std::size_t size, bool toHost)
{
    // The minimum is the start of the workout records: the farthest record touched, user 4's last
    // custom interval at 1848 + 420 × 4 + 14 × 29 = 3934, ends exactly at 3948.
    if (!image || size < kLogDataOffset)
        return false;
    // Each of the three card information copies, at 0, 16 and 32, is converted.
    for (unsigned c = 0; c < 3; ++c)
        swapCardInfo(at<LOGMAP_CARDINFO_STRUCT_T>(image, kCardInfoOffset + kCardInfoSize * c), toHost);
    for (unsigned s = 0; s < kUserSlots; ++s) {
        auto* st = at<LOGMAP_STATICUSERINFO_STRUCT_T>(image, kStaticUserOffset + kStaticUserSize * s);
        swapStaticUserInfo(st);
        // Dynamic copy c of slot s lies at 338 + 222 s + 74 c; slot 2, copy 1 is at 338 + 444 + 74
        // = 856.
        for (unsigned c = 0; c < 3; ++c)
            swapDynamicUserInfo(at<LOGMAP_DYNAMICUSERINFO_STRUCT_T>(image, kDynamicUserOffset +
                                                                               kDynamicUserRecordSize * s +
                                                                               kDynamicUserCopySize * c),
                                toHost);
        // Custom header j of user s lies at 1448 + 80 s + 16 j; user 1, workout 3 is at 1576.
        for (unsigned j = 0; j < kCustomWorkoutsPerUser; ++j)
            swapCustomWorkout(at<LOGMAP_CUSTOMWORKOUTDATA_STRUCT_T>(image, kCustomHeaderOffset +
                                                                               kCustomHeaderUserSize * s +
                                                                               kCustomHeaderSize * j),
                              toHost);
        // The test reads the status byte, which no swap changes, so it gives the same answer in
        // both directions; the interval areas of other slots keep their bytes as stored.
        if ((st->status & 0x0F) == 1) {
            for (unsigned k = 0; k < kCustomIntervalsPerUser; ++k)
                swapCustomInterval(
                    at<LOGMAP_CUSTOMWORKOUTINTERVAL_STRUCT_T>(
                        image, kCustomIntervalOffset + kCustomIntervalUserSize * s + kCustomIntervalSize * k),
                    toHost);
        }
    }
    return true;
}

// Picks the body from the low nibble of the type byte and adds the item size times the masked
// count: a fixed workout with byte 21 = 0x23 has 0x23 & 31 = 3 splits, so 26 + 4 × 3 = 38 bytes.
unsigned int cardRecordSize(const unsigned char* record, std::size_t available)
{
    // Fourteen bytes reach the count byte at 13 that the interval forms read.
    if (!record || available < kCardLogHeaderSize + 2)
        return 0;
    const unsigned type = record[1] & 15;
    unsigned size = 0;
    if (type <= 5 || type == 10 || type == 11) {
        // The fixed form reads its count at byte 21, so it needs the whole 26-byte base before
        // looking.
        if (available < kCardFixedRecordBase)
            return 0;
        size = kCardFixedRecordBase + kCardSplitSize * (record[21] & kCardIntervalCountMask);
    } else if (type == 6 || type == 7 || type == 12) {
        // Count at 13 (the second byte of the interval header); 4 intervals give 24 + 6 × 4 = 48
        // bytes.
        size = kCardFixedIntervalRecordBase + kCardFixedIntervalSize * (record[13] & kCardIntervalCountMask);
    } else if (type == 8 || type == 9) {
        // 2 intervals give 22 + 16 × 2 = 54 bytes.
        size = kCardVariableRecordBase + kCardVariableIntervalSize * (record[13] & kCardIntervalCountMask);
    } else {
        return 0;
    }
    // A record running past the buffer gives 0 rather than a shortened size, so callers never walk
    // its items.
    return size <= available ? size : 0;
}

unsigned int swapCardWorkoutRecord(unsigned char* record, std::size_t available, bool toHost)
{
    // The size comes from byte fields only, taken before any swap, so it is the same in card and
    // host order.
    const unsigned size = cardRecordSize(record, available);
    if (!size)
        return 0;
    auto* h = at<LOGMAP_LOGHEADER_STRUCT_T>(record, 0);
    SW16(h->date);
    SW16(h->time);
    SW16(h->userWord);
    SWLINK(h->link, toHost);
    // The type byte is not swapped, so it picks the same layout that cardRecordSize used.
    const unsigned type = record[1] & 15;
    if (type <= 5 || type == 10 || type == 11) {
        auto* f = at<LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T>(record, 12);
        SW32(f->totalTime);
        SW16(f->totalDistance);
        SW16(f->splitSize);
        // Items run from the end of the base up to size, so the count decides the number of steps;
        // only the 16-bit value of each split is multi-byte.
        for (unsigned off = kCardFixedRecordBase; off < size; off += kCardSplitSize)
            SW16(at<LOGMAP_LOGSPLITDATA_STRUCT_T>(record, off)->value);
    } else if (type == 6 || type == 7 || type == 12) {
        auto* f = at<LOGMAP_LOGFIXEDINTERVALHEADER_STRUCT_T>(record, 12);
        SW16(f->intervalSize);
        SW16(f->restPerInterval);
        SW32(f->total);
        SW16(f->restDistance);
        for (unsigned off = kCardFixedIntervalRecordBase; off < size; off += kCardFixedIntervalSize)
            SW16(at<LOGMAP_LOGFIXEDINTERVALDATA_STRUCT_T>(record, off)->value);
    } else {
        auto* v = at<LOGMAP_LOGVARIABLEINTERVALHEADER_STRUCT_T>(record, 12);
        SW32(v->totalTime);
        SW32(v->totalDistance);
        for (unsigned off = kCardVariableRecordBase; off < size; off += kCardVariableIntervalSize) {
            auto* i = at<LOGMAP_LOGVARIABLEINTERVALDATA_STRUCT_T>(record, off);
            SW32(i->time);
            SW32(i->distance);
            SW16(i->restTime);
            SW16(i->restDistance);
        }
    }
    return size;
}

unsigned int kelm5RecordSize(const unsigned char* record, std::size_t available)
{
    // Thirty bytes reach the fixed form's count at byte 29, the highest byte any form reads here.
    if (!record || available < kKelm5LogHeaderSize + 12)
        return 0;
    // Five type bits and a count mask of 63: a fixed workout with byte 29 = 5 takes 50 + 32 × 5 =
    // 210 bytes.
    const unsigned type = record[1] & 31;
    unsigned size = 0;
    if (type <= 5 || type == 10 || type == 11)
        size = kKelm5FixedRecordBase + kKelm5SplitSize * (record[29] & kKelm5IntervalCountMask);
    else if (type == 6 || type == 7 || type == 12)
        size =
            kKelm5FixedIntervalRecordBase + kKelm5FixedIntervalSize * (record[19] & kKelm5IntervalCountMask);
    else if (type == 8 || type == 9)
        size = kKelm5VariableRecordBase + kKelm5VariableIntervalSize * (record[19] & kKelm5IntervalCountMask);
    else
        return 0;
    return size <= available ? size : 0;
}

unsigned int swapKelm5WorkoutRecord(unsigned char* record, std::size_t available, bool toHost)
{
    const unsigned size = kelm5RecordSize(record, available);
    if (!size)
        return 0;
    auto* h = at<LOGMAP_LOGHEADER_Kelm5_STRUCT_T>(record, 0);
    SW32(h->headerWord);
    SW16(h->date);
    SW16(h->time);
    SW16(h->userWord);
    SWLINK(h->previous, toHost);
    const unsigned type = record[1] & 31;
    if (type <= 5 || type == 10 || type == 11) {
        auto* f = at<LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T>(record, 18);
        SW32(f->totalTime);
        SW32(f->totalDistance);
        SW16(f->splitSize);
        SW16(f->word14);
        SW32(f->calories);
        SW16(f->wattMinutes);
        // Each 32-byte split swaps its value, the six words at 10 and the distance at 22; its
        // other bytes stay as stored.
        for (unsigned off = kKelm5FixedRecordBase; off < size; off += kKelm5SplitSize) {
            auto* s = at<LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T>(record, off);
            SW16(s->value);
            for (int k = 0; k < 6; ++k)
                SW16(s->words10[k]);
            SW32(s->distance22);
        }
    } else if (type == 6 || type == 7 || type == 12) {
        auto* f = at<LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T>(record, 18);
        SW16(f->intervalSize);
        SW16(f->restPerInterval);
        SW32(f->total);
        SW16(f->restDistance);
        SW16(f->word16);
        SW32(f->calories);
        SW16(f->wattMinutes);
        SW32(f->calorieDistance);
        for (unsigned off = kKelm5FixedIntervalRecordBase; off < size; off += kKelm5FixedIntervalSize) {
            auto* i = at<LOGMAP_LOGFIXEDINTERVALDATA_Kelm5_STRUCT_T>(record, off);
            SW16(i->value);
            for (int k = 0; k < 6; ++k)
                SW16(i->words12[k]);
            SW32(i->distance24);
        }
    } else {
        // Only types 8 and 9 get here, as with the card records.
        auto* v = at<LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T>(record, 18);
        SW32(v->totalTime);
        SW32(v->totalDistance);
        SW16(v->word14);
        SW32(v->calories);
        SW16(v->wattMinutes);
        for (unsigned off = kKelm5VariableRecordBase; off < size; off += kKelm5VariableIntervalSize) {
            auto* i = at<LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T>(record, off);
            SW32(i->time);
            SW32(i->distance);
            SW16(i->restTime);
            SW16(i->restDistance);
            for (int k = 0; k < 6; ++k)
                SW16(i->words24[k]);
        }
    }
    return size;
}

} // namespace CardLayouts
