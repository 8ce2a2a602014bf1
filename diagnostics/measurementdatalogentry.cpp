/*
 * Decodes one 44-byte measurement item as eleven consecutive 32-bit floats and exposes them as a
 * JSON object whose keys come from key().
 */
#include "measurementdatalogentry.h"

#include "diaglogrecords.h"

MeasurementDataLogEntry::MeasurementDataLogEntry(QObject* parent) : QObject(parent) {}

const char* MeasurementDataLogEntry::key(int index)
{
    // Name i belongs to the float at byte 4*i, so this order must match the record layout; index
    // must lie in 0 to ValueCount-1.
    static const char* const keys[ValueCount] = {"damper_pos_start",
                                                 "damper_pos_end",
                                                 "pressure_start",
                                                 "pressure_end",
                                                 "temperature_start",
                                                 "temperature_end",
                                                 "drag_factor_factory",
                                                 "drag_factor_temp_comp",
                                                 "drag_factor_temp_press_comp",
                                                 "drag_factor_comp",
                                                 "drag_factor"};
    return keys[index];
}

void MeasurementDataLogEntry::readItem(const uchar* p, int r, int c)
{
    for (int i = 0; i < ValueCount; ++i)
        values[i] = DiagLog::f32(p, 4 * i);
    row = r;
    column = c;
}

QJsonObject MeasurementDataLogEntry::toJson() const
{
    QJsonObject o;
    // Values are stored as JSON numbers (double); row and column are not part of the object.
    for (int i = 0; i < ValueCount; ++i)
        o.insert(QLatin1String(key(i)), double(values[i]));
    return o;
}
