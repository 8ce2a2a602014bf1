/*
 * Computes 16-bit byte sums, an MSB-first CRC-32 over 32-bit words, and the packed date and time
 * words with their sort key. foldWord serves both CRC entry points, which differ only in how they
 * read words: as host integers, or as little-endian bytes.
 */
#include "layoutsums.h"

#include <QtEndian>
#include <cstring>

namespace CardLayouts {

// Always returns 0; a null sum pointer just discards the result.
int calcChecksum(const void* data, unsigned int length, unsigned short* sum)
{
    if (sum)
        *sum = byteSum(data, length);
    return 0;
}

unsigned short byteSum(const void* data, unsigned int length)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    unsigned int total = 0;
    for (unsigned int i = 0; bytes && i < length; ++i)
        total += bytes[i];
    // 300 bytes of 0xFF add to 76500, kept as 76500 − 65536 = 10964.
    return static_cast<unsigned short>(total & 0xFFFF);
}

static unsigned int foldWord(unsigned int crc, unsigned int word)
{
    crc ^= word;
    for (int bit = 0; bit < 32; ++bit)
        crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : (crc << 1);
    return crc;
}

void calcCrc32(const unsigned int* words, unsigned int count, unsigned int* crc)
{
    if (!crc)
        return;
    *crc = 0xFFFFFFFFu;
    for (unsigned int i = 0; words && i < count; ++i)
        *crc = foldWord(*crc, words[i]);
}

unsigned int crc32OfWords(const void* bytes, unsigned int count)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    unsigned int crc = 0xFFFFFFFFu;
    for (unsigned int i = 0; p && i < count; ++i)
        crc = foldWord(crc, qFromLittleEndian<quint32>(p + 4 * i));
    return crc;
}

unsigned short packDate(const QDate& date)
{
    const unsigned int day = static_cast<unsigned int>(date.day()) & 31;
    const unsigned int month = static_cast<unsigned int>(date.month()) & 15;
    const unsigned int year = static_cast<unsigned int>(date.year() - 2000);
    // 2024-03-15 packs as (15 << 4 | 3) + (24 << 9) = 243 + 12288 = 12531.
    return static_cast<unsigned short>(((day << 4) | month) + (year << 9));
}

QDate unpackDate(unsigned short word)
{
    int month = word & 15;
    int day = (word >> 4) & 31;
    if (month == 0)
        month = 1;
    if (day == 0)
        day = 1;
    return QDate((word >> 9) + 2000, month, day);
}

unsigned short packTime(const QTime& time)
{
    // 14:37 packs as 14 << 8 | 37 = 3621.
    return static_cast<unsigned short>(((static_cast<unsigned int>(time.hour()) & 31) << 8) |
                                       (static_cast<unsigned int>(time.minute()) & 63));
}

QTime unpackTime(unsigned short word)
{
    return QTime((word >> 8) & 31, word & 63, 0, 0);
}

QDateTime unpackDateTime(unsigned short date, unsigned short time)
{
    return QDateTime(unpackDate(date), unpackTime(time), Qt::LocalTime);
}

unsigned int sortKey(unsigned short date, unsigned short time)
{
    const unsigned int year = (date >> 9) & 0x7F;
    const unsigned int month = date & 15;
    const unsigned int day = (date >> 4) & 31;
    const unsigned int hour = (time >> 8) & 31;
    const unsigned int minute = time & 63;
    // Fields are placed from the highest bits down, year first, so comparing keys as integers
    // orders records by time.
    return (year << 25) | (month << 21) | (day << 16) | (hour << 8) | minute;
}

} // namespace CardLayouts
