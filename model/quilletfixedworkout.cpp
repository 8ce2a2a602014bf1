/*
 * Builds fixed workouts that are divided into equal splits, from card records or from longer Kelm5
 * records, and writes them back into the same layouts. A constructor copies the workout header and
 * decodes its count byte into the split count and split kind. Each split record then goes through
 * addSplit, fillSplit or addBikeSplit into appendSplit, which fills in the time or distance the
 * record lacks and keeps running totals across calls. For that reason splits must be added in
 * record order, after the constructor has set the kind and count. The Split subclasses and workout
 * subclasses swap in the Kelm5 and bike pace, calorie and watt formulas used by the summary and
 * CSV text.
 */
#include "quilletfixedworkout.h"

#include "imagestore.h"

#include <cstring>

using CardLayouts::kCardFixedRecordBase;
using CardLayouts::kCardSplitSize;
using CardLayouts::kKelm5FixedRecordBase;
using CardLayouts::kKelm5SplitSize;

// ---------------------------------------------------------------------------------------------
// Splits
// ---------------------------------------------------------------------------------------------

Split::Split()
    : time(0), cumulativeTime(0), distance(0), cumulativeDistance(0), heartRate(0), strokeRate(0),
      splitType(0)
{}

Split::~Split() = default;

QString Split::paceString()
{
    return QuilletWorkout::calc500mPaceToString(time, distance);
}
unsigned int Split::cals()
{
    return QuilletWorkout::calcCalsPerHr(time, distance);
}
QString Split::calsString()
{
    return QuilletWorkout::calcCalsPerHrToString(time, distance);
}
QString Split::caloriesString()
{
    return QuilletWorkout::calcCalsPerHrToString(time, distance);
}
unsigned int Split::watts()
{
    return QuilletWorkout::calcWatts(time, distance);
}
QString Split::wattsString()
{
    return QuilletWorkout::calcWattsToString(time, distance);
}
unsigned int Split::getSplitCalories()
{
    return QuilletWorkout::caloriesFromTimeDistance(time, distance);
}

QString Split::timeString()
{
    // Kinds 1 and 6 carry each split's own time in the record, so that time is shown. Other kinds
    // show the running total, so with splits of 600 tenths the second split shows 1200.
    const unsigned int shown = (splitType == 1 || splitType == 6) ? time : cumulativeTime;
    return QuilletWorkoutTime(shown).getWorkTimeString();
}

QString Split::distanceString()
{
    // Kind 1 shows the distance covered so far, for example 1000 on the second 500 m split. Every
    // other kind shows the split's own distance.
    return QString::number(splitType == 1 ? cumulativeDistance : distance);
}

QString Split::strokeRateString()
{
    return QString::number(strokeRate);
}
QString Split::heartRateString()
{
    return QString::number(heartRate);
}

// Zeroes the kept record bytes, so a split built without a record writes zeros back through
// getData.
SplitKelm5::SplitKelm5() : dragFactor(0), distance22(0)
{
    std::memset(bytes5, 0, sizeof bytes5);
    std::memset(words10, 0, sizeof words10);
    std::memset(raw26, 0, sizeof raw26);
}

// Unlike Split::cals, which computes a per-hour rate from time and distance, this returns the
// calorie count stored in the record.
unsigned int SplitKelm5::cals()
{
    return storedCalories();
}
QString SplitKelm5::caloriesString()
{
    return QString::number(storedCalories());
}
unsigned int SplitKelm5::getSplitCalories()
{
    return storedCalories();
}

// Bike splits report pace per 1000 m and use the bike calorie and watt formulas, all from the
// split's own time and distance.
QString SplitBike::paceString()
{
    return QuilletWorkout::calc1000mPaceToString(time, distance);
}
unsigned int SplitBike::cals()
{
    return QuilletWorkout::calcBikeCalsPerHr(time, distance);
}
QString SplitBike::calsString()
{
    return QuilletWorkout::calcBikeCalsPerHrToString(time, distance);
}
QString SplitBike::caloriesString()
{
    return QuilletWorkout::calcBikeCalsPerHrToString(time, distance);
}
unsigned int SplitBike::watts()
{
    return QuilletWorkout::calcBikeWatts(time, distance);
}
QString SplitBike::wattsString()
{
    return QuilletWorkout::calcBikeWattsToString(time, distance);
}

