// Printing of the results tree to PDF, checked with poppler's pdfinfo and pdftotext: the page
// counts, the texts of the title band and the column header, the S and LWT marks, collapsed users
// left out, page breaks before a workout that does not fit, and the splits of a workout taller than
// a page carried on to the next page under a repeated header.

#include "viewertestenv.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ViewerFixtures;

class TestViewerPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pagesAndTexts();
    void cancelledDialogPrintsNothing();
    void busyViewerDefersAndRefuses();

private:
    static int pdfPages(const QString& path)
    {
        const QString info = runTool(QStringLiteral("pdfinfo"), {path});
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    static QString pdfPage(const QString& path, int page)
    {
        return runTool(QStringLiteral("pdftotext"),
                       {"-layout", "-f", QString::number(page), "-l", QString::number(page), path, "-"});
    }
    // The lines per page of this printer, learnt from a first print.
    int learnLinesPerPage();
    // The printing fixture: Ann with `lines - 5` collapsed workouts and the oldest, expanded with 10
    // splits (it does not fit below them); Bob with one collapsed workout and one expanded with
    // lines + 5 splits; Cid collapsed.
    Quillet* pagesCard(int lines);

    QTemporaryDir dir;
};

void TestViewerPrint::initTestCase()
{
    for (const char* tool : {"pdfinfo", "pdftotext"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("poppler-utils are not installed (scripts/packages.txt)");
    }
    QVERIFY(dir.isValid());
}

void TestViewerPrint::init()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmarix"));
    QCoreApplication::setApplicationName(QStringLiteral("ZurevidViewerTest"));
}

int TestViewerPrint::learnLinesPerPage()
{
    ViewerEnv env;
    env.show(annCard());
    env.acceptPrintTo(dir.filePath(QStringLiteral("probe.pdf")));
    env.viewer->printWorkouts();
    return env.viewer->lastLinesPerPage();
}

Quillet* TestViewerPrint::pagesCard(int lines)
{
    auto* c = new Quillet;
    c->userValid[0] = true;
    c->staticInfo[0].name = QStringLiteral("Ann");
    c->staticInfo[0].rankingID = 12345;
    for (int i = 0; i < lines - 5; ++i)
        c->userWorkouts[0].workouts.append(splitsWorkout(at(100 + i), 2000 + i, 4800, 2));
    c->userWorkouts[0].workouts.append(numberedSplits(at(0), 10));
    c->userValid[1] = true;
    c->staticInfo[1].name = QStringLiteral("Bob");
    c->userWorkouts[1].workouts = {splitsWorkout(at(50), 3000, 6000, 2), numberedSplits(at(40), lines + 5)};
    c->userValid[2] = true;
    c->staticInfo[2].name = QStringLiteral("Cid");
    c->userWorkouts[2].workouts = {splitsWorkout(at(30), 1000, 2000, 1),
                                   splitsWorkout(at(31), 1000, 2000, 1)};
    return c;
}

