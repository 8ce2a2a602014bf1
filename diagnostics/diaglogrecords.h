#pragma once

#include <QString>
#include <QtEndian>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The diagnostic log in a Kelm5's 4 MiB SPI log memory: a header block, a table of 32-byte
// access entries and a region of typed records. Everything is little-endian; offsets count
// from the first byte of the image.
namespace DiagLog {

inline constexpr qint64 ImageSize = 0x400000;
inline constexpr qint64 HeaderBlockSize = 0x1000;
// The decoder reads header words up to 0x2C, so a header block must hold at least this much.
inline constexpr qint64 HeaderMinimumSize = 48;

// Header words the decoder reads.
inline constexpr int AccessTableOffsetWord = 0x18;
inline constexpr int AccessTableLengthWord = 0x1C;
inline constexpr int RecordRegionOffsetWord = 0x28;
inline constexpr int RecordRegionLengthWord = 0x2C;

inline constexpr int AccessEntrySize = 32;
// Status byte mark the decoder writes into the table for an entry that points past the region.
inline constexpr unsigned char BadEntryMark = 0x7F;
// Every record starts with a u16 that is not read and a u16 size: the bytes after this header.
inline constexpr int RecordHeaderSize = 4;
inline constexpr unsigned char RecordTypeCount = 8;

// The size field each record type must carry (its structure without the record header).
inline constexpr quint16 recordSizeField(unsigned char type)
{
    constexpr quint16 sizes[RecordTypeCount] = {28, 28, 776, 776, 44, 848, 52, 128};
    return type < RecordTypeCount ? sizes[type] : 0;
}
// The whole record of a type, header included.
inline constexpr int recordSize(unsigned char type)
{
    return type < RecordTypeCount ? RecordHeaderSize + recordSizeField(type) : 0;
}

inline quint8 u8(const uchar* p, int offset)
{
    return p[offset];
}
inline quint16 u16(const uchar* p, int offset)
{
    return qFromLittleEndian<quint16>(p + offset);
}
inline qint16 i16(const uchar* p, int offset)
{
    return qFromLittleEndian<qint16>(p + offset);
}
inline quint32 u32(const uchar* p, int offset)
{
    return qFromLittleEndian<quint32>(p + offset);
}
inline float f32(const uchar* p, int offset)
{
    const quint32 bits = u32(p, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
// A text field: UTF-8 up to its first NUL, never past the field's width.
inline QString text(const uchar* p, int offset, int width)
{
    const char* start = reinterpret_cast<const char*>(p + offset);
    const void* nul = std::memchr(start, 0, size_t(width));
    const qsizetype length = nul ? static_cast<const char*>(nul) - start : width;
    return QString::fromUtf8(start, length);
}

} // namespace DiagLog

// One entry of the diagnostic access table, as read (host byte order).
//
//  off  width  field
//    0  u8     status: valid when bits 0-3 are 0 and bit 7 is 1; deleted when bits 0-3 and 7
//              are 0; invalid when any of bits 0-3 is set (0xFF erased, 0x7F our bad mark)
//    1  u8     record type 0-7
//    2  u16    packed date: bits 15-9 year-2000, 8-4 day, 3-0 month
//    4  u16    packed time: 2-second units since midnight
//    6  u16    record length
//    8  u32    record address, from the start of the image
//   12  u16    sequence number
//   14  18 bytes, not read
struct TKDIAGLOG_SPILOG_ACCESSTBL_STRUCT_T
{
    quint8 status = 0;
    quint8 recordType = 0;
    quint16 date = 0;
    quint16 time = 0;
    quint16 recordLength = 0;
    quint32 recordAddress = 0;
    quint16 sequence = 0;

    // Reads the 32 bytes at p.
    static TKDIAGLOG_SPILOG_ACCESSTBL_STRUCT_T fromBytes(const uchar* p)
    {
        TKDIAGLOG_SPILOG_ACCESSTBL_STRUCT_T e;
        e.status = DiagLog::u8(p, 0);
        e.recordType = DiagLog::u8(p, 1);
        e.date = DiagLog::u16(p, 2);
        e.time = DiagLog::u16(p, 4);
        e.recordLength = DiagLog::u16(p, 6);
        e.recordAddress = DiagLog::u32(p, 8);
        e.sequence = DiagLog::u16(p, 12);
        return e;
    }
    bool isInvalid() const { return (status & 0x0F) != 0; }
    bool isDeleted() const { return !isInvalid() && (status & 0x80) == 0; }
    bool isValid() const { return !isInvalid() && (status & 0x80) != 0; }
};
