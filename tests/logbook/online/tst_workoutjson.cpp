// The workout JSON record of the bulk upload and of the local logbook: every family against a
// schema written from the record's tables (checked by Python's jsonschema), and the values that
// follow from the tables alone.

#include "jsoncheck.h"
#include "logbookstorejson.h"
#include "onlinelogbookoauth2json.h"
#include "workoutfixtures.h"
#include "workoutjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace WorkoutFixtures;

namespace {

// A member by a path of keys and indices ("workout/intervals/0/rest_time"); undefined when absent.
QJsonValue member(const QJsonObject& object, const QString& path)
{
    // Walks the path one part at a time. A part that parses as an integer indexes an array, and
    // any other part names an object key. Landing on the wrong kind of value, an index at or past
    // the end, or a missing key stops the walk with Undefined. For example,
    // "workout/intervals/7/rest_time" needs at least 8 intervals.
    QJsonValue v = object;
    for (const QString& part : path.split(QLatin1Char('/'))) {
        bool isIndex = false;
        const int index = part.toInt(&isIndex);
        if (isIndex) {
            if (!v.isArray() || index >= v.toArray().size())
                return QJsonValue(QJsonValue::Undefined);
            v = v.toArray().at(index);
        } else {
            if (!v.isObject() || !v.toObject().contains(part))
                return QJsonValue(QJsonValue::Undefined);
            v = v.toObject().value(part);
        }
    }
    return v;
}

QString text(const QJsonValue& v)
{
    if (v.isUndefined())
        return QStringLiteral("absent");
    // A bare scalar cannot be a QJsonDocument, so the value is wrapped in a one-element array,
    // written compact, and its brackets are cut off. The string time becomes "\"time\"", 600 stays
    // "600", and an empty array gives "[]", the forms used by the expected column in values_data.
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// The fixtures every case draws from, by name.
QuilletWorkout* fixture(const QString& name)
{
    // 12 rest units of 5 s give 60 s, which is 600 tenths per interval, and 4800 tenths is 8 ×
    // 600. Type 6 is the code typeAndMachineNames maps to "FixedTimeInterval", which matches the
    // "time" kind expected of its intervals.
    if (name == "fixedIntervals") // 8 intervals, one minute rest each, 8 minutes in all
        return fixedIntervals(at(0), 8, 12, 4800, 6);
    if (name == "variable") // rests of 8 x 60 s = 8 minutes
        return variableIntervals(at(1), 8, 12);
    // 18 units × 5 s = 90 s, which values_data expects as 900 tenths.
    if (name == "variable90") // one interval with a 90 s rest
        return variableIntervals(at(2), 1, 18);
    if (name == "multi") {
        // Two intervals on machine code 0xE1 with multiMachine set. The upload writer reports the
        // type as "multierg", while the store writer reports the overwritten machine string
        // "rower".
        auto* w = variableIntervals(at(3), 2, 6, 0xE1, true);
        w->machineTypeString = QStringLiteral("rower");
        return w;
    }
    if (name == "bike") {
        auto* w = splitsWorkout(at(4), 10000, 18000, 2);
        w->machineType = 0xC0;
        w->machineTypeString = QStringLiteral("bike");
        w->verified = true;
        return w;
    }
    if (name == "type11")
        return splitsWorkout(at(5), 1234, 3000, 0, 11);
    if (name == "calorie") {
        // Type 10 maps to "FixedCalorie". Split type 0 here is expected as a "calorie" split,
        // while the same split type under timeSplits (type 5) is expected as "time", so the kind
        // of a type-0 split follows the workout type.
        auto* w = splitsWorkout(at(6), 2000, 4000, 1, 10);
        w->splits.first()->splitType = 0;
        return w;
    }
    if (name == "timeSplits") {
        auto* w = splitsWorkout(at(7), 2000, 4000, 1, 5);
        w->splits.first()->splitType = 0;
        return w;
    }
    if (name == "bigId") {
        auto* w = splitsWorkout(at(8), 2000, 4000, 1);
        // 3000000000 is above 2^31 − 1. The store writer must keep it whole ("id beyond 2^31"),
        // while the upload writer leaves id out.
        w->logbookId = 3000000000ull;
        w->lightweight = true;
        return w;
    }
    // at(9) is 2024-05-01 06:09:00, the upload date values_data expects. Its first split has heart
    // rate 0 and the rest have 150, which backs the absent and 150 heart-rate rows.
    return splitsWorkout(at(9), 2000, 4200, 4); // "rower"
}

} // namespace

class TestWorkoutJson : public QObject
{
    Q_OBJECT

private slots:
    // These names fix where a default-constructed QSettings reads and writes, so init(), both
    // writers and metadataBySource all share one settings store.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Velmarix"));
        QCoreApplication::setApplicationName(QStringLiteral("Zurevid"));
    }

