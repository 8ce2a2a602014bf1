/*
 * Builds the JSON object of one logged workout for either the bulk upload or the local logbook
 * file, and converts logbook identifiers to and from JSON numbers. workoutObject writes the
 * summary members, then picks the element layout from the workout type code and hands the workout
 * to one of three element builders. Each builder reaches its concrete workout class by
 * dynamic_cast and returns an empty array when the cast fails. The Writer value is passed down so
 * each step can add or drop the members only one form keeps. The metadata object is built
 * separately by metadata() and passed in whole, so it can be built once and reused for many
 * workouts.
 */
#include "workoutjson.h"

#include "quilletfixedintervalworkout.h"
#include "quilletfixedworkout.h"
#include "quilletvariableintervalworkout.h"

#include <QJsonArray>
#include <QSettings>
#include <QSysInfo>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace {

// The three element layouts; each is read from a different concrete workout class.
enum class Kind
{
    Splits,
    FixedIntervals,
    VariableIntervals,
};

// The kind follows the type code alone: a fetched workout may keep a class its code no longer names.
Kind kindOf(unsigned char workoutType)
{
    if (workoutType == 8 || workoutType == 9)
        return Kind::VariableIntervals;
    if (workoutType == 6 || workoutType == 7 || workoutType == 12)
        return Kind::FixedIntervals;
    return Kind::Splits;
}

// Integer fields of every width, from unsigned char to quint64 sums, are widened to qint64 here so
// they all become JSON numbers.
QJsonValue number(qint64 value)
{
    return QJsonValue(value);
}

bool isBikeCode(unsigned char code)
{
    return code == 0xC0 || code == 0xC1 || code == 0xC2 || code == 0xCF;
}

// The workout's machine name; a workout built without a log header may not have been given
// one yet, and then its machine code names it.
QString machineName(QuilletWorkout* workout)
{
    if (workout->machineTypeString.isEmpty())
        return QuilletWorkout::getMachineTypeStringFromType(workout->machineType);
    return workout->machineTypeString;
}

// The default 0 means a missing key reads back as the text "0", not as an empty string.
QString settingText(QSettings* settings, const char* key)
{
    return settings->value(QLatin1String(key), 0).toString();
}

// The "rest" member is left out when the rest rate is 0; splits always pass 0, so a split never
// carries one.
QJsonObject heartRate(unsigned char ending, unsigned char rest)
{
    QJsonObject object;
    object.insert(QStringLiteral("ending"), number(ending));
    if (rest != 0)
        object.insert(QStringLiteral("rest"), number(rest));
    return object;
}

// Distance, time and (when rowed) stroke rate open every split and interval element.
template <typename Part> QJsonObject startElement(const Part* part)
{
    QJsonObject element;
    element.insert(QStringLiteral("distance"), number(part->distance));
    element.insert(QStringLiteral("time"), number(part->time));
    if (part->strokeRate != 0)
        element.insert(QStringLiteral("stroke_rate"), number(part->strokeRate));
    return element;
}

// Null entries in the split list are skipped rather than written as empty elements.
QJsonArray splitElements(QuilletWorkout* workout)
{
    QJsonArray array;
    auto* fixed = dynamic_cast<QuilletFixedWorkout*>(workout);
    if (!fixed)
        return array;
    for (Split* split : std::as_const(fixed->splits)) {
        if (!split)
            continue;
        QJsonObject element = startElement(split);
        QString type = QStringLiteral("time");
        // Split type 1 gives "distance"; otherwise a workout of type 10 gives "calorie"; anything
        // else gives "time".
        if (split->splitType == 1)
            type = QStringLiteral("distance");
        else if (workout->workoutType == 10)
            type = QStringLiteral("calorie");
        element.insert(QStringLiteral("type"), type);
        element.insert(QStringLiteral("calories_total"), number(split->getSplitCalories()));
        if (split->heartRate != 0)
            element.insert(QStringLiteral("heart_rate"), heartRate(split->heartRate, 0));
        array.append(element);
    }
    return array;
}

