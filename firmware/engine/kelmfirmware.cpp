#include "kelmfirmware.h"

#include "uibridge.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// The image header is read from fixed offsets up to 0x70 bytes past its start.
constexpr unsigned int HeaderSpan = 0x70;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

KelmFirmware::KelmFirmware() : m_info(std::make_unique<QFileInfo>()) {}

KelmFirmware::KelmFirmware(const QString& fileName, unsigned char deviceType)
    : m_info(std::make_unique<QFileInfo>())
{
    setName(fileName);
    m_deviceType = deviceType;
    setDeviceType(deviceType);
}

KelmFirmware::~KelmFirmware()
{
    if (isOpen())
        close();
}

// Memory map by device type code:
//   code     image size  external base  loader header  count-from   image byte order
//   2, 4-6   0x200000    0x60000000     0x400          0x10000400   little-endian
//   3        0x200000    0x6000000      0x400          0x4000400    big-endian
//   7-14     0x600000    0xFFFFFFFF     0              0x8010000    little-endian
//   other    0x200000    0x6000000      0x400          0x4000400    big-endian
KelmFirmware::MemoryMap KelmFirmware::mapFor(unsigned char deviceType)
{
    switch (deviceType) {
    case 2:
    case 4:
    case 5:
    case 6:
        return {0x200000, 0x60000000, 0x400, 0x10000400, 1};
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
        return {0x600000, 0xFFFFFFFF, 0, 0x8010000, 1};
    default:
        return {0x200000, 0x6000000, 0x400, 0x4000400, 0};
    }
}

void KelmFirmware::applyMap(const MemoryMap& map)
{
    m_imageSize = map.imageSize;
    m_externalBase = map.externalBase;
    m_loaderHeaderOffset = map.loaderHeaderOffset;
    m_headerOffset = 0;
    m_countFrom = map.countFrom;
    m_imageByteOrder = map.byteOrder;
}

void KelmFirmware::setDeviceType(unsigned char deviceType)
{
    applyMap(mapFor(deviceType));
}

void KelmFirmware::setName(const QString& fileName)
{
    m_fileName = fileName;
    setFileName(fileName);
    m_info->setFile(fileName);
}

void KelmFirmware::setMemoryData(const QByteArray& data)
{
    m_memoryData = data;
    m_inMemory = true;
    m_imageLoaded = false;
}

void KelmFirmware::clearMemoryData()
{
    m_memoryData.clear();
    m_inMemory = false;
    m_imageLoaded = false;
}

unsigned char KelmFirmware::toByte(const char* p)
{
    const int hi = hexValue(p[0]);
    const int lo = hi < 0 ? -1 : hexValue(p[1]);
    if (hi < 0 || lo < 0)
        return 0;
    return static_cast<unsigned char>(hi * 16 + lo);
}

short KelmFirmware::getRecord(QTextStream& stream, SRECORD_STRUCT_T* record)
{
    if (stream.atEnd())
        return EndOfFile;
    QByteArray line = stream.readLine().toLatin1();
    if (line.size() > MaxLineLength)
        line.truncate(MaxLineLength);
    if (line.isEmpty())
        return EmptyLine;
    if (line.at(0) != 'S')
        return line.at(0) == '\x1a' ? EndOfFile : InvalidRecord;
    record->lineLength = static_cast<unsigned char>(line.size() & 0xFF);
    // Missing characters read as "00" so that a short line never reads past its end.
    line.append(QByteArray(4, '\0'));

    const int type = line.at(1) - '0';
    const int count = toByte(line.constData() + 2);
    if (count > MaxByteCount)
        return InvalidLength;
    if (count == 0)
        return BadChecksum;
    // A line too short for its byte count cannot carry its checksum.
    if (line.size() - 4 < 4 + 2 * count)
        return BadChecksum;

    unsigned char bytes[MaxByteCount];
    unsigned int sum = static_cast<unsigned int>(count);
    for (int i = 0; i < count; ++i) {
        bytes[i] = toByte(line.constData() + 4 + 2 * i);
        sum += bytes[i];
    }
    if ((sum & 0xFF) != 0xFF)
        return BadChecksum;

    int addressLength = 0;
    switch (type) {
    case 1:
    case 9:
        addressLength = 2;
        break;
    case 2:
    case 8:
        addressLength = 3;
        break;
    case 3:
    case 7:
        addressLength = 4;
        break;
    case 0:
        addressLength = count > 4 ? 4 : 0;
        break;
    case 5:
        addressLength = 0;
        break;
    default:
        return InvalidType;
    }
    record->type = static_cast<unsigned char>(type);
    record->address = 0;
    record->dataLength = 0;
    if ((type == 0 && count <= 4) || type == 5)
        return 0;
    // The byte count must cover the address and the checksum.
    if (count < addressLength + 1)
        return InvalidLength;
    for (int i = 0; i < addressLength; ++i)
        record->address = (record->address << 8) | bytes[i];
    record->dataLength = static_cast<unsigned char>(count - addressLength - 1);
    memcpy(record->data, bytes + addressLength, record->dataLength);
    return 0;
}

