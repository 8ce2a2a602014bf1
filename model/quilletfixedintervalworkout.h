#pragma once

#include "quilletworkout.h"

// One interval of a fixed-interval workout, built from a card interval record.
class FixedIntervalData : public QObject
{
public:
    FixedIntervalData();
    ~FixedIntervalData() override;

    virtual unsigned int getIntervalCalories();
    virtual unsigned int pace();
    virtual unsigned int cals();
    virtual unsigned int watts();
    virtual QString paceString();
    virtual QString calsString();
    virtual QString wattsString();

    QString timeString();
    QString distanceString();
    QString strokeRateString();
    QString heartRateString();

    unsigned char heartRate; // work heart rate
    unsigned char restHeartRate;
    unsigned char strokeRate;
    unsigned int time;          // tenths of a second
    unsigned short distance;    // metres
    unsigned char intervalType; // the workout's interval kind
    unsigned char byte5;        // record byte 5, kept
};

// An interval of a Kelm5 record: keeps the rest of the 32-byte record.
class Kelm5FixedIntervalData : public FixedIntervalData
{
public:
    Kelm5FixedIntervalData();
    unsigned int getIntervalCalories() override;
    unsigned int storedCalories() const { return words12[5]; }
    unsigned char dragFactor() const { return bytes6[0]; }

    unsigned char bytes6[6];   // record bytes 6 to 11
    unsigned short words12[6]; // record u16 at 12 to 22
    unsigned int distance24;   // record u32 at 24 (a calorie interval's distance)
    unsigned char raw28[4];    // record bytes 28 to 31, stored as is
};

// An interval of a Kelm5 bike record.
class BikeFixedIntervalData : public Kelm5FixedIntervalData
{
public:
    unsigned int pace() override;
    unsigned int cals() override;
    unsigned int watts() override;
    QString paceString() override;
    QString calsString() override;
    QString wattsString() override;
};

// A fixed-interval workout (types 6, 7, 12) from card records.
class QuilletFixedIntervalWorkout : public QuilletWorkout
{
    Q_OBJECT

public:
    QuilletFixedIntervalWorkout();
    explicit QuilletFixedIntervalWorkout(unsigned char workoutType);
    QuilletFixedIntervalWorkout(LOGMAP_LOGHEADER_STRUCT_T* logHeader,
                                LOGMAP_LOGFIXEDINTERVALHEADER_STRUCT_T* header);
    ~QuilletFixedIntervalWorkout() override;

    using QuilletWorkout::addInterval;
    using QuilletWorkout::getData;
    using QuilletWorkout::getInterval;
    unsigned int getData(LOGMAP_LOGHEADER_STRUCT_T* header, CardImageStore* image,
                         unsigned int offset) override;
    void addInterval(LOGMAP_LOGFIXEDINTERVALHEADER_STRUCT_T* header,
                     LOGMAP_LOGFIXEDINTERVALDATA_STRUCT_T* interval) override;

    QString getWorkoutName() override;
    QString getWorkTime() override;
    QString getWorkDistance() override;
    unsigned int workTime() override;
    unsigned int workDistance() override;
    unsigned int workRestDistance() override;
    unsigned int workRestTime() override;
    unsigned short restTime() override;
    unsigned short restDistance() override;
    unsigned short intervalRestTime() override;
    QString getWorkoutSummary(const QString& separator) override;
    QString getWorkoutData(const QString& lead, const QString& separator) override;
    QString getInterval(FixedIntervalData* interval, const QString& separator) override;
    unsigned int pace() override;
    unsigned int cals() override;
    unsigned int watts() override;
    unsigned int getWorkoutCalories() override;
    unsigned int getWorkoutWattMin() override;
    unsigned char getWorkoutAvgHeartRate() override;
    unsigned char intervalCount() override;
    unsigned int getWorkoutSize() override;
    unsigned char strokeRate() override;
    QString paceString() override;
    QString calsString() override;
    QString wattsString() override;
    QString strokeRateString() override;
    QString heartRateString() override;
    void setWorkTime(unsigned int tenths) override;
    void setWorkDistance(unsigned int metres) override;
    void setRestDistance(unsigned int metres) override;
    void setRestTime(unsigned int tenths) override;
    virtual unsigned char workHeartRate();
    virtual unsigned char restHeartRate();

