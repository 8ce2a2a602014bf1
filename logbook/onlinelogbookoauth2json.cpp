/*
 * Talks to the online logbook's REST service over OAuth2: the constructor wires a password-grant
 * O2 object, a settings-backed store for user names, and an O2Requestor whose single finished
 * signal is routed by request id through requestKinds to the ranking-id, fetch-page or upload
 * handler. A sign-in runs link(), then onLinkingSucceeded asks api/users/me for the ranking
 * identifier, stores the user name under it and marks it authenticated; fetches and uploads need
 * that mark. Fetches, uploads and ranking-id requests do not start while the busy flag is set, so
 * uploads that arrive then, or for a user not signed in, wait in pendingUploads and are handed
 * over when a fetch or upload ends. Fetched workouts collect per identifier across pages and go to
 * receivers of receivedWorkouts, or are deleted when the fetch fails.
 */
#include "onlinelogbookoauth2json.h"

#include "clock.h"
#include "logbookconfig.h"
#include "logbooklog.h"
#include "o0abstractstore.h"
#include "o0settingsstore.h"
#include "o2requestor.h"
#include "o2vxlogbook.h"
#include "quilletfixedintervalworkout.h"
#include "quilletfixedworkout.h"
#include "quilletvariableintervalworkout.h"
#include "signinfailure.h"
#include "workoutjson.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QSysInfo>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

const char kServerError[] =
    QT_TRANSLATE_NOOP("OnlineLogbookOAuth2JSON", "Error in Logbook Server message response");
const char kLoginError[] =
    QT_TRANSLATE_NOOP("OnlineLogbookOAuth2JSON", "Unable to log in.  Please try again.");

QString errorName(QNetworkReply::NetworkError error)
{
    // valueToKey returns a null pointer for a value with no name in the enum, and the number is
    // logged instead.
    const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return name ? QString::fromLatin1(name) : QString::number(int(error));
}

// A whole number of an entry: missing, not a number, a fraction or out of range reads as 0.
unsigned int wholeNumber(const QJsonValue& value)
{
    // Only JSON numbers count, so a string such as "120" reads as 0.
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    // Example: 2000.0 passes and gives 2000, while 2000.5, -1 or any value above the largest
    // unsigned int give 0.
    if (d != std::floor(d) || d < 0 || d > double(std::numeric_limits<unsigned int>::max()))
        return 0;
    return static_cast<unsigned int>(d);
}

// A settings date that may also have been written as a date and time.
QDate settingDate(const QVariant& value)
{
    // A value stored as a date converts directly; otherwise the date part of its date-time is
    // taken. An empty value gives an invalid date, which callers test with isValid.
    const QDate date = value.toDate();
    if (date.isValid())
        return date;
    return value.toDateTime().date();
}

} // namespace

OnlineLogbookOAuth2JSON::OnlineLogbookOAuth2JSON(QObject* parent, QString organisation, QString application,
                                                 QString host)
    : QObject(parent)
{
    // Registered so that these types can travel through queued signal connections.
    qRegisterMetaType<ErrorDataList>("ErrorDataList");
    qRegisterMetaType<QNetworkReply::NetworkError>("QNetworkReply::NetworkError");

    // Every URL here is baseUrl followed directly by a path with no leading slash, so baseUrl must
    // end with one.
    baseUrl = LogbookConfig::baseUrl(host);

    o2 = new O2VxLogBook(this);
    o2->setClientId(LogbookConfig::clientId());
    o2->setClientSecret(LogbookConfig::clientSecret());
    o2->setLocalPort(8888);
    // With this grant, the user name and password set on o2 before link() are what the token
    // request carries.
    o2->setGrantFlow(O2::GrantFlowResourceOwnerPasswordCredentials);
    const QString tokenUrl = QStringLiteral("%1oauth/access_token").arg(baseUrl);
    o2->setTokenUrl(tokenUrl);
    // A refresh goes to the same endpoint as the first token request.
    o2->setRefreshTokenUrl(tokenUrl);
    o2->setScope(QStringLiteral("user:read,results:write"));
    // TLS errors are never ignored, and the tokens stay in the OAuth object's own store (the
    // keyring): the scrambled settings below hold only the user name of each identifier.

    settings = new QSettings(QSettings::UserScope, organisation, application);
    // The scrambling is no protection (its key is 0 for any key text), so the key is no secret.
    store = new O0SettingsStore(settings, QString(), this);
    // Every user name of this class lives under this group.
    store->setGroupKey(QStringLiteral("VxOnlineLogbook"));

    manager = new QNetworkAccessManager(this);
    // Each authorized request goes through the requestor, which takes its token from o2.
    requestor = new O2Requestor(manager, o2, this);

    connect(o2, &O2::linkingFailed, this, &OnlineLogbookOAuth2JSON::onLinkingFailed);
    connect(o2, &O2::linkingSucceeded, this, &OnlineLogbookOAuth2JSON::onLinkingSucceeded);
    connect(o2, &O2::openBrowser, this, &OnlineLogbookOAuth2JSON::onOpenBrowser);
    connect(o2, &O2::closeBrowser, this, &OnlineLogbookOAuth2JSON::onCloseBrowser);
    connect(o2, &O2::refreshFinished, this, &OnlineLogbookOAuth2JSON::onRefreshFinished);
    // One connection for every reply: each goes to the operation that sent its request.
    connect(requestor, &O2Requestor::finished, this, &OnlineLogbookOAuth2JSON::onRequestFinished);

    // Each of the two operations gets one retry after a 401 reply.
    rankingIdRetries = 1;
    fetchRetries = 1;
}