bool KelmFirmware::isValidSRecordFile()
{
    m_errorCode = 0;
    if (m_imageLoaded)
        return true;
    QByteArray first;
    if (!m_inMemory) {
        if (isOpen())
            close();
        if (!open(QIODevice::ReadOnly | QIODevice::Text)) {
            m_errorCode = FileNotFound;
            return false;
        }
        seek(0);
        // Read straight from the file so that the load goes on from the second line.
        first = readLine(MaxLineLength + 2);
    } else {
        if (m_memoryData.isEmpty()) {
            m_errorCode = FileNotFound;
            return false;
        }
        const qsizetype end = m_memoryData.indexOf('\n');
        first = end < 0 ? m_memoryData : m_memoryData.left(end + 1);
    }
    QTextStream stream(&first, QIODevice::ReadOnly);
    SRECORD_STRUCT_T record;
    m_errorCode = getRecord(stream, &record);
    if (m_errorCode != 0)
        return false;
    if (record.type != 0) {
        m_errorCode = InvalidFile;
        return false;
    }
    m_baseAddress = record.address;
    return true;
}

short KelmFirmware::getBaseAddress(unsigned int* out) const
{
    if (m_baseAddress & 1) {
        *out = 0;
        return NoBaseAddress;
    }
    *out = m_baseAddress;
    return 0;
}

short KelmFirmware::loadImage(QProgressBar* bar, unsigned int base, unsigned int size,
                              unsigned int headerOffset, unsigned int countFrom, bool full)
{
    if (m_imageLoaded)
        return 0;
    m_lowestAddress = 0;
    m_highestAddress = 0;
    unsigned int limit = 128;
    if (full) {
        m_imageLoaded = false;
        limit = m_imageSize;
    }

    QByteArray source;
    if (!m_inMemory) {
        if (!isOpen())
            return FileNotFound;
        source = readAll();
    } else {
        if (m_memoryData.isEmpty())
            return FileNotFound;
        source = m_memoryData;
    }
    const qint64 fileSize = m_inMemory ? m_memoryData.size() : QFile::size();
    // The bar is the window's: this library moves it through the bridge, without widgets.
    UiBridge& screen = UiBridge::instance();
    if (bar) {
        screen.setProgressRange(bar, 0, int(qMin<qint64>(fileSize, INT_MAX)));
        screen.setProgressValue(bar, 0);
    }

    // Bytes never written read as erased flash, also after a quick load.
    if (unsigned(m_image.size()) != m_imageSize)
        m_image.resize(m_imageSize, char(0xFF));
    if ((m_deviceType == 2 || (m_deviceType >= 4 && m_deviceType <= 6)) && base < 0x10000000)
        applyMap(mapFor(0));
    else if ((m_deviceType == 1 || m_deviceType == 3) && base >= 0x10000000)
        applyMap(mapFor(2));
    if (unsigned(m_image.size()) < m_imageSize)
        m_image.resize(m_imageSize, char(0xFF));
    if (full)
        m_image.fill(char(0xFF));
    // Records land only inside both the caller's size and the buffer.
    const quint64 room = qMin<quint64>(size, quint64(m_image.size()));

    QTextStream stream(&source, QIODevice::ReadOnly);
    unsigned int smallest = 0xFFFFFFFF;
    unsigned int largest = 0;
    unsigned int counted = 0;
    quint64 total = 0;
    short result = 0;
    SRECORD_STRUCT_T record;
    for (;;) {
        result = getRecord(stream, &record);
        if (result != 0 || counted >= limit)
            break;
        total += record.lineLength;
        const quint64 every = 8ull * record.lineLength;
        if (every != 0 && total % every == 0) {
            if (bar)
                screen.setProgressValue(bar, int(qMin<quint64>(total, INT_MAX)));
            if (full)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        }
        if (record.type >= 1 && record.type <= 3) {
            smallest = qMin(smallest, record.address);
            if (record.dataLength > 0)
                largest = qMax(largest, record.address + record.dataLength - 1);
            if (record.address < base || quint64(record.address - base) + record.dataLength >= room) {
                result = OutsideBuffer;
                break;
            }
            memcpy(m_image.data() + (record.address - base), record.data, record.dataLength);
            if (record.address >= countFrom)
                counted += record.dataLength;
        } else if (record.type >= 7) {
            break;
        }
    }
    if (result == EndOfFile || result == EmptyLine)
        result = 0;
    if (bar)
        screen.setProgressValue(bar, int(qMin<qint64>(fileSize, INT_MAX)));
    if (result != 0)
        return result;
    m_lowestAddress = smallest;
    m_highestAddress = largest;
    if (smallest == 0xFFFFFFFF || smallest < base)
        return OutsideBuffer; // no data at all: there is no header to read
    result = readHeader(smallest - base + headerOffset);
    // Only an image with a readable header counts as loaded, so that no caller programs one
    // whose header failed.
    if (result == 0 && full)
        m_imageLoaded = true;
    return result;
}

