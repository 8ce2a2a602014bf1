/*
 * Parses and checks newest-generation firmware bundles and their image files, decides which images
 * a monitor needs, rebuilds the update-information structure, patches the monitor's internal
 * bundle and builds erase lists, all on byte arrays with no I/O. Fixed layouts are read through
 * readRecord, which pads short input with 0xFF so missing bytes look like erased flash. The usual
 * order is getFirmwareImageInfo (heap image records with empty data buffers), filling each buffer
 * from its image file, validateAndLoadBinaryFiles (CRC fields), CheckKelm5FWVersionUpgrade
 * (needsUpdate marks), then releaseImages. Every log line goes through say, so an empty Log
 * silences a function.
 */
#include "kelm5engine.h"

#include "kelm5memorymap.h"
#include "layoutsums.h"

#include <cstring>

namespace Kelm5Engine {

namespace {

// Drops the line when no sink was given, which lets every function here take the default empty
// Log.
void say(const Log& log, const QString& line)
{
    if (log)
        log(line);
}

// Upper-case hex with a 0x prefix, e.g. 255 gives "0xFF".
QString hex(quint64 value)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper();
}

// The bytes at `offset` copied into a record; bytes past the end of `bytes` read as 0xFF.
template <typename T> T readRecord(const QByteArray& bytes, qsizetype offset)
{
    T record;
    std::memset(&record, 0xFF, sizeof(T));
    // Bytes to copy, clamped to 0..sizeof(T): with 10 bytes, offset 8 and a 128-byte record, 2
    // bytes are copied and 126 stay 0xFF; an offset at or past the end copies nothing.
    const qsizetype available = qBound<qsizetype>(0, bytes.size() - offset, qsizetype(sizeof(T)));
    if (available > 0)
        std::memcpy(&record, bytes.constData() + offset, size_t(available));
    return record;
}

// The header CRC word sits 4 bytes into the header, e.g. spiAddress 0x1000 and headerOffset 0x200
// give 0x1204.
void setDerivedAddresses(Kelm5_IMAGE_INFO* image)
{
    image->spiHeaderCrcAddress = image->spiAddress + image->headerOffset + 4;
    image->spiCodeAddress = image->spiAddress + image->codeOffset;
    image->targetHeaderCrcAddress = image->targetAddress + image->headerOffset + 4;
    image->targetCodeAddress = image->targetAddress + image->codeOffset;
}

unsigned int layoutWords(unsigned int structureVersion)
{
    // Words after the leading CRC word of the layout the version selects: below 257, (1024 - 4) /
    // 4 = 255, otherwise (1664 - 4) / 4 = 415.
    return ((structureVersion < BundleV2Version ? BundleSize : BundleV2Size) - 4) / 4;
}

bool deviceUsesWideMask(unsigned char deviceType)
{
    // Type codes 12 to 17 inclusive carry the 32-bit mask in fillUpdateStructure.
    return deviceType >= 12 && deviceType <= 17;
}

} // namespace

void calcCrc32(const unsigned int* words, unsigned int count, unsigned int* crc)
{
    CardLayouts::calcCrc32(words, count, crc);
}

unsigned int wordCrc(const QByteArray& bytes, qsizetype offset, unsigned int count)
{
    // Q_ASSERT is compiled out of release builds, so the callers' own range checks are what keep
    // the read inside the array.
    Q_ASSERT(offset >= 0 && offset + qsizetype(count) * 4 <= bytes.size());
    return CardLayouts::crc32OfWords(bytes.constData() + offset, count);
}

QString fieldText(const char* field, int width)
{
    // memchr is bounded by width, so a field filled to its end without a NUL is taken whole.
    const void* nul = std::memchr(field, 0, size_t(width));
    const int length = nul ? int(static_cast<const char*>(nul) - field) : width;
    return QString::fromLatin1(field, length);
}

unsigned int versionDigits(const QString& partNumber)
{
    // mid clips at the end of the text: 13 characters give one digit, 12 or fewer give none; "042"
    // gives 42.
    const QString digits = partNumber.mid(12, 3);
    if (digits.isEmpty())
        return 0;
    unsigned int value = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        value = value * 10 + unsigned(c.unicode() - '0');
    }
    return value;
}

