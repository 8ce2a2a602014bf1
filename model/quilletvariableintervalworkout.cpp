/*
 * Models variable-interval workouts: a header with totals followed by one record per interval.
 * Four forms exist: card, Kelm5, bike, and a multi-machine form. A constructor reads the header,
 * and addInterval or addBikeInterval is then called once per record. Each call builds an interval
 * object that the workout owns, and appendInterval adds that interval's rest distance and rest
 * time to the totals. getData writes the header and every interval back at an offset and returns
 * the offset behind the last record. Pace, calories and watts come from the work totals through
 * the shared formulas. The bike form uses the 1000 m formulas, and the multi-machine form weights
 * each interval by its share of distance.
 */
#include "quilletvariableintervalworkout.h"

#include "imagestore.h"

#include <algorithm>
#include <cstring>

using CardLayouts::kCardVariableIntervalSize;
using CardLayouts::kCardVariableRecordBase;
using CardLayouts::kKelm5VariableIntervalSize;
using CardLayouts::kKelm5VariableRecordBase;

// Clamps instead of wrapping, so 70000 gives 65535.
static unsigned short saturate16(quint64 value)
{
    return static_cast<unsigned short>(std::min<quint64>(value, 0xFFFF));
}

// ---------------------------------------------------------------------------------------------
// Intervals
// ---------------------------------------------------------------------------------------------

VariableIntervalData::VariableIntervalData()
    : kindByte(0), strokeRate(0), time(0), distance(0), heartRate(0), restHeartRate(0), restTimeValue(0),
      restDistance(0), intervalType(0), machineType(0)
{}

VariableIntervalData::~VariableIntervalData() = default;

// Each interval's rates come from its own time and distance through the 500 m formulas.
unsigned int VariableIntervalData::pace()
{
    return QuilletWorkout::calc500mPace(time, distance);
}
unsigned int VariableIntervalData::cals()
{
    return QuilletWorkout::calcCalsPerHr(time, distance);
}
unsigned int VariableIntervalData::watts()
{
    return QuilletWorkout::calcWatts(time, distance);
}
QString VariableIntervalData::paceString()
{
    return QuilletWorkoutTime(pace()).getWorkTimeString();
}
QString VariableIntervalData::calsString()
{
    return QuilletWorkout::calcCalsPerHrToString(time, distance);
}
QString VariableIntervalData::wattsString()
{
    return QuilletWorkout::calcWattsToString(time, distance);
}
QString VariableIntervalData::restTimeString()
{
    // A card rest unit is 50 tenths, or 5 seconds, so a stored 12 shows as 600 tenths, which is 60
    // s.
    return QuilletWorkoutTime(restTimeValue * 50u).getWorkTimeString();
}
unsigned int VariableIntervalData::getIntervalCalories()
{
    return QuilletWorkout::caloriesFromTimeDistance(time, distance);
}
unsigned short VariableIntervalData::restTime()
{
    // Gives the rest in seconds: a stored 12 gives 60, clamped to 16 bits.
    return saturate16(restTimeValue * 5ull);
}
QString VariableIntervalData::distanceString()
{
    return QString::number(distance);
}
QString VariableIntervalData::strokeRateString()
{
    return QString::number(strokeRate);
}
QString VariableIntervalData::heartRateString()
{
    return QString::number(heartRate);
}
QString VariableIntervalData::restDistanceString()
{
    return QString::number(restDistance);
}
QString VariableIntervalData::restHeartRateString()
{
    return QString::number(restHeartRate);
}

Kelm5VariableIntervalData::Kelm5VariableIntervalData() : typeByte(0)
{
    // Zeroing the raw areas means an interval that is not filled from a record writes zeros back.
    std::memset(bytes17, 0, sizeof bytes17);
    std::memset(words24, 0, sizeof words24);
    std::memset(raw36, 0, sizeof raw36);
}

