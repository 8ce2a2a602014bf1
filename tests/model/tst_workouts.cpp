// Workout families, user information and custom workouts against the worked cases.

#include "imagestore.h"
#include "logbook.h"
#include "quillet.h"
#include "quilletfixedintervalworkout.h"
#include "quilletfixedworkout.h"
#include "quilletvariableintervalworkout.h"

#include <QtTest>
#include <cstring>

namespace {

// Checks the Quillet workout model with Qt Test by building header and record structs field by
// field, passing them to the workout constructors, then calling addSplit or addInterval and
// comparing the derived totals, averages, names, strings and written-back bytes with expected
// values. The helpers in the anonymous namespace fill the structs with fixed field values, so each
// slot sets only the fields it cares about. Data-driven slots pair a _data method, which declares
// columns and rows, with a body that reads each row through QFETCH or checks it with QTEST. The
// later slots cover card information, static and dynamic user records, custom workouts, deletion
// and counting on a Quillet, and the percentage of storage used.
LOGMAP_LOGHEADER_STRUCT_T cardHeader(unsigned char type, unsigned char id = 0x05)
{
    LOGMAP_LOGHEADER_STRUCT_T h{};
    h.identifier = id;
    h.workoutType = type;
    h.date = 0x3422;
    h.time = 0x0E1E;
    h.userWord = 0x2000;
    h.link = 0x1234;
    return h;
}

// Builds a Kelm5 log header with a fixed identifier, date and time. The machine type defaults to 0
// and the third byte defaults to 1; kelm5LogHeaderByte3 and the multi-machine tests override them.
LOGMAP_LOGHEADER_Kelm5_STRUCT_T kelm5Header(unsigned char type, unsigned char machine = 0,
                                            unsigned char byte3 = 1)
{
    LOGMAP_LOGHEADER_Kelm5_STRUCT_T h{};
    h.identifier = 21;
    h.workoutType = type;
    h.machineType = machine;
    h.userByte = byte3;
    h.date = 0x2A3C;
    h.time = 0x0805;
    return h;
}

// A card fixed workout with the given splits (values in record order).
QuilletFixedWorkout* cardFixed(unsigned char type, unsigned char countByte, unsigned short size,
                               unsigned int time, unsigned short distance,
                               const QList<LOGMAP_LOGSPLITDATA_STRUCT_T>& splits)
{
    LOGMAP_LOGHEADER_STRUCT_T log = cardHeader(type);
    LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T h{};
    h.identifier = 6;
    h.totalTime = time;
    h.totalDistance = distance;
    h.countByte = countByte;
    h.splitSize = size;
    // The caller owns the returned workout, and every test that uses this helper wraps it in a
    // QScopedPointer.
    auto* w = new QuilletFixedWorkout(&log, &h);
    // Each split is copied into s and passed by address, and every addSplit call receives the same
    // fixed header, so the split count and split size in the header apply to all of them.
    for (auto s : splits)
        w->addSplit(&h, &s);
    return w;
}

// Builds one Kelm5 variable interval record. The name tests show the effect of typeByte: the
// default 0x80 produces a metre name, 0x00 a time name and 0x40 a calorie name. The rest time goes
// into restTime as given.
LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T variableInterval(unsigned int time, unsigned int distance,
                                                               unsigned char machine,
                                                               unsigned char typeByte = 0x80,
                                                               unsigned short rest = 0)
{
    LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T r{};
    r.time = time;
    r.distance = distance;
    r.machineType = machine;
    r.typeByte = typeByte;
    r.restTime = rest;
    return r;
}

} // namespace

// Subclasses Quillet only to bring the protected static percentOf into public scope, so that
// percentUsed can call it without an instance.
class PercentProbe : public Quillet
{
public:
    using Quillet::percentOf;
};

// QTEST_GUILESS_MAIN runs each private slot as one test. A slot that has a matching _data slot
// runs once for every row that slot adds.
class TestWorkouts : public QObject
{
    Q_OBJECT

private slots:
    void cardLogHeader()
    {
        LOGMAP_LOGHEADER_STRUCT_T h{};
        const unsigned char bytes[12] = {0xC5, 0x03, 0x22, 0x34, 0x1E, 0x0E,
                                         0x00, 0x20, 0x6C, 0x0F, 0x00, 0x00};
        // The raw bytes are copied straight into the header, so this test checks how the
        // constructor decodes the stored layout rather than values assigned through field names.
        std::memcpy(&h, bytes, 12);
        QuilletWorkout w(&h);
        QCOMPARE(int(w.logId), 5);
        QVERIFY(w.deleted);
        QVERIFY(!w.uploaded);
        QCOMPARE(int(w.workoutType), 3);
        QCOMPARE(w.getWorkoutType(), QString("Fixed Distance Splits"));
        QCOMPARE(w.dateTime, QDateTime(QDate(2026, 2, 2), QTime(14, 30)));
        QCOMPARE(int(w.userNumber), 2);
        QCOMPARE(w.machineTypeString, QString("rower"));
        LOGMAP_LOGHEADER_STRUCT_T out{};
        // getLogHeader returns the offset just past what it wrote. It is called at offset 100 and
        // returns 112, so a card header takes 12 bytes.
        QCOMPARE(w.getLogHeader(&out, 100), 112u);
        // Only the first eight bytes must come back unchanged. The link field is compared
        // separately because it is not written back as it was read.
        QCOMPARE(QByteArray(reinterpret_cast<char*>(&out), 8),
                 QByteArray(reinterpret_cast<const char*>(bytes), 8));
        QCOMPARE(out.link, 0xFFFFFFu);
        // With a null destination nothing is written, and the offset comes back as 100, the value
        // passed in.
        QCOMPARE(w.getLogHeader(static_cast<LOGMAP_LOGHEADER_STRUCT_T*>(nullptr), 100), 100u);
    }

