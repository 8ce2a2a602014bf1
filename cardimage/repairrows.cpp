/*
 * Turns one workout record of a card image into a workout object and writes rows into the repair
 * dialogs' tables. workoutAt checks that the log header fits, measures the record, and builds the
 * workout through a throwaway workout list the way the card's lists do, keeping only the first
 * workout. The row helpers rely on the table ending in one empty row; each call fills that row and
 * appends a new empty one.
 */
#include "repairrows.h"

#include "cardbytes.h"
#include "quillet.h"
#include "quilletworkout.h"

#include <QTableWidget>

namespace RepairRows {

std::unique_ptr<QuilletWorkout> workoutAt(UINT8_T* image, UINT32_T size, UINT32_T address)
{
    // The 12 bytes checked here are the log header; a record that starts before the log data area
    // is refused.
    if (!image || address < CardLayouts::kLogDataOffset || address + 12 > size)
        return nullptr;
    UINT8_T* r = image + address;
    auto* header = reinterpret_cast<LOGMAP_LOGHEADER_STRUCT_T*>(r);
    // The record kind is the low four bits of its second byte.
    const unsigned type = r[1] & 15;
    // Zero means the length could not be measured within the bytes left after address; a record
    // that is not whole falls through to the bare workout below.
    const unsigned length = CardBytes::cardRecordSizeOf(r, 31, size - address);
    const bool whole = length != 0 && address + length <= size;
    QuilletUserWorkouts list;
    if (whole && (type <= 5 || type == 10 || type == 11))
        list.addFixedWorkout(header, reinterpret_cast<LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T*>(r + 12),
                             reinterpret_cast<LOGMAP_LOGSPLITDATA_STRUCT_T*>(r + 26));
    else if (whole && (type == 6 || type == 7 || type == 12))
        list.addFixedIntervalWorkout(header,
                                     reinterpret_cast<LOGMAP_LOGFIXEDINTERVALHEADER_STRUCT_T*>(r + 12),
                                     reinterpret_cast<LOGMAP_LOGFIXEDINTERVALDATA_STRUCT_T*>(r + 24));
    else if (whole && type == 8)
        list.addVariableIntervalWorkout(header,
                                        reinterpret_cast<LOGMAP_LOGVARIABLEINTERVALHEADER_STRUCT_T*>(r + 12),
                                        reinterpret_cast<LOGMAP_LOGVARIABLEINTERVALDATA_STRUCT_T*>(r + 22));
    // Reached when the record was not whole, when its kind has no workout class, or when the list
    // added nothing.
    if (list.workouts.isEmpty())
        return std::make_unique<QuilletWorkout>(header);
    std::unique_ptr<QuilletWorkout> workout(list.workouts.takeFirst());
    // Only the first workout is handed out; the rest are deleted and the list is emptied so that
    // it keeps no pointers to freed workouts.
    qDeleteAll(list.workouts);
    list.workouts.clear();
    return workout;
}

void addWorkoutRow(QTableWidget* table, const QDateTime& when, QuilletWorkout* workout, bool highlight)
{
    // The table must already end in an empty row, and this call fills it; the empty row appended
    // at the end keeps that rule for the next call.
    const int row = table->rowCount() - 1;
    auto* date = new QTableWidgetItem(when.toString(Qt::ISODate));
    if (highlight)
        date->setBackground(QBrush(Qt::yellow, Qt::SolidPattern));
    table->setItem(row, 0, date);
    if (workout) {
        table->setItem(row, 1, new QTableWidgetItem(workout->getWorkoutName()));
        table->setItem(row, 2, new QTableWidgetItem(workout->getWorkTime()));
        table->setItem(row, 3, new QTableWidgetItem(workout->getWorkDistance()));
    }
    table->insertRow(table->rowCount());
}

void addHeadingRow(QTableWidget* table, const QString& heading)
{
    const int row = table->rowCount() - 1;
    table->setItem(row, 0, new QTableWidgetItem(heading));
    table->insertRow(table->rowCount());
}

} // namespace RepairRows