QString Kelm5VariableIntervalData::restTimeString()
{
    // A Kelm5 rest value is already in seconds, so 12 becomes 120 tenths, which is 12 s.
    return QuilletWorkoutTime(restTimeValue * 10u).getWorkTimeString();
}
unsigned int Kelm5VariableIntervalData::getIntervalCalories()
{
    // Kelm5 intervals report their stored calories instead of computing them from time and
    // distance.
    return storedCalories();
}
unsigned short Kelm5VariableIntervalData::restTime()
{
    return restTimeValue;
}

unsigned int BikeVariableIntervalData::pace()
{
    return QuilletWorkout::calc1000mPace(time, distance);
}
unsigned int BikeVariableIntervalData::cals()
{
    return QuilletWorkout::calcBikeCalsPerHr(time, distance);
}
unsigned int BikeVariableIntervalData::watts()
{
    return QuilletWorkout::calcBikeWatts(time, distance);
}
QString BikeVariableIntervalData::paceString()
{
    return QuilletWorkoutTime(pace()).getWorkTimeString();
}
QString BikeVariableIntervalData::calsString()
{
    return QuilletWorkout::calcBikeCalsPerHrToString(time, distance);
}
QString BikeVariableIntervalData::wattsString()
{
    return QuilletWorkout::calcBikeWattsToString(time, distance);
}

// ---------------------------------------------------------------------------------------------
// Card form
// ---------------------------------------------------------------------------------------------

void QuilletVariableIntervalWorkout::init()
{
    // Every constructor starts from this state before a header, if any, fills it. The rest totals
    // are built up only by appendInterval.
    headerId = 10;
    intervalCountByte = 0;
    totalWorkTime = 0;
    totalWorkDistance = 0;
    totalRestDistance = 0;
    totalRestTime = 0;
    numIntervals = 0;
}

QuilletVariableIntervalWorkout::QuilletVariableIntervalWorkout()
{
    init();
}

QuilletVariableIntervalWorkout::QuilletVariableIntervalWorkout(unsigned char type) : QuilletWorkout(type)
{
    init();
}

QuilletVariableIntervalWorkout::QuilletVariableIntervalWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader)
    : QuilletWorkout(logHeader)
{
    init();
}

QuilletVariableIntervalWorkout::QuilletVariableIntervalWorkout(
    LOGMAP_LOGHEADER_STRUCT_T* logHeader, LOGMAP_LOGVARIABLEINTERVALHEADER_STRUCT_T* header)
    : QuilletWorkout(logHeader)
{
    init();
    if (!header)
        return;
    headerId = header->identifier;
    intervalCountByte = header->countByte;
    // The count comes from the low bits, while the whole byte is kept and written back as read.
    // The count written is therefore not recomputed from the interval list.
    numIntervals = header->countByte & CardLayouts::kCardIntervalCountMask;
    totalWorkTime = header->totalTime;
    totalWorkDistance = header->totalDistance;
}

QuilletVariableIntervalWorkout::~QuilletVariableIntervalWorkout()
{
    // The workout owns its intervals and deletes them here.
    qDeleteAll(intervals);
}

unsigned int QuilletVariableIntervalWorkout::restTenths(VariableIntervalData* interval)
{
    return interval->restTimeValue * 50u;
}

void QuilletVariableIntervalWorkout::appendInterval(VariableIntervalData* interval)
{
    // Rest totals are summed per interval rather than read from the header. restTenths is virtual,
    // so the Kelm5 form adds its own unit.
    totalRestDistance += interval->restDistance;
    totalRestTime += restTenths(interval);
    intervals.append(interval);
}

void QuilletVariableIntervalWorkout::addInterval(LOGMAP_LOGVARIABLEINTERVALHEADER_STRUCT_T*,
                                                 LOGMAP_LOGVARIABLEINTERVALDATA_STRUCT_T* record)
{
    if (!record)
        return;
    auto* interval = new VariableIntervalData;
    interval->kindByte = record->kindByte;
    interval->strokeRate = record->strokeRate;
    interval->time = record->time;
    interval->distance = record->distance;
    interval->heartRate = record->workHeartRate;
    interval->restHeartRate = record->restHeartRate;
    interval->restTimeValue = record->restTime;
    interval->restDistance = record->restDistance;
    // Top bits 0x80 mark a distance interval (0); nameSize then shows metres. Every other value
    // gives 1, which nameSize shows as a time.
    interval->intervalType = (record->kindByte & 0xC0) == 0x80 ? 0 : 1;
    appendInterval(interval);
}

