/*
 * Checks ProgressBar inside a QStatusBar: nothing is added to the status bar before show, show
 * adds one label and one bar, and hide removes them, so later setters have nothing to change. A
 * second show leaves one of each, with the new range, a value reset to the minimum and the new
 * text. The right-click menu is built only while shown, and its single Cancel entry emits cancel.
 */
#include "progressbar.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

// The status-bar progress: one label and one bar while shown, nothing while hidden, and a
// right-click menu whose only entry asks for the transfer to stop.
class TestProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void settersWhileHiddenDoNothing();
    void showTwiceLeavesOneOfEach();
    void contextMenuOnlyWhileShown();
};

void TestProgressBar::settersWhileHiddenDoNothing()
{
    QStatusBar status;
    ProgressBar progress(&status);
    progress.setValue(5);
    progress.setRange(0, 9);
    progress.setToolTip("tip");
    progress.setLabel("label");
    QVERIFY(!progress.isShown());
    QVERIFY(status.findChildren<QProgressBar*>().isEmpty());
    // The constructor switches the status bar to custom context menus, so right-clicks there reach
    // ProgressBar's handler.
    QCOMPARE(status.contextMenuPolicy(), Qt::CustomContextMenu);

    progress.show(0, 10, "Text");
    progress.hide();
    progress.setValue(3);
    progress.setLabel("after");
    // After hide the setters create no widgets again.
    QVERIFY(status.findChildren<QProgressBar*>().isEmpty());
    QVERIFY(status.findChildren<QLabel*>().isEmpty());
}

void TestProgressBar::showTwiceLeavesOneOfEach()
{
    QStatusBar status;
    ProgressBar progress(&status);
    progress.show(0, 100, "First ");
    progress.setValue(40);
    progress.show(0, 50, "Second ");
    QCOMPARE(status.findChildren<QProgressBar*>().size(), 1);
    QCOMPARE(status.findChildren<QLabel*>().size(), 1);
    QProgressBar* bar = status.findChildren<QProgressBar*>().first();
    // The second show restarts at its minimum: the 40 from the first run is gone and the range is
    // now 0 to 50.
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 50);
    QCOMPARE(status.findChildren<QLabel*>().first()->text(), QString("Second "));

    progress.setRange(0, 1000);
    progress.setValue(250);
    progress.setToolTip("<b>tip</b>");
    progress.setLabel("Now");
    QCOMPARE(bar->value(), 250);
    QCOMPARE(bar->toolTip(), QString("<b>tip</b>"));
    // setToolTip goes to the bar only, as the rich-text check above shows; the label keeps no tip.
    QCOMPARE(progress.textLabel()->toolTip(), QString()); // the tip is the bar's
    QCOMPARE(progress.textLabel()->text(), QString("Now"));
}

void TestProgressBar::contextMenuOnlyWhileShown()
{
    QStatusBar status;
    ProgressBar progress(&status);
    QSignalSpy cancel(&progress, &ProgressBar::cancel);

    emit status.customContextMenuRequested(QPoint(2, 2));
    // A request while hidden builds no menu.
    QVERIFY(!progress.contextMenu());

    progress.show(0, 10, "x");
    emit status.customContextMenuRequested(QPoint(2, 2));
    QMenu* menu = progress.contextMenu();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QString("Cancel"));
    menu->actions().first()->trigger();
    // Triggering the single action emits cancel exactly once.
    QCOMPARE(cancel.size(), 1);

    progress.hide();
    // hide drops the menu; after the next show a new request is needed to build it again.
    QVERIFY(!progress.contextMenu());
    progress.show(0, 10, "x");
    emit status.customContextMenuRequested(QPoint(2, 2));
    QVERIFY(progress.contextMenu());
    QVERIFY(progress.contextMenu() != nullptr);
}

QTEST_MAIN(TestProgressBar)
#include "tst_progressbar.moc"
