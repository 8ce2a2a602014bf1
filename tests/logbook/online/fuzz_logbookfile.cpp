// A local logbook file as any program (or a damaged disk) may have left it: merged with a card
// and with one user's list, then written back.

#include "logbookstorejson.h"
#include "workoutfixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace WorkoutFixtures;

// Each input becomes the whole local logbook file before two merges. Any crash or sanitizer report
// therefore points at reading or rewriting that file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so the folder outlives every call. The XDG variables place the data and settings
    // locations under it, away from the user's own files.
    static QTemporaryDir home;
    static const bool ready = [] {
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        static int argc = 1;
        static char name[] = "fuzz_logbookfile";
        static char* argv[] = {name, nullptr};
        // Created once and kept, since Qt allows a single application object per process.
        static QCoreApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Velmarix"));
        QCoreApplication::setApplicationName(QStringLiteral("Zurevid"));
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    Q_UNUSED(ready);

    logbookStoreJSON store(nullptr, QCoreApplication::organizationName(),
                           QCoreApplication::applicationName());
    // Clearing and recreating the data folder each call leaves only the current input on disk.
    QDir(store.dataFolder()).removeRecursively();
    QDir().mkpath(store.dataFolder());
    QFile file(store.filePath());
    // If the file cannot be written, the input is skipped.
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    QuilletWorkout* withId = splitsWorkout(at(1), 2000, 4000, 1);
    // One workout carries a logbook id and the others none, so both kinds meet the file's
    // contents.
    withId->logbookId = 3000000007ull;
    std::unique_ptr<Quillet> card(
        WorkoutFixtures::card(777, {splitsWorkout(at(0), 1000, 2000, 2), withId,
                                    variableIntervals(at(2), 2, 12), fixedIntervals(at(3), 2, 6, 600)}));
    store.syncWithWorkouts(card.get(), nullptr);
    QList<QuilletWorkout*> list{splitsWorkout(at(0), 1000, 2000)};
    // A second merge, for user 42 with one workout. This call leaves the list owned here, so it is
    // deleted afterwards.
    store.syncWithWorkouts(42ul, list);
    qDeleteAll(list);
    return 0;
}
