// Formulas, time texts, type tables and packed dates against worked values (the extra formula rows
// were computed independently with single- and double-precision steps in Python).

#include "layoutsums.h"
#include "quilletinformation.h"
#include "quilletworkout.h"
#include "quilletworkouttime.h"

#include <QtTest>

// Checks the static workout formulas, the time display texts, the machine and workout type tables,
// and the date and time packing against fixed values. Each slot calls static functions or builds
// small value objects, so no fixture files or shared state are needed. The formulas rows give one
// time in tenths of a second and one distance in metres. Each row lists five expected rower
// figures and five bike figures, checked both as numbers and as the matching texts. Date rows are
// checked through both CardLayouts and QuilletDynamicUserInformation, which must agree.
class TestFormulas : public QObject
{
    Q_OBJECT

private slots:
    void formulas_data()
    {
        QTest::addColumn<uint>("time");
        QTest::addColumn<uint>("distance");
        QTest::addColumn<QList<uint>>("rower"); // pace, watts, cal/hr, calories, watt-minute figure
        QTest::addColumn<QList<uint>>("bike");
        // In the worked example, 4500 tenths over 2000 m gives a pace of 4500 * 500 / 2000 = 1125
        // per 500 m, and the bike 1000 m pace is twice that. The 246 watts is 2.8 divided by the
        // cube of 0.225 seconds per metre, rounded. The 143 calories is 1146 cal/hr times 0.125
        // hours, rounded down.
        QTest::newRow("worked example")
            << 4500u << 2000u << QList<uint>{1125, 246, 1146, 143, 246} << QList<uint>{2250, 31, 405, 50, 31};
        QTest::newRow("slow 500") << 2100u << 500u << QList<uint>{2100, 38, 430, 25, 38}
                                  << QList<uint>{4200, 5, 316, 18, 5};
        // In every row, the watt-minute figure equals the watts, and calories equal cal/hr times
        // the hours worked. Over one hour both are 506.
        QTest::newRow("hour") << 36000u << 10000u << QList<uint>{1800, 60, 506, 506, 60}
                              << QList<uint>{3600, 8, 325, 325, 8};
        QTest::newRow("odd") << 1234u << 321u << QList<uint>{1922, 49, 469, 16, 49}
                             << QList<uint>{3844, 6, 321, 11, 6};
        QTest::newRow("30 minutes") << 18000u << 7500u << QList<uint>{1200, 203, 997, 498, 203}
                                    << QList<uint>{2400, 25, 387, 193, 25};
        // A time of 0 gives 0 for every figure except cal/hr, which stays at 300. A distance of 0
        // gives 0 everywhere.
        QTest::newRow("time 0") << 0u << 500u << QList<uint>{0, 0, 300, 0, 0} << QList<uint>{0, 0, 300, 0, 0};
        QTest::newRow("distance 0") << 500u << 0u << QList<uint>{0, 0, 0, 0, 0} << QList<uint>{0, 0, 0, 0, 0};
    }

    void formulas()
    {
        QFETCH(uint, time);
        QFETCH(uint, distance);
        QFETCH(QList<uint>, rower);
        QFETCH(QList<uint>, bike);
        QCOMPARE(QuilletWorkout::calc500mPace(time, distance), rower[0]);
        QCOMPARE(QuilletWorkout::calcWatts(time, distance), rower[1]);
        QCOMPARE(QuilletWorkout::calcCalsPerHr(time, distance), rower[2]);
        QCOMPARE(QuilletWorkout::caloriesFromTimeDistance(time, distance), rower[3]);
        QCOMPARE(QuilletWorkout::wattMinFromTimeDistance(time, distance), rower[4]);
        QCOMPARE(QuilletWorkout::calc1000mPace(time, distance), bike[0]);
        QCOMPARE(QuilletWorkout::calcBikeWatts(time, distance), bike[1]);
        QCOMPARE(QuilletWorkout::calcBikeCalsPerHr(time, distance), bike[2]);
        QCOMPARE(QuilletWorkout::caloriesFromTimeDistanceBike(time, distance), bike[3]);
        QCOMPARE(QuilletWorkout::wattMinFromTimeDistanceBike(time, distance), bike[4]);
        // The text versions must be the plain decimal numbers, with no rounding or units added.
        QCOMPARE(QuilletWorkout::calcWattsToString(time, distance), QString::number(rower[1]));
        QCOMPARE(QuilletWorkout::calcCalsPerHrToString(time, distance), QString::number(rower[2]));
        QCOMPARE(QuilletWorkout::calcBikeWattsToString(time, distance), QString::number(bike[1]));
        QCOMPARE(QuilletWorkout::calcBikeCalsPerHrToString(time, distance), QString::number(bike[2]));
        // Pace texts must use the same work time format that QuilletWorkoutTime gives for the
        // numeric pace.
        QCOMPARE(QuilletWorkout::calc500mPaceToString(time, distance),
                 QuilletWorkoutTime(rower[0]).getWorkTimeString());
        QCOMPARE(QuilletWorkout::calc1000mPaceToString(time, distance),
                 QuilletWorkoutTime(bike[0]).getWorkTimeString());
    }

