#pragma once

#include "diaglogentry.h"

#include <QList>
#include <array>

class MeasurementDataLogEntry;

// Types 2 and 3, Factory Cal and Verify Cal (780 bytes).
//
//  off   width        field
//    4   15 x 44      measurement items, row r and column c at 4 + 132 r + 44 c
//  664   5 x f32      drag-factor averages; 684 damper-position; 704 pressure; 724 temperature
//  744   7 x f32      drag factor damper interval, average range, factory, temperature-
//                     compensated, temperature- and pressure-compensated, compensated,
//                     magnitude-compensated
//  772   2 x f32      spares
class CalibrationDataLogEntry : public DiagLogEntry
{
    Q_OBJECT
public:
    explicit CalibrationDataLogEntry(QObject* parent = nullptr);

    QString getDiagLogEntryData(QString& delimiter) override;
    QJsonObject getDiagLogEntryData() override;
    void readRecord(const uchar* record) override;

    static constexpr int Rows = 5;
    static constexpr int Columns = 3;

    // Owned by this entry (children), row by row.
    QList<MeasurementDataLogEntry*> measurements;
    std::array<float, 5> dragFactorAverage{};
    std::array<float, 5> damperPositionAverage{};
    std::array<float, 5> pressureAverage{};
    std::array<float, 5> temperatureAverage{};
    float dragFactorDamperInterval = 0;
    float dragFactorAverageRange = 0;
    float dragFactorFactory = 0;
    float dragFactorTempComp = 0;
    float dragFactorTempPressComp = 0;
    float dragFactorComp = 0;
    float dragFactorMagnitudeComp = 0;
    std::array<float, 2> spare{};

private:
    QList<QPair<QString, float>> singleValues() const;
};
