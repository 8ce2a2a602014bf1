#pragma once

#include <QJsonObject>
#include <QObject>
#include <array>

// One measurement item of a calibration record: 11 floats, at its row and column.
//
//  off  f32: 0 damper position start, 4 end, 8 pressure start, 12 end, 16 temperature start,
//  20 end, 24 factory drag factor, 28 temperature-compensated, 32 temperature- and pressure-
//  compensated, 36 compensated, 40 drag factor
class MeasurementDataLogEntry : public QObject
{
    Q_OBJECT
public:
    explicit MeasurementDataLogEntry(QObject* parent = nullptr);

    static constexpr int Size = 44;
    static constexpr int ValueCount = 11;

    // Reads the 44 bytes at p.
    void readItem(const uchar* p, int row, int column);
    QJsonObject toJson() const;
    static const char* key(int index);

    std::array<float, ValueCount> values{};
    int row = 0;
    int column = 0;
};
