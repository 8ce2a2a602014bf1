#pragma once

#include "entryupdateerrordata.h"
#include "quilletworkout.h"

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

class O0SettingsStore;
class O2Requestor;
class O2VxLogBook;
class QNetworkAccessManager;
class QSettings;

// The client of the online logbook's REST interface: it signs one user in at a time with the
// password grant, learns the user's ranking identifier, fetches the user's results page by page
// and uploads results in one bulk request per user, queueing uploads that cannot go yet.
//
// The tokens live in the OAuth object's store (the system keyring, or memory for the run); only
// the user name of each ranking identifier is kept in the settings, so a later sign-in of that
// identifier works for as long as its tokens do. The password is never stored.
class OnlineLogbookOAuth2JSON : public QObject
{
    Q_OBJECT
public:
    OnlineLogbookOAuth2JSON(QObject* parent, QString organisation, QString application, QString host);
    ~OnlineLogbookOAuth2JSON() override;

    // Signs in the user stored for the identifier; true when a sign-in was started. Every call
    // first forgets which identifiers were signed in.
    bool connectToHostUsingRankingID(ulong rankingID);
    // Signs in with the credentials given, always with a new token request.
    bool connectToHostUsingCredentials(QString user, QString password);
    bool isUserAuthenticated(ulong rankingID);
    bool isBusy();

    // Starts a results fetch (the list is not used).
    bool requestWorkoutEntry(ulong rankingID, QList<int>& entryIDs);
    // Uploads the workouts for the identifier, or queues them until it is signed in and the
    // client is free; true only when the request went out now.
    bool requestEntryUpdate(ulong rankingID, WorkoutList& workouts);
    bool requestSeasonDate();
    bool requestWorkoutLog(ulong rankingID);
    void setURL(QString& url);
    void unLinkID();

    bool fetchWorkouts(ulong rankingID);
    bool sendFetchWorkoutsCommand(ulong rankingID, QUrl url);
    bool uploadWorkouts(ulong rankingID, WorkoutList& workouts);

    // The pagination of one results page.
    struct ResultsPage
    {
        quint16 current = 0;
        quint16 total = 0;
        QString next;
    };
    // Reads one results page: a workout for each entry of its "data", appended to workouts
    // (the caller owns them), and its pagination. False, with nothing appended, when the page
    // is not an object with a "data" list.
    static bool readResultsPage(const QByteArray& data, WorkoutList& workouts, ResultsPage* page);

    static QuilletWorkout* createWorkout(uchar workoutType);
    static uchar getWorkoutTypeFromName(QString name);
    static void getMachineTypeName(QuilletWorkout* workout, QString type);
    static void getWorkoutData(QuilletWorkout* workout, QJsonObject& entry);
    static QString getWorkoutNameFromType(unsigned int type);

    // The request body of a bulk upload: a compact JSON array of workout objects in list order.
    QByteArray packWorkoutsForUpload(WorkoutList& workouts);

signals:
    void receivedRankingID(QString& login, ulong rankingID);
    void receivedWorkoutLog(ulong rankingID, QList<int>& entryIDList);
    void receivedWorkouts(ulong rankingID, QString& rankingUserName, WorkoutList& logData);
    void receivedEntryUpdateResponse(ulong rankingID, ErrorDataList& errorDataList);
    void receivedError(QNetworkReply::NetworkError errorNum, QString errorString);
    void clientAuthenticated(QString& login, ulong rankingID);
    void receivedSeasonDate(QDate& logBookStartingDate);

private slots:
    void onOpenBrowser(QUrl url);
    void onCloseBrowser();
    void onLinkingSucceeded();
    void onLinkingFailed();
    void onRefreshFinished(QNetworkReply::NetworkError error);
    void onRankingIdReplyReceived(int id, QNetworkReply::NetworkError error, QByteArray data);
    void onFetchWorkoutsReplyReceived(int id, QNetworkReply::NetworkError error, QByteArray data);
    void onUploadWorkoutsReplyReceived(int id, QNetworkReply::NetworkError error, QByteArray data);
    void retryFetchRankingId();
    // Hands each reply of the requestor to the operation that sent it.
    void onRequestFinished(int id, QNetworkReply::NetworkError error, QByteArray data);

private:
    enum class RequestKind
    {
        RankingId,
        FetchPage,
        Upload,
    };

    // A list waiting to be uploaded, and the upload request that carries it (-1: not sent yet).
    struct PendingUpload
    {
        WorkoutList workouts;
        int sentBy = -1;
    };

    void fetchRankingID();
    QNetworkRequest jsonRequest(const QUrl& url) const;
    void handOverQueuedUpload(quint64 reference, bool includeReference);
    bool isSameOrigin(const QUrl& url) const;
    void failFetch(quint64 rankingID, QNetworkReply::NetworkError error);
    QString userName() const;
    QString credentialKey(const char* prefix, quint64 rankingID) const;
    QString errorText(const char* text) const;

    QMap<quint64, bool> userAuthenticated;
    O2VxLogBook* o2 = nullptr;
    QSettings* settings = nullptr;
    O0SettingsStore* store = nullptr;
    QNetworkAccessManager* manager = nullptr;
    O2Requestor* requestor = nullptr;
    int rankingIdRequestId = -1;
    QMap<quint64, WorkoutList> fetchedWorkouts;
    QMap<quint64, PendingUpload> pendingUploads;
    // Request id of each outstanding page or upload request to its ranking identifier, in full width.
    QMap<int, quint64> requestRankingIds;
    QMap<int, RequestKind> requestKinds;
    QMap<int, int> uploadCounts; // workouts in each outstanding upload
    bool busy = false;
    bool rankingIdPending = false;
    QUrl lastFetchUrl;
    QUrl lastPageUrl;       // the page asked for last: a relative next link resolves against it
    int lastPageNumber = 0; // the page number of the last page read
    quint64 fetchInFlight = 0;
    QDate fetchStartDate; // becomes the last-check date only when the fetch succeeds
    quint8 rankingIdRetries = 1;
    quint8 fetchRetries = 1;
    QString baseUrl;
};
