/*
 * Keeps the local logbook as one JSON object in memory (m_root, meaningful only while
 * m_hasDocument) that load fills from the file and saveData writes back whole. A sync runs load,
 * then syncWorkoutsWithJsonFile per ranking identifier, then saveData, all under BusyGuard, so the
 * process-wide g_busy flag refuses any other sync or loadData started while events are processed.
 * Per user, TwinIndex indexes the stored array once, workoutExistsInArray pairs each workout with
 * at most one stored entry, paired entries only exchange online identifiers, and unpaired workouts
 * become new entries put in front by mergeWorkoutsWithJsonDoc.
 */
#include "logbookstorejson.h"

#include "apppaths.h"
#include "clock.h"
#include "durations.h"
#include "logbooklog.h"
#include "quillet.h"
#include "quilletworkout.h"
#include "uibridge.h"
#include "workoutjson.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>
#include <QVector>

namespace {

// One sync at a time in the whole process: a second one would work on a document the first
// one is still changing.
bool g_busy = false;

// The layout dateKeyFromText reads directly, and the format it hands to QDateTime's parser for any
// other text.
const char kDateFormat[] = "yyyy-MM-dd hh:mm:ss";

// Sets the flag for one sync and clears it on every return path, early ones included.
class BusyGuard
{
public:
    BusyGuard() { g_busy = true; }
    ~BusyGuard() { g_busy = false; }
};

// Date and time on one millisecond scale so a single integer compares and hashes both: one day
// later adds 86,400,000, and 1.5 s after midnight adds 1,500. Either part invalid gives -1, so all
// unreadable dates share that key.
qint64 dateKey(const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid())
        return -1;
    return date.toJulianDay() * 86400000LL + time.msecsSinceStartOfDay();
}

// The number written by count decimal digits starting at from, e.g. "0042" read from 0 over 4
// gives 42; any non-digit gives -1. The caller keeps the range inside text.
int digits(const QString& text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// The stored "date" as a local date and time. The written form is read directly (a logbook
// holds tens of thousands of them); anything else goes through the general parser.
qint64 dateKeyFromText(const QString& text)
{
    // Only the exact 19-character layout takes this path; separators in place with a non-digit
    // elsewhere give -1 without the parser, and digits that make no valid date, such as month 13,
    // give -1 through dateKey.
    if (text.size() == 19 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-') &&
        text.at(10) == QLatin1Char(' ') && text.at(13) == QLatin1Char(':') &&
        text.at(16) == QLatin1Char(':')) {
        const int y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
        const int h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
        if (y >= 0 && mo >= 0 && d >= 0 && h >= 0 && mi >= 0 && s >= 0)
            return dateKey(QDate(y, mo, d), QTime(h, mi, s));
        return -1;
    }
    // Any other text goes through QDateTime with the same format; whatever it cannot turn into a
    // valid date and time gives -1.
    const QDateTime parsed = QDateTime::fromString(text, QLatin1String(kDateFormat));
    return dateKey(parsed.date(), parsed.time());
}

// The member as a whole number, 0 when it is absent, not a number or not a whole number.
qint64 integerMember(const QJsonObject& object, const char* name)
{
    return object.value(QLatin1String(name)).toInteger(0);
}

} // namespace

// The stored entries of one user, indexed by online identifier and by date so that each
// workout finds its twin without walking the array.
struct logbookStoreJSON::TwinIndex
{
    // Fills parallel vectors, one slot per stored entry, in a single pass; an entry whose
    // identifier reads as 0 is reachable only through byDate, where every entry is listed, even
    // one with an unreadable date under -1.
    explicit TwinIndex(const QJsonArray& array)
    {
        const int n = int(array.size());
        ids.resize(n);
        dates.resize(n);
        distances.resize(n);
        times.resize(n);
        // Marks entries already paired in this sync, so no stored entry answers for two workouts.
        consumed.fill(false, n);
        for (int i = 0; i < n; ++i) {
            const QJsonObject entry = array.at(i).toObject();
            ids[i] = WorkoutJson::toIdentifier(entry.value(QStringLiteral("id")));
            dates[i] = dateKeyFromText(entry.value(QStringLiteral("date")).toString());
            distances[i] = integerMember(entry, "distance");
            times[i] = integerMember(entry, "time");
            if (ids[i] != 0)
                byId[ids[i]].append(i);
            byDate[dates[i]].append(i);
        }
    }

