#pragma once

#include "quilletworkout.h"

// One split of a fixed workout, built from a card split record.
class Split : public QObject
{
public:
    Split();
    ~Split() override;

    virtual QString paceString();
    virtual unsigned int cals();
    virtual QString calsString();
    virtual QString caloriesString();
    virtual unsigned int watts();
    virtual QString wattsString();
    virtual unsigned int getSplitCalories();

    // Work time text of the own time (distance splits, third kind) or of the cumulative time (time splits).
    QString timeString();
    // Cumulative distance for distance splits, the own distance otherwise.
    QString distanceString();
    QString strokeRateString();
    QString heartRateString();

    unsigned int time;               // tenths of a second
    unsigned int cumulativeTime;     // time splits only
    unsigned int distance;           // metres
    unsigned int cumulativeDistance; // distance splits only
    unsigned char heartRate;
    unsigned char strokeRate;
    unsigned char splitType; // 0 time splits, 1 distance splits, 6 the third kind
};

// A split of a Kelm5 record: keeps the rest of the 32-byte record.
class SplitKelm5 : public Split
{
public:
    SplitKelm5();
    unsigned int cals() override;
    QString caloriesString() override;
    unsigned int getSplitCalories() override;
    // The split's stored calories (record u16 at 20).
    unsigned int storedCalories() const { return words10[5]; }

    unsigned char dragFactor;  // record byte 4
    unsigned char bytes5[5];   // record bytes 5 to 9
    unsigned short words10[6]; // record u16 at 10 to 20
    unsigned int distance22;   // record u32 at 22 (kept unless the third kind)
    unsigned char raw26[6];    // record bytes 26 to 31, stored as is
};

// A split of a Kelm5 bike record: the bike formulas on the 1000 m basis.
class SplitBike : public SplitKelm5
{
public:
    QString paceString() override;
    unsigned int cals() override;
    QString calsString() override;
    QString caloriesString() override;
    unsigned int watts() override;
    QString wattsString() override;
};

// A fixed workout (types 0 to 5, 10, 11) from card records.
class QuilletFixedWorkout : public QuilletWorkout
{
    Q_OBJECT

public:
    QuilletFixedWorkout();
    explicit QuilletFixedWorkout(unsigned char workoutType);
    QuilletFixedWorkout(LOGMAP_LOGHEADER_STRUCT_T* logHeader, LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T* header);
    ~QuilletFixedWorkout() override;

    using QuilletWorkout::addSplit;
    using QuilletWorkout::getData;
    unsigned int getData(LOGMAP_LOGHEADER_STRUCT_T* header, CardImageStore* image,
                         unsigned int offset) override;
    void addSplit(LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T* header, LOGMAP_LOGSPLITDATA_STRUCT_T* split) override;

    QString getWorkoutName() override;
    QString getWorkTime() override;
    QString getWorkDistance() override;
    unsigned int workTime() override;
    unsigned int workDistance() override;
    unsigned int workRestDistance() override;
    unsigned int workRestTime() override;
    QString getWorkoutSummary(const QString& separator) override;
    QString getWorkoutData(const QString& lead, const QString& separator) override;
    QString getSplit(Split* split, const QString& separator) override;
    unsigned int pace() override;
    unsigned int cals() override;
    unsigned int watts() override;
    unsigned int getWorkoutCalories() override;
    unsigned int getWorkoutWattMin() override;
    unsigned char getWorkoutAvgHeartRate() override;
    unsigned char splitCount() override;
    unsigned int getWorkoutSize() override;
    // Time-weighted average of the splits' stroke rates (the header's value is kept for writing).
    unsigned char strokeRate() override;
    QString paceString() override;
    QString calsString() override;
    QString wattsString() override;
    QString strokeRateString() override;
    QString heartRateString() override;
    // Average of the splits' non-zero heart rates (the header's value is kept for writing).
    unsigned char heartRate() override;
    void setWorkTime(unsigned int tenths) override;
    void setWorkDistance(unsigned int metres) override;

    unsigned char fixedId;          // workout-header byte 0
    unsigned char byte1;            // workout-header byte 1, kept
    unsigned char cardByte13;       // card workout-header byte 13, kept
    unsigned int totalWorkTime;     // tenths of a second
    unsigned int totalWorkDistance; // metres
    unsigned char avgStrokeRate;    // as read from the header
    unsigned char splitCountByte;   // count in the low bits, kind in bits 6-7
    unsigned short splitSize;
    unsigned char avgHeartRate; // as read from the header
    unsigned char numSplits;    // the split count
    unsigned char splitKind;    // 0 time, 1 distance, 6 the third kind
    QList<Split*> splits;
    unsigned int runningDistance;
    unsigned int runningTime;
    unsigned int runningThird;

protected:
    // The base part from a Kelm5 log header, for the Kelm5 forms.
    explicit QuilletFixedWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader);
    // Sets up a split of the workout's kind from the split's value v and appends it.
    void appendSplit(Split* split, unsigned int value, unsigned int totalTime, unsigned int totalDistance,
                     bool kelm5);
    void readCountByte(unsigned char countByte, unsigned char mask);
    virtual unsigned int splitCalories(Split* split);
    virtual unsigned int splitWattMin(Split* split);
    // The number shown in a fixed-calorie name.
    virtual unsigned int nameCalories();

private:
    void init();
};

// A fixed workout from Kelm5 records.
class QuilletKelm5FixedWorkout : public QuilletFixedWorkout
{
    Q_OBJECT

public:
    QuilletKelm5FixedWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                             LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T* header);

    using QuilletFixedWorkout::addSplit;
    using QuilletFixedWorkout::getData;
    unsigned char userFromWord(unsigned short word) override;
    unsigned int getData(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* header, LogBookFileStore* image,
                         unsigned int offset) override;
    void addSplit(LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T* header,
                  LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T* split) override;
    unsigned int getWorkoutAvgDragFactor() override;

    unsigned short word14;  // workout-header u16 at 14
    unsigned char byte17;   // workout-header byte 17
    unsigned char raw24[8]; // workout-header bytes 24 to 31

protected:
    void fillSplit(SplitKelm5* split, LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T* header,
                   LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T* record);
    unsigned int nameCalories() override;
};

// A fixed workout from Kelm5 records of a bike machine.
class QuilletBikeFixedWorkout : public QuilletKelm5FixedWorkout
{
    Q_OBJECT

public:
    QuilletBikeFixedWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                            LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T* header);

    void addBikeSplit(LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T* header,
                      LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T* split) override;
    unsigned int pace() override;
    unsigned int cals() override;
    unsigned int watts() override;
    QString paceString() override;
    QString calsString() override;
    QString wattsString() override;

protected:
    unsigned int splitCalories(Split* split) override;
    unsigned int splitWattMin(Split* split) override;
};

bool operator==(QuilletFixedWorkout& a, QuilletFixedWorkout& b);
bool operator<(QuilletFixedWorkout& a, QuilletFixedWorkout& b);
