/*
 * Models fixed-interval workouts in three forms: card, Kelm5, and bike, which is built on the
 * Kelm5 form. Each header constructor finds the interval kind and derives total work time and
 * distance from the header total and intervalSize × count. addInterval then turns each record into
 * an interval object through appendInterval, which places the record's value in time or distance
 * according to that kind. getData writes the header and interval records back at an offset and
 * returns the offset after them. The Kelm5 form keeps header and record bytes it does not
 * interpret so they are written back unchanged. The bike form swaps in 1000 m pace and the bike
 * calorie and watt formulas.
 */
#include "quilletfixedintervalworkout.h"

#include "imagestore.h"

#include <algorithm>
#include <cstring>

using CardLayouts::kCardFixedIntervalRecordBase;
using CardLayouts::kCardFixedIntervalSize;
using CardLayouts::kKelm5FixedIntervalRecordBase;
using CardLayouts::kKelm5FixedIntervalSize;

// Clamps a value to the 16-bit range used by the u16 record fields. For example, 70000 becomes
// 65535, and 1200 stays 1200.
static unsigned short saturate16(quint64 value)
{
    return static_cast<unsigned short>(std::min<quint64>(value, 0xFFFF));
}

// ---------------------------------------------------------------------------------------------
// Intervals
// ---------------------------------------------------------------------------------------------

FixedIntervalData::FixedIntervalData()
    : heartRate(0), restHeartRate(0), strokeRate(0), time(0), distance(0), intervalType(0), byte5(0)
{}

FixedIntervalData::~FixedIntervalData() = default;

// The per-interval figures are computed from the interval's own time and distance.
// BikeFixedIntervalData overrides pace, calories and watts with the bike formulas, and
// Kelm5FixedIntervalData uses its stored calories instead.
unsigned int FixedIntervalData::getIntervalCalories()
{
    return QuilletWorkout::caloriesFromTimeDistance(time, distance);
}
unsigned int FixedIntervalData::pace()
{
    return QuilletWorkout::calc500mPace(time, distance);
}
unsigned int FixedIntervalData::cals()
{
    return QuilletWorkout::calcCalsPerHr(time, distance);
}
unsigned int FixedIntervalData::watts()
{
    return QuilletWorkout::calcWatts(time, distance);
}
QString FixedIntervalData::paceString()
{
    return QuilletWorkout::calc500mPaceToString(time, distance);
}
QString FixedIntervalData::calsString()
{
    return QuilletWorkout::calcCalsPerHrToString(time, distance);
}
QString FixedIntervalData::wattsString()
{
    return QuilletWorkout::calcWattsToString(time, distance);
}
QString FixedIntervalData::timeString()
{
    return QuilletWorkoutTime(time).getWorkTimeString();
}
QString FixedIntervalData::distanceString()
{
    return QString::number(distance);
}
QString FixedIntervalData::strokeRateString()
{
    return QString::number(strokeRate);
}
QString FixedIntervalData::heartRateString()
{
    return QString::number(heartRate);
}

// The arrays are zeroed, so an interval that is built but never filled from a record writes zeros
// into those record bytes.
Kelm5FixedIntervalData::Kelm5FixedIntervalData() : distance24(0)
{
    std::memset(bytes6, 0, sizeof bytes6);
    std::memset(words12, 0, sizeof words12);
    std::memset(raw28, 0, sizeof raw28);
}

unsigned int Kelm5FixedIntervalData::getIntervalCalories()
{
    return storedCalories();
}

unsigned int BikeFixedIntervalData::pace()
{
    return QuilletWorkout::calc1000mPace(time, distance);
}
unsigned int BikeFixedIntervalData::cals()
{
    return QuilletWorkout::calcBikeCalsPerHr(time, distance);
}
unsigned int BikeFixedIntervalData::watts()
{
    return QuilletWorkout::calcBikeWatts(time, distance);
}
QString BikeFixedIntervalData::paceString()
{
    return QuilletWorkout::calc1000mPaceToString(time, distance);
}
QString BikeFixedIntervalData::calsString()
{
    return QuilletWorkout::calcBikeCalsPerHrToString(time, distance);
}
QString BikeFixedIntervalData::wattsString()
{
    return QuilletWorkout::calcBikeWattsToString(time, distance);
}