OnlineLogbookOAuth2JSON::~OnlineLogbookOAuth2JSON()
{
    // The workouts of a fetch that never ended were handed to nobody.
    if (fetchInFlight)
        qDeleteAll(fetchedWorkouts.value(fetchInFlight));
}

QString OnlineLogbookOAuth2JSON::errorText(const char* text) const
{
    // tr uses this class as the context, which must match the context named in the
    // QT_TRANSLATE_NOOP markers for a translation to be found.
    return tr(text);
}

QString OnlineLogbookOAuth2JSON::userName() const
{
    return o2 ? o2->username() : QString();
}

QString OnlineLogbookOAuth2JSON::credentialKey(const char* prefix, quint64 rankingID) const
{
    // Example: the prefix "Username" and the identifier 12345 give the key "Username.12345" inside
    // the store's group.
    return QStringLiteral("%1.%2").arg(QLatin1String(prefix)).arg(rankingID);
}

bool OnlineLogbookOAuth2JSON::connectToHostUsingRankingID(ulong rankingID)
{
    userAuthenticated.clear();
    // The map is reset to just this identifier, not signed in, even when the call then returns
    // false.
    userAuthenticated.insert(rankingID, false);
    if (!o2 || busy)
        return false;

    // Only identifiers signed in before through onRankingIdReplyReceived have a user name here;
    // for any other, nothing is started.
    const QString user = store->value(credentialKey("Username", rankingID));
    if (user.isEmpty())
        return false;

    busy = true;
    // The tokens of each user are kept apart, so nobody else's sign-in needs forgetting: a user
    // whose tokens are still good is signed in at once, others must type their password again.
    o2->setUsername(user);
    o2->setPassword(QString());
    o2->link();
    return true;
}

bool OnlineLogbookOAuth2JSON::connectToHostUsingCredentials(QString user, QString password)
{
    if (!o2)
        return false;
    // Unlike the sign-in by identifier, this one does not check busy, and it empties the map
    // without adding a false entry.
    userAuthenticated.clear();
    busy = true;
    o2->setUsername(user);
    o2->setPassword(password);
    o2->unlink();
    o2->link();
    return true;
}

bool OnlineLogbookOAuth2JSON::isUserAuthenticated(ulong rankingID)
{
    // Identifiers never seen read as false.
    return userAuthenticated.value(rankingID, false);
}

bool OnlineLogbookOAuth2JSON::isBusy()
{
    return busy;
}

bool OnlineLogbookOAuth2JSON::requestWorkoutEntry(ulong rankingID, QList<int>& entryIDs)
{
    // The fetch is not limited to these entries: it asks for every result updated since the last
    // check.
    Q_UNUSED(entryIDs);
    return fetchWorkouts(rankingID);
}

bool OnlineLogbookOAuth2JSON::requestEntryUpdate(ulong rankingID, WorkoutList& workouts)
{
    return uploadWorkouts(rankingID, workouts);
}

bool OnlineLogbookOAuth2JSON::requestSeasonDate()
{
    // No such request is sent, so receivedSeasonDate is not emitted by this class.
    return false;
}

bool OnlineLogbookOAuth2JSON::requestWorkoutLog(ulong rankingID)
{
    Q_UNUSED(rankingID);
    // No request is sent, so receivedWorkoutLog is not emitted by this class.
    return false;
}

