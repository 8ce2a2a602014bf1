// The local logbook file, read back by Python: inserts, a re-sync that changes nothing, new
// entries in front, online identifiers in both directions, identifiers beyond 2^31, a monitor's
// stored identifier, and files that must never be lost.

#include "apppaths.h"
#include "durations.h"
#include "jsoncheck.h"
#include "logbookstorejson.h"
#include "testpaths.h"
#include "widgetuibridge.h"
#include "workoutfixtures.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace WorkoutFixtures;

namespace {

// The file as Python reads it: {"id": [[date, distance, time, id], ...]}.
QJsonObject readBack(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {ZurevidTest::dataPath("/read_logbook.py"), path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QJsonObject{{"error", QString::fromUtf8(p.readAllStandardError())}};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QJsonArray row(const QString& date, int distance, int time, qint64 id = 0)
{
    return QJsonArray{date, distance, time, id};
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList asideFiles(const QString& tag)
{
    return QDir(AppPaths::dataFolder(QStringLiteral("Data")))
        .entryList({QStringLiteral("logbookData.json.%1-*").arg(tag)}, QDir::Files);
}

} // namespace

class TestLogbookStore : public QObject
{
    Q_OBJECT

private:
    QString m_path;

    std::unique_ptr<logbookStoreJSON> newStore()
    {
        return std::make_unique<logbookStoreJSON>(nullptr, QCoreApplication::organizationName(),
                                                  QCoreApplication::applicationName());
    }

private slots:
    void initTestCase()
    {
        // The "Data Sync" box is drawn by the window's bridge.
        WidgetUiBridge::install();
        QCoreApplication::setOrganizationName(QStringLiteral("Velmarix"));
        QCoreApplication::setApplicationName(QStringLiteral("Zurevid"));
        m_path = AppPaths::dataFolder(QStringLiteral("Data")) + QStringLiteral("/logbookData.json");
    }

    void init()
    {
        QSettings().clear();
        QDir(AppPaths::dataFolder(QStringLiteral("Data"))).removeRecursively();
    }

    // A fresh settings store is no reason to lose the logbook; asked for, it is kept aside.
    void firstStartKeepsTheFile()
    {
        writeFile(m_path, "{\"1\":{\"workouts\":[]}}");
        newStore();
        QCOMPARE(fileBytes(m_path), QByteArray("{\"1\":{\"workouts\":[]}}"));
        QCOMPARE(QSettings().value(QStringLiteral("Delete JSON file")).toInt(), 0);

        newStore();
        QVERIFY(QFileInfo::exists(m_path));

        QSettings().setValue(QStringLiteral("Delete JSON file"), 1);
        newStore();
        QVERIFY(!QFileInfo::exists(m_path));
        QCOMPARE(asideFiles(QStringLiteral("bak")).size(), 1);
        QCOMPARE(QSettings().value(QStringLiteral("Delete JSON file")).toInt(), 0);
    }

    void insertResyncAndNewInFront()
    {
        auto store = newStore();
        QuilletWorkout* deleted = splitsWorkout(at(2), 3000, 6000);
        deleted->deleted = true;
        std::unique_ptr<Quillet> card(WorkoutFixtures::card(
            777, {splitsWorkout(at(3), 2000, 4200, 4), deleted, fixedIntervals(at(1), 4, 12, 2400)}));

        QVERIFY(store->syncWithWorkouts(card.get(), nullptr));
        const QJsonObject first{{"777", QJsonArray{row("2024-05-01 06:03:00", 2000, 4200),
                                                   row("2024-05-01 06:01:00", 2000, 4000)}}};
        QCOMPARE(readBack(m_path), first);
        QCOMPARE(JsonCheck::faults(QStringLiteral("logbookfile.schema.json"), m_path, "--indented"),
                 QString());

        // The same content again changes nothing, not even a byte.
        const QByteArray before = fileBytes(m_path);
        QVERIFY(store->syncWithWorkouts(card.get(), nullptr));
        QCOMPARE(fileBytes(m_path), before);

        // New workouts go in front, in list order; old entries stay.
        card->userWorkouts[0].workouts.prepend(splitsWorkout(at(9), 5000, 11000, 2));
        card->userWorkouts[0].workouts.prepend(splitsWorkout(at(8), 1000, 2100, 1));
        // An entry whose workout left the card stays in the file.
        std::unique_ptr<QuilletWorkout> gone(card->userWorkouts[0].workouts.takeLast());
        QVERIFY(store->syncWithWorkouts(card.get(), nullptr));
        const QJsonObject second{
            {"777",
             QJsonArray{row("2024-05-01 06:08:00", 1000, 2100), row("2024-05-01 06:09:00", 5000, 11000),
                        row("2024-05-01 06:03:00", 2000, 4200), row("2024-05-01 06:01:00", 2000, 4000)}}};
        QCOMPARE(readBack(m_path), second);
    }

    // Identifiers flow from memory into stored entries without one, and from stored entries into
    // workouts without one; identifiers beyond 2^31 keep their value both ways.
    void identifiersFlowBothWays()
    {
        auto store = newStore();
        QuilletWorkout* withId = splitsWorkout(at(1), 2000, 4000);
        withId->logbookId = 3000000007ull;
        QList<QuilletWorkout*> firstList{splitsWorkout(at(0), 1000, 2000), withId};
        QVERIFY(store->syncWithWorkouts(3000000001ul, firstList));
        QCOMPARE(
            readBack(m_path),
            QJsonObject({{"3000000001", QJsonArray{row("2024-05-01 06:00:00", 1000, 2000),
                                                   row("2024-05-01 06:01:00", 2000, 4000, 3000000007ll)}}}));

        QuilletWorkout* gainsId = splitsWorkout(at(0), 1000, 2000);
        gainsId->logbookId = 3000000005ull;
        QuilletWorkout* lacksId = splitsWorkout(at(1), 2000, 4000);
        QList<QuilletWorkout*> secondList{gainsId, lacksId};
        QVERIFY(store->syncWithWorkouts(3000000001ul, secondList));
        QCOMPARE(
            readBack(m_path),
            QJsonObject({{"3000000001", QJsonArray{row("2024-05-01 06:00:00", 1000, 2000, 3000000005ll),
                                                   row("2024-05-01 06:01:00", 2000, 4000, 3000000007ll)}}}));
        QCOMPARE(lacksId->logbookId, 3000000007ull);
        QVERIFY(lacksId->uploaded);
        QVERIFY(!gainsId->uploaded);
        qDeleteAll(firstList);
        qDeleteAll(secondList);
    }

    // An interval workout kept with its work-and-rest totals is the same workout; one whose
    // date matches but whose totals do not is another.
    void twinsByWorkAndRest()
    {
        QuilletWorkout* w = variableIntervals(at(5), 3, 12);
        writeFile(
            m_path,
            QJsonDocument(
                QJsonObject{{"42", QJsonObject{{"workouts", QJsonArray{QJsonObject{
                                                                {"date", "2024-05-01 06:05:00"},
                                                                {"distance", qint64(w->workRestDistance())},
                                                                {"time", qint64(w->workRestTime())},
                                                                {"id", 91}}}}}}})
                .toJson());
        auto store = newStore();
        QuilletWorkout* other = variableIntervals(at(5), 2, 12);
        QList<QuilletWorkout*> list{w, other};
        QVERIFY(store->syncWithWorkouts(42ul, list));
        const QJsonArray rows = readBack(m_path).value("42").toArray();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).toArray().at(1).toInt(), int(other->workDistance()));
        QCOMPARE(w->logbookId, 91ull);
        qDeleteAll(list);
    }

    void monitorIdentifier_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<bool>("withMonitor");
        QTest::addColumn<bool>("synced");
        QTest::newRow("Kelm5") << 7 << true << true;
        QTest::newRow("last Kelm5 code") << 23 << true << true;
        QTest::newRow("Kelm4") << 5 << true << false;
        QTest::newRow("card reader") << 0 << false << false;
    }

