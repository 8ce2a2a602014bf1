/*
 * Talks to one card reader through the tkscard library. It polls the reader's status, checks the
 * card's header, and reads or writes the card in fixed-size blocks behind a progress dialog. The
 * busy flag, held through BusyScope around the library calls, makes a nested status or header
 * check return at once while a transfer lets events through. connected, cardInserted and cardReady
 * are updated from each answer, and their changes go out as deviceStateChanged and
 * cardStateChanged. readCard and writeCard first size the card from its validated header, then
 * move the body.
 */
#include "smartcarddevice.h"

#include "prompt.h"
#include "quilletbinary.h"
#include "tkdatalog.h"
#include "tkmessages.h"
#include "tkscard.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProgressDialog>

#include <memory>

namespace {

// Clears a reader's busy flag however a transfer ends.
class BusyScope
{
public:
    // Sets the flag on construction and clears it on destruction, so each early return inside a
    // transfer releases the reader.
    explicit BusyScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~BusyScope() { m_flag = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_flag;
};

// Events are let through every 8 blocks, for at most this long, so that the window, the
// polls and hot-plug stay alive during a transfer.
constexpr int kEventSliceMs = 100;

void letEventsThrough(UINT32_T block)
{
    // Blocks 0, 8, 16 and so on let events through, the first right after block 0.
    if (block % 8 == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, kEventSliceMs);
}

} // namespace

SmartCardDevice::SmartCardDevice(UINT16_T readerPort, QObject* parent) : QObject(parent), port(readerPort) {}

SmartCardDevice::~SmartCardDevice() = default;

QString SmartCardDevice::errorText() const
{
    char text[256] = {};
    tkcmdsetDDI_get_error_text(lastError, text, sizeof text);
    return QString::fromUtf8(text);
}

void SmartCardDevice::reportConnected(bool wasConnected)
{
    // Emits only when connected differs from its value before the call, carrying lastError as the
    // code.
    if (connected != wasConnected)
        emit deviceStateChanged(port, connected, static_cast<UINT16_T>(lastError));
}

bool SmartCardDevice::isCardInserted()
{
    const bool wasInserted = cardInserted;
    // A reader in use answers from the last known state without asking the library.
    if (busy)
        return cardInserted;
    const bool wasConnected = connected;
    const UINT8_T wasReady = cardReady;
    {
        BusyScope scope(busy);
        // Cleared first, so every failing path below reports no card.
        cardInserted = false;

        char name[256] = {};
        UINT32_T length = 255;
        lastError = tkscard_get_reader_name(port, name, &length);
        if (lastError != 0) {
            qDebug() << "SmartCard::isCardInserted() - Error in tkscard_get_reader_name.  Error ="
                     << lastError;
            connected = false;
        } else {
            UINT8_T status = TKSCARD_STATUS_ERROR;
            lastError = tkscard_get_reader_status(port, &status);
            if (lastError != 0) {
                qDebug() << "SmartCard::isCardInserted() - Error in tkscard_get_reader_status.  Error ="
                         << lastError;
                connected = false;
            } else if (status == TKSCARD_STATUS_CARD_READY) {
                connected = true;
                cardInserted = true;
                cardReady = 1;
            } else if (status == TKSCARD_STATUS_NO_CARD) {
                connected = true;
                cardReady = 0;
            } else {
                // Any other status is taken as a reader that does not answer.
                connected = false;
                cardReady = 0;
            }
        }
    }
    reportConnected(wasConnected);
    // Card changes go out only for a connected reader; a disconnect is reported through
    // deviceStateChanged alone.
    if (connected && (cardReady != wasReady || cardInserted != wasInserted))
        emit cardStateChanged(port, cardInserted, cardReady);
    return cardInserted;
}

void SmartCardDevice::readerGone(INT16_T code)
{
    const bool wasConnected = connected;
    connected = false;
    cardInserted = false;
    cardReady = 0;
    lastError = code;
    reportConnected(wasConnected);
}

bool SmartCardDevice::isCardValid(QByteArray& header)
{
    if (busy)
        return false;
    const bool wasConnected = connected;
    bool valid = false;
    {
        BusyScope scope(busy);
        UINT8_T probe = 0;
        // A one-byte read at address 0 tests for a readable card before the whole header is read.
        lastError = tkscard_read_bytes(port, 0, 1, &probe);
        if (lastError != 0) {
            // A reader that answers without a card is still connected.
            UINT8_T status = TKSCARD_STATUS_ERROR;
            connected = tkscard_get_reader_status(port, &status) == 0 && status == TKSCARD_STATUS_NO_CARD;
        } else {
            connected = true;
            // The buffer is grown but never shrunk, so a larger caller buffer keeps its tail.
            if (header.size() < qsizetype(kHeaderSize))
                header.resize(kHeaderSize);
            lastError = tkscard_read_bytes(port, 0, kHeaderSize, reinterpret_cast<UINT8_T*>(header.data()));
            if (lastError == 0) {
                // The image object is large; it lives on the heap for the moment of the verdict.
                auto image = std::make_unique<QuilletBinary>();
                // Only the first kHeaderSize bytes are validated, whatever the buffer's size.
                image->cardBytes = header.left(kHeaderSize);
                valid = image->validateAndRepairCard();
            }
        }
    }
    reportConnected(wasConnected);
    return valid;
}

unsigned int SmartCardDevice::getQuilletSpecs(unsigned char* header, unsigned char* type, char*,
                                              unsigned short)
{
    // The low three bits of the third header byte give the type; the size table is indexed from 7
    // on, so type 2 reads entry 9.
    const unsigned char code = header[2] & 7;
    if (type)
        *type = code;
    // Types 6 and 7 have no entry in the size table: they name no card this program knows.
    const unsigned index = code + 7u;
    // An index past the table's end gives 0, which headerCardSize refuses.
    return index < TKDATALOG_MEMSIZE_COUNT ? tkdatalog_device_memsize[index] : 0;
}

UINT32_T SmartCardDevice::headerCardSize(QByteArray& header)
{
    const UINT32_T size =
        getQuilletSpecs(reinterpret_cast<unsigned char*>(header.data()), &cardType, nullptr, 0);
    // A size no larger than the header, or above kMaxCardSize, sets lastError and answers 0.
    if (size <= kHeaderSize || size > kMaxCardSize) {
        lastError = TKQUILLET_INVALID_READER_ADDRESS;
        return 0;
    }
    return size;
}

bool SmartCardDevice::readCard(QWidget* parent, QByteArray& image, unsigned int size)
{
    bytesRead = 0;
    lastError = 0;
    cardSize = size;

    // One byte more than the header; isCardValid grows the buffer only when it is shorter than the
    // header.
    image.resize(kHeaderSize + 1);
    const bool valid = isCardValid(image);
    // Without the card's own first 64 bytes the image would start with bytes that were
    // never on the card.
    if (lastError != 0)
        return false;
    bytesRead = kHeaderSize;
    if (size == 0) {
        // Without a valid header the read runs to kMaxCardSize; a valid header whose size is
        // refused ends the read here.
        cardSize = valid ? headerCardSize(image) : kMaxCardSize;
        if (cardSize == 0)
            return false;
    }

    // The reader is held busy from here to the end of the read; isCardValid took and released the
    // flag on its own.
    BusyScope scope(busy);
    if (cardSize <= kHeaderSize || cardSize > kMaxCardSize) {
        lastError = TKQUILLET_INVALID_READER_ADDRESS;
        return false;
    }
    lastAddress = cardSize - 1;
    firstAddress = 0;

    // The body starts at kHeaderSize; the count is cardSize / kBlockSize less one, with any rest
    // read separately below.
    const UINT16_T blocks = UINT16_T(cardSize / kBlockSize - 1);
    std::unique_ptr<QProgressDialog> dialog;
    // Cards of fewer than six body blocks are read without a dialog.
    if (blocks >= 6) {
        dialog = std::make_unique<QProgressDialog>(tr("Reading Quillet..."), tr("Cancel"), 0, blocks, parent,
                                                   Qt::Dialog);
        dialog->setWindowModality(Qt::ApplicationModal);
        Prompt::instance().showProgress(dialog.get());
    }
    image.resize(cardSize);
    if (dialog)
        dialog->setValue(0);

    UINT8_T* bytes = reinterpret_cast<UINT8_T*>(image.data());
    for (UINT32_T i = 0; i < blocks; ++i) {
        const UINT32_T address = kHeaderSize + kBlockSize * i;
        // The reader address is cut to 16 bits; cardSize has been checked against kMaxCardSize
        // above.
        lastError = tkscard_read_bytes(port, UINT16_T(address), kBlockSize, bytes + address);
        if (dialog)
            dialog->setValue(int(i + 1));
        if (lastError != 0)
            return false;
        // bytesRead advances only past good blocks, so after a failure it tells how much of the
        // image is valid.
        bytesRead = address + kBlockSize;
        letEventsThrough(i);
        // Cancel is checked after each block, so the block in flight always completes.
        if (dialog && dialog->wasCanceled()) {
            lastError = kCancelled;
            return false;
        }
    }

    // The rest, cardSize modulo kBlockSize, follows the last full block and is passed to the
    // library as an 8-bit count.
    const UINT32_T rest = cardSize % kBlockSize;
    if (rest != 0) {
        const UINT32_T address = kHeaderSize + kBlockSize * blocks;
        lastError = tkscard_read_bytes(port, UINT16_T(address), UINT8_T(rest), bytes + address);
        if (lastError != 0)
            return false;
        bytesRead += rest;
    }
    return true;
}

bool SmartCardDevice::writeCard(QWidget* parent, QByteArray& image, unsigned int start, unsigned int length,
                                unsigned int validatedSize)
{
    lastError = 0;
    // A length of 0 means the whole image.
    if (length == 0)
        length = unsigned(image.size());
    bytesWritten = 0;

    // Refusals that need no look at the card come first, so that nothing reaches the reader.
    // The sum is taken wide: a 16-bit reader address must never wrap onto the card's header.
    if (length == 0 || length > UINT64_T(image.size()) || UINT64_T(start) + length > kMaxCardSize) {
        lastError = TKQUILLET_INVALID_READER_ADDRESS;
        return false;
    }

    QByteArray header(kHeaderSize + 1, '\0');
    // isCardValid takes and releases the busy flag itself, so the scope below is opened only after
    // it returns.
    if (isCardValid(header)) {
        cardSize = headerCardSize(header);
        if (cardSize == 0)
            return false;
    } else if (validatedSize != 0) {
        cardSize = validatedSize;
    } else {
        // Nothing tells how large this card is: a write may not run past the smallest card.
        cardSize = kUnvalidatedWriteLimit;
    }

    BusyScope scope(busy);
    // Example: start 100 with length 200 on a card of 250 bytes ends at 300, past the card, so
    // nothing is written.
    if (cardSize <= kHeaderSize || cardSize > kMaxCardSize || UINT64_T(start) + length > cardSize) {
        lastError = TKQUILLET_INVALID_READER_ADDRESS;
        return false;
    }
    // Here lastAddress counts from start, unlike in readCard where it is the card's last byte.
    lastAddress = length - 1;
    firstAddress = 0;

    const UINT16_T blocks = UINT16_T(length / kBlockSize);
    // Unlike the read, the write dialog offers no cancel button.
    QProgressDialog dialog(tr("Writing Quillet..."), QString(), 0, blocks, parent);
    dialog.setCancelButton(nullptr);
    dialog.setWindowModality(Qt::ApplicationModal);
    Prompt::instance().showProgress(&dialog);
    dialog.setValue(0);

    // bytesWritten is a card address: it begins at start and reaches start + length on success.
    bytesWritten = start;
    const UINT8_T* bytes = reinterpret_cast<const UINT8_T*>(image.constData());
    for (UINT32_T i = 0; i < blocks; ++i) {
        const UINT32_T offset = kBlockSize * i;
        // Image offsets begin at 0, while card addresses begin at start.
        lastError = tkscard_write_bytes(port, UINT16_T(start + offset), kBlockSize, bytes + offset);
        dialog.setValue(int(i + 1));
        if (lastError != 0)
            return false;
        bytesWritten = start + offset + kBlockSize;
        letEventsThrough(i);
        if (dialog.wasCanceled()) {
            lastError = kCancelled;
            return false;
        }
    }

    const UINT32_T rest = length % kBlockSize;
    if (rest != 0) {
        const UINT32_T offset = kBlockSize * blocks;
        // The rest of the length follows the last full block, passed to the library as an 8-bit
        // count.
        lastError = tkscard_write_bytes(port, UINT16_T(start + offset), UINT8_T(rest), bytes + offset);
        if (lastError != 0)
            return false;
        bytesWritten += rest;
    }
    return true;
}
