// Checks of newest-monitor firmware files outside an update run: a family's bundle file in a folder,
// the image files a bundle names, and a single image file the user dropped on the window.
//
// Every offset and length read from a file is bounded by the file's own size before it is used, and
// an image file named by a bundle must lie in the bundle's folder: both come from a drive or a
// download and are never trusted.

#include "QsLog.h"
#include "kelm5engine.h"
#include "kelm5layouts.h"
#include "kelmdevice.h"
#include "kelmunzip.h"
#include "kelmupdate.h"
#include "prompt.h"
#include "vxutilitymainwindow.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStatusBar>

#include <cstring>

namespace {

// Image and bundle files are small; anything larger is not firmware of ours.
constexpr qint64 MaxFirmwareFileSize = KelmUnzip::MaxEntrySize;

// Header words (little-endian u32 at 4 * index of the 128-byte image header).
constexpr int HeaderCrcWord = 0;
constexpr int CodeStartWord = 15;
constexpr int CodeEndWord = 16;
constexpr int FilledImageCrcWord = 17;
constexpr int ImageCrcWord = 18;
constexpr int BuildWord = 19;
constexpr int ImageTypeWord = 20;
constexpr int PartNumberByte = 40;
constexpr quint32 NotFilled = 0xFFFFFFFF;

quint32 word(const QByteArray& bytes, qsizetype headerOffset, int index)
{
    quint32 value = 0;
    std::memcpy(&value, bytes.constData() + headerOffset + 4 * index, sizeof value);
    return value;
}

void setWord(QByteArray& bytes, qsizetype headerOffset, int index, quint32 value)
{
    std::memcpy(bytes.data() + headerOffset + 4 * index, &value, sizeof value);
}

// The header CRC: words 1 to 31 of the header at headerOffset (which must lie inside).
quint32 headerCrc(const QByteArray& bytes, qsizetype headerOffset)
{
    return Kelm5Engine::wordCrc(bytes, headerOffset + 4, 31);
}

// True when `length` bytes from `offset` lie inside a file of `size` bytes (64-bit sums: a huge
// offset read from a file cannot wrap round).
bool inside(quint64 offset, quint64 length, qsizetype size)
{
    return offset + length <= quint64(size);
}

// Reads a whole file of at most MaxFirmwareFileSize bytes; false when it cannot.
bool readSmallFile(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFirmwareFileSize)
        return false;
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// Copies text into a fixed field, cut so that a terminating zero always fits.
void setField(char* field, int width, const QByteArray& text)
{
    std::memset(field, 0, size_t(width));
    std::memcpy(field, text.constData(), size_t(std::min<qsizetype>(text.size(), width - 1)));
}

// The machine conversions a dropped image may ask for: the file's device name, the monitor's, the
// question, the force flag a Yes sets and the status text of a No.
struct ConversionRow
{
    const char* fileDevice;
    const char* monitorDevice;
    const char* question;
    bool VxUtilityMainWindow::*flag;
    const char* refusal;
};

const ConversionRow conversionRows[] = {
    {"kelm5ski", "kelm5",
     QT_TRANSLATE_NOOP("VxUtilityMainWindow",
                       "This will convert the Kelm from a row device to a ski device. Are you sure?"),
     &VxUtilityMainWindow::forceSkiFirmware,
     QT_TRANSLATE_NOOP("VxUtilityMainWindow",
                       "User decided not to convert from a row device to a ski device")},
    {"kelm5v2ski", "kelm5v2",
     QT_TRANSLATE_NOOP("VxUtilityMainWindow",
                       "This will convert the Kelm from a row device to a ski device. Are you sure?"),
     &VxUtilityMainWindow::forceSkiFirmware,
     QT_TRANSLATE_NOOP("VxUtilityMainWindow",
                       "User decided not to convert from a row device to a ski device")},
    {"kelm5", "kelm5ski",
     QT_TRANSLATE_NOOP("VxUtilityMainWindow",
                       "This will convert the Kelm from a ski device to a row device. Are you sure?"),
     &VxUtilityMainWindow::forceRowFirmware,
     QT_TRANSLATE_NOOP("VxUtilityMainWindow",
                       "User decided not to convert from a ski device to a row device")},
    {"kelm5v2", "kelm5v2ski",
     QT_TRANSLATE_NOOP("VxUtilityMainWindow",
                       "This will convert the Kelm from a ski device to a row device. Are you sure?"),
     &VxUtilityMainWindow::forceRowFirmware,
     QT_TRANSLATE_NOOP("VxUtilityMainWindow",
                       "User decided not to convert from a ski device to a row device")},
    {"kelm5v2bk", "kelm5v2ski",
     QT_TRANSLATE_NOOP("VxUtilityMainWindow",
                       "This will convert the Kelm from a ski device to a bike device. Are you sure?"),
     &VxUtilityMainWindow::forceBikeFirmware,
     QT_TRANSLATE_NOOP("VxUtilityMainWindow",
                       "User decided not to convert from a ski device to a bike device")},
    {"kelm5v2ski", "kelm5v2bk",
     QT_TRANSLATE_NOOP("VxUtilityMainWindow",
                       "This will convert the Kelm from a bike device to a ski device. Are you sure?"),
     &VxUtilityMainWindow::forceSkiFirmware,
     QT_TRANSLATE_NOOP("VxUtilityMainWindow",
                       "User decided not to convert from a bike device to a ski device")},
    {"kelm5v2", "kelm5v2bk",
     QT_TRANSLATE_NOOP("VxUtilityMainWindow",
                       "This will convert the Kelm from a bike device to a row device. Are you sure?"),
     &VxUtilityMainWindow::forceRowFirmware,
     QT_TRANSLATE_NOOP("VxUtilityMainWindow",
                       "User decided not to convert from a bike device to a row device")},
    {"kelm5v2bk", "kelm5v2",
     QT_TRANSLATE_NOOP("VxUtilityMainWindow",
                       "This will convert the Kelm from a row device to a bike device. Are you sure?"),
     &VxUtilityMainWindow::forceBikeFirmware,
     QT_TRANSLATE_NOOP("VxUtilityMainWindow",
                       "User decided not to convert from a row device to a bike device")},
};

// The monitor's own image record of a type (the bundle read from its flash), or null.
const Kelm5_IMAGE_INFO* monitorImageOfType(const KelmDevice* device, unsigned int type)
{
    if (!device->bundleInfo)
        return nullptr;
    for (const Kelm5_IMAGE_INFO* image : device->bundleInfo->images) {
        if (image && image->type == type)
            return image;
    }
    return nullptr;
}

// Fills the one-image bundle structure (either layout) for a dropped image; the structure is zeroed
// first so that no byte the CRC covers is left undefined.
template <typename Bundle>
void fillSingleImageBundle(Bundle* bundle, quint16 structureVersion, const Kelm5_IMAGE_INFO& monitorImage,
                           const QByteArray& image, const QString& fileName, quint32 word7)
{
    std::memset(static_cast<void*>(bundle), 0, sizeof(Bundle));
    const QByteArray partNumber(image.constData() + PartNumberByte,
                                qsizetype(qstrnlen(image.constData() + PartNumberByte, 20)));
    bundle->emptyMarker = 0;
    bundle->structureVersion = structureVersion;
    setField(bundle->partNumber, int(sizeof bundle->partNumber), partNumber);
    bundle->build = word(image, 0, BuildWord);
    bundle->word7 = word7;
    bundle->imageCount = 1;
    Kelm5_AHDR_IMAGE_INFO_STRUCT_T& entry = bundle->images[0];
    entry.type = monitorImage.type;
    entry.spiAddress = monitorImage.spiAddress;
    entry.targetAddress = monitorImage.targetAddress;
    entry.headerOffset = monitorImage.headerOffset;
    entry.codeOffset = monitorImage.codeOffset;
    setField(entry.partNumber, int(sizeof entry.partNumber), partNumber);
    entry.build = word(image, 0, BuildWord);
    setField(entry.fileName, int(sizeof entry.fileName), fileName.toLatin1());
    const QByteArray raw(reinterpret_cast<const char*>(bundle), sizeof(Bundle));
    bundle->crc = Kelm5Engine::wordCrc(raw, 4, unsigned((sizeof(Bundle) - 4) / 4));
}

} // namespace

