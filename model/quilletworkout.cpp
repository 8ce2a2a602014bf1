/*
 * Holds the base workout record: the two header constructors unpack a card or Kelm5 log header
 * into fields, getLogHeader packs those fields back, and most virtual getters return 0 or "?"
 * until a subclass overrides them. It also holds shared helpers that turn time in tenths and
 * distance in metres into pace, watts, calories per hour, calories and watt-minutes, plus display
 * rounding, CSV quoting, date packing and storage access. Every constructor calls setDefaults
 * first, so any field a header does not carry keeps the value set there.
 */
#include "quilletworkout.h"

#include "imagestore.h"
#include "layoutsums.h"

#include <QCoreApplication>
#include <cmath>
#include <cstring>
#include <limits>

QuilletWorkout::QuilletWorkout()
{
    setDefaults();
}

QuilletWorkout::QuilletWorkout(unsigned char type)
{
    setDefaults();
    // Set after setDefaults, which would otherwise reset it to 0.
    workoutType = type;
}

QuilletWorkout::QuilletWorkout(LOGMAP_LOGHEADER_STRUCT_T* header)
{
    setDefaults();
    // A null header leaves every field at its default, including logId 5.
    if (!header)
        return;
    // Low four bits are the log id, bit 6 marks deletion, and bit 7 is inverted: clear means
    // uploaded; getLogHeader applies the same mapping in reverse.
    logId = header->identifier & 15;
    deleted = (header->identifier & 0x40) != 0;
    uploaded = (header->identifier & 0x80) == 0;
    workoutType = header->workoutType & 15;
    // The base rule, also while a subclass is being built.
    userNumber = QuilletWorkout::userFromWord(header->userWord);
    // Bits 8 to 11 of the word are kept nowhere, so 0x3F12 gives user 3 and low byte 0x12 and is
    // written back as 0x3012.
    userWordLow = header->userWord & 0xFF;
    dateTime = CardLayouts::unpackDateTime(header->date, header->time);
    // A card header has no machine code; code 0 falls through every test in
    // getMachineTypeStringFromType to "rower".
    machineType = 0;
    machineTypeString = getMachineTypeStringFromType(0);
}

QuilletWorkout::QuilletWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* header)
{
    setDefaults();
    if (!header)
        return;
    // The whole byte is kept for writing back, while logId takes only its low five bits.
    rawIdByte = header->identifier;
    logId = header->identifier & 31;
    workoutType = header->workoutType & 15;
    machineType = header->machineType;
    machineTypeString = getMachineTypeStringFromType(machineType);
    // Low four bits are the user; verified is set when any of bits 4 to 7 is set.
    userNumber = header->userByte & 15;
    verified = header->userByte >= 16;
    headerWord4 = header->headerWord;
    dateTime = CardLayouts::unpackDateTime(header->date, header->time);
    userWordLow = header->userWord & 0xFF;
}

QuilletWorkout::~QuilletWorkout() = default;

void QuilletWorkout::setDefaults()
{
    std::memset(accessTableEntry, 0, sizeof accessTableEntry);
    logId = 5;
    rawIdByte = 0;
    workoutType = 0;
    userNumber = 0;
    userWordLow = 0;
    deleted = false;
    uploaded = false;
    verified = false;
    multiMachine = false;
    entryFlags[0] = entryFlags[1] = entryFlags[2] = false;
    headerWord4 = 0;
    machineType = 0;
    logbookId = 0;
    storedCalories = 0;
    storedWattMin = 0;
    lightweight = false;
}

unsigned char QuilletWorkout::userFromWord(unsigned short word)
{
    // The user is the top four bits of the word, so 0xA123 gives 10.
    return static_cast<unsigned char>(word >> 12);
}

unsigned char QuilletWorkout::intervalCountMask()
{
    // Card records use this mask; subclasses for Kelm5 records return their own.
    return CardLayouts::kCardIntervalCountMask;
}

// The base class reads nothing, so the offset comes back unchanged and the caller's position does
// not advance.
unsigned int QuilletWorkout::getData(LOGMAP_LOGHEADER_STRUCT_T*, CardImageStore*, unsigned int offset)
{
    return offset;
}

unsigned int QuilletWorkout::getData(LOGMAP_LOGHEADER_Kelm5_STRUCT_T*, LogBookFileStore*, unsigned int offset)
{
    return offset;
}