void OnlineLogbookOAuth2JSON::setURL(QString& url)
{
    if (!o2)
        return;
    // Only the token URLs change; baseUrl and the API URLs built from it stay as they were.
    o2->setTokenUrl(url);
    o2->setRefreshTokenUrl(url);
}

void OnlineLogbookOAuth2JSON::unLinkID()
{
    if (o2)
        o2->unlink();
}

void OnlineLogbookOAuth2JSON::onOpenBrowser(QUrl url)
{
    // User info and query are stripped from the logged URL so that credentials in them do not
    // reach the log.
    LOGBOOK_DEBUG() << "Opening browser with url" << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    // Only web URLs are opened; other schemes are ignored.
    if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        QDesktopServices::openUrl(url);
}

void OnlineLogbookOAuth2JSON::onCloseBrowser() {}

void OnlineLogbookOAuth2JSON::onLinkingSucceeded()
{
    // busy was set by the connect calls, and it must be cleared before fetchRankingID, which skips
    // while busy.
    busy = false;
    if (!o2->linked()) {
        LOGBOOK_DEBUG() << "**Error: Linking succeeded but not in linked state";
        emit receivedError(QNetworkReply::ConnectionRefusedError, errorText(kServerError));
        return;
    }
    LOGBOOK_DEBUG() << "Linking succeeded";
    // A fresh sign-in gets its one retry back.
    rankingIdRetries = 1;
    fetchRankingID();
}

void OnlineLogbookOAuth2JSON::onLinkingFailed()
{
    O0AbstractStore* tokenStore = o2->store();
    // The error fields are read from o2's own store.
    const QString error = tokenStore->value(QStringLiteral("error"));
    LOGBOOK_DEBUG() << "Linking failed - Error:"
                    << error + QStringLiteral(":") + tokenStore->value(QStringLiteral("error_description"));
    busy = false;
    // A ranking-id request left marked pending would make fetchRankingID skip every later sign-in.
    rankingIdPending = false;

    // SignInFailure builds the code and the text to show from the same store and the user name.
    const SignInFailure failure = SignInFailure::fromStore(tokenStore, userName());
    emit receivedError(QNetworkReply::NetworkError(failure.code), failure.text);
}

QNetworkRequest OnlineLogbookOAuth2JSON::jsonRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The requestor adds "Authorization: Bearer" with the token current at each attempt.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

void OnlineLogbookOAuth2JSON::fetchRankingID()
{
    if (busy || rankingIdPending) {
        LOGBOOK_DEBUG() << "skip fetchRankingID due to busy";
        return;
    }
    const int id = requestor->get(jsonRequest(QUrl(baseUrl + QStringLiteral("api/users/me"))));
    // The id is kept even when it is -1, so onRankingIdReplyReceived can drop replies to older
    // ranking-id requests.
    rankingIdRequestId = id;
    if (id == -1) {
        LOGBOOK_DEBUG() << "Unable to submit request for ranking ID";
        emit receivedError(QNetworkReply::ConnectionRefusedError, errorText(kLoginError));
        return;
    }
    LOGBOOK_DEBUG() << "fetchRankingID: id=" << id;
    busy = true;
    rankingIdPending = true;
    requestKinds.insert(id, RequestKind::RankingId);
}

void OnlineLogbookOAuth2JSON::retryFetchRankingId()
{
    // The counter drops here, not at the reply. With 1: a 401 reply, a retry after 10 ms, then a
    // second 401 reply reports the error.
    if (rankingIdRetries > 0) {
        --rankingIdRetries;
        fetchRankingID();
    }
}

void OnlineLogbookOAuth2JSON::onRefreshFinished(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError) {
        // After a token refresh, the identifier is asked for again with a fresh retry.
        rankingIdRetries = 1;
        fetchRankingID();
    } else {
        LOGBOOK_DEBUG() << "Refresh finished with error:" << errorName(error);
    }
}

void OnlineLogbookOAuth2JSON::onRequestFinished(int id, QNetworkReply::NetworkError error, QByteArray data)
{
    if (!requestKinds.contains(id)) {
        LOGBOOK_DEBUG() << "Reply for a request of another sender, id=" << id;
        return;
    }
    // take removes the id, so a second finished signal for the same id is ignored.
    switch (requestKinds.take(id)) {
    case RequestKind::RankingId:
        onRankingIdReplyReceived(id, error, data);
        break;
    case RequestKind::FetchPage:
        onFetchWorkoutsReplyReceived(id, error, data);
        break;
    case RequestKind::Upload:
        onUploadWorkoutsReplyReceived(id, error, data);
        break;
    }
}

