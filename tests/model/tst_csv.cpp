// CSV export: a hand-checked file, and exports of every workout family read back by Python's csv
// module with both delimiters, names holding the delimiter and a quote included.

#include "fixtures.h"
#include "logbook.h"
#include "quillet.h"
#include "quilletfixedworkout.h"
#include "scriptedprompt.h"
#include "testpaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

// Tests CSV export from Quillet and LogBook. Each export is written into a temporary folder that
// initTestCase fills with generated fixtures. One export is compared with a checked-in file, and
// others are parsed by check_csv.py. That script gets the file, the delimiter and a compact JSON
// list of each user's name, workout count and bike flag, and reports problems through a non-zero
// exit. The last slots cover empty and deleted-only models, bike column names, and a file that
// cannot be opened.
class TestCsv : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString checkWithPython(const QString& file, const QString& delimiter, const QJsonArray& users)
    {
        QProcess python;
        // The expected users go to the script as one compact JSON argument, so names holding
        // quotes, commas or line breaks arrive intact.
        python.start("/usr/bin/python3",
                     {ZurevidTest::dataPath("/check_csv.py"), file, delimiter,
                      QString::fromUtf8(QJsonDocument(users).toJson(QJsonDocument::Compact))});
        // Waits at most 30 seconds. A script that never ends gives a fixed failure text.
        if (!python.waitForFinished(30000))
            return "python did not finish";
        const QString output =
            QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
        // On a non-zero exit, the script's output and error text together become the failure
        // message. An empty result means the file passed.
        return python.exitCode() == 0 ? QString() : output;
    }

    static QuilletFixedWorkout* distanceWorkout()
    {
        // Builds one fixed-distance workout with no card. Its header of 4500 tenths over 2000
        // metres matches the worked example in the formulas test, a pace of 1125.
        LOGMAP_LOGHEADER_STRUCT_T log{0x85, 3, 0, 0, 0x1000, 0xFFFFFF};
        // With the packing the date tests fix, this is 1 March 2009. The time word 6 << 8 is
        // 06:00.
        log.date = static_cast<UINT16_T>((9 << 9) | (1 << 4) | 3);
        log.time = 6 << 8;
        LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T h{6, 0, 4500, 2000, 0, 0x84, 500, 0, 0};
        auto* w = new QuilletFixedWorkout(&log, &h);
        const unsigned char rates[4] = {150, 0, 160, 0};
        for (unsigned char hr : rates) {
            // Four splits of 1125 tenths each add up to the 4500 in the header. Two of them have a
            // heart rate of 0.
            LOGMAP_LOGSPLITDATA_STRUCT_T s{1125, hr, 20};
            w->addSplit(&h, &s);
        }
        return w;
    }

    static QString read(const QString& path) { return QString::fromUtf8(Fixtures::readFile(path)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString error = Fixtures::generate(m_dir.path());
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void handCheckedFile()
    {
        Quillet quillet;
        // Marks the user valid and adds the workout directly, so export works on a model that was
        // never read from an image.
        quillet.userValid[0] = true;
        quillet.staticInfo[0].name = "USER1";
        quillet.userWorkouts[0].workouts.append(distanceWorkout());
        const QString file = m_dir.filePath("one.csv");
        QVERIFY(quillet.saveToCsvFile(file, ";"));
        // Text comparison against the checked-in file catches any change in columns, number
        // formats or line endings.
        QCOMPARE(read(file), read(ZurevidTest::dataPath("/data/one_workout.csv")));
    }

    void pythonReadsLogBook_data()
    {
        QTest::addColumn<QString>("delimiter");
        QTest::newRow("semicolon") << ";";
        QTest::newRow("comma") << ",";
    }

    // Every logbook family, by a user whose name holds ';', a quote and (with ",") no comma.
    void pythonReadsLogBook()
    {
        QFETCH(QString, delimiter);
        LogBookFileStore image;
        Fixtures::loadLogBook(m_dir.filePath("logbook"), image, 0);
        Fixtures::logBookToHost(image);
        LogBook book;
        book.setData(&image);
        const QString file = m_dir.filePath("logbook.csv");
        QVERIFY(book.saveToCsvFile(file, delimiter));
        // Eleven workouts covering every logbook family are expected for the single user.
        const QJsonArray users{QJsonObject{{"name", "Ana;\"Q\""}, {"workouts", 11}, {"bike", false}}};
        const QString error = checkWithPython(file, delimiter, users);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // The three card users; the second name is renamed to hold a comma and a line break.
    void pythonReadsCard_data() { pythonReadsLogBook_data(); }

    void pythonReadsCard()
    {
        QFETCH(QString, delimiter);
        QByteArray card = Fixtures::readFile(m_dir.filePath("card.bin"));
        Fixtures::cardToHost(card);
        CardImageStore image;
        image.cardBytes = card;
        Quillet quillet;
        quillet.setData(&image);
        // Only the model name changes. The card workouts stay as read.
        quillet.staticInfo[1].name = QString::fromUtf8("J\u00f6rg, \"M\"\nX");
        const QString file = m_dir.filePath("card.csv");
        QVERIFY(quillet.saveToCsvFile(file, delimiter));
        const QJsonArray users{
            QJsonObject{{"name", "USER1"}, {"workouts", 6}, {"bike", false}},
            QJsonObject{{"name", QString::fromUtf8("J\u00f6rg, \"M\"\nX")}, {"workouts", 3}, {"bike", false}},
            QJsonObject{{"name", "Twenty Characters Ab"}, {"workouts", 3}, {"bike", false}}};
        const QString error = checkWithPython(file, delimiter, users);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void edgeCases()
    {
        Quillet empty;
        const QString file = m_dir.filePath("edge.csv");
        QVERIFY(empty.saveToCsvFile(file, ","));
        // An empty model writes only the title line.
        QCOMPARE(read(file), QString("Velmarix Zurevid - Version 7.14.0\n"));

        Quillet deletedOnly;
        deletedOnly.userValid[0] = true;
        deletedOnly.staticInfo[0].name = "Gone";
        deletedOnly.userWorkouts[0].workouts.append(distanceWorkout());
        deletedOnly.userWorkouts[0].workouts[0]->deleted = true;
        // A multi-character delimiter is written as given. A user whose only workout is deleted
        // still gets the heading lines, but no workout rows.
        QVERIFY(deletedOnly.saveToCsvFile(file, "<>"));
        QCOMPARE(read(file),
                 QString("Velmarix Zurevid - Version 7.14.0\nLog Data for:<>Gone\n"
                         "<><><><><>Total Workout Results<><><><>Split or Work Interval Results"
                         "<><><><>Results Calculated by Formulas<><><>Interval Rest Results\n\n\n"));

        // The first workout decides the column names of the block.
        Quillet bikeFirst;
        bikeFirst.userValid[0] = true;
        bikeFirst.staticInfo[0].name = "B";
        QuilletWorkout* bike = distanceWorkout();
        bike->machineType = 0xC1;
        bikeFirst.userWorkouts[0].workouts << bike << distanceWorkout();
        QVERIFY(bikeFirst.saveToCsvFile(file, ";"));
        const QStringList lines = read(file).split('\n');
        // The fourth line holds the column names. Here they are the bike ones (Avg RPM, /1000m)
        // even though the second workout is not a bike.
        QVERIFY(lines.at(3).contains(";Avg RPM;Avg Heart Rate;Time;Meters;RPM;Heart Rate;/1000m;"));
    }

    void unwritableFile()
    {
        // Collects the messages the export shows instead of opening a dialog. A failed open must
        // show exactly one.
        ScriptedPrompt prompt;
        Quillet quillet;
        QVERIFY(!quillet.saveToCsvFile(m_dir.filePath("missing/folder/x.csv"), ","));
        QCOMPARE(prompt.messages.size(), 1);
        QCOMPARE(prompt.messages[0].title, QString("Velmarix Zurevid"));
        QCOMPARE(prompt.messages[0].text, QString("Cannot open file for writing"));
    }
};

QTEST_MAIN(TestCsv)
#include "tst_csv.moc"