// Empty hooks: a record kind that a subclass does not override is dropped without effect.
void QuilletWorkout::addSplit(LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T*, LOGMAP_LOGSPLITDATA_STRUCT_T*) {}
void QuilletWorkout::addSplit(LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T*, LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T*)
{}
void QuilletWorkout::addBikeSplit(LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T*,
                                  LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T*)
{}
void QuilletWorkout::addInterval(LOGMAP_LOGFIXEDINTERVALHEADER_STRUCT_T*,
                                 LOGMAP_LOGFIXEDINTERVALDATA_STRUCT_T*)
{}
void QuilletWorkout::addInterval(LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T*,
                                 LOGMAP_LOGFIXEDINTERVALDATA_Kelm5_STRUCT_T*)
{}
void QuilletWorkout::addBikeInterval(LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T*,
                                     LOGMAP_LOGFIXEDINTERVALDATA_Kelm5_STRUCT_T*)
{}
void QuilletWorkout::addInterval(LOGMAP_LOGVARIABLEINTERVALHEADER_STRUCT_T*,
                                 LOGMAP_LOGVARIABLEINTERVALDATA_STRUCT_T*)
{}
void QuilletWorkout::addInterval(LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T*,
                                 LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T*)
{}
void QuilletWorkout::addBikeInterval(LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T*,
                                     LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T*)
{}

// Returned by every string getter a subclass leaves in place.
static const QString kUnknown = QStringLiteral("?");

QString QuilletWorkout::getWorkoutName()
{
    return kUnknown;
}
QString QuilletWorkout::getWorkTime()
{
    return kUnknown;
}
QString QuilletWorkout::getWorkDistance()
{
    return kUnknown;
}
unsigned int QuilletWorkout::workTime()
{
    return 0;
}
unsigned int QuilletWorkout::workDistance()
{
    return 0;
}
unsigned int QuilletWorkout::workRestDistance()
{
    return 0;
}
unsigned int QuilletWorkout::workRestTime()
{
    return 0;
}
unsigned short QuilletWorkout::restTime()
{
    return 0;
}
unsigned short QuilletWorkout::restDistance()
{
    return 0;
}
unsigned short QuilletWorkout::intervalRestTime()
{
    return 0;
}
QString QuilletWorkout::getWorkoutSummary(const QString&)
{
    return kUnknown;
}
QString QuilletWorkout::getWorkoutData(const QString&, const QString&)
{
    return kUnknown;
}
QString QuilletWorkout::getSplit(Split*, const QString&)
{
    return kUnknown;
}
QString QuilletWorkout::getInterval(FixedIntervalData*, const QString&)
{
    return kUnknown;
}
QString QuilletWorkout::getInterval(VariableIntervalData*, const QString&, const QString&)
{
    return kUnknown;
}
unsigned int QuilletWorkout::pace()
{
    return 0;
}
unsigned int QuilletWorkout::cals()
{
    return 0;
}
unsigned int QuilletWorkout::watts()
{
    return 0;
}
unsigned int QuilletWorkout::getWorkoutCalories()
{
    return 0;
}
unsigned int QuilletWorkout::getWorkoutWattMin()
{
    return 0;
}
unsigned int QuilletWorkout::getWorkoutAvgDragFactor()
{
    return 0;
}
unsigned char QuilletWorkout::getWorkoutAvgHeartRate()
{
    return 0;
}
unsigned char QuilletWorkout::splitCount()
{
    return 0;
}
unsigned char QuilletWorkout::intervalCount()
{
    return 0;
}
unsigned int QuilletWorkout::getWorkoutSize()
{
    return 0;
}
unsigned char QuilletWorkout::strokeRate()
{
    return 0;
}
QString QuilletWorkout::paceString()
{
    return kUnknown;
}
QString QuilletWorkout::calsString()
{
    return kUnknown;
}
QString QuilletWorkout::wattsString()
{
    return kUnknown;
}
QString QuilletWorkout::strokeRateString()
{
    return kUnknown;
}
QString QuilletWorkout::heartRateString()
{
    return kUnknown;
}
unsigned char QuilletWorkout::heartRate()
{
    return 0;
}
void QuilletWorkout::setWorkTime(unsigned int) {}
void QuilletWorkout::setWorkDistance(unsigned int) {}
void QuilletWorkout::setRestDistance(unsigned int) {}
void QuilletWorkout::setRestTime(unsigned int) {}