bool getFirmwareImageInfo(const QByteArray& bytes, Kelm5_BUNDLE_INFO* info, bool localBinaryUpdate,
                          const Log& log)
{
    // Fields are reset before any check, so a failed parse leaves no images; the earlier list is
    // dropped, not deleted.
    info->build = 0;
    info->word7 = 0;
    info->versionDigits = 0;
    info->version = 0;
    info->partNumber.clear();
    info->images.clear();
    info->isEmpty = false;
    info->directProgramming = false;

    const QString tooSmall = QStringLiteral("** The bundle structure size is too small");
    // The first layout's size is the minimum; the larger second-layout size can only be checked
    // once the head's version is known.
    if (bytes.size() < qsizetype(BundleSize)) {
        say(log, tooSmall);
        return false;
    }
    // The second layout shares the head of the first, so one record reads both.
    const auto head = readRecord<Kelm5V2_AHDR_BUNDLE_STRUCT_T>(bytes, 0);
    const bool second = head.structureVersion >= BundleV2Version;
    if (second && bytes.size() < qsizetype(BundleV2Size)) {
        say(log, tooSmall);
        return false;
    }
    // An erased marker ends the parse as valid before the CRC is checked.
    if (head.emptyMarker == 0xFFFF) {
        info->isEmpty = true;
        if (second)
            say(log, QStringLiteral("** The external bundle is empty"));
        return true;
    }
    // Example: a first-layout structure has its 255 words at bytes 4 to 1023 checked against the
    // stored CRC in bytes 0 to 3.
    if (wordCrc(bytes, 4, layoutWords(head.structureVersion)) != head.crc) {
        say(log, QStringLiteral("** The bundle structure CRC is incorrect"));
        return false;
    }
    // Entries past the room of the layout would be read from beyond the structure.
    if (head.imageCount > (second ? MaxImagesV2 : MaxImages)) {
        say(log, QStringLiteral("Invalid parameters in bundle file"));
        return false;
    }

    // Set only once the structure is accepted, so a refused or empty bundle reports false.
    info->directProgramming = localBinaryUpdate;
    info->partNumber = fieldText(head.partNumber, sizeof head.partNumber);
    info->build = head.build;
    info->versionDigits = versionDigits(info->partNumber);
    // Example: part number digits 42 and build 17 give 42017.
    info->version = info->versionDigits * 1000 + info->build;
    info->word7 = head.word7;
    if (second)
        say(log, QStringLiteral("--------READ FROM BUNDLE ---------------------------------------"));

    for (unsigned int i = 0; i < head.imageCount; ++i) {
        const Kelm5_AHDR_IMAGE_INFO_STRUCT_T& entry = head.images[i];
        // Each record and its empty data buffer belong to info->images until releaseImages deletes
        // both.
        auto* image = new Kelm5_IMAGE_INFO;
        image->type = entry.type;
        image->spiAddress = entry.spiAddress;
        image->targetAddress = entry.targetAddress;
        image->headerOffset = entry.headerOffset;
        image->codeOffset = entry.codeOffset;
        image->partNumber = fieldText(entry.partNumber, sizeof entry.partNumber);
        image->build = entry.build;
        image->fileName = fieldText(entry.fileName, sizeof entry.fileName);
        setDerivedAddresses(image);
        image->versionDigits = versionDigits(image->partNumber);
        image->version = image->versionDigits * 1000 + image->build;
        // The CRC and its word counts stay 0 until validateAndLoadBinaryFiles accepts the image.
        image->imageCrc = 0;
        image->needsUpdate = false;
        image->data = new QByteArray;
        info->images.append(image);
        // The detailed dump is written for second-layout bundles only.
        if (second) {
            say(log, QStringLiteral("-----------------------------------------------"));
            say(log, QStringLiteral("Image %1 , type = %2").arg(i).arg(image->type));
            say(log, QStringLiteral("SPI Start Addr= %1").arg(hex(image->spiAddress)));
            say(log, QStringLiteral("Image Start Addr = %1 Image Header Offset = %2")
                         .arg(hex(image->targetAddress), hex(image->headerOffset)));
            say(log, QStringLiteral("Filename= %1").arg(image->fileName));
            say(log, QStringLiteral("Build= %1").arg(image->build));
            say(log, QStringLiteral("Part # %1 Build %2 Version %3")
                         .arg(image->partNumber)
                         .arg(image->build)
                         .arg(image->version));
        }
    }
    return true;
}

