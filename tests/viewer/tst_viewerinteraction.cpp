// The mouse on the results tree, driven with QTest on the offscreen window: the header's
// sortable sections, the check boxes over a selection, the user row's three link areas, the
// pointing hand, the right button and the context menu's four actions.

#include "viewertestenv.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace ViewerFixtures;

// Each test builds its own ViewerEnv, so no tree, selection or column state carries from one test
// to the next; only `card` is shared between helpers, set by showEnabled and read by workout() and
// besideBox(), so those two need showEnabled to have run first in the same test.
class TestViewerInteraction : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function, ahead of each fresh ViewerEnv.
    void init();

    // Data rows pair a header section with whether a click on it must sort; the test below runs
    // once per row.
    void headerSortsOnlyItsSortableSections_data();
    void headerSortsOnlyItsSortableSections();
    void slidesClearsDynamic();
    void lightweightOverSelection();
    void userRowBoxGoesToEnabledWorkouts();
    void linkAreas_data();
    void linkAreas();
    void doubleClickOnLogOutActsOnce();
    void releaseOnWorkoutOpensNothing();
    void handCursorOverUnlinkedUser();
    void rightButtonAndContextMenu();
    void contextMenuActions();

private:
    // Ann's card on the tree, with her workouts (all but the uploaded one) made selectable as the
    // online sync does for a logged-in user.
    void showEnabled(ViewerEnv& env)
    {
        // Sets the member that workout() and besideBox() read.
        card = annCard();
        env.show(card);
        QStandardItem* ann = env.userItem("Ann");
        for (QuilletWorkout* w : card->userWorkouts[0].workouts) {
            // Deleted and uploaded workouts get no colour here, which is why later tests expect
            // the uploaded workout (index 2) to carry no check state at all.
            if (!w->deleted && !w->uploaded)
                env.viewer->setWorkoutColor(ann, env.cell(w, 0)->row(), 0, Qt::black, Qt::white);
        }
        // Room beside the boxes of S, D and LWT.
        for (int column : {2, 3, 4})
            env.tree()->header()->resizeSection(column, 80);
        // Lets the tree apply the colours and section widths before tests ask it for visual
        // rectangles.
        QCoreApplication::processEvents();
    }
    // Indexes the first user's list on the card as given, deleted entries included, so i is a list
    // position and not a visible row number.
    QuilletWorkout* workout(int i) const { return card->userWorkouts[0].workouts[i]; }
    // A point in the cell of workout i, right of its check box.
    QPoint besideBox(ViewerEnv& env, int i, int column) const
    {
        // The point sits 4 pixels in from the cell's right edge; with columns 2 to 4 widened to 80
        // pixels, that leaves it clear of the box, so the click reaches the viewer's own release
        // handling.
        const QRect rect = env.tree()->visualRect(env.index(workout(i), column));
        return QPoint(rect.right() - 4, rect.center().y());
    }
    static Qt::CheckState state(QStandardItem* item)
    {
        // An unset role reads back as 0, the same as Unchecked, so tests that mean "no box" check
        // isValid() on the data instead of using this.
        return static_cast<Qt::CheckState>(item->data(Qt::CheckStateRole).toInt());
    }

    // Points at what annCard() returned in showEnabled; null until then.
    Quillet* card = nullptr;
};

// Qt's default QSettings location derives from these two names, so every test gets the same
// test-only names before anything reads settings.
void TestViewerInteraction::init()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmarix"));
    QCoreApplication::setApplicationName(QStringLiteral("ZurevidViewerTest"));
}

// S, D, LWT and the split and rest columns must ignore a click; Meters, Watt and Result Name must
// sort on it.
void TestViewerInteraction::headerSortsOnlyItsSortableSections_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("sorts");
    QTest::newRow("S") << 2 << false;
    QTest::newRow("D") << 3 << false;
    QTest::newRow("LWT") << 4 << false;
    QTest::newRow("Split Time") << 9 << false;
    QTest::newRow("Split heart rate") << 12 << false;
    QTest::newRow("Rest Meters") << 17 << false;
    QTest::newRow("Meters") << 6 << true;
    QTest::newRow("Watt") << 15 << true;
    QTest::newRow("Result Name") << 1 << true;
}

