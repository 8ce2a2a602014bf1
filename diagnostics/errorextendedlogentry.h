#pragma once

#include "diaglogentry.h"

#include <array>

// Type 7, Extended Error (132 bytes): a snapshot of the monitor when an error struck.
//
//  off  width      field
//    4  u16 + u16  held, written in neither form
//    8  2 x u16    monitor application version (minor, then major); 12 loader version
//   16  u32        monitor serial number; 20 hardware revision (kept as decimal texts)
//   24  2 x u16    radio application version; 28 radio loader; 32 SFE application; 36 SFE loader
//   40  i16        error value; 42 u16 error screen; 44 u8 error type; 45 u8 occurrences
//   46  u16        connection status; 48 USB vendor id; 50 product id; 52 capacity in MB
//   54  8 x u8     battery %, machine type, workout type, state, setup, flywheel rpm/10,
//                  external power switch-off threshold rpm/10, last CSAFE command
//   62  22 x u8    spare bytes
//   84  u32        screen address; 88 screen command address
//   92  10 x u32   stack dump
class ErrorExtendedLogEntry : public DiagLogEntry
{
    Q_OBJECT
public:
    explicit ErrorExtendedLogEntry(QObject* parent = nullptr);

    QString getDiagLogEntryData(QString& delimiter) override;
    QJsonObject getDiagLogEntryData() override;
    void readRecord(const uchar* record) override;

    // "major.minor", the minor number at least three digits wide (30 and 5 give "30.005").
    static QString versionText(quint16 major, quint16 minor);

    quint16 word4 = 0;
    quint16 word6 = 0;
    QString kelmAppVersion;
    QString kelmLoaderVersion;
    QString kelmSerialNumber;
    QString kelmHardwareRevision;
    QString radioAppVersion;
    QString radioLoaderVersion;
    QString sfeAppVersion;
    QString sfeLoaderVersion;
    qint16 errorValue = 0;
    quint16 errorScreen = 0;
    quint8 errorType = 0;
    quint8 errorOccurrences = 0;
    quint16 connectionStatus = 0;
    quint16 usbVendorId = 0;
    quint16 usbProductId = 0;
    quint16 usbCapacityMb = 0;
    quint8 batteryPercent = 0;
    quint8 machineType = 0;
    quint8 workoutType = 0;
    quint8 workoutState = 0;
    quint8 workoutSetup = 0;
    quint8 flywheelRpm10 = 0;
    quint8 extPowerOffThresholdRpm10 = 0;
    quint8 lastCsafeCommand = 0;
    std::array<quint8, 22> spare{};
    quint32 screenAddress = 0;
    quint32 screenCommandAddress = 0;
    std::array<quint32, 10> stackDump{};

private:
    // The values in the order of the CSV columns and JSON keys.
    QList<QPair<QString, QJsonValue>> values() const;
};
