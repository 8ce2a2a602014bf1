#pragma once

#include "quilletworkout.h"

// One interval of a variable-interval workout, built from a card interval record.
class VariableIntervalData : public QObject
{
public:
    VariableIntervalData();
    ~VariableIntervalData() override;

    virtual unsigned int pace();
    virtual unsigned int cals();
    virtual unsigned int watts();
    virtual QString paceString();
    virtual QString calsString();
    virtual QString wattsString();
    virtual QString restTimeString();
    virtual unsigned int getIntervalCalories();
    // Rest of the interval in seconds.
    virtual unsigned short restTime();

    QString distanceString();
    QString strokeRateString();
    QString heartRateString();
    QString restDistanceString();
    QString restHeartRateString();

    unsigned char kindByte; // record byte 0 as read
    unsigned char strokeRate;
    unsigned int time;       // tenths of a second
    unsigned int distance;   // metres
    unsigned char heartRate; // work heart rate
    unsigned char restHeartRate;
    unsigned short restTimeValue; // card: units of 5 seconds; Kelm5: seconds
    unsigned short restDistance;  // metres
    unsigned char intervalType;   // 0 distance, 1 time, 2 calories, 3 the fourth kind (as time)
    unsigned char machineType;    // the interval's machine type code (0 on a card)
};

// An interval of a Kelm5 record: with the members above it holds the whole 48-byte record.
class Kelm5VariableIntervalData : public VariableIntervalData
{
public:
    Kelm5VariableIntervalData();
    QString restTimeString() override;
    unsigned int getIntervalCalories() override;
    unsigned short restTime() override;
    unsigned int storedCalories() const { return words24[5]; }
    unsigned char dragFactor() const { return bytes17[0]; }

    unsigned char typeByte;    // record byte 16 (interval type in bits 6-7)
    unsigned char bytes17[7];  // record bytes 17 to 23
    unsigned short words24[6]; // record u16 at 24 to 34
    unsigned char raw36[11];   // record bytes 36 to 46, stored as is
};

// An interval of a Kelm5 bike record.
class BikeVariableIntervalData : public Kelm5VariableIntervalData
{
public:
    unsigned int pace() override;
    unsigned int cals() override;
    unsigned int watts() override;
    QString paceString() override;
    QString calsString() override;
    QString wattsString() override;
};

// A variable-interval workout (types 8, 9) from card records.
class QuilletVariableIntervalWorkout : public QuilletWorkout
{
    Q_OBJECT

public:
    QuilletVariableIntervalWorkout();
    explicit QuilletVariableIntervalWorkout(unsigned char workoutType);
    QuilletVariableIntervalWorkout(LOGMAP_LOGHEADER_STRUCT_T* logHeader,
                                   LOGMAP_LOGVARIABLEINTERVALHEADER_STRUCT_T* header);
    ~QuilletVariableIntervalWorkout() override;

    using QuilletWorkout::addInterval;
    using QuilletWorkout::getData;
    using QuilletWorkout::getInterval;
    unsigned int getData(LOGMAP_LOGHEADER_STRUCT_T* header, CardImageStore* image,
                         unsigned int offset) override;
    void addInterval(LOGMAP_LOGVARIABLEINTERVALHEADER_STRUCT_T* header,
                     LOGMAP_LOGVARIABLEINTERVALDATA_STRUCT_T* interval) override;

    QString getWorkoutName() override;
    QString getWorkTime() override;
    QString getWorkDistance() override;
    unsigned int workTime() override;
    unsigned int workDistance() override;
    unsigned int workRestDistance() override;
    unsigned int workRestTime() override;
    unsigned short restTime() override;
    unsigned short restDistance() override;
    QString getWorkoutSummary(const QString& separator) override;
    QString getWorkoutData(const QString& lead, const QString& separator) override;
    QString getInterval(VariableIntervalData* interval, const QString& lead,
                        const QString& separator) override;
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