unsigned int QuilletVariableIntervalWorkout::getData(LOGMAP_LOGHEADER_STRUCT_T* logHeader,
                                                     CardImageStore* image, unsigned int offset)
{
    // The record size is the base plus one interval size per interval. With no log header, or no
    // space returned, nothing is written and the offset comes back unchanged, so the caller's
    // position does not move.
    const unsigned int n = static_cast<unsigned int>(intervals.size());
    const unsigned int size = kCardVariableRecordBase + kCardVariableIntervalSize * n;
    unsigned char* data = logHeader ? cardSpace(image, offset, size) : nullptr;
    if (!data)
        return offset;
    // The log header goes at the offset, with the variable-interval header 12 bytes behind it; the
    // intervals start at kCardVariableRecordBase.
    getLogHeader(reinterpret_cast<LOGMAP_LOGHEADER_STRUCT_T*>(data + offset), offset);
    auto* h = reinterpret_cast<LOGMAP_LOGVARIABLEINTERVALHEADER_STRUCT_T*>(data + offset + 12);
    h->identifier = headerId;
    h->countByte = intervalCountByte;
    h->totalTime = totalWorkTime;
    h->totalDistance = totalWorkDistance;
    unsigned int at = offset + kCardVariableRecordBase;
    for (VariableIntervalData* i : intervals) {
        auto* r = reinterpret_cast<LOGMAP_LOGVARIABLEINTERVALDATA_STRUCT_T*>(data + at);
        r->kindByte = i->kindByte;
        r->strokeRate = i->strokeRate;
        r->time = i->time;
        r->distance = i->distance;
        r->workHeartRate = i->heartRate;
        r->restHeartRate = i->restHeartRate;
        r->restTime = i->restTimeValue;
        r->restDistance = i->restDistance;
        at += kCardVariableIntervalSize;
    }
    // The return value is the offset behind the last interval, for example offset + base + 3
    // interval sizes for three intervals.
    return at;
}

QString QuilletVariableIntervalWorkout::nameSize(VariableIntervalData* first)
{
    // A time interval shows its time; a distance interval shows, for example, "500m".
    if (first->intervalType != 0)
        return QuilletWorkoutTime(first->time).getTimeIntervalSizeDisplayString();
    return QString::number(first->distance) + tq("m", "meters in workout name string");
}

QString QuilletVariableIntervalWorkout::namePrefix()
{
    // Only a workout machine type of 0x80 or 0x8F gets this prefix.
    if (machineType == 0x80 || machineType == 0x8F)
        return tq("Ski ", nullptr);
    return QString();
}

QString QuilletVariableIntervalWorkout::getWorkoutName()
{
    // Builds "v", then the first interval's size, then its rest when it is non-zero. After that
    // comes "..." and the header's count: for example, a 500 m first interval with 60 s rest and 4
    // intervals gives "v500m", the rest text and "...4". With no intervals the name is just
    // "v...", followed by the count.
    QString name = tq("v", "v in variable interval workout name string");
    if (!intervals.isEmpty()) {
        VariableIntervalData* first = intervals.first();
        name += nameSize(first);
        if (first->restTimeValue != 0)
            name += QuilletWorkoutTime(restTenths(first)).getRestTimeDisplayString();
    }
    // A long name loses five characters before the suffix is added.
    if (name.size() >= 60)
        name.chop(5);
    name += QStringLiteral("...") + QString::number(numIntervals);
    return namePrefix() + name;
}