// The starting sort is section 0 descending, so a section that does not sort must leave the
// indicator on 0.
void TestViewerInteraction::headerSortsOnlyItsSortableSections()
{
    QFETCH(int, section);
    QFETCH(bool, sorts);
    ViewerEnv env;
    Quillet* c = annCard();
    env.show(c);
    // The split and rest columns show while a workout is open.
    env.tree()->expand(env.index(c->userWorkouts[0].workouts[0]));
    // Called after the expand so the split and rest sections are shown and have a position to
    // click.
    env.viewer->updateVisibleColumns();
    QCoreApplication::processEvents();

    QHeaderView* header = env.tree()->header();
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QSignalSpy clicked(header, &QHeaderView::sectionClicked);
    // Aims at the middle of the section: for a section starting at x 200 with width 80, the click
    // lands at x 240, halfway down the header.
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);

    // A non-sorting section must not even emit sectionClicked, not just leave the indicator alone.
    QCOMPARE(clicked.count(), sorts ? 1 : 0);
    QCOMPARE(header->sortIndicatorSection(), sorts ? section : 0);
}

void TestViewerInteraction::slidesClearsDynamic()
{
    ViewerEnv env;
    showEnabled(env);
    QStandardItem* s = env.cell(workout(0), 2);
    QStandardItem* d = env.cell(workout(0), 3);

    // S ticked (as its box does before the click reaches the viewer) clears D.
    d->setCheckState(Qt::Checked);
    // The state is set by hand and the click lands beside the box, so the viewer sees S already
    // ticked, as it would after a real click on the box.
    s->setCheckState(Qt::Checked);
    QTest::mouseClick(env.tree()->viewport(), Qt::LeftButton, {}, besideBox(env, 0, 2));
    QCOMPARE(state(s), Qt::Checked);
    QCOMPARE(state(d), Qt::Unchecked);

    // Unticking S leaves D as it was.
    d->setCheckState(Qt::Checked);
    s->setCheckState(Qt::Unchecked);
    QTest::mouseClick(env.tree()->viewport(), Qt::LeftButton, {}, besideBox(env, 0, 2));
    QCOMPARE(state(s), Qt::Unchecked);
    QCOMPARE(state(d), Qt::Checked);

    // And D ticked clears S.
    s->setCheckState(Qt::Checked);
    // D is still ticked from the previous step while S was just ticked, so this click on D's cell
    // must be the one that clears S.
    QTest::mouseClick(env.tree()->viewport(), Qt::LeftButton, {}, besideBox(env, 0, 3));
    QCOMPARE(state(d), Qt::Checked);
    QCOMPARE(state(s), Qt::Unchecked);
}

void TestViewerInteraction::lightweightOverSelection()
{
    ViewerEnv env;
    showEnabled(env);
    // Workouts 0, 3 and 4, the uploaded one (2) and a split row of workout 0 are selected; the
    // just-row workout (5) is ctrl-clicked beside its LWT box, which it has ticked.
    env.tree()->expand(env.index(workout(0)));
    QItemSelectionModel* selection = env.tree()->selectionModel();
    // Rows selects every column of each row, as a user's row selection would.
    const auto rows = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    for (int i : {0, 2, 3, 4})
        selection->select(env.index(workout(i)), rows);
    // Row 1 under workout 0's first cell is a split row, visible only because workout 0 was
    // expanded above.
    QStandardItem* splitRow = env.cell(workout(0), 0)->child(1, 0);
    selection->select(splitRow->index(), rows);
    env.cell(workout(5), 4)->setCheckState(Qt::Checked);

    // The Control modifier adds workout 5 to the selection instead of replacing it, so the tick on
    // its LWT box is expected to spread over every selected workout that has a box.
    QTest::mouseClick(env.tree()->viewport(), Qt::LeftButton, Qt::ControlModifier, besideBox(env, 5, 4));

    // 0, 3 and 4 were selected and 5 was clicked; 2 is selected but uploaded, so it has no box to
    // tick.
    for (int i : {0, 3, 4, 5})
        QCOMPARE(state(env.cell(workout(i), 4)), Qt::Checked);
    // The uploaded workout keeps its state (no box) and the split row has none either.
    QVERIFY(!env.cell(workout(2), 4)->data(Qt::CheckStateRole).isValid());
    QVERIFY(!splitRow->parent()->child(1, 4)->data(Qt::CheckStateRole).isValid());
}

