// The results tree: user rows, workout rows, their child rows, colours, numeric cells, hidden
// columns, the ranking year, the identifier lent by a Kelm5 monitor, user names and log out.

#include "viewertestenv.h"

#include "clock.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace ViewerFixtures;

// Each test builds its own ViewerEnv; settings are cleared before and after every test, so keys
// the viewer writes (oldest workout, identifiers per serial number) do not carry over.
class TestWorkoutViewer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fixtureCardRows();
    void childRows_data();
    void childRows();
    void numericCellsAndSorting();
    void skiCardHidesSlidesAndDynamic();
    void expandingShowsSplitColumns();
    void secondSetDataReplacesModelAndMaps();
    void rankingYearStart_data();
    void rankingYearStart();
    void monitorLendsStoredIdentifier_data();
    void monitorLendsStoredIdentifier();
    void userName_data();
    void userName();
    void logout_data();
    void logout();
    void logoutWithoutRow();

private:
    // Opens the same user-scope store that a plain QSettings would use once init has set the
    // names; a new object is made on each call.
    QSettings settings() const
    {
        return QSettings(QSettings::UserScope, QCoreApplication::organizationName(),
                         QCoreApplication::applicationName());
    }
};

void TestWorkoutViewer::init()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmarix"));
    QCoreApplication::setApplicationName(QStringLiteral("ZurevidViewerTest"));
    settings().clear();
}

void TestWorkoutViewer::cleanup()
{
    // rankingYearStart fixes the clock, so an empty QDateTime is passed to Clock after every test,
    // since all data rows run in one process.
    Clock::setFixed(QDateTime());
    settings().clear();
}

