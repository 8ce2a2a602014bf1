#pragma once

#include "diaglogentry.h"

#include <QList>

class DFDataLogEntry;

// Type 5, Factory Curve (852 bytes).
//
//  off   width      field
//    4   128        not decoded
//  132   25 x 24    curve points
//  732   f32        factory temperature, deg C; 736 f32 factory pressure, mbar
//  740   u32        active table entries
//  744   char[16]   SFE serial number
//  760   f32        calibration offset %; 764 f32 force calibration
//  768   u32        meters at factory calibration; 772 u32 meters threshold for verification
//  776   char[76]   notes
class FactoryCurveDataLogEntry : public DiagLogEntry
{
    Q_OBJECT
public:
    explicit FactoryCurveDataLogEntry(QObject* parent = nullptr);

    using DiagLogEntry::getDiagLogEntryData;
    QJsonObject getDiagLogEntryData() override;
    void readRecord(const uchar* record) override;

    static constexpr int PointCount = 25;

    // Owned by this entry (children), in point order; all 25 whatever activeTableEntries says.
    QList<DFDataLogEntry*> points;
    float factoryTemperatureC = 0;
    float factoryPressureMb = 0;
    quint32 activeTableEntries = 0;
    QString sfeSerialNumber;
    float calibrationOffsetPercent = 0;
    float forceCalibration = 0;
    quint32 metersAtFactoryCalibration = 0;
    quint32 metersVerifyThreshold = 0;
    QString notes;
};