void TestViewerInteraction::userRowBoxGoesToEnabledWorkouts()
{
    ViewerEnv env;
    showEnabled(env);
    QStandardItem* ann = env.userItem("Ann");
    // Stands in for the online sync, which enables the user row for a logged-in user.
    ann->setEnabled(true);
    ann->setCheckState(Qt::Checked);
    // Far right on the user row (the spanned row runs on past the viewport): beyond its links.
    const QRect rect = env.tree()->visualRect(ann->index());
    const int x = env.tree()->viewport()->width() - 10;
    // Guards that the viewport is wide enough for x to lie past the label and both links.
    QVERIFY(x > 400);
    QTest::mouseClick(env.tree()->viewport(), Qt::LeftButton, {}, QPoint(x, rect.center().y()));
    // No link was hit, so no login, settings or log-out call was recorded.
    QVERIFY(env.viewer->calls.isEmpty());
    // The user row's tick is copied to column 0 of each enabled workout; the uploaded one keeps no
    // box.
    for (int i : {0, 3, 4, 5})
        QCOMPARE(state(env.cell(workout(i), 0)), Qt::Checked);
    QVERIFY(!env.cell(workout(2), 0)->data(Qt::CheckStateRole).isValid());
}

// The boundaries tested are inclusive: with l = 150, s = 140 and o = 90, Ann's settings link spans
// x 207 to 347, her log-out link 348 to 438, and x 439 does nothing; User2's login link spans 56
// to 206.
void TestViewerInteraction::linkAreas_data()
{
    QTest::addColumn<QString>("user");
    // Which x, from the widths measured here: l = label, s = settings link, o = log-out link.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("call");
    QTest::newRow("unlinked at 56") << "User2"
                                    << "56"
                                    << "login:User2:1";
    QTest::newRow("unlinked at 55") << "User2"
                                    << "55"
                                    << "";
    QTest::newRow("unlinked at 56 + l") << "User2"
                                        << "56+l"
                                        << "login:User2:1";
    QTest::newRow("unlinked in the settings area") << "User2"
                                                   << "l+57"
                                                   << "";
    QTest::newRow("linked at 56") << "Ann"
                                  << "56"
                                  << "";
    QTest::newRow("linked at l + 57") << "Ann"
                                      << "l+57"
                                      << "settings:Ann";
    QTest::newRow("linked at l + s + 57") << "Ann"
                                          << "l+s+57"
                                          << "settings:Ann";
    QTest::newRow("linked at l + s + 58") << "Ann"
                                          << "l+s+58"
                                          << "logout:Ann";
    QTest::newRow("linked at l + s + o + 58") << "Ann"
                                              << "l+s+o+58"
                                              << "logout:Ann";
    QTest::newRow("linked past the log-out link") << "Ann"
                                                  << "l+s+o+59"
                                                  << "";
}