void OnlineLogbookOAuth2JSON::onRankingIdReplyReceived(int id, QNetworkReply::NetworkError error,
                                                       QByteArray data)
{
    LOGBOOK_DEBUG() << "onRankingIdReplyReceived: id=" << id;
    // busy and the pending flag are cleared before the id check, so even a stale reply frees the
    // client.
    busy = false;
    rankingIdPending = false;
    if (id != rankingIdRequestId) {
        LOGBOOK_DEBUG() << "OnRankingIdReplyReceived - Incorrect id" << id << ", expected"
                        << rankingIdRequestId;
        return;
    }

    if (error != QNetworkReply::NoError) {
        LOGBOOK_DEBUG() << "Reply error:" << errorName(error);
        if (error == QNetworkReply::AuthenticationRequiredError && rankingIdRetries != 0) {
            // The retry goes through the event loop instead of being called from inside this
            // reply's handling.
            QTimer::singleShot(10, this, &OnlineLogbookOAuth2JSON::retryFetchRankingId);
            return;
        }
        emit receivedError(error, errorText(kServerError));
        return;
    }

    const QJsonDocument document = QJsonDocument::fromJson(data);
    const QJsonValue member = document.object().value(QStringLiteral("data"));
    const QJsonValue idValue = member.toObject().value(QStringLiteral("id"));
    const quint64 rankingID = WorkoutJson::toIdentifier(idValue);
    // The identifier is computed before the checks but used only when all of them pass. An id of 0
    // counts as invalid, and {"data":{"id":"42"}} fails because that id is a string.
    if (!document.isObject() || !member.isObject() || !idValue.isDouble() || rankingID == 0) {
        emit receivedError(QNetworkReply::InternalServerError, errorText(kServerError));
        LOGBOOK_DEBUG() << "Received invalid Ranking ID!";
        return;
    }
    // The profile is the user's own data: only its member names go to the log.
    LOGBOOK_DEBUG() << "Profile members:" << member.toObject().keys().join(QLatin1Char(','));

    // This entry is what connectToHostUsingRankingID reads for the next sign-in of this
    // identifier.
    store->setValue(credentialKey("Username", rankingID), userName());
    LOGBOOK_DEBUG() << "Ranking ID is valid = " << rankingID;
    userAuthenticated.insert(rankingID, true);

    // An upload that waited for this sign-in goes out instead of the sign-in's signals.
    auto pending = pendingUploads.find(rankingID);
    // The user is now authenticated, and busy is clear, so uploadWorkouts sends the list at once,
    // and receivedRankingID and clientAuthenticated are not emitted for this sign-in.
    if (pending != pendingUploads.end() && !pending->workouts.isEmpty()) {
        WorkoutList workouts = pending->workouts;
        uploadWorkouts(rankingID, workouts);
        return;
    }
    QString login = userName();
    emit receivedRankingID(login, rankingID);
    emit clientAuthenticated(login, rankingID);
}

// ---- Results fetch ----

bool OnlineLogbookOAuth2JSON::fetchWorkouts(ulong rankingID)
{
    // A fetch needs a signed-in identifier, settings and no other request out.
    if (!isUserAuthenticated(rankingID) || !settings || busy)
        return false;

    // The workouts of the previous fetch belong to whoever received them.
    fetchedWorkouts[rankingID].clear();

    const QString suffix = QString::number(quint64(rankingID));
    const QString resyncKey = QStringLiteral("ResyncAllWorkoutsForRankingID") + suffix;
    const QString lastCheckKey = QStringLiteral("LastOnlineLogCheckForRankingID") + suffix;
    // The default of 1 makes the first fetch for an identifier a full resync. The flag is then
    // stored as 0 and the last-check date is dropped.
    if (settings->value(resyncKey, 1).toBool()) {
        settings->setValue(resyncKey, 0);
        settings->remove(lastCheckKey);
    }
    const QDate lastCheck = settingDate(settings->value(lastCheckKey));
    const QDate oldest = settingDate(settings->value(QStringLiteral("OldestWorkoutForRankingID") + suffix));
    // The last-check date wins over the oldest-workout date. With neither, the date is invalid and
    // gives an empty text, so the query ends in "updated_after=".
    const QDate start = lastCheck.isValid() ? lastCheck : oldest;
    const QString startText = start.toString(QStringLiteral("yyyy-MM-dd"));
    LOGBOOK_DEBUG() << "Retrieving workouts from date:" << startText;

    const QUrl url(baseUrl + QStringLiteral("api/users/me/results?updated_after=") + startText,
                   QUrl::TolerantMode);
    // The last-check date moves only when the fetch ends well, so that results changed
    // meanwhile are asked for again after a failure.
    fetchStartDate = Clock::now().date();
    lastFetchUrl = url;
    lastPageNumber = 0;
    // Marks the identifier whose list the destructor deletes if this fetch never ends.
    fetchInFlight = rankingID;
    if (!sendFetchWorkoutsCommand(rankingID, url)) {
        fetchInFlight = 0;
        return false;
    }
    return true;
}

