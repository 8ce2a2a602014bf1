#pragma once

#include "diaglogentry.h"

// Type 4, Kelm Info (48 bytes): @4 serial char[12], @16 firmware char[16], @32 hardware char[16].
class KelmInfoLogEntry : public DiagLogEntry
{
    Q_OBJECT
public:
    explicit KelmInfoLogEntry(QObject* parent = nullptr);

    QString getDiagLogEntryData(QString& delimiter) override;
    QJsonObject getDiagLogEntryData() override;
    void readRecord(const uchar* record) override;

    QString serialNumber;
    QString firmwareRevision;
    QString hardwareRevision;
};