    // A card user without an identifier takes the one stored for a Kelm5 monitor's serial number.
    void monitorIdentifier()
    {
        QFETCH(int, deviceType);
        QFETCH(bool, withMonitor);
        QFETCH(bool, synced);
        QSettings().setValue(QStringLiteral("RankingIDForSerialNumber430123456"), 4000000000u);
        auto store = newStore();
        std::unique_ptr<Quillet> card(WorkoutFixtures::card(0, {splitsWorkout(at(0), 1000, 2000)}));
        KelmDevice monitor;
        monitor.deviceType = static_cast<UINT8_T>(deviceType);
        monitor.serialNumber = QStringLiteral("430123456");
        QCOMPARE(store->syncWithWorkouts(card.get(), withMonitor ? &monitor : nullptr), synced);
        QCOMPARE(QFileInfo::exists(m_path), synced);
        QCOMPARE(card->staticInfo[0].rankingID, synced ? 4000000000u : 0u);
        if (synced)
            QCOMPARE(readBack(m_path).keys(), QStringList{"4000000000"});
    }

    // 0xFFFFFFFF means no identifier: such a card starts no file.
    void noIdentifierNoFile()
    {
        auto store = newStore();
        std::unique_ptr<Quillet> card(WorkoutFixtures::card(0xFFFFFFFFu, {splitsWorkout(at(0), 1000, 2000)}));
        QVERIFY(!store->syncWithWorkouts(card.get(), nullptr));
        QVERIFY(!QFileInfo::exists(m_path));
        QList<QuilletWorkout*> none;
        QVERIFY(!store->syncWithWorkouts(5ul, none));
        QVERIFY(!QFileInfo::exists(m_path));
    }

