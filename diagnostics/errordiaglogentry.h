/*
 * Declares the Error record decoder, which fills its two fields from a record pointer and returns
 * them as CSV cells or JSON.
 */
#pragma once

#include "diaglogentry.h"

// Type 1, Error (32 bytes): @6 i16 error type, @8 char[24] message.
class ErrorDiagLogEntry : public DiagLogEntry
{
    Q_OBJECT
public:
    explicit ErrorDiagLogEntry(QObject* parent = nullptr);

    QString getDiagLogEntryData(QString& delimiter) override;
    QJsonObject getDiagLogEntryData() override;
    void readRecord(const uchar* record) override;

    qint16 errorType = 0;
    QString errorMessage;
};