void TestWorkoutViewer::fixtureCardRows()
{
    ViewerEnv env;
    Quillet* card = annCard();
    env.show(card);
    QuilletDataModel* model = env.model();
    QVERIFY(model);
    // 19 columns, indices 0 to 18, the bound used by every column loop in this file.
    QCOMPARE(model->columnCount(), 19);

    // Rows are made at the user slots (the empty slots 1 and 3 are rows without an item); the tree
    // then sorts them by their text, newest first.
    QCOMPARE(model->rowCount(), 5);
    // Slots without a user item read as empty strings. The descending sort by text puts "User2"
    // before "Eve <i>" before "Ann", with the two empty rows last.
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows << (model->item(row, 0) ? model->item(row, 0)->text() : QString());
    QCOMPARE(rows, QStringList({"User2 -- Click to Log In", "Eve <i> -- Click to Log In",
                                "Ann (ID# 12345)   [Result Settings]    [Log Out]", "", ""}));
    QCOMPARE(env.userItem("Ann")->text(), QStringLiteral("Ann (ID# 12345)   [Result Settings]    [Log Out]"));
    QCOMPARE(env.userItem("User2")->text(), QStringLiteral("User2 -- Click to Log In"));
    QCOMPARE(env.userItem("Eve <i>")->text(), QStringLiteral("Eve <i> -- Click to Log In"));

    QStandardItem* ann = env.userItem("Ann");
    QCOMPARE(ann->foreground().color(), QColor(0, 0, 204));
    QCOMPARE(ann->font().family(), QStringLiteral("Proxima Nova"));
    QCOMPARE(ann->font().pointSize(), 14);
    // Without Qt::ItemIsEnabled the user row is selectable and carries a check box, unchecked at
    // the start.
    QCOMPARE(ann->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    QCOMPARE(ann->checkState(), Qt::Unchecked);
    // A name from the card is text in a rich-text tool tip, never markup.
    QVERIFY(env.userItem("Eve <i>")->toolTip().contains(QStringLiteral("Eve &lt;i&gt;")));
    // The raw name must not appear anywhere unescaped in the tool tip.
    QVERIFY(!env.userItem("Eve <i>")->toolTip().contains(QStringLiteral("Eve <i>")));

    // Five shown workouts (the deleted one makes no row and leaves no gap), newest first.
    const QList<QuilletWorkout*>& workouts = card->userWorkouts[0].workouts;
    QCOMPARE(ann->rowCount(), 5);
    // workouts[1] is the deleted one: it has no item, and the five rows skip it.
    QVERIFY(!env.viewer->itemOfWorkout(workouts[1]));
    QStringList dates;
    for (int row = 0; row < ann->rowCount(); ++row)
        dates << ann->child(row, 0)->text();
    QCOMPARE(dates, QStringList({"2024-05-01 07:00", "2024-05-01 06:30", "2024-05-01 06:20",
                                 "2024-05-01 06:10", "2024-05-01 06:00"}));
    QStandardItem* first = env.cell(workouts[0], 0);
    QCOMPARE(first->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    QCOMPARE(first->checkState(), Qt::Unchecked);
    QCOMPARE(env.cell(workouts[0], 1)->text(), workouts[0]->getWorkoutName());
    QCOMPARE(env.cell(workouts[0], 5)->text(), workouts[0]->getWorkTime());
    QCOMPARE(env.cell(workouts[0], 13)->text(), workouts[0]->paceString());
    // Columns 2 to 4 of this row have boxes, but the boxes are disabled.
    for (int column : {2, 3, 4}) {
        QVERIFY(env.cell(workouts[0], column)->isCheckable());
        QVERIFY(!env.cell(workouts[0], column)->isEnabled());
    }

    // The uploaded workout and its splits: grey, disabled, without boxes.
    for (int column = 0; column < 19; ++column) {
        QStandardItem* cell = env.cell(workouts[2], column);
        QCOMPARE(cell->background().color(), QColor(212, 208, 200));
        QVERIFY(!cell->isEnabled());
        QVERIFY(!cell->data(Qt::CheckStateRole).isValid());
        QVERIFY(cell->toolTip().endsWith("<html><body>This workout has already been uploaded to the Velmarix "
                                         "Logbook Server</body></html>"));
    }
    QStandardItem* uploadedFirst = env.cell(workouts[2], 0);
    // Its two child rows are grey too, while a cell of a normal row has no brush.
    QCOMPARE(uploadedFirst->rowCount(), 2);
    QCOMPARE(uploadedFirst->child(1, 10)->background().color(), QColor(212, 208, 200));
    QCOMPARE(env.cell(workouts[0], 6)->background().style(), Qt::NoBrush);

    // The oldest shown workout, per shown name; a user without workouts gets the build time.
    QSettings s = settings();
    // The key is the prefix plus the shown name, so User2 with identifier 0 also gets one. Eve has
    // no workouts, so her value is the time the tree was built, checked to within 60 seconds.
    QCOMPARE(s.value("OldestWorkoutForRankingIDAnn").toDateTime(), at(0));
    QCOMPARE(s.value("OldestWorkoutForRankingIDUser2").toDateTime(), at(5));
    QVERIFY(s.value("OldestWorkoutForRankingIDEve <i>").toDateTime().secsTo(QDateTime::currentDateTime()) <
            60);

    // rankingIDs holds 0 for an unlinked user, userSlots maps a name to its card slot, and the
    // upload button stays disabled.
    QCOMPARE(env.viewer->rankingIDs()->value("Ann"), 12345ul);
    QCOMPARE(env.viewer->rankingIDs()->value("User2"), 0ul);
    QCOMPARE(env.viewer->userSlots()->value("User2"), 2);
    QVERIFY(!env.window.ui.pushButtonDataViewUploadResults->isEnabled());
}

void TestWorkoutViewer::childRows_data()
{
    // kind picks the builder: 0 for splits, 1 for fixed intervals, and 8 or 9 for variable
    // intervals with that workoutType. Work rows fill columns 9 to 15 and rest rows fill 16 to 18.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    // Per child row, the columns that hold something.
    QTest::addColumn<QList<QList<int>>>("filled");
    const QList<int> work = {9, 10, 11, 12, 13, 14, 15};
    const QList<int> rest = {16, 17, 18};
    QTest::newRow("5 splits") << 0 << 5 << QList<QList<int>>(5, work);
    QTest::newRow("no splits") << 0 << 0 << QList<QList<int>>();
    // Fixed intervals end with one extra row that fills only column 17.
    QTest::newRow("4 fixed intervals and the rest row")
        << 1 << 4 << (QList<QList<int>>(4, work) << QList<int>{17});
    QTest::newRow("no fixed intervals") << 1 << 0 << QList<QList<int>>();
    // Variable intervals alternate a work row and a rest row, so 3 intervals give 6 child rows.
    QTest::newRow("3 variable intervals, type 8")
        << 8 << 3 << QList<QList<int>>{work, rest, work, rest, work, rest};
    QTest::newRow("2 variable intervals, type 9") << 9 << 2 << QList<QList<int>>{work, rest, work, rest};
    QTest::newRow("no variable intervals") << 8 << 0 << QList<QList<int>>();
}

void TestWorkoutViewer::childRows()
{
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(QList<QList<int>>, filled);

    QuilletWorkout* workout = nullptr;
    if (kind == 0) {
        workout = numberedSplits(at(0), count);
    } else if (kind == 1) {
        workout = fixedIntervals(at(0), count, 12, 1800);
    } else {
        auto* variable = variableIntervals(at(0), count, 12);
        // The type is set after building, so types 8 and 9 get the same data and differ only in
        // workoutType.
        variable->workoutType = static_cast<unsigned char>(kind);
        workout = variable;
    }
    ViewerEnv env;
    env.show(card(7, {workout}));
    QStandardItem* first = env.cell(workout, 0);
    QVERIFY(first);
    QCOMPARE(first->rowCount(), filled.size());
    for (int row = 0; row < filled.size(); ++row) {
        QList<int> have;
        for (int column = 0; column < 19; ++column) {
            QStandardItem* cell = first->child(row, column);
            QVERIFY2(cell, qPrintable(QString("row %1 column %2 has no cell").arg(row).arg(column)));
            QVERIFY(!cell->isEnabled());
            QVERIFY(!cell->isCheckable());
            // A cell counts as filled when its display text is not empty; a number stored as 0
            // still counts, since its text is "0".
            if (!cell->data(Qt::DisplayRole).toString().isEmpty())
                have << column;
        }
        QCOMPARE(have, filled.at(row));
    }
    if (kind == 0 && count > 0) {
        // Split 3 carries 1003 in column 10, matching splits numbered from 1000.
        QCOMPARE(first->child(3, 10)->data(Qt::DisplayRole).toLongLong(), 1003);
        QCOMPARE(first->child(3, 9)->text(),
                 static_cast<QuilletFixedWorkout*>(workout)->splits[3]->timeString());
    }
    if (kind == 1 && count > 0)
        QCOMPARE(first->child(count, 17)->data(Qt::DisplayRole).toLongLong(), 40ll * count);
    if (kind >= 8 && count > 0) {
        auto* variable = static_cast<QuilletVariableIntervalWorkout*>(workout);
        // Row 0 is the first interval's work and row 1 its rest, with 30 in column 17.
        QCOMPARE(first->child(0, 9)->text(),
                 QuilletWorkoutTime(variable->intervals[0]->time).getWorkTimeString());
        QCOMPARE(first->child(1, 16)->text(), variable->intervals[0]->restTimeString());
        QCOMPARE(first->child(1, 17)->data(Qt::DisplayRole).toLongLong(), 30);
    }
}

void TestWorkoutViewer::numericCellsAndSorting()
{
    // The base workout answers "?" to every text.
    auto* unknown = new QuilletWorkout(static_cast<unsigned char>(0));
    unknown->dateTime = at(3);
    QList<QuilletWorkout*> workouts = {splitsWorkout(at(0), 900, 2000), splitsWorkout(at(1), 10000, 2000),
                                       splitsWorkout(at(2), 2000, 2000), unknown};
    ViewerEnv env;
    env.show(card(7, workouts));
    const QVariant value = env.cell(workouts[1], 6)->data(Qt::DisplayRole);
    // Column 6 stores a qlonglong rather than text, so the sort is numeric: sorted as text,
    // "10000" would come before "2000" and "900".
    QCOMPARE(value.typeId(), QMetaType::LongLong);
    QCOMPARE(value.toLongLong(), 10000);
    // The "?" of the unknown workout is stored as 0, so it sorts first.
    QCOMPARE(env.cell(unknown, 6)->data(Qt::DisplayRole).toLongLong(), 0);
    QCOMPARE(env.cell(unknown, 5)->text(), QStringLiteral("?"));

    env.tree()->sortByColumn(6, Qt::AscendingOrder);
    QStandardItem* user = env.userItem("User");
    QList<qlonglong> order;
    for (int row = 0; row < user->rowCount(); ++row)
        order << user->child(row, 6)->data(Qt::DisplayRole).toLongLong();
    QCOMPARE(order, QList<qlonglong>({0, 900, 2000, 10000}));

    // The 32-bit bound.
    env.viewer->setTreeItem(user, 0, 7, QStringLiteral("4294967295"), true, false);
    QCOMPARE(user->child(0, 7)->data(Qt::DisplayRole).toLongLong(), 4294967295ll);
    env.viewer->setTreeItem(user, 0, 7, QStringLiteral("4294967296"), true, false);
    QCOMPARE(user->child(0, 7)->data(Qt::DisplayRole).toLongLong(), 0);
    env.viewer->setTreeItem(user, 0, 7, QStringLiteral("-5"), true, false);
    QCOMPARE(user->child(0, 7)->data(Qt::DisplayRole).toLongLong(), 0);
}

void TestWorkoutViewer::skiCardHidesSlidesAndDynamic()
{
    ViewerEnv env;
    Quillet* ski = card(7, {splitsWorkout(at(0), 900, 2000)});
    // With revisionMajor 0x0A, columns 2 and 3 are hidden and column 4 stays shown.
    ski->cardInfo.revisionMajor = 0x0A;
    env.show(ski);
    QVERIFY(env.tree()->isColumnHidden(2));
    QVERIFY(env.tree()->isColumnHidden(3));
    QVERIFY(!env.tree()->isColumnHidden(4));

    // A normal card shown next shows columns 2 and 3 again, so each setData sets the hiding
    // afresh.
    env.show(card(7, {splitsWorkout(at(0), 900, 2000)}));
    QVERIFY(!env.tree()->isColumnHidden(2));
    QVERIFY(!env.tree()->isColumnHidden(3));
}

void TestWorkoutViewer::expandingShowsSplitColumns()
{
    ViewerEnv env;
    Quillet* c = annCard();
    env.show(c);
    // While no workout is expanded these split columns are hidden; the user row itself starts
    // expanded.
    const QList<int> splitColumns = {9, 10, 11, 12, 16, 17, 18};
    for (int column : splitColumns)
        QVERIFY(env.tree()->isColumnHidden(column));
    QVERIFY(env.tree()->isExpanded(env.userItem("Ann")->index()));

    env.tree()->expand(env.index(c->userWorkouts[0].workouts[0]));
    // After the expand the updateDisplay signal is emitted, and after the collapse
    // updateVisibleColumns is called directly; the columns are recomputed on both paths.
    emit env.viewer->updateDisplay();
    for (int column : splitColumns)
        QVERIFY(!env.tree()->isColumnHidden(column));
    QVERIFY(!env.tree()->isColumnHidden(13));

    env.tree()->collapse(env.index(c->userWorkouts[0].workouts[0]));
    env.viewer->updateVisibleColumns();
    for (int column : splitColumns)
        QVERIFY(env.tree()->isColumnHidden(column));
}

void TestWorkoutViewer::secondSetDataReplacesModelAndMaps()
{
    ViewerEnv env;
    env.show(annCard());
    QPointer<QuilletDataModel> first = env.model();
    Quillet* other = card(0, {splitsWorkout(at(0), 900, 2000)});
    other->staticInfo[0].name = QStringLiteral("Bob");
    env.show(other);
    // The first model was deleted by the second show, and both maps now hold only Bob.
    QVERIFY(!first);
    QCOMPARE(env.viewer->rankingIDs()->keys(), QList<QString>{"Bob"});
    QCOMPARE(env.viewer->userSlots()->keys(), QList<QString>{"Bob"});
    QCOMPARE(env.model()->rowCount(), 1);

    // The tree's signals reach the viewer once however many transfers were shown.
    // (The first disconnect finds the connection, a second would find another one.)
    QVERIFY(QObject::disconnect(env.tree(), &QAbstractItemView::clicked, env.viewer.get(),
                                &WorkoutViewer::itemClicked));
    QVERIFY(!QObject::disconnect(env.tree(), &QAbstractItemView::clicked, env.viewer.get(),
                                 &WorkoutViewer::itemClicked));
    QVERIFY(QObject::disconnect(env.tree(), &CustomQTreeView::mouseReleasedAtIndex, env.viewer.get(),
                                &WorkoutViewer::mouseUp));
    QVERIFY(!QObject::disconnect(env.tree(), &CustomQTreeView::mouseReleasedAtIndex, env.viewer.get(),
                                 &WorkoutViewer::mouseUp));

    // No card: an empty model of 19 columns on the tree; the upload button is left as it was.
    env.window.ui.pushButtonDataViewUploadResults->setEnabled(true);
    // With no card, an empty 19-column model is set on the tree, and the upload button is not
    // touched.
    env.viewer->setData(nullptr, nullptr, nullptr);
    QVERIFY(env.model());
    QCOMPARE(env.model()->columnCount(), 19);
    QCOMPARE(env.model()->rowCount(), 0);
    QCOMPARE(env.tree()->model(), env.model());
    QVERIFY(env.window.ui.pushButtonDataViewUploadResults->isEnabled());

    // clearData drops the model; the tree then has either no model or an empty one.
    env.viewer->clearData();
    QVERIFY(!env.model());
    QVERIFY(!env.tree()->model() || env.tree()->model()->rowCount() == 0);
}

void TestWorkoutViewer::rankingYearStart_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("start");
    // The year starts on 1 May: 30 April 2024 falls in the year from 1 May 2023, while 1 May, 31
    // December and the next 1 January fall in the year from 1 May 2024.
    QTest::newRow("30 April") << QDate(2024, 4, 30) << QDate(2023, 5, 1);
    QTest::newRow("1 May") << QDate(2024, 5, 1) << QDate(2024, 5, 1);
    QTest::newRow("1 January") << QDate(2025, 1, 1) << QDate(2024, 5, 1);
    QTest::newRow("31 December") << QDate(2024, 12, 31) << QDate(2024, 5, 1);
}

void TestWorkoutViewer::rankingYearStart()
{
    QFETCH(QDate, today);
    QFETCH(QDate, start);
    // Fixed at noon of the given day for the viewer's Clock.
    Clock::setFixed(QDateTime(today, QTime(12, 0)));
    ViewerEnv env;
    QCOMPARE(env.viewer->rankingYearStart(), start);
    QDate invalid;
    // An invalid date passed to updateSeasonDate leaves the start unchanged.
    env.viewer->updateSeasonDate(invalid);
    QCOMPARE(env.viewer->rankingYearStart(), start);
}

void TestWorkoutViewer::monitorLendsStoredIdentifier_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<uint>("cardID");
    QTest::addColumn<QString>("expectedRow");
    // Stored unsigned: an identifier of 2^31 or more reads back whole.
    QTest::newRow("Kelm5, code 7") << 7 << 0u << "Memo (ID# 3000000000)   [Result Settings]    [Log Out]";
    // Codes 7 and 23 lend the stored identifier to a card that has none; code 3 and no monitor do
    // not, and a card's own 42 wins over the stored one.
    QTest::newRow("Kelm5, code 23") << 23 << 0u << "Memo (ID# 3000000000)   [Result Settings]    [Log Out]";
    QTest::newRow("Kelm3, code 3") << 3 << 0u << "Memo -- Click to Log In";
    QTest::newRow("Kelm5 but the card has one")
        << 7 << 42u << "Memo (ID# 42)   [Result Settings]    [Log Out]";
    QTest::newRow("no monitor") << 0 << 0u << "Memo -- Click to Log In";
}