bool validateAndLoadBinaryFiles(Kelm5_BUNDLE_INFO* info, bool localBinaryUpdate, const Log& log)
{
    const QString badParameters = QStringLiteral("Invalid parameters in bundle file");
    // std::as_const keeps the shared QList from detaching while it is iterated.
    for (Kelm5_IMAGE_INFO* image : std::as_const(info->images)) {
        if (!image->data) {
            say(log, QStringLiteral("Image is null"));
            return false;
        }
        const QByteArray& data = *image->data;
        const quint64 size = quint64(data.size());
        if (size < ImageHeaderSize) {
            say(log, QStringLiteral("Corrupted file"));
            return false;
        }
        // Widened to 64 bits so a huge headerOffset cannot wrap round and pass the bound.
        if (quint64(image->headerOffset) + ImageHeaderSize > size) {
            say(log, badParameters);
            return false;
        }
        const auto header = readRecord<Kelm5_IMAGE_HEADER_STRUCT_T>(data, image->headerOffset);
        // 31 words, from the word after the stored header CRC to the end of the 128-byte header.
        image->headerCrc = wordCrc(data, qsizetype(image->headerOffset) + 4, (ImageHeaderSize - 4) / 4);
        if (image->headerCrc != header.headerCrc) {
            say(log, QStringLiteral("Invalid header CRC"));
            return false;
        }
        // Ordering the addresses first keeps the unsigned subtraction from wrapping; example:
        // start 0x100, end 0x200 means 256 code bytes, 64 words.
        if (header.endAddress < header.startAddress ||
            quint64(image->codeOffset) + (header.endAddress - header.startAddress) > size) {
            say(log, badParameters);
            return false;
        }
        const unsigned int codeWords = (header.endAddress - header.startAddress) / 4;
        const unsigned int imageCrc = wordCrc(data, image->codeOffset, codeWords);
        // An imageCrc field of all ones (erased) sends the check to the alternate CRC field.
        const unsigned int expected =
            header.imageCrc == 0xFFFFFFFFu ? header.alternateImageCrc : header.imageCrc;
        if (imageCrc != expected) {
            say(log, QStringLiteral("Invalid image CRC"));
            return false;
        }
        say(log, QStringLiteral("Version %1 Build %2").arg(image->versionDigits).arg(header.build));
        // A dropped bundle may carry images whose header build differs from the entry; only
        // catalogue bundles must match.
        if (!localBinaryUpdate) {
            const unsigned int headerVersion = image->versionDigits * 1000 + header.build;
            if (headerVersion != image->version) {
                say(log, QStringLiteral(
                             "Version mismatch: Bundle header version %1 firmware image header version %2")
                             .arg(image->version)
                             .arg(headerVersion));
                return false;
            }
        }
        // Written only after every check passed, so a failed image keeps imageCrc 0.
        image->imageCrc = imageCrc;
        image->headerCrcWords = (ImageHeaderSize - 4) / 4;
        image->imageCrcWords = codeWords;
        setDerivedAddresses(image);
        // The monitor is written in 16-bit words: an odd last byte gets erased-flash company.
        if (image->data->size() % 2)
            image->data->append(char(0xFF));
    }
    return true;
}

bool checkPartNumbers(const Kelm5_BUNDLE_INFO& info, const QStringList& monitorPartNumbers, const Log& log)
{
    for (const Kelm5_IMAGE_INFO* image : info.images) {
        // A part number shorter than 11 characters fails outright; the first failing image ends
        // the check.
        const QString number = image->partNumber.left(11);
        if (number.size() < 11 || !monitorPartNumbers.contains(number)) {
            say(log,
                QStringLiteral("Part number %1 of image %2 does not belong to this monitor (%3)")
                    .arg(image->partNumber, image->fileName, monitorPartNumbers.join(QStringLiteral(", "))));
            return false;
        }
    }
    return true;
}

Kelm5_IMAGE_INFO* getImageOfType(const Kelm5_BUNDLE_INFO& bundle, unsigned int type)
{
    // Returns the first match in list order; later images of the same type are never seen here.
    for (Kelm5_IMAGE_INFO* image : bundle.images) {
        if (image->type == type)
            return image;
    }
    return nullptr;
}

unsigned int getMatchingImageIndex(const Kelm5_AHDR_IMAGE_INFO_STRUCT_T* entries, unsigned int count,
                                   unsigned int type)
{
    // A null pointer and a count of 0 both fall through to the 0xFFFFFFFF sentinel.
    if (entries) {
        for (unsigned int i = 0; i < count; ++i) {
            if (entries[i].type == type)
                return i;
        }
    }
    return 0xFFFFFFFFu;
}

bool CheckKelm5LoaderUpgrade(const Kelm5_BUNDLE_INFO& fileBundle, const Kelm5_BUNDLE_INFO& deviceBundle)
{
    const Kelm5_IMAGE_INFO* fileLoader = getImageOfType(fileBundle, Kelm5LoaderImage);
    if (!fileLoader)
        return false;
    const Kelm5_IMAGE_INFO* monitorLoader = getImageOfType(deviceBundle, Kelm5LoaderImage);
    // Versions are compared for inequality, so a monitor loader newer than the file's still
    // counts.
    return !monitorLoader || monitorLoader->version != fileLoader->version;
}

