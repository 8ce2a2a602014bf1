#include "updatewidget.h"

#include <QImage>
#include <QtTest>

class TestUpdateWidget : public QObject
{
    Q_OBJECT
private slots:
    void percentAndSector_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("start");
        QTest::newRow("a third") << 1 << 3 << 33 << 1920 << 5280;
        QTest::newRow("a quarter ends the first sweep") << 1 << 4 << 25 << 1440 << 0;
        QTest::newRow("half") << 50 << 100 << 50 << 2880 << 4320;
        QTest::newRow("full circle") << 40 << 40 << 100 << 5760 << 1440;
        QTest::newRow("no steps") << 3 << 0 << 0 << 0 << 1440;
        QTest::newRow("large counts do not overflow") << 30000000 << 40000000 << 75 << 4320 << 2880;
    }
    void percentAndSector()
    {
        QFETCH(int, current);
        QFETCH(int, steps);
        QFETCH(int, percent);
        QFETCH(int, span);
        QFETCH(int, start);
        QCOMPARE(UpdateWidget::percent(current, steps), percent);
        QCOMPARE(UpdateWidget::spanSixteenths(current, steps), span);
        QCOMPARE(UpdateWidget::startSixteenths(span), start);
    }

    void stepping_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("after");
        QTest::newRow("disabled ignores a step") << false << 100 << 7 << 5 << 7;
        QTest::newRow("disabled accepts a reset") << false << 100 << 7 << 0 << 0;
        QTest::newRow("enabled takes the step") << true << 100 << 7 << 15 << 15;
        QTest::newRow("enabled clamps to the count") << true << 40 << 0 << 50 << 40;
    }
    void stepping()
    {
        QFETCH(bool, enabled);
        QFETCH(int, steps);
        QFETCH(int, before);
        QFETCH(int, step);
        QFETCH(int, after);
        UpdateWidget w;
        QCOMPARE(w.numSteps, 100);
        QCOMPARE(w.currentStep, 0);
        QVERIFY(!w.progressEnabled);
        w.currentStep = before;
        w.setNumSteps(steps);
        w.progressEnabled = enabled;
        w.setCurrentStep(step);
        QCOMPARE(w.currentStep, after);
    }

    // The sector is drawn in the pie colour on the side the steps have reached, and only then.
    void drawsTheSector()
    {
        UpdateWidget w;
        w.resize(200, 200);
        const QColor pie(183, 191, 16);
        // With the picture 134 x 121 centred, the pie's centre is at (100, 99); a point right of
        // it at three o'clock is inside a half circle (the sector grows clockwise from twelve),
        // one left of it is not. Both lie in the picture's clear ring, where the pie shows: its
        // middle is opaque, so that the percentage, written in the pie's colour, stays readable.
        const QPoint east(150, 99);
        const QPoint west(50, 99);

        QImage fresh = w.grab().toImage();
        QVERIFY(fresh.pixelColor(east) != pie);

        w.progressEnabled = true;
        w.setNumSteps(2);
        w.setCurrentStep(1);
        QImage half = w.grab().toImage();
        QCOMPARE(half.pixelColor(east), pie);
        QVERIFY(half.pixelColor(west) != pie);

        w.setCurrentStep(2);
        QImage full = w.grab().toImage();
        QCOMPARE(full.pixelColor(west), pie);
    }
};

QTEST_MAIN(TestUpdateWidget)
#include "tst_updatewidget.moc"