    unsigned char workHeartRate();
    unsigned char restHeartRate();

    unsigned char headerId;          // variable-interval header byte 0
    unsigned char intervalCountByte; // header byte 1 as read
    unsigned int totalWorkTime;      // tenths of a second
    unsigned int totalWorkDistance;  // metres
    unsigned int totalRestDistance;  // metres, sum of the intervals' rest distances
    unsigned int totalRestTime;      // tenths of a second, sum of the intervals' rests
    unsigned char numIntervals;      // the interval count
    QList<VariableIntervalData*> intervals;

protected:
    explicit QuilletVariableIntervalWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader);
    // Rest of an interval in tenths of a second.
    virtual unsigned int restTenths(VariableIntervalData* interval);
    virtual QString nameSize(VariableIntervalData* first);
    virtual QString namePrefix();
    virtual unsigned int intervalCalories(VariableIntervalData* interval);
    virtual unsigned int intervalWattMin(VariableIntervalData* interval);
    void appendInterval(VariableIntervalData* interval);

private:
    void init();
};

// A variable-interval workout from Kelm5 records.
class QuilletKelm5VariableIntervalWorkout : public QuilletVariableIntervalWorkout
{
    Q_OBJECT

public:
    QuilletKelm5VariableIntervalWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                                        LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T* header);

    using QuilletVariableIntervalWorkout::addInterval;
    using QuilletVariableIntervalWorkout::getData;
    unsigned char intervalCountMask() override;
    unsigned int getData(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* header, LogBookFileStore* image,
                         unsigned int offset) override;
    void addInterval(LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T* header,
                     LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T* interval) override;
    QString getWorkoutName() override;
    unsigned int workRestTime() override;
    unsigned short restTime() override;
    unsigned int getWorkoutAvgDragFactor() override;
    unsigned char getWorkoutAvgHeartRate() override;

    unsigned char avgHeartRate; // header byte 10
    unsigned char bytes11[3];   // header bytes 11 to 13
    unsigned short word14;      // header u16 at 14
    unsigned char raw22[12];    // header bytes 22 to 33, stored as is

protected:
    unsigned int restTenths(VariableIntervalData* interval) override;
    QString nameSize(VariableIntervalData* first) override;
    QString namePrefix() override;
    void fillInterval(Kelm5VariableIntervalData* interval,
                      LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T* record);
};

// A variable-interval workout from Kelm5 records of a bike machine.
class QuilletBikeVariableIntervalWorkout : public QuilletKelm5VariableIntervalWorkout
{
    Q_OBJECT

public:
    QuilletBikeVariableIntervalWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                                       LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T* header);

    void addBikeInterval(LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T* header,
                         LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T* interval) override;
    unsigned int pace() override;
    unsigned int cals() override;
    unsigned int watts() override;
    QString paceString() override;
    QString calsString() override;
    QString wattsString() override;

protected:
    unsigned int intervalCalories(VariableIntervalData* interval) override;
    unsigned int intervalWattMin(VariableIntervalData* interval) override;
};

// A Kelm5 variable-interval workout whose intervals were done on different machines: the averages
// weight each interval by its distance in units of its basis (1000 m on a bike, 500 m otherwise).
class QuilletMultiErgWorkout : public QuilletBikeVariableIntervalWorkout
{
    Q_OBJECT

public:
    QuilletMultiErgWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                           LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T* header);

    unsigned int pace() override;
    unsigned int cals() override;
    unsigned int watts() override;
    unsigned int getWorkoutCalories() override;
    unsigned int getWorkoutWattMin() override;
    QString paceString() override;
    QString calsString() override;
    QString wattsString() override;

    float getRatioSum();
    // Bike interval: machine type 0xC0, 0xC1, 0xC2, 0xCF or 0xE2.
    static bool isBikeInterval(unsigned char machineType);

private:
    enum Value
    {
        PaceValue,
        CalsValue,
        WattsValue
    };
    unsigned int weightedAverage(Value which);
};
