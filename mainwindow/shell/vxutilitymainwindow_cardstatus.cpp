// Memory cards in a monitor's slot and in PC/SC readers, and the readers themselves: what the
// card holds is logged, the card-present flags are kept, a transfer whose card went is cancelled,
// and the connectivity header follows. A smart-card service that cannot be reached is told to the
// user, with how to start it.

#include "vxutilitymainwindow.h"

#include "QsLog.h"
#include "endianswap.h"
#include "kelmdevice.h"
#include "prompt.h"
#include "quilletinformation.h"
#include "smartcarddevice.h"
#include "vxutilitymainwindowform.h"

#include <QStatusBar>
#include <QTimer>

#include <cstring>

namespace {

// Device types 7 through 23, inclusive, count as newest. Callers use this to show the USB Flash
// Drive message instead of reading the card, and to hold back the "Please insert Quillet" prompt.
bool isNewest(UINT8_T code)
{
    return code >= 7 && code <= 23;
}

// A status probe reads no more than the card's fixed area: card information and users.
constexpr unsigned kHeaderBytes = 384;

} // namespace

// Returns true only when at least 384 bytes were read, the card information passes the Kelm3 check
// and getUserNames succeeds. A call made while another is still running, or with any other source,
// returns false at once and leaves image untouched. Busy is set only after the source check, so
// those early returns never leave it stuck.
bool VxUtilityMainWindow::getCardAndUserInfo(QuilletBinary& image, int source)
{
    static bool busy = false;
    if (busy)
        return false;
    if (source != TransferSourceCardReader && source != TransferSourceMonitorCard)
        return false;
    busy = true;

    // A status probe must not raise boxes: the card is read here directly, quietly, with one
    // retry for a card that was still settling in its slot.
    auto readOnce = [&](QByteArray& bytes) {
        if (source == TransferSourceCardReader) {
            // Only the first reader is read. With no readers the lambda returns false instead of
            // dereferencing.
            SmartCardDevice* reader = smartCard.readers.isEmpty() ? nullptr : smartCard.readers.first();
            return reader && reader->readCard(nullptr, bytes, kHeaderBytes);
        }
        // For the monitor card the current Kelm is asked, and a null currentDevice counts as a
        // failed read.
        return currentDevice && currentDevice->readCard(nullptr, bytes, kHeaderBytes);
    };
    QByteArray bytes;
    bool read = readOnce(bytes);
    if (!read)
        read = readOnce(bytes);

    bool result = false;
    // A read shorter than 384 bytes leaves image untouched and result false. A longer read is cut
    // to the fixed area.
    if (read && bytes.size() >= qsizetype(kHeaderBytes)) {
        image.cardBytes = bytes.left(kHeaderBytes);
        // Marks the bytes as still in the card's own order, which kelmCardStatusUpdate checks
        // together with bigEndian before it swaps the card record.
        image.inCardByteOrder = true;
        // An erased card is shown as a new one; nothing is written to the card.
        if (image.isEmpty())
            image.format(true);
        if (image.isKelm3CardInfoValid())
            result = image.getUserNames();
    }
    // Reached on every path past the source check, so the guard is always released.
    busy = false;
    return result;
}

// Builds the text from userCount: none, one named user, or the first five names at most, each
// followed by a space. Seven users therefore give five names and a trailing space.
void VxUtilityMainWindow::getUserStatusMessage(QuilletBinary& image, QString& text)
{
    if (image.userCount == 0) {
        text = tr("Card inserted - no users on Quillet");
    } else if (image.userCount == 1) {
        text = tr("%1's Quillet inserted", "User's Quillet Inserted").arg(image.userNames[0]);
    } else {
        text = tr("Card inserted - users: ");
        for (int i = 0; i < image.userCount && i < 5; ++i)
            text += tr("%1 ").arg(image.userNames[i]);
    }
}