bool VxUtilityMainWindow::getKelm5BundleInfo(QString family, QString folder, Kelm5_BUNDLE_INFO& info)
{
    const QString fileName = folder + family + QStringLiteral("_bundle.bin");
    QByteArray bytes;
    if (!readSmallFile(fileName, &bytes)) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "Unable to read bundle file " << fileName;
        return false;
    }
    // The engine reads the bundle for the monitor on the cable; a running update keeps its own.
    if (!kelmUpdate->runInProgress())
        kelmUpdate->setSelectedDevice(currentDevice);
    if (!kelmUpdate->getFirmwareImageInfo(bytes, &info)) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "Invalid bundle file " << fileName;
        return false;
    }
    return true;
}

bool VxUtilityMainWindow::checkKelm5ImageBytes(Kelm5_IMAGE_INFO* image, const QByteArray& bytes)
{
    if (bytes.size() < Kelm5Engine::ImageHeaderSize) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "Corrupted file" << image->fileName;
        return false;
    }
    if (!inside(image->headerOffset, Kelm5Engine::ImageHeaderSize, bytes.size())) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "Invalid parameters in bundle file";
        return false;
    }
    const qsizetype header = qsizetype(image->headerOffset);
    const quint32 storedHeaderCrc = word(bytes, header, HeaderCrcWord);
    if (headerCrc(bytes, header) != storedHeaderCrc) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "Invalid header CRC" << image->fileName;
        return false;
    }
    const quint32 start = word(bytes, header, CodeStartWord);
    const quint32 end = word(bytes, header, CodeEndWord);
    if (end < start || quint64(bytes.size()) < quint64(end - start) ||
        !inside(image->codeOffset, end - start, bytes.size())) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "Invalid parameters in bundle file";
        return false;
    }
    const unsigned int codeWords = (end - start) / 4;
    const quint32 imageCrc = Kelm5Engine::wordCrc(bytes, qsizetype(image->codeOffset), codeWords);
    quint32 expected = word(bytes, header, ImageCrcWord);
    if (expected == NotFilled)
        expected = word(bytes, header, FilledImageCrcWord);
    if (imageCrc != expected) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "Invalid image CRC" << image->fileName;
        return false;
    }
    const unsigned int major = Kelm5Engine::versionDigits(image->partNumber);
    const quint32 build = word(bytes, header, BuildWord);
    const auto version = static_cast<unsigned int>((double(major) + double(build) / 1000.0) * 1000.0 + 0.1);
    if (version != image->version) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "Version mismatch: Bundle header version" << image->version
                     << "firmware image header version" << version;
        return false;
    }
    if (image->data)
        *image->data = bytes;
    else
        image->data = new QByteArray(bytes);
    image->imageCrc = imageCrc;
    image->headerCrc = storedHeaderCrc;
    image->headerCrcWords = 31;
    image->imageCrcWords = codeWords;
    image->spiHeaderCrcAddress = image->spiAddress + image->headerOffset + 4;
    image->spiCodeAddress = image->spiAddress + image->codeOffset;
    image->targetHeaderCrcAddress = image->targetAddress + image->headerOffset + 4;
    image->targetCodeAddress = image->targetAddress + image->codeOffset;
    return true;
}