bool CheckKelm5FWVersionUpgrade(Kelm5_BUNDLE_INFO* fileBundle, Kelm5_BUNDLE_INFO* deviceBundle,
                                bool updateAllImages, const Log& log)
{
    // With no images there is nothing to mark and the monitor bundle is not looked at.
    if (fileBundle->images.isEmpty())
        return false;
    bool marked = false;
    Kelm5_IMAGE_INFO* internalApp = nullptr;
    Kelm5_IMAGE_INFO* externalApp = nullptr;
    for (Kelm5_IMAGE_INFO* image : std::as_const(fileBundle->images)) {
        // Each mark is cleared first so a mark from an earlier call does not carry over.
        image->needsUpdate = false;
        const Kelm5_IMAGE_INFO* onMonitor = getImageOfType(*deviceBundle, image->type);
        // With several images of one application type, the last in the list is the one paired
        // below.
        if (image->type == Kelm5ExternalAppImage)
            externalApp = image;
        else if (image->type == Kelm5InternalAppImage)
            internalApp = image;
        const QString missing =
            image->fileName + QStringLiteral(" doesn't exist in device's bundle.  Needs update");
        // An empty monitor bundle gets every image, whatever the versions.
        if (deviceBundle->isEmpty) {
            image->needsUpdate = true;
            say(log, image->fileName + QStringLiteral(" isn't programmed into SPI.  Needs update"));
            if (!onMonitor)
                say(log, missing);
        } else if (!onMonitor) {
            image->needsUpdate = true;
            say(log, missing);
        } else {
            say(log, QStringLiteral("%1 Device version is %2 File version is %3")
                         .arg(image->fileName)
                         .arg(onMonitor->version)
                         .arg(image->version));
            // updateAllImages forces only images the monitor already has; missing ones are marked
            // above anyway.
            if (onMonitor->version < image->version || updateAllImages) {
                image->needsUpdate = true;
                say(log, QStringLiteral("**Needs Update**"));
            }
        }
        // Pairing below only adds marks to a pair that already has one, so this result stays
        // correct.
        marked = marked || image->needsUpdate;
    }
    // The two application images are always programmed together.
    if (internalApp && externalApp && (internalApp->needsUpdate || externalApp->needsUpdate)) {
        internalApp->needsUpdate = true;
        externalApp->needsUpdate = true;
    }
    return marked;
}

void releaseImages(Kelm5_BUNDLE_INFO* info)
{
    // Any copy of the bundle shares these pointers and must not touch its images afterwards.
    for (Kelm5_IMAGE_INFO* image : std::as_const(info->images)) {
        delete image->data;
        delete image;
    }
    info->images.clear();
}

void fillUpdateStructure(QByteArray* structure, unsigned char deviceType, quint32 mask)
{
    // Pads a short read with 0xFF to 128 bytes (a 100-byte read gets 28), then cuts any longer
    // one.
    if (structure->size() < qsizetype(UpdateInfoSize))
        structure->append(QByteArray(UpdateInfoSize - structure->size(), char(0xFF)));
    structure->truncate(UpdateInfoSize);
    auto info = readRecord<Kelm5_UPDATE_INFO_STRUCT_T>(*structure, 0);
    // The CRC of the structure as read decides whether word2 is kept or replaced with 0x100.
    if (wordCrc(*structure, 4, (UpdateInfoSize - 4) / 4) != info.crc)
        info.word2 = 0x100;
    info.infoVersion = 11;
    // Example: type 12 with mask 0x12345 gives mask16 0 and mask32 0x12345; type 5 gives mask16
    // 0x2345 and mask32 0.
    info.mask16 = deviceUsesWideMask(deviceType) ? 0 : quint16(mask & 0xFFFF);
    info.zero = 0;
    info.one = 1;
    info.mask32 = deviceUsesWideMask(deviceType) ? mask : 0;
    // The record must be copied back before the CRC is computed, since the CRC covers the bytes
    // just changed; only the CRC word is written after.
    std::memcpy(structure->data(), &info, sizeof info);
    info.crc = wordCrc(*structure, 4, (UpdateInfoSize - 4) / 4);
    std::memcpy(structure->data(), &info.crc, sizeof info.crc);
}

