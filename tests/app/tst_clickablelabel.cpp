// The clickable label: clicked() on every mouse button pressed on it, from either constructor, and
// the "Clicked" line each press writes to the debug output through the label's own slot.

#include "clickablelabel.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestClickableLabel : public QObject
{
    Q_OBJECT
private slots:
    void constructors()
    {
        QWidget parent;
        ClickableLabel plain(&parent, Qt::Tool);
        QCOMPARE(plain.parentWidget(), &parent);
        QVERIFY(plain.windowFlags().testFlag(Qt::Tool));
        QVERIFY(plain.text().isEmpty());
        ClickableLabel texted(QStringLiteral("Send"), &parent, Qt::Tool);
        QCOMPARE(texted.text(), QStringLiteral("Send"));
        QCOMPARE(texted.parentWidget(), &parent);
        QVERIFY(texted.windowFlags().testFlag(Qt::Tool));
    }

    void pressEmitsClicked_data()
    {
        QTest::addColumn<bool>("withText");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("parent and flags, left button") << false << Qt::LeftButton;
        QTest::newRow("text, parent and flags, right button") << true << Qt::RightButton;
        QTest::newRow("text, parent and flags, middle button") << true << Qt::MiddleButton;
    }
    void pressEmitsClicked()
    {
        QFETCH(bool, withText);
        QFETCH(Qt::MouseButton, button);
        std::unique_ptr<ClickableLabel> label =
            withText ? std::make_unique<ClickableLabel>(QStringLiteral("What will be sent?"))
                     : std::make_unique<ClickableLabel>();
        label->resize(120, 20);
        QSignalSpy clicked(label.get(), &ClickableLabel::clicked);
        QTest::ignoreMessage(QtDebugMsg, "Clicked");
        QTest::mousePress(label.get(), button);
        QCOMPARE(clicked.size(), 1);
        // Releasing, moving and a second press: one more signal and one more line, for the press.
        QTest::mouseRelease(label.get(), button);
        QTest::mouseMove(label.get(), QPoint(5, 5));
        QCOMPARE(clicked.size(), 1);
        QTest::ignoreMessage(QtDebugMsg, "Clicked");
        QTest::mousePress(label.get(), button);
        QCOMPARE(clicked.size(), 2);
    }
};

QTEST_MAIN(TestClickableLabel)
#include "tst_clickablelabel.moc"
