#pragma once

// Field access inside a card image: host-order reads and writes (the image after the reading
// pass has swapped it) and big-endian ones (the image as it comes from the card). Callers check
// the bounds first.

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

} // namespace CardBytes
