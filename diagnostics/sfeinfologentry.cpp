/*
 * Decodes an SFE info record into three texts read at fixed offsets and lengths (serial 4/16,
 * firmware 20/20, hardware 40/16), and returns them as delimited cells tagged SfeInfoBlock or as a
 * JSON object.
 */
#include "sfeinfologentry.h"

#include "diaglogrecords.h"

SFEInfoLogEntry::SFEInfoLogEntry(QObject* parent) : DiagLogEntry(parent) {}

void SFEInfoLogEntry::readRecord(const uchar* record)
{
    serialNumber = DiagLog::text(record, 4, 16);
    firmwareRevision = DiagLog::text(record, 20, 20);
    hardwareRevision = DiagLog::text(record, 40, 16);
}

QString SFEInfoLogEntry::getDiagLogEntryData(QString& delimiter)
{
    return csvCells(SfeInfoBlock, {serialNumber, firmwareRevision, hardwareRevision}, delimiter);
}

QJsonObject SFEInfoLogEntry::getDiagLogEntryData()
{
    return {{"serial_number", serialNumber}, {"fw_rev", firmwareRevision}, {"hw_rev", hardwareRevision}};
}