bool OnlineLogbookOAuth2JSON::sendFetchWorkoutsCommand(ulong rankingID, QUrl url)
{
    const int id = requestor->get(jsonRequest(url));
    if (id == -1) {
        LOGBOOK_DEBUG() << "Unable to send request";
        return false;
    }
    busy = true;
    requestRankingIds.insert(id, rankingID);
    requestKinds.insert(id, RequestKind::FetchPage);
    // Each page sent becomes the base against which the next page's link is resolved.
    lastPageUrl = url;
    return true;
}

bool OnlineLogbookOAuth2JSON::isSameOrigin(const QUrl& url) const
{
    const QUrl base(baseUrl);
    return url.isValid() && url.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0 &&
           url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && url.port(443) == base.port(443);
}

void OnlineLogbookOAuth2JSON::failFetch(quint64 rankingID, QNetworkReply::NetworkError error)
{
    // Nobody receives the pages read so far.
    WorkoutList& list = fetchedWorkouts[rankingID];
    qDeleteAll(list);
    // The list is emptied as well, so the next fetch starts from nothing.
    list.clear();
    fetchInFlight = 0;
    emit receivedError(error, errorText(kServerError));
}

void OnlineLogbookOAuth2JSON::onFetchWorkoutsReplyReceived(int id, QNetworkReply::NetworkError error,
                                                           QByteArray data)
{
    if (!requestRankingIds.contains(id)) {
        LOGBOOK_DEBUG() << "Fetch workouts reply invalid id" << id;
        return;
    }
    busy = false;
    // take frees the id, since each page request gets one reply.
    const quint64 rankingID = requestRankingIds.take(id);

    if (error != QNetworkReply::NoError) {
        LOGBOOK_DEBUG() << "Reply error:" << errorName(error);
        // A 401 restarts the fetch from its first URL, once; the page counter is reset so that
        // page 1 is accepted again.
        if (error == QNetworkReply::AuthenticationRequiredError && fetchRetries != 0) {
            --fetchRetries;
            lastPageNumber = 0;
            if (!sendFetchWorkoutsCommand(rankingID, lastFetchUrl))
                failFetch(rankingID, QNetworkReply::ConnectionRefusedError);
            return;
        }
        failFetch(rankingID, error);
        return;
    }

    // A page the service answered but that cannot be read is the server's fault: it is reported as
    // Qt's InternalServerError (401), and the user stays signed in.
    ResultsPage page;
    // Each page's workouts are appended to the same per-identifier list.
    if (!readResultsPage(data, fetchedWorkouts[rankingID], &page)) {
        failFetch(rankingID, QNetworkReply::InternalServerError);
        LOGBOOK_DEBUG() << "Error fetching workouts!";
        return;
    }
    const quint16 current = page.current;
    const quint16 total = page.total;
    const QString next = page.next;

    // Example: current 1 of total 3 asks for the next page, and current 3 of total 3 ends the
    // fetch. A page with no pagination reads as 0 of 0 and ends it.
    if (total > current) {
        // The bearer token goes with the next request: only to the service itself, and only
        // forward, so that a reply can neither send it elsewhere nor keep the fetch going round.
        const QUrl nextUrl = lastPageUrl.resolved(QUrl(next, QUrl::TolerantMode));
        if (next.isEmpty() || !isSameOrigin(nextUrl) || current <= lastPageNumber) {
            LOGBOOK_DEBUG() << "Next page link refused:"
                            << nextUrl.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
            failFetch(rankingID, QNetworkReply::InternalServerError);
            return;
        }
        // Example: after page 1, lastPageNumber is 1, so a reply that says page 1 again is
        // refused.
        lastPageNumber = current;
        LOGBOOK_DEBUG() << "Requesting next page" << current + 1;
        if (!sendFetchWorkoutsCommand(rankingID, nextUrl))
            failFetch(rankingID, QNetworkReply::ConnectionRefusedError);
        return;
    }

    // The date taken when the fetch started becomes the new starting point for the next fetch.
    settings->setValue(QStringLiteral("LastOnlineLogCheckForRankingID") + QString::number(rankingID),
                       fetchStartDate);
    fetchInFlight = 0;
    QString name = userName();
    // The receivers take the workouts; the next fetch clears this list without deleting them.
    emit receivedWorkouts(rankingID, name, fetchedWorkouts[rankingID]);
    // A waiting upload of another identifier may go now; this identifier's is skipped.
    handOverQueuedUpload(rankingID, false);
}