// Packs the fields into a card header and returns the offset just past it; a null header writes
// nothing and returns the offset as given.
unsigned int QuilletWorkout::getLogHeader(LOGMAP_LOGHEADER_STRUCT_T* header, unsigned int offset)
{
    if (!header)
        return offset;
    unsigned char id = logId;
    if (deleted)
        id |= 0x40;
    if (!uploaded)
        id |= 0x80;
    // Example: logId 3, deleted and not uploaded gives 3 | 0x40 | 0x80 = 0xC3.
    header->identifier = id;
    header->workoutType = workoutType;
    header->date = getWorkoutDate(dateTime);
    header->time = getWorkoutTime(dateTime);
    // userNumber 3 with userWordLow 0x12 gives 0x3012; the cast keeps only 16 bits.
    header->userWord = static_cast<UINT16_T>((userNumber << 12) | userWordLow);
    // The written header never links to a following record.
    header->link = CardLayouts::kNoRecord;
    return offset + CardLayouts::kCardLogHeaderSize;
}

unsigned int QuilletWorkout::getLogHeader(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* header, unsigned int offset)
{
    if (!header)
        return offset;
    // The id byte goes back exactly as read, not rebuilt from logId.
    header->identifier = rawIdByte;
    header->workoutType = workoutType;
    header->machineType = machineType;
    // Only the low three bits of userNumber are written, bit 3 comes from multiMachine and bit 4
    // from verified; user 5, multi-machine and verified give 5 | 8 | 16 = 0x1D.
    header->userByte =
        static_cast<UINT8_T>((userNumber & 7) | (multiMachine ? 0x08 : 0) | (verified ? 0x10 : 0));
    header->headerWord = headerWord4;
    header->date = getWorkoutDate(dateTime);
    header->time = getWorkoutTime(dateTime);
    // Only the low byte of the user word is kept, so its high byte is written as zero.
    header->userWord = userWordLow;
    header->previous = CardLayouts::kNoRecord;
    return offset + CardLayouts::kKelm5LogHeaderSize;
}

unsigned short QuilletWorkout::getWorkoutDate(const QDateTime& dt)
{
    return CardLayouts::packDate(dt.date());
}

unsigned short QuilletWorkout::getWorkoutTime(const QDateTime& dt)
{
    return CardLayouts::packTime(dt.time());
}

QDateTime QuilletWorkout::setWorkoutDateTime(unsigned short date, unsigned short time)
{
    return CardLayouts::unpackDateTime(date, time);
}

// Tests run in order and the last return catches every code not listed, code 0 included; both 0x08
// and 0x40 map to "dynamic" and any code 0x10 to 0x1F to "slides".
QString QuilletWorkout::getMachineTypeStringFromType(unsigned char code)
{
    if (code == 0x80 || code == 0x8F)
        return QStringLiteral("nordane");
    if (code == 0xC0)
        return QStringLiteral("bike");
    if (code == 0xC1)
        return QStringLiteral("bike_arms");
    if (code == 0xC2 || code == 0xCF)
        return QStringLiteral("bike");
    if (code == 0x40)
        return QStringLiteral("dynamic");
    if (code >= 0x10 && code <= 0x1F)
        return QStringLiteral("slides");
    if (code == 0xE0 || code == 0xE1 || code == 0xE2)
        return QStringLiteral("multierg");
    if (code == 0x08)
        return QStringLiteral("dynamic");
    return QStringLiteral("rower");
}

// Types not listed, such as 9 and 13 to 15, give "Undefined Workout Type".
QString QuilletWorkout::getWorkoutTypeText(unsigned char type)
{
    switch (type) {
    case 0:
        return QStringLiteral("Just Row No Splits");
    case 1:
        return QStringLiteral("Just Row Splits");
    case 2:
        return QStringLiteral("Fixed Distance No Splits");
    case 3:
        return QStringLiteral("Fixed Distance Splits");
    case 4:
        return QStringLiteral("Fixed Time No Splits");
    case 5:
        return QStringLiteral("Fixed Time Splits");
    case 6:
        return QStringLiteral("Fixed Time Interval");
    case 7:
        return QStringLiteral("Fixed Distance Interval");
    case 8:
        return QStringLiteral("Variable Interval");
    case 10:
        return QStringLiteral("Fixed Calorie");
    case 11:
        return QStringLiteral("Fixed Watt Minutes");
    case 12:
        return QStringLiteral("Fixed Calorie Interval");
    default:
        return QStringLiteral("Undefined Workout Type");
    }
}

QString QuilletWorkout::getWorkoutType() const
{
    return getWorkoutTypeText(workoutType);
}

// Truncation toward zero of a non-negative value, saturating instead of overflowing when a tiny
// pace factor from damaged records makes a figure huge.
static unsigned int truncU(double v)
{
    // The negated test also sends NaN to 0, since every comparison with NaN is false.
    if (!(v > 0))
        return 0;
    // Saturating keeps the later cast defined, as converting a double above the unsigned range is
    // undefined behaviour.
    if (v >= static_cast<double>(std::numeric_limits<unsigned int>::max()))
        return std::numeric_limits<unsigned int>::max();
    return static_cast<unsigned int>(v);
}

