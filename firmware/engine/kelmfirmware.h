#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <memory>

class QProgressBar;
class QTextStream;

// One parsed S-record line.
struct SRECORD_STRUCT_T
{
    unsigned char type = 0;       // 0 to 9
    unsigned char dataLength = 0; // data bytes in `data`
    unsigned int address = 0;
    unsigned char data[50] = {};
    unsigned char lineLength = 0; // low 8 bits of the line's character count
};

// A Motorola S-record firmware file (".s19") of a monitor, read into a byte image of the
// monitor's flash. The file comes from disk or from memory (an archive expanded in memory).
class KelmFirmware : public QFile
{
public:
    // Result codes of the S-record module (0 is success).
    static constexpr short EndOfFile = -10300; // no line left, or a line starting with 0x1A
    static constexpr short EmptyLine = -10301;
    static constexpr short InvalidType = -10302;   // type 4, 6 or not a digit; bad header version
    static constexpr short BadChecksum = -10303;   // byte count 0, checksum wrong, line too short
    static constexpr short InvalidLength = -10304; // byte count above 37 or below the address
    static constexpr short InvalidRecord = -10305; // line does not begin with "S"
    static constexpr short InvalidFile = -10306;   // the first record is not S0
    static constexpr short FileNotFound = -10307;  // cannot open, or empty in-memory data
    static constexpr short OutsideBuffer = -10308; // a record, or the image header, lies outside the image
    static constexpr short NoBaseAddress = -10310; // odd base address

    static constexpr int MaxLineLength = 200;
    static constexpr int MaxByteCount = 37;

    KelmFirmware();
    KelmFirmware(const QString& fileName, unsigned char deviceType);
    ~KelmFirmware() override;

    // Stores the memory map of the device type code (not the code itself).
    void setDeviceType(unsigned char deviceType);
    void setName(const QString& fileName);

    // Hands the reader the file's bytes so that it never touches the file system; a new
    // image must be loaded from them, so the image-loaded flag is cleared.
    void setMemoryData(const QByteArray& data);
    void clearMemoryData();

    bool isValidSRecordFile();
    short getRecord(QTextStream& stream, SRECORD_STRUCT_T* record);
    static unsigned char toByte(const char* p);
    short getBaseAddress(unsigned int* out) const;
    short loadImage(QProgressBar* bar, unsigned int base, unsigned int size, unsigned int headerOffset,
                    unsigned int countFrom, bool full);

    short errorCode() const { return m_errorCode; }
    bool imageLoaded() const { return m_imageLoaded; }
    void clearImageLoaded() { m_imageLoaded = false; }
    unsigned int lowestAddress() const { return m_lowestAddress; }
    unsigned int highestAddress() const { return m_highestAddress; }
    unsigned int baseAddress() const { return m_baseAddress; }
    const QByteArray& image() const { return m_image; }
    unsigned short headerVersion() const { return m_headerVersion; }
    unsigned int crcStartAddress() const { return m_crcStart; }
    unsigned int crcEndAddress() const { return m_crcEnd; }
    unsigned int expectedCrc() const { return m_expectedCrc; }
    unsigned int crcLength() const { return m_crcLength; }
    unsigned short buildNumber() const { return m_buildNumber; }
    QString partNumberText() const { return m_partNumber; }
    unsigned short partVersion() const { return m_partVersion; }
    bool inMemory() const { return m_inMemory; }
    const QByteArray& memoryData() const { return m_memoryData; }
    unsigned char deviceType() const { return m_deviceType; }
    unsigned int imageSize() const { return m_imageSize; }
    unsigned int externalMemoryBase() const { return m_externalBase; }
    unsigned int loaderHeaderOffset() const { return m_loaderHeaderOffset; }
    unsigned int headerOffset() const { return m_headerOffset; }
    unsigned int countFromAddress() const { return m_countFrom; }
    bool imageLittleEndian() const { return m_imageByteOrder == 1; }
    QString name() const { return m_fileName; }
    const QFileInfo& info() const { return *m_info; }

private:
    struct MemoryMap
    {
        unsigned int imageSize;
        unsigned int externalBase;
        unsigned int loaderHeaderOffset;
        unsigned int countFrom;
        unsigned char byteOrder; // 1 little-endian, 0 big-endian
    };
    static MemoryMap mapFor(unsigned char deviceType);
    void applyMap(const MemoryMap& map);
    short readHeader(unsigned int position);
    unsigned int field(unsigned int position, int width, bool littleEndian) const;

    short m_errorCode = 0;
    bool m_imageLoaded = false;
    unsigned int m_lowestAddress = 0;
    unsigned int m_highestAddress = 0;
    unsigned int m_baseAddress = 1;
    QByteArray m_image;
    unsigned short m_headerVersion = 0;
    unsigned int m_crcStart = 0;
    unsigned int m_crcEnd = 0;
    unsigned int m_expectedCrc = 0;
    unsigned int m_crcLength = 0;
    unsigned short m_buildNumber = 0;
    std::unique_ptr<QFileInfo> m_info;
    QString m_partNumber;
    unsigned short m_partVersion = 0;
    QByteArray m_memoryData;
    bool m_inMemory = false;
    unsigned char m_deviceType = 0;
    unsigned int m_imageSize = 0;
    unsigned int m_externalBase = 0;
    unsigned int m_loaderHeaderOffset = 0;
    unsigned int m_headerOffset = 0; // of the files other than the loader: always 0
    unsigned int m_countFrom = 0;
    QString m_fileName;
    unsigned char m_hostByteOrder = 1;
    unsigned char m_imageByteOrder = 0;
};
