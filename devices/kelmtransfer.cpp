/*
 * Carries out block transfers with a monitor. run shows a short message on the monitor's display,
 * then splits the byte count into full blocks plus a remainder. It moves each through the caller's
 * mover, calls the caller's hook after every full block, and clears the text at the end.
 * Throughout, the device's lastError holds the code of the latest step, and operationInProgress
 * stays set until run returns. imageRangeValid is a separate check that places an image range
 * inside the monitor's flash.
 */
#include "kelmtransfer.h"

#include "QsLog.h"
#include "kelmdevice.h"
#include "tkcmdsetddi.h"
#include "tkmessages.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

constexpr int kDisplayCharacters = 17;
// The block count travels in 16 bits.
constexpr UINT32_T kMaxBlocks = 0xFFFF;

} // namespace

QByteArray KelmTransfer::displayText(QString& message)
{
    // The truncation is in place, so the caller's message is shortened too: a 30-character message
    // keeps its first 17.
    message.truncate(kDisplayCharacters);
    const QByteArray text = message.toLatin1();
    qDebug() << text.constData();
    return text;
}

INT16_T KelmTransfer::echo(KelmDevice* device, const QByteArray& text)
{
    // The length counts the terminating NUL, which QByteArray keeps after its data.
    return tkcmdsetDDI_echo(device->unitId, reinterpret_cast<const UINT8_T*>(text.constData()),
                            UINT16_T(text.size() + 1));
}

INT16_T KelmTransfer::clearText(KelmDevice* device)
{
    return echo(device, QByteArrayLiteral(" "));
}

void KelmTransfer::processEvents(int ms)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
}

bool KelmTransfer::run(KelmDevice* device, QString& message, bool write, UINT32_T address, UINT8_T* data,
                       UINT32_T bytes, int blockBytes, const Mover& move, const Start& start,
                       const AfterBlock& afterBlock, const char* emptyLog, const char* blockLog,
                       const char* remainderLog)
{
    const QByteArray text = displayText(message);
    device->lastError = 0;
    device->operationInProgress = true;
    // Every return in run goes through finish, so operationInProgress is cleared on each exit
    // path.
    auto finish = [device](bool result) {
        device->operationInProgress = false;
        return result;
    };

    if (bytes == 0) {
        device->lastError = KelmDevice::kEmptyTransfer;
        if (emptyLog) {
            QLOG_DEBUG() << ",UI-DEBUG," << emptyLog << device->lastError;
        }
        return finish(false);
    }
    // The block size comes from the report size: a report too small for one block (or a
    // transfer of more blocks than the count holds) is refused before anything is sent.
    if (blockBytes <= 0 || bytes / UINT32_T(blockBytes) > kMaxBlocks) {
        // Example: 1-byte blocks over 70000 bytes would make 70000 blocks, above 65535, so nothing
        // is sent and the error code names the direction.
        device->lastError = write ? TKUSB_WRITE_FAILED_ERR : TKUSB_READ_FAILED_ERR;
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Transfer refused: report size" << device->maxReportSize << "bytes" << bytes
                     << "lastDeviceError =" << device->lastError;
        return finish(false);
    }

    // A failed echo does not stop the transfer; its code is kept only until the first block's code
    // replaces it.
    device->lastError = echo(device, text);
    const bool textShown = device->lastError == 0;
    if (!textShown && write) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "**Error with tkcmdsetDDI_echo command.  String = " << message
                     << "lastDeviceError = " << device->lastError;
    }

    const UINT32_T block = UINT32_T(blockBytes);
    // Example: 1000 bytes in 54-byte blocks gives 18 full blocks (972 bytes) and a remainder of
    // 28, sent last in one shorter call.
    const UINT32_T fullBlocks = bytes / block;
    const UINT32_T remainder = bytes % block;
    if (start)
        start(fullBlocks);
    for (UINT32_T i = 0; i < fullBlocks; ++i) {
        device->lastError = move(address, data, block);
        if (device->lastError != 0) {
            QLOG_DEBUG() << ",UI-DEBUG," << blockLog << device->lastError << "i=" << i
                         << "address=" << QString::number(address, 16);
            return finish(false);
        }
        // Address and data pointer advance together, so the remainder continues exactly where the
        // last full block ended.
        address += block;
        data += block;
        // The hook is optional; when it answers false, the block just moved stays moved and the
        // run ends as cancelled.
        if (afterBlock && !afterBlock(i)) {
            device->lastError = KelmDevice::kCancelled;
            return finish(false);
        }
    }
    // A read whose text could not be shown still brings every full block, but no remainder.
    if (!textShown && !write)
        return finish(false);
    if (remainder) {
        device->lastError = move(address, data, remainder);
        if (device->lastError != 0) {
            QLOG_DEBUG() << ",UI-DEBUG," << remainderLog << device->lastError;
            return finish(false);
        }
    }
    // Only a clean run clears the text; the code clearText returns is not kept.
    if (device->lastError == 0)
        clearText(device);
    return finish(device->lastError == 0);
}

bool KelmTransfer::imageRangeValid(const KelmDevice* d, UINT32_T headerAddress, UINT32_T start, UINT32_T end)
{
    // The default window is the 16 MiB page holding the header: header 0x01234567 gives 0x01000000
    // up to 0x01000000 plus flashSize. Sums are taken in 64 bits so a region ending at 4 GiB does
    // not wrap.
    quint64 windowStart = headerAddress & 0xFF000000u;
    quint64 windowEnd = windowStart + d->flashSize;
    for (const KelmMemoryArea* area :
         {&d->flashRegion1, &d->flashRegion2, &d->flashRegion3, &d->flashRegion4}) {
        // Regions of size zero are skipped; the first region that contains the header replaces the
        // default window.
        if (area->size && headerAddress >= area->address &&
            quint64(headerAddress) < quint64(area->address) + area->size) {
            windowStart = area->address;
            windowEnd = quint64(area->address) + area->size;
            break;
        }
    }
    // start must lie inside the window and end may reach its last bound; an empty or reversed
    // range is refused.
    return start < end && start >= windowStart && end <= windowEnd;
}