    QString restDistanceString();

    unsigned char fixedIntervalId;   // workout-header byte 0
    unsigned char intervalCountByte; // workout-header byte 1 as read
    unsigned int totalWorkTime;      // tenths of a second
    unsigned int totalWorkDistance;  // metres
    unsigned int totalRestDistance;  // metres
    unsigned int totalRestTime;      // tenths of a second
    unsigned short intervalSize;     // tenths, metres or calories by the kind
    unsigned short restPerInterval;  // card: units of 5 seconds; Kelm5: seconds
    unsigned char intervalKind;      // 0 distance, 1 time, 2 calories, 3 the fourth kind
    unsigned char numIntervals;      // the interval count
    unsigned char avgStrokeRate;
    unsigned char avgWorkHeartRate;
    unsigned char avgRestHeartRate;
    QList<FixedIntervalData*> intervals;

protected:
    explicit QuilletFixedIntervalWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader);
    // Rest of one interval in tenths of a second.
    virtual unsigned int restTenthsPerInterval();
    void appendInterval(FixedIntervalData* interval, unsigned int value, unsigned int calorieDistance);
    virtual unsigned int intervalCalories(FixedIntervalData* interval);
    virtual unsigned int intervalWattMin(FixedIntervalData* interval);

private:
    void init();
};

// A fixed-interval workout from Kelm5 records.
class QuilletKelm5FixedIntervalWorkout : public QuilletFixedIntervalWorkout
{
    Q_OBJECT

public:
    QuilletKelm5FixedIntervalWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                                     LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T* header);

    using QuilletFixedIntervalWorkout::addInterval;
    using QuilletFixedIntervalWorkout::getData;
    unsigned char intervalCountMask() override;
    unsigned int getData(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* header, LogBookFileStore* image,
                         unsigned int offset) override;
    void addInterval(LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T* header,
                     LOGMAP_LOGFIXEDINTERVALDATA_Kelm5_STRUCT_T* interval) override;
    QString getWorkoutName() override;
    unsigned short intervalRestTime() override;
    unsigned int getWorkoutAvgDragFactor() override;
    unsigned char workHeartRate() override;
    unsigned char restHeartRate() override;

    unsigned char intervalTypeByte; // workout-header byte 12
    unsigned char byte15;
    unsigned short word16;
    unsigned int dword24;   // workout-header u32 at 24 (calorie intervals: their distance)
    unsigned char raw28[6]; // workout-header bytes 28 to 33, stored as is

protected:
    unsigned int restTenthsPerInterval() override;
    void fillInterval(Kelm5FixedIntervalData* interval, LOGMAP_LOGFIXEDINTERVALDATA_Kelm5_STRUCT_T* record);
};

// A fixed-interval workout from Kelm5 records of a bike machine.
class QuilletBikeFixedIntervalWorkout : public QuilletKelm5FixedIntervalWorkout
{
    Q_OBJECT

public:
    QuilletBikeFixedIntervalWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                                    LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T* header);

    void addBikeInterval(LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T* header,
                         LOGMAP_LOGFIXEDINTERVALDATA_Kelm5_STRUCT_T* interval) override;
    unsigned int pace() override;
    unsigned int cals() override;
    unsigned int watts() override;
    QString paceString() override;
    QString calsString() override;
    QString wattsString() override;

protected:
    unsigned int intervalCalories(FixedIntervalData* interval) override;
    unsigned int intervalWattMin(FixedIntervalData* interval) override;
};
