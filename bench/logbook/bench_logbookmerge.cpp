// Merges n workouts into a local logbook that holds n already, for n = 10,000 and 20,000, and
// prints both times and their ratio. Half of the merged workouts are twins of stored entries,
// met in the opposite order to the file's (so no walk of the array can get lucky), a quarter of
// those bring an online identifier the entry lacks; the other half are new.
//
// Three times per size: the merge itself (matching, identifiers, new entries in front) on the
// loaded logbook; the whole sync with reading and writing the file, which adds Qt's JSON parser
// and writer and the disk; and, as the baseline of the whole sync, a plain Qt JSON read of the
// same file and write of the same result (QFile, QJsonDocument::fromJson and toJson), with no
// logbook code at all. Doubling n may grow the merge by at most 2 * log(2n) / log(n) (about 2.15)
// for an n log n merge; a quadratic one would take 4 times as long. The whole sync should stay
// within twice its plain baseline. Exits 1 when either figure misses by more than the
// measurement noise allowed for. The short mode runs one round of 1,000 and 2,000.

#include "benchrun.h"
#include "logbookstorejson.h"
#include "workoutfixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

using namespace WorkoutFixtures;

namespace {

QList<QuilletWorkout*> storedWorkouts(int n)
{
    QList<QuilletWorkout*> list;
    list.reserve(n);
    for (int i = 0; i < n; ++i)
        list.append(splitsWorkout(at(i), 2000 + i % 500, 4000 + i % 700, 2));
    return list;
}

QList<QuilletWorkout*> mergedWorkouts(int n)
{
    QList<QuilletWorkout*> list;
    list.reserve(n);
    for (int i = n - 1; i >= 0; i -= 2) { // twins, last first
        QuilletWorkout* w = splitsWorkout(at(i), 2000 + i % 500, 4000 + i % 700, 2);
        if (i % 4 == 1)
            w->logbookId = 3000000000ull + quint64(i);
        list.append(w);
    }
    for (int i = 0; list.size() < n; ++i) // new ones, after the stored ones
        list.append(splitsWorkout(at(n + i), 1000, 2000, 1));
    return list;
}

struct Times
{
    double merge = 1e300; // ms, best round
    double sync = 1e300;
    double plain = 1e300; // the whole sync's baseline
};

// Reads and parses the file, then writes the document given as the sync writes its document
// (indented): the file work of a whole sync without any of the logbook's own work.
double plainReadAndWrite(const QString& input, const QJsonDocument& result, const QString& output)
{
    QElapsedTimer timer;
    timer.start();
    QFile in(input);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    const QJsonDocument read = QJsonDocument::fromJson(in.readAll());
    in.close();
    QFile out(output);
    if (read.isNull() || !out.open(QIODevice::WriteOnly))
        return -1;
    out.write(result.toJson(QJsonDocument::Indented));
    out.close();
    return timer.nsecsElapsed() / 1e6;
}

Times measure(int n, int rounds)
{
    Times best;
    for (int round = 0; round < rounds; ++round) {
        logbookStoreJSON store(nullptr, QCoreApplication::organizationName(),
                               QCoreApplication::applicationName());
        QFile::remove(store.filePath());
        QList<QuilletWorkout*> stored = storedWorkouts(n);
        QList<QuilletWorkout*> merged = mergedWorkouts(n);
        if (!store.syncWithWorkouts(1ul, stored) || !store.loadData())
            return Times{-1, -1, -1};

        QElapsedTimer timer;
        timer.start();
        if (!store.mergeWorkouts(1ul, merged))
            return Times{-1, -1, -1};
        best.merge = std::min(best.merge, timer.nsecsElapsed() / 1e6);

        // The same merge as a whole sync, from the file of n entries again.
        qDeleteAll(merged);
        merged = mergedWorkouts(n);
        QFile::remove(store.filePath());
        if (!store.syncWithWorkouts(1ul, stored))
            return Times{-1, -1, -1};
        const QString before = store.filePath() + QStringLiteral(".before");
        QFile::remove(before);
        QFile::copy(store.filePath(), before);
        timer.restart();
        if (!store.syncWithWorkouts(1ul, merged))
            return Times{-1, -1, -1};
        best.sync = std::min(best.sync, timer.nsecsElapsed() / 1e6);

        // The baseline: the file as it was before the sync in, the file the sync wrote out.
        QFile after(store.filePath());
        if (!after.open(QIODevice::ReadOnly))
            return Times{-1, -1, -1};
        const QJsonDocument result = QJsonDocument::fromJson(after.readAll());
        after.close();
        const double plain = plainReadAndWrite(before, result, store.filePath() + QStringLiteral(".plain"));
        if (plain <= 0)
            return Times{-1, -1, -1};
        best.plain = std::min(best.plain, plain);
        qDeleteAll(stored);
        qDeleteAll(merged);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmarix"));
    QCoreApplication::setApplicationName(QStringLiteral("Zurevid"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    const int small = BenchRun::pick(10000, 1000);
    const int large = 2 * small;
    // The sizes take turns, so that both see the same load of a shared machine; the best round counts.
    Times a, b;
    const int rounds = qEnvironmentVariableIntValue("ZUREVID_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("ZUREVID_BENCH_ROUNDS")
                           : BenchRun::pick(7, 1);
    for (int round = 0; round < rounds; ++round) {
        const Times ra = measure(small, 1);
        const Times rb = measure(large, 1);
        if (ra.merge <= 0 || rb.merge <= 0) {
            a.merge = -1;
            break;
        }
        a.merge = std::min(a.merge, ra.merge);
        a.sync = std::min(a.sync, ra.sync);
        a.plain = std::min(a.plain, ra.plain);
        b.merge = std::min(b.merge, rb.merge);
        b.sync = std::min(b.sync, rb.sync);
        b.plain = std::min(b.plain, rb.plain);
    }
    if (a.merge <= 0 || b.merge <= 0) {
        std::printf("merge failed\n");
        return 2;
    }
    const double ratio = b.merge / a.merge;
    const double nLogN =
        (double(large) * std::log(double(large))) / (double(small) * std::log(double(small)));
    const double allowed = nLogN * 1.3; // timing noise on a shared machine
    for (const auto& [n, t] : {std::pair<int, Times>{small, a}, std::pair<int, Times>{large, b}})
        std::printf("merge %d workouts into a logbook of %d: %.1f ms; whole sync with the file %.1f ms; "
                    "plain Qt JSON read and write of the same file %.1f ms\n",
                    n, n, t.merge, t.sync, t.plain);
    const bool mergeOk = ratio <= allowed;
    std::printf("merge ratio %.2f, whole sync ratio %.2f (n log n growth %.2f, quadratic 4.00): %s\n", ratio,
                b.sync / a.sync, nLogN, mergeOk ? "merge within n log n" : "merge WORSE than n log n");
    // The baseline writes with a plain QFile; the sync writes through QSaveFile (a flush to disk
    // and a rename), which the figure includes.
    const double syncToPlain = b.sync / b.plain;
    const bool syncOk = syncToPlain <= 2.0;
    std::printf(
        "whole sync of %d workouts / plain Qt JSON read and write of the same file: %.2f (target 2): %s\n",
        large, syncToPlain, syncOk ? "within the target" : "MISSES the target");
    return BenchRun::figure(BenchRun::mark(mergeOk && syncOk),
                            "whole sync of %d workouts %.2f x a plain Qt JSON read and write (mark: 2), "
                            "merge of twice the workouts %.2f x the time (mark: %.2f)",
                            large, syncToPlain, ratio, allowed);
}
