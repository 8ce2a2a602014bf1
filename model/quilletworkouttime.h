#pragma once

#include <QString>

// A time in tenths of a second, split into hours, minutes, seconds and tenths, with the short texts
// of the viewer, the workout names and the CSV export.
class QuilletWorkoutTime
{
public:
    explicit QuilletWorkoutTime(unsigned int tenthsOfSecond = 0);

    // "mm:ss.t" below one hour, "h:mm:ss" up to 23 hours, "<hours>:mm:ss" from 24 hours on.
    QString getWorkTimeString() const;
    // "h:mm:ss" (no tenths), "<hours>:mm:ss" from 24 hours on: the name of a fixed-time workout.
    QString getFixedTimeWorkoutDisplayString() const;
    // "m:ss", or ":ss" when the minutes are 0 (hours and tenths not shown).
    QString getTimeIntervalSizeDisplayString() const;
    // "/m:ss" or "/:ss" followed by the translated "r".
    QString getRestTimeDisplayString() const;

    unsigned int total;
    unsigned int hours;
    unsigned int minutes;
    unsigned int seconds;
    unsigned int tenths;
};