// ---------------------------------------------------------------------------------------------
// Card form
// ---------------------------------------------------------------------------------------------

void QuilletFixedWorkout::init()
{
    // The three running totals start at 0 so that appendSplit's cumulative values count from the
    // first split.
    fixedId = 6;
    byte1 = 0;
    cardByte13 = 0;
    totalWorkTime = 0;
    totalWorkDistance = 0;
    avgStrokeRate = 0;
    splitCountByte = 0;
    splitSize = 0;
    avgHeartRate = 0;
    numSplits = 0;
    splitKind = 0;
    runningDistance = 0;
    runningTime = 0;
    runningThird = 0;
}

QuilletFixedWorkout::QuilletFixedWorkout()
{
    init();
}

QuilletFixedWorkout::QuilletFixedWorkout(unsigned char type) : QuilletWorkout(type)
{
    init();
}

// With a null header, only the log header is taken and every other field keeps its init value.
QuilletFixedWorkout::QuilletFixedWorkout(LOGMAP_LOGHEADER_STRUCT_T* logHeader,
                                         LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T* header)
    : QuilletWorkout(logHeader)
{
    init();
    if (!header)
        return;
    fixedId = header->identifier;
    byte1 = header->byte1;
    totalWorkTime = header->totalTime;
    totalWorkDistance = header->totalDistance;
    avgStrokeRate = header->strokeRate;
    splitSize = header->splitSize;
    avgHeartRate = header->heartRate;
    cardByte13 = header->byte13;
    readCountByte(header->countByte, CardLayouts::kCardIntervalCountMask);
}

QuilletFixedWorkout::~QuilletFixedWorkout()
{
    qDeleteAll(splits);
}

// The top two bits choose the split kind: 0x80 gives 1, 0xC0 gives 6, and 0x00 or 0x40 give 0. The
// mask keeps the count. The raw byte is kept so getData writes it back unchanged.
void QuilletFixedWorkout::readCountByte(unsigned char countByte, unsigned char mask)
{
    splitCountByte = countByte;
    numSplits = countByte & mask;
    switch (countByte & 0xC0) {
    case 0x80:
        splitKind = 1;
        break;
    case 0xC0:
        splitKind = 6;
        break;
    default:
        splitKind = 0;
        break;
    }
}

// The last split takes what is left of the total; a total shorter than the other splits (a damaged
// record) leaves it 0 rather than wrapping around.
static unsigned int remainder(unsigned int total, unsigned int size, unsigned int count)
{
    // With a count of 0 there are no other splits, so the whole total is returned. Example: total
    // 2500, size 1000, count 3 gives others 2000 and a result of 500, while total 1500 gives 0.
    // The 64-bit product keeps size times count from overflowing.
    const quint64 others = static_cast<quint64>(size) * (count ? count - 1 : 0);
    return total > others ? static_cast<unsigned int>(total - others) : 0;
}

void QuilletFixedWorkout::appendSplit(Split* split, unsigned int value, unsigned int totalTime,
                                      unsigned int totalDistance, bool kelm5)
{
    // s is the index this split will take, so it is the last split when s + 1 equals c. With c of
    // 0 no split is ever last, and records past index c - 1 all get splitSize.
    const unsigned int s = static_cast<unsigned int>(splits.size());
    const unsigned int c = numSplits;
    split->splitType = splitKind;
    // Kind 1: the record value is the split's time and the distance is derived. Example: size 500,
    // total 1800, four splits give 500, 500, 500 and 300, with cumulative 500, 1000, 1500 and
    // 1800.
    if (splitKind == 1) {
        split->time = value;
        if (s + 1 != c) {
            runningDistance += splitSize;
            split->distance = splitSize;
        } else {
            runningDistance = totalDistance;
            split->distance = remainder(totalDistance, splitSize, c);
        }
        split->cumulativeDistance = runningDistance;
    } else if (splitKind == 6 && kelm5) {
        split->time = value;
        runningThird += splitSize;
    } else {
        split->distance = value;
        if (s + 1 != c) {
            runningTime += splitSize;
            split->time = splitSize;
        } else {
            runningTime = totalTime;
            split->time = remainder(totalTime, splitSize, c);
        }
        split->cumulativeTime = runningTime;
    }
    // The list owns the split, and the destructor deletes it.
    splits.append(split);
}