void TestWorkoutViewer::monitorLendsStoredIdentifier()
{
    QFETCH(int, deviceType);
    QFETCH(uint, cardID);
    QFETCH(QString, expectedRow);
    // Stored under the monitor's serial number before the env is built.
    settings().setValue("RankingIDForSerialNumber430012345", 3000000000u);
    KelmDevice monitor;
    monitor.deviceType = static_cast<UINT8_T>(deviceType);
    monitor.serialNumber = QStringLiteral("430012345");
    ViewerEnv env;
    Quillet* c = card(cardID, {splitsWorkout(at(0), 900, 2000)});
    c->staticInfo[0].name = QStringLiteral("Memo");
    // A device type of 0 passes no monitor at all.
    env.show(c, deviceType ? &monitor : nullptr);
    QCOMPARE(env.userItem("Memo")->text(), expectedRow);
}

void TestWorkoutViewer::userName_data()
{
    QTest::addColumn<QString>("rowText");
    QTest::addColumn<QString>("name");
    QTest::newRow("unlinked") << "Ann -- Click to Log In"
                              << "Ann";
    QTest::newRow("linked") << "Ann (ID# 12345)   [Result Settings]    [Log Out]"
                            << "Ann";
    QTest::newRow("short linked") << "Ann (ID# 12345)"
                                  << "Ann";
    QTest::newRow("long online label") << "Ann (ID# 12345 -- ann.online)  [Result Settings]    [Log Out]"
                                       << "Ann";
    // Each row gives a row text and the name that getUserName must return; the last rows show that
    // " (" at the very start, or a parenthesis with no blank before it, stays part of the name.
    QTest::newRow("name with blank and parenthesis") << "A B (x) -- Click to Log In"
                                                     << "A B";
    QTest::newRow("text begins with blank parenthesis") << " (x)  [Log Out]"
                                                        << " (x)";
    QTest::newRow("nameless") << "User3 -- Click to Log In"
                              << "User3";
    QTest::newRow("parenthesis without blank") << "Jo(e) -- Click to Log In"
                                               << "Jo(e)";
}

