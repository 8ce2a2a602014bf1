#pragma once

#include "diaglogentry.h"

// Type 6, SFE Info (56 bytes): @4 serial char[16], @20 firmware char[20], @40 hardware char[16].
class SFEInfoLogEntry : public DiagLogEntry
{
    Q_OBJECT
public:
    explicit SFEInfoLogEntry(QObject* parent = nullptr);

    QString getDiagLogEntryData(QString& delimiter) override;
    QJsonObject getDiagLogEntryData() override;
    void readRecord(const uchar* record) override;

    QString serialNumber;
    QString firmwareRevision;
    QString hardwareRevision;
};