// ---------------------------------------------------------------------------------------------
// Card form
// ---------------------------------------------------------------------------------------------

void QuilletFixedIntervalWorkout::init()
{
    // Every constructor calls this before reading its header, so with a null header the workout
    // keeps these defaults.
    fixedIntervalId = 8;
    intervalCountByte = 0;
    totalWorkTime = 0;
    totalWorkDistance = 0;
    totalRestDistance = 0;
    totalRestTime = 0;
    intervalSize = 0;
    restPerInterval = 0;
    intervalKind = 0;
    numIntervals = 0;
    avgStrokeRate = 0;
    avgWorkHeartRate = 0;
    avgRestHeartRate = 0;
}

QuilletFixedIntervalWorkout::QuilletFixedIntervalWorkout()
{
    init();
}

QuilletFixedIntervalWorkout::QuilletFixedIntervalWorkout(unsigned char type) : QuilletWorkout(type)
{
    init();
}

QuilletFixedIntervalWorkout::QuilletFixedIntervalWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader)
    : QuilletWorkout(logHeader)
{
    init();
}

QuilletFixedIntervalWorkout::QuilletFixedIntervalWorkout(LOGMAP_LOGHEADER_STRUCT_T* logHeader,
                                                         LOGMAP_LOGFIXEDINTERVALHEADER_STRUCT_T* header)
    : QuilletWorkout(logHeader)
{
    init();
    if (!header)
        return;
    fixedIntervalId = header->identifier;
    intervalCountByte = header->countByte;
    intervalSize = header->intervalSize;
    restPerInterval = header->restPerInterval;
    totalRestDistance = header->restDistance;
    numIntervals = header->countByte & CardLayouts::kCardIntervalCountMask;
    // Rest in units of 5 seconds, kept in tenths.
    totalRestTime = restPerInterval * numIntervals * 50u;
    // Top bits 0x80 mean the header total is work time and the distance is derived. For example,
    // intervalSize 500 with 4 intervals gives totalWorkDistance 2000. Any other value means the
    // total is distance and the time is intervalSize × count.
    if ((header->countByte & 0xC0) == 0x80) {
        intervalKind = 0;
        totalWorkTime = header->total;
        totalWorkDistance = static_cast<unsigned int>(intervalSize) * numIntervals;
    } else {
        intervalKind = 1;
        totalWorkTime = static_cast<unsigned int>(intervalSize) * numIntervals;
        totalWorkDistance = header->total;
    }
}

// The workout owns its interval objects and deletes them here.
QuilletFixedIntervalWorkout::~QuilletFixedIntervalWorkout()
{
    qDeleteAll(intervals);
}

// This must run after the constructor has set intervalKind. For kind 2 the record value is time
// and the distance comes from calorieDistance. For kind 0 the value is time and the distance is
// intervalSize. For kinds 1 and 3 the value is distance and the time is intervalSize. The distance
// is narrowed to 16 bits.
void QuilletFixedIntervalWorkout::appendInterval(FixedIntervalData* interval, unsigned int value,
                                                 unsigned int calorieDistance)
{
    interval->intervalType = intervalKind;
    if (intervalKind == 2) {
        interval->time = value;
        interval->distance = static_cast<unsigned short>(calorieDistance);
    } else if (intervalKind == 0) {
        interval->time = value;
        interval->distance = intervalSize;
    } else {
        interval->distance = static_cast<unsigned short>(value);
        interval->time = intervalSize;
    }
    intervals.append(interval);
}

void QuilletFixedIntervalWorkout::addInterval(LOGMAP_LOGFIXEDINTERVALHEADER_STRUCT_T*,
                                              LOGMAP_LOGFIXEDINTERVALDATA_STRUCT_T* record)
{
    if (!record)
        return;
    auto* interval = new FixedIntervalData;
    interval->heartRate = record->workHeartRate;
    interval->restHeartRate = record->restHeartRate;
    interval->strokeRate = record->strokeRate;
    interval->byte5 = record->byte5;
    // A card record has no separate distance, so 0 is passed. The card constructor only sets kinds
    // 0 and 1, so this argument is never used.
    appendInterval(interval, record->value, 0);
}

