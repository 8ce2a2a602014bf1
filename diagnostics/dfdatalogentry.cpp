/*
 * Decodes one 24-byte drag-factor point as six consecutive floats and writes them as a JSON object
 * with one key per value.
 */
#include "dfdatalogentry.h"

#include "diaglogrecords.h"

DFDataLogEntry::DFDataLogEntry(QObject* parent) : QObject(parent) {}

void DFDataLogEntry::readPoint(const uchar* p)
{
    // Value i lies at byte 4 i, so the last one occupies bytes 20 to 23.
    for (int i = 0; i < ValueCount; ++i)
        values[i] = DiagLog::f32(p, 4 * i);
}

QJsonObject DFDataLogEntry::toJson() const
{
    // "df_step_multipler" is the key the log's readers know, spelling included.
    static const char* const keys[ValueCount] = {"damper_angle",
                                                 "drag_factor",
                                                 "damper_position",
                                                 "df_step_multipler",
                                                 "damper_interval_multiplier",
                                                 "damper_offset_multiplier"};
    QJsonObject o;
    for (int i = 0; i < ValueCount; ++i)
        o.insert(QLatin1String(keys[i]), double(values[i]));
    return o;
}
