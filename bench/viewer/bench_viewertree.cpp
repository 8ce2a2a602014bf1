// Builds the results tree from a Kelm5 logbook of 2,000 and of 8,000 workouts (each with three
// splits, a tenth of them uploaded) on the landed form, offscreen, and prints both times and their
// ratio; it also times the page's Close after the rows were sorted, for information. The build makes a fixed
// number of cells per workout, so four times the workouts should take about four times as long; a ratio
// beyond 4 * 1.5 is reported as a miss (exit 1). The short mode builds one round of 200 and 800.

#include "benchrun.h"
#include "logbook.h"
#include "viewertestenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace ViewerFixtures;

namespace {

LogBook* logbookOf(int workouts)
{
    auto* book = new LogBook;
    book->userValid[0] = true;
    book->staticInfo[0].name = QStringLiteral("Bench");
    book->staticInfo[0].rankingID = 4242;
    QList<QuilletWorkout*>& list = book->userWorkouts[0].workouts;
    list.reserve(workouts);
    for (int i = 0; i < workouts; ++i) {
        QuilletFixedWorkout* w = splitsWorkout(at(i), 2000 + i % 500, 4000 + i % 700, 3);
        w->uploaded = i % 10 == 0;
        list.append(w);
    }
    return book;
}

struct Times
{
    double build = 1e300; // ms, best round
    double close = 1e300;
};

// The best of `rounds` builds of the tree for one logbook, and of its Close after a sort by
// "Meters" (which reorders the rows the build made).
Times measure(ViewerEnv& env, int workouts, int rounds)
{
    Times best;
    for (int round = 0; round < rounds; ++round) {
        LogBook* book = logbookOf(workouts);
        QElapsedTimer timer;
        timer.start();
        env.viewer->setData(book, nullptr, nullptr);
        best.build = std::min(best.build, timer.nsecsElapsed() / 1e6);
        env.tree()->sortByColumn(6, Qt::AscendingOrder);
        timer.restart();
        env.viewer->clearData();
        best.close = std::min(best.close, timer.nsecsElapsed() / 1e6);
        delete book;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmarix"));
    QCoreApplication::setApplicationName(QStringLiteral("ZurevidBench"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    ViewerEnv env;
    const int small = BenchRun::pick(2000, 200);
    const int large = 4 * small;
    // The sizes take turns so both see the same load of a shared machine; the best round counts.
    Times a, b;
    for (int round = 0, rounds = BenchRun::pick(3, 1); round < rounds; ++round) {
        const Times ra = measure(env, small, 1);
        const Times rb = measure(env, large, 1);
        a.build = std::min(a.build, ra.build);
        a.close = std::min(a.close, ra.close);
        b.build = std::min(b.build, rb.build);
        b.close = std::min(b.close, rb.close);
    }
    const double ratio = b.build / a.build;
    const double limit = 4.0 * 1.5;
    std::printf("results tree, %d workouts: build %.1f ms, close after a sort %.1f ms\n", small, a.build,
                a.close);
    std::printf("results tree, %d workouts: build %.1f ms, close after a sort %.1f ms\n", large, b.build,
                b.close);
    std::printf("build ratio %d/%d: %.2f (linear growth would give 4.00; limit %.2f)\n", large, small, ratio,
                limit);
    std::printf("close ratio %d/%d: %.2f\n", large, small, b.close / a.close);
    return BenchRun::figure(BenchRun::mark(ratio <= limit),
                            "results tree of four times the workouts built in %.2f x the time (linear: 4, "
                            "mark: %.2f)",
                            ratio, limit);
}