void TestViewerPrint::pagesAndTexts()
{
    const int lines = learnLinesPerPage();
    QVERIFY2(lines > 15, qPrintable(QString::number(lines)));

    ViewerEnv env;
    Quillet* c = pagesCard(lines);
    env.show(c);
    QuilletWorkout* annLast = c->userWorkouts[0].workouts.last();
    QuilletWorkout* bobTall = c->userWorkouts[1].workouts.last();
    QuilletWorkout* marked = c->userWorkouts[0].workouts[3];
    env.tree()->expand(env.index(annLast));
    env.tree()->expand(env.index(bobTall));
    env.tree()->collapse(env.userItem("Cid")->index());
    env.cell(marked, 2)->setCheckState(Qt::Checked);
    env.cell(marked, 4)->setCheckState(Qt::Checked);

    const QString pdf = dir.filePath(QStringLiteral("pages.pdf"));
    env.acceptPrintTo(pdf);
    env.viewer->printWorkouts();
    QCOMPARE(env.viewer->lastLinesPerPage(), lines);
    QCOMPARE(env.window.ui.labelDataViewerStatus->text(),
             QStringLiteral("<font color=green>Printing completed</font>"));

    // Page counts: Ann's last workout goes to a page of its own; Bob's tall workout starts a page
    // and its splits run on to a third; Cid is collapsed.
    QModelIndex ann = env.userItem("Ann")->index();
    QModelIndex bob = env.userItem("Bob")->index();
    QModelIndex cid = env.userItem("Cid")->index();
    QCOMPARE(env.viewer->getPageCount(ann, lines, false), 2);
    QCOMPARE(env.viewer->getPageCount(bob, lines, false), 3);
    QCOMPARE(env.viewer->getPageCount(cid, lines, false), 0);
    QVERIFY(env.viewer->getPageCount(cid, lines, true) >= 1);
    int expected = 0;
    for (int row = 0; row < env.model()->rowCount(); ++row) {
        QModelIndex user = env.model()->index(row, 0);
        expected += env.viewer->getPageCount(user, lines, false);
    }
    QCOMPARE(pdfPages(pdf), expected);

    // Users in model order: Cid, Bob, Ann (the tree sorts the user rows newest text first).
    QStringList pages;
    for (int page = 1; page <= expected; ++page)
        pages << pdfPage(pdf, page);
    const QString all = pages.join(QLatin1Char('\f'));
    QVERIFY(!all.contains(QStringLiteral("Cid")));
    QVERIFY(!all.contains(QStringLiteral("2024-05-01 06:30")));
    const QStringList heads = {"Velmarix Rowing",
                               "Total Workout Results",
                               "Split/Work Interval Results",
                               "Calculated Results",
                               "Interval Rest Results",
                               "Result Date/Time",
                               "Cal/Hour"};
    for (const QString& page : pages) {
        for (const QString& head : heads)
            QVERIFY2(page.contains(head), qPrintable(head + " missing on a page:\n" + page));
    }
    QVERIFY(pages[0].contains(QStringLiteral("Bob")) && pages[0].contains(QStringLiteral("Page 1 of 3")));
    QVERIFY(pages[1].contains(QStringLiteral("Page 2 of 3")) &&
            pages[1].contains(QStringLiteral("2024-05-01 06:40")));
    QVERIFY(pages[2].contains(QStringLiteral("Page 3 of 3")));
    QVERIFY(pages[3].contains(QStringLiteral("Ann")) && pages[3].contains(QStringLiteral("Page 1 of 2")));
    QVERIFY(!pages[3].contains(QStringLiteral("2024-05-01 06:00")));
    QVERIFY(pages[4].contains(QStringLiteral("Page 2 of 2")) &&
            pages[4].contains(QStringLiteral("2024-05-01 06:00")));

    // Every split of the tall workout is printed, the last ones on Bob's third page.
    const QString bobPages = pages[1] + pages[2];
    for (int i = 0; i < lines + 5; ++i)
        QVERIFY2(bobPages.contains(QString::number(1000 + i)), qPrintable(QString::number(1000 + i)));
    QVERIFY(pages[2].contains(QString::number(1000 + lines + 4)));

    // The marks: "S" and "LWT" on the marked workout's line, nothing on the others.
    const QString markedDate = marked->dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    for (const QString& line : all.split(QLatin1Char('\n'))) {
        if (!line.contains(QStringLiteral("2024-05-01")))
            continue;
        const bool isMarked = line.contains(markedDate);
        QCOMPARE(line.contains(QRegularExpression(QStringLiteral("\\bS\\b"))), isMarked);
        QCOMPARE(line.contains(QStringLiteral("LWT")), isMarked);
        QVERIFY(!line.contains(QRegularExpression(QStringLiteral("\\bD\\b"))));
    }
}

void TestViewerPrint::cancelledDialogPrintsNothing()
{
    ViewerEnv env;
    env.show(annCard());
    env.window.ui.labelDataViewerStatus->setText(QStringLiteral("before"));
    env.viewer->printWorkouts(); // no answer queued: the user cancels
    QCOMPARE(env.viewer->lastLinesPerPage(), 0);
    QCOMPARE(env.window.ui.labelDataViewerStatus->text(), QStringLiteral("before"));
}

void TestViewerPrint::busyViewerDefersAndRefuses()
{
    ViewerEnv env;
    Quillet* first = pagesCard(20);
    env.show(first);
    Quillet* second = card(0, {splitsWorkout(at(0), 900, 2000)});
    second->staticInfo[0].name = QStringLiteral("Dan");
    env.cards.append(second);

    // While the print lets events run, the page's Close, a new transfer and a second print arrive.
    QString refusal;
    bool modelKept = false;
    QTimer::singleShot(0, env.viewer.get(), [&]() {
        QPointer<QuilletDataModel> model = env.model();
        env.viewer->clearData();
        env.viewer->setData(second, nullptr, nullptr);
        modelKept = model && env.model() == model;
        env.viewer->printWorkouts();
        refusal = env.window.ui.labelDataViewerStatus->text();
    });
    const QString pdf = dir.filePath(QStringLiteral("busy.pdf"));
    env.acceptPrintTo(pdf);
    env.viewer->printWorkouts();

    QVERIFY(modelKept);
    QVERIFY(refusal.startsWith(QStringLiteral("<font color=red>")));
    QVERIFY(env.prompt.dialogs.isEmpty());
    QCOMPARE(pdfPages(pdf), 3); // Ann, Bob and Cid, on a page each
    // Once the print is done, the last request (the new transfer) is carried out.
    QTRY_VERIFY(env.userItem("Dan"));
    QVERIFY(!env.viewer->isBusy());
}

QTEST_MAIN(TestViewerPrint)
#include "tst_viewerprint.moc"