// Handles a card change in the monitor's slot; the first argument is ignored. A call that arrives
// while one is still running, which the card read's event processing allows, is dropped. Only
// states 0xFE and 0x01 set kelmGroup.cardPresent, and the text goes only to the debug log.
void VxUtilityMainWindow::kelmCardStatusUpdate(UINT16_T, bool inserted, UINT8_T state)
{
    static bool busy = false;
    if (busy)
        return;
    busy = true;
    // Busy must be cleared on this early exit, or every later update would be dropped.
    if (!currentDevice) {
        busy = false;
        return;
    }
    // Kept so that, after the card read, the code can tell whether currentDevice still points at
    // the same monitor.
    KelmDevice* device = currentDevice;
    QString text;
    if (inserted) {
        switch (state) {
        case 0xFC:
            text = tr("Card needs formatting - please confirm on Kelm");
            break;
        case 0xFD:
            text = tr("Card is being formatted - please wait");
            break;
        case 0xFE:
            text = tr("Card is corrupted");
            kelmGroup.cardPresent = true;
            break;
        case 0xFF:
            text = tr("Card is invalid");
            break;
        case 0x01:
            kelmGroup.cardPresent = true;
            if (isNewest(device->deviceType)) {
                text = tr("Cannot read USB Flash Drive Logbook through the Kelm5.  Please plug the USB Flash "
                          "Drive directly into your computer.");
            } else {
                if (getCardAndUserInfo(cardStatusImage, TransferSourceMonitorCard))
                    getUserStatusMessage(cardStatusImage, text);
                else
                    text = tr("Card is not a valid Kelm Quillet");
                // The card reads let events through: the monitor may have gone meanwhile.
                if (currentDevice == device &&
                    cardStatusImage.cardBytes.size() >= qsizetype(sizeof(LOGMAP_CARDINFO_STRUCT_T))) {
                    // The record is copied from the start of the image, and the size check above
                    // keeps memcpy inside the buffer.
                    LOGMAP_CARDINFO_STRUCT_T record;
                    std::memcpy(&record, cardStatusImage.cardBytes.constData(), sizeof record);
                    if (cardStatusImage.inCardByteOrder && cardStatusImage.bigEndian)
                        CardLayouts::swapCardInfo(&record, true);
                    QuilletInformation info;
                    info.setData(&record);
                    // Device types 5 and 6 accept only non-ski cards, and every other type accepts
                    // only ski cards. Either mismatch replaces the user text.
                    const bool nordane = device->deviceType == 5 || device->deviceType == 6;
                    if (info.isSkiCard() && !nordane)
                        text = tr("Ski Card is not compatible with this Kelm");
                    else if (!info.isSkiCard() && nordane)
                        text = tr("Quillet is not compatible with Nordane");
                }
            }
            break;
        default:
            text = tr("Card inserted - unknown status");
            break;
        }
        QLOG_DEBUG() << ",UI-INFO," << text;
    } else {
        // On removal the first matching message wins: a card present in the PC/SC reader, then an
        // update in progress, then the prompt for monitors that are not newest. Newest monitors
        // get no text.
        if (smartCard.cardPresent)
            text = tr("Card removed");
        else if (operationInProgress)
            text = tr("Update in progress.  Please do not disconnect your ") + device->deviceName;
        else if (!isNewest(device->deviceType))
            text = tr("Please insert Quillet");
        if (!text.isEmpty()) {
            QLOG_DEBUG() << ",UI-INFO," << text;
        }
        // Only a results transfer from the monitor card or Kelm5 is cancelled; a transfer from the
        // card reader goes on.
        if (resultsTransferInProgress &&
            (transferSource == TransferSourceMonitorCard || transferSource == TransferSourceKelm5))
            cancelPressed();
    }
    // Busy is cleared before the header refresh, so the refresh runs outside the guard.
    busy = false;
    updateConnectedDeviceStatus();
}

// Mirrors kelmCardStatusUpdate for a PC/SC reader, with its own guard flag. It sets
// smartCard.cardPresent instead and has no 0xFC case and no device checks.
void VxUtilityMainWindow::scardCardStatusUpdate(UINT16_T, bool inserted, UINT8_T state)
{
    static bool busy = false;
    if (busy)
        return;
    busy = true;
    QString text;
    if (inserted) {
        switch (state) {
        case 0xFD:
            text = tr("Card is being formatted - please wait");
            break;
        case 0xFE:
            text = tr("Card is corrupted");
            smartCard.cardPresent = true;
            break;
        case 0xFF:
            text = tr("Card is invalid");
            break;
        case 0x01:
            smartCard.cardPresent = true;
            if (getCardAndUserInfo(cardStatusImage, TransferSourceCardReader))
                getUserStatusMessage(cardStatusImage, text);
            else
                text = tr("Card is not a valid Quillet");
            break;
        default: // 0xFC too: a reader cannot ask the user to confirm a format
            text = tr("Card inserted - unknown status");
            smartCard.cardPresent = true;
            break;
        }
        QLOG_DEBUG() << ",UI-INFO," << text;
    } else {
        // Removal text is logged only when the monitor slot holds a card. The insert prompt is
        // built but is neither logged nor shown.
        if (kelmGroup.cardPresent) {
            text = tr("Card removed");
            QLOG_DEBUG() << ",UI-INFO," << text;
        } else if (currentDevice && !isNewest(currentDevice->deviceType)) {
            text = tr("Please insert Quillet");
        }
        // Only a transfer from the card reader is cancelled.
        if (resultsTransferInProgress && transferSource == TransferSourceCardReader)
            cancelPressed();
    }
    busy = false;
    updateConnectedDeviceStatus();
}

