// The flash operations of a monitor: 16-bit flash transfers, sector erase, the monitor's
// text, the firmware part-number check, the image checks and the loader image buffer.

#include "QsLog.h"
#include "durations.h"
#include "kelm5memorymap.h"
#include "kelmdevice.h"
#include "kelmtransfer.h"
#include "tkcmdsetddi.h"
#include "tkmessages.h"
#include "updatewidget.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QProgressDialog>

#include <cstring>
#include <vector>

namespace {

// Codes passed to tkcmdsetDDI_special for a sector erase and for the image-buffer address, size,
// start and status queries.
constexpr UINT16_T kSpecialEraseSector = 64;
constexpr UINT16_T kSpecialImageBufferAddress = 80;
constexpr UINT16_T kSpecialImageBufferSize = 81;
constexpr UINT16_T kSpecialImageBufferStart = 82;
constexpr UINT16_T kSpecialImageBufferStatus = 83;
// Progress is reported once per 8 blocks, on blocks 0, 8, 16 and so on, with the widget advanced
// by 8 each time.
constexpr int kProgressEvery = 8;
constexpr UINT16_T kShortReply = 120;
// Header size read by isImageValid. Its CRC is at byte 0, the start at 58, the end at 62 and the
// image CRC at 102.
constexpr UINT32_T kHeaderBytes = 128;

bool isKelm5Type(UINT8_T type)
{
    // Device types that get the newest generation's erase-window check.
    return type >= 7 && type <= 23;
}

// Device type codes whose 16-bit reads ask for the long reply.
bool longReadReply(UINT8_T type)
{
    return type == 2 || (type >= 4 && type <= 23);
}

void stepWidget(UpdateWidget* widget, int steps)
{
    // A null widget makes progress a no-op.
    if (widget)
        widget->setCurrentStep(widget->currentStep + steps);
}

quint16 swap16(quint16 v)
{
    // Example: 0x1234 becomes 0x3412.
    return quint16((v >> 8) | (v << 8));
}

quint32 swap32(quint32 v)
{
    // Example: 0x11223344 becomes 0x44332211.
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

} // namespace

bool KelmDevice::writeFlash(UpdateWidget* widget, ushort* data, uint address, uint words, QString& message)
{
    // Cleared first, so a cancel left over from an earlier operation does not stop this write.
    cancelRequested = false;
    const UINT16_T replyLength = flashWriteReplyLength;
    return KelmTransfer::run(
        this, message, true, address, reinterpret_cast<UINT8_T*>(data), words * 2,
        KelmTransfer::wordBlockBytes(maxReportSize),
        [this, replyLength](UINT32_T at, UINT8_T* bytes, UINT32_T count) {
            UINT16_T reply = replyLength;
            // The transfer hands over a byte count, and the command takes words, hence the
            // halving.
            return tkcmdsetDDI_write_flashblk16(unitId, at, bytes, count / 2, &reply);
        },
        nullptr,
        [this, widget](UINT32_T block) {
            if (block % kProgressEvery == 0) {
                stepWidget(widget, kProgressEvery);
                KelmTransfer::processEvents();
            }
            return !cancelRequested;
        },
        "**tkcmdsetDDI_write_flashblk16 size not valid error.  lastDeviceError = ",
        "**tkcmdsetDDI_write_flashblk16 error.  lastDeviceError = ",
        "**tkcmdsetDDI_write_flashblk16 error writing extra words.  lastDeviceError = ");
}

bool KelmDevice::readFlash(UpdateWidget* widget, ushort* buffer, uint address, uint words, QString& message)
{
    // The size of a full block, in bytes, is also used inside the read lambda to spot the final
    // short block.
    const int block = KelmTransfer::wordBlockBytes(maxReportSize);
    const bool longReply = longReadReply(deviceType);
    return KelmTransfer::run(
        this, message, false, address, reinterpret_cast<UINT8_T*>(buffer), words * 2, block,
        [this, block, longReply](UINT32_T at, UINT8_T* bytes, UINT32_T count) {
            UINT16_T reply = longReply ? spiReadReplyLength : flashReadReplyLength;
            // The remainder asks for the short reply when that holds it.
            if (int(count) != block)
                reply = (!longReply || kShortReply > count) ? kShortReply : spiReadReplyLength;
            return tkcmdsetDDI_read_flashblk16(unitId, at, bytes, count / 2, &reply);
        },
        nullptr,
        [widget](UINT32_T block) {
            if (block % kProgressEvery == 0) {
                stepWidget(widget, kProgressEvery);
                KelmTransfer::processEvents();
            }
            // Reads cannot be cancelled.
            return true;
        },
        nullptr, "tkcmdsetDDI_read_flashblk16 error", "tkcmdsetDDI_read_flashblk16 error");
}

namespace {

// The newest generation erases only units inside its memory windows; anything else would
// send the erase command to an address the monitor does not map. The monitor's own internal
// bundle and update-information structure are the exception: their addresses come from its
// memory map, not from a file, and on some hardware they lie in flash outside those windows,
// where the monitor alone knows the unit that holds them.
bool eraseUnitAllowed(const KelmDevice* device, unsigned int sector)
{
    // Older generations are never checked. Bundle and update-structure addresses pass only on an
    // exact match, and only when they are nonzero.
    return !isKelm5Type(device->deviceType) ||
           Kelm5MemoryMap::windowOf(sector) != Kelm5MemoryMap::Window::None ||
           (device->bundleAddress != 0 && sector == device->bundleAddress) ||
           (device->updateStructureAddress != 0 && sector == device->updateStructureAddress);
}

} // namespace

// The three erase forms share this loop; `progress` runs after each erased sector and says
// whether to go on.
static bool eraseSectors(KelmDevice* device, const QList<unsigned int>& sectors, bool retryOnce,
                         const std::function<bool(int)>& progress)
{
    QString text = QStringLiteral("Erasing sectors...");
    const QByteArray shown = KelmTransfer::displayText(text);
    device->cancelRequested = false;
    device->lastError = 0;
    device->operationInProgress = true;
    // Every sector is checked before any erase, so one refused sector means nothing is erased.
    for (unsigned int sector : sectors) {
        if (!eraseUnitAllowed(device, sector)) {
            device->lastError = KelmDevice::kEmptyTransfer;
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Erase refused: no erase unit at" << QString::number(sector, 16);
            device->operationInProgress = false;
            return false;
        }
    }
    // The echo error is overwritten by the first erase. With an empty list it remains and decides
    // whether the text is cleared.
    device->lastError = KelmTransfer::echo(device, shown);
    bool result = true;
    for (int i = 0; i < sectors.size(); ++i) {
        UINT32_T answer = 0;
        device->lastError = tkcmdsetDDI_special(device->unitId, kSpecialEraseSector, sectors[i], &answer);
        // Only the dialog form retries, and only once.
        if (device->lastError != 0 && retryOnce)
            device->lastError = tkcmdsetDDI_special(device->unitId, kSpecialEraseSector, sectors[i], &answer);
        if (device->lastError != 0) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Error erasing sector" << QString::number(sectors[i], 16)
                         << "lastDeviceError =" << device->lastError;
            result = false;
            break;
        }
        // Called only after a successful erase. Returning false stops the loop and records
        // kCancelled.
        if (!progress(i)) {
            device->lastError = KelmDevice::kCancelled;
            result = false;
            break;
        }
    }
    // After a failure or a cancel, the erase text stays on the monitor.
    if (device->lastError == 0)
        KelmTransfer::clearText(device);
    device->operationInProgress = false;
    return result;
}

