/*
 * Decodes an Error record into its signed type and its message, then gives both back as the Errors
 * block of a CSV row or as a JSON object.
 */
#include "errordiaglogentry.h"

#include "diaglogrecords.h"

ErrorDiagLogEntry::ErrorDiagLogEntry(QObject* parent) : DiagLogEntry(parent) {}

void ErrorDiagLogEntry::readRecord(const uchar* record)
{
    errorType = DiagLog::i16(record, 6);
    errorMessage = DiagLog::text(record, 8, 24);
}

QString ErrorDiagLogEntry::getDiagLogEntryData(QString& delimiter)
{
    return csvCells(ErrorsBlock, {QString::number(errorType), errorMessage}, delimiter);
}

QJsonObject ErrorDiagLogEntry::getDiagLogEntryData()
{
    return {{"error_type", errorType}, {"error_message", errorMessage}};
}
