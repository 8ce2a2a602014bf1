/*
 * Decodes an Event record into its type, its data word and its message, then gives all three back
 * as the Events block of a CSV row or as a JSON object.
 */
#include "eventdiaglogentry.h"

#include "diaglogrecords.h"

EventDiagLogEntry::EventDiagLogEntry(QObject* parent) : DiagLogEntry(parent) {}

void EventDiagLogEntry::readRecord(const uchar* record)
{
    eventType = DiagLog::u16(record, 6);
    eventData = DiagLog::u16(record, 8);
    // The 22-byte message fills offsets 10 to 31 and ends the 32-byte record. It stops early at
    // its first NUL.
    eventMessage = DiagLog::text(record, 10, 22);
}

QString EventDiagLogEntry::getDiagLogEntryData(QString& delimiter)
{
    return csvCells(EventsBlock, {QString::number(eventType), QString::number(eventData), eventMessage},
                    delimiter);
}

QJsonObject EventDiagLogEntry::getDiagLogEntryData()
{
    return {{"event_type", eventType}, {"event_data", eventData}, {"event_message", eventMessage}};
}