    void kelm5LogHeaderByte3()
    {
        LOGMAP_LOGHEADER_Kelm5_STRUCT_T h = kelm5Header(3, 0x1A, 0x2B);
        // An arbitrary headerWord is set so the assert after getLogHeader can show that this field
        // passes through unchanged.
        h.headerWord = 0xDEADBEEF;
        QuilletWorkout w(&h);
        QCOMPARE(int(w.userNumber), 11);
        QVERIFY(w.verified);
        QCOMPARE(w.machineTypeString, QString("slides"));
        LOGMAP_LOGHEADER_Kelm5_STRUCT_T out{};
        // A Kelm5 header written at offset 0 ends at offset 18, which is its size.
        QCOMPARE(w.getLogHeader(&out, 0), 18u);
        // The third byte is not echoed back: 0x2B goes into the header and 0x13 comes out.
        QCOMPARE(int(out.userByte), 0x13);
        QCOMPARE(out.headerWord, 0xDEADBEEFu);
        // Like the card link, the previous field is written as 0xFFFFFF whatever the header held.
        QCOMPARE(out.previous, 0xFFFFFFu);
    }

    void baseAnswersUnknown()
    {
        // A default-constructed base workout answers "?" for its name, pace and summary, zero for
        // time and calories, and a null machine string.
        QuilletWorkout w;
        QCOMPARE(int(w.logId), 5);
        QCOMPARE(w.getWorkoutName(), QString("?"));
        QCOMPARE(w.paceString(), QString("?"));
        QCOMPARE(w.getWorkoutSummary(";"), QString("?"));
        QCOMPARE(w.workTime(), 0u);
        QCOMPARE(w.getWorkoutCalories(), 0u);
        QVERIFY(w.machineTypeString.isNull());
        QVERIFY(!QuilletUserWorkouts::isBikeWorkout(nullptr));
        // A header with type 8 and machine 0xE2 is not treated as a bike workout, even though an
        // interval with the same machine type counts as bike work in multiErgBikeInterval.
        LOGMAP_LOGHEADER_Kelm5_STRUCT_T multi = kelm5Header(8, 0xE2);
        QVERIFY(!QuilletUserWorkouts::isBikeWorkout(&multi));
    }

