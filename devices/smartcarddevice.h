#pragma once

// One PC/SC card reader, known by the port number the device library gave it, and the
// Quillet in it: whether a card is inserted, whether its header is a valid card header, and
// the card's bytes read or written in 64-byte blocks with a progress dialog.
//
// Result codes are the device library's signed 16-bit codes. The card-state and reader-state
// signals carry them as UINT16_T; receivers turn them back with INT16_T(code).

#include "tktypes.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QWidget;

class SmartCardDevice : public QObject
{
    Q_OBJECT

public:
    // The largest card the 16-bit reader addresses reach and the transfers accept.
    static constexpr UINT32_T kMaxCardSize = 32768;
    // What a card whose header does not validate may be written up to: the smallest card
    // made, so that a write cannot run past a small card's end and wrap onto its header.
    static constexpr UINT32_T kUnvalidatedWriteLimit = 16384;
    static constexpr UINT32_T kBlockSize = 64;
    static constexpr UINT32_T kHeaderSize = 64;
    // A transfer the user cancelled (the library's error table has no row for it).
    static constexpr INT16_T kCancelled = -11011;

    explicit SmartCardDevice(UINT16_T port = 0, QObject* parent = nullptr);
    ~SmartCardDevice() override;

    bool reset() { return true; }
    // The device library's text for lastError.
    QString errorText() const;

    // Asks the reader whether a card is ready; emits deviceStateChanged when the reader's
    // answering changed and cardStateChanged when the card's state changed. While a card
    // operation runs it answers its last known state without touching the reader.
    bool isCardInserted();
    // The system no longer lists this reader: it is no longer connected and holds no card.
    // Emits deviceStateChanged with code when it was connected.
    void readerGone(INT16_T code);
    // Reads the card's first 64 bytes into the start of header (which must hold at least 64
    // bytes) and judges them as a card header.
    bool isCardValid(QByteArray& header);
    // Reads the card into image: size bytes, or the size of the card's header when size is 0
    // (32768 when the header does not validate). Sizes outside 65..32768 are refused with
    // TKQUILLET_INVALID_READER_ADDRESS before any block. A cancelled read ends with kCancelled;
    // image keeps what was read (bytesRead bytes).
    bool readCard(QWidget* parent, QByteArray& image, unsigned int size);
    // Writes length bytes of image (all of it when length is 0) to the card from card address
    // start. The write must end within the card: its size from the card's header, else
    // validatedSize (a size the caller took from a validated header, such as the image's own),
    // else kUnvalidatedWriteLimit. A refused write sends no write command.
    bool writeCard(QWidget* parent, QByteArray& image, unsigned int start, unsigned int length,
                   unsigned int validatedSize = 0);
    // The card type (header byte 2, low three bits) through cardType, and the card's size in
    // bytes: 16384 for type 0, doubled per type; 0 for types the library's size table lacks.
    unsigned int getQuilletSpecs(unsigned char* header, unsigned char* cardType, char* text,
                                 unsigned short length);

    UINT32_T bytesRead = 0;
    UINT32_T bytesWritten = 0;
    UINT16_T port = 0;
    INT16_T lastError = 0;
    QString readerName;
    bool connected = false;
    bool busy = false;
    bool cardInserted = false;
    UINT8_T cardReady = 0;
    UINT8_T cardType = 0;
    UINT32_T cardSize = 0;
    UINT32_T lastAddress = 0;
    UINT32_T firstAddress = 0;

signals:
    void cardStateChanged(UINT16_T port, bool inserted, UINT8_T ready);
    void deviceStateChanged(UINT16_T port, bool connected, UINT16_T errorCode);

private:
    // The card's size from its header, or 0 with lastError set when the header names no size
    // a transfer can take.
    UINT32_T headerCardSize(QByteArray& header);
    void reportConnected(bool wasConnected);
};