QJsonArray fixedIntervalElements(QuilletWorkout* workout)
{
    QJsonArray array;
    auto* fixed = dynamic_cast<QuilletFixedIntervalWorkout*>(workout);
    if (!fixed)
        return array;
    // One rest per interval for the whole workout, held in seconds, written in tenths.
    const qint64 restTenths = qint64(workout->intervalRestTime()) * 10;
    // One type for all intervals, from the workout code: 12 gives "calorie", 7 gives "distance",
    // any other code (6 or an unexpected one) gives "time".
    QString type = QStringLiteral("time");
    if (workout->workoutType == 12)
        type = QStringLiteral("calorie");
    else if (workout->workoutType == 7)
        type = QStringLiteral("distance");
    for (FixedIntervalData* interval : std::as_const(fixed->intervals)) {
        if (!interval)
            continue;
        QJsonObject element = startElement(interval);
        element.insert(QStringLiteral("type"), type);
        element.insert(QStringLiteral("calories_total"), number(interval->getIntervalCalories()));
        element.insert(QStringLiteral("rest_time"), number(restTenths));
        if (interval->heartRate != 0)
            element.insert(QStringLiteral("heart_rate"),
                           heartRate(interval->heartRate, interval->restHeartRate));
        array.append(element);
    }
    return array;
}

QJsonArray variableIntervalElements(QuilletWorkout* workout, WorkoutJson::Writer writer)
{
    QJsonArray array;
    auto* variable = dynamic_cast<QuilletVariableIntervalWorkout*>(workout);
    if (!variable)
        return array;
    for (VariableIntervalData* interval : std::as_const(variable->intervals)) {
        if (!interval)
            continue;
        QJsonObject element = startElement(interval);
        QString type = QStringLiteral("time");
        // Interval type 2 gives "calorie", 0 gives "distance", any other value gives "time".
        if (interval->intervalType == 2)
            type = QStringLiteral("calorie");
        else if (interval->intervalType == 0)
            type = QStringLiteral("distance");
        element.insert(QStringLiteral("type"), type);
        // Store writes every interval's machine with the local logbook's name; Upload writes it
        // only for a multi-machine workout, using the program's own machine name.
        if (writer == WorkoutJson::Writer::Store) {
            element.insert(QStringLiteral("machine"),
                           WorkoutJson::storeMachineNameFromType(interval->machineType));
        } else if (workout->multiMachine) {
            element.insert(QStringLiteral("machine"),
                           QuilletWorkout::getMachineTypeStringFromType(interval->machineType));
        }
        element.insert(QStringLiteral("calories_total"), number(interval->getIntervalCalories()));
        // The interval's rest is held in seconds; every rest in the record is in tenths.
        element.insert(QStringLiteral("rest_time"), number(qint64(interval->restTime()) * 10));
        if (writer == WorkoutJson::Writer::Upload)
            element.insert(QStringLiteral("rest_distance"), number(interval->restDistance));
        if (interval->heartRate != 0)
            element.insert(QStringLiteral("heart_rate"),
                           heartRate(interval->heartRate, interval->restHeartRate));
        array.append(element);
    }
    return array;
}

} // namespace

QString WorkoutJson::workoutNameFromType(unsigned int type)
{
    switch (type) {
    case 2:
        return QStringLiteral("FixedDistanceNoSplits");
    case 3:
        return QStringLiteral("FixedDistanceSplits");
    case 4:
        return QStringLiteral("FixedTimeNoSplits");
    case 5:
        return QStringLiteral("FixedTimeSplits");
    case 6:
        return QStringLiteral("FixedTimeInterval");
    case 7:
        return QStringLiteral("FixedDistanceInterval");
    case 8:
        return QStringLiteral("VariableInterval");
    case 9:
        return QStringLiteral("VariableIntervalUndefinedRest");
    case 10:
        return QStringLiteral("FixedCalorie");
    case 12:
        return QStringLiteral("FixedCalorieInterval");
    default:
        return QStringLiteral("JustRow");
    }
}

