/*
 * Implements the S-record helpers as free functions with no shared state. Sector-start tests come
 * from fixed address tables and a NOR layout rule, and each device code gets its own erase list.
 * The rest is a bitwise CRC, header text and version parsing, and the block and read-back
 * arithmetic that KelmUpdate uses during programming.
 */
#include "srecordengine.h"

#include <array>

namespace SRecordEngine {

namespace {

constexpr quint32 KiB = 1024;

// NOR flash: eight 8 KiB sectors, then 63 sectors of 64 KiB.
bool isNorSectorStart(quint32 base, quint32 address)
{
    // Addresses below the base give false instead of a wrapped offset. With base 0x04000000,
    // 0x04002000 (offset 0x2000) is a start and 0x04003000 is not. 0x04400000 (offset 0x400000)
    // lies past the last 64 KiB start, 0x3F0000.
    if (address < base)
        return false;
    const quint32 offset = address - base;
    if (offset < 0x10000)
        return offset % (8 * KiB) == 0;
    return offset <= 0x3F0000 && offset % (64 * KiB) == 0;
}

// The controller's sector starts step by 0x4000 four times, then 0x10000, then 0x20000. Only an
// exact match in this table counts as a start.
constexpr std::array<quint32, 12> McuSectors = {0x08000000, 0x08004000, 0x08008000, 0x0800C000,
                                                0x08010000, 0x08020000, 0x08040000, 0x08060000,
                                                0x08080000, 0x080A0000, 0x080C0000, 0x080E0000};

constexpr quint32 ExternalBase = 0x06000000;

// Builds N starts 64 KiB apart at compile time. For example, sectorRun<0x04010000, 63> runs up to
// 0x04010000 + 62 * 0x10000 = 0x043F0000.
template <quint32 Start, std::size_t N> constexpr std::array<quint32, N> sectorRun()
{
    std::array<quint32, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = Start + quint32(i) * 0x10000;
    return out;
}

// Each list leaves the first 64 KiB of its flash alone.
constexpr auto Kelm3Sectors = sectorRun<0x04010000, 63>();
constexpr auto Kelm4Sectors = sectorRun<0x04010000, 63>();
constexpr auto KelmXSectors = sectorRun<0x10010000, 63>();

} // namespace

SectorTable tableFor(quint32 base, quint32 externalBase)
{
    // The external test comes first, so an image at or above the file's external base is External
    // even when its address would also fit a lower table.
    if (base >= externalBase)
        return SectorTable::External;
    if (base < 0x08010000)
        return SectorTable::LowNor;
    if (base < 0x10000000)
        return SectorTable::Mcu;
    return SectorTable::HighNor;
}

bool isSectorStart(SectorTable table, quint32 address, unsigned int flashVariant)
{
    switch (table) {
    case SectorTable::LowNor:
        return isNorSectorStart(0x04000000, address);
    case SectorTable::HighNor:
        return isNorSectorStart(0x10000000, address);
    case SectorTable::Mcu:
        for (quint32 s : McuSectors) {
            if (s == address)
                return true;
        }
        return false;
    case SectorTable::External:
        if (address < ExternalBase)
            return false;
        switch (flashVariant) {
        case 0:
            // Variant 0 accepts the 16 starts at offsets 0 to 0xF0000, variant 1 accepts 32 starts
            // up to 0x1F0000, and variant 2 uses the NOR layout from the external base.
            return address - ExternalBase <= 0xF0000 && (address - ExternalBase) % 0x10000 == 0;
        case 1:
            return address - ExternalBase <= 0x1F0000 && (address - ExternalBase) % 0x10000 == 0;
        case 2:
            return isNorSectorStart(ExternalBase, address);
        default:
            return false;
        }
    }
    return false;
}

EraseList eraseSectorList(unsigned int deviceType, unsigned int flashSizeIndex)
{
    // The newest monitors compute their own erase units from their memory map.
    if (deviceType >= 7 && deviceType <= 23)
        return {};
    // The same clamp that updateFirmware applies. An index of 5 selects variant 0, so device code
    // 3 gets 31 sectors.
    const unsigned int variant = flashSizeIndex >= 4 ? 0 : flashSizeIndex;
    switch (deviceType) {
    case 3:
        return {Kelm4Sectors.data(), quint8(variant == 0 ? 31 : 63)};
    case 2:
    case 4:
    case 5:
    case 6:
        return {KelmXSectors.data(), quint8(variant == 0 ? 31 : 63)};
    default: {
        // For the default list, variant 0 erases 15 sectors (0x04010000 to 0x040F0000) and variant
        // 3 erases all 63. Every count fits the 63-entry arrays.
        static constexpr quint8 counts[4] = {15, 31, 31, 63};
        return {Kelm3Sectors.data(), counts[variant]};
    }
    }
}

quint16 crc16(const unsigned char* data, unsigned int length)
{
    quint16 crc = 0;
    for (unsigned int i = 0; i < length; ++i) {
        unsigned int byte = data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // Bits are taken low bit first. The byte itself is shifted so that its next bit meets
            // the CRC's low bit.
            if ((crc ^ byte) & 1)
                crc = quint16((crc >> 1) ^ 0xA001);
            else
                crc = quint16(crc >> 1);
            byte >>= 1;
        }
    }
    return crc;
}

bool headerText(const QByteArray& image, qint64 offset, QString* text)
{
    if (offset < 0 || offset >= image.size())
        return false;
    // The search starts at offset, so an earlier NUL is ignored and the returned text excludes the
    // terminator.
    const qsizetype end = image.indexOf('\0', offset);
    if (end < 0)
        return false;
    if (text)
        *text = QString::fromLatin1(image.constData() + offset, end - offset);
    return true;
}

unsigned int versionField(const QString& text, int from)
{
    bool ok = false;
    // "012" gives 12. A part such as "1.2", or a range that starts past the end of the text (empty
    // string), fails to parse and gives 0.
    const unsigned int value = text.mid(from, 3).toUInt(&ok, 10);
    return ok ? value : 0;
}

quint32 versionThousandths(float version)
{
    // 2.003f is stored just below 2.003, so the 0.0005 lifts 2002.9999 to 2003.4999, which
    // truncates to 2003 rather than 2002. Zero and negative versions give 0.
    const double v = (double(version) + 0.0005) * 1000.0;
    return v <= 0 ? 0 : quint32(v);
}

unsigned int wordsPerBlock(unsigned int maxReportSize)
{
    // A report size of 64 gives 32 - 5 = 27 words. A size of 11 rounds 5.5 up to 6 and gives 1
    // word. A size of 10 gives 5 and therefore 0.
    const unsigned int half = unsigned(maxReportSize * 0.5 + 0.5);
    return half > 5 ? half - 5 : 0;
}

qint64 firstDifference(const QByteArray& image, qint64 position, const QByteArray& readBack)
{
    for (qint64 i = 0; i < readBack.size(); ++i) {
        const qint64 at = position + i;
        // Read-back bytes past the end of the image are compared with 0xFF, the padding written
        // after the image.
        const char written = at < image.size() ? image.at(at) : char(0xFF);
        if (readBack.at(i) != written)
            return i;
    }
    return -1;
}

} // namespace SRecordEngine
