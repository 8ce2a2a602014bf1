#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include "kelmdevice.h"

class QSettings;
class QWidget;
class Quillet;
class QuilletWorkout;

// The local logbook: every result of every user with an online ranking identifier, in one JSON
// file "logbookData.json" in the program's data folder, keyed by the identifier in decimal. Each
// sync adds the workouts the file does not hold yet, in front and in list order, and exchanges
// online identifiers between the workouts in memory and the entries describing the same workout.
// A sync never removes an entry.
//
// The file is written whole through a temporary file, so it is either the old or the new one;
// a file that does not read as a JSON object is moved aside (logbookFileSetAside) and never
// written over. One sync runs at a time: a sync asked for while another processes events is
// refused and touches nothing.
class logbookStoreJSON : public QObject
{
    Q_OBJECT
public:
    enum SaveFormat
    {
        Json = 0,
    };

    // boxParent is the parent of the "Data Sync" box shown while a long list is merged.
    logbookStoreJSON(QWidget* boxParent, QString organisation, QString application);
    ~logbookStoreJSON() override;

    // After a transfer: merges every user of the content that has a ranking identifier (a user
    // without one takes the identifier stored for a Kelm5 monitor's serial number). True when
    // the merge ran and the file was written.
    bool syncWithWorkouts(Quillet* card, const KelmDevice* monitor);
    // One user's workouts after they were matched with the online logbook; true when written.
    bool syncWithWorkouts(unsigned long rankingID, QList<QuilletWorkout*>& workouts);

    // The merge of one user's workouts into the document in memory, without reading or writing
    // the file (a sync is loadData, this, saveData). Starts a new document when none is loaded.
    bool mergeWorkouts(unsigned long rankingID, QList<QuilletWorkout*>& workouts);

    // Reads the file; false when there is none, it cannot be read, or it was corrupt (and is
    // now set aside).
    bool loadData(SaveFormat format = Json);
    // Writes the document atomically; false when there is no document or the write failed.
    bool saveData(SaveFormat format = Json);

    QString filePath() const { return m_filePath; }
    QString dataFolder() const { return m_dataFolder; }

    QJsonObject jsonFromWorkout(QuilletWorkout* workout);
    static QString getWorkoutNameFromType(unsigned int type);
    static QString getMachineTypeStringFromType(unsigned char machineType);

signals:
    // The file did not read as a logbook and was renamed to path; the next sync starts a new file.
    void logbookFileSetAside(const QString& path);

private:
    enum class LoadResult
    {
        Loaded,
        Missing,
        Unreadable,
    };

    struct TwinIndex;

    LoadResult load();
    bool rankingIDExists(Quillet* card, const KelmDevice* monitor);
    bool syncLogWithJsonFile(Quillet* card, const KelmDevice* monitor);
    bool syncWorkoutsWithJsonFile(quint64 rankingID, QList<QuilletWorkout*>& workouts);
    bool rankingIDExistsInJsonDoc(quint64 id) const;
    int workoutExistsInArray(TwinIndex& index, QuilletWorkout* workout, int& position, bool& idWritten);
    void replaceWorkouts(const QMap<int, QJsonObject>& updated, QJsonArray& stored);
    bool mergeWorkoutsWithJsonDoc(QJsonObject& insert);
    quint64 monitorRankingID(const KelmDevice* monitor);
    QString asidePath(const QString& tag) const;
    bool setAside(const QString& tag);

    QWidget* m_boxParent;
    QString m_organisation;
    QString m_application;
    QSettings* m_settings;
    QString m_dataFolder;
    QString m_filePath;
    QJsonObject m_root;
    bool m_hasDocument = false;
};