QString QuilletVariableIntervalWorkout::getWorkTime()
{
    return QuilletWorkoutTime(totalWorkTime).getWorkTimeString();
}
QString QuilletVariableIntervalWorkout::getWorkDistance()
{
    return QString::number(totalWorkDistance);
}
unsigned int QuilletVariableIntervalWorkout::workTime()
{
    return totalWorkTime;
}
unsigned int QuilletVariableIntervalWorkout::workDistance()
{
    return totalWorkDistance;
}
unsigned int QuilletVariableIntervalWorkout::workRestDistance()
{
    // Both work+rest totals add the rest summed from the intervals to the header's work total.
    return totalWorkDistance + totalRestDistance;
}
unsigned int QuilletVariableIntervalWorkout::workRestTime()
{
    return totalWorkTime + totalRestTime;
}
unsigned short QuilletVariableIntervalWorkout::restTime()
{
    // The 16-bit views clamp at 65535 rather than wrap.
    return saturate16(totalRestTime);
}
unsigned short QuilletVariableIntervalWorkout::restDistance()
{
    return saturate16(totalRestDistance);
}
void QuilletVariableIntervalWorkout::setWorkTime(unsigned int t)
{
    totalWorkTime = t;
}
void QuilletVariableIntervalWorkout::setWorkDistance(unsigned int d)
{
    totalWorkDistance = d;
}
void QuilletVariableIntervalWorkout::setRestDistance(unsigned int d)
{
    totalRestDistance = d;
}
void QuilletVariableIntervalWorkout::setRestTime(unsigned int t)
{
    totalRestTime = t;
}
unsigned char QuilletVariableIntervalWorkout::intervalCount()
{
    return numIntervals;
}

// The size follows the current interval list, not numIntervals.
unsigned int QuilletVariableIntervalWorkout::getWorkoutSize()
{
    return kCardVariableRecordBase + kCardVariableIntervalSize * static_cast<unsigned int>(intervals.size());
}

unsigned int QuilletVariableIntervalWorkout::pace()
{
    return calc500mPace(totalWorkTime, totalWorkDistance);
}
unsigned int QuilletVariableIntervalWorkout::cals()
{
    return calcCalsPerHr(totalWorkTime, totalWorkDistance);
}
unsigned int QuilletVariableIntervalWorkout::watts()
{
    return calcWatts(totalWorkTime, totalWorkDistance);
}
QString QuilletVariableIntervalWorkout::paceString()
{
    return QuilletWorkoutTime(pace()).getWorkTimeString();
}
QString QuilletVariableIntervalWorkout::calsString()
{
    return calcCalsPerHrToString(totalWorkTime, totalWorkDistance);
}
QString QuilletVariableIntervalWorkout::wattsString()
{
    return calcWattsToString(totalWorkTime, totalWorkDistance);
}

unsigned int QuilletVariableIntervalWorkout::intervalCalories(VariableIntervalData* i)
{
    return caloriesFromTimeDistance(i->time, i->distance);
}

unsigned int QuilletVariableIntervalWorkout::intervalWattMin(VariableIntervalData* i)
{
    return wattMinFromTimeDistance(i->time, i->distance);
}

unsigned int QuilletVariableIntervalWorkout::getWorkoutCalories()
{
    // intervalCalories and intervalWattMin are virtual, so the bike form passes its bike formulas
    // here.
    return storedOrSum(storedCalories, intervals,
                       [this](VariableIntervalData* i) { return intervalCalories(i); });
}

unsigned int QuilletVariableIntervalWorkout::getWorkoutWattMin()
{
    return storedOrSum(storedWattMin, intervals,
                       [this](VariableIntervalData* i) { return intervalWattMin(i); });
}

unsigned char QuilletVariableIntervalWorkout::strokeRate()
{
    return timeWeightedStrokeRate(intervals);
}

unsigned char QuilletVariableIntervalWorkout::workHeartRate()
{
    // Work and rest heart rates are averaged separately over the intervals.
    return nonZeroAverage(intervals, [](VariableIntervalData* i) { return i->heartRate; });
}
unsigned char QuilletVariableIntervalWorkout::restHeartRate()
{
    return nonZeroAverage(intervals, [](VariableIntervalData* i) { return i->restHeartRate; });
}
unsigned char QuilletVariableIntervalWorkout::getWorkoutAvgHeartRate()
{
    return workHeartRate();
}
QString QuilletVariableIntervalWorkout::strokeRateString()
{
    return QString::number(strokeRate());
}
QString QuilletVariableIntervalWorkout::heartRateString()
{
    return QString::number(workHeartRate());
}