bool patchInternalBundle(QByteArray* bundle, const QList<Kelm5_IMAGE_INFO*>& images, const Log& log)
{
    Kelm5_BUNDLE_INFO parsed;
    // The parse is only a validity check; its image records are freed at once.
    const bool valid = getFirmwareImageInfo(*bundle, &parsed, false, log);
    releaseImages(&parsed);
    if (!valid || parsed.isEmpty) {
        say(log, QStringLiteral("The monitor's internal bundle is not valid"));
        return false;
    }
    // Works on a copy so that *bundle is untouched whenever a later image fails.
    QByteArray patched = *bundle;
    const auto head = readRecord<Kelm5V2_AHDR_BUNDLE_STRUCT_T>(patched, 0);
    for (const Kelm5_IMAGE_INFO* image : images) {
        unsigned int index = 0;
        // Entries are looked up in the unpatched head; two images of one type patch the same
        // entry, the later one winning.
        while (index < head.imageCount && head.images[index].type != image->type)
            ++index;
        if (index == head.imageCount) {
            say(log, QStringLiteral("Image type %1 (%2) is not in the monitor's internal bundle")
                         .arg(image->type)
                         .arg(image->fileName));
            return false;
        }
        Kelm5_AHDR_IMAGE_INFO_STRUCT_T entry = head.images[index];
        entry.build = image->build;
        // Cleared and filled with at most size-1 characters, so the field always keeps a
        // terminating NUL.
        std::memset(entry.partNumber, 0, sizeof entry.partNumber);
        const QByteArray number = image->partNumber.toLatin1().left(sizeof entry.partNumber - 1);
        std::memcpy(entry.partNumber, number.constData(), size_t(number.size()));
        // Writes the entry back at its place in the images array of the copied structure.
        std::memcpy(patched.data() + offsetof(Kelm5V2_AHDR_BUNDLE_STRUCT_T, images) + index * sizeof entry,
                    &entry, sizeof entry);
    }
    // The CRC covers the structure's own layout, which is what the monitor checks.
    const quint32 crc = wordCrc(patched, 4, layoutWords(head.structureVersion));
    // The new CRC replaces the first 4 bytes, where the parse checks it.
    std::memcpy(patched.data(), &crc, sizeof crc);
    *bundle = patched;
    return true;
}

bool imageEraseList(quint32 start, quint64 length, const EraseLimits& limits, QList<unsigned int>* units,
                    const Log& log)
{
    // Cleared first so that every failure return leaves *units empty.
    units->clear();
    const quint64 end = quint64(start) + length;
    const QString range = hex(start) + QStringLiteral(" to ") + hex(end);
    // A length beyond 32 bits gets no units and so fails the coverage test below.
    const QList<unsigned int> list = length > 0xFFFFFFFFu
                                         ? QList<unsigned int>()
                                         : Kelm5MemoryMap::getSectorEraseList(start, quint32(length));
    unsigned int lastEnd = 0;
    // The end of the last unit shows whether the list reaches the end of the range; a zero length
    // passes this test.
    if (!list.isEmpty())
        Kelm5MemoryMap::get_flash_erase_address(list.last(), nullptr, &lastEnd);
    // A last unit ending at 4 GiB reads as 0 in 32 bits; no window reaches there.
    if (length > 0 && (list.isEmpty() || quint64(lastEnd) < end)) {
        say(log, QStringLiteral("Erase range %1 lies outside the flash memory map").arg(range));
        return false;
    }
    for (unsigned int unit : list) {
        unsigned int unitStart = 0;
        unsigned int unitEnd = 0;
        Kelm5MemoryMap::get_flash_erase_address(unit, &unitStart, &unitEnd);
        // Compared in 64 bits so that a window ending at 4 GiB does not wrap.
        if (limits.spiOnly && (Kelm5MemoryMap::windowOf(unit) != Kelm5MemoryMap::Window::Spi ||
                               unitStart < limits.spi.address ||
                               quint64(unitEnd) > quint64(limits.spi.address) + limits.spi.size)) {
            say(log, QStringLiteral("Erase range %1 leaves the SPI flash").arg(range));
            return false;
        }
        for (const Area& area : limits.protectedAreas) {
            // Half-open overlap test, with zero-sized areas skipped; example: an area at 0x1000 of
            // size 0x100 touches a unit from 0x10F0 to 0x2000.
            if (area.size && unitStart < quint64(area.address) + area.size && area.address < unitEnd) {
                say(log, QStringLiteral("Erase range %1 touches the protected area at %2")
                             .arg(range, hex(area.address)));
                return false;
            }
        }
    }
    *units = list;
    return true;
}

} // namespace Kelm5Engine
