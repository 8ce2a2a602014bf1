/*
 * Decodes a Factory Curve record. Its 25 curve points become child DFDataLogEntry objects,
 * followed by the calibration numbers and texts. Only the JSON form is defined here; the CSV
 * overload is the base class's.
 */
#include "factorycurvedatalogentry.h"

#include "dfdatalogentry.h"
#include "diaglogrecords.h"

#include <QJsonArray>

using namespace DiagLog;

FactoryCurveDataLogEntry::FactoryCurveDataLogEntry(QObject* parent) : DiagLogEntry(parent) {}

void FactoryCurveDataLogEntry::readRecord(const uchar* r)
{
    // Deleting the earlier points first means a record read twice still leaves exactly 25 points,
    // not 50.
    qDeleteAll(points);
    points.clear();
    for (int k = 0; k < PointCount; ++k) {
        auto* point = new DFDataLogEntry(this);
        // With the 24-byte point size from the layout, point k starts at 132 + 24k, so the last
        // point starts at 708 and ends at 732, where the temperature begins.
        point->readPoint(r + 132 + DFDataLogEntry::Size * k);
        points.append(point);
    }
    factoryTemperatureC = f32(r, 732);
    factoryPressureMb = f32(r, 736);
    activeTableEntries = u32(r, 740);
    sfeSerialNumber = text(r, 744, 16);
    calibrationOffsetPercent = f32(r, 760);
    forceCalibration = f32(r, 764);
    metersAtFactoryCalibration = u32(r, 768);
    metersVerifyThreshold = u32(r, 772);
    // The notes run from 776 to 851, the last byte of the 852-byte record.
    notes = text(r, 776, 76);
}

QJsonObject FactoryCurveDataLogEntry::getDiagLogEntryData()
{
    QJsonArray curve;
    for (const DFDataLogEntry* p : std::as_const(points))
        curve.append(p->toJson());
    // 32-bit words are written as signed numbers, as the log's readers expect.
    return {{"drag_factor_data", curve},
            {"factory_temp_deg_C", double(factoryTemperatureC)},
            {"factory_pressure_MB", double(factoryPressureMb)},
            {"active_table_entries", qint32(activeTableEntries)},
            {"sfe_serial_number", sfeSerialNumber},
            {"cal_offset_PCT", double(calibrationOffsetPercent)},
            {"force_calibration", double(forceCalibration)},
            {"meters_at_fact_calibration", qint32(metersAtFactoryCalibration)},
            {"meters_verify_thresh", qint32(metersVerifyThreshold)},
            {"notes", notes}};
}
