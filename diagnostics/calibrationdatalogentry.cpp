/*
 * Decodes a Factory Cal or Verify Cal record into fifteen measurement items, which this entry
 * owns, and the calibration floats, then writes them as JSON or as CSV lines. readRecord must run
 * before either output. Both outputs take the nine single values from singleValues, in the same
 * order as the calibration block's CSV columns.
 */
#include "calibrationdatalogentry.h"

#include "diaglogrecords.h"
#include "kelmdiaglog.h"
#include "measurementdatalogentry.h"

#include <QJsonArray>

using namespace DiagLog;

CalibrationDataLogEntry::CalibrationDataLogEntry(QObject* parent) : DiagLogEntry(parent) {}

void CalibrationDataLogEntry::readRecord(const uchar* r)
{
    // Old items are deleted before the list is cleared, so reading a second record into the same
    // entry does not leave the first one's children behind.
    qDeleteAll(measurements);
    measurements.clear();
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            auto* item = new MeasurementDataLogEntry(this);
            // A row holds three items and spans 132 bytes. Row 2, column 1 starts at 4 + 264 + 44
            // = 312. The last item ends at 664, where the averages begin.
            item->readItem(r + 4 + 132 * row + MeasurementDataLogEntry::Size * column, row, column);
            measurements.append(item);
        }
    }
    // The four average arrays lie one after another, 20 bytes each. Average i of pressure is at
    // 704 + 4 i, e.g. 712 for i = 2.
    for (int i = 0; i < 5; ++i) {
        dragFactorAverage[i] = f32(r, 664 + 4 * i);
        damperPositionAverage[i] = f32(r, 684 + 4 * i);
        pressureAverage[i] = f32(r, 704 + 4 * i);
        temperatureAverage[i] = f32(r, 724 + 4 * i);
    }
    dragFactorDamperInterval = f32(r, 744);
    dragFactorAverageRange = f32(r, 748);
    dragFactorFactory = f32(r, 752);
    dragFactorTempComp = f32(r, 756);
    dragFactorTempPressComp = f32(r, 760);
    dragFactorComp = f32(r, 764);
    dragFactorMagnitudeComp = f32(r, 768);
    spare[0] = f32(r, 772);
    spare[1] = f32(r, 776);
}

QList<QPair<QString, float>> CalibrationDataLogEntry::singleValues() const
{
    return {{"drag_factor_damper_interval", dragFactorDamperInterval},
            {"drag_factor_avg_range", dragFactorAverageRange},
            {"drag_factor_factory", dragFactorFactory},
            {"drag_factor_temp_comp", dragFactorTempComp},
            {"drag_factor_temp_press_comp", dragFactorTempPressComp},
            {"drag_factor_comp", dragFactorComp},
            {"drag_factor_magnitude_comp", dragFactorMagnitudeComp},
            {"diag_spare0", spare[0]},
            {"diag_spare1", spare[1]}};
}

QJsonObject CalibrationDataLogEntry::getDiagLogEntryData()
{
    QJsonObject o;
    QJsonArray items;
    for (const MeasurementDataLogEntry* m : std::as_const(measurements))
        items.append(m->toJson());
    o.insert("calibration_data", items);

    // Each average becomes a one-key object, so "average_data" is four arrays of five objects such
    // as {"pressure_average": v}.
    const QPair<const char*, const std::array<float, 5>*> groups[] = {
        {"drag_factor_average", &dragFactorAverage},
        {"damper_position_average", &damperPositionAverage},
        {"pressure_average", &pressureAverage},
        {"temperature_average", &temperatureAverage}};
    QJsonArray averages;
    for (const auto& [key, group] : groups) {
        QJsonArray values;
        for (float v : *group)
            values.append(QJsonObject{{QLatin1String(key), double(v)}});
        averages.append(values);
    }
    o.insert("average_data", averages);
    for (const auto& [key, value] : singleValues())
        o.insert(key, double(value));
    return o;
}

QString CalibrationDataLogEntry::getDiagLogEntryData(QString& delimiter)
{
    // Every cell has exactly three decimals: 12.5 becomes "12.500".
    auto number = [](float v) { return QString::number(double(v), 'f', 3); };
    QStringList calibration;
    for (const auto* group :
         {&dragFactorAverage, &damperPositionAverage, &pressureAverage, &temperatureAverage})
        for (float v : *group)
            calibration << number(v);
    for (const auto& [key, value] : singleValues())
        calibration << number(value);

    // One line per measurement item; the lines after the first start again with date, time and
    // type name, and the calibration values follow the first item only.
    QStringList lines;
    for (qsizetype i = 0; i < measurements.size(); ++i) {
        QStringList cells;
        for (float v : measurements.at(i)->values)
            cells << number(v);
        if (i == 0) {
            // The calibration cells follow the first item's measurement cells directly, since
            // CalibrationBlock comes straight after MeasurementBlock.
            lines << csvCells(MeasurementBlock, cells + calibration, delimiter);
        } else {
            lines << QStringList{dateTime.date().toString(Qt::ISODate), dateTime.time().toString("hh:mm:ss"),
                                 kelmDiagLog::eventNameFromType(recordType),
                                 csvCells(MeasurementBlock, cells, delimiter)}
                         .join(delimiter);
        }
    }
    // The lines are joined without a trailing newline.
    return lines.join('\n');
}