    QVector<quint64> ids;
    QVector<qint64> dates;
    QVector<qint64> distances;
    QVector<qint64> times;
    QVector<bool> consumed;
    QHash<quint64, QVector<int>> byId;
    QHash<qint64, QVector<int>> byDate;
};

logbookStoreJSON::logbookStoreJSON(QWidget* boxParent, QString organisation, QString application)
    : QObject(nullptr), m_boxParent(boxParent), m_organisation(organisation), m_application(application)
{
    // A child of this store, so it is released with it.
    m_settings = new QSettings(QSettings::UserScope, organisation, application, this);
    m_dataFolder = AppPaths::dataFolder(QStringLiteral("Data"));
    if (!QDir(m_dataFolder).exists())
        QDir().mkpath(m_dataFolder);
    m_filePath = m_dataFolder + QStringLiteral("/logbookData.json");

    // "Delete JSON file" asks to start the logbook over. A settings store without the key is
    // a first start (or a lost configuration), which is no reason to lose the logbook; asked
    // for explicitly, the old file is kept aside rather than deleted.
    const QString deleteKey = QStringLiteral("Delete JSON file");
    if (m_settings->contains(deleteKey) && m_settings->value(deleteKey, true).toBool() &&
        QFileInfo::exists(m_filePath)) {
        if (setAside(QStringLiteral("bak"))) {
            LOGBOOK_DEBUG() << "Logbook file set aside on request";
        }
    }
    // Reset on every start, so a request is acted on once; a failed set-aside is not retried.
    m_settings->setValue(deleteKey, 0);
}

logbookStoreJSON::~logbookStoreJSON() = default;

QString logbookStoreJSON::asidePath(const QString& tag) const
{
    const QString stem = QStringLiteral("%1.%2-%3")
                             .arg(m_filePath, tag, Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString candidate = stem;
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = QStringLiteral("%1-%2").arg(stem).arg(n);
    return candidate;
}

bool logbookStoreJSON::setAside(const QString& tag)
{
    const QString target = asidePath(tag);
    // A failed rename leaves the file where it is, and callers treat it as still in the way.
    if (!QFile::rename(m_filePath, target)) {
        LOGBOOK_DEBUG() << "Unable to set the logbook file aside as" << target;
        return false;
    }
    LOGBOOK_DEBUG() << "Logbook file set aside as" << target;
    emit logbookFileSetAside(target);
    return true;
}

logbookStoreJSON::LoadResult logbookStoreJSON::load()
{
    // Cleared first so that a failed load never leaves the previous document to be merged into or
    // saved.
    m_root = QJsonObject();
    m_hasDocument = false;

    QFile file(m_filePath);
    if (!file.exists())
        return LoadResult::Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        LOGBOOK_DEBUG() << "Unable to read the logbook file:" << file.errorString();
        return LoadResult::Unreadable;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON that is not an object, an array say, is handled as corrupt too.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        LOGBOOK_DEBUG() << "Logbook file is not a logbook:" << error.errorString();
        // Kept for the user to recover; a new logbook starts beside it.
        return setAside(QStringLiteral("corrupt")) ? LoadResult::Missing : LoadResult::Unreadable;
    }
    m_root = document.object();
    m_hasDocument = true;
    return LoadResult::Loaded;
}

bool logbookStoreJSON::loadData(SaveFormat format)
{
    Q_UNUSED(format);
    // Refused during a sync, since load would discard the document the sync is still changing.
    if (g_busy)
        return false;
    return load() == LoadResult::Loaded;
}

bool logbookStoreJSON::saveData(SaveFormat format)
{
    Q_UNUSED(format);
    // Without a document nothing is written, so a missing or failed load never replaces the file
    // with an empty one.
    if (!m_hasDocument)
        return false;
    // QSaveFile writes a temporary file and puts it in place of the logbook only on commit, so a
    // failed write leaves the old file as it was.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        LOGBOOK_DEBUG() << "Unable to write the logbook file:" << file.errorString();
        return false;
    }
    file.write(QJsonDocument(m_root).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        LOGBOOK_DEBUG() << "Unable to write the logbook file:" << file.errorString();
        return false;
    }
    return true;
}

