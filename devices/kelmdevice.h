#pragma once

// One monitor on USB: its identity (versions, serial number, USB product id, device type
// code), its run state, what its firmware can do, and every operation the program sends
// it. The monitor group creates one object per monitor, always as one of the generation
// classes (Kelm3Device, Kelm4Device, Kelm5Device), and keeps it for the whole run.
//
// This header needs only Qt Core and the device library's headers, so that code that
// merely reads a monitor's identity (the local logbook) can include it without linking
// the widgets this library uses.

#include "tkcmdsetcsafe.h"
#include "tktypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QProgressBar;
class QProgressDialog;
class QTimer;
class QWidget;
class UpdateWidget;
struct Kelm_FILE_VERSION;
struct Kelm5_BUNDLE_INFO;

// An address range in the monitor's address space (bytes).
struct KelmMemoryArea
{
    UINT32_T address = 0;
    UINT32_T size = 0;
};

class KelmDevice : public QObject
{
    Q_OBJECT

public:
    // Run states (runState).
    enum RunState : UINT8_T
    {
        RunStateNone = 0,
        RunStateApplication = 1,
        RunStateLoader = 2,
        RunStateLoaderUpdate = 3
    };
    // The unit id of a monitor that is not on USB.
    static constexpr UINT16_T kNoUnit = 1023;
    // Codes of the program's own, without a row in the library's error table.
    static constexpr INT16_T kCancelled = -11011;
    static constexpr INT16_T kEmptyTransfer = -20105;

    explicit KelmDevice(QObject* parent = nullptr);
    ~KelmDevice() override;

    // --- Identity, run state, handshake (version read, handshake, clock, language) --------
    // Reads versions, serial number and run state; true when the firmware and hardware
    // version strings were read. Emits deviceStateChanged when the run state changed.
    bool getVersion();
    // The handshake, the capability flags and a pending clock set; true when it passed.
    bool reset();
    bool setDateTime(QDateTime dateTime);
    bool getLanguage(uchar* language);
    // Languages 0 to 19; anything above is refused without a command.
    bool setLanguage(uchar language);
    bool startApp();
    bool startLoader();
    // The serial number the monitor reports now (does not change serialNumber).
    bool getSerialNumber(QString& serial);
    QString errorText();
    // major << 16 | (minor & 0xFF).
    uint getCombinedVersion(ushort major, ushort minor);
    bool resetFactoryDefaults();

    // --- Device type codes -----------------------------------------------------------------
    // Firmware device name of a code ("kelm3" for any code above 23).
    static QString getDeviceNameFromType(uchar code);
    void setRowDeviceType();
    void setSkiDeviceType();
    void setBikeDeviceType();
    // Fills the firmware parameters of a device type code.
    void setFirmwareParams(uchar code);

    // --- Memory card in the monitor's slot ---------------------------------------------------
    // Asks for the card's state without waiting for the answer, which goes to the callback
    // registered with tkcmdsetCSAFE_register_asyncio (context 55); the library's code.
    ERRCODE_T asyncCSafeGetQuilletState();
    bool isCardAccessible();
    // buffer must hold at least 128 bytes; on success bytes 0 to 127 are the card header.
    bool checkCardAccessible(QByteArray& buffer);
    bool isCardValid(QByteArray& buffer);
    // Reads the whole card (size 0: the card's own size) into data.
    bool readCard(QWidget* parent, QByteArray& data, uint size);
    // Writes length bytes of data (0: all of it) to the card from startAddress on.
    bool writeCard(QWidget* parent, QByteArray& data, uint startAddress, uint length);
    // Card type code of a header (through cardType) and its size in bytes (0: unknown).
    uint getQuilletSpecs(uchar* header, uchar* cardType, char* versionText, ushort textLength);