unsigned int KelmFirmware::field(unsigned int position, int width, bool littleEndian) const
{
    unsigned int v = 0;
    for (int i = 0; i < width; ++i) {
        const unsigned int b = static_cast<unsigned char>(m_image.at(position + i));
        v |= littleEndian ? b << (8 * i) : b << (8 * (width - 1 - i));
    }
    return v;
}

// Image header of device type code 7 (little-endian):
//   0x04 u16 version; v1: 0x28 text, 0x3C/0x40/0x44 CRC start/end/CRC (u32), 0x4C u16 build;
//   v2: 0x38/0x3C u32, 0x44 u16 CRC; v3: 0x48/0x4C u32, 0x54 u16 CRC.
// Other codes (image byte order):
//   0x02 u16 version; v1: 0x26 text, 0x3A/0x3E u32, 0x66 u16 CRC, 0x6E u16 build (some parts);
//   v2: 0x36/0x3A u32, 0x42 u16 CRC; v3: 0x46/0x4A u32, 0x52 u16 CRC.
short KelmFirmware::readHeader(unsigned int position)
{
    if (quint64(position) + HeaderSpan > quint64(m_image.size()))
        return OutsideBuffer;
    const bool mcu = m_deviceType == 7;
    const bool le = mcu || m_imageByteOrder == m_hostByteOrder;
    auto at = [&](unsigned int offset, int width) { return field(position + offset, width, le); };
    auto text = [&](unsigned int offset, QString* out) {
        const qsizetype start = qsizetype(position + offset);
        const qsizetype end = m_image.indexOf('\0', start);
        if (end < 0)
            return false; // no terminator before the image ends
        *out = QString::fromLatin1(m_image.constData() + start, end - start);
        return true;
    };

    m_headerVersion = static_cast<unsigned short>(at(mcu ? 0x04 : 0x02, 2));
    m_partNumber.clear();
    m_partVersion = 0;
    m_buildNumber = 0;
    switch (m_headerVersion) {
    case 1:
        if (!text(mcu ? 0x28 : 0x26, &m_partNumber))
            return InvalidType;
        {
            bool ok = false;
            const unsigned v = m_partNumber.mid(12, 3).toUInt(&ok);
            m_partVersion = ok && m_partNumber.size() >= 15 ? static_cast<unsigned short>(v) : 0;
        }
        if (mcu) {
            m_crcStart = at(0x3C, 4);
            m_crcEnd = at(0x40, 4);
            m_expectedCrc = at(0x44, 4);
            m_buildNumber = static_cast<unsigned short>(at(0x4C, 2));
        } else {
            m_crcStart = at(0x3A, 4);
            m_crcEnd = at(0x3E, 4);
            m_expectedCrc = at(0x66, 2);
            const auto has = [&](const char* s) { return m_partNumber.contains(QLatin1String(s)); };
            const bool groupA = (has("5300-000025") || has("5300-000121")) &&
                                (m_partVersion > 242 || (m_deviceType >= 2 && m_deviceType <= 8));
            const bool groupB = !has("5300-000092") && !has("5300-000122") &&
                                (has("5300-000022") || has("5300-000118")) &&
                                (m_partVersion > 94 || (m_deviceType >= 2 && m_deviceType <= 6));
            if (groupA || groupB)
                m_buildNumber = static_cast<unsigned short>(at(0x6E, 2));
        }
        break;
    case 2:
        m_crcStart = at(mcu ? 0x38 : 0x36, 4);
        m_crcEnd = at(mcu ? 0x3C : 0x3A, 4);
        m_expectedCrc = at(mcu ? 0x44 : 0x42, 2);
        break;
    case 3:
        m_crcStart = at(mcu ? 0x48 : 0x46, 4);
        m_crcEnd = at(mcu ? 0x4C : 0x4A, 4);
        m_expectedCrc = at(mcu ? 0x54 : 0x52, 2);
        break;
    default:
        return InvalidType;
    }
    m_crcLength = m_crcEnd - m_crcStart;
    return 0;
}
