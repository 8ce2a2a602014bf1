#pragma once

#include "loglayouts.h"
#include "quilletworkouttime.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class CardImageStore;
class LogBookFileStore;
class Split;
class FixedIntervalData;
class VariableIntervalData;

// One logged workout of a card, a Kelm5 logbook or the online logbook: what every log header holds,
// and the whole interface through which the rest of the program asks any workout for its totals,
// averages, texts and records. The families override the interface; the base answers "?" to every
// text and 0 to every number.
class QuilletWorkout : public QObject
{
    Q_OBJECT

public:
    QuilletWorkout();
    explicit QuilletWorkout(unsigned char workoutType);
    // From a card log header in host byte order; a null header gives the defaults.
    explicit QuilletWorkout(LOGMAP_LOGHEADER_STRUCT_T* header);
    // From a Kelm5 log header in host byte order; a null header gives the defaults.
    explicit QuilletWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* header);
    ~QuilletWorkout() override;

    virtual unsigned char userFromWord(unsigned short word);
    virtual unsigned char intervalCountMask();

    // Write the workout's record at `offset` of the image (host byte order) and answer the offset
    // behind it. `header` is the record's place at `offset`: it only has to be non-null, because the
    // record is always written through the image at `offset` (the Kelm5 storage may move when it grows).
    // The base writes nothing and answers `offset`.
    virtual unsigned int getData(LOGMAP_LOGHEADER_STRUCT_T* header, CardImageStore* image,
                                 unsigned int offset);
    virtual unsigned int getData(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* header, LogBookFileStore* image,
                                 unsigned int offset);

    virtual void addSplit(LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T* header, LOGMAP_LOGSPLITDATA_STRUCT_T* split);
    virtual void addSplit(LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T* header,
                          LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T* split);
    virtual void addBikeSplit(LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T* header,
                              LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T* split);
    virtual void addInterval(LOGMAP_LOGFIXEDINTERVALHEADER_STRUCT_T* header,
                             LOGMAP_LOGFIXEDINTERVALDATA_STRUCT_T* interval);
    virtual void addInterval(LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T* header,
                             LOGMAP_LOGFIXEDINTERVALDATA_Kelm5_STRUCT_T* interval);
    virtual void addBikeInterval(LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T* header,
                                 LOGMAP_LOGFIXEDINTERVALDATA_Kelm5_STRUCT_T* interval);
    virtual void addInterval(LOGMAP_LOGVARIABLEINTERVALHEADER_STRUCT_T* header,
                             LOGMAP_LOGVARIABLEINTERVALDATA_STRUCT_T* interval);
    virtual void addInterval(LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T* header,
                             LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T* interval);
    virtual void addBikeInterval(LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T* header,
                                 LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T* interval);

    virtual QString getWorkoutName();
    virtual QString getWorkTime();
    virtual QString getWorkDistance();
    // Total work time in tenths of a second.
    virtual unsigned int workTime();
    // Total work distance in metres.
    virtual unsigned int workDistance();
    virtual unsigned int workRestDistance();
    // Work plus rest time in tenths of a second.
    virtual unsigned int workRestTime();
    // Total rest time in tenths of a second in every family (kept to 16 bits, saturating).
    virtual unsigned short restTime();
    // Total rest distance in metres (saturating at 0xFFFF).
    virtual unsigned short restDistance();
    // Rest of one fixed interval in seconds.
    virtual unsigned short intervalRestTime();
    // CSV lines: fields joined by the separator; a field holding the separator, a quote or a line
    // break is quoted so that it reads back as one field.
    virtual QString getWorkoutSummary(const QString& separator);
    virtual QString getWorkoutData(const QString& lead, const QString& separator);
    virtual QString getSplit(Split* split, const QString& separator);
    virtual QString getInterval(FixedIntervalData* interval, const QString& separator);
    virtual QString getInterval(VariableIntervalData* interval, const QString& lead,
                                const QString& separator);
    virtual unsigned int pace();
    virtual unsigned int cals();
    virtual unsigned int watts();
    virtual unsigned int getWorkoutCalories();
    virtual unsigned int getWorkoutWattMin();
    virtual unsigned int getWorkoutAvgDragFactor();
    virtual unsigned char getWorkoutAvgHeartRate();
    virtual unsigned char splitCount();
    virtual unsigned char intervalCount();
    virtual unsigned int getWorkoutSize();
    virtual unsigned char strokeRate();
    virtual QString paceString();
    virtual QString calsString();
    virtual QString wattsString();
    virtual QString strokeRateString();
    virtual QString heartRateString();
    virtual unsigned char heartRate();
    virtual void setWorkTime(unsigned int tenths);
    virtual void setWorkDistance(unsigned int metres);
    virtual void setRestDistance(unsigned int metres);
    // Total rest time in tenths of a second (the unit of restTime()).
    virtual void setRestTime(unsigned int tenths);

    // Record writers for the families' getData; both answer offset + header size (offset for null).
    unsigned int getLogHeader(LOGMAP_LOGHEADER_STRUCT_T* header, unsigned int offset);
    unsigned int getLogHeader(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* header, unsigned int offset);

    static unsigned short getWorkoutDate(const QDateTime& dateTime);
    static unsigned short getWorkoutTime(const QDateTime& dateTime);
    static QDateTime setWorkoutDateTime(unsigned short date, unsigned short time);
    static QString getMachineTypeStringFromType(unsigned char code);
    static QString getWorkoutTypeText(unsigned char type);
    // The text of this workout's type ("Fixed Distance Splits" ...).
    QString getWorkoutType() const;

    // Formulas: time in tenths of a second, distance in metres.
    static unsigned int calc500mPace(unsigned int time, unsigned int distance);
    static unsigned int calc1000mPace(unsigned int time, unsigned int distance);
    static unsigned int calcWatts(unsigned int time, unsigned int distance);
    static unsigned int calcBikeWatts(unsigned int time, unsigned int distance);
    static unsigned int calcCalsPerHr(unsigned int time, unsigned int distance);
    static unsigned int calcBikeCalsPerHr(unsigned int time, unsigned int distance);
    static unsigned int caloriesFromTimeDistance(unsigned int time, unsigned int distance);
    static unsigned int caloriesFromTimeDistanceBike(unsigned int time, unsigned int distance);
    static unsigned int wattMinFromTimeDistance(unsigned int time, unsigned int distance);
    static unsigned int wattMinFromTimeDistanceBike(unsigned int time, unsigned int distance);
    static QString calc500mPaceToString(unsigned int time, unsigned int distance);
    static QString calc1000mPaceToString(unsigned int time, unsigned int distance);
    static QString calcWattsToString(unsigned int time, unsigned int distance);
    static QString calcBikeWattsToString(unsigned int time, unsigned int distance);
    static QString calcCalsPerHrToString(unsigned int time, unsigned int distance);
    static QString calcBikeCalsPerHrToString(unsigned int time, unsigned int distance);
    static unsigned int getDisplayValue(float value, unsigned char mode);

    // Bike machine codes of the workout-level test (0xE2 is not one).
    static bool isBikeMachine(unsigned char code);
    // Joins CSV fields with the separator, quoting those that need it.
    static QString joinFields(const QStringList& fields, const QString& separator);
    // One CSV field, quoted when it holds the separator, a quote or a line break.
    static QString csvField(const QString& text, const QString& separator);

    // The workout's access-table entry (Kelm5), copied in by the workout list; zero otherwise.
    unsigned char accessTableEntry[32];
    unsigned char logId;       // log-header identifier (low nibble card, low five bits Kelm5)
    unsigned char rawIdByte;   // Kelm5 log-header byte 0 as read; written back whole
    unsigned char workoutType; // 0 to 12
    QDateTime dateTime;        // local time, no seconds
    unsigned char userNumber;
    unsigned char userWordLow; // low byte of the user word
    bool deleted;              // the record is marked deleted
    bool uploaded;             // status flag: the workout is in the online logbook
    bool verified;
    bool multiMachine;
    bool entryFlags[3];       // Kelm5 access-table entry flags (status bits 4, 6, 5 clear)
    unsigned int headerWord4; // Kelm5 log-header u32 at 4
    unsigned char machineType;
    QString machineTypeString;
    quint64 logbookId; // id of the workout's entry in the online logbook, 0 when none
    unsigned int storedCalories;
    unsigned int storedWattMin;
    bool lightweight; // lightweight class (set by the viewer and the online logbook)