void TestViewerInteraction::linkAreas()
{
    QFETCH(QString, user);
    QFETCH(QString, where);
    QFETCH(QString, call);
    ViewerEnv env;
    env.viewer->realLogout = false;
    env.show(annCard());

    // The widths are measured with this font at run time, so the expected boundaries follow
    // whatever font the platform actually resolves.
    const QFontMetrics metrics(QFont(QStringLiteral("Proxima Nova"), 14, 400, false));
    const int l = metrics.horizontalAdvance(user == "Ann" ? QStringLiteral("Ann (ID# 12345) ")
                                                          : QStringLiteral("User2 -- Click to Log In"));
    const int s = metrics.horizontalAdvance(QStringLiteral("  [Result Settings]  "));
    const int o = metrics.horizontalAdvance(QStringLiteral("  [Log Out]"));
    QMap<QString, int> xs = {{"56", 56},
                             {"55", 55},
                             {"56+l", 56 + l},
                             {"l+57", l + 57},
                             {"l+s+57", l + s + 57},
                             {"l+s+58", l + s + 58},
                             {"l+s+o+58", l + s + o + 58},
                             {"l+s+o+59", l + s + o + 59}};
    // QMap::value would give 0 for an unknown key, so a mistyped data row must fail here and not
    // click at x 0.
    QVERIFY(xs.contains(where));
    const QRect rect = env.tree()->visualRect(env.userItem(user)->index());
    // The row has to reach past the farthest x tested, or the last rows would click outside it.
    QVERIFY(rect.width() > l + s + o + 60);
    // Puts text in the status label so that clearing it on release can be seen.
    env.window.ui.labelDataViewerStatus->setText(QStringLiteral("earlier"));

    QTest::mouseClick(env.tree()->viewport(), Qt::LeftButton, {}, QPoint(xs.value(where), rect.center().y()));

    QCOMPARE(env.viewer->calls, call.isEmpty() ? QStringList() : QStringList{call});
    // Any handled release in column 0 clears the status.
    QCOMPARE(env.window.ui.labelDataViewerStatus->text(), QString());
}

void TestViewerInteraction::doubleClickOnLogOutActsOnce()
{
    ViewerEnv env;
    env.viewer->realLogout = false;
    env.show(annCard());
    const QFontMetrics metrics(QFont(QStringLiteral("Proxima Nova"), 14, 400, false));
    // Label plus settings widths plus 60 lies two pixels inside the log-out area, which starts at
    // l + s + 58 in linkAreas.
    const int x = metrics.horizontalAdvance(QStringLiteral("Ann (ID# 12345) ")) +
                  metrics.horizontalAdvance(QStringLiteral("  [Result Settings]  ")) + 60;
    const QPoint at(x, env.tree()->visualRect(env.userItem("Ann")->index()).center().y());

    // What a window system sends for a double click: press, release, double click, release.
    QWidget* viewport = env.tree()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    // Built by hand so the double-click event arrives between the two releases, as a window system
    // sends it.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &dbl);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);

    // Exactly one call: the second release, after the double click, must not log out again.
    QCOMPARE(env.viewer->calls, QStringList{"logout:Ann"});
}

void TestViewerInteraction::releaseOnWorkoutOpensNothing()
{
    ViewerEnv env;
    showEnabled(env);
    QSignalSpy display(env.viewer.get(), &WorkoutViewer::updateDisplay);
    env.window.ui.labelDataViewerStatus->setText(QStringLiteral("earlier"));
    const QRect rect = env.tree()->visualRect(env.index(workout(3)));
    QTest::mouseClick(env.tree()->viewport(), Qt::LeftButton, {},
                      QPoint(rect.right() - 4, rect.center().y()));
    // A release on a workout row makes the viewer emit updateDisplay once, and must reach no link
    // handler.
    QCOMPARE(display.count(), 1);
    QCOMPARE(env.window.ui.labelDataViewerStatus->text(), QString());
    QCOMPARE(env.tree()->currentIndex(), env.index(workout(3)));
    QVERIFY(env.viewer->calls.isEmpty());
}

