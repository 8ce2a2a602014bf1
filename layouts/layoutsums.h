#pragma once

// Checksums, CRC-32 and the packed record date and time shared by the card and logbook records.

#include <QDate>
#include <QDateTime>
#include <cstdint>

namespace CardLayouts {

// 16-bit sum (mod 65536) of `length` bytes, written through `sum`; returns 0.
int calcChecksum(const void* data, unsigned int length, unsigned short* sum);
// The same sum as a value.
unsigned short byteSum(const void* data, unsigned int length);

// CRC-32 of the logbook files: polynomial 0x04C11DB7, most significant bit first, initial value
// all ones, no reflection, no final XOR, folded in whole 32-bit words as the host reads them.
// Sets *crc to 0xFFFFFFFF and stores the running value after each word (count 0 leaves 0xFFFFFFFF).
void calcCrc32(const unsigned int* words, unsigned int count, unsigned int* crc);
// The same over `count` little-endian words starting at `bytes` (no alignment needed).
unsigned int crc32OfWords(const void* bytes, unsigned int count);

// Packed date word: bits 0-3 month, 4-8 day, 9-15 year - 2000.
unsigned short packDate(const QDate& date);
// Month or day 0 read as 1; an impossible date gives an invalid QDate.
QDate unpackDate(unsigned short word);
// Packed time word: bits 0-5 minute, 8-12 hour.
unsigned short packTime(const QTime& time);
QTime unpackTime(unsigned short word);
// Local date-time of the two words (seconds 0).
QDateTime unpackDateTime(unsigned short date, unsigned short time);
// 32-bit sort key of a record: (year-2000) << 25 | month << 21 | day << 16 | hour << 8 | minute.
unsigned int sortKey(unsigned short date, unsigned short time);

} // namespace CardLayouts
