// A results page of the online logbook, as the service (or anyone between) may send it: read
// into workouts, which are then written back as upload and store records.

#include "onlinelogbookoauth2json.h"
#include "workoutjson.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    Q_UNUSED(quiet);
    WorkoutList workouts;
    OnlineLogbookOAuth2JSON::ResultsPage page;
    OnlineLogbookOAuth2JSON::readResultsPage(QByteArray(reinterpret_cast<const char*>(data), int(size)),
                                             workouts, &page);
    const QJsonObject metadata = WorkoutJson::metadata(WorkoutJson::Writer::Upload, nullptr);
    for (QuilletWorkout* w : std::as_const(workouts)) {
        WorkoutJson::workoutObject(w, WorkoutJson::Writer::Upload, metadata);
        WorkoutJson::workoutObject(w, WorkoutJson::Writer::Store, metadata);
    }
    qDeleteAll(workouts);
    return 0;
}