QString WorkoutJson::storeMachineNameFromType(unsigned char code)
{
    switch (code) {
    case 0x08:
    case 0x40:
        return QStringLiteral("dynamic");
    case 0x80:
    case 0x8F:
    case 0xE1:
        return QStringLiteral("nordane");
    case 0xC0:
    case 0xC2:
    case 0xCF:
    case 0xE2:
        return QStringLiteral("bike");
    case 0xC1:
        return QStringLiteral("bike_arms");
    default:
        // Codes 0x10 to 0x1F that no case above names map to "slides"; every other unlisted code
        // maps to "rower".
        if (code >= 0x10 && code <= 0x1F)
            return QStringLiteral("slides");
        return QStringLiteral("rower");
    }
}

QString WorkoutJson::clientVersion()
{
    // The 'f' format with 2 decimals fills %1 with "7.14", then %2 takes "0", giving "7.14.0".
    return QStringLiteral("%1.%2").arg(7.14, 0, 'f', 2).arg(QStringLiteral("0"));
}

QJsonObject WorkoutJson::metadata(Writer writer, QSettings* settings)
{
    QJsonObject object;
    if (settings) {
        bool monitorMembers = true;
        bool serialMember = true;
        if (writer == Writer::Upload) {
            // Source 1 gives "source_quillet", 0 gives "source_usb", and any other value,
            // including an unexpected one, gives "source_kelm".
            const uint source = settings->value(QStringLiteral("Upload source"), 0u).toUInt();
            QString other = QStringLiteral("source_kelm");
            if (source == 1)
                other = QStringLiteral("source_quillet");
            else if (source == 0)
                other = QStringLiteral("source_usb");
            object.insert(QStringLiteral("other"), other);
            monitorMembers = other == QLatin1String("source_kelm");
            // A missing serial reads as "0", which is one character long, so the length test above
            // 1 keeps an unset serial out of the upload.
            serialMember =
                monitorMembers && settingText(settings, "Last Kelm serial number connected").size() > 1;
        }
        // For Store both flags stay true, so the monitor and serial members are always written
        // when settings are given.
        if (monitorMembers) {
            object.insert(QStringLiteral("kelm_version"),
                          settingText(settings, "Last Kelm number connected"));
            object.insert(QStringLiteral("firmware_version"),
                          settingText(settings, "Last Kelm firmware version connected"));
        }
        if (serialMember) {
            object.insert(QStringLiteral("serial_number"),
                          settingText(settings, "Last Kelm serial number connected"));
        }
    }
    // These identity members are written even when settings is null.
    object.insert(QStringLiteral("device"), QSysInfo::currentCpuArchitecture());
    object.insert(QStringLiteral("device_os"), QSysInfo::productType());
    object.insert(QStringLiteral("device_os_version"), QSysInfo::productVersion());
    object.insert(QStringLiteral("client_version"), clientVersion());
    return object;
}

