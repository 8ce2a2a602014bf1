#pragma once

// Workouts of every family built directly from their fields, as a card read would leave them,
// for the online logbook and local logbook tests and the merge benchmark.

#include "quillet.h"
#include "quilletfixedintervalworkout.h"
#include "quilletfixedworkout.h"
#include "quilletvariableintervalworkout.h"

#include <QDateTime>

namespace WorkoutFixtures {

inline QDateTime at(int minutesAfterStart)
{
    return QDateTime(QDate(2024, 5, 1), QTime(6, 0)).addSecs(qint64(minutesAfterStart) * 60);
}

// A workout of the splits kind; `splits` splits of 500 m and 1:45 each, distance splits.
inline QuilletFixedWorkout* splitsWorkout(const QDateTime& when, unsigned int distance, unsigned int time,
                                          int splits = 0, unsigned char type = 3)
{
    auto* w = new QuilletFixedWorkout(type);
    w->dateTime = when;
    w->totalWorkDistance = distance;
    w->totalWorkTime = time;
    for (int i = 0; i < splits; ++i) {
        auto* s = new Split;
        s->distance = 500;
        s->time = 1050;
        s->strokeRate = 24;
        s->heartRate = i == 0 ? 0 : 150;
        s->splitType = 1;
        w->splits.append(s);
    }
    w->numSplits = static_cast<unsigned char>(splits);
    return w;
}

// A fixed-interval workout: `count` intervals of 500 m, with restUnits units of 5 s rest after each
// (card form), total rest given in tenths.
inline QuilletFixedIntervalWorkout* fixedIntervals(const QDateTime& when, int count, unsigned short restUnits,
                                                   unsigned int totalRestTenths, unsigned char type = 7)
{
    auto* w = new QuilletFixedIntervalWorkout(type);
    w->dateTime = when;
    w->totalWorkDistance = 500u * count;
    w->totalWorkTime = 1000u * count;
    w->totalRestTime = totalRestTenths;
    w->totalRestDistance = 40u * count;
    w->restPerInterval = restUnits;
    for (int i = 0; i < count; ++i) {
        auto* d = new FixedIntervalData;
        d->distance = 500;
        d->time = 1000;
        d->strokeRate = 28;
        d->heartRate = 160;
        d->restHeartRate = i % 2 ? 120 : 0;
        w->intervals.append(d);
    }
    w->numIntervals = static_cast<unsigned char>(count);
    return w;
}

// A variable-interval workout; each interval rests restUnits units of 5 s (card form) on the
// machine code given.
inline QuilletVariableIntervalWorkout* variableIntervals(const QDateTime& when, int count,
                                                         unsigned short restUnits, unsigned char machine = 0,
                                                         bool multiMachine = false)
{
    auto* w = new QuilletVariableIntervalWorkout(8);
    w->dateTime = when;
    w->multiMachine = multiMachine;
    for (int i = 0; i < count; ++i) {
        auto* d = new VariableIntervalData;
        d->distance = 1000;
        d->time = 2400;
        d->strokeRate = 22;
        d->heartRate = 140;
        d->restHeartRate = 100;
        d->restTimeValue = restUnits;
        d->restDistance = 30;
        d->intervalType = static_cast<unsigned char>(i % 3);
        d->machineType = machine;
        w->intervals.append(d);
        w->totalWorkDistance += d->distance;
        w->totalWorkTime += d->time;
        w->totalRestDistance += d->restDistance;
        w->totalRestTime += d->restTime() * 10u;
    }
    w->numIntervals = static_cast<unsigned char>(count);
    return w;
}

// A card whose slot 0 holds a user with the ranking identifier and the workouts given (the card
// takes them).
inline Quillet* card(unsigned int rankingID, const QList<QuilletWorkout*>& workouts)
{
    auto* c = new Quillet;
    c->userValid[0] = true;
    c->staticInfo[0].rankingID = rankingID;
    c->userWorkouts[0].workouts = workouts;
    return c;
}

} // namespace WorkoutFixtures