QString QuilletVariableIntervalWorkout::getWorkoutSummary(const QString& separator)
{
    // Fourteen fields in all, with four empty slots between heart rate and pace.
    return joinFields({dateText(), timeOfDayText(), getWorkoutName(), getWorkTime(), getWorkDistance(),
                       strokeRateString(), heartRateString(), QString(), QString(), QString(), QString(),
                       paceString(), calsString(), wattsString()},
                      separator);
}

QString QuilletVariableIntervalWorkout::getInterval(VariableIntervalData* interval, const QString& lead,
                                                    const QString& separator)
{
    if (!interval)
        return QString();
    QString pace, cals, watts;
    // The interval's own machine type chooses the formulas, so in a mixed workout each row uses
    // its machine's formulas whatever the workout's class.
    if (QuilletMultiErgWorkout::isBikeInterval(interval->machineType)) {
        pace = QuilletWorkoutTime(calc1000mPace(interval->time, interval->distance)).getWorkTimeString();
        cals = calcBikeCalsPerHrToString(interval->time, interval->distance);
        watts = calcBikeWattsToString(interval->time, interval->distance);
    } else {
        pace = interval->paceString();
        cals = interval->calsString();
        watts = interval->wattsString();
    }
    const QString name = getWorkoutName();
    // The work row also has 14 fields. Four blanks sit where the summary has totals, so the
    // interval's time and distance line up behind them.
    QString text = separator + joinFields({dateText(), timeOfDayText(), name, QString(), QString(), QString(),
                                           QString(), QuilletWorkoutTime(interval->time).getWorkTimeString(),
                                           interval->distanceString(), interval->strokeRateString(),
                                           interval->heartRateString(), pace, cals, watts},
                                          separator);
    // The rest row has 3 fields, then 11 blanks, then 3 rest fields, 17 in all, so rest values sit
    // in columns past the work row's last. The row goes on a new line after the separator and the
    // lead.
    QStringList rest{dateText(), timeOfDayText(), name};
    for (int i = 0; i < 11; ++i)
        rest.append(QString());
    rest << interval->restTimeString() << interval->restDistanceString() << interval->restHeartRateString();
    text +=
        QLatin1Char('\n') + separator + csvField(lead, separator) + separator + joinFields(rest, separator);
    return text;
}