// A null record adds nothing. A null header falls back to the stored totals for the last split's
// remainder.
void QuilletFixedWorkout::addSplit(LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T* header,
                                   LOGMAP_LOGSPLITDATA_STRUCT_T* record)
{
    if (!record)
        return;
    auto* split = new Split;
    split->heartRate = record->heartRate;
    split->strokeRate = record->strokeRate;
    const unsigned int total = header ? header->totalDistance : totalWorkDistance;
    appendSplit(split, record->value, header ? header->totalTime : totalWorkTime, total, false);
}

// Space for the header base and one record per held split is requested from the store. If the log
// header is null or no space is returned, nothing is written and offset comes back unchanged.
// Otherwise the result is the offset just past the last split record.
unsigned int QuilletFixedWorkout::getData(LOGMAP_LOGHEADER_STRUCT_T* logHeader, CardImageStore* image,
                                          unsigned int offset)
{
    const unsigned int n = static_cast<unsigned int>(splits.size());
    const unsigned int size = kCardFixedRecordBase + kCardSplitSize * n;
    unsigned char* data = logHeader ? cardSpace(image, offset, size) : nullptr;
    if (!data)
        return offset;
    getLogHeader(reinterpret_cast<LOGMAP_LOGHEADER_STRUCT_T*>(data + offset), offset);
    auto* h = reinterpret_cast<LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T*>(data + offset + 12);
    h->identifier = fixedId;
    h->byte1 = byte1;
    h->totalTime = totalWorkTime;
    // The card field holds 16 bits, so larger distances are truncated.
    h->totalDistance = static_cast<UINT16_T>(totalWorkDistance);
    h->strokeRate = avgStrokeRate;
    h->countByte = splitCountByte;
    h->splitSize = splitSize;
    h->heartRate = avgHeartRate;
    h->byte13 = cardByte13;
    unsigned int at = offset + kCardFixedRecordBase;
    for (Split* split : splits) {
        auto* r = reinterpret_cast<LOGMAP_LOGSPLITDATA_STRUCT_T*>(data + at);
        // This reverses appendSplit: kind 1 stores the time and every other kind stores the
        // distance.
        r->value = static_cast<UINT16_T>(split->splitType == 1 ? split->time : split->distance);
        r->heartRate = split->heartRate;
        r->strokeRate = split->strokeRate;
        at += kCardSplitSize;
    }
    return at;
}

// The card form names calorie workouts by totalWorkDistance, while the Kelm5 form overrides this
// with the stored calories.
unsigned int QuilletFixedWorkout::nameCalories()
{
    return totalWorkDistance;
}

// Types 2 and 3 are named by distance, type 10 by calories, and every other type by its total
// time. Machine types 0x80 and 0x8F get a "Ski " prefix.
QString QuilletFixedWorkout::getWorkoutName()
{
    QString name;
    if (workoutType == 2 || workoutType == 3)
        name = QString::number(totalWorkDistance) + tq("m", "meters in workout name string");
    else if (workoutType == 10)
        name = QString::number(nameCalories()) + tq("c", "calories in workout name string");
    else
        name = QuilletWorkoutTime(totalWorkTime).getFixedTimeWorkoutDisplayString();
    if (machineType == 0x80 || machineType == 0x8F)
        name = tq("Ski ", nullptr) + name;
    return name;
}

