#pragma once

#include "diaglogentry.h"

// Type 0, Event (32 bytes): @6 u16 event type, @8 u16 event data, @10 char[22] message.
class EventDiagLogEntry : public DiagLogEntry
{
    Q_OBJECT
public:
    explicit EventDiagLogEntry(QObject* parent = nullptr);

    QString getDiagLogEntryData(QString& delimiter) override;
    QJsonObject getDiagLogEntryData() override;
    void readRecord(const uchar* record) override;

    quint16 eventType = 0;
    quint16 eventData = 0;
    QString eventMessage;
};