    // --- Flash ---------------------------------------------------------------------------------
    bool eraseFlashSectors(UpdateWidget* widget, unsigned int* sectors, unsigned char count);
    bool eraseFlashSectors(QProgressDialog* dialog, QList<unsigned int> sectors);
    bool eraseFlashSectors(UpdateWidget* widget, QList<unsigned int> sectors);
    // Shows text (cut to 17 characters, in place) on the monitor's display.
    bool displayMessage(QString& text);
    bool firmmareCompatible(QString& partNumber);
    bool isLoaderValid();
    bool isAppValid();
    // CRC-16/ARC of length bytes.
    void calcCrc16(unsigned char* data, unsigned int length, unsigned short* crc);
    bool getLoaderImageBuffParams(unsigned int* address, unsigned int* size);
    bool progImageBuffer(QProgressBar* bar, unsigned int argument);

    // --- Memory ----------------------------------------------------------------------------------
    bool readMem(QWidget* parent, unsigned char* buffer, unsigned short kind, unsigned int address,
                 unsigned int length, bool showProgress);
    bool writeMem(QProgressBar* bar, unsigned short* data, unsigned int address, unsigned int words);

    // --- Generation operations (the base behaviour; the generation classes override) -------
    virtual bool isCurrentRevision(QList<Kelm_FILE_VERSION*>* records, bool* anyBeta);
    virtual bool getCalculatedCRC(uint address, uint length, uint* crc);
    virtual bool getUpdateStatus(uint* status, ushort* info);
    virtual void tkdisp_put_pixel(ushort x, ushort y, ushort value, uchar* image);
    virtual void tkdisp_get_pixel(ushort x, ushort y, ushort* value, uchar* image);
    virtual bool isConversionOk(uchar modelType, uchar targetDeviceType, QString& message);
    virtual uchar getSkiDeviceType();
    virtual uchar getRowDeviceType();
    virtual uchar getBikeDeviceType();
    virtual bool getErgModelType(uchar* modelType);
    virtual bool isCardInserted();
    virtual bool setModelType(uchar modelType, bool eraseArea);
    virtual bool writeFlash(UpdateWidget* widget, ushort* data, uint address, uint words, QString& message);
    virtual bool writeFlash(QProgressDialog* dialog, ushort* data, uint address, uint words,
                            QString& message);
    virtual bool readFlash(UpdateWidget* widget, ushort* buffer, uint address, uint words, QString& message);
    virtual bool readFlash(QProgressDialog* dialog, ushort* buffer, uint address, uint words,
                           QString& message);
    virtual bool getScreenShot(QByteArray& image);
    virtual void restoreErgAfterModelTypeUpdate();
    virtual bool isImageValid(bool application);

    // --- State -------------------------------------------------------------------------------------
    UINT16_T maxReportSize = 0;
    UINT32_T bytesRead = 0;
    UINT32_T bytesWritten = 0; // card address units
    bool authenticated = false;
    UINT8_T savedLanguage = 1;
    UINT16_T unitId = kNoUnit;
    UINT16_T usbProductId = 0;
    INT16_T lastError = 0;
    TKKelm3_PRODUCT_CONFIG_STRUCT productConfig{};
    UINT8_T cardState = 0;
    QString firmwareVersion;
    UINT16_T firmwareMajor = 0;
    UINT16_T firmwareMinor = 0;
    QString loaderVersion;
    UINT16_T loaderMajor = 0;
    UINT16_T loaderMinor = 0;
    QString hardwareVersion;
    UINT16_T hardwareMajor = 0;
    QString serialNumber;
    UINT8_T runState = RunStateNone;
    UINT32_T flashProbeArgument = 0x4000000;
    UINT32_T flashSize = 0;
    UINT16_T flashSizeIndex = 0;
    bool cancelRequested = false;
    bool versionBusy = false;
    QString loaderPartNumber = QStringLiteral("xxxx-xxxxxx");
    QString loaderUpdatePartNumber = QStringLiteral("xxxx-xxxxxx");
    QString appPartNumber = QStringLiteral("xxxx-xxxxxx");
    QString imagePartNumber4 = QStringLiteral("xxxx-xxxxxx");
    QString imagePartNumber5 = QStringLiteral("xxxx-xxxxxx");
    QString deviceName = QStringLiteral("Kelm");
    UINT8_T deviceType = 0;
    UINT8_T modelType = 0;
    UINT8_T pendingModelType = 0;
    bool dateTimePending = false;

