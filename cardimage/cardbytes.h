#pragma once

// Field access inside a card image: host-order reads and writes (the image after the reading
// pass has swapped it) and big-endian ones (the image as it comes from the card). Callers check
// the bounds first.

#include "cardlog.h"
#include "loglayouts.h"

#include <QString>
#include <QtEndian>

#include <cstdint>
#include <cstring>

namespace CardBytes {

inline uint16_t get16(const unsigned char* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline uint32_t get32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void set16(unsigned char* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}
inline void set32(unsigned char* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}
inline uint16_t getBE16(const unsigned char* p)
{
    return qFromBigEndian<uint16_t>(p);
}
inline uint32_t getBE32(const unsigned char* p)
{
    return qFromBigEndian<uint32_t>(p);
}
inline void setBE16(unsigned char* p, uint16_t v)
{
    qToBigEndian<uint16_t>(v, p);
}
inline void setBE32(unsigned char* p, uint32_t v)
{
    qToBigEndian<uint32_t>(v, p);
}
// Reverses the byte order of the field at p in place.
inline void swap16(unsigned char* p)
{
    set16(p, qbswap(get16(p)));
}
inline void swap32(unsigned char* p)
{
    set32(p, qbswap(get32(p)));
}

// Links and pointers of a card image in host order, masked to their 24 bits.
// A workout record's next-older link; cutting it ends the chain there.
inline uint32_t recordLink(const unsigned char* record)
{
    return get32(record + CardLayouts::kLogHeaderLinkOffset) & CardLayouts::kAddressMask;
}
inline void cutRecordLink(unsigned char* record)
{
    set32(record + CardLayouts::kLogHeaderLinkOffset, CardLayouts::kNoRecord);
}
// A dynamic user record's chain start: the user's newest workout.
inline uint32_t chainStartOf(const unsigned char* dynamic)
{
    return get32(dynamic + CardLayouts::kDynamicChainStartOffset) & CardLayouts::kAddressMask;
}
inline void cutChainStart(unsigned char* dynamic)
{
    set32(dynamic + CardLayouts::kDynamicChainStartOffset, CardLayouts::kNoRecord);
}
// A card information copy's input pointer (just past the last record) and output pointer (the
// first record).
inline uint32_t cardInputPointer(const unsigned char* info)
{
    return get32(info + CardLayouts::kCardInfoInputPointerOffset) & CardLayouts::kAddressMask;
}
inline uint32_t cardOutputPointer(const unsigned char* info)
{
    return get32(info + CardLayouts::kCardInfoOutputPointerOffset) & CardLayouts::kAddressMask;
}

// Addresses and values in the card log are written in lower-case hex without a prefix.
inline QString hex(uint32_t v)
{
    return QString::number(v, 16);
}

// Card map offsets of slot s (1 to 5).
inline unsigned staticOffset(unsigned slot)
{
    return 48 + 58 * (slot - 1);
}
inline unsigned dynamicOffset(unsigned slot)
{
    return 338 + 222 * (slot - 1);
}
inline unsigned customOffset(unsigned slot)
{
    return 1448 + 80 * (slot - 1);
}
inline unsigned intervalArea(unsigned slot)
{
    return 1848 + 420 * (slot - 1);
}

// The record size that a card workout record's type and count bytes call for, reading only within
// `available` bytes: 0 for a type without a body, or when the record's header does not fit.
inline unsigned cardRecordSizeOf(const unsigned char* record, unsigned char mask, unsigned long available)
{
    if (available < 22)
        return 0;
    const unsigned type = record[1] & 15;
    if (type <= 5 || type == 10 || type == 11)
        return available < 26 ? 0 : 26 + 4 * (record[21] & 31);
    if (type == 6 || type == 7 || type == 12)
        return available < 24 ? 0 : 24 + 6 * (record[13] & mask);
    if (type == 8 || type == 9)
        return 22 + 16 * (record[13] & mask);
    return 0;
}

inline bool isWorkoutRecord(const unsigned char* record)
{
    return (record[1] & 15) <= 12 && (record[0] & 15) == 5;
}

// Where a workout body's parts lie, and how the log names them.
struct WorkoutBodyForm
{
    unsigned headerEnd;        // the body header ends here, from the record's first byte
    unsigned identifierOffset; // the body's record identifier byte ...
    unsigned char identifierMask;
    unsigned char identifier; // ... and the value it holds
    unsigned countOffset;     // the byte with the item count
    unsigned itemSize;
    const char* headerName;              // "Fixed workout header"
    const char* dataName;                // "Fixed workout data"
    const char* dataNameAgain = nullptr; // a second name logged for the data, where there is one
};

// Checks the body of the record at `offset` before it is converted: its header and its items end
// within `limit`, and its identifier is the one the form calls for. Logs the first fault and returns
// 0 for a body past the end, 0xFFFF for a wrong identifier; else the record's size, with the item
// count (masked by `countMask`) in `count`.
inline unsigned short checkWorkoutBody(const unsigned char* record, uint32_t offset, uint64_t limit,
                                       const WorkoutBodyForm& form, unsigned char countMask, unsigned& count)
{
    const auto pastTheEnd = [](const char* name) {
        CardLog::line("Error - " + QString::fromLatin1(name) + " past the end of memory");
    };
    if (uint64_t(offset) + form.headerEnd > limit) {
        pastTheEnd(form.headerName);
        return 0;
    }
    if ((record[form.identifierOffset] & form.identifierMask) != form.identifier) {
        QString name = QString::fromLatin1(form.headerName);
        name[0] = name[0].toLower();
        CardLog::line("Error - Invalid record identifier in " + name + " at 0x" +
                      hex(offset + form.identifierOffset));
        return 0xFFFF;
    }
    count = record[form.countOffset] & countMask;
    const uint64_t size = form.headerEnd + uint64_t(form.itemSize) * count;
    if (offset + size > limit) {
        pastTheEnd(form.dataName);
        if (form.dataNameAgain)
            pastTheEnd(form.dataNameAgain);
        return 0;
    }
    return static_cast<unsigned short>(size);
}

} // namespace CardBytes
