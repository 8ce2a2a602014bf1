/*
 * Exercises the test seams: a scalable, overridable duration lookup, a clock that can be pinned,
 * the per-user data paths, and the prompt layer that ScriptedPrompt answers from queues instead of
 * showing windows. Durations and Clock hold process-wide state, and cleanup restores both after
 * every test function.
 */
#include "apppaths.h"
#include "clock.h"
#include "durations.h"
#include "scriptedprompt.h"

#include <QDialog>
#include <QDir>
#include <QtTest>

class TestSeams : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // An empty QDateTime releases the fixed time, so later tests see the real clock again.
        Durations::reset();
        Clock::setFixed({});
    }

    void durations_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("overrideMs");
        QTest::addColumn<int>("defaultMs");
        QTest::addColumn<int>("expected");
        // Worked cases: 90000 ms at scale 0.001 gives 90; 50 ms at 0.00001 gives 0.0005, which is
        // raised to 1 so a scaled wait never vanishes; an override of 5 is returned as is,
        // ignoring the scale; a zero default stays zero at any scale.
        QTest::newRow("normal") << 1.0 << -1 << 90000 << 90000;
        QTest::newRow("scaled") << 0.001 << -1 << 90000 << 90;
        QTest::newRow("scaled never to zero") << 0.00001 << -1 << 50 << 1;
        QTest::newRow("override wins over scale") << 0.001 << 5 << 120000 << 5;
        QTest::newRow("zero stays zero") << 0.5 << -1 << 0 << 0;
    }
    void durations()
    {
        QFETCH(double, scale);
        QFETCH(int, overrideMs);
        QFETCH(int, defaultMs);
        QFETCH(int, expected);
        Durations::setScale(scale);
        // An override of -1 leaves the named duration to the scaled default.
        Durations::setOverride("wait", overrideMs);
        QCOMPARE(Durations::get("wait", defaultMs), expected);
    }

    void clockCanBeFixed()
    {
        const QDateTime when(QDate(2020, 2, 29), QTime(23, 59, 0));
        Clock::setFixed(when);
        QCOMPARE(Clock::now(), when);
        Clock::setFixed({});
        // Once released, now() follows the real time, so only a lower bound on the year can be
        // checked.
        QVERIFY(Clock::now().date().year() >= 2024);
    }

    void pathsAreAbsoluteAndPrivate()
    {
        const QString data = AppPaths::dataFolder("Data");
        QVERIFY(QDir::isAbsolutePath(data));
        QVERIFY(data.endsWith("/Velmarix/Zurevid/Data"));
        QVERIFY(data.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        QVERIFY(QDir::isAbsolutePath(AppPaths::documentsFolder()));
    }

    void destructiveQuestionDefaultsToNo()
    {
        ScriptedPrompt prompt;
        // With nothing queued the scripted prompt cancels the question, which confirmDestructive
        // reports as no.
        QVERIFY(!Prompt::confirmDestructive(nullptr, "Erase", "Erase the card?")); // cancelled
        prompt.answer(QMessageBox::Yes);
        QVERIFY(Prompt::confirmDestructive(nullptr, "Erase", "Erase the card?"));
        // Both questions are recorded; the first must default to No and map Escape to No, so
        // neither Enter nor Escape alone confirms.
        QCOMPARE(prompt.messages.size(), 2);
        QCOMPARE(prompt.messages[0].defaultButton, QMessageBox::No);
        QCOMPARE(prompt.messages[0].escapeButton, QMessageBox::No);
    }

    void dialogsAreAnsweredByTheScript()
    {
        ScriptedPrompt prompt;
        QDialog dialog;
        // The queued callback receives the dialog that exec() was asked to run, and its return
        // value becomes exec()'s result.
        prompt.dialogs.enqueue([](QDialog* d) {
            d->setObjectName("seen");
            return int(QDialog::Accepted);
        });
        QCOMPARE(Prompt::instance().exec(&dialog), int(QDialog::Accepted));
        QCOMPARE(dialog.objectName(), QString("seen"));
        // The queue is now empty, so a second exec() reports Rejected.
        QCOMPARE(Prompt::instance().exec(&dialog), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestSeams)
#include "tst_seams.moc"