void TestViewerInteraction::handCursorOverUnlinkedUser()
{
    ViewerEnv env;
    env.show(annCard());
    QWidget* viewport = env.tree()->viewport();
    auto centre = [&](const QString& user) {
        return env.tree()->visualRect(env.userItem(user)->index()).center();
    };
    QTest::mouseMove(viewport, centre("User2"));
    // QTRY_COMPARE polls, since the cursor shape may change only after the move event is
    // processed; User2 is unlinked and shows the hand, Ann is linked and shows the arrow.
    QTRY_COMPARE(env.tree()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(viewport, centre("Ann"));
    QTRY_COMPARE(env.tree()->cursor().shape(), Qt::ArrowCursor);
}

void TestViewerInteraction::rightButtonAndContextMenu()
{
    ViewerEnv env;
    showEnabled(env);
    QWidget* viewport = env.tree()->viewport();
    env.tree()->setCurrentIndex(env.index(workout(0)));
    // Snapshot taken so the right press can be shown to leave both the current index and the
    // selection untouched.
    const QModelIndexList selectedBefore = env.tree()->selectionModel()->selectedIndexes();

    const QRect rect = env.tree()->visualRect(env.index(workout(4), 5));
    QTest::mousePress(viewport, Qt::RightButton, {}, rect.center());
    QCOMPARE(env.tree()->currentIndex(), env.index(workout(0)));
    QCOMPARE(env.tree()->selectionModel()->selectedIndexes(), selectedBefore);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, rect.center());

    // The menu is looked up as a child of the viewer; the final check expects one menu after both
    // right clicks, so a second click must reuse it.
    auto* menu = env.viewer->findChild<QMenu*>();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    QCOMPARE(texts,
             QStringList({"Show splits/intervals", "Hide splits/intervals", "--", "&Show All", "&Hide All"}));
    menu->hide();

    // Below the last row there is nothing to open it for.
    const QPoint empty(20, viewport->height() - 5);
    QVERIFY(!env.tree()->indexAt(empty).isValid());
    QTest::mouseClick(viewport, Qt::RightButton, {}, empty);
    QCoreApplication::processEvents();
    QVERIFY(!menu->isVisible());
    QCOMPARE(env.viewer->findChildren<QMenu*>().size(), 1);
}

void TestViewerInteraction::contextMenuActions()
{
    ViewerEnv env;
    showEnabled(env);
    auto action = [&](const QString& text) {
        for (QAction* a : env.viewer->findChildren<QAction*>()) {
            if (a->text() == text)
                return a;
        }
        return static_cast<QAction*>(nullptr);
    };
    CustomQTreeView* tree = env.tree();
    QStandardItem* ann = env.userItem("Ann");
    QStandardItem* user2 = env.userItem("User2");
    // Counts how many direct children of the user row are expanded in the tree.
    auto workoutsOpen = [&](QStandardItem* user) {
        int open = 0;
        for (int row = 0; row < user->rowCount(); ++row)
            open += tree->isExpanded(user->child(row, 0)->index()) ? 1 : 0;
        return open;
    };

    // The user row is selectable once the sync has enabled it.
    ann->setEnabled(true);
    tree->selectionModel()->select(ann->index(),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree->collapse(ann->index());
    // With only Ann's row selected, this must expand her and all her workouts and show split
    // column 9, leaving User2 closed.
    action("Show splits/intervals")->trigger();
    QVERIFY(tree->isExpanded(ann->index()));
    QCOMPARE(workoutsOpen(ann), ann->rowCount());
    QVERIFY(!tree->isColumnHidden(9));
    QCOMPARE(workoutsOpen(user2), 0);

    action("Hide splits/intervals")->trigger();
    QVERIFY(tree->isExpanded(ann->index()));
    QCOMPARE(workoutsOpen(ann), 0);
    QVERIFY(tree->isColumnHidden(9));

    // Show All opens the workouts of both users, User2 having one, and brings back rest column 17.
    action("&Show All")->trigger();
    QCOMPARE(workoutsOpen(ann), ann->rowCount());
    QCOMPARE(workoutsOpen(user2), 1);
    QVERIFY(!tree->isColumnHidden(17));

    // Unlike Hide splits/intervals, Hide All also collapses the user row itself.
    action("&Hide All")->trigger();
    QVERIFY(!tree->isExpanded(ann->index()));
    QCOMPARE(workoutsOpen(ann), 0);
    QVERIFY(tree->isColumnHidden(17));
}

// QTEST_MAIN, not the GUI-less variant, since the tests drive widgets and need a QApplication.
QTEST_MAIN(TestViewerInteraction)
#include "tst_viewerinteraction.moc"