unsigned int QuilletFixedIntervalWorkout::getData(LOGMAP_LOGHEADER_STRUCT_T* logHeader, CardImageStore* image,
                                                  unsigned int offset)
{
    const unsigned int n = static_cast<unsigned int>(intervals.size());
    const unsigned int size = kCardFixedIntervalRecordBase + kCardFixedIntervalSize * n;
    // If logHeader is null or cardSpace returns null, the offset is returned unchanged, so the
    // caller can tell that nothing was written. Otherwise the records go at data + offset.
    unsigned char* data = logHeader ? cardSpace(image, offset, size) : nullptr;
    if (!data)
        return offset;
    getLogHeader(reinterpret_cast<LOGMAP_LOGHEADER_STRUCT_T*>(data + offset), offset);
    auto* h = reinterpret_cast<LOGMAP_LOGFIXEDINTERVALHEADER_STRUCT_T*>(data + offset + 12);
    h->identifier = fixedIntervalId;
    h->countByte = intervalCountByte;
    h->intervalSize = intervalSize;
    h->restPerInterval = restPerInterval;
    // The total mirrors the constructor: kinds 0 and 2 store time, and the others store distance.
    h->total = (intervalKind == 0 || intervalKind == 2) ? totalWorkTime : totalWorkDistance;
    h->restDistance = static_cast<UINT16_T>(totalRestDistance);
    // The interval records start after the fixed header block. For example, 3 intervals end at
    // offset + kCardFixedIntervalRecordBase + 3 × kCardFixedIntervalSize, which is the value
    // returned.
    unsigned int at = offset + kCardFixedIntervalRecordBase;
    for (FixedIntervalData* interval : intervals) {
        auto* r = reinterpret_cast<LOGMAP_LOGFIXEDINTERVALDATA_STRUCT_T*>(data + at);
        r->value = static_cast<UINT16_T>((intervalKind == 0 || intervalKind == 2) ? interval->time
                                                                                  : interval->distance);
        r->workHeartRate = interval->heartRate;
        r->restHeartRate = interval->restHeartRate;
        r->strokeRate = interval->strokeRate;
        r->byte5 = interval->byte5;
        at += kCardFixedIntervalSize;
    }
    return at;
}

// The card stores rest in 5-second units, so the factor 50 gives tenths. The Kelm5 override uses
// 10 because it stores seconds.
unsigned int QuilletFixedIntervalWorkout::restTenthsPerInterval()
{
    return restPerInterval * 50u;
}

QString QuilletFixedIntervalWorkout::getWorkoutName()
{
    // Builds names such as "4x500m": type 7 uses meters, type 12 uses calories and any other type
    // uses time. The rest is appended only when it is non-zero, and machine types 0x80 and 0x8F
    // get the "Ski " prefix.
    QString name = QString::number(numIntervals) + tq("x", "x in interval workout name string");
    if (workoutType == 7)
        name += QString::number(intervalSize) + tq("m", "meters in workout name string");
    else if (workoutType == 12)
        name += QString::number(intervalSize) + tq("c", "calories in workout name string");
    else
        name += QuilletWorkoutTime(intervalSize).getTimeIntervalSizeDisplayString();
    if (restPerInterval != 0)
        name += QuilletWorkoutTime(restTenthsPerInterval()).getRestTimeDisplayString();
    if (machineType == 0x80 || machineType == 0x8F)
        name = tq("Ski ", nullptr) + name;
    return name;
}

