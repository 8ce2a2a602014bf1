// Monitor memory: reads of a memory kind in 64-byte blocks, 16-bit writes into RAM, and the
// newest generation's self-update status.

#include "QsLog.h"
#include "kelm5device.h"
#include "kelmdevice.h"
#include "kelmtransfer.h"
#include "tkcmdsetcsafe.h"
#include "tkcmdsetddi.h"

#include <QProgressBar>
#include <QProgressDialog>

#include <memory>

namespace {

constexpr unsigned int kMemoryBlock = 64;
constexpr int kProgressEvery = 8;
constexpr UINT16_T kStatusReply = 20;

// One read at a time across all monitors: a read started from the events another read
// processes is refused.
bool readMemRunning = false;

} // namespace

bool KelmDevice::readMem(QWidget* parent, unsigned char* buffer, unsigned short kind, unsigned int address,
                         unsigned int length, bool showProgress)
{
    // A process-wide flag shared by all devices, checked before the per-device busy flag.
    if (readMemRunning)
        return false;
    readMemRunning = true;
    if (operationInProgress) {
        // Released before returning, so a busy device does not leave every later read refused.
        readMemRunning = false;
        return false;
    }
    operationInProgress = true;
    // The handshake restores the busy flag it found, so the read stays guarded throughout.
    if (!authenticated)
        reset();

    // Full 64-byte blocks, with the remainder read afterwards. Example: a length of 150 gives 2
    // blocks and 22 bytes.
    const int blocks = int(length / kMemoryBlock);
    // Always created, because the loop checks wasCanceled. It is shown only when showProgress is
    // set.
    auto dialog = std::make_unique<QProgressDialog>(tr("Reading Memory..."), tr("Cancel"), 0, blocks, parent,
                                                    Qt::Dialog);
    if (showProgress) {
        dialog->hide();
        dialog->setParent(parent, Qt::Window | Qt::WindowTitleHint);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        dialog->setRange(0, blocks);
        dialog->setValue(0);
    }

    // A length below 64 fails at once and reads nothing, not even the remainder. Example: a length
    // of 40 returns false.
    bool result = length >= kMemoryBlock;
    for (int i = 0; result && i < blocks; ++i) {
        UINT32_T read = 0;
        lastError = tkcmdsetCSAFE_read_memblk8(unitId, kind, address, kMemoryBlock, buffer, &read);
        if (showProgress)
            dialog->setValue(i + 1);
        if (lastError != 0) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "tkcmdsetCSAFE_read_memblk8 error" << lastError;
            result = false;
            break;
        }
        // Events are processed on blocks 0, 8, 16 and so on, which lets a shown dialog's cancel
        // arrive.
        if (i % kProgressEvery == 0)
            KelmTransfer::processEvents();
        if (dialog->wasCanceled()) {
            lastError = kCancelled;
            result = false;
            break;
        }
        buffer += kMemoryBlock;
        address += kMemoryBlock;
    }
    const unsigned int rest = length % kMemoryBlock;
    if (result && rest) {
        UINT32_T read = 0;
        lastError = tkcmdsetCSAFE_read_memblk8(unitId, kind, address, rest, buffer, &read);
        if (lastError != 0) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "tkcmdsetCSAFE_read_memblk8 error" << lastError;
            result = false;
        }
    }
    // The device flag and dialog are released before the global flag, so no other read can start
    // during cleanup.
    operationInProgress = false;
    dialog.reset();
    readMemRunning = false;
    return result;
}

bool KelmDevice::writeMem(QProgressBar* bar, unsigned short* data, unsigned int address, unsigned int words)
{
    QString message = QStringLiteral("Writing MEMORY...");
    const UINT16_T replyLength = memWriteReplyLength;
    return KelmTransfer::run(
        this, message, true, address, reinterpret_cast<UINT8_T*>(data), words * 2,
        KelmTransfer::wordBlockBytes(maxReportSize),
        [this, replyLength](UINT32_T at, UINT8_T* bytes, UINT32_T count) {
            UINT16_T reply = replyLength;
            // The transfer passes a byte count, and the command takes words.
            return tkcmdsetDDI_write_memblk16(unitId, at, reinterpret_cast<const UINT16_T*>(bytes), count / 2,
                                              &reply);
        },
        [bar](UINT32_T fullBlocks) {
            if (bar) {
                bar->setRange(0, int(fullBlocks));
                bar->setValue(0);
            }
        },
        [bar](UINT32_T block) {
            // Without a bar no events are processed: the loader update writes RAM in one go.
            if (bar && block % kProgressEvery == 0) {
                bar->show();
                bar->setValue(int(block) + 1);
                KelmTransfer::processEvents();
            }
            // Writes are never cancelled.
            return true;
        },
        nullptr, "tkcmdsetDDI_write_memblk16 error", "tkcmdsetDDI_write_memblk16 error writing extra words");
}

bool Kelm5Device::getUpdateStatus(uint* status, ushort* info)
{
    lastError = 0;
    operationInProgress = true;
    // Device types 12 to 17 use the V3 status commands and structures.
    const bool v3 = deviceType >= 12 && deviceType <= 17;
    bool result = false;
    // In the loader states, the status comes over DDI, and in the application over CSAFE. Any
    // other state returns false with lastError still 0.
    if (runState == RunStateLoader || runState == RunStateLoaderUpdate) {
        UINT16_T reply = kStatusReply;
        UINT32_T s = 0;
        UINT16_T i = 0;
        if (v3) {
            TKUSB_V3_UPDATE_STATUS answer{};
            lastError = tkcmdsetDDI_get_V3_update_status(unitId, &answer, &reply);
            s = answer.status;
            i = answer.info;
        } else {
            TKUSB_UPDATE_STATUS answer{};
            lastError = tkcmdsetDDI_get_update_status(unitId, &answer, &reply);
            s = answer.status;
            i = answer.info;
        }
        // The outputs are written only when the command succeeded.
        if (lastError == 0) {
            *status = s;
            *info = i;
            result = true;
        } else {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Error with command tkcmdsetDDI_get_update_status" << lastError;
        }
    } else if (runState == RunStateApplication) {
        UINT32_T s = 0;
        UINT16_T s16 = 0;
        UINT16_T i = 0;
        if (v3) {
            lastError = tkcmdsetCSAFE_get_V3_update_status(unitId, &s, &i);
        } else {
            lastError = tkcmdsetCSAFE_get_update_status(unitId, &s16, &i);
            // The 16-bit status of the older command is widened to the 32-bit output.
            s = s16;
        }
        if (lastError == 0) {
            *status = s;
            *info = i;
            result = true;
        } else {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Error with CSAFE command tkcmdsetCSAFE_get_update_status" << lastError;
        }
    }
    // Cleared on every path, including failures and unknown run states.
    operationInProgress = false;
    return result;
}