static double paceFactor(unsigned int time, unsigned int distance)
{
    // Seconds per metre: 4200 tenths over 2000 m gives 420 / 2000 = 0.21; callers reject distance
    // 0 before calling.
    return static_cast<double>(time) / 10.0 / static_cast<double>(distance);
}

static unsigned int paceOf(unsigned int time, unsigned int distance, float basis)
{
    if (distance == 0)
        return 0;
    // Tenths per basis distance: 4200 tenths over 2000 m with basis 500 gives 1050, shown as
    // 1:45.0.
    const float value = static_cast<float>(time) / static_cast<float>(distance) * basis;
    return truncU(value);
}

static unsigned int wattsOf(unsigned int time, unsigned int distance, bool bike)
{
    if (distance == 0)
        return 0;
    double p = paceFactor(time, distance);
    // Doubling the factor makes bike figures an eighth of rower ones for the same time and
    // distance.
    if (bike)
        p = p + p;
    // The factor is zero only when time is zero, and the check keeps the cube out of a division by
    // zero.
    if (p == 0)
        return 0;
    // With p = 0.21, p cubed is 0.009261 and 2.8 divided by it is about 302.3, so adding 0.5 and
    // truncating gives 302; a bike with p = 0.42 gives about 37.8, so 38.
    const float w = static_cast<float>(2.8 / (p * p * p));
    return truncU(w + 0.5f);
}

static unsigned int calsPerHrOf(unsigned int time, unsigned int distance, bool bike)
{
    if (distance == 0)
        return 0;
    double p = paceFactor(time, distance);
    if (bike)
        p = p + p;
    // Zero time returns the 300 baseline that the formula adds to every result.
    if (p == 0)
        return 300;
    // Watts times 3.4416 plus 300: about 302.3 watts gives roughly 1340 per hour after truncation.
    return truncU(static_cast<float>(2.8 / (p * p * p) * 3.4416 + 300.0));
}

static unsigned int caloriesOf(unsigned int time, unsigned int distance, bool bike)
{
    if (distance == 0)
        return 0;
    double p = paceFactor(time, distance);
    if (bike)
        p = p + p;
    if (p == 0)
        return 0;
    // The rate per hour times hours, with 36000 tenths to an hour: 4200 tenths at about 1340.6 per
    // hour gives about 156.
    return truncU((2.8 / (p * p * p) * 3.4416 + 300.0) * static_cast<double>(time) / 36000.0);
}

static unsigned int wattMinOf(unsigned int time, unsigned int distance, bool bike)
{
    if (distance == 0)
        return 0;
    double p = paceFactor(time, distance);
    if (bike)
        p = p + p;
    if (p == 0)
        return 0;
    // Works out the same 2.8 / p cubed as wattsOf, but rounds in double without passing through
    // float, so the two can differ in the last unit.
    return truncU(2.8 / (p * p * p) + 0.5);
}

unsigned int QuilletWorkout::calc500mPace(unsigned int t, unsigned int d)
{
    return paceOf(t, d, 500.0f);
}
unsigned int QuilletWorkout::calc1000mPace(unsigned int t, unsigned int d)
{
    return paceOf(t, d, 1000.0f);
}
unsigned int QuilletWorkout::calcWatts(unsigned int t, unsigned int d)
{
    return wattsOf(t, d, false);
}
unsigned int QuilletWorkout::calcBikeWatts(unsigned int t, unsigned int d)
{
    return wattsOf(t, d, true);
}
unsigned int QuilletWorkout::calcCalsPerHr(unsigned int t, unsigned int d)
{
    return calsPerHrOf(t, d, false);
}
unsigned int QuilletWorkout::calcBikeCalsPerHr(unsigned int t, unsigned int d)
{
    return calsPerHrOf(t, d, true);
}
unsigned int QuilletWorkout::caloriesFromTimeDistance(unsigned int t, unsigned int d)
{
    return caloriesOf(t, d, false);
}
unsigned int QuilletWorkout::caloriesFromTimeDistanceBike(unsigned int t, unsigned int d)
{
    return caloriesOf(t, d, true);
}
unsigned int QuilletWorkout::wattMinFromTimeDistance(unsigned int t, unsigned int d)
{
    return wattMinOf(t, d, false);
}
unsigned int QuilletWorkout::wattMinFromTimeDistanceBike(unsigned int t, unsigned int d)
{
    return wattMinOf(t, d, true);
}