bool OnlineLogbookOAuth2JSON::readResultsPage(const QByteArray& data, WorkoutList& workouts,
                                              ResultsPage* page)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    const QJsonValue entries = object.value(QStringLiteral("data"));
    if (!entries.isArray())
        return false;
    const QJsonArray array = entries.toArray();
    for (const QJsonValue& element : array) {
        // An element that is not an object reads as an empty object and still yields a fixed
        // workout of type 1 with empty fields.
        QJsonObject entry = element.toObject();
        QuilletWorkout* workout =
            createWorkout(getWorkoutTypeFromName(entry.value(QStringLiteral("workout_type")).toString()));
        const QString type = entry.value(QStringLiteral("type")).toString();
        getMachineTypeName(workout, type);
        workout->multiMachine = type.compare(QLatin1String("multierg"), Qt::CaseInsensitive) == 0;
        workout->lightweight = entry.value(QStringLiteral("weight_class"))
                                   .toString()
                                   .compare(QLatin1String("L"), Qt::CaseInsensitive) == 0;
        workout->verified = entry.value(QStringLiteral("verified")).toBool(false);
        workout->logbookId = WorkoutJson::toIdentifier(entry.value(QStringLiteral("id")));
        // The workout is kept even without an identifier.
        if (workout->logbookId == 0) {
            LOGBOOK_DEBUG() << "Workout ID is 0!";
        }
        // A date in another format leaves an invalid date-time.
        workout->dateTime = QDateTime::fromString(entry.value(QStringLiteral("date")).toString(),
                                                  QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        getWorkoutData(workout, entry);
        workouts.append(workout);
    }

    const QJsonObject pagination =
        object.value(QStringLiteral("meta")).toObject().value(QStringLiteral("pagination")).toObject();
    if (page) {
        // Missing or non-integer values read as 0.
        page->current = quint16(pagination.value(QStringLiteral("current_page")).toInteger());
        page->total = quint16(pagination.value(QStringLiteral("total_pages")).toInteger());
        page->next =
            pagination.value(QStringLiteral("links")).toObject().value(QStringLiteral("next")).toString();
    }
    return true;
}

QuilletWorkout* OnlineLogbookOAuth2JSON::createWorkout(uchar workoutType)
{
    switch (workoutType) {
    // The same interval codes are tested in getWorkoutData.
    case 6:
    case 7:
    case 12:
        return new QuilletFixedIntervalWorkout(workoutType);
    case 8:
    case 9:
        return new QuilletVariableIntervalWorkout(workoutType);
    default:
        return new QuilletFixedWorkout(workoutType);
    }
}

uchar OnlineLogbookOAuth2JSON::getWorkoutTypeFromName(QString name)
{
    static const struct
    {
        const char* name;
        uchar code;
    } table[] = {
        {"JustRow", 1},
        {"FixedDistanceNoSplits", 2},
        {"FixedDistanceSplits", 3},
        {"FixedTimeNoSplits", 4},
        {"FixedTimeSplits", 5},
        {"FixedTimeInterval", 6},
        {"FixedDistanceInterval", 7},
        {"VariableInterval", 8},
        {"VariableIntervalUndefinedRest", 9},
        {"FixedCalorie", 10},
        {"FixedCalorieInterval", 12},
    };
    // Names match without regard to case.
    for (const auto& row : table) {
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return row.code;
    }
    // Unknown or empty names fall back to 1, the JustRow row.
    return 1;
}