    // A tiny pace factor from damaged records saturates instead of overflowing.
    void hugeFiguresSaturate()
    {
        QCOMPARE(QuilletWorkout::calcWatts(1, 65535), 0xFFFFFFFFu);
        QCOMPARE(QuilletWorkout::wattMinFromTimeDistance(1, 4000000000u), 0xFFFFFFFFu);
    }

    void timeTexts_data()
    {
        QTest::addColumn<uint>("tenths");
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("rest");
        // Times are in tenths of a second. The work text shows tenths only below an hour, and the
        // fixed text drops them. The size text drops a zero minute, giving ":00" for 0. The rest
        // text is the size text between "/" and "r".
        QTest::newRow("0") << 0u << "00:00.0"
                           << "0:00:00"
                           << ":00"
                           << "/:00r";
        QTest::newRow("12345") << 12345u << "20:34.5"
                               << "0:20:34"
                               << "20:34"
                               << "/20:34r";
        QTest::newRow("pace") << 1125u << "01:52.5"
                              << "0:01:52"
                              << "1:52"
                              << "/1:52r";
        QTest::newRow("30 seconds") << 300u << "00:30.0"
                                    << "0:00:30"
                                    << ":30"
                                    << "/:30r";
        QTest::newRow("90 seconds") << 900u << "01:30.0"
                                    << "0:01:30"
                                    << "1:30"
                                    << "/1:30r";
        QTest::newRow("2 minutes") << 1200u << "02:00.0"
                                   << "0:02:00"
                                   << "2:00"
                                   << "/2:00r";
        QTest::newRow("30 minutes") << 18000u << "30:00.0"
                                    << "0:30:00"
                                    << "30:00"
                                    << "/30:00r";
        // From an hour up, the size text shows only minutes and seconds. So 36000 gives ":00", and
        // 901920 tenths (25 h 3 min 12 s) gives "3:12".
        QTest::newRow("hour") << 36000u << "1:00:00"
                              << "1:00:00"
                              << ":00"
                              << "/:00r";
        QTest::newRow("25 hours") << 900000u << "25:00:00"
                                  << "25:00:00"
                                  << ":00"
                                  << "/:00r";
        QTest::newRow("25:03:12") << 901920u << "25:03:12"
                                  << "25:03:12"
                                  << "3:12"
                                  << "/3:12r";
    }

    void timeTexts()
    {
        QFETCH(uint, tenths);
        const QuilletWorkoutTime t(tenths);
        QTEST(t.getWorkTimeString(), "work");
        QTEST(t.getFixedTimeWorkoutDisplayString(), "fixed");
        QTEST(t.getTimeIntervalSizeDisplayString(), "size");
        QTEST(t.getRestTimeDisplayString(), "rest");
    }

