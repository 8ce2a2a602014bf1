#pragma once

// The one object that knows which monitors are on USB: it starts and stops the device
// library, turns its hot-plug events into monitor objects on the GUI thread, keeps every
// monitor object it created for the whole run (a detached one keeps unit 1023 so that it
// can be found again), polls the attached monitors every 2000 ms, relays their state
// signals, and scans the mounted volumes for flash drives.
//
// Monitors arrive by hot-plug. Nothing in the program calls the explicit discovery (discover),
// and nothing should: it deletes every listed monitor, which the window and the update engine
// may hold, and the library's own discovery call finds none to replace them. Nothing registers
// the asynchronous response callback either: the library's asynchronous path is never started.

#include "kelmdevice.h"
#include "tktypes.h"

#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>

class QTimer;

class KelmGroup : public QObject
{
    Q_OBJECT

public:
    // The USB product strings of the maker's monitors, tested in this order.
    static const char* const kProductKelm5;
    static const char* const kProductKelm4;
    static const char* const kProductKelm3Old;
    static const char* const kProductKelm3;
    static constexpr int kPollIntervalMs = 2000;

    explicit KelmGroup(QObject* parent = nullptr);
    ~KelmGroup() override;

    bool initLibrary();
    bool quitLibrary();
    // Registers the hot-plug and access callbacks. Asked before the library runs (the window's
    // start-up single shot can come while the window is still being built, during a keyring wait),
    // the registration is kept and made by initLibrary: a refused registration would leave every
    // monitor of the run unseen.
    void enableCallbacks();
    void disableCallbacks();

    // Called by the library on its event thread: copies the texts (they live only during
    // the call) and hands them to deviceEventAction on the group's thread.
    static void deviceEventCallback(ushort unit, uchar event, char* product, char* serial, ushort productId);
    // A monitor seen on USB that this user may not open (a node without access rights, mostly):
    // called on the library's thread, it emits monitorAccessDenied with copies of the texts.
    static void accessCallback(const char* node, ERRCODE_T code, int systemError, const char* message);
    // The end of an asynchronous CSAFE command (tkcmdsetCSAFE_register_asyncio), on the library's
    // event thread: emits ioEvent with a copy of the reply words, which live only during the call.
    static void asyncIOCallback(ushort unit, UINT32_T* words, ushort count, short error, ushort context);

    // A known monitor whose serial number the unit reports, or null; sets *flag to true.
    KelmDevice* deviceExists(QString productName, ushort unit, bool* flag);
    // Creates, sets up and lists a monitor object for a maker product; null for a product
    // that is no monitor.
    KelmDevice* initDevice(QString productName, ushort unit, ushort productId);
    // Explicit discovery: starts the library when it is not running (0 when it will not start),
    // deletes every listed monitor, and lists the older monitors the library's discovery finds
    // (it finds none: monitors arrive by hot-plug). Returns deviceCount; a call made while one
    // runs, or while a monitor operation runs, returns it at once and changes nothing.
    UINT16_T discover();

    // The device type code a Kelm5 product id stands for (7 for any unknown id).
    static UINT8_T kelm5DeviceTypeForProductId(ushort productId);

    INT16_T lastError = 0;
    bool cardPresent = false;
    QList<QFileInfo> logbookDrives;
    QList<QFileInfo> candidateDrives;
    QList<KelmDevice*> monitors;
    QTimer* statusTimer = nullptr;
    UINT8_T lastDeviceType = 3;
    // Written by the firmware update engine: 0 while no update runs, else its step (1-4).
    UINT8_T firmwareUpdateStep = 0;
    // The monitor an update run works on (set by the firmware update engine while a run
    // lasts); the only monitor a returning device with an unreadable serial may be matched to.
    KelmDevice* selectedDevice = nullptr;
    bool libraryReady = false;
    bool discovering = false; // guard of discover
    UINT16_T deviceCount = 0;

public slots:
    void deviceEventAction(ushort deviceID, uchar eventType, QString productName, QString serialNumber,
                           ushort productId);
    void updateRemovableDriveList();
    // The answer to an asynchronous command: only written to the debug log.
    void ioEventAction(ushort unit, QList<quint32> response, ushort count, short error, ushort context);

protected slots:
    void checkKelmStatus();
    void updateCardState(UINT16_T unit, bool inserted, UINT8_T state);
    void updateDeviceState(UINT16_T unit, bool communicating, UINT16_T error);

signals:
    void kelmDiscovered(UINT16_T deviceCount, KelmDevice* monitor);
    void kelmCardStateChanged(UINT16_T unit, bool inserted, UINT8_T state);
    void kelmDeviceStateChanged(UINT16_T unit, bool communicating, UINT16_T error);
    // Emitted by the static callback on the library's thread (queued to deviceEventAction).
    void deviceEvent(ushort unit, uchar event, QString product, QString serial, ushort productId);
    // Emitted by the asynchronous callback on the library's thread (queued to ioEventAction).
    void ioEvent(ushort unit, QList<quint32> response, ushort count, short error, ushort context);
    void removableDriveStateChanged(UINT16_T logbookDriveCount);
    void deviceTypeSettingsChanged(UINT8_T deviceType);
    void usbDeviceConnectionStateChange(bool attached, QString product, QString serial);
    void removableDriveCandidateStatusChange(bool gained, const QString& volumePath);
    void modelTypeUpdateCompleted();
    // A monitor that is seen but cannot be opened: its node and a message naming the cause and
    // the fix. Emitted on the library's thread; receivers in the GUI thread get it queued.
    void monitorAccessDenied(QString node, QString message);

private:
    void lowerDeviceCount();
    void detach(ushort deviceID, const QString& serialNumber);
    void attach(ushort deviceID, const QString& productName, const QString& serialNumber, ushort productId);
    KelmDevice* forceMatch(const QString& productName, ushort unit);
    // The set-up every new monitor object gets (lists it, connects it, reads its versions and,
    // in its application, runs the handshake); true when the version read succeeded.
    bool setUpDevice(KelmDevice* monitor, ushort unit);
    void registerCallbacks();

    bool callbacksPending = false; // asked for before the library ran
};

// The one group of the run, for the library's static callback.
extern KelmGroup* pt2DevicesObject;
