#pragma once

// The older monitors' firmware programming, worked on without the monitor: where an S-record
// image may start, which flash sectors a run erases, the CRC of an image, the text of its
// header, and how many progress steps the programming takes.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace SRecordEngine {

// The flash memories an image may be written to, each with its sector start table.
enum class SectorTable
{
    LowNor,  // NOR flash below 0x08010000
    Mcu,     // the controller's flash, 0x08010000 to 0x0FFFFFFF
    HighNor, // NOR flash from 0x10000000
    External // at or above the file's external-memory base
};

// The table that holds an image with this base address.
SectorTable tableFor(quint32 base, quint32 externalBase);

// True when `address` is a sector start of the table; flash variant 3 has no external table,
// so nothing starts there.
bool isSectorStart(SectorTable table, quint32 address, unsigned int flashVariant);

// Offset of the header text from the image's header position (the controller's image places it
// two bytes further).
inline unsigned int headerTextOffset(SectorTable table)
{
    return table == SectorTable::Mcu ? 0x28 : 0x26;
}

// The sectors a run erases on a monitor of the device type code and flash variant (a variant of
// 4 or more counts as 0): 64 KiB sectors from the second one of its flash. The newest monitors
// (codes 7 to 23) get no list; the oldest list serves codes 0 and 1 and any unknown code.
struct EraseList
{
    const quint32* sectors = nullptr;
    quint8 count = 0;
};
EraseList eraseSectorList(unsigned int deviceType, unsigned int flashSizeIndex);

// CRC-16/ARC (reflected polynomial 0xA001, initial 0, no final XOR); 0 for no bytes.
quint16 crc16(const unsigned char* data, unsigned int length);

// The NUL-terminated text at `offset` of the image. False when the offset lies outside the image
// or no NUL follows inside it: a header that runs off the image is not a header.
bool headerText(const QByteArray& image, qint64 offset, QString* text);

// Characters `from` to `from` + 2 of a version text as a decimal number (0 when not a number).
unsigned int versionField(const QString& text, int from);

// A version in thousandths, rounded as the monitor does: (v + 0.0005) * 1000 truncated.
quint32 versionThousandths(float version);

// 16-bit words of one write block for a monitor's report size; 0 when the report is too small
// to carry any (below 11 bytes).
unsigned int wordsPerBlock(unsigned int maxReportSize);

// Words of an image from its lowest to its highest loaded address.
inline unsigned int imageWords(quint32 lowest, quint32 highest)
{
    return highest >= lowest ? (highest - lowest + 2) / 2 : 0;
}

// The first byte at which the read-back differs from what was written (`bytes` from `position`
// of the image), or -1 when all agree.
qint64 firstDifference(const QByteArray& image, qint64 position, const QByteArray& readBack);

} // namespace SRecordEngine