    // Firmware parameters (setFirmwareParams).
    UINT16_T pointerMemoryKind = 0;
    UINT16_T ramMemoryKind = 0;
    UINT32_T screenAddress = 0;
    UINT32_T screenSize = 0;
    UINT16_T screenWidth = 0;
    UINT16_T screenHeight = 0;
    UINT32_T screenDepth = 0;
    UINT8_T hostByteOrder = 1;
    UINT8_T deviceByteOrder = 0;
    KelmMemoryArea diagRegion1;
    KelmMemoryArea diagRegion2;
    KelmMemoryArea diagRegion3;
    KelmMemoryArea diagRegion4;
    UINT32_T nvDataAddress = 0;
    KelmMemoryArea modelFlashArea;
    UINT32_T appImageHeaderAddress = 0;
    UINT32_T loaderImageHeaderAddress = 0;
    // Oldest firmware version whose diagnostic log the decoder reads; 0xFFFFFFFF: none.
    UINT32_T diagLogMinVersion = 0xFFFFFFFF;

    UINT8_T lastAppDeviceType = 3;
    bool communicating = false;
    bool attached = false;
    bool operationInProgress = false;
    // The monitor's firmware bundle as read from its flash (newest generation; shared with
    // the firmware engine, which knows the type).
    std::shared_ptr<Kelm5_BUNDLE_INFO> bundleInfo;
    UINT32_T updateType = 0;
    UINT16_T updateInfo = 0;
    UINT8_T conversionStep = 0;
    bool conversionFlag = false;

    // Memory map of the newest generation (Kelm5Device constructor; getVersion may move
    // the SPI areas to the 4 MiB layout).
    UINT32_T bundleInfoSize = 0;
    UINT32_T bundleAddress = 0;
    UINT32_T updateStructureAddress = 0;
    UINT32_T spiBase = 0;
    UINT32_T spiSize = 0;
    KelmMemoryArea spiBundleInfoArea;
    KelmMemoryArea spiLogArea;
    KelmMemoryArea spiConversionArea;
    KelmMemoryArea flashRegion1;
    KelmMemoryArea flashRegion2;
    KelmMemoryArea flashRegion3;
    KelmMemoryArea flashRegion4;
    // Logbook user areas of the newest generation in its flash address space.
    KelmMemoryArea userStaticArea;
    KelmMemoryArea userDynamicArea;
    KelmMemoryArea favoritesArea;

    bool modeSwitchRequested = false;
    UINT16_T flashWriteReplyLength = 0;
    UINT16_T flashReadReplyLength = 0;
    UINT16_T memWriteReplyLength = 0;
    UINT16_T spiReadReplyLength = 0;
    bool screenCaptureSupported = false;
    bool defaultScreenState = false;
    bool defaultFirmwareSupported = false;
    bool defaultScreenCapture = false;
    bool screenStateSupported = false;
    bool firmwareSupported = false;
    bool cardInserted = false;
    UINT32_T cardSize = 0;
    bool readyWait = true;
    QTimer* readyTimer = nullptr;
    bool newHardware = false;

signals:
    void cardStateChanged(UINT16_T unit, bool inserted, UINT8_T state);
    void deviceStateChanged(UINT16_T unit, bool communicating, UINT16_T error);
    void deviceUpdateStateChanged(UINT32_T updateType, UINT16_T updateInfo);

public slots:
    void readyTimerDone();
    void refreshDisplay();

private:
    void applyHardwarePartNumber();
    void readLoaderState();
    void readLoaderUpdateState();
    void readApplicationState();
    bool readSerialIntoMember();
    void checkUpdateStatus();
    void setFlashSizeIndex(UINT32_T answer);
    void applyFourMiBSpiLayout();
    bool sendScreenState(UINT8_T value);
    bool waitForReadyTick();
    bool cardQueryState(UINT8_T* state);
    void reportCommunicatingChange(bool before, const char* where);

protected:
    // The logbook user areas at their offsets from the end of the SPI flash.
    void setUserAreas();
};