bool logbookStoreJSON::syncWithWorkouts(Quillet* card, const KelmDevice* monitor)
{
    if (!card)
        return false;
    if (g_busy) {
        LOGBOOK_DEBUG() << "Sync refused: another sync is running";
        return false;
    }
    BusyGuard guard;
    const LoadResult loaded = load();
    if (loaded == LoadResult::Unreadable)
        return false;
    // A missing file, or a corrupt one just set aside, starts a new logbook only when some user
    // has a usable ranking identifier; otherwise nothing is created and the result is false.
    if (loaded == LoadResult::Missing) {
        if (!rankingIDExists(card, monitor))
            return false;
        LOGBOOK_DEBUG() << "Sync - creating new database file";
    }
    // The merge result is not checked; the return value says only whether the file was written.
    syncLogWithJsonFile(card, monitor);
    return saveData(Json);
}

bool logbookStoreJSON::mergeWorkouts(unsigned long rankingID, QList<QuilletWorkout*>& workouts)
{
    // Works on m_root as it stands; with no document loaded, these workouts start a new one.
    if (rankingID == 0 || g_busy)
        return false;
    BusyGuard guard;
    return syncWorkoutsWithJsonFile(rankingID, workouts);
}

bool logbookStoreJSON::syncWithWorkouts(unsigned long rankingID, QList<QuilletWorkout*>& workouts)
{
    if (rankingID == 0 || workouts.isEmpty())
        return false;
    if (g_busy) {
        LOGBOOK_DEBUG() << "Sync refused: another sync is running";
        return false;
    }
    BusyGuard guard;
    // A missing file is no obstacle here, unlike in the card variant: the merge starts a new
    // document and saveData creates the file.
    if (load() == LoadResult::Unreadable)
        return false;
    syncWorkoutsWithJsonFile(rankingID, workouts);
    return saveData(Json);
}

quint64 logbookStoreJSON::monitorRankingID(const KelmDevice* monitor)
{
    // Only device types 7 to 23 are looked up; any other type, or no monitor, gives 0.
    if (!monitor || monitor->deviceType < 7 || monitor->deviceType > 23)
        return 0;
    // Looked up under "RankingIDForSerialNumber" followed by the serial number; an absent key
    // reads as 0, and the all-ones value is treated as none too.
    const uint value =
        m_settings->value(QStringLiteral("RankingIDForSerialNumber") + monitor->serialNumber, 0).toUInt();
    return value == 0xFFFFFFFFu ? 0 : value;
}

bool logbookStoreJSON::rankingIDExists(Quillet* card, const KelmDevice* monitor)
{
    // Stops at the first valid user with an identifier other than 0 or all ones; a user with 0
    // takes the monitor's stored identifier into the card and also ends the search, while a user
    // with all ones gets no such fallback.
    for (unsigned char user = 0; user < Quillet::kUsers; ++user) {
        if (!card->isUserValid(user))
            continue;
        const unsigned int id = card->staticInfo[user].rankingID;
        if (id != 0 && id != 0xFFFFFFFFu)
            return true;
        if (id == 0) {
            if (const quint64 stored = monitorRankingID(monitor)) {
                card->staticInfo[user].rankingID = static_cast<unsigned int>(stored);
                return true;
            }
        }
    }
    return false;
}

bool logbookStoreJSON::syncLogWithJsonFile(Quillet* card, const KelmDevice* monitor)
{
    bool result = false;
    // Each valid user is synced under its own identifier; the result is that of the last user
    // synced, false when none was.
    for (unsigned char user = 0; user < Quillet::kUsers; ++user) {
        if (!card->isUserValid(user))
            continue;
        quint64 id = card->staticInfo[user].rankingID;
        if (id == 0) {
            id = monitorRankingID(monitor);
            if (id == 0)
                continue;
            // Written into the card, so later code sees this user under the same identifier.
            card->staticInfo[user].rankingID = static_cast<unsigned int>(id);
        }
        result = syncWorkoutsWithJsonFile(id, card->userWorkouts[user].workouts);
    }
    return result;
}