    void init()
    {
        // Runs before every test function and every data row. Clearing then seeding means each
        // case starts from source 2, Kelm number 5, firmware 212 and serial "0", the values the
        // metadata expectations name.
        QSettings s;
        s.clear();
        s.setValue(QStringLiteral("Upload source"), 2u);
        s.setValue(QStringLiteral("Last Kelm number connected"), 5);
        s.setValue(QStringLiteral("Last Kelm firmware version connected"), 212);
        s.setValue(QStringLiteral("Last Kelm serial number connected"), QStringLiteral("0"));
    }

    // Both writers over every family, checked by the schemas.
    void everyFamilyValidates()
    {
        QList<QuilletWorkout*> list;
        for (const char* name : {"fixedIntervals", "variable", "variable90", "multi", "bike", "type11",
                                 "calorie", "timeSplits", "bigId", "rower"})
            list.append(fixture(QString::fromLatin1(name)));
        // A fixed-interval workout with no intervals and no rest, type 12. An empty record must
        // still pass both schemas and still count as one upload entry.
        QuilletWorkout* empty = fixedIntervals(at(20), 0, 0, 0, 12);
        list.append(empty);

        OnlineLogbookOAuth2JSON client(nullptr, QCoreApplication::organizationName(),
                                       QCoreApplication::applicationName(), QStringLiteral("127.0.0.1:1"));
        const QByteArray body = client.packWorkoutsForUpload(list);
        QTemporaryDir dir;
        QFile bodyFile(dir.filePath(QStringLiteral("body.json")));
        QVERIFY(bodyFile.open(QIODevice::WriteOnly));
        bodyFile.write(body);
        bodyFile.close();
        // An empty result means the checker reported no faults; any text it returns shows up as
        // the QCOMPARE mismatch.
        QCOMPARE(JsonCheck::faults(QStringLiteral("upload.schema.json"), bodyFile.fileName(), "--compact"),
                 QString());
        // One array element per workout: 11 here, the empty workout included.
        QCOMPARE(QJsonDocument::fromJson(body).array().size(), list.size());

        logbookStoreJSON store(nullptr, QCoreApplication::organizationName(),
                               QCoreApplication::applicationName());
        QJsonArray entries;
        for (QuilletWorkout* w : list)
            entries.append(store.jsonFromWorkout(w));
        QFile storeFile(dir.filePath(QStringLiteral("store.json")));
        QVERIFY(storeFile.open(QIODevice::WriteOnly));
        // The entries are nested under "777" and then "workouts", the shape the logbookfile schema
        // is checked against.
        storeFile.write(QJsonDocument(QJsonObject{{"777", QJsonObject{{"workouts", entries}}}}).toJson());
        storeFile.close();
        QCOMPARE(
            JsonCheck::faults(QStringLiteral("logbookfile.schema.json"), storeFile.fileName(), "--indented"),
            QString());
        // A null workout yields an empty object rather than any record.
        QVERIFY(store.jsonFromWorkout(nullptr).isEmpty());
        // The fixture builders allocate with new, so the test deletes the workouts itself.
        qDeleteAll(list);
    }

    void values_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");

