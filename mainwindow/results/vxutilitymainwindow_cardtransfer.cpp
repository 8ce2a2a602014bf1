// Memory-card transfers of the results workflows: a Quillet read into a card image through a
// monitor's slot or a PC/SC reader, a card image (or a byte range of it) written back, and a
// time-stamped backup file of the image kept before it is changed.

#include "apppaths.h"
#include "kelmdevice.h"
#include "prompt.h"
#include "smartcarddevice.h"
#include "vxutilitymainwindow.h"

#include <QStatusBar>

namespace {

// Length asked of readCard when a caller sets headerOnly. With the user area at 48 and five
// 58-byte records, the last record ends at 48 + 5 × 58 = 338, so a 384-byte read covers every user
// record that cardUsers looks at.
constexpr unsigned int kHeaderOnlyBytes = 384;
// Value of the device's cardState that gets only a "being formatted" status message. In that case
// cardState is left as it is, while the other inaccessible case resets it to 0.
constexpr UINT8_T kCardFormatting = 0xFD;

} // namespace

// Checks run in a fixed order, each ending the call with its own message: a monitor and a current
// device, a card in the slot, card access, and then the read. The result is true only after
// readCard succeeds, and then cardBytes and imageBytes hold the same bytes.
bool VxUtilityMainWindow::transferFromKelm3(QuilletBinary& image, unsigned char headerOnly)
{
    // A monitor slot needs the current monitor: without one it is as if none were attached.
    if (kelmGroup.monitors.isEmpty() || !currentDevice) {
        Prompt::critical(this, AppPaths::programTitle(), tr("Kelm3 is not communicating"));
        return false;
    }
    KelmDevice* device = currentDevice;
    if (!device->isCardInserted()) {
        // A lastError of 0 after a failed insert check is reported as a missing card. Any other
        // value is reported as a read error.
        if (device->lastError == 0) {
            Prompt::information(this, AppPaths::programTitle(),
                                tr("Quillet not found. Check to see that it is inserted properly."));
        } else {
            QString text = tr("Error reading card. The operation is canceled.");
            if (extendedErrors)
                text += QStringLiteral("\n") + device->errorText();
            Prompt::critical(this, AppPaths::programTitle(), text);
        }
        return false;
    }
    if (!device->isCardAccessible()) {
        // The formatting state gets a status message that stays until replaced, with no dialog.
        // Every other inaccessible state gets a dialog and a five-second message.
        if (device->cardState == kCardFormatting) {
            statusBar()->showMessage(tr("Card is being formatted - please wait"));
        } else {
            Prompt::information(this, AppPaths::programTitle(),
                                tr("The Quillet is not accessible. Please be sure the Kelm3 or Kelm4 is on "
                                   "the main menu, then press OK"));
            statusBar()->showMessage(tr("Quillet is not accessible"), 5000);
            device->cardState = 0;
        }
        return false;
    }
    // This is cleared before the read, so it stays false even when the read below fails.
    image.rewriteNeeded = false;
    // A nonzero headerOnly passes 384 as the length. Zero passes 0.
    if (device->readCard(this, image.cardBytes, headerOnly ? kHeaderOnlyBytes : 0)) {
        image.imageBytes = image.cardBytes;
        // Fresh bytes from the card: an earlier reading left the image in host order.
        image.inCardByteOrder = true;
        statusBar()->showMessage(tr("Successfully read %1 bytes").arg(device->bytesRead), 5000);
        return true;
    }
    // A cancelled read gets its own message. Any other failure gets the generic error text, plus
    // the device's error text only when extendedErrors is on and lastError is nonzero.
    QString text = device->lastError == KelmDevice::kCancelled
                       ? tr("User canceled")
                       : tr("Error reading card. The operation is canceled.");
    if (extendedErrors && device->lastError != 0)
        text += QStringLiteral("\n") + device->errorText();
    Prompt::critical(this, AppPaths::programTitle(), text);
    return false;
}

// Follows the same order as transferFromKelm3, but it has no card-access step and never appends
// the reader's error text.
bool VxUtilityMainWindow::transferFromSmartCard(QuilletBinary& image, unsigned char headerOnly)
{
    if (smartCard.readers.isEmpty()) {
        Prompt::critical(this, AppPaths::programTitle(), tr("SmartCard is not communicating"));
        return false;
    }
    // Two or more readers are refused instead of taking the first, so the user cannot end up
    // reading a card in the wrong reader.
    if (smartCard.readers.size() > 1) {
        Prompt::warning(this, AppPaths::programTitle(),
                        tr("More than one SmartCard detected - not supported"));
        return false;
    }
    SmartCardDevice* reader = smartCard.readers.first();
    if (!reader->isCardInserted()) {
        if (reader->lastError != 0)
            Prompt::critical(this, AppPaths::programTitle(),
                             tr("Error reading card. The operation is canceled."));
        else
            Prompt::information(this, AppPaths::programTitle(),
                                tr("Quillet not found. Check to see that it is inserted properly."));
        return false;
    }
    image.rewriteNeeded = false;
    if (reader->readCard(this, image.cardBytes, headerOnly ? kHeaderOnlyBytes : 0)) {
        image.imageBytes = image.cardBytes;
        // Fresh bytes from the card: an earlier reading left the image in host order.
        image.inCardByteOrder = true;
        statusBar()->showMessage(tr("Successfully read %1 bytes").arg(reader->bytesRead), 5000);
        return true;
    }
    Prompt::critical(this, AppPaths::programTitle(),
                     reader->lastError == SmartCardDevice::kCancelled
                         ? tr("User canceled")
                         : tr("Error reading card. The operation is canceled."));
    return false;
}