QString QuilletFixedWorkout::getWorkTime()
{
    return QuilletWorkoutTime(totalWorkTime).getWorkTimeString();
}
QString QuilletFixedWorkout::getWorkDistance()
{
    return QString::number(totalWorkDistance);
}
unsigned int QuilletFixedWorkout::workTime()
{
    return totalWorkTime;
}
unsigned int QuilletFixedWorkout::workDistance()
{
    return totalWorkDistance;
}
// These return the work totals because the class keeps no separate rest figures.
unsigned int QuilletFixedWorkout::workRestDistance()
{
    return totalWorkDistance;
}
unsigned int QuilletFixedWorkout::workRestTime()
{
    return totalWorkTime;
}
void QuilletFixedWorkout::setWorkTime(unsigned int t)
{
    totalWorkTime = t;
}
void QuilletFixedWorkout::setWorkDistance(unsigned int d)
{
    totalWorkDistance = d;
}
unsigned char QuilletFixedWorkout::splitCount()
{
    return numSplits;
}

// Counts the splits actually held, not numSplits, matching what getData writes.
unsigned int QuilletFixedWorkout::getWorkoutSize()
{
    return kCardFixedRecordBase + kCardSplitSize * static_cast<unsigned int>(splits.size());
}

unsigned int QuilletFixedWorkout::pace()
{
    return calc500mPace(totalWorkTime, totalWorkDistance);
}
unsigned int QuilletFixedWorkout::cals()
{
    return calcCalsPerHr(totalWorkTime, totalWorkDistance);
}
unsigned int QuilletFixedWorkout::watts()
{
    return calcWatts(totalWorkTime, totalWorkDistance);
}
QString QuilletFixedWorkout::paceString()
{
    return QuilletWorkoutTime(pace()).getWorkTimeString();
}
QString QuilletFixedWorkout::calsString()
{
    return calcCalsPerHrToString(totalWorkTime, totalWorkDistance);
}
QString QuilletFixedWorkout::wattsString()
{
    return calcWattsToString(totalWorkTime, totalWorkDistance);
}

unsigned int QuilletFixedWorkout::splitCalories(Split* split)
{
    return caloriesFromTimeDistance(split->time, split->distance);
}

unsigned int QuilletFixedWorkout::splitWattMin(Split* split)
{
    return wattMinFromTimeDistance(split->time, split->distance);
}

unsigned int QuilletFixedWorkout::getWorkoutCalories()
{
    // The per-split calculator is virtual, so bike workouts sum with the bike formula.
    return storedOrSum(storedCalories, splits, [this](Split* split) { return splitCalories(split); });
}

unsigned int QuilletFixedWorkout::getWorkoutWattMin()
{
    return storedOrSum(storedWattMin, splits, [this](Split* split) { return splitWattMin(split); });
}

unsigned char QuilletFixedWorkout::heartRate()
{
    return nonZeroAverage(splits, [](Split* split) { return split->heartRate; });
}

unsigned char QuilletFixedWorkout::strokeRate()
{
    return timeWeightedStrokeRate(splits);
}

unsigned char QuilletFixedWorkout::getWorkoutAvgHeartRate()
{
    return heartRate();
}
QString QuilletFixedWorkout::strokeRateString()
{
    return QString::number(strokeRate());
}
QString QuilletFixedWorkout::heartRateString()
{
    return QString::number(heartRate());
}

QString QuilletFixedWorkout::getWorkoutSummary(const QString& separator)
{
    // Both this and getSplit produce 14 fields. The summary fills columns 4 to 7 with totals and
    // leaves 8 to 11 blank, while split rows do the reverse, and the last three columns are
    // shared.
    return joinFields({dateText(), timeOfDayText(), getWorkoutName(), getWorkTime(), getWorkDistance(),
                       QString::number(strokeRate()), QString::number(heartRate()), QString(), QString(),
                       QString(), QString(), paceString(), calsString(), wattsString()},
                      separator);
}

QString QuilletFixedWorkout::getSplit(Split* split, const QString& separator)
{
    // A null split gives an empty string rather than a blank row.
    if (!split)
        return QString();
    return separator + joinFields({dateText(), timeOfDayText(), getWorkoutName(), QString(), QString(),
                                   QString(), QString(), split->timeString(), split->distanceString(),
                                   split->strokeRateString(), split->heartRateString(), split->paceString(),
                                   split->calsString(), split->wattsString()},
                                  separator);
}