QString QuilletWorkout::calc500mPaceToString(unsigned int t, unsigned int d)
{
    // The pace in tenths is formatted as a time string by QuilletWorkoutTime.
    return QuilletWorkoutTime(calc500mPace(t, d)).getWorkTimeString();
}
QString QuilletWorkout::calc1000mPaceToString(unsigned int t, unsigned int d)
{
    return QuilletWorkoutTime(calc1000mPace(t, d)).getWorkTimeString();
}
QString QuilletWorkout::calcWattsToString(unsigned int t, unsigned int d)
{
    return QString::number(calcWatts(t, d));
}
QString QuilletWorkout::calcBikeWattsToString(unsigned int t, unsigned int d)
{
    return QString::number(calcBikeWatts(t, d));
}
QString QuilletWorkout::calcCalsPerHrToString(unsigned int t, unsigned int d)
{
    return QString::number(calcCalsPerHr(t, d));
}
QString QuilletWorkout::calcBikeCalsPerHrToString(unsigned int t, unsigned int d)
{
    return QString::number(calcBikeCalsPerHr(t, d));
}

unsigned int QuilletWorkout::getDisplayValue(float value, unsigned char mode)
{
    // Bits 2 and 3 of mode choose scaling by ten, and bits 0 and 1 choose truncation (0), a
    // half-unit add (1) or a near-unit add (2 or 3).
    const unsigned rounding = mode & 3;
    // Scaled example: 12.34 with mode 4 becomes 123.4 and truncates to 123.
    if ((mode & 12) != 0) {
        value = value * 10.0f;
        if (rounding == 1)
            value = value + 5.0f;
        else if (rounding >= 2)
            value = value + 9.9f;
    } else {
        // Unscaled example: 12.5 with mode 1 becomes 13.0 and gives 13; with mode 2 it becomes
        // 13.49 and also gives 13.
        if (rounding == 1)
            value = value + 0.5f;
        else if (rounding >= 2)
            value = value + 0.99f;
    }
    return truncU(value);
}

bool QuilletWorkout::isBikeMachine(unsigned char code)
{
    // Code 0xC1, named "bike_arms" for display, also counts as a bike here.
    return code == 0xC0 || code == 0xC1 || code == 0xC2 || code == 0xCF;
}

QString QuilletWorkout::csvField(const QString& text, const QString& separator)
{
    // A field needs quotes if it holds the separator, a double quote or a line break; an empty
    // separator is never tested for, since every string contains the empty string.
    const bool needsQuotes = (!separator.isEmpty() && text.contains(separator)) ||
                             text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')) ||
                             text.contains(QLatin1Char('\r'));
    if (!needsQuotes)
        return text;
    QString quoted = text;
    // Inner quotes are doubled, so a"b comes out as "a""b".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString QuilletWorkout::joinFields(const QStringList& fields, const QString& separator)
{
    QString line;
    for (int i = 0; i < fields.size(); ++i) {
        // Separators go only between fields, so an empty list gives an empty line.
        if (i)
            line += separator;
        line += csvField(fields.at(i), separator);
    }
    return line;
}

QString QuilletWorkout::dateText() const
{
    // ISO format gives yyyy-MM-dd.
    return dateTime.date().toString(Qt::ISODate);
}

QString QuilletWorkout::timeOfDayText() const
{
    return dateTime.time().toString(QStringLiteral("hh:mm"));
}

QString QuilletWorkout::tq(const char* text, const char* comment)
{
    // Every string is looked up under the "Quillet" translation context.
    return QCoreApplication::translate("Quillet", text, comment);
}

unsigned char* QuilletWorkout::growStorage(LogBookFileStore* image, unsigned int size)
{
    if (!image)
        return nullptr;
    // Storage only grows, never shrinks, and the pointer returned is the start of the buffer, not
    // position size.
    if (static_cast<unsigned int>(image->logDataStorage.size()) < size)
        image->logDataStorage.resize(static_cast<qsizetype>(size));
    return reinterpret_cast<unsigned char*>(image->logDataStorage.data());
}

unsigned char* QuilletWorkout::cardSpace(CardImageStore* image, unsigned int offset, unsigned int size)
{
    if (!image)
        return nullptr;
    // The sum is done in 64 bits so that an offset near the top of the unsigned range cannot wrap
    // round and pass the check.
    const quint64 end = static_cast<quint64>(offset) + size;
    if (end > static_cast<quint64>(image->cardBytes.size()))
        return nullptr;
    // The pointer is the start of the card bytes, so callers must add the offset themselves.
    return reinterpret_cast<unsigned char*>(image->cardBytes.data());
}