QString QuilletFixedIntervalWorkout::getWorkTime()
{
    return QuilletWorkoutTime(totalWorkTime).getWorkTimeString();
}
QString QuilletFixedIntervalWorkout::getWorkDistance()
{
    return QString::number(totalWorkDistance);
}
unsigned int QuilletFixedIntervalWorkout::workTime()
{
    return totalWorkTime;
}
unsigned int QuilletFixedIntervalWorkout::workDistance()
{
    return totalWorkDistance;
}
unsigned int QuilletFixedIntervalWorkout::workRestDistance()
{
    return totalWorkDistance + totalRestDistance;
}
unsigned int QuilletFixedIntervalWorkout::workRestTime()
{
    return totalWorkTime + totalRestTime;
}
unsigned short QuilletFixedIntervalWorkout::restTime()
{
    return saturate16(totalRestTime);
}
unsigned short QuilletFixedIntervalWorkout::restDistance()
{
    return saturate16(totalRestDistance);
}
unsigned short QuilletFixedIntervalWorkout::intervalRestTime()
{
    // The card stores 5-second units, so ×5 gives seconds. The 64-bit literal keeps the product
    // unwrapped before the clamp. The Kelm5 form returns restPerInterval directly.
    return saturate16(restPerInterval * 5ull);
}
void QuilletFixedIntervalWorkout::setWorkTime(unsigned int t)
{
    totalWorkTime = t;
}
void QuilletFixedIntervalWorkout::setWorkDistance(unsigned int d)
{
    totalWorkDistance = d;
}
// Both rest setters clamp to 16 bits, matching the u16 restDistance field that getData writes.
void QuilletFixedIntervalWorkout::setRestDistance(unsigned int d)
{
    totalRestDistance = saturate16(d);
}
void QuilletFixedIntervalWorkout::setRestTime(unsigned int t)
{
    totalRestTime = saturate16(t);
}
unsigned char QuilletFixedIntervalWorkout::intervalCount()
{
    return numIntervals;
}

// This gives the same byte count that getData reserves and advances past for this workout.
unsigned int QuilletFixedIntervalWorkout::getWorkoutSize()
{
    return kCardFixedIntervalRecordBase +
           kCardFixedIntervalSize * static_cast<unsigned int>(intervals.size());
}

unsigned int QuilletFixedIntervalWorkout::pace()
{
    return calc500mPace(totalWorkTime, totalWorkDistance);
}
unsigned int QuilletFixedIntervalWorkout::cals()
{
    return calcCalsPerHr(totalWorkTime, totalWorkDistance);
}
unsigned int QuilletFixedIntervalWorkout::watts()
{
    return calcWatts(totalWorkTime, totalWorkDistance);
}
QString QuilletFixedIntervalWorkout::paceString()
{
    return QuilletWorkoutTime(pace()).getWorkTimeString();
}
QString QuilletFixedIntervalWorkout::calsString()
{
    return calcCalsPerHrToString(totalWorkTime, totalWorkDistance);
}
QString QuilletFixedIntervalWorkout::wattsString()
{
    return calcWattsToString(totalWorkTime, totalWorkDistance);
}

unsigned int QuilletFixedIntervalWorkout::intervalCalories(FixedIntervalData* i)
{
    return caloriesFromTimeDistance(i->time, i->distance);
}

unsigned int QuilletFixedIntervalWorkout::intervalWattMin(FixedIntervalData* i)
{
    return wattMinFromTimeDistance(i->time, i->distance);
}

unsigned int QuilletFixedIntervalWorkout::getWorkoutCalories()
{
    // storedOrSum receives the stored calories together with a per-interval fallback that calls
    // intervalCalories, which the bike form also defines with its own formula.
    return storedOrSum(storedCalories, intervals,
                       [this](FixedIntervalData* i) { return intervalCalories(i); });
}

unsigned int QuilletFixedIntervalWorkout::getWorkoutWattMin()
{
    return storedOrSum(storedWattMin, intervals, [this](FixedIntervalData* i) { return intervalWattMin(i); });
}

unsigned char QuilletFixedIntervalWorkout::workHeartRate()
{
    // The card form derives its heart rates from the intervals. The Kelm5 form returns the
    // averages read from its header instead.
    return nonZeroAverage(intervals, [](FixedIntervalData* i) { return i->heartRate; });
}

unsigned char QuilletFixedIntervalWorkout::restHeartRate()
{
    return nonZeroAverage(intervals, [](FixedIntervalData* i) { return i->restHeartRate; });
}

unsigned char QuilletFixedIntervalWorkout::strokeRate()
{
    return timeWeightedStrokeRate(intervals);
}

