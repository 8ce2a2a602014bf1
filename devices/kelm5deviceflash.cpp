// The newest generation's flash: byte transfers with its SPI flash, the image checks with
// the word CRC, and the CRC the monitor computes itself.

#include "QsLog.h"
#include "kelm5device.h"
#include "kelmtransfer.h"
#include "tkcmdsetddi.h"
#include "updatewidget.h"

#include <QProgressDialog>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Progress is shown and events processed only on every eighth block, starting with block 0.
constexpr int kProgressEvery = 8;
// Reply lengths handed to the device library: the short and long ones for SPI reads, chosen in
// spiReader, and the one for the CRC query.
constexpr UINT16_T kShortReply = 120;
constexpr UINT16_T kLongReply = 500;
constexpr UINT16_T kCrcReply = 20;
// An image header is 128 bytes, 32 words, with word 0 its CRC over words 1 to 31.
constexpr UINT32_T kHeaderBytes = 128;

// Message prefixes for KelmTransfer::run: an empty request, a failed full block and a failed
// trailing part; reads use one text for all three.
const char* const kWriteEmpty = "**tkcmdsetDDI_write_spiflashblk8 size not valid error.  lastDeviceError = ";
const char* const kWriteBlock = "**tkcmdsetDDI_write_spiflashblk8 error.  lastDeviceError = ";
const char* const kWriteExtra =
    "**tkcmdsetDDI_write_spiflashblk8 error writing extra bytes.  lastDeviceError = ";
const char* const kRead = "tkcmdsetDDI_read_spiflashblk8 error";

void stepWidget(UpdateWidget* widget, int steps)
{
    if (widget)
        widget->setCurrentStep(widget->currentStep + steps);
}

KelmTransfer::Start dialogStart(QProgressDialog* dialog)
{
    // Receives the number of full blocks as the dialog's range; with no dialog it does nothing.
    return [dialog](UINT32_T fullBlocks) {
        if (dialog) {
            dialog->setRange(0, int(fullBlocks));
            dialog->setValue(0);
        }
    };
}

KelmTransfer::AfterBlock dialogProgress(QProgressDialog* dialog)
{
    // Block 0 sets the value 1, block 8 the value 9, and so on; the result is false only once a
    // present dialog was cancelled.
    return [dialog](UINT32_T block) {
        if (block % kProgressEvery == 0) {
            if (dialog)
                dialog->setValue(int(block) + 1);
            KelmTransfer::processEvents();
        }
        return !(dialog && dialog->wasCanceled());
    };
}

KelmTransfer::Mover spiWriter(KelmDevice* d)
{
    return [d](UINT32_T at, UINT8_T* bytes, UINT32_T count) {
        // reply is a fresh copy of flashWriteReplyLength for each block, since the library
        // receives it by address.
        UINT16_T reply = d->flashWriteReplyLength;
        return tkcmdsetDDI_write_spiflashblk8(d->unitId, at, bytes, count, &reply);
    };
}

KelmTransfer::Mover spiReader(KelmDevice* d)
{
    // The full block size is fixed when the reader is made; a negative size from byteBlockBytes
    // becomes 0.
    const UINT32_T block = UINT32_T(std::max(0, KelmTransfer::byteBlockBytes(d->maxReportSize)));
    return [d, block](UINT32_T at, UINT8_T* bytes, UINT32_T count) {
        UINT16_T reply = kLongReply;
        // A full block asks for the long reply; a shorter part takes the short one only when under
        // 120 bytes, so a 40-byte tail gets 120 and a 200-byte tail 500.
        if (count != block && kShortReply > count)
            reply = kShortReply;
        return tkcmdsetDDI_read_spiflashblk8(d->unitId, at, bytes, count, &reply);
    };
}

} // namespace

bool Kelm5Device::writeFlash(UpdateWidget* widget, ushort* data, uint address, uint words, QString& message)
{
    // cancelRequested is cleared first, so only a request made during this write stops it; the
    // block callback returns false once it is set.
    cancelRequested = false;
    return KelmTransfer::run(
        this, message, true, address, reinterpret_cast<UINT8_T*>(data), words * 2,
        KelmTransfer::byteBlockBytes(maxReportSize), spiWriter(this), nullptr,
        [this, widget](UINT32_T block) {
            if (block % kProgressEvery == 0) {
                stepWidget(widget, kProgressEvery);
                KelmTransfer::processEvents();
            }
            return !cancelRequested;
        },
        kWriteEmpty, kWriteBlock, kWriteExtra);
}

