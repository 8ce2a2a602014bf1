/*
 * Decodes a type-4 Kelm Info record into three text fields and renders them as one CSV line tagged
 * KelmInfoBlock or as a JSON object.
 */
#include "kelminfologentry.h"

#include "diaglogrecords.h"

KelmInfoLogEntry::KelmInfoLogEntry(QObject* parent) : DiagLogEntry(parent) {}

void KelmInfoLogEntry::readRecord(const uchar* record)
{
    // Offsets and widths follow the 48-byte layout; bytes 0 to 3 are not read here.
    serialNumber = DiagLog::text(record, 4, 12);
    firmwareRevision = DiagLog::text(record, 16, 16);
    hardwareRevision = DiagLog::text(record, 32, 16);
}

QString KelmInfoLogEntry::getDiagLogEntryData(QString& delimiter)
{
    return csvCells(KelmInfoBlock, {serialNumber, firmwareRevision, hardwareRevision}, delimiter);
}

QJsonObject KelmInfoLogEntry::getDiagLogEntryData()
{
    return {{"serial_number", serialNumber}, {"fw_rev", firmwareRevision}, {"hw_rev", hardwareRevision}};
}