unsigned char QuilletFixedIntervalWorkout::getWorkoutAvgHeartRate()
{
    return workHeartRate();
}
QString QuilletFixedIntervalWorkout::strokeRateString()
{
    return QString::number(strokeRate());
}
QString QuilletFixedIntervalWorkout::heartRateString()
{
    return QString::number(workHeartRate());
}
QString QuilletFixedIntervalWorkout::restDistanceString()
{
    return QString::number(totalRestDistance);
}

// Returns 14 fields. The four empty ones sit under the split columns (Time, Meters, SPM, Heart
// Rate) of the CSV header, so pace, calories and watts land under the formula columns.
QString QuilletFixedIntervalWorkout::getWorkoutSummary(const QString& separator)
{
    return joinFields({dateText(), timeOfDayText(), getWorkoutName(), getWorkTime(), getWorkDistance(),
                       QString::number(strokeRate()), QString::number(workHeartRate()), QString(), QString(),
                       QString(), QString(), paceString(), calsString(), wattsString()},
                      separator);
}

QString QuilletFixedIntervalWorkout::getInterval(FixedIntervalData* interval, const QString& separator)
{
    if (!interval)
        return QString();
    // The interval values go under the split columns, and the four empty fields before them cover
    // the total-workout columns. The result starts with its own separator, which getWorkoutData
    // relies on. A null interval gives an empty string.
    return separator + joinFields({dateText(), timeOfDayText(), getWorkoutName(), QString(), QString(),
                                   QString(), QString(), interval->timeString(), interval->distanceString(),
                                   interval->strokeRateString(), interval->heartRateString(),
                                   interval->paceString(), interval->calsString(), interval->wattsString()},
                                  separator);
}