QString QuilletFixedWorkout::getWorkoutData(const QString& lead, const QString& separator)
{
    // Each split becomes one line that starts with a newline, a separator and the quoted lead.
    // With no splits the result is empty.
    QString text;
    const QString leadField = csvField(lead, separator);
    for (Split* split : splits)
        text += QLatin1Char('\n') + separator + leadField + getSplit(split, separator);
    return text;
}

bool operator==(QuilletFixedWorkout& a, QuilletFixedWorkout& b)
{
    // Splits are not compared; only identity and total work time and distance are.
    return a.dateTime == b.dateTime && a.logId == b.logId && a.workoutType == b.workoutType &&
           a.workTime() == b.workTime() && a.workDistance() == b.workDistance();
}

bool operator<(QuilletFixedWorkout& a, QuilletFixedWorkout& b)
{
    // True whenever a's dateTime is not later than b's, so two workouts with equal dates each
    // compare less than the other.
    return !(b.dateTime < a.dateTime);
}

// ---------------------------------------------------------------------------------------------
// Kelm5 and bike forms
// ---------------------------------------------------------------------------------------------

QuilletFixedWorkout::QuilletFixedWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader)
    : QuilletWorkout(logHeader)
{
    // Sets only the log header and defaults; derived constructors read the Kelm5 workout header.
    init();
}

QuilletKelm5FixedWorkout::QuilletKelm5FixedWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                                                   LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T* header)
    : QuilletFixedWorkout(logHeader), word14(0), byte17(0)
{
    // The extra fields are zeroed first, so a null header leaves them 0.
    std::memset(raw24, 0, sizeof raw24);
    if (!header)
        return;
    fixedId = header->identifier;
    byte1 = header->byte1;
    totalWorkTime = header->totalTime;
    totalWorkDistance = header->totalDistance;
    avgStrokeRate = header->strokeRate;
    splitSize = header->splitSize;
    word14 = header->word14;
    avgHeartRate = header->heartRate;
    byte17 = header->byte17;
    storedCalories = header->calories;
    storedWattMin = header->wattMinutes;
    std::memcpy(raw24, header->raw24, sizeof raw24);
    // Kelm5 count bytes use their own mask for the split count.
    readCountByte(header->countByte, CardLayouts::kKelm5IntervalCountMask);
}

unsigned char QuilletKelm5FixedWorkout::userFromWord(unsigned short word)
{
    // Keeps the low four bits, so 0x1234 gives 4.
    return static_cast<unsigned char>(word & 15);
}

void QuilletKelm5FixedWorkout::fillSplit(SplitKelm5* split, LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T* header,
                                         LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T* record)
{
    // Every record field is copied so that getData can write the record back byte for byte.
    split->heartRate = record->heartRate;
    split->strokeRate = record->strokeRate;
    split->dragFactor = record->dragFactor;
    std::memcpy(split->bytes5, record->bytes5, sizeof split->bytes5);
    for (int i = 0; i < 6; ++i)
        split->words10[i] = record->words10[i];
    split->distance22 = record->distance22;
    std::memcpy(split->raw26, record->raw26, sizeof split->raw26);
    const unsigned int value = record->value;
    // This must run before appendSplit, whose Kelm5 kind-6 branch sets only the time.
    if (splitKind == 6) {
        // The third kind carries its distance in the record.
        split->distance = record->distance22;
    }
    appendSplit(split, value, header ? header->totalTime : totalWorkTime,
                header ? header->totalDistance : totalWorkDistance, true);
}

void QuilletKelm5FixedWorkout::addSplit(LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T* header,
                                        LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T* record)
{
    if (!record)
        return;
    fillSplit(new SplitKelm5, header, record);
}