bool logbookStoreJSON::syncWorkoutsWithJsonFile(quint64 rankingID, QList<QuilletWorkout*>& workouts)
{
    // Other slots get their turn about once a second while a long list is merged.
    const int eventInterval = Durations::get(QStringLiteral("Logbook sync events"), 1000);
    QElapsedTimer sinceEvents;
    sinceEvents.start();

    QPointer<QObject> box;
    // The note appears for 51 or more workouts; box is a QPointer, so if the note was destroyed
    // meanwhile the delete below gets a null pointer.
    if (workouts.size() >= 51)
        box = UiBridge::instance().showBusyNote(m_boxParent, tr("Data Sync"),
                                                QStringLiteral("Synchronizing your data. Please wait..."));

    const QString key = QString::number(rankingID);
    QJsonObject userObject;
    QJsonArray stored;
    // userObject keeps the user's other members; a missing or non-array "workouts" leaves stored
    // empty.
    if (m_hasDocument && m_root.contains(key)) {
        userObject = m_root.value(key).toObject();
        const QJsonValue list = userObject.value(QStringLiteral("workouts"));
        if (list.isArray()) {
            stored = list.toArray();
            LOGBOOK_DEBUG() << "Sync - read" << stored.size() << "workouts for ranking ID" << key;
        }
    }
    LOGBOOK_DEBUG() << "Iterate through all the workouts";
    // Without the key in the document nothing is paired, and every live workout becomes a new
    // entry.
    const bool known = rankingIDExistsInJsonDoc(rankingID);

    // The same metadata for every entry of one sync.
    const QJsonObject metadata = WorkoutJson::metadata(WorkoutJson::Writer::Store, m_settings);
    TwinIndex index(stored);
    QJsonArray added;
    QMap<int, QJsonObject> updated;
    // Carried from one workout to the next, so a list in the same order as the stored array finds
    // each twin right after the previous one.
    int position = 0;
    for (QuilletWorkout* workout : std::as_const(workouts)) {
        if (workout && !workout->deleted) {
            bool idWritten = false;
            const int twin = known ? workoutExistsInArray(index, workout, position, idWritten) : -1;
            // Unpaired workouts are added; a paired one changes its stored entry only when it
            // brings an identifier the entry lacks.
            if (twin < 0) {
                added.append(WorkoutJson::workoutObject(workout, WorkoutJson::Writer::Store, metadata));
            } else if (idWritten) {
                QJsonObject entry = stored.at(twin).toObject();
                entry.insert(QStringLiteral("id"), WorkoutJson::fromIdentifier(workout->logbookId));
                // Keyed by the entry's index, so each change goes back to exactly that place.
                updated.insert(twin, entry);
            }
        }
        // Checked after every workout, deleted ones included; events processed here may start
        // another sync, which g_busy refuses.
        if (sinceEvents.elapsed() >= eventInterval) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
    }

    if (!updated.isEmpty()) {
        LOGBOOK_DEBUG() << "Sync - updating IDs on stored workouts...";
        // The identifier updates go straight into m_root; the added entries follow through insert
        // below.
        replaceWorkouts(updated, stored);
        userObject.insert(QStringLiteral("workouts"), stored);
        m_root.insert(key, userObject);
    }

    // From here userObject carries only the new entries as "workouts", with the user's other
    // members, to be put in front of the stored list.
    userObject.insert(QStringLiteral("workouts"), added);
    QJsonObject insert;
    insert.insert(key, userObject);
    LOGBOOK_DEBUG() << "Sync - Insert" << added.size() << "workouts in database";

    bool result = true;
    // With no document yet, this user's object becomes the whole document.
    if (!m_hasDocument) {
        m_root = insert;
        m_hasDocument = true;
    } else {
        result = mergeWorkoutsWithJsonDoc(insert);
    }

    delete box.data();
    return result;
}

bool logbookStoreJSON::rankingIDExistsInJsonDoc(quint64 id) const
{
    return m_hasDocument && m_root.contains(QString::number(id));
}