bool KelmDevice::eraseFlashSectors(UpdateWidget* widget, unsigned int* sectors, unsigned char count)
{
    QList<unsigned int> list;
    // The count is an unsigned char, so this form takes at most 255 sectors.
    for (unsigned char i = 0; i < count; ++i)
        list.append(sectors[i]);
    return eraseFlashSectors(widget, list);
}

bool KelmDevice::eraseFlashSectors(UpdateWidget* widget, QList<unsigned int> sectors)
{
    // The widget form does not retry, and advances the widget by one per sector.
    return eraseSectors(this, sectors, false, [this, widget](int) {
        stepWidget(widget, 1);
        KelmTransfer::processEvents();
        return !cancelRequested;
    });
}

bool KelmDevice::eraseFlashSectors(QProgressDialog* dialog, QList<unsigned int> sectors)
{
    // The dialog form retries each failed sector once. It shows i + 1 sectors done, and cancels
    // from either the dialog or the flag.
    return eraseSectors(this, sectors, true, [this, dialog](int i) {
        if (dialog)
            dialog->setValue(i + 1);
        KelmTransfer::processEvents();
        const bool cancelled = (dialog && dialog->wasCanceled()) || cancelRequested;
        // The flag is cleared once acted on, so it does not also stop the next operation.
        if (cancelled)
            cancelRequested = false;
        return !cancelled;
    });
}

bool KelmDevice::displayMessage(QString& text)
{
    lastError = KelmTransfer::echo(this, KelmTransfer::displayText(text));
    return lastError == 0;
}

bool KelmDevice::firmmareCompatible(QString& partNumber)
{
    // The first 12 characters must match the monitor's firmwareVersion.
    if (partNumber.left(12) != firmwareVersion.left(12))
        return false;
    bool ok = false;
    const int revision = partNumber.mid(12, 3).toInt(&ok);
    // Characters 12 to 14 form the revision, and an unparsable revision counts as 0. Below 300
    // needs newHardware false, otherwise true. Example: revision 250 on new hardware is not
    // compatible.
    return (ok ? revision : 0) < 300 ? !newHardware : newHardware;
}