        // Every rest is in tenths of a second, whatever unit the family holds it in.
        QTest::newRow("fixed interval rest each")
            << "fixedIntervals" << true << "workout/intervals/7/rest_time"
            << "600";
        // The upload's top-level rest_time is the workout total in tenths: 8 × 600 = 4800.
        QTest::newRow("fixed interval rest total") << "fixedIntervals" << true << "rest_time"
                                                   << "4800";
        // The store writer gives the same 4800 for the variable family. The fixture sums that
        // total as restTime() × 10 over 8 intervals.
        QTest::newRow("variable rest total") << "variable" << false << "rest_time"
                                             << "4800";
        QTest::newRow("variable rest 90 s") << "variable90" << true << "workout/intervals/0/rest_time"
                                            << "900";
        QTest::newRow("fixed interval kind") << "fixedIntervals" << true << "workout/intervals/0/type"
                                             << "\"time\"";
        // The fixture gives rest heart rate 120 only to odd indices. Interval 0 holds 0, and a
        // zero yields no member, while interval 1 yields 120.
        QTest::newRow("fixed heart rest absent")
            << "fixedIntervals" << true << "workout/intervals/0/heart_rate/rest"
            << "absent";
        QTest::newRow("fixed heart rest") << "fixedIntervals" << true << "workout/intervals/1/heart_rate/rest"
                                          << "120";
        QTest::newRow("variable kinds") << "variable" << true << "workout/intervals/2/type"
                                        << "\"calorie\"";
        QTest::newRow("variable distance kind") << "variable" << true << "workout/intervals/0/type"
                                                << "\"distance\"";
        // With multiMachine false, the upload writer omits the per-interval machine and the store
        // writer names it.
        QTest::newRow("one machine: no machine uploaded")
            << "variable" << true << "workout/intervals/0/machine"
            << "absent";
        QTest::newRow("one machine: store names it") << "variable" << false << "workout/intervals/0/machine"
                                                     << "\"rower\"";
        QTest::newRow("rest distance upload only")
            << "variable" << false << "workout/intervals/0/rest_distance"
            << "absent";
        QTest::newRow("multi type uploaded") << "multi" << true << "type"
                                             << "\"multierg\"";
        QTest::newRow("multi type stored") << "multi" << false << "type"
                                           << "\"rower\"";
        QTest::newRow("multi verified uploaded") << "multi" << true << "verified"
                                                 << "false";
        QTest::newRow("multi verified not stored") << "multi" << false << "verified"
                                                   << "absent";
        // The same interval machine code 0xE1 is written differently by the two writers.
        QTest::newRow("0xE1 uploaded") << "multi" << true << "workout/intervals/1/machine"
                                       << "\"multierg\"";
        QTest::newRow("0xE1 stored") << "multi" << false << "workout/intervals/1/machine"
                                     << "\"nordane\"";
        QTest::newRow("bike verified") << "bike" << true << "verified"
                                       << "true";
        QTest::newRow("rower not verified") << "rower" << true << "verified"
                                            << "absent";
        // Code 11 is one of the codes typeAndMachineNames maps to "JustRow".
        QTest::newRow("type 11") << "type11" << true << "workout_type"
                                 << "\"JustRow\"";
        QTest::newRow("empty splits kept") << "type11" << true << "workout/splits"
                                           << "[]";
        // With zero splits, the splits array is still written as [] but stroke_rate is left out.
        QTest::newRow("no stroke rate without splits") << "type11" << true << "stroke_rate"
                                                       << "absent";
        QTest::newRow("distance split") << "rower" << true << "workout/splits/0/type"
                                        << "\"distance\"";
        QTest::newRow("calorie split") << "calorie" << true << "workout/splits/0/type"
                                       << "\"calorie\"";
        QTest::newRow("time split") << "timeSplits" << true << "workout/splits/0/type"
                                    << "\"time\"";
        QTest::newRow("split heart rate absent") << "rower" << true << "workout/splits/0/heart_rate"
                                                 << "absent";
        QTest::newRow("split heart rate") << "rower" << true << "workout/splits/1/heart_rate/ending"
                                          << "150";
        QTest::newRow("date") << "rower" << true << "date"
                              << "\"2024-05-01 06:09:00\"";
        QTest::newRow("timezone upload only") << "rower" << false << "timezone"
                                              << "absent";
        QTest::newRow("id stored") << "rower" << false << "id"
                                   << "0";
        // The upload writer omits id even when the workout holds one.
        QTest::newRow("id upload absent") << "bigId" << true << "id"
                                          << "absent";
        // Identifiers of 2^31 and above keep their value.
        QTest::newRow("id beyond 2^31") << "bigId" << false << "id"
                                        << "3000000000";
        QTest::newRow("lightweight") << "bigId" << true << "weight_class"
                                     << "\"L\"";
        QTest::newRow("heavyweight") << "rower" << true << "weight_class"
                                     << "\"H\"";
        QTest::newRow("client version") << "rower" << true << "metadata/client_version"
                                        << "\"7.14.0\"";
    }

    void values()
    {
        QFETCH(QString, fixtureName);
        QFETCH(bool, upload);
        QFETCH(QString, path);
        QFETCH(QString, expected);

        QuilletWorkout* w = fixture(fixtureName);
        // One fixture goes through either writer, and the writer also decides which members
        // metadata builds from the settings that init() seeded.
        const auto writer = upload ? WorkoutJson::Writer::Upload : WorkoutJson::Writer::Store;
        QSettings settings;
        const QJsonObject object =
            WorkoutJson::workoutObject(w, writer, WorkoutJson::metadata(writer, &settings));
        QCOMPARE(text(member(object, path)), expected);
        delete w;
    }

    void metadataBySource_data()
    {
        QTest::addColumn<uint>("source");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QString>("expected"); // the members in key order, with values of interest

        // Source 1 and source 0 write only their "other" value in upload metadata; firmware, Kelm
        // number and serial appear only for source 2.
        QTest::newRow("card") << 1u << "S1234" << true << "other=source_quillet";
        QTest::newRow("flash drive") << 0u << "S1234" << true << "other=source_usb";
        // A serial of "0" is left out of upload metadata, while "S1234" is written as
        // serial_number.
        QTest::newRow("monitor, no serial")
            << 2u << "0" << true << "firmware_version=212 kelm_version=5 other=source_kelm";
        QTest::newRow("monitor with serial")
            << 2u << "S1234" << true
            << "firmware_version=212 kelm_version=5 other=source_kelm serial_number=S1234";
        // The store writer keeps firmware, Kelm number and serial even for source 1 with serial
        // "0", and writes no "other" member.
        QTest::newRow("store, any source")
            << 1u << "0" << false << "firmware_version=212 kelm_version=5 serial_number=0";
    }

    void metadataBySource()
    {
        QFETCH(uint, source);
        QFETCH(QString, serial);
        QFETCH(bool, upload);
        QFETCH(QString, expected);

        QSettings settings;
        settings.setValue(QStringLiteral("Upload source"), source);
        settings.setValue(QStringLiteral("Last Kelm serial number connected"), serial);
        const QJsonObject m = WorkoutJson::metadata(
            upload ? WorkoutJson::Writer::Upload : WorkoutJson::Writer::Store, &settings);
        QStringList shown;
        // The device* and client_version members are skipped in the comparison, and only device_os
        // is required below. QJsonObject iterates in key order, so the joined string is
        // deterministic.
        for (auto it = m.begin(); it != m.end(); ++it) {
            if (!it.key().startsWith(QLatin1String("device")) && it.key() != QLatin1String("client_version"))
                shown << it.key() + QLatin1Char('=') + it.value().toString();
        }
        QCOMPARE(shown.join(QLatin1Char(' ')), expected);
        QVERIFY(m.contains(QStringLiteral("device_os")));
        // Without settings, nothing that comes from them.
        QCOMPARE(WorkoutJson::metadata(WorkoutJson::Writer::Store, nullptr).keys(),
                 QStringList({"client_version", "device", "device_os", "device_os_version"}));
    }

    void typeAndMachineNames()
    {
        // The index is the type code. Codes 0, 1, 11 and 13 all map to "JustRow", and 14 codes are
        // checked in all.
        const QStringList names{"JustRow",
                                "JustRow",
                                "FixedDistanceNoSplits",
                                "FixedDistanceSplits",
                                "FixedTimeNoSplits",
                                "FixedTimeSplits",
                                "FixedTimeInterval",
                                "FixedDistanceInterval",
                                "VariableInterval",
                                "VariableIntervalUndefinedRest",
                                "FixedCalorie",
                                "JustRow",
                                "FixedCalorieInterval",
                                "JustRow"};
        for (int code = 0; code < names.size(); ++code)
            QCOMPARE(logbookStoreJSON::getWorkoutNameFromType(code), names.at(code));
        // These are the machine codes and names the store writer uses. 0x42 is also asserted to
        // give "rower".
        QCOMPARE(logbookStoreJSON::getMachineTypeStringFromType(0xE0), QStringLiteral("rower"));
        QCOMPARE(logbookStoreJSON::getMachineTypeStringFromType(0xE2), QStringLiteral("bike"));
        QCOMPARE(logbookStoreJSON::getMachineTypeStringFromType(0x1A), QStringLiteral("slides"));
        QCOMPARE(logbookStoreJSON::getMachineTypeStringFromType(0x8F), QStringLiteral("nordane"));
        QCOMPARE(logbookStoreJSON::getMachineTypeStringFromType(0x42), QStringLiteral("rower"));
    }
};

QTEST_MAIN(TestWorkoutJson)
#include "tst_workoutjson.moc"