bool Kelm5Device::writeFlash(QProgressDialog* dialog, ushort* data, uint address, uint words,
                             QString& message)
{
    // words counts 16-bit words, so the transfer covers words * 2 bytes.
    return KelmTransfer::run(this, message, true, address, reinterpret_cast<UINT8_T*>(data), words * 2,
                             KelmTransfer::byteBlockBytes(maxReportSize), spiWriter(this),
                             dialogStart(dialog), dialogProgress(dialog), kWriteEmpty, kWriteBlock,
                             kWriteExtra);
}

bool Kelm5Device::readFlash(UpdateWidget* widget, ushort* buffer, uint address, uint words, QString& message)
{
    return KelmTransfer::run(
        this, message, false, address, reinterpret_cast<UINT8_T*>(buffer), words * 2,
        KelmTransfer::byteBlockBytes(maxReportSize), spiReader(this), nullptr,
        [widget](UINT32_T block) {
            if (block % kProgressEvery == 0) {
                stepWidget(widget, kProgressEvery);
                KelmTransfer::processEvents();
            }
            // Reads through a widget cannot be cancelled: the callback always returns true.
            return true;
        },
        kRead, kRead, kRead);
}

bool Kelm5Device::readFlash(QProgressDialog* dialog, ushort* buffer, uint address, uint words,
                            QString& message)
{
    return KelmTransfer::run(this, message, false, address, reinterpret_cast<UINT8_T*>(buffer), words * 2,
                             KelmTransfer::byteBlockBytes(maxReportSize), spiReader(this),
                             dialogStart(dialog), dialogProgress(dialog), kRead, kRead, kRead);
}

bool Kelm5Device::isImageValid(bool application)
{
    const UINT32_T headerAddress = application ? appImageHeaderAddress : loaderImageHeaderAddress;
    QString message = tr("Checking application...");
    unsigned int header[kHeaderBytes / 4];
    if (!KelmDevice::readFlash(static_cast<UpdateWidget*>(nullptr), reinterpret_cast<ushort*>(header),
                               headerAddress, kHeaderBytes / 2, message))
        return false;
    unsigned int crc = 0;
    // The stored CRC in word 0 is left out of its own check.
    calcCrc32(header + 1, 31, &crc);
    if (crc != header[0])
        return false;
    const UINT32_T start = header[15];
    const UINT32_T end = header[16];
    // The range comes from the monitor: it must be a real range inside the flash.
    if (!KelmTransfer::imageRangeValid(this, headerAddress, start, end)) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Image range not valid" << QString::number(start, 16) << QString::number(end, 16);
        return false;
    }
    // Example: start 0x08020080 and end 0x08020480 give 0x400 bytes, so 256 words are read and
    // checked; the vector's extra word is all ones.
    const UINT32_T words = (end - start) / 4;
    std::vector<unsigned int> image(words + 1, 0xFFFFFFFFu);
    message = tr("Checking application...");
    if (!KelmDevice::readFlash(static_cast<UpdateWidget*>(nullptr), reinterpret_cast<ushort*>(image.data()),
                               start, words * 2, message))
        return false;
    calcCrc32(image.data(), words, &crc);
    // An image CRC of all ones means the image carries its CRC in the alternative word.
    const unsigned int expected = header[18] == 0xFFFFFFFFu ? header[17] : header[18];
    return crc == expected;
}

bool Kelm5Device::getCalculatedCRC(uint address, uint length, uint* crc)
{
    // operationInProgress is held for the query and cleared whatever its result.
    operationInProgress = true;
    UINT16_T reply = kCrcReply;
    UINT32_T value = 0;
    lastError = tkcmdsetDDI_get_image_crc(unitId, address, &value, length, &reply);
    // crc may be null; then only the success of the query is reported.
    if (lastError == 0 && crc)
        *crc = value;
    operationInProgress = false;
    return lastError == 0;
}
