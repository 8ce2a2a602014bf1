/*
 * Base of the log entry classes. Its outputs give "?" and an empty object, and readRecord reads
 * nothing, so a record type without a class of its own still yields a row. The static helpers
 * define the CSV layout: block titles and column names in CsvBlock order. csvCells pads an entry's
 * values with one empty cell per column of every earlier block, so the values fall under their own
 * block's headings.
 */
#include "diaglogentry.h"

#include "diaglogrecords.h"

DiagLogEntry::DiagLogEntry(QObject* parent) : QObject(parent) {}

QString DiagLogEntry::getDiagLogEntryData(QString&)
{
    return QStringLiteral("?");
}

QJsonObject DiagLogEntry::getDiagLogEntryData()
{
    return QJsonObject();
}

void DiagLogEntry::readRecord(const uchar*) {}

QString DiagLogEntry::csvBlockTitle(int block)
{
    static const char* const titles[CsvBlockCount] = {
        "EVENTS",          "ERRORS",           "Kelm INFO",       "SFE INFO",
        "EXTENDED ERRORS", "MEASUREMENT DATA", "CALIBRATION DATA"};
    // A block outside 0..6 gets an empty title rather than indexing past the table.
    return block >= 0 && block < CsvBlockCount ? QString::fromLatin1(titles[block]) : QString();
}

QStringList DiagLogEntry::csvBlockColumns(int block)
{
    switch (block) {
    case EventsBlock:
        return {"event_type", "event_data", "event_message"};
    case ErrorsBlock:
        return {"error_type", "error_message"};
    case KelmInfoBlock:
    case SfeInfoBlock:
        return {"serial_number", "fw_rev", "hw_rev"};
    case ExtendedErrorsBlock: {
        QStringList c = {"kelm_appversion",
                         "kelm_ldrversion",
                         "kelm_serialnum",
                         "kelm_hwrevision",
                         "radio_appversion",
                         "radio_ldrversion",
                         "sfe_appversion",
                         "sfe_ldrversion",
                         "errorvalue",
                         "errorscrn",
                         "errortype",
                         "num_error_occurrences",
                         "connectionstatus",
                         "usb_vendid",
                         "usb_prodid",
                         "usb_capacity_mb",
                         "battery_pcnt",
                         "machinetype",
                         "workouttype",
                         "workoutstate",
                         "workoutsetup",
                         "flywheel_rpm10",
                         "extpowerfetoff_thresh_rpm10",
                         "lastcsafecmd"};
        // The extended-errors block has 24 named columns, 22 spares, 2 screen addresses and 10
        // stack words, 58 in all.
        for (int i = 0; i < 22; ++i)
            c << QStringLiteral("spare_%1").arg(i);
        c << "screenaddr"
          << "screencmdaddr";
        for (int i = 0; i < 10; ++i)
            c << QStringLiteral("stackdump_%1").arg(i);
        return c;
    }
    case MeasurementBlock:
        return {"damper_pos_start",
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
    case CalibrationBlock: {
        QStringList c;
        for (const char* name :
             {"drag_factor_average", "damper_position_average", "pressure_average", "temperature_average"})
            for (int i = 0; i < 5; ++i)
                c << QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i);
        c << "drag_factor_damper_interval"
          << "drag_factor_avg_range"
          << "drag_factor_factory"
          << "drag_factor_temp_comp"
          << "drag_factor_temp_press_comp"
          << "drag_factor_comp"
          << "drag_factor_magnitude_comp"
          << "diag_spare0"
          << "diag_spare1";
        return c;
    }
    default:
        return {};
    }
}

QString DiagLogEntry::csvCells(int block, const QStringList& values, const QString& delimiter)
{
    QStringList cells;
    // For MeasurementBlock this adds 3 + 2 + 3 + 3 + 58 = 69 empty cells. EventsBlock adds none.
    for (int b = 0; b < block; ++b)
        for (qsizetype i = 0; i < csvBlockColumns(b).size(); ++i)
            cells << QString();
    cells << values;
    return cells.join(delimiter);
}