void OnlineLogbookOAuth2JSON::getMachineTypeName(QuilletWorkout* workout, QString type)
{
    static const char* const names[] = {"rower", "nordane",   "slides",      "dynamic",
                                        "bike",  "bike_arms", "bike_noarms", "multierg"};
    // An unlisted or empty type also gives "rower".
    workout->machineTypeString = QStringLiteral("rower");
    for (const char* name : names) {
        if (type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            // The listed spelling is stored, so "BIKE" becomes "bike".
            workout->machineTypeString = QLatin1String(name);
            return;
        }
    }
}

void OnlineLogbookOAuth2JSON::getWorkoutData(QuilletWorkout* workout, QJsonObject& entry)
{
    const unsigned int distance = wholeNumber(entry.value(QStringLiteral("distance")));
    const unsigned int time = wholeNumber(entry.value(QStringLiteral("time")));
    const QJsonValue inner = entry.value(QStringLiteral("workout"));
    const uchar code = workout->workoutType;
    // The codes that createWorkout turns into interval workouts.
    const bool interval = code == 6 || code == 7 || code == 8 || code == 9 || code == 12;

    // Without a "workout" object, only the totals are used and rest is zeroed.
    if (!inner.isObject()) {
        workout->setWorkDistance(distance);
        workout->setWorkTime(time);
        workout->setRestDistance(0);
        workout->setRestTime(0);
        return;
    }
    if (interval && !inner.toObject().value(QStringLiteral("intervals")).isArray()) {
        LOGBOOK_DEBUG() << "Interval piece with no intervals. Date:"
                        << workout->dateTime.toString(Qt::ISODate);
        // The code drops to 1 while the object keeps the class chosen from the original code.
        workout->workoutType = 1;
        workout->setWorkDistance(distance);
        workout->setWorkTime(time);
        return;
    }
    // For codes 6, 7 and 12, rest distance and time are left as the object holds them.
    workout->setWorkDistance(distance);
    workout->setWorkTime(time);
    if (code == 8 || code == 9) {
        workout->setRestDistance(0);
        workout->setRestTime(0);
    }
}

// ---- Bulk upload ----

QString OnlineLogbookOAuth2JSON::getWorkoutNameFromType(unsigned int type)
{
    return WorkoutJson::workoutNameFromType(type);
}

QByteArray OnlineLogbookOAuth2JSON::packWorkoutsForUpload(WorkoutList& workouts)
{
    // The metadata is built once and shared by every workout object of the body.
    const QJsonObject metadata = WorkoutJson::metadata(WorkoutJson::Writer::Upload, settings);
    QJsonArray array;
    for (QuilletWorkout* workout : std::as_const(workouts))
        array.append(WorkoutJson::workoutObject(workout, WorkoutJson::Writer::Upload, metadata));
    const QByteArray body = QJsonDocument(array).toJson(QJsonDocument::Compact);
    // The whole body goes to the debug log.
    LOGBOOK_DEBUG() << QString::fromUtf8(body);
    return body;
}

bool OnlineLogbookOAuth2JSON::uploadWorkouts(ulong rankingID, WorkoutList& workouts)
{
    if (!settings)
        return false;

    // Sends only when signed in and free; otherwise the list is queued below.
    if (!busy && isUserAuthenticated(rankingID)) {
        QNetworkRequest request = jsonRequest(
            QUrl(QStringLiteral("%1%2").arg(baseUrl, QStringLiteral("api/users/me/results/bulk"))));
        request.setRawHeader("X-Client-Version", WorkoutJson::clientVersion().toUtf8());
        request.setRawHeader(
            "X-Kelm-Version",
            settings->value(QStringLiteral("Last Kelm number connected"), 0).toString().toUtf8());
        request.setRawHeader(
            "X-Firmware-Version",
            settings->value(QStringLiteral("Last Kelm firmware version connected"), 0).toString().toUtf8());
        const QString serial =
            settings->value(QStringLiteral("Last Kelm serial number connected"), 0).toString();
        // A serial of one character, including the default "0", is not sent.
        if (serial.size() > 1)
            request.setRawHeader("X-Serial-Number", serial.toUtf8());
        request.setRawHeader("X-Device", QSysInfo::currentCpuArchitecture().toUtf8());
        request.setRawHeader("X-Device-OS", QSysInfo::productType().toUtf8());
        request.setRawHeader("X-Device-OS-Version", QSysInfo::productVersion().toUtf8());

        const int id = requestor->post(request, packWorkoutsForUpload(workouts));
        // When the requestor refuses, nothing is recorded and the list is not queued.
        if (id == -1)
            return false;
        busy = true;
        requestRankingIds.insert(id, rankingID);
        requestKinds.insert(id, RequestKind::Upload);
        // The count is checked later against the number of results in the answer.
        uploadCounts.insert(id, int(workouts.size()));
        // A queued list that this request carries is answered by it.
        auto pending = pendingUploads.find(rankingID);
        // The lists are equal when they hold the same workout pointers in the same order.
        if (pending != pendingUploads.end() && pending->workouts == workouts)
            pending->sentBy = id;
        return true;
    }

    // Queued: a later call for the same user replaces the list.
    PendingUpload& pending = pendingUploads[rankingID];
    pending.workouts = workouts;
    pending.sentBy = -1;
    if (!busy)
        connectToHostUsingRankingID(rankingID);
    return false;
}