QString QuilletVariableIntervalWorkout::getWorkoutData(const QString& lead, const QString& separator)
{
    QString text;
    const QString leadField = csvField(lead, separator);
    // Each interval adds two lines, each starting with a newline, the separator and the lead
    // field.
    for (VariableIntervalData* interval : intervals)
        text += QLatin1Char('\n') + separator + leadField + getInterval(interval, lead, separator);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Kelm5 and bike forms
// ---------------------------------------------------------------------------------------------

QuilletKelm5VariableIntervalWorkout::QuilletKelm5VariableIntervalWorkout(
    LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader, LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T* header)
    : QuilletVariableIntervalWorkout(logHeader), avgHeartRate(0), word14(0)
{
    // Zeroed first so that, without a header, these bytes are written as zeros.
    std::memset(bytes11, 0, sizeof bytes11);
    std::memset(raw22, 0, sizeof raw22);
    if (logHeader) {
        // Bit 0x08 of the user byte marks a mixed-machine workout. It sets the machine-type text,
        // and namePrefix then returns "Mixed ".
        multiMachine = (logHeader->userByte & 0x08) != 0;
        if (multiMachine)
            machineTypeString = QStringLiteral("multierg");
    }
    if (!header)
        return;
    headerId = header->identifier;
    intervalCountByte = header->countByte;
    // The Kelm5 count uses its own mask, which differs from the card form's.
    numIntervals = header->countByte & CardLayouts::kKelm5IntervalCountMask;
    totalWorkTime = header->totalTime;
    totalWorkDistance = header->totalDistance;
    avgHeartRate = header->heartRate;
    std::memcpy(bytes11, header->bytes11, sizeof bytes11);
    word14 = header->word14;
    // The stored totals read here are what storedOrSum receives for calories and watt minutes.
    storedCalories = header->calories;
    storedWattMin = header->wattMinutes;
    std::memcpy(raw22, header->raw22, sizeof raw22);
}

unsigned char QuilletKelm5VariableIntervalWorkout::intervalCountMask()
{
    return CardLayouts::kKelm5IntervalCountMask;
}

unsigned int QuilletKelm5VariableIntervalWorkout::restTenths(VariableIntervalData* interval)
{
    return interval->restTimeValue * 10u;
}

void QuilletKelm5VariableIntervalWorkout::fillInterval(Kelm5VariableIntervalData* interval,
                                                       LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T* record)
{
    interval->kindByte = record->kindByte;
    interval->strokeRate = record->strokeRate;
    interval->time = record->time;
    interval->distance = record->distance;
    interval->heartRate = record->workHeartRate;
    interval->restHeartRate = record->restHeartRate;
    interval->restTimeValue = record->restTime;
    interval->restDistance = record->restDistance;
    interval->typeByte = record->typeByte;
    std::memcpy(interval->bytes17, record->bytes17, sizeof interval->bytes17);
    for (int i = 0; i < 6; ++i)
        interval->words24[i] = record->words24[i];
    std::memcpy(interval->raw36, record->raw36, sizeof interval->raw36);
    interval->machineType = record->machineType;
    // The top two bits map to kinds as follows: 0x00 gives 1 (named by time), 0x40 gives 2 (named
    // by stored calories), 0x80 gives 0 (named by distance), and 0xC0 gives 3.
    switch (record->typeByte & 0xC0) {
    case 0x00:
        interval->intervalType = 1;
        break;
    case 0x40:
        interval->intervalType = 2;
        break;
    case 0x80:
        interval->intervalType = 0;
        break;
    default:
        interval->intervalType = 3;
        break;
    }
    appendInterval(interval);
}

void QuilletKelm5VariableIntervalWorkout::addInterval(LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T*,
                                                      LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T* record)
{
    if (!record)
        return;
    fillInterval(new Kelm5VariableIntervalData, record);
}

unsigned int QuilletKelm5VariableIntervalWorkout::getData(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                                                          LogBookFileStore* image, unsigned int offset)
{
    if (!logHeader || !image)
        return offset;
    const unsigned int n = static_cast<unsigned int>(intervals.size());
    // growStorage is asked for room up to the end of the whole record, and everything is written
    // straight into the buffer it returns.
    const unsigned int end = offset + kKelm5VariableRecordBase + kKelm5VariableIntervalSize * n;
    unsigned char* data = growStorage(image, end);
    getLogHeader(reinterpret_cast<LOGMAP_LOGHEADER_Kelm5_STRUCT_T*>(data + offset), offset);
    // The Kelm5 header starts 18 bytes behind the offset, after the log header.
    auto* h = reinterpret_cast<LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T*>(data + offset + 18);
    h->identifier = headerId;
    h->countByte = intervalCountByte;
    h->totalTime = totalWorkTime;
    h->totalDistance = totalWorkDistance;
    h->heartRate = avgHeartRate;
    std::memcpy(h->bytes11, bytes11, sizeof bytes11);
    h->word14 = word14;
    h->calories = storedCalories;
    // Watt minutes are narrowed to 16 bits for the record.
    h->wattMinutes = static_cast<UINT16_T>(storedWattMin);
    std::memcpy(h->raw22, raw22, sizeof raw22);
    unsigned int at = offset + kKelm5VariableRecordBase;
    for (VariableIntervalData* v : intervals) {
        // The cast relies on the interval having been created through fillInterval as a Kelm5 or
        // bike interval.
        auto* i = static_cast<Kelm5VariableIntervalData*>(v);
        auto* r = reinterpret_cast<LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T*>(data + at);
        r->kindByte = i->kindByte;
        r->strokeRate = i->strokeRate;
        r->time = i->time;
        r->distance = i->distance;
        r->workHeartRate = i->heartRate;
        r->restHeartRate = i->restHeartRate;
        r->restTime = i->restTimeValue;
        r->restDistance = i->restDistance;
        r->typeByte = i->typeByte;
        std::memcpy(r->bytes17, i->bytes17, sizeof r->bytes17);
        for (int k = 0; k < 6; ++k)
            r->words24[k] = i->words24[k];
        std::memcpy(r->raw36, i->raw36, sizeof r->raw36);
        r->machineType = i->machineType;
        at += kKelm5VariableIntervalSize;
    }
    return at;
}

QString QuilletKelm5VariableIntervalWorkout::nameSize(VariableIntervalData* first)
{
    // A calorie-kind first interval is named by its stored calories, for example "300c".
    if (first->intervalType == 2)
        return QString::number(static_cast<Kelm5VariableIntervalData*>(first)->storedCalories()) +
               tq("c", "calories in workout name string");
    return QuilletVariableIntervalWorkout::nameSize(first);
}

QString QuilletKelm5VariableIntervalWorkout::namePrefix()
{
    // The mixed prefix takes precedence over the ski prefix from the base.
    if (multiMachine)
        return tq("Mixed ", nullptr);
    return QuilletVariableIntervalWorkout::namePrefix();
}

QString QuilletKelm5VariableIntervalWorkout::getWorkoutName()
{
    // The base builds the name, but it calls the virtual nameSize and namePrefix, so the Kelm5
    // choices above apply.
    return QuilletVariableIntervalWorkout::getWorkoutName();
}

unsigned int QuilletKelm5VariableIntervalWorkout::workRestTime()
{
    // The rest total here was summed with the Kelm5 seconds unit through restTenths.
    return totalWorkTime + totalRestTime;
}

unsigned short QuilletKelm5VariableIntervalWorkout::restTime()
{
    return saturate16(totalRestTime);
}

unsigned int QuilletKelm5VariableIntervalWorkout::getWorkoutAvgDragFactor()
{
    // Averages the intervals' drag factors through nonZeroMean.
    return nonZeroMean(intervals, [](VariableIntervalData* v) {
        return static_cast<Kelm5VariableIntervalData*>(v)->dragFactor();
    });
}

unsigned char QuilletKelm5VariableIntervalWorkout::getWorkoutAvgHeartRate()
{
    // Returns the header's heart rate rather than the interval average used by the card form.
    return avgHeartRate;
}

QuilletBikeVariableIntervalWorkout::QuilletBikeVariableIntervalWorkout(
    LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader, LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T* header)
    : QuilletKelm5VariableIntervalWorkout(logHeader, header)
{}

void QuilletBikeVariableIntervalWorkout::addBikeInterval(
    LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T*, LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T* record)
{
    if (!record)
        return;
    // Bike intervals are created as BikeVariableIntervalData, so their own pace, calories and
    // watts use the 1000 m formulas.
    fillInterval(new BikeVariableIntervalData, record);
}

unsigned int QuilletBikeVariableIntervalWorkout::pace()
{
    return calc1000mPace(totalWorkTime, totalWorkDistance);
}
unsigned int QuilletBikeVariableIntervalWorkout::cals()
{
    return calcBikeCalsPerHr(totalWorkTime, totalWorkDistance);
}
unsigned int QuilletBikeVariableIntervalWorkout::watts()
{
    return calcBikeWatts(totalWorkTime, totalWorkDistance);
}
QString QuilletBikeVariableIntervalWorkout::paceString()
{
    return QuilletWorkoutTime(pace()).getWorkTimeString();
}
QString QuilletBikeVariableIntervalWorkout::calsString()
{
    return calcBikeCalsPerHrToString(totalWorkTime, totalWorkDistance);
}
QString QuilletBikeVariableIntervalWorkout::wattsString()
{
    return calcBikeWattsToString(totalWorkTime, totalWorkDistance);
}

unsigned int QuilletBikeVariableIntervalWorkout::intervalCalories(VariableIntervalData* i)
{
    return caloriesFromTimeDistanceBike(i->time, i->distance);
}

unsigned int QuilletBikeVariableIntervalWorkout::intervalWattMin(VariableIntervalData* i)
{
    return wattMinFromTimeDistanceBike(i->time, i->distance);
}

// ---------------------------------------------------------------------------------------------
// Multi-machine form
// ---------------------------------------------------------------------------------------------

QuilletMultiErgWorkout::QuilletMultiErgWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                                               LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T* header)
    : QuilletBikeVariableIntervalWorkout(logHeader, header)
{}

