// Merges n workouts into a local logbook that holds n already, for n = 10,000 and 20,000, and
// prints both times and their ratio. Half of the merged workouts are twins of stored entries,
// met in the opposite order to the file's (so no walk of the array can get lucky), a quarter of
// those bring an online identifier the entry lacks; the other half are new.
//
// Two times per size: the merge itself (matching, identifiers, new entries in front) on the
// loaded logbook, and the whole sync with reading and writing the file, which adds Qt's JSON
// parser and writer and the disk. Doubling n may grow the merge by at most 2 * log(2n) / log(n)
// (about 2.15) for an n log n merge; a quadratic one would take 4 times as long. Exits 1 when
// the merge's ratio is beyond that by more than the measurement noise allowed for.

#include "logbookstorejson.h"
#include "workoutfixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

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
};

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
            return Times{-1, -1};

        QElapsedTimer timer;
        timer.start();
        if (!store.mergeWorkouts(1ul, merged))
            return Times{-1, -1};
        best.merge = std::min(best.merge, timer.nsecsElapsed() / 1e6);

        // The same merge as a whole sync, from the file of n entries again.
        qDeleteAll(merged);
        merged = mergedWorkouts(n);
        QFile::remove(store.filePath());
        if (!store.syncWithWorkouts(1ul, stored))
            return Times{-1, -1};
        timer.restart();
        if (!store.syncWithWorkouts(1ul, merged))
            return Times{-1, -1};
        best.sync = std::min(best.sync, timer.nsecsElapsed() / 1e6);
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

    const int small = 10000;
    const int large = 20000;
    // The sizes take turns, so that both see the same load of a shared machine; the best round counts.
    Times a, b;
    for (int round = 0; round < 7; ++round) {
        const Times ra = measure(small, 1);
        const Times rb = measure(large, 1);
        if (ra.merge <= 0 || rb.merge <= 0) {
            a.merge = -1;
            break;
        }
        a.merge = std::min(a.merge, ra.merge);
        a.sync = std::min(a.sync, ra.sync);
        b.merge = std::min(b.merge, rb.merge);
        b.sync = std::min(b.sync, rb.sync);
    }
    if (a.merge <= 0 || b.merge <= 0) {
        std::printf("merge failed\n");
        return 2;
    }
    const double ratio = b.merge / a.merge;
    const double nLogN =
        (double(large) * std::log(double(large))) / (double(small) * std::log(double(small)));
    const double allowed = nLogN * 1.3; // timing noise on a shared machine
    std::printf("merge %d workouts into a logbook of %d: %.1f ms (whole sync with the file: %.1f ms)\n",
                small, small, a.merge, a.sync);
    std::printf("merge %d workouts into a logbook of %d: %.1f ms (whole sync with the file: %.1f ms)\n",
                large, large, b.merge, b.sync);
    std::printf("merge ratio %.2f, whole sync ratio %.2f (n log n growth %.2f, quadratic 4.00): %s\n", ratio,
                b.sync / a.sync, nLogN,
                ratio <= allowed ? "merge within n log n" : "merge WORSE than n log n");
    return ratio <= allowed ? 0 : 1;
}