QString QuilletFixedIntervalWorkout::getWorkoutData(const QString& lead, const QString& separator)
{
    // With no intervals the result is empty, so the rest line is omitted as well.
    if (intervals.isEmpty())
        return QString();
    const QString leadField = csvField(lead, separator);
    QString text;
    for (FixedIntervalData* interval : intervals)
        text += QLatin1Char('\n') + separator + leadField + getInterval(interval, separator);
    // The rest line has date, time of day and name, then 12 empty fields. That places the rest
    // distance in column 17, the Meters column under Interval Rest Results.
    QStringList rest{dateText(), timeOfDayText(), getWorkoutName()};
    for (int i = 0; i < 12; ++i)
        rest.append(QString());
    rest.append(restDistanceString());
    text += QLatin1Char('\n') + separator + leadField + separator + joinFields(rest, separator);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Kelm5 and bike forms
// ---------------------------------------------------------------------------------------------

QuilletKelm5FixedIntervalWorkout::QuilletKelm5FixedIntervalWorkout(
    LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader, LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T* header)
    : QuilletFixedIntervalWorkout(logHeader), intervalTypeByte(0), byte15(0), word16(0), dword24(0)
{
    // The base constructor runs init. This constructor then copies every header field, including
    // bytes it does not interpret, so getData can write them back unchanged.
    std::memset(raw28, 0, sizeof raw28);
    if (!header)
        return;
    fixedIntervalId = header->identifier;
    intervalCountByte = header->countByte;
    intervalSize = header->intervalSize;
    restPerInterval = header->restPerInterval;
    totalRestDistance = header->restDistance;
    intervalTypeByte = header->intervalType;
    avgWorkHeartRate = header->workHeartRate;
    avgRestHeartRate = header->restHeartRate;
    byte15 = header->byte15;
    word16 = header->word16;
    storedCalories = header->calories;
    storedWattMin = header->wattMinutes;
    dword24 = header->calorieDistance;
    std::memcpy(raw28, header->raw28, sizeof raw28);
    numIntervals = header->countByte & CardLayouts::kKelm5IntervalCountMask;
    // Kelm5 rest is in seconds, so ×10 gives tenths. For example, 30 s × 4 intervals gives 1200.
    totalRestTime = restPerInterval * numIntervals * 10u;
    // The kind comes from the top bits of intervalType rather than countByte. 0x40 gives kind 2,
    // which keeps the time total and takes its distance from calorieDistance. 0xC0 gives kind 3,
    // whose totals are derived the same way as kind 1.
    switch (intervalTypeByte & 0xC0) {
    case 0x80:
        intervalKind = 0;
        totalWorkTime = header->total;
        totalWorkDistance = static_cast<unsigned int>(intervalSize) * numIntervals;
        break;
    case 0x40:
        intervalKind = 2;
        totalWorkTime = header->total;
        totalWorkDistance = header->calorieDistance;
        break;
    case 0x00:
        intervalKind = 1;
        totalWorkDistance = header->total;
        totalWorkTime = static_cast<unsigned int>(intervalSize) * numIntervals;
        break;
    default:
        intervalKind = 3;
        totalWorkDistance = header->total;
        totalWorkTime = static_cast<unsigned int>(intervalSize) * numIntervals;
        break;
    }
}

unsigned char QuilletKelm5FixedIntervalWorkout::intervalCountMask()
{
    return CardLayouts::kKelm5IntervalCountMask;
}

unsigned int QuilletKelm5FixedIntervalWorkout::restTenthsPerInterval()
{
    return restPerInterval * 10u;
}

unsigned short QuilletKelm5FixedIntervalWorkout::intervalRestTime()
{
    return restPerInterval;
}

QString QuilletKelm5FixedIntervalWorkout::getWorkoutName()
{
    return QuilletFixedIntervalWorkout::getWorkoutName();
}

void QuilletKelm5FixedIntervalWorkout::fillInterval(Kelm5FixedIntervalData* interval,
                                                    LOGMAP_LOGFIXEDINTERVALDATA_Kelm5_STRUCT_T* record)
{
    interval->heartRate = record->workHeartRate;
    interval->restHeartRate = record->restHeartRate;
    interval->strokeRate = record->strokeRate;
    interval->byte5 = record->byte5;
    std::memcpy(interval->bytes6, record->bytes6, sizeof interval->bytes6);
    for (int i = 0; i < 6; ++i)
        interval->words12[i] = record->words12[i];
    interval->distance24 = record->distance24;
    std::memcpy(interval->raw28, record->raw28, sizeof interval->raw28);
    // Only the low 16 bits of distance24 reach appendInterval, and they are used as the distance
    // only for kind 2.
    appendInterval(interval, record->value, record->distance24 & 0xFFFF);
}

void QuilletKelm5FixedIntervalWorkout::addInterval(LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T*,
                                                   LOGMAP_LOGFIXEDINTERVALDATA_Kelm5_STRUCT_T* record)
{
    if (!record)
        return;
    fillInterval(new Kelm5FixedIntervalData, record);
}

unsigned int QuilletKelm5FixedIntervalWorkout::getData(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                                                       LogBookFileStore* image, unsigned int offset)
{
    if (!logHeader || !image)
        return offset;
    const unsigned int n = static_cast<unsigned int>(intervals.size());
    const unsigned int end = offset + kKelm5FixedIntervalRecordBase + kKelm5FixedIntervalSize * n;
    // growStorage is asked for room up to the end of this workout. The header block starts 18
    // bytes after the log header.
    unsigned char* data = growStorage(image, end);
    getLogHeader(reinterpret_cast<LOGMAP_LOGHEADER_Kelm5_STRUCT_T*>(data + offset), offset);
    auto* h = reinterpret_cast<LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T*>(data + offset + 18);
    const bool timeTotal = intervalKind == 0 || intervalKind == 2;
    h->identifier = fixedIntervalId;
    h->countByte = intervalCountByte;
    h->intervalSize = intervalSize;
    h->restPerInterval = restPerInterval;
    h->total = timeTotal ? totalWorkTime : totalWorkDistance;
    h->restDistance = static_cast<UINT16_T>(totalRestDistance);
    h->intervalType = intervalTypeByte;
    h->workHeartRate = avgWorkHeartRate;
    h->restHeartRate = avgRestHeartRate;
    h->byte15 = byte15;
    h->word16 = word16;
    h->calories = storedCalories;
    h->wattMinutes = static_cast<UINT16_T>(storedWattMin);
    // For kind 2, calorieDistance is rebuilt from totalWorkDistance, so setWorkDistance takes
    // effect here. Other kinds write back the value as it was read.
    h->calorieDistance = intervalKind == 2 ? totalWorkDistance : dword24;
    std::memcpy(h->raw28, raw28, sizeof raw28);
    unsigned int at = offset + kKelm5FixedIntervalRecordBase;
    for (FixedIntervalData* i : intervals) {
        // The cast relies on every interval having been created as Kelm5FixedIntervalData, or as
        // BikeFixedIntervalData through fillInterval. The only shown adders, addInterval and
        // addBikeInterval, follow this rule.
        auto* interval = static_cast<Kelm5FixedIntervalData*>(i);
        auto* r = reinterpret_cast<LOGMAP_LOGFIXEDINTERVALDATA_Kelm5_STRUCT_T*>(data + at);
        r->value = static_cast<UINT16_T>(timeTotal ? interval->time : interval->distance);
        r->workHeartRate = interval->heartRate;
        r->restHeartRate = interval->restHeartRate;
        r->strokeRate = interval->strokeRate;
        r->byte5 = interval->byte5;
        std::memcpy(r->bytes6, interval->bytes6, sizeof r->bytes6);
        for (int k = 0; k < 6; ++k)
            r->words12[k] = interval->words12[k];
        // For kind 2, distance24 is replaced by the 16-bit interval distance. Other kinds write
        // back the 24-bit field as it was read.
        r->distance24 = intervalKind == 2 ? interval->distance : interval->distance24;
        std::memcpy(r->raw28, interval->raw28, sizeof r->raw28);
        at += kKelm5FixedIntervalSize;
    }
    return at;
}

// The drag factor is averaged over the intervals' drag factors and uses the same cast rule as
// getData.
unsigned int QuilletKelm5FixedIntervalWorkout::getWorkoutAvgDragFactor()
{
    return nonZeroMean(intervals, [](FixedIntervalData* i) {
        return static_cast<Kelm5FixedIntervalData*>(i)->dragFactor();
    });
}

unsigned char QuilletKelm5FixedIntervalWorkout::workHeartRate()
{
    return avgWorkHeartRate;
}
unsigned char QuilletKelm5FixedIntervalWorkout::restHeartRate()
{
    return avgRestHeartRate;
}

QuilletBikeFixedIntervalWorkout::QuilletBikeFixedIntervalWorkout(
    LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader, LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T* header)
    : QuilletKelm5FixedIntervalWorkout(logHeader, header)
{}

void QuilletBikeFixedIntervalWorkout::addBikeInterval(LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T*,
                                                      LOGMAP_LOGFIXEDINTERVALDATA_Kelm5_STRUCT_T* record)
{
    if (!record)
        return;
    // Using bike interval objects makes each interval's pace, calories and watts follow the bike
    // formulas.
    fillInterval(new BikeFixedIntervalData, record);
}

// The totals use 1000 m pace and the bike calorie and watt formulas.
unsigned int QuilletBikeFixedIntervalWorkout::pace()
{
    return calc1000mPace(totalWorkTime, totalWorkDistance);
}
unsigned int QuilletBikeFixedIntervalWorkout::cals()
{
    return calcBikeCalsPerHr(totalWorkTime, totalWorkDistance);
}
unsigned int QuilletBikeFixedIntervalWorkout::watts()
{
    return calcBikeWatts(totalWorkTime, totalWorkDistance);
}
QString QuilletBikeFixedIntervalWorkout::paceString()
{
    return QuilletWorkoutTime(pace()).getWorkTimeString();
}
QString QuilletBikeFixedIntervalWorkout::calsString()
{
    return calcBikeCalsPerHrToString(totalWorkTime, totalWorkDistance);
}
QString QuilletBikeFixedIntervalWorkout::wattsString()
{
    return calcBikeWattsToString(totalWorkTime, totalWorkDistance);
}

// The bike versions of the per-interval calorie and watt-minute formulas are used when calories
// and watt-minutes are computed from intervals.
unsigned int QuilletBikeFixedIntervalWorkout::intervalCalories(FixedIntervalData* i)
{
    return caloriesFromTimeDistanceBike(i->time, i->distance);
}

unsigned int QuilletBikeFixedIntervalWorkout::intervalWattMin(FixedIntervalData* i)
{
    return wattMinFromTimeDistanceBike(i->time, i->distance);
}