bool KelmDevice::isImageValid(bool application)
{
    const UINT32_T headerAddress = application ? appImageHeaderAddress : loaderImageHeaderAddress;
    QString message = tr("Checking application...");
    UINT8_T header[kHeaderBytes];
    // The 128 header bytes are read as 64 words.
    if (!readFlash(static_cast<UpdateWidget*>(nullptr), reinterpret_cast<ushort*>(header), headerAddress,
                   kHeaderBytes / 2, message))
        return false;
    // When byte orders differ, the computed CRC and the range fields are swapped. The stored CRCs
    // are compared as they were read.
    const bool swap = deviceByteOrder != hostByteOrder;
    quint16 computed = 0;
    // Covers header bytes 2 to 127. Bytes 0 and 1 hold the stored value.
    calcCrc16(header + 2, kHeaderBytes - 2, &computed);
    quint16 stored = 0;
    quint32 start = 0;
    quint32 end = 0;
    quint16 imageCrc = 0;
    std::memcpy(&stored, header, 2);
    std::memcpy(&start, header + 58, 4);
    std::memcpy(&end, header + 62, 4);
    std::memcpy(&imageCrc, header + 102, 2);
    if (swap) {
        computed = swap16(computed);
        start = swap32(start);
        end = swap32(end);
    }
    if (computed != stored)
        return false;
    // The range comes from the monitor: it must be a real range inside the flash.
    if (!KelmTransfer::imageRangeValid(this, headerAddress, start, end)) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Image range not valid" << QString::number(start, 16) << QString::number(end, 16);
        return false;
    }
    const UINT32_T length = end - start;
    // Room for the odd byte the word read brings past an odd length.
    std::vector<UINT8_T> image(length + 1, 0xFF);
    message = tr("Checking application...");
    // Rounds the word count up. Example: a length of 5 reads 3 words, 6 bytes, which the buffer of
    // length + 1 holds.
    if (!readFlash(static_cast<UpdateWidget*>(nullptr), reinterpret_cast<ushort*>(image.data()), start,
                   (length + 1) / 2, message))
        return false;
    quint16 crc = 0;
    // Only length bytes enter the CRC, so the padding byte is excluded.
    calcCrc16(image.data(), length, &crc);
    if (swap)
        crc = swap16(crc);
    return crc == imageCrc;
}

bool KelmDevice::getLoaderImageBuffParams(unsigned int* address, unsigned int* size)
{
    UINT32_T value = 0;
    // Stops at the first failure. A failure on the size query leaves *address already written.
    // Null outputs are skipped.
    lastError = tkcmdsetDDI_special(unitId, kSpecialImageBufferAddress, 0, &value);
    if (lastError != 0)
        return false;
    if (address)
        *address = value;
    lastError = tkcmdsetDDI_special(unitId, kSpecialImageBufferSize, 0, &value);
    if (lastError != 0)
        return false;
    if (size)
        *size = value;
    return true;
}

bool KelmDevice::progImageBuffer(QProgressBar* bar, unsigned int argument)
{
    if (bar) {
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->show();
    }
    UINT32_T status = 0;
    lastError = tkcmdsetDDI_special(unitId, kSpecialImageBufferStart, argument, &status);
    if (lastError != 0) {
        // Any start failure is reported as kEmptyTransfer, and the device's own code is lost.
        lastError = kEmptyTransfer;
        return false;
    }
    // The monitor programs its loader from the buffer; a monitor that never reports the end,
    // or reports a state it has no meaning for, must not hold the update forever.
    QElapsedTimer clock;
    clock.start();
    // The deadline is in milliseconds, as QElapsedTimer counts, with 120000 as the default.
    const int deadline = Durations::get(QStringLiteral("progImageBuffer"), 120000);
    bool result = false;
    for (;;) {
        lastError = tkcmdsetDDI_special(unitId, kSpecialImageBufferStatus, 0, &status);
        KelmTransfer::processEvents();
        // A command error, or a status with bits above 16 set, ends the wait with false.
        if (lastError != 0 || status > 0xFFFF)
            break;
        // The low byte is the state: 1 means done, and 16 or 8 means still working. Bits 8 to 15
        // go to the bar. Example: 0x3210 is state 16 at 0x32, that is 50.
        const UINT32_T state = status & 0xFF;
        if (state == 1) {
            result = true;
            break;
        }
        if (state != 16 && state != 8) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Unknown image buffer status" << QString::number(status, 16);
            break;
        }
        if (bar)
            bar->setValue(int((status >> 8) & 0xFF));
        // Checked only after a state of 8 or 16, so a late finish still succeeds.
        if (clock.elapsed() > deadline) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Image buffer programming did not finish in time";
            break;
        }
    }
    // The bar shows 100 even when programming failed.
    if (bar)
        bar->setValue(100);
    return result;
}