    void displayValue_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<uint>("expected");
        QTest::newRow("0") << 0 << 1u;
        QTest::newRow("1") << 1 << 1u;
        QTest::newRow("2") << 2 << 2u;
        QTest::newRow("4") << 4 << 12u;
        QTest::newRow("5") << 5 << 17u;
    }

    void displayValue()
    {
        QFETCH(int, mode);
        // The same value, 1.24, is given with each mode, so the rows pin what each mode makes of
        // it.
        QTEST(QuilletWorkout::getDisplayValue(1.24f, static_cast<unsigned char>(mode)), "expected");
    }

    void machineTypeText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // The codes cover both ends of some ranges (0x80 and 0x8F, 0x10 and 0x1F). 0xC1 maps to
        // bike_arms and 0xC3 to rower while 0xC0, 0xC2 and 0xCF map to bike, so the high nibble
        // alone does not choose the text.
        for (auto [code, text] : std::initializer_list<std::pair<int, const char*>>{{0x80, "nordane"},
                                                                                    {0x8F, "nordane"},
                                                                                    {0xC0, "bike"},
                                                                                    {0xC1, "bike_arms"},
                                                                                    {0xC2, "bike"},
                                                                                    {0xCF, "bike"},
                                                                                    {0x40, "dynamic"},
                                                                                    {0x10, "slides"},
                                                                                    {0x1A, "slides"},
                                                                                    {0x1F, "slides"},
                                                                                    {0xE0, "multierg"},
                                                                                    {0xE2, "multierg"},
                                                                                    {0x08, "dynamic"},
                                                                                    {0x00, "rower"},
                                                                                    {0xC3, "rower"},
                                                                                    {0x20, "rower"}})
            QTest::addRow("0x%02X", code) << code << QString(text);
    }

    void machineTypeText()
    {
        QFETCH(int, code);
        QTEST(QuilletWorkout::getMachineTypeStringFromType(static_cast<unsigned char>(code)), "text");
    }

    void workoutTypeText()
    {
        // The list covers types 0 to 14, one text per type, and types 9, 13 and 14 map to the
        // undefined text.
        const QStringList texts{
            "Just Row No Splits",     "Just Row Splits",         "Fixed Distance No Splits",
            "Fixed Distance Splits",  "Fixed Time No Splits",    "Fixed Time Splits",
            "Fixed Time Interval",    "Fixed Distance Interval", "Variable Interval",
            "Undefined Workout Type", "Fixed Calorie",           "Fixed Watt Minutes",
            "Fixed Calorie Interval", "Undefined Workout Type",  "Undefined Workout Type"};
        for (int type = 0; type < texts.size(); ++type) {
            QuilletWorkout w(static_cast<unsigned char>(type));
            QCOMPARE(w.getWorkoutType(), texts.at(type));
        }
    }

    void packedDates_data()
    {
        QTest::addColumn<uint>("word");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("exact"); // the date packs back to the same word
        // The rows fix the packed layout: the year minus 2000 in bits 9 to 15, the day in bits 4
        // to 8 and the month in bits 0 to 3. So 0x3422 has year 26, day 2 and month 2.
        QTest::newRow("2026-02-02") << 0x3422u << QDate(2026, 2, 2) << true;
        QTest::newRow("2021-12-03") << 0x2A3Cu << QDate(2021, 12, 3) << true;
        QTest::newRow("2021-03-12") << 0x2AC3u << QDate(2021, 3, 12) << true;
        QTest::newRow("2099-12-31") << 0xC7FCu << QDate(2099, 12, 31) << true;
        // Words with a month or day of 0 unpack to 1 January of their year, so packing that date
        // back would not give the same word.
        QTest::newRow("zero") << 0x0000u << QDate(2000, 1, 1) << false;
        QTest::newRow("month and day 0") << 0x2A00u << QDate(2021, 1, 1) << false;
    }

    void packedDates()
    {
        QFETCH(uint, word);
        QFETCH(QDate, date);
        QFETCH(bool, exact);
        QCOMPARE(CardLayouts::unpackDate(static_cast<unsigned short>(word)), date);
        QCOMPARE(QuilletDynamicUserInformation::getWorkoutDate(static_cast<unsigned short>(word)), date);
        if (exact) {
            QCOMPARE(uint(CardLayouts::packDate(date)), word);
            QCOMPARE(uint(QuilletDynamicUserInformation::setWorkoutDate(date)), word);
        }
    }

    void packedTimes()
    {
        // The hour is in the high byte and the minute in the low byte, so 0x0E1E is 14:30.
        QCOMPARE(CardLayouts::unpackTime(0x0E1E), QTime(14, 30));
        QCOMPARE(CardLayouts::packTime(QTime(14, 30)), 0x0E1E);
        // Zero words give midnight on 1 January 2000.
        QCOMPARE(QuilletWorkout::setWorkoutDateTime(0, 0), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        // Month 13 gives an invalid date, which is kept.
        QVERIFY(!CardLayouts::unpackDate(0x2A1D).isValid());
        // A null date packs as 0 rather than as 1 January 2048.
        QCOMPARE(QuilletDynamicUserInformation::setWorkoutDate(QDate()), 0);
    }
};

QTEST_GUILESS_MAIN(TestFormulas)
#include "tst_formulas.moc"