// Called with the number of readers found. Zero, exactly one and more than one each get their own
// text, which is shown in the status bar for 5000 ms.
void VxUtilityMainWindow::scardDiscoverStatusUpdate(UINT16_T count)
{
    static bool busy = false;
    if (busy)
        return;
    busy = true;
    QString text;
    if (count == 0) {
        text = tr("SmartCard Device is not connected.");
        QLOG_DEBUG() << ",UI-INFO," << text;
    } else if (count == 1) {
        SmartCardDevice* reader = smartCard.readers.isEmpty() ? nullptr : smartCard.readers.first();
        // With one reader holding a card, the reader's name is shown, or "SmartCard" when the name
        // is blank, and smartCard.cardPresent is set. Otherwise the insert prompt appears only
        // when the monitor slot is empty and no newest monitor is connected.
        if (reader && reader->isCardInserted()) {
            text = tr("Communicating with ") +
                   (reader->readerName.isEmpty() ? QStringLiteral("SmartCard") : reader->readerName);
            smartCard.cardPresent = true;
            QLOG_DEBUG() << ",UI-INFO," << text;
        } else if (!kelmGroup.cardPresent && (!currentDevice || !isNewest(currentDevice->deviceType))) {
            text = tr("Please insert Quillet");
        }
    } else {
        text = tr("Multiple SmartCard Devices Found - Sorry, not supported at this time.");
        QLOG_DEBUG() << ",UI-INFO," << text;
    }
    // Called on every path, even when text is empty.
    statusBar()->showMessage(text, 5000);
    busy = false;
    updateConnectedDeviceStatus();
}

// Unlike the other handlers it has no busy guard. A missing first reader counts as lost
// communications, the same as connected being false.
void VxUtilityMainWindow::scardDeviceStatusUpdate(UINT16_T unit, bool connected, UINT16_T)
{
    QLOG_DEBUG() << ",UI-INFO,"
                 << "VxUtilityMainWindow::scardDeviceStatusUpdate - unit=" << unit
                 << "comm=" << (connected ? "true" : "false");
    QString text;
    SmartCardDevice* reader = smartCard.readers.isEmpty() ? nullptr : smartCard.readers.first();
    if (connected && reader) {
        if (reader->isCardInserted()) {
            text = tr("Communicating with SmartCard");
            QLOG_DEBUG() << ",UI-INFO," << text;
            smartCard.cardPresent = true;
        } else if (!kelmGroup.cardPresent && currentDevice && !isNewest(currentDevice->deviceType)) {
            text = tr("Please insert Quillet");
        }
    } else {
        text = tr("Lost Communications with SmartCard");
        QLOG_DEBUG() << ",UI-INFO," << text;
        if (resultsTransferInProgress && transferSource == TransferSourceCardReader)
            cancelPressed();
    }
    statusBar()->showMessage(text, 5000);
    updateConnectedDeviceStatus();
}

// Logs a warning on every call, while tellCardServiceUnreachable limits the box to one.
void VxUtilityMainWindow::cardServiceUnreachable()
{
    QLOG_WARN()
        << ",UI-INFO,"
        << "The smart-card service (pcscd) cannot be reached; card readers are looked for at every poll";
    tellCardServiceUnreachable();
}

void VxUtilityMainWindow::tellCardServiceUnreachable()
{
    // Said where it matters, on the page that asks for a card reader; a user without one never
    // needs the service.
    if (cardServiceUnreachableTold || !smartCard.serviceUnreachable ||
        ui->stackedWidget->currentWidget() != ui->uploadTransferFromQuilletConnectDevicePage)
        return;
    // Set before the box is queued, so later calls return early even if the box has not yet
    // appeared.
    cardServiceUnreachableTold = true;
    const QString text =
        tr("The smart-card service (pcscd) is not running, so no card reader can be found. Start it with "
           "\"sudo systemctl start pcscd\" (if it is not installed: \"sudo apt install pcscd\"); the "
           "reader is found as soon as the service runs.");
    QLOG_WARN() << ",UI-MESSAGE," << text;
    // Shown once the page is drawn and whatever brought the user there has returned.
    QTimer::singleShot(0, this, [this, text] { Prompt::warning(this, tr("Velmarix Zurevid"), text); });
}
