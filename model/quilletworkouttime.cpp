/*
 * Breaks a count of tenths of a second into hours, minutes, seconds and tenths once, in the
 * constructor, and formats those fields through QTime. QTime accepts hours only from 0 to 23, so
 * from 24 hours on the hours are written as a plain number in front of "mm:ss".
 */
#include "quilletworkouttime.h"

#include <QCoreApplication>
#include <QTime>

// For example, 37234 gives hours 37234/36000 = 1, minutes 620 % 60 = 2, seconds 3723 % 60 = 3 and
// tenths 4, which prints as "1:02:03".
QuilletWorkoutTime::QuilletWorkoutTime(unsigned int t)
    : total(t), hours(t / 36000), minutes((t / 600) % 60), seconds((t / 10) % 60), tenths(t % 10)
{}

static QTime clockTime(unsigned int h, unsigned int m, unsigned int s)
{
    return QTime(static_cast<int>(h), static_cast<int>(m), static_cast<int>(s));
}

QString QuilletWorkoutTime::getWorkTimeString() const
{
    if (hours == 0)
        return clockTime(0, minutes, seconds).toString(QStringLiteral("mm:ss.")) + QString::number(tenths);
    if (hours < 24)
        return clockTime(hours, minutes, seconds).toString(QStringLiteral("h:mm:ss"));
    // QTime(hours, ...) would be invalid here, so only minutes and seconds go through QTime.
    return QString::number(hours) + QLatin1Char(':') +
           clockTime(0, minutes, seconds).toString(QStringLiteral("mm:ss"));
}

QString QuilletWorkoutTime::getFixedTimeWorkoutDisplayString() const
{
    if (hours < 24)
        return clockTime(hours, minutes, seconds).toString(QStringLiteral("h:mm:ss"));
    return QString::number(hours) + QLatin1Char(':') +
           clockTime(0, minutes, seconds).toString(QStringLiteral("mm:ss"));
}

QString QuilletWorkoutTime::getTimeIntervalSizeDisplayString() const
{
    if (minutes != 0)
        return clockTime(0, minutes, seconds).toString(QStringLiteral("m:ss"));
    return clockTime(0, 0, seconds).toString(QStringLiteral(":ss"));
}

QString QuilletWorkoutTime::getRestTimeDisplayString() const
{
    const QString text = minutes != 0 ? clockTime(0, minutes, seconds).toString(QStringLiteral("/m:ss"))
                                      : clockTime(0, 0, seconds).toString(QStringLiteral("/:ss"));
    return text + QCoreApplication::translate("Quillet", "r", "rest in workout name string");
}
