#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

// One decoded record of a Kelm5's diagnostic log. The decoder builds one object of the record
// type's class per valid access entry; the object is filled once and only read afterwards.
class DiagLogEntry : public QObject
{
    Q_OBJECT
public:
    explicit DiagLogEntry(QObject* parent = nullptr);

    // The entry's cells of the CSV form joined by `delimiter`; "?" for a type without its own.
    virtual QString getDiagLogEntryData(QString& delimiter);
    // The entry's "diag_data" object of the JSON form.
    virtual QJsonObject getDiagLogEntryData();
    // Fills the fields from `record`, which holds the whole record of this type (its 4-byte
    // record header included).
    virtual void readRecord(const uchar* record);

    // Local date-time of the access entry's packed date and time (invalid for an impossible date).
    QDateTime dateTime;
    // The access entry's type byte, so that Factory Cal and Verify Cal stay apart.
    quint8 recordType = 0;

    // The CSV blocks, in column order: each entry's cells start with one empty cell per
    // column of the blocks before its own.
    enum CsvBlock
    {
        EventsBlock,
        ErrorsBlock,
        KelmInfoBlock,
        SfeInfoBlock,
        ExtendedErrorsBlock,
        MeasurementBlock,
        CalibrationBlock,
        CsvBlockCount
    };
    static QString csvBlockTitle(int block);
    static QStringList csvBlockColumns(int block);

protected:
    // The cells of `values` after the empty cells of the blocks before `block`.
    static QString csvCells(int block, const QStringList& values, const QString& delimiter);
};