    // A file that is not a logbook is kept aside, reported, and a new logbook starts.
    void corruptFileSetAside()
    {
        writeFile(m_path, "{\"777\": {\"workouts\": [ {\"date\": ");
        auto store = newStore();
        QSignalSpy aside(store.get(), &logbookStoreJSON::logbookFileSetAside);
        std::unique_ptr<Quillet> card(WorkoutFixtures::card(777, {splitsWorkout(at(0), 1000, 2000)}));
        QVERIFY(store->syncWithWorkouts(card.get(), nullptr));
        QCOMPARE(aside.size(), 1);
        const QString asidePath = aside.first().first().toString();
        QCOMPARE(fileBytes(asidePath), QByteArray("{\"777\": {\"workouts\": [ {\"date\": "));
        QCOMPARE(asideFiles(QStringLiteral("corrupt")).size(), 1);
        QCOMPARE(readBack(m_path),
                 QJsonObject({{"777", QJsonArray{row("2024-05-01 06:00:00", 1000, 2000)}}}));
    }

    // A logbook that cannot be read is never written over.
    void unreadableFileUntouched()
    {
        QDir().mkpath(m_path); // a folder where the file should be
        QDir().mkpath(m_path + QStringLiteral("/inside"));
        auto store = newStore();
        std::unique_ptr<Quillet> card(WorkoutFixtures::card(777, {splitsWorkout(at(0), 1000, 2000)}));
        QVERIFY(!store->syncWithWorkouts(card.get(), nullptr));
        QVERIFY(QFileInfo(m_path + QStringLiteral("/inside")).isDir());
    }

    void reentrantSyncRefused_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("50 workouts, no box") << 50;
        QTest::newRow("51 workouts, box") << 51;
    }

    // A sync asked for while another one lets events through is refused and touches nothing;
    // the running one ends with all its entries. A long list shows the "Data Sync" box meanwhile.
    void reentrantSyncRefused()
    {
        QFETCH(int, count);
        Durations::setOverride(QStringLiteral("Logbook sync events"), 0);
        auto store = newStore();
        QList<QuilletWorkout*> list;
        for (int i = 0; i < count; ++i)
            list.append(splitsWorkout(at(i), 1000 + i, 2000));
        QList<QuilletWorkout*> other{splitsWorkout(at(100), 500, 900)};

        int calls = 0;
        bool nested = true;
        bool sawBox = false;
        QTimer timer;
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, this, [&] {
            if (calls++ == 0) {
                nested = store->syncWithWorkouts(9ul, other);
                nested = nested || store->loadData() || store->mergeWorkouts(9ul, other);
            }
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                sawBox =
                    sawBox || (box && box->isVisible() && box->windowTitle() == QLatin1String("Data Sync") &&
                               box->text() == QLatin1String("Synchronizing your data. Please wait..."));
            }
        });
        timer.start();
        QVERIFY(store->syncWithWorkouts(777ul, list));
        timer.stop();
        Durations::reset();

        QVERIFY(calls > 0);
        QVERIFY(!nested);
        QCOMPARE(sawBox, count >= 51);
        const QJsonObject back = readBack(m_path);
        QCOMPARE(back.keys(), QStringList{"777"});
        QCOMPARE(back.value("777").toArray().size(), count);
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QMessageBox*>(w));
        qDeleteAll(list);
        qDeleteAll(other);
    }

    // A user object whose "workouts" is not a list receives nothing; other users are kept.
    void otherUsersKept()
    {
        writeFile(m_path, "{\"5\": {\"workouts\": 3, \"note\": \"x\"}, \"6\": {\"workouts\": []}}");
        auto store = newStore();
        QList<QuilletWorkout*> list{splitsWorkout(at(0), 1000, 2000)};
        QVERIFY(store->syncWithWorkouts(5ul, list));
        QVERIFY(store->syncWithWorkouts(6ul, list));
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
        QCOMPARE(root.value("5").toObject(), QJsonObject({{"workouts", 3}, {"note", "x"}}));
        QCOMPARE(root.value("6").toObject().value("workouts").toArray().size(), 1);
        qDeleteAll(list);
    }
};

QTEST_MAIN(TestLogbookStore)
#include "tst_logbookstore.moc"
