/*
 * Decodes the Extended Error record field by field, then exports it through one ordered list of
 * name and value pairs that both output forms share. readRecord must run before either export, and
 * values() builds the list again on each call.
 */
#include "errorextendedlogentry.h"

#include "diaglogrecords.h"

using namespace DiagLog;

ErrorExtendedLogEntry::ErrorExtendedLogEntry(QObject* parent) : DiagLogEntry(parent) {}

QString ErrorExtendedLogEntry::versionText(quint16 major, quint16 minor)
{
    // A minor number wider than three digits is kept whole, so 2 and 1234 give "2.1234".
    return QStringLiteral("%1.%2").arg(major).arg(minor, 3, 10, QLatin1Char('0'));
}

void ErrorExtendedLogEntry::readRecord(const uchar* r)
{
    word4 = u16(r, 4);
    word6 = u16(r, 6);
    // The minor word comes first in the record, so the major number is read from offset 10 and the
    // minor from offset 8. The loader, radio and SFE pairs follow the same swap.
    kelmAppVersion = versionText(u16(r, 10), u16(r, 8));
    kelmLoaderVersion = versionText(u16(r, 14), u16(r, 12));
    // The serial number and hardware revision become unsigned decimal text, so they are exported
    // as JSON strings rather than as numbers.
    kelmSerialNumber = QString::number(u32(r, 16));
    kelmHardwareRevision = QString::number(u32(r, 20));
    radioAppVersion = versionText(u16(r, 26), u16(r, 24));
    radioLoaderVersion = versionText(u16(r, 30), u16(r, 28));
    sfeAppVersion = versionText(u16(r, 34), u16(r, 32));
    sfeLoaderVersion = versionText(u16(r, 38), u16(r, 36));
    errorValue = i16(r, 40);
    errorScreen = u16(r, 42);
    errorType = u8(r, 44);
    errorOccurrences = u8(r, 45);
    connectionStatus = u16(r, 46);
    usbVendorId = u16(r, 48);
    usbProductId = u16(r, 50);
    usbCapacityMb = u16(r, 52);
    batteryPercent = u8(r, 54);
    machineType = u8(r, 55);
    workoutType = u8(r, 56);
    workoutState = u8(r, 57);
    workoutSetup = u8(r, 58);
    flywheelRpm10 = u8(r, 59);
    extPowerOffThresholdRpm10 = u8(r, 60);
    lastCsafeCommand = u8(r, 61);
    // The 22 spare bytes fill offsets 62 to 83 and end just before the screen address at 84.
    for (int i = 0; i < int(spare.size()); ++i)
        spare[i] = u8(r, 62 + i);
    screenAddress = u32(r, 84);
    screenCommandAddress = u32(r, 88);
    // Ten words cover offsets 92 to 131, which is the last byte of the 132-byte record.
    for (int i = 0; i < int(stackDump.size()); ++i)
        stackDump[i] = u32(r, 92 + 4 * i);
}

QList<QPair<QString, QJsonValue>> ErrorExtendedLogEntry::values() const
{
    // 32-bit words are written as signed numbers, as the log's readers expect.
    auto word = [](quint32 w) { return QJsonValue(qint32(w)); };
    QList<QPair<QString, QJsonValue>> v = {
        {"kelm_appversion", kelmAppVersion},
        {"kelm_ldrversion", kelmLoaderVersion},
        {"kelm_serialnum", kelmSerialNumber},
        {"kelm_hwrevision", kelmHardwareRevision},
        {"radio_appversion", radioAppVersion},
        {"radio_ldrversion", radioLoaderVersion},
        {"sfe_appversion", sfeAppVersion},
        {"sfe_ldrversion", sfeLoaderVersion},
        {"errorvalue", errorValue},
        {"errorscrn", errorScreen},
        {"errortype", errorType},
        {"num_error_occurrences", errorOccurrences},
        {"connectionstatus", connectionStatus},
        {"usb_vendid", usbVendorId},
        {"usb_prodid", usbProductId},
        {"usb_capacity_mb", usbCapacityMb},
        {"battery_pcnt", batteryPercent},
        {"machinetype", machineType},
        {"workouttype", workoutType},
        {"workoutstate", workoutState},
        {"workoutsetup", workoutSetup},
        {"flywheel_rpm10", flywheelRpm10},
        {"extpowerfetoff_thresh_rpm10", extPowerOffThresholdRpm10},
        {"lastcsafecmd", lastCsafeCommand},
    };
    // Each spare byte gets its own key, from spare_0 to spare_21, and these follow the fixed
    // fields.
    for (int i = 0; i < int(spare.size()); ++i)
        v.append({QStringLiteral("spare_%1").arg(i), spare[i]});
    // Through the lambda, an address such as 0x80000000 is written as -2147483648.
    v.append({"screenaddr", word(screenAddress)});
    v.append({"screencmdaddr", word(screenCommandAddress)});
    for (int i = 0; i < int(stackDump.size()); ++i)
        v.append({QStringLiteral("stackdump_%1").arg(i), word(stackDump[i])});
    return v;
}

QString ErrorExtendedLogEntry::getDiagLogEntryData(QString& delimiter)
{
    QStringList cells;
    for (const auto& [key, value] : values())
        cells << (value.isString() ? value.toString() : QString::number(value.toInteger()));
    return csvCells(ExtendedErrorsBlock, cells, delimiter);
}

QJsonObject ErrorExtendedLogEntry::getDiagLogEntryData()
{
    QJsonObject o;
    // QJsonObject sorts its keys, so the order of values() shapes only the CSV columns.
    for (const auto& [key, value] : values())
        o.insert(key, value);
    return o;
}