bool QuilletMultiErgWorkout::isBikeInterval(unsigned char code)
{
    return code == 0xC0 || code == 0xC1 || code == 0xC2 || code == 0xCF || code == 0xE2;
}

static float ratioOf(VariableIntervalData* i)
{
    // An interval's ratio is its distance over its basis: 2000 m on a bike gives 2.0, and 2000 m
    // otherwise gives 4.0.
    const double basis = QuilletMultiErgWorkout::isBikeInterval(i->machineType) ? 1000.0 : 500.0;
    return static_cast<float>(static_cast<double>(i->distance) / basis);
}

float QuilletMultiErgWorkout::getRatioSum()
{
    float sum = 0;
    for (VariableIntervalData* i : intervals)
        sum += ratioOf(i);
    return sum;
}

unsigned int QuilletMultiErgWorkout::weightedAverage(Value which)
{
    // An empty list, or a zero distance total, gives 0 instead of dividing by zero.
    if (intervals.isEmpty())
        return 0;
    const float ratioSum = getRatioSum();
    if (ratioSum == 0)
        return 0;
    unsigned int accumulator = 0;
    for (VariableIntervalData* i : intervals) {
        const bool bike = isBikeInterval(i->machineType);
        unsigned int value = 0;
        switch (which) {
        case PaceValue:
            value = bike ? calc1000mPace(i->time, i->distance) : calc500mPace(i->time, i->distance);
            break;
        case CalsValue:
            value = bike ? calcBikeCalsPerHr(i->time, i->distance) : calcCalsPerHr(i->time, i->distance);
            break;
        case WattsValue:
            value = bike ? calcBikeWatts(i->time, i->distance) : calcWatts(i->time, i->distance);
            break;
        }
        // Each value is weighted by its ratio's share of the total, and the accumulator is
        // truncated to a whole number after every step. For example, a 1000 m rowing interval at
        // pace 1200 has ratio 2, and a 1000 m bike interval at pace 2400 has ratio 1, for a total
        // of 3. The first step gives 1200*2/3 = 800, and the second gives 2400/3 + 800 = 1600.
        const float term =
            static_cast<float>(value) * ratioOf(i) / ratioSum + static_cast<float>(accumulator);
        accumulator = term > 0 ? static_cast<unsigned int>(term) : 0;
    }
    return accumulator;
}