bool VxUtilityMainWindow::checkKelm5FirmwareFiles(QString folder, Kelm5_BUNDLE_INFO* info)
{
    if (!info)
        return false;
    for (Kelm5_IMAGE_INFO* image : std::as_const(info->images)) {
        if (!image)
            return false;
        // The name comes from the bundle: it must name a file in this folder and nowhere else.
        const QString path = folder + QLatin1Char('/') + image->fileName;
        if (!KelmUnzip::isSafeEntryName(image->fileName) || image->fileName.contains(QLatin1Char('/')) ||
            !QFileInfo(path).isFile()) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Image file not found: " << path;
            return false;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFirmwareFileSize) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Error opening image file: " << path;
            return false;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        if (!checkKelm5ImageBytes(image, bytes))
            return false;
    }
    return true;
}

bool VxUtilityMainWindow::validateBinaryFile(QString& path, KelmDevice* device,
                                             Kelm5_AHDR_BUNDLE_STRUCT_T* header1,
                                             Kelm5V2_AHDR_BUNDLE_STRUCT_T* header2, Kelm5_BUNDLE_INFO* info)
{
    if (!device || !info || !QFileInfo(path).isFile())
        return false;
    QByteArray bytes;
    if (!readSmallFile(path, &bytes))
        return false;
    delete binaryFileData;
    binaryFileData = new QByteArray(bytes);
    if (bytes.size() < Kelm5Engine::ImageHeaderSize)
        return false;

    const unsigned int type = word(bytes, 0, ImageTypeWord) & 0xFFFF;
    if (word(bytes, 0, HeaderCrcWord) == NotFilled) {
        const quint32 start = word(bytes, 0, CodeStartWord);
        const quint32 end = word(bytes, 0, CodeEndWord);
        if (end < start || quint64(bytes.size()) < quint64(end - start)) {
            QLOG_DEBUG() << ",UI-INFO,"
                         << "Invalid parameters in image file";
            return false;
        }
        const Kelm5_IMAGE_INFO* own = monitorImageOfType(device, type);
        if (!own)
            return false;
        if (!inside(own->codeOffset, end - start, bytes.size())) {
            QLOG_DEBUG() << ",UI-INFO,"
                         << "Invalid parameters in image file";
            return false;
        }
        setWord(bytes, 0, FilledImageCrcWord,
                Kelm5Engine::wordCrc(bytes, qsizetype(own->codeOffset), (end - start) / 4));
        setWord(bytes, 0, HeaderCrcWord, headerCrc(bytes, 0));
        // The file is repaired in place when it can be written; otherwise the check goes on with
        // the repaired bytes in memory.
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) {
            out.commit();
        } else {
            QLOG_DEBUG() << ",UI-INFO,"
                         << "Unable to write the CRCs back to" << path;
        }
        *binaryFileData = bytes;
    }
    if (headerCrc(bytes, 0) != word(bytes, 0, HeaderCrcWord))
        return false;

    const QString fileName = QFileInfo(path).fileName();
    QLOG_DEBUG() << ",UI-INFO," << fileName;

    const Kelm5_IMAGE_INFO* own = monitorImageOfType(device, type);
    if (!own)
        return false;

    const quint32 word7 = device->bundleInfo ? device->bundleInfo->word7 : 0;
    QString partNumber;
    quint32 bundleWord7 = 0;
    if (device->deviceType >= 9 && device->deviceType <= 23) {
        if (!header2)
            return false;
        fillSingleImageBundle(header2, quint16(Kelm5Engine::BundleV2Version), *own, bytes, fileName, word7);
        partNumber = Kelm5Engine::fieldText(header2->images[0].partNumber, 20);
        bundleWord7 = header2->word7;
    } else {
        if (!header1)
            return false;
        fillSingleImageBundle(header1, quint16(1), *own, bytes, fileName, word7);
        partNumber = Kelm5Engine::fieldText(header1->images[0].partNumber, 20);
        bundleWord7 = header1->word7;
    }

    // The record is a copy of the monitor's own, with its own copy of the bytes: the monitor's bundle
    // stays as read, and the record stays valid after binaryFileData is replaced by the next call.
    auto* record = new Kelm5_IMAGE_INFO(*own);
    record->data = new QByteArray(bytes);
    record->partNumber = partNumber;
    record->build = word(bytes, 0, BuildWord);
    record->fileName = fileName;
    record->versionDigits = Kelm5Engine::versionDigits(partNumber);
    record->version = record->versionDigits * 1000 + record->build;
    info->build = record->build;
    info->partNumber = partNumber;
    info->word7 = bundleWord7;
    info->versionDigits = record->versionDigits;
    info->version = record->version;
    info->images.append(record);
    info->isEmpty = false;

    const QString monitorDevice = kelmUpdate->deviceNames.value(device->deviceType);
    const QString fileDevice = fileName.section(QLatin1Char('_'), 0, 0).toLower();
    QLOG_DEBUG() << ",UI-INFO, Firmware Device Name:" << monitorDevice << "File Device Name: " << fileDevice;
    if (fileDevice == monitorDevice)
        return true;

    for (const ConversionRow& row : conversionRows) {
        if (fileDevice != QLatin1String(row.fileDevice) || monitorDevice != QLatin1String(row.monitorDevice))
            continue;
        // A conversion rewrites the monitor's firmware type: Escape, like No, leaves it as it is.
        if (Prompt::confirmDestructive(this, tr("Velmarix Zurevid"), tr(row.question))) {
            forceSkiFirmware = false;
            forceRowFirmware = false;
            forceBikeFirmware = false;
            this->*row.flag = true;
            return true;
        }
        statusBar()->showMessage(tr(row.refusal), 5000);
        return false;
    }
    return false;
}