// A null header or store writes nothing. The store is grown to the end offset, the workout header
// starts 18 bytes in, and the returned value is the end of the last split record.
unsigned int QuilletKelm5FixedWorkout::getData(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                                               LogBookFileStore* image, unsigned int offset)
{
    if (!logHeader || !image)
        return offset;
    const unsigned int n = static_cast<unsigned int>(splits.size());
    const unsigned int end = offset + kKelm5FixedRecordBase + kKelm5SplitSize * n;
    unsigned char* data = growStorage(image, end);
    getLogHeader(reinterpret_cast<LOGMAP_LOGHEADER_Kelm5_STRUCT_T*>(data + offset), offset);
    auto* h = reinterpret_cast<LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T*>(data + offset + 18);
    h->identifier = fixedId;
    h->byte1 = byte1;
    h->totalTime = totalWorkTime;
    h->totalDistance = totalWorkDistance;
    h->strokeRate = avgStrokeRate;
    h->countByte = splitCountByte;
    h->splitSize = splitSize;
    h->word14 = word14;
    h->heartRate = avgHeartRate;
    h->byte17 = byte17;
    h->calories = storedCalories;
    // The record field holds 16 bits, so larger stored watt-minutes are truncated.
    h->wattMinutes = static_cast<UINT16_T>(storedWattMin);
    std::memcpy(h->raw24, raw24, sizeof raw24);
    unsigned int at = offset + kKelm5FixedRecordBase;
    for (Split* s : splits) {
        auto* split = static_cast<SplitKelm5*>(s);
        auto* r = reinterpret_cast<LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T*>(data + at);
        // Kinds 1 and 6 store the time. Kind 6 also writes its distance into distance22, while
        // other kinds write back the distance22 they were read with.
        const bool timeValue = split->splitType == 1 || split->splitType == 6;
        r->value = static_cast<UINT16_T>(timeValue ? split->time : split->distance);
        r->heartRate = split->heartRate;
        r->strokeRate = split->strokeRate;
        r->dragFactor = split->dragFactor;
        std::memcpy(r->bytes5, split->bytes5, sizeof r->bytes5);
        for (int i = 0; i < 6; ++i)
            r->words10[i] = split->words10[i];
        r->distance22 = split->splitType == 6 ? split->distance : split->distance22;
        std::memcpy(r->raw26, split->raw26, sizeof r->raw26);
        at += kKelm5SplitSize;
    }
    return at;
}

unsigned int QuilletKelm5FixedWorkout::getWorkoutAvgDragFactor()
{
    // Each split is cast to SplitKelm5 to read the drag factor of every split.
    return nonZeroMean(splits, [](Split* s) { return static_cast<SplitKelm5*>(s)->dragFactor; });
}

unsigned int QuilletKelm5FixedWorkout::nameCalories()
{
    // Kelm5 calorie workouts are named by the calorie count from the header.
    return storedCalories;
}

QuilletBikeFixedWorkout::QuilletBikeFixedWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                                                 LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T* header)
    : QuilletKelm5FixedWorkout(logHeader, header)
{}

// A null record adds nothing. Creating a SplitBike gives each split the bike pace, calorie and
// watt text.
void QuilletBikeFixedWorkout::addBikeSplit(LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T* header,
                                           LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T* record)
{
    if (!record)
        return;
    fillSplit(new SplitBike, header, record);
}

unsigned int QuilletBikeFixedWorkout::pace()
{
    // Bike workouts report pace per 1000 m from the work totals.
    return calc1000mPace(totalWorkTime, totalWorkDistance);
}
unsigned int QuilletBikeFixedWorkout::cals()
{
    return calcBikeCalsPerHr(totalWorkTime, totalWorkDistance);
}
unsigned int QuilletBikeFixedWorkout::watts()
{
    return calcBikeWatts(totalWorkTime, totalWorkDistance);
}
QString QuilletBikeFixedWorkout::paceString()
{
    return QuilletWorkoutTime(pace()).getWorkTimeString();
}
QString QuilletBikeFixedWorkout::calsString()
{
    return calcBikeCalsPerHrToString(totalWorkTime, totalWorkDistance);
}
QString QuilletBikeFixedWorkout::wattsString()
{
    return calcBikeWattsToString(totalWorkTime, totalWorkDistance);
}

unsigned int QuilletBikeFixedWorkout::splitCalories(Split* split)
{
    // Through the virtual splitCalories, this feeds getWorkoutCalories when summing bike splits.
    return caloriesFromTimeDistanceBike(split->time, split->distance);
}

unsigned int QuilletBikeFixedWorkout::splitWattMin(Split* split)
{
    return wattMinFromTimeDistanceBike(split->time, split->distance);
}