// Kelm5, flash-drive or any other source returns false with no prompt, so callers must handle
// those sources themselves.
bool VxUtilityMainWindow::transferFromDevice(QuilletBinary& image, unsigned char headerOnly)
{
    if (transferSource == TransferSourceCardReader)
        return transferFromSmartCard(image, headerOnly);
    if (transferSource == TransferSourceMonitorCard)
        return transferFromKelm3(image, headerOnly);
    return false;
}

// Returns false with no message when there is no monitor, no current device or no card. Only an
// inaccessible card is reported. If writeCard fails, the "Writing" status message is left in
// place, because it was shown without a timeout.
bool VxUtilityMainWindow::transferToKelm3(QByteArray& bytes, unsigned int cardAddress, unsigned int length)
{
    if (kelmGroup.monitors.isEmpty() || !currentDevice || !currentDevice->isCardInserted())
        return false;
    if (!currentDevice->isCardAccessible()) {
        Prompt::information(
            this, AppPaths::programTitle(),
            tr("The Quillet is not accessible. Please be sure the Kelm3 is on the main menu"));
        statusBar()->showMessage(tr("Quillet is not accessible"), 5000);
        return false;
    }
    statusBar()->showMessage(tr("Writing the Quillet..."));
    if (!currentDevice->writeCard(this, bytes, cardAddress, length))
        return false;
    statusBar()->showMessage(tr("Successfully wrote %1 bytes").arg(currentDevice->bytesWritten), 5000);
    return true;
}

// Unlike the monitor path, there is no access check before writing.
bool VxUtilityMainWindow::transferToSmartCard(QByteArray& bytes, unsigned int cardAddress,
                                              unsigned int length)
{
    if (smartCard.readers.isEmpty() || !smartCard.readers.first()->isCardInserted())
        return false;
    SmartCardDevice* reader = smartCard.readers.first();
    statusBar()->showMessage(tr("Writing the Quillet..."));
    if (!reader->writeCard(this, bytes, cardAddress, length))
        return false;
    statusBar()->showMessage(tr("Successfully wrote %1 bytes").arg(reader->bytesWritten), 5000);
    return true;
}

// Refuses a length longer than the buffer before any device is touched. For example, 100 bytes
// with a length of 384 returns false. A length of 0 always passes this check.
bool VxUtilityMainWindow::transferToDevice(QByteArray& bytes, unsigned int cardAddress, unsigned int length)
{
    if (unsigned(bytes.size()) < length)
        return false;
    if (transferSource == TransferSourceCardReader)
        return transferToSmartCard(bytes, cardAddress, length);
    if (transferSource == TransferSourceMonitorCard)
        return transferToKelm3(bytes, cardAddress, length);
    return false;
}

// Writes the image's cardBytes from address 0 with length 0. This overload skips the size check of
// the ranged overload.
bool VxUtilityMainWindow::transferToDevice(QuilletBinary& image)
{
    if (transferSource == TransferSourceCardReader)
        return transferToSmartCard(image.cardBytes, 0, 0);
    if (transferSource == TransferSourceMonitorCard)
        return transferToKelm3(image.cardBytes, 0, 0);
    return false;
}

// The backup holds imageBytes, the working copy, under a name made unique from path with the
// ".qbk" extension. The status bar reports the outcome for five seconds.
bool VxUtilityMainWindow::createBackupFile(QuilletBinary& image, QString& path)
{
    const QString name = QuilletBinary::createUniqueName(path, QStringLiteral(".qbk"));
    const bool ok = image.saveBinary(name, image.imageBytes);
    statusBar()->showMessage(ok ? tr("Backup created") : tr("Failed to create backup"), 5000);
    return ok;
}

// backupName is filled from its own createUniqueName call. The saved file's name then comes from
// the separate call made inside the two-argument overload.
bool VxUtilityMainWindow::createBackupFile(QuilletBinary& image, QString& path, QString& backupName)
{
    backupName = QuilletBinary::createUniqueName(path, QStringLiteral(".qbk"));
    return createBackupFile(image, path);
}

bool VxUtilityMainWindow::createDiagFile(QuilletBinary&, QString&)
{
    return false;
}
