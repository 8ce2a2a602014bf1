#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class QSettings;
class QuilletWorkout;

// The JSON object of one logged workout, as the online logbook's bulk upload sends it and as the
// local logbook file keeps it. The two forms share every member except those the writer names.
namespace WorkoutJson {

enum class Writer
{
    Upload, // the bulk upload: "timezone", "verified" for bike and multi-machine work, "rest_distance" per
            // interval
    Store,  // the local logbook: "id", every interval with its "machine"
};

// The name the online logbook gives a workout type code ("JustRow" for 0, 1, 11 and unknown codes).
QString workoutNameFromType(unsigned int type);
// The local logbook's name of an interval's machine code (0xE0 to 0xE2 name the machine of the
// interval itself, not the mixed workout).
QString storeMachineNameFromType(unsigned char code);
// How the program names its version to the online logbook: "7.14.0".
QString clientVersion();

// The "metadata" object: the source of the results and the last monitor from the settings (the
// members that come from settings are left out without settings), and this computer's identity.
QJsonObject metadata(Writer writer, QSettings* settings);

// The workout's object with the metadata given; an empty object for a null workout.
QJsonObject workoutObject(QuilletWorkout* workout, Writer writer, const QJsonObject& metadata);

// A JSON number as an unsigned 64-bit identifier, any fraction dropped; 0 when it is not a
// non-negative number. Whole numbers are taken exactly up to 2^63.
quint64 toIdentifier(const QJsonValue& value);
// An identifier as a JSON number, exact for every value up to 2^63.
QJsonValue fromIdentifier(quint64 id);

} // namespace WorkoutJson