    void distanceSplits()
    {
        // The split records are time, heart rate and stroke rate. With 0x84 and a split size of
        // 500, each split counts as 500 m and its record value counts as its time.
        QScopedPointer<QuilletFixedWorkout> w(cardFixed(
            3, 0x84, 500, 4500, 2000, {{1120, 150, 24}, {1130, 0, 24}, {1125, 160, 0}, {1125, 0, 0}}));
        QCOMPARE(w->splits.size(), 4);
        const QList<unsigned int> cumulative{500, 1000, 1500, 2000};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(w->splits[i]->distance, 500u);
            QCOMPARE(w->splits[i]->cumulativeDistance, cumulative[i]);
        }
        QCOMPARE(w->splits[0]->time, 1120u);
        QCOMPARE(w->splits[2]->distanceString(), QString("1500"));
        QCOMPARE(w->splits[0]->timeString(), QString("01:52.0"));
        QCOMPARE(w->getWorkoutName(), QString("2000m"));
        // 155 is the mean of 150 and 160. The two splits with heart rate 0 are left out of the
        // average rather than pulling it down.
        QCOMPARE(w->heartRate(), 155);
        // The expected pace of 1125 equals the 4500 tenths total divided by the four 500 m splits.
        // As a string this is 01:52.5.
        QCOMPARE(w->pace(), 1125u);
        QCOMPARE(w->paceString(), QString("01:52.5"));
        // The size is 26 header bytes plus 16 for four splits, which is 4 bytes per split.
        QCOMPARE(w->getWorkoutSize(), 26u + 16u);
    }

    void timeSplits()
    {
        // With 0x05 the header split size of 3600 is used as each split's time (12:00.0), and each
        // record value becomes that split's distance.
        QScopedPointer<QuilletFixedWorkout> w(
            cardFixed(5, 0x05, 3600, 18000, 7500,
                      {{1500, 0, 20}, {1510, 0, 20}, {1490, 0, 20}, {1505, 0, 20}, {1495, 0, 20}}));
        for (Split* s : w->splits)
            QCOMPARE(s->time, 3600u);
        QCOMPARE(w->splits[1]->timeString(), QString("12:00.0"));
        QCOMPARE(w->splits[1]->distanceString(), QString("1510"));
        // The 18000 tenths total is 30 minutes, and the name gives it as h:mm:ss.
        QCOMPARE(w->getWorkoutName(), QString("0:30:00"));
        QCOMPARE(w->strokeRate(), 20);
    }

    void lastSplit_data()
    {
        QTest::addColumn<uint>("total");
        QTest::addColumn<uint>("last");
        // Five splits of 500 cover 2500. A total of 2100 leaves 2100 - 4 × 500 = 100 for the last
        // split.
        QTest::newRow("shorter last split") << 2100u << 100u;
        // A total of 1000 is less than the 2000 covered by the first four splits, so the last
        // split is clamped to 0 rather than wrapping to a huge unsigned value.
        QTest::newRow("total below the other splits") << 1000u << 0u;
    }

    // The last split takes what is left of the total, and never wraps round.
    void lastSplit()
    {
        QFETCH(uint, total);
        QScopedPointer<QuilletFixedWorkout> w(
            cardFixed(3, 0x85, 500, 5000, static_cast<unsigned short>(total),
                      {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}));
        QTEST(w->splits.last()->distance, "last");
    }

    void noSplits()
    {
        // With no splits, each average returns 0 instead of dividing by zero, the data export is
        // empty, and the size is the 26-byte header alone.
        QScopedPointer<QuilletFixedWorkout> w(cardFixed(0, 0, 0, 6000, 1400, {}));
        QCOMPARE(w->heartRate(), 0);
        QCOMPARE(w->strokeRate(), 0);
        QCOMPARE(w->getWorkoutCalories(), 0u);
        QCOMPARE(w->getWorkoutData("USER", ";"), QString());
        QCOMPARE(w->getWorkoutSize(), 26u);
        QCOMPARE(w->restTime(), 0);
        QCOMPARE(w->intervalRestTime(), 0);
    }

    // Calling the averages does not change what the workout writes back.
    void averagesKeepHeaderValues()
    {
        LOGMAP_LOGHEADER_STRUCT_T log = cardHeader(3);
        LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T h{};
        h.identifier = 6;
        h.totalTime = 4500;
        h.totalDistance = 1000;
        h.countByte = 0x82;
        h.splitSize = 500;
        // The heart rate and stroke rate in the header (99 and 33) differ from the split values on
        // purpose. The averages come from the splits, while getData must write back the header's
        // own values.
        h.heartRate = 99;
        h.strokeRate = 33;
        QuilletFixedWorkout w(&log, &h);
        LOGMAP_LOGSPLITDATA_STRUCT_T s{2250, 150, 20};
        w.addSplit(&h, &s);
        w.addSplit(&h, &s);
        QCOMPARE(w.heartRate(), 150);
        QCOMPARE(w.strokeRate(), 20);
        // Field 5 of the semicolon-separated summary is the stroke rate, and it shows the split
        // average of 20, not the header's 33.
        QCOMPARE(w.getWorkoutSummary(";").split(';').at(5), QString("20"));
        CardImageStore image;
        image.cardBytes = QByteArray(100, '\0');
        // Written from offset 0, the record ends at 34: a 12-byte card log header, then the fixed
        // header and two splits, which matches 26 + 2 × 4 bytes of workout size.
        QCOMPARE(w.getData(reinterpret_cast<LOGMAP_LOGHEADER_STRUCT_T*>(image.cardBytes.data()), &image, 0),
                 34u);
        const auto* out =
            reinterpret_cast<const LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T*>(image.cardBytes.constData() + 12);
        QCOMPARE(int(out->heartRate), 99);
        QCOMPARE(int(out->strokeRate), 33);
        // A record that does not fit is not written.
        QCOMPARE(w.getData(reinterpret_cast<LOGMAP_LOGHEADER_STRUCT_T*>(image.cardBytes.data()), &image, 70),
                 70u);
    }

    void kelm5StoredCaloriesAndNames()
    {
        LOGMAP_LOGHEADER_Kelm5_STRUCT_T log = kelm5Header(10, 0x8F);
        LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T h{};
        h.identifier = 22;
        h.totalTime = 4500;
        h.totalDistance = 2000;
        h.countByte = 0x82;
        h.splitSize = 1000;
        h.calories = 320;
        QuilletKelm5FixedWorkout w(&log, &h);
        LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T s{};
        s.value = 2250;
        s.dragFactor = 120;
        w.addSplit(&h, &s);
        s.dragFactor = 0;
        w.addSplit(&h, &s);
        // A nonzero stored calorie value takes precedence over any value computed from the splits,
        // and the name then shows it as 320c.
        QCOMPARE(w.getWorkoutCalories(), 320u);
        QCOMPARE(w.getWorkoutName(), QString("Ski 320c"));
        // The average drag factor leaves out the second split's 0, so the average of 120 and 0 is
        // 120, not 60.
        QCOMPARE(w.getWorkoutAvgDragFactor(), 120u);
        w.storedCalories = 0;
        // With the stored value cleared, calories come from the splits: each split contributes
        // caloriesFromTimeDistance for its 2250 tenths over the 1000 split size.
        QCOMPARE(w.getWorkoutCalories(), 2 * QuilletWorkout::caloriesFromTimeDistance(2250, 1000));

        QScopedPointer<QuilletFixedWorkout> card(cardFixed(10, 0, 0, 600, 45, {}));
        // A card workout of type 10 names itself from its total distance field, read as calories:
        // 45 gives "45c".
        QCOMPARE(card->getWorkoutName(), QString("45c"));

        LOGMAP_LOGHEADER_Kelm5_STRUCT_T bikeLog = kelm5Header(3, 0xC0);
        // The bike class is built from the same fixed header. Its pace equals the split time of
        // 2250 for the 1000 split size, and its watts string is 31.
        QuilletBikeFixedWorkout bike(&bikeLog, &h);
        QCOMPARE(bike.pace(), 2250u);
        QCOMPARE(bike.wattsString(), QString("31"));
    }

    // The Kelm5 writer grows the storage first; the record is written through the grown array, never
    // through a pointer into the old one.
    void kelm5WriterSurvivesGrowth()
    {
        LOGMAP_LOGHEADER_Kelm5_STRUCT_T log = kelm5Header(3);
        LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T h{};
        h.identifier = 22;
        h.countByte = 0x83;
        h.splitSize = 500;
        h.totalDistance = 1500;
        QuilletKelm5FixedWorkout w(&log, &h);
        LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T s{};
        for (int i = 0; i < 3; ++i)
            w.addSplit(&h, &s);
        LogBookFileStore image;
        // The storage starts at 18 bytes, enough only for the Kelm5 log header, so getData must
        // enlarge it before writing the rest.
        image.logDataStorage = QByteArray(18, '\0');
        auto* stale = reinterpret_cast<LOGMAP_LOGHEADER_Kelm5_STRUCT_T*>(image.logDataStorage.data());
        // 146 bytes in all: 50 bytes of headers plus 96 for three splits of 32 bytes each.
        QCOMPARE(w.getData(stale, &image, 0), 50u + 96u);
        QCOMPARE(image.logDataStorage.size(), 146);
        // Byte 0 is 21, the Kelm5 header identifier, which confirms the header was written at the
        // start of the grown array.
        QCOMPARE(quint8(image.logDataStorage.at(0)), quint8(21));
        // Never shrinks.
        image.logDataStorage = QByteArray(1000, '\x55');
        QCOMPARE(w.getData(stale, &image, 0), 146u);
        QCOMPARE(image.logDataStorage.size(), 1000);
    }

    void fixedIntervalCard()
    {
        LOGMAP_LOGHEADER_STRUCT_T log = cardHeader(7);
        // The asserts show how these values are read: 0x88 gives 8 intervals, 500 is the interval
        // distance, 12 yields a 60-second rest per interval, and 9000 is the work time.
        LOGMAP_LOGFIXEDINTERVALHEADER_STRUCT_T h{8, 0x88, 500, 12, 9000, 0};
        QuilletFixedIntervalWorkout w(&log, &h);
        LOGMAP_LOGFIXEDINTERVALDATA_STRUCT_T r{1125, 150, 100, 28, 0};
        for (int i = 0; i < 8; ++i)
            w.addInterval(&h, &r);
        QCOMPARE(w.workTime(), 9000u);
        QCOMPARE(w.workDistance(), 4000u);
        QCOMPARE(w.intervalRestTime(), 60);
        // restTime is in tenths: 8 intervals × 60 s × 10 = 4800. intervalRestTime stays in
        // seconds, so workRestTime is 9000 + 4800 = 13800.
        QCOMPARE(w.restTime(), 4800);
        QCOMPARE(w.workRestTime(), 13800u);
        QCOMPARE(w.getWorkoutName(), QString("8x500m/1:00r"));
        QCOMPARE(w.intervals[0]->distance, 500);
        QCOMPARE(w.intervals[0]->time, 1125u);
        // The size is a 24-byte header plus 48 bytes for 8 intervals, which is 6 bytes per
        // interval.
        QCOMPARE(w.getWorkoutSize(), 24u + 48u);
    }

    void fixedIntervalKelm5_data()
    {
        QTest::addColumn<int>("typeByte");
        QTest::addColumn<uint>("time");
        QTest::addColumn<uint>("distance");
        QTest::addColumn<QString>("name");
        // For the time kinds 0x00 and 0xC0, the work time is 4 × 1200 = 4800 and the header total
        // of 1000 is the distance.
        QTest::newRow("time") << 0x00 << 4800u << 1000u << "4x2:00/1:00r";
        QTest::newRow("fourth kind") << 0xC0 << 4800u << 1000u << "4x2:00/1:00r";
        // For 0x80 the roles swap: the total of 1000 is the time and 4 × 1200 is the distance. The
        // name still reads as 2:00 intervals.
        QTest::newRow("distance") << 0x80 << 1000u << 4800u << "4x2:00/1:00r";
        // For calories, the distance comes from calorieDistance (777) and the name shows the
        // interval size as calories.
        QTest::newRow("calories") << 0x40 << 1000u << 777u << "4x1200c/1:00r";
    }

    void fixedIntervalKelm5()
    {
        QFETCH(int, typeByte);
        QFETCH(uint, time);
        QFETCH(uint, distance);
        // The calorie row uses log type 12 and the others use 6, so the header type matches the
        // interval kind.
        LOGMAP_LOGHEADER_Kelm5_STRUCT_T log = kelm5Header(typeByte == 0x40 ? 12 : 6);
        LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T h{};
        h.identifier = 24;
        h.countByte = 4;
        h.intervalSize = 1200;
        h.restPerInterval = 60;
        h.total = 1000;
        h.intervalType = static_cast<UINT8_T>(typeByte);
        h.workHeartRate = 140;
        h.calorieDistance = 777;
        QuilletKelm5FixedIntervalWorkout w(&log, &h);
        QCOMPARE(w.workTime(), time);
        QCOMPARE(w.workDistance(), distance);
        // The rest time is 4 intervals × 60 s × 10 = 2400 tenths, for every interval kind.
        QCOMPARE(w.restTime(), 2400);
        QCOMPARE(w.intervalRestTime(), 60);
        QCOMPARE(w.workRestTime(), time + 2400);
        QTEST(w.getWorkoutName(), "name");
        QCOMPARE(w.workHeartRate(), 140);
        QCOMPARE(w.intervalCountMask(), 63);
    }

    void fixedIntervalAverages()
    {
        LOGMAP_LOGHEADER_STRUCT_T log = cardHeader(6);
        LOGMAP_LOGFIXEDINTERVALHEADER_STRUCT_T h{8, 0x03, 1200, 0, 500, 0};
        QuilletFixedIntervalWorkout w(&log, &h);
        LOGMAP_LOGFIXEDINTERVALDATA_STRUCT_T a{200, 150, 100, 20, 0}, b{200, 0, 0, 0, 0},
            c{100, 160, 110, 0, 0};
        w.addInterval(&h, &a);
        w.addInterval(&h, &b);
        w.addInterval(&h, &c);
        // The work rate is the mean of 150 and 160, and the rest rate is the mean of 100 and 110.
        // Interval b, with zeros, is left out of both.
        QCOMPARE(w.workHeartRate(), 155);
        QCOMPARE(w.restHeartRate(), 105);
        // With a rest of 0, the name has no "/…r" suffix.
        QCOMPARE(w.getWorkoutName(), QString("3x2:00"));
        // Intervals of 1200 tenths: 20, 0, 0 strokes: (1200 * 20) / 3600.
        QCOMPARE(w.strokeRate(), 6);
        // A workout with no intervals added yields empty data and a 24-byte size, and its stroke
        // rate is 0 instead of a division by zero.
        QuilletFixedIntervalWorkout empty(&log, &h);
        QCOMPARE(empty.getWorkoutData("U", ";"), QString());
        QCOMPARE(empty.getWorkoutSize(), 24u);
        QCOMPARE(empty.strokeRate(), 0);
    }

    void strokeRateWeighting()
    {
        LOGMAP_LOGHEADER_Kelm5_STRUCT_T log = kelm5Header(8);
        LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T h{};
        h.countByte = 2;
        QuilletKelm5VariableIntervalWorkout w(&log, &h);
        auto a = variableInterval(1200, 300, 0);
        a.strokeRate = 20;
        auto b = variableInterval(600, 150, 0);
        w.addInterval(&h, &a);
        w.addInterval(&h, &b);
        // Weighting by time gives (1200 × 20 + 600 × 0) / 1800 = 13.33, which truncates to 13. A
        // plain mean of the two rates would give 10.
        QCOMPARE(w.strokeRate(), 13);
    }

    // Long rests saturate instead of wrapping round.
    void restTotalsSaturate()
    {
        LOGMAP_LOGHEADER_STRUCT_T log = cardHeader(6);
        // A rest of 3277 is 3277 × 5 = 16385 s per interval. Four of these in tenths is 655400,
        // which does not fit in 16 bits.
        LOGMAP_LOGFIXEDINTERVALHEADER_STRUCT_T h{8, 0x04, 1200, 3277, 500, 0};
        QuilletFixedIntervalWorkout w(&log, &h);
        // restTime clamps at 0xFFFF instead of wrapping modulo 65536.
        QCOMPARE(w.restTime(), 0xFFFF);
        // workRestTime is not clamped: it adds the 4 × 1200 = 4800 work tenths to the full 655400
        // rest tenths.
        QCOMPARE(w.workRestTime(), 4800u + 3277u * 4u * 50u);
        QCOMPARE(w.intervalRestTime(), 16385);
    }

    // Every family answers restTime in tenths of a second.
    void restTimeUnits()
    {
        LOGMAP_LOGHEADER_STRUCT_T log = cardHeader(8);
        LOGMAP_LOGVARIABLEINTERVALHEADER_STRUCT_T h{10, 2, 3000, 1000};
        QuilletVariableIntervalWorkout card(&log, &h);
        // The card rest fields of 12 and 6 give 60 s and 30 s, and the rest distances are 100 and
        // 50, so the totals are 900 tenths and 150 m.
        LOGMAP_LOGVARIABLEINTERVALDATA_STRUCT_T a{0x80, 20, 1500, 500, 150, 100, 12, 100};
        LOGMAP_LOGVARIABLEINTERVALDATA_STRUCT_T b{0x00, 20, 1500, 500, 150, 100, 6, 50};
        card.addInterval(&h, &a);
        card.addInterval(&h, &b);
        QCOMPARE(card.restTime(), 900);
        QCOMPARE(card.workRestTime(), 3900u);
        QCOMPARE(card.restDistance(), 150);
        // The rest distance of 150 is added to the header total distance of 1000.
        QCOMPARE(card.workRestDistance(), 1150u);
        QCOMPARE(card.intervals[0]->restTime(), 60);

        LOGMAP_LOGHEADER_Kelm5_STRUCT_T log5 = kelm5Header(8);
        LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T h5{};
        h5.countByte = 2;
        h5.totalTime = 3000;
        QuilletKelm5VariableIntervalWorkout kelm5(&log5, &h5);
        // Kelm5 records carry rest in seconds directly, so 60 and 30 give the same 900 tenths as
        // the card case.
        auto c = variableInterval(1500, 500, 0, 0x80, 60);
        auto d = variableInterval(1500, 500, 0, 0x00, 30);
        kelm5.addInterval(&h5, &c);
        kelm5.addInterval(&h5, &d);
        QCOMPARE(kelm5.restTime(), 900);
        QCOMPARE(kelm5.workRestTime(), 3900u);
        QCOMPARE(kelm5.intervals[0]->restTime(), 60);
        QCOMPARE(kelm5.intervals[0]->restTimeString(), QString("01:00.0"));

        // A workout built from a type alone has its totals set by setters, and it must give the
        // same rest and work-plus-rest totals as the two decoded families.
        QuilletVariableIntervalWorkout online(8);
        online.setRestTime(900);
        online.setWorkTime(3000);
        QCOMPARE(online.restTime(), 900);
        QCOMPARE(online.workRestTime(), 3900u);
    }

    void variableNames()
    {
        LOGMAP_LOGHEADER_STRUCT_T log = cardHeader(8);
        LOGMAP_LOGVARIABLEINTERVALHEADER_STRUCT_T h{10, 8, 0, 0};
        QuilletVariableIntervalWorkout card(&log, &h);
        LOGMAP_LOGVARIABLEINTERVALDATA_STRUCT_T r{0x80, 20, 1000, 500, 150, 100, 12, 0};
        card.addInterval(&h, &r);
        // A variable name is "v", then the first interval's description, then "..." and the
        // interval count taken from the header (8), not from the one interval added.
        QCOMPARE(card.getWorkoutName(), QString("v500m/1:00r...8"));

        // In this Kelm5 header the machine type 0x80 gives the "Ski" prefix seen in the name.
        LOGMAP_LOGHEADER_Kelm5_STRUCT_T ski = kelm5Header(8, 0x80);
        LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T h5{};
        h5.countByte = 4;
        QuilletKelm5VariableIntervalWorkout kelm5(&ski, &h5);
        auto t = variableInterval(1200, 400, 0x80, 0x00);
        kelm5.addInterval(&h5, &t);
        QCOMPARE(kelm5.getWorkoutName(), QString("Ski v2:00...4"));

        // Machine type 0xE0 together with third byte 0x09 makes the workout multi-machine, so the
        // name is prefixed "Mixed" and the machine string is "multierg".
        LOGMAP_LOGHEADER_Kelm5_STRUCT_T mixed = kelm5Header(8, 0xE0, 0x09);
        h5.countByte = 3;
        QuilletMultiErgWorkout multi(&mixed, &h5);
        QVERIFY(multi.multiMachine);
        QCOMPARE(multi.machineTypeString, QString("multierg"));
        auto cal = variableInterval(900, 300, 0, 0x40);
        // For a calorie interval, the 20 shown in the name is supplied through words24[5].
        cal.words24[5] = 20;
        multi.addInterval(&h5, &cal);
        QCOMPARE(multi.getWorkoutName(), QString("Mixed v20c...3"));

        LOGMAP_LOGVARIABLEINTERVALHEADER_STRUCT_T none{10, 0, 0, 0};
        QuilletVariableIntervalWorkout empty(&log, &none);
        // With a count of zero and no intervals, the name reduces to "v...0", the data export is
        // empty and the size is the 22-byte header.
        QCOMPARE(empty.getWorkoutName(), QString("v...0"));
        QCOMPARE(empty.getWorkoutData("U", ";"), QString());
        QCOMPARE(empty.getWorkoutSize(), 22u);
    }

    void multiErgWeighting()
    {
        LOGMAP_LOGHEADER_Kelm5_STRUCT_T log = kelm5Header(8, 0xE0, 0x09);
        LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T h{};
        h.countByte = 2;
        QuilletMultiErgWorkout w(&log, &h);
        auto row = variableInterval(4200, 2000, 0x00);
        // The rowing interval covers 2000 m in 4200 tenths and the bike interval, machine 0xC0,
        // covers 4000 m in 4800 tenths.
        auto bike = variableInterval(4800, 4000, 0xC0);
        w.addInterval(&h, &row);
        w.addInterval(&h, &bike);
        QCOMPARE(w.getRatioSum(), 8.0f);
        // The expected pace of 1125 equals the combined 9000 tenths divided by the ratio sum of 8.
        QCOMPARE(w.pace(), 1125u);
        QCOMPARE(w.cals(), 1168u);
        QCOMPARE(w.watts(), 252u);
        QCOMPARE(w.getWorkoutCalories(), 288u);
        QCOMPARE(w.getWorkoutWattMin(), 505u);
        QCOMPARE(w.calsString(), QString("1168"));
        QCOMPARE(w.wattsString(), QString("252"));
        QCOMPARE(w.paceString(), QString("01:52.5"));
        w.storedCalories = 77;
        // As with the fixed workouts, a nonzero storedCalories takes precedence over the 288
        // computed from the intervals.
        QCOMPARE(w.getWorkoutCalories(), 77u);
    }

    void multiErgTruncatesEachStep()
    {
        LOGMAP_LOGHEADER_Kelm5_STRUCT_T log = kelm5Header(8, 0xE0, 0x09);
        LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T h{};
        h.countByte = 3;
        QuilletMultiErgWorkout w(&log, &h);
        for (unsigned int t : {2000u, 2002u, 2002u}) {
            auto r = variableInterval(t, 1000, 0x00);
            w.addInterval(&h, &r);
        }
        // The total is 6004 tenths for 3000 m. 6004 / 6 is about 1000.7, and the expected 999
        // shows that the pace is not one division of the totals but comes from steps each
        // truncated to an integer.
        QCOMPARE(w.pace(), 999u);
        QuilletMultiErgWorkout empty(&log, &h);
        // With no intervals, the pace and ratio sum are 0 rather than the result of dividing by
        // zero.
        QCOMPARE(empty.pace(), 0u);
        QCOMPARE(empty.getRatioSum(), 0.0f);
    }

    // An interval of machine type 0xE2 counts as a bike interval in the multi-machine values and in
    // the interval line, though its own class is the rowing one.
    void multiErgBikeInterval()
    {
        LOGMAP_LOGHEADER_Kelm5_STRUCT_T log = kelm5Header(8, 0xE0, 0x09);
        LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T h{};
        h.countByte = 1;
        QuilletMultiErgWorkout w(&log, &h);
        auto r = variableInterval(4500, 2000, 0xE2);
        w.addInterval(&h, &r);
        // Treated as bike work, 2000 m in 4500 tenths gives a pace of 2250. The interval's own
        // rowing class gives half that, 1125, which is 01:52.5.
        QCOMPARE(w.pace(), 2250u);
        QCOMPARE(w.intervals[0]->paceString(), QString("01:52.5"));
        const QStringList fields = w.getInterval(w.intervals[0], "U", ";").split('\n').first().split(';');
        // Fields 12 to 14 of the first line of the interval export show the bike view: the pace of
        // 2250 tenths as 03:45.0, then 405 and 31.
        QCOMPARE(fields.at(12), QString("03:45.0"));
        QCOMPARE(fields.at(13), QString("405"));
        QCOMPARE(fields.at(14), QString("31"));
    }

    void cardInformation_data()
    {
        QTest::addColumn<int>("sizeCode");
        QTest::addColumn<uint>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << 16384u << "16KB Memory";
        QTest::newRow("0x0B") << 0x0B << 131072u << "128KB Memory";
        QTest::newRow("4") << 4 << 262144u << "256KB Memory";
        // A size code without a known size gives 0 bytes and the text "Unknown Memory Size", not a
        // guess.
        QTest::newRow("5") << 5 << 0u << "Unknown Memory Size";
    }

    void cardInformation()
    {
        QFETCH(int, sizeCode);
        QuilletInformation info;
        info.sizeCode = static_cast<unsigned char>(sizeCode);
        QTEST(info.size(), "size");
        QTEST(info.CardSizeText(), "text");
    }

    void skiCards_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("ski");
        QTest::newRow("1.1") << 1 << 1 << true;
        QTest::newRow("1.2") << 1 << 2 << true;
        // The rows mark the edges of the ski revision check: 1.1 and 1.2 are ski cards but 1.3 is
        // not, and 19.254 is one but 19.255 is not.
        QTest::newRow("1.3") << 1 << 3 << false;
        QTest::newRow("10.0") << 10 << 0 << true;
        QTest::newRow("19.254") << 19 << 254 << true;
        QTest::newRow("19.255") << 19 << 255 << false;
    }

    void skiCards()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QuilletInformation info;
        info.revisionMajor = static_cast<unsigned char>(major);
        info.revisionMinor = static_cast<unsigned char>(minor);
        QTEST(info.isSkiCard(), "ski");
        // The revision text is major and minor joined by a dot, in decimal.
        QCOMPARE(info.revisionText(), QString("%1.%2").arg(major).arg(minor));
    }

    // Names are Latin-1 both ways and at most 20 characters.
    void staticNames()
    {
        QuilletStaticUserInformation user;
        // A new user starts with an empty but non-null name.
        QVERIFY(!user.name.isNull());
        user.name = QString::fromUtf8("J\u00f6rg Twenty-five chars!!");
        LOGMAP_STATICUSERINFO_STRUCT_T record;
        // The record is filled with 0xEE first, so any byte that getData fails to write would show
        // up in the compares.
        std::memset(&record, 0xEE, sizeof record);
        user.getData(&record);
        // getData trims the name in place to 20 characters, and the record gets the Latin-1 byte
        // 0xF6 for the non-ASCII letter instead of a UTF-8 pair.
        QCOMPARE(user.name.size(), 20);
        QCOMPARE(quint8(record.name[1]), quint8(0xF6));
        QuilletStaticUserInformation back;
        back.setData(&record);
        QCOMPARE(back.name, user.name);

        user.name = "Bo";
        LOGMAP_STATICUSERINFO_Kelm5_STRUCT_T k5;
        std::memset(&k5, 0xEE, sizeof k5);
        user.getData(&k5);
        // A short name is padded with NUL bytes to the full 20, which overwrites the 0xEE fill.
        QCOMPARE(QByteArray(k5.name, 20), QByteArray("Bo").leftJustified(20, '\0'));
        back.setData(&k5);
        QCOMPARE(back.name, QString("Bo"));
    }

    void dynamicChainWrittenAsNone()
    {
        QuilletDynamicUserInformation info;
        info.chainStart = 0x1234;
        info.firstDate = QDate(2021, 3, 12);
        LOGMAP_DYNAMICUSERINFO_STRUCT_T record{};
        info.getData(&record);
        // chainStart is written as 0xFFFFFF whatever the object holds.
        QCOMPARE(record.chainStart, 0xFFFFFFu);
        QCOMPARE(record.firstDate, 0x2AC3);
        // An unset second date is written as 0.
        QCOMPARE(record.secondDate, 0);
    }

    void customWorkouts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("countByte");
        QTest::addColumn<int>("rest");
        QTest::addColumn<uint>("size");
        QTest::addColumn<int>("intervals");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("kelm5");
        QTest::newRow("distance") << 2 << 0x80 << 0 << 5000u << 0 << "5000m"
                                  << "5000m";
        QTest::newRow("calories") << 10 << 0 << 0 << 300u << 0 << "300c"
                                  << "300c";
        QTest::newRow("time") << 4 << 0 << 0 << 1800u << 0 << "0:30:00"
                              << "0:30:00";
        QTest::newRow("type 9") << 9 << 0 << 0 << 10u << 0 << "?"
                                << "?";
        // The same rest byte of 12 reads as 1:00 on a card but as :12 in the Kelm5 name, which
        // takes it directly as seconds.
        QTest::newRow("time intervals") << 6 << 0 << 12 << 120u << 0 << "2:00/1:00r"
                                        << "2:00/:12r";
        QTest::newRow("distance intervals") << 7 << 0x80 << 0 << 500u << 0 << "500m"
                                            << "500m";
        // A variable workout with no interval list is named "v". With intervals it adds the first
        // interval's text and the count of 3 taken from 0x83.
        QTest::newRow("variable, no list") << 8 << 0x83 << 0 << 500u << 0 << "v"
                                           << "v";
        QTest::newRow("variable") << 8 << 0x83 << 0 << 500u << 2 << "v500m...3"
                                  << "v500m...3";
    }

    void customWorkouts()
    {
        QFETCH(int, type);
        QFETCH(int, countByte);
        QFETCH(int, rest);
        QFETCH(uint, size);
        QFETCH(int, intervals);
        LOGMAP_CUSTOMWORKOUTDATA_STRUCT_T record{0x83,
                                                 static_cast<UINT8_T>(type),
                                                 static_cast<UINT8_T>(countByte),
                                                 static_cast<UINT8_T>(rest),
                                                 size,
                                                 0,
                                                 0,
                                                 0xFFFFFF};
        QuilletCustomWorkoutData card;
        card.setData(&record);
        LOGMAP_CUSTOMWORKOUTINTERVAL_STRUCT_T interval{0x84, 0, 100, 0, 0, 0, 0xFFFFFF};
        // Each addInterval call receives the address of the same stack record.
        for (int i = 0; i < intervals; ++i)
            card.addInterval(&interval);
        QTEST(card.workoutName(), "card");
        card.timeFlag = 0; // the Kelm5 header carries its own time flag byte
        QTEST(card.workoutNameKelm5(), "kelm5");
        // The test deletes the interval objects itself once both names have been checked.
        qDeleteAll(card.intervals);
    }

    void customCountByte()
    {
        LOGMAP_CUSTOMWORKOUTDATA_STRUCT_T record{0x83, 8, 0x83, 0, 500, 0, 0, 0xFFFFFF};
        QuilletCustomWorkoutData custom;
        custom.setData(&record);
        // The asserts show that the count byte 0x83 gives 3 intervals with timeFlag 0, and 0x43
        // gives timeFlag 1.
        QCOMPARE(int(custom.intervalCount), 3);
        QCOMPARE(int(custom.timeFlag), 0);
        record.countByte = 0x43;
        custom.setData(&record);
        QCOMPARE(int(custom.timeFlag), 1);
        LOGMAP_CUSTOMWORKOUTDATA_STRUCT_T out{};
        custom.getData(&out);
        // getData writes the interval pointer as 0xFFFFFF.
        QCOMPARE(out.intervalPointer, 0xFFFFFFu);
    }

    // "Delete all" marks every workout not yet marked, also behind one the monitor deleted.
    void deleteAndCount()
    {
        Quillet quillet;
        // User 0 is marked valid by hand. The list is filled with four fixed workouts of 1000 to
        // 4000 m on consecutive days, and the workout at index 2 is then flagged as deleted.
        quillet.userValid[0] = true;
        QList<QuilletWorkout*>& list = quillet.userWorkouts[0].workouts;
        for (int i = 0; i < 4; ++i) {
            auto* w = new QuilletFixedWorkout(static_cast<unsigned char>(3));
            w->setWorkDistance(1000u * (i + 1));
            w->dateTime = QDateTime(QDate(2021, 1, 10 + i), QTime(8, 0));
            list.append(w);
        }
        list[2]->deleted = true;
        QCOMPARE(quillet.getWorkoutCount(0), 3);
        // Passing a date limits the count to workouts dated before it: only the first two remain
        // before the third day, and the third workout is deleted anyway.
        QCOMPARE(quillet.getWorkoutCount(0, QDate(2021, 1, 12)), 2);
        quillet.deleteWorkouts(0, QDate(2021, 1, 11));
        // Deleting before the second day marks only the first workout, so the deleted meters grow
        // by its 1000.
        QCOMPARE(quillet.staticInfo[0].deletedMeters, 1000u);
        QCOMPARE(quillet.getWorkoutCount(0), 2);
        quillet.deleteWorkouts(0);
        QCOMPARE(quillet.getWorkoutCount(0), 0);
        // The full delete adds 2000 and 4000 but not 3000: the workout already flagged is skipped,
        // so its meters are not counted twice.
        QCOMPARE(quillet.staticInfo[0].deletedMeters, 1000u + 2000u + 4000u);
        QVERIFY(!quillet.isUserValid(5));
        // For an invalid user, the count is 0, and deleting for user 7 changes nothing that the
        // later checks see.
        QCOMPARE(quillet.getWorkoutCount(5), 0);
        quillet.deleteWorkouts(7);
        QCOMPARE(quillet.getLogDataUsed(), 0u);
        QCOMPARE(quillet.getTotalBytesUsed(), 3948u);
    }

    void percentUsed_data()
    {
        QTest::addColumn<uint>("used");
        QTest::addColumn<uint>("percent");
        QTest::newRow("0") << 0u << 0u;
        QTest::newRow("144") << 144u << 0u;
        // The rows place the rounding step between 144 and 145, about half a percent of 28820,
        // which is the value that gives 100.
        QTest::newRow("145") << 145u << 1u;
        QTest::newRow("14410") << 14410u << 50u;
        QTest::newRow("28820") << 28820u << 100u;
    }

    void percentUsed()
    {
        QFETCH(uint, used);
        QTEST(PercentProbe::percentOf(used), "percent");
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication without a GUI. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestWorkouts)
#include "tst_workouts.moc"