QJsonObject WorkoutJson::workoutObject(QuilletWorkout* workout, Writer writer, const QJsonObject& metadata)
{
    QJsonObject object;
    // A null workout yields an empty object, without even the metadata.
    if (!workout)
        return object;

    object.insert(QStringLiteral("metadata"), metadata);
    object.insert(QStringLiteral("workout_type"), workoutNameFromType(workout->workoutType));
    object.insert(QStringLiteral("distance"), number(workout->workDistance()));
    object.insert(QStringLiteral("time"), number(workout->workTime()));
    object.insert(QStringLiteral("date"), workout->dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // Upload gets the system time zone id; Store instead keeps the logbook id, passed through
    // fromIdentifier so ids above 2^63 − 1 still serialize.
    if (writer == Writer::Upload)
        object.insert(QStringLiteral("timezone"), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    else
        object.insert(QStringLiteral("id"), fromIdentifier(workout->logbookId));
    object.insert(QStringLiteral("weight_class"),
                  workout->lightweight ? QStringLiteral("L") : QStringLiteral("H"));
    // The "verified" flag goes only into uploads, and only for a bike machine code or a
    // multi-machine workout.
    if (writer == Writer::Upload && (isBikeCode(workout->machineType) || workout->multiMachine))
        object.insert(QStringLiteral("verified"), workout->verified);
    if (writer == Writer::Upload && workout->multiMachine)
        object.insert(QStringLiteral("type"), QStringLiteral("multierg"));
    else
        object.insert(QStringLiteral("type"), machineName(workout));

    // Calories, average heart rate and drag factor are each left out when 0.
    if (const unsigned int calories = workout->getWorkoutCalories())
        object.insert(QStringLiteral("calories_total"), number(calories));
    if (const unsigned char average = workout->getWorkoutAvgHeartRate()) {
        QJsonObject hr;
        hr.insert(QStringLiteral("average"), number(average));
        object.insert(QStringLiteral("heart_rate"), hr);
    }
    if (const unsigned int drag = workout->getWorkoutAvgDragFactor())
        object.insert(QStringLiteral("drag_factor"), number(drag));

    QJsonObject inner;
    // When the workout's class does not match its type code, the builder's cast fails and returns
    // an empty array. The summary stroke rate and rest members are then left out, but "intervals"
    // or "splits" is still written, as an empty array.
    switch (kindOf(workout->workoutType)) {
    case Kind::VariableIntervals: {
        const QJsonArray elements = variableIntervalElements(workout, writer);
        if (!elements.isEmpty()) {
            object.insert(QStringLiteral("stroke_rate"), number(workout->strokeRate()));
            // restTime() is in tenths of a second for every family.
            object.insert(QStringLiteral("rest_time"), number(workout->restTime()));
            object.insert(QStringLiteral("rest_distance"), number(workout->restDistance()));
        }
        inner.insert(QStringLiteral("intervals"), elements);
        break;
    }
    case Kind::FixedIntervals: {
        const QJsonArray elements = fixedIntervalElements(workout);
        if (!elements.isEmpty()) {
            object.insert(QStringLiteral("stroke_rate"), number(workout->strokeRate()));
            object.insert(QStringLiteral("rest_time"), number(workout->restTime()));
            object.insert(QStringLiteral("rest_distance"), number(workout->restDistance()));
        }
        inner.insert(QStringLiteral("intervals"), elements);
        break;
    }
    case Kind::Splits: {
        const QJsonArray elements = splitElements(workout);
        if (!elements.isEmpty())
            object.insert(QStringLiteral("stroke_rate"), number(workout->strokeRate()));
        inner.insert(QStringLiteral("splits"), elements);
        break;
    }
    }
    object.insert(QStringLiteral("workout"), inner);
    return object;
}

quint64 WorkoutJson::toIdentifier(const QJsonValue& value)
{
    // Strings, booleans, null and undefined all give 0.
    if (!value.isDouble())
        return 0;
    // Whole numbers come back exactly as 64-bit integers; others through the double.
    const qint64 whole = value.toInteger(-1);
    // toInteger returns its default unless the number is whole and fits qint64, so two different
    // defaults agreeing means the value was exact. For example, 5.0 gives 5 both times and is
    // returned; 2.5 gives −1 and then −2, so it falls through to the floor below and becomes 2.
    if (whole >= 0 && value.toInteger(-2) == whole)
        return quint64(whole);
    const double d = std::floor(value.toDouble());
    // The negated comparison also rejects NaN. Negative values give 0, and so does 2^64 or more,
    // which cannot fit quint64.
    if (!(d >= 0.0) || d >= 18446744073709551616.0)
        return 0;
    return quint64(d);
}

QJsonValue WorkoutJson::fromIdentifier(quint64 id)
{
    // Above 2^63 − 1 the id goes out as a double, which holds only 53 significant bits; for
    // example 2^63 + 1 becomes 2^63.
    if (id > quint64(std::numeric_limits<qint64>::max()))
        return QJsonValue(double(id));
    return QJsonValue(qint64(id));
}