protected:
    QString dateText() const;
    QString timeOfDayText() const;
    static QString tq(const char* text, const char* comment);
    // Grows (never shrinks) the logbook's storage so it holds `size` bytes; answers its data.
    static unsigned char* growStorage(LogBookFileStore* image, unsigned int size);
    // Card image bytes when [offset, offset + size) fits in it, else null.
    static unsigned char* cardSpace(CardImageStore* image, unsigned int offset, unsigned int size);
    // A total the record stores when it is not zero, else the sum of `part` over the workout's pieces.
    template <typename Piece, typename Part>
    static unsigned int storedOrSum(unsigned int stored, const QList<Piece*>& pieces, Part part)
    {
        if (stored != 0)
            return stored;
        unsigned int sum = 0;
        for (Piece* piece : pieces)
            sum += part(piece);
        return sum;
    }
    // Average of the non-zero values `value` picks from the pieces; 0 when none is set.
    template <typename Piece, typename Value>
    static unsigned char nonZeroAverage(const QList<Piece*>& pieces, Value value)
    {
        unsigned int sum = 0, count = 0;
        for (Piece* piece : pieces) {
            const auto v = value(piece);
            if (v) {
                sum += v;
                ++count;
            }
        }
        if (!count)
            return 0;
        return static_cast<unsigned char>(
            static_cast<unsigned int>(static_cast<float>(sum) / static_cast<float>(count)));
    }
    // Whole-number mean of the non-zero values `value` picks from the pieces; 0 when none is set.
    template <typename Piece, typename Value>
    static unsigned int nonZeroMean(const QList<Piece*>& pieces, Value value)
    {
        unsigned int sum = 0, count = 0;
        for (Piece* piece : pieces) {
            const unsigned int v = value(piece);
            if (v) {
                sum += v;
                ++count;
            }
        }
        return count ? sum / count : 0;
    }
    // Stroke rate weighted by each piece's time; a piece without a rate still counts in the total time.
    template <typename Piece> static unsigned char timeWeightedStrokeRate(const QList<Piece*>& pieces)
    {
        float total = 0;
        for (Piece* piece : pieces)
            total += static_cast<float>(piece->time);
        if (total == 0)
            return 0;
        float sum = 0;
        for (Piece* piece : pieces) {
            if (piece->strokeRate)
                sum += static_cast<float>(piece->time) * static_cast<float>(piece->strokeRate) / total;
        }
        return static_cast<unsigned char>(static_cast<unsigned int>(sum));
    }

private:
    void setDefaults();
};

typedef QList<QuilletWorkout*> WorkoutList;
