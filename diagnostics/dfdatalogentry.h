#pragma once

#include <QJsonObject>
#include <QObject>
#include <array>

// One point of a factory drag-factor curve (24 bytes): f32 damper angle, drag factor, damper
// position, drag-factor step multiplier, damper interval multiplier, damper offset multiplier.
class DFDataLogEntry : public QObject
{
    Q_OBJECT
public:
    explicit DFDataLogEntry(QObject* parent = nullptr);

    static constexpr int Size = 24;
    static constexpr int ValueCount = 6;

    void readPoint(const uchar* p);
    QJsonObject toJson() const;

    std::array<float, ValueCount> values{};
};
