#pragma once

// What the repair dialogs show of one workout record of a private card image (host byte order).

#include "loglayouts.h"

#include <QDateTime>

#include <memory>

class QTableWidget;
class QuilletWorkout;

namespace RepairRows {

// The workout of the record at `address`, built as the card's workout lists build it. A record
// of a kind that has no workout class (type 9, or above 12) gets a bare workout from its log
// header, whose texts are "?". Null when not even the log header lies inside the image.
std::unique_ptr<QuilletWorkout> workoutAt(UINT8_T* image, UINT32_T size, UINT32_T address);

// Fills the empty last row of `table` with the date and the workout's name, time and distance
// (yellow date when `highlight`), and appends a new empty row.
void addWorkoutRow(QTableWidget* table, const QDateTime& when, QuilletWorkout* workout, bool highlight);
// Fills the empty last row with a heading in column 0 and appends a new empty row.
void addHeadingRow(QTableWidget* table, const QString& heading);

} // namespace RepairRows