void TestWorkoutViewer::userName()
{
    QFETCH(QString, rowText);
    QFETCH(QString, name);
    ViewerEnv env;
    QCOMPARE(env.viewer->getUserName(rowText), name);
}

void TestWorkoutViewer::logout_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<bool>("keyRemoved");
    // Only code 7 removes the identifier stored for the monitor's serial number.
    QTest::newRow("Kelm5 memory, code 7") << 7 << true;
    QTest::newRow("Kelm3, code 3") << 3 << false;
    QTest::newRow("card or drive, no monitor") << 0 << false;
}

void TestWorkoutViewer::logout()
{
    QFETCH(int, deviceType);
    QFETCH(bool, keyRemoved);
    settings().setValue("RankingIDForSerialNumber430099", 555u);
    KelmDevice monitor;
    monitor.deviceType = static_cast<UINT8_T>(deviceType);
    monitor.serialNumber = QStringLiteral("430099");
    ViewerEnv env;
    Quillet* c = annCard();
    env.show(c, deviceType ? &monitor : nullptr);
    QSignalSpy changed(env.viewer.get(), &WorkoutViewer::onlineRankingIDChanged);

    env.viewer->onLogout(QStringLiteral("Ann"));

    // Logging out sets the card's rankingID to 0 and emits the signal once, passing a pointer to
    // the viewer's own map.
    QCOMPARE(c->staticInfo[0].rankingID, 0u);
    QCOMPARE(changed.count(), 1);
    const auto* passed = changed.at(0).at(0).value<QHash<QString, ulong>*>();
    QCOMPARE(passed, env.viewer->rankingIDs());
    // The default 99 is not returned, so Ann's key stays in the map with the value 0.
    QCOMPARE(env.viewer->rankingIDs()->value("Ann", 99), 0ul);
    QStandardItem* ann = env.userItem("Ann");
    // The row goes back to the Log In text in the same blue, and the row and all 19 cells of each
    // child row are disabled.
    QCOMPARE(ann->text(), QStringLiteral("Ann -- Click to Log In"));
    QCOMPARE(ann->foreground().color(), QColor(0, 0, 204));
    QVERIFY(!ann->isEnabled());
    for (int row = 0; row < ann->rowCount(); ++row) {
        for (int column = 0; column < 19; ++column)
            QVERIFY(!ann->child(row, column)->isEnabled());
    }
    // The serial-number key is gone only for code 7 and stays for the other cases.
    QCOMPARE(!settings().contains("RankingIDForSerialNumber430099"), keyRemoved);
}

void TestWorkoutViewer::logoutWithoutRow()
{
    ViewerEnv env;
    Quillet* c = annCard();
    env.show(c);
    QSignalSpy changed(env.viewer.get(), &WorkoutViewer::onlineRankingIDChanged);
    // "Nobody" has no row: the map keeps its keys, nothing is told, and no user's record is cleared.
    env.viewer->onLogout(QStringLiteral("Nobody"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(c->staticInfo[0].rankingID, 12345u);
    // An unknown name is not added to the map, and Ann's row keeps its linked text.
    QVERIFY(!env.viewer->rankingIDs()->contains("Nobody"));
    QCOMPARE(env.userItem("Ann")->text(), QStringLiteral("Ann (ID# 12345)   [Result Settings]    [Log Out]"));
}

QTEST_MAIN(TestWorkoutViewer)
#include "tst_workoutviewer.moc"