int logbookStoreJSON::workoutExistsInArray(TwinIndex& index, QuilletWorkout* workout, int& position,
                                           bool& idWritten)
{
    idWritten = false;
    const int n = int(index.ids.size());
    if (n == 0)
        return -1;
    // After a match at the last entry the previous call leaves position at n; it wraps to 0.
    if (position >= n || position < 0)
        position = 0;

    const quint64 logbookId = workout->logbookId;
    const qint64 date = dateKey(workout->dateTime.date(), workout->dateTime.time());
    const qint64 workDistance = workout->workDistance();
    const qint64 workTime = workout->workTime();
    const qint64 workRestDistance = workout->workRestDistance();
    const qint64 workRestTime = workout->workRestTime();

    // The twin is the first matching entry met going round from the previous match, as a walk
    // of the array would find it; the index only saves the walk.
    int best = -1;
    // Starts beyond any real distance, and only a strictly nearer candidate replaces best, so an
    // entry found through both lookups changes nothing the second time.
    int bestDistance = n;
    auto consider = [&](int i) {
        if (index.consumed[i])
            return;
        // Circular distance from position: with n = 10 and position 8, entry 9 is at 1 and entry 2
        // at 4, so entry 9 wins when both match.
        const int distance = (i - position + n) % n;
        if (distance >= bestDistance)
            return;
        const bool sameId = index.ids[i] != 0 && index.ids[i] == logbookId;
        // Either the work-only or the work-plus-rest totals may equal the stored distance and
        // time.
        const bool sameWork = index.dates[i] == date &&
                              ((index.distances[i] == workDistance && index.times[i] == workTime) ||
                               (index.distances[i] == workRestDistance && index.times[i] == workRestTime));
        if (sameId || sameWork) {
            best = i;
            bestDistance = distance;
        }
    };
    // Candidates come only from entries with the same nonzero identifier and entries with the same
    // date key; consider still applies the full rule to each.
    if (logbookId != 0) {
        const auto it = index.byId.constFind(logbookId);
        if (it != index.byId.constEnd()) {
            for (int i : *it)
                consider(i);
        }
    }
    const auto it = index.byDate.constFind(date);
    if (it != index.byDate.constEnd()) {
        for (int i : *it)
            consider(i);
    }
    if (best < 0)
        return -1;

    index.consumed[best] = true;
    position = best + 1;
    const quint64 storedId = index.ids[best];
    // Identifiers move only into an empty place: the entry takes the workout's (written by the
    // caller), or the workout takes the entry's and counts as uploaded; two different nonzero
    // identifiers stay as they are.
    if (storedId == 0 && logbookId != 0) {
        idWritten = true;
    } else if (storedId != 0 && logbookId == 0) {
        workout->logbookId = storedId;
        workout->uploaded = true;
    }
    return best;
}

void logbookStoreJSON::replaceWorkouts(const QMap<int, QJsonObject>& updated, QJsonArray& stored)
{
    // Each changed entry goes back to the place it was found at, never onto a look-alike.
    int count = 0;
    for (auto it = updated.constBegin(); it != updated.constEnd(); ++it) {
        // Indexes outside the array are skipped; the map's order applies the replacements from
        // first to last.
        if (it.key() >= 0 && it.key() < stored.size()) {
            stored.replace(it.key(), it.value());
            ++count;
        }
    }
    if (count != 0) {
        LOGBOOK_DEBUG() << "Set Logbook IDs for" << count << "workouts";
    }
}

bool logbookStoreJSON::mergeWorkoutsWithJsonDoc(QJsonObject& insert)
{
    if (!m_hasDocument)
        return false;
    // A user not in the document is inserted whole; for a present user the new list comes first
    // and the stored entries follow, e.g. stored [A, B] with added [C] becomes [C, A, B].
    for (auto it = insert.constBegin(); it != insert.constEnd(); ++it) {
        if (!m_root.contains(it.key())) {
            m_root.insert(it.key(), it.value());
            continue;
        }
        QJsonObject userObject = m_root.value(it.key()).toObject();
        const QJsonValue storedList = userObject.value(QStringLiteral("workouts"));
        // If either list is not an array, that user's object is left unchanged and its new entries
        // are not merged.
        if (!storedList.isArray())
            continue;
        const QJsonValue newList = it.value().toObject().value(QStringLiteral("workouts"));
        if (!newList.isArray())
            continue;
        QJsonArray merged = newList.toArray();
        const QJsonArray old = storedList.toArray();
        for (const QJsonValue& entry : old)
            merged.append(entry);
        userObject.insert(QStringLiteral("workouts"), merged);
        m_root.insert(it.key(), userObject);
    }
    return true;
}

QJsonObject logbookStoreJSON::jsonFromWorkout(QuilletWorkout* workout)
{
    // A null workout gives an empty object; the metadata is built afresh on each call.
    if (!workout)
        return QJsonObject();
    return WorkoutJson::workoutObject(workout, WorkoutJson::Writer::Store,
                                      WorkoutJson::metadata(WorkoutJson::Writer::Store, m_settings));
}

QString logbookStoreJSON::getWorkoutNameFromType(unsigned int type)
{
    return WorkoutJson::workoutNameFromType(type);
}

QString logbookStoreJSON::getMachineTypeStringFromType(unsigned char machineType)
{
    return WorkoutJson::storeMachineNameFromType(machineType);
}