void OnlineLogbookOAuth2JSON::handOverQueuedUpload(quint64 reference, bool includeReference)
{
    if (busy || pendingUploads.isEmpty())
        return;
    // QMap iterates in ascending identifier order, so the lowest eligible identifier goes first,
    // and one list per call.
    for (auto it = pendingUploads.begin(); it != pendingUploads.end(); ++it) {
        // Empty lists and lists already carried by a request are skipped.
        if (it->workouts.isEmpty() || it->sentBy != -1 || (!includeReference && it.key() == reference))
            continue;
        WorkoutList workouts = it->workouts;
        // uploadWorkouts may queue the list again and start a sign-in when the identifier is not
        // authenticated.
        uploadWorkouts(it.key(), workouts);
        return;
    }
}

void OnlineLogbookOAuth2JSON::onUploadWorkoutsReplyReceived(int id, QNetworkReply::NetworkError error,
                                                            QByteArray data)
{
    if (!requestRankingIds.contains(id))
        return;
    busy = false;
    const quint64 rankingID = requestRankingIds.take(id);
    const int uploaded = uploadCounts.take(id);
    auto pending = pendingUploads.find(rankingID);
    // Decided before the reply is read, because the error and success paths both need it.
    const bool carriedQueuedList = pending != pendingUploads.end() && pending->sentBy == id;

    const QJsonDocument document = QJsonDocument::fromJson(data);
    // Example: three workouts posted and an answer holding an array of two results is treated as
    // an error.
    if (error == QNetworkReply::NoError && (!document.isArray() || document.array().size() != uploaded)) {
        // Without one result per workout nothing says what the service kept.
        LOGBOOK_DEBUG() << "Upload answer is not one result per workout";
        error = QNetworkReply::InternalServerError;
    }
    if (error != QNetworkReply::NoError) {
        LOGBOOK_DEBUG() << "Reply error:" << errorName(error);
        // A queued list stays queued, to go again with the next hand-over.
        if (carriedQueuedList)
            pending->sentBy = -1;
        emit receivedError(error, errorText(kServerError));
        return;
    }

    // Only the list this request carried is done; one queued after it went out still waits.
    if (carriedQueuedList) {
        // Cleared lists are skipped by later hand-overs and by onRankingIdReplyReceived.
        pending->workouts.clear();
        pending->sentBy = -1;
    }

    ErrorDataList errors;
    const QString suffix = QString::number(rankingID);
    bool lastCheckRemoved = false;
    const QJsonArray results = document.array();
    // The index of a result is the position of its workout in the uploaded list, since the counts
    // were checked to match.
    for (qsizetype i = 0; i < results.size(); ++i) {
        const QJsonObject result = results.at(i).toObject();
        const QJsonValue status = result.value(QStringLiteral("status_code"));
        // A missing or non-numeric status reads as 0 and becomes an error record.
        const int code = status.isDouble() ? int(status.toInteger(0)) : 0;
        if (code == 201)
            continue;
        // The last-check date is removed at most once per answer, whatever the number of 409
        // results.
        if (code == 409 && !lastCheckRemoved) {
            // The entry is online already: the next fetch starts again from the oldest date.
            settings->remove(QStringLiteral("LastOnlineLogCheckForRankingID") + suffix);
            lastCheckRemoved = true;
        }
        auto* record = new EntryUpdateErrorData;
        record->index = i;
        record->code = code;
        record->message = result.value(QStringLiteral("message")).toString();
        errors.append(record);
    }
    emit receivedEntryUpdateResponse(rankingID, errors);
    // Receivers that keep a record take it out of the list; the rest go now.
    qDeleteAll(errors);

    // This identifier is included, so a list queued while this upload was out can go now.
    handOverQueuedUpload(rankingID, true);
}