unsigned int QuilletMultiErgWorkout::pace()
{
    return weightedAverage(PaceValue);
}
unsigned int QuilletMultiErgWorkout::cals()
{
    return weightedAverage(CalsValue);
}
unsigned int QuilletMultiErgWorkout::watts()
{
    return weightedAverage(WattsValue);
}

unsigned int QuilletMultiErgWorkout::getWorkoutCalories()
{
    // The stored header total is passed first, and each interval's contribution uses the formula
    // of its own machine.
    return storedOrSum(storedCalories, intervals, [](VariableIntervalData* i) {
        return isBikeInterval(i->machineType) ? caloriesFromTimeDistanceBike(i->time, i->distance)
                                              : caloriesFromTimeDistance(i->time, i->distance);
    });
}

unsigned int QuilletMultiErgWorkout::getWorkoutWattMin()
{
    return storedOrSum(storedWattMin, intervals, [](VariableIntervalData* i) {
        return isBikeInterval(i->machineType) ? wattMinFromTimeDistanceBike(i->time, i->distance)
                                              : wattMinFromTimeDistance(i->time, i->distance);
    });
}

QString QuilletMultiErgWorkout::paceString()
{
    return QuilletWorkoutTime(pace()).getWorkTimeString();
}
QString QuilletMultiErgWorkout::calsString()
{
    // These show the weighted averages as plain numbers rather than through the formula string
    // helpers.
    return QString::number(cals());
}
QString QuilletMultiErgWorkout::wattsString()
{
    return QString::number(watts());
}
