// The online logbook client against the HTTPS stand-in: sign-in and ranking identifier, the
// paged results fetch, the bulk upload with its per-entry refusals, and the queue of uploads
// that cannot go yet. No keyring answers here: tokens live in memory for the run.

#include "../logbookfixture.h"
#include "clock.h"
#include "jsoncheck.h"
#include "netstub.h"
#include "o2vxlogbook.h"
#include "onlinelogbookoauth2json.h"
#include "workoutfixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace WorkoutFixtures;

namespace {

// Tests the online logbook client against a local stub server that records every request it
// receives. Each test sets the stub's routes, builds a client aimed at the stub's port, attaches a
// Recorder that turns the client's signals into short texts, signs bob in and then drives one
// client call. It waits until the Recorder has seen the expected event, then checks the texts, the
// requests the stub kept and the QSettings keys the client wrote. The clock is fixed for each
// test, so dates written by the client and sent in queries are known in advance.
const QByteArray kTokenReply =
    R"({"access_token":"AT-online-1111","token_type":"bearer","expires_in":3600,"refresh_token":"RT-online-2222"})";
const quint64 kBob = 3000000001ull; // beyond 2^31: must come through without wrapping
// A second identifier beyond 2^31; it is the user who signs in after bob in
// uploadQueuedWhileLoggedOut.
const quint64 kCarol = 3000000002ull;

// The identifier goes in through arg() as an unquoted JSON number, so 3000000001 arrives as a
// number and not as text. The e-mail is there so that the log check in signInLearnsRankingId has a
// profile value to look for.
QByteArray meReply(quint64 id)
{
    return QStringLiteral(R"({"data":{"id":%1,"email":"someone@example.org"}})").arg(id).toUtf8();
}

// A value of /etc/os-release, which names the system without asking Qt.
QByteArray osRelease(const QByteArray& key)
{
    QFile f(QStringLiteral("/etc/os-release"));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    for (const QByteArray& line : f.readAll().split('\n')) {
        // Matching on the key plus '=' keeps one key from matching inside another. For example,
        // the line VERSION_ID="12" with the key VERSION_ID yields 12 once the quotes are removed.
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1).replace('"', "");
    }
    // An absent key, like an unreadable file, yields an empty value, and the header comparisons
    // then expect an empty header.
    return QByteArray();
}

// One per-entry refusal, with its fields copied out of the signal's list so it can still be
// compared after the signal returns. operator== is what lets QCOMPARE compare two lists of them.
struct UploadRecord
{
    qint64 index;
    int code;
    QString message;
    bool operator==(const UploadRecord& o) const
    {
        return index == o.index && code == o.code && message == o.message;
    }
};

// Everything the client reports, in order, as short texts.
class Recorder : public QObject
{
public:
    // Each lambda uses the Recorder as its context object, so the connections end when the
    // Recorder is destroyed. Each signal becomes one text such as "rankingID bob 3000000001", in
    // arrival order.
    explicit Recorder(OnlineLogbookOAuth2JSON* client)
    {
        connect(client, &OnlineLogbookOAuth2JSON::receivedRankingID, this, [this](QString& login, ulong id) {
            events << QStringLiteral("rankingID %1 %2").arg(login).arg(id);
        });
        connect(client, &OnlineLogbookOAuth2JSON::clientAuthenticated, this,
                [this](QString& login, ulong id) {
                    events << QStringLiteral("authenticated %1 %2").arg(login).arg(id);
                });
        connect(client, &OnlineLogbookOAuth2JSON::receivedError, this,
                [this](QNetworkReply::NetworkError error, const QString& text) {
                    events << QStringLiteral("error %1 %2").arg(int(error)).arg(text);
                });
        connect(client, &OnlineLogbookOAuth2JSON::receivedWorkouts, this,
                [this](ulong id, QString& name, WorkoutList& list) {
                    events << QStringLiteral("workouts %1 %2 %3").arg(id).arg(name).arg(list.size());
                    workouts.append(list); // the receiver owns them now
                });
        connect(client, &OnlineLogbookOAuth2JSON::receivedEntryUpdateResponse, this,
                [this](ulong id, ErrorDataList& errors) {
                    // The count is of refusals only. In bulkUpload three results with one
                    // "created" give "entries <id> 2".
                    events << QStringLiteral("entries %1 %2").arg(id).arg(errors.size());
                    for (EntryUpdateErrorData* e : errors)
                        records.append({e->index, e->code, e->message});
                });
    }
    // The workouts handed over by receivedWorkouts are deleted here.
    ~Recorder() override { qDeleteAll(workouts); }

    // Counts events by their leading word. signIn uses it to stop polling on either a ranking
    // identifier or an error.
    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& e : events)
            n += e.startsWith(prefix) ? 1 : 0;
        return n;
    }

    QStringList events;
    WorkoutList workouts;
    QList<UploadRecord> records;
};

} // namespace

class TestOnlineLogbook : public QObject
{
    Q_OBJECT

private:
    // One stub serves the whole run. initTestCase sets it up, and init clears its request log so
    // each test counts only its own requests.
    NetStub m_stub;

    std::unique_ptr<OnlineLogbookOAuth2JSON> newClient()
    {
        return std::make_unique<OnlineLogbookOAuth2JSON>(nullptr, QCoreApplication::organizationName(),
                                                         QCoreApplication::applicationName(),
                                                         QStringLiteral("127.0.0.1:%1").arg(m_stub.port()));
    }

    // The two answers every sign-in needs: the token grant, then the profile carrying the
    // identifier.
    QList<NetStubRoute> signInRoutes(quint64 id)
    {
        return {NetStubRoute::json("POST", "/oauth/access_token", kTokenReply),
                NetStubRoute::json("GET", "/api/users/me", meReply(id))};
    }

    // Signs bob in; true when the ranking identifier came back.
    bool signIn(OnlineLogbookOAuth2JSON& client, Recorder& recorder)
    {
        // The password mixes an apostrophe, a blank and a non-ASCII letter to test how the form
        // body is encoded.
        client.connectToHostUsingCredentials(QStringLiteral("bob"), QStringLiteral("secret'1 é"));
        // Polls at most 400 times 50 ms, that is 20 seconds, and stops at the first rankingID or
        // error event.
        for (int i = 0; i < 400 && recorder.count("rankingID") == 0 && recorder.count("error") == 0; ++i)
            QTest::qWait(50);
        // True only for bob with kBob. signInErrors ignores the result because most of its rows
        // are meant to fail.
        return recorder.events.contains(QStringLiteral("rankingID bob %1").arg(kBob));
    }

    // Only the path is compared, so every paged request to the results path counts whatever its
    // query.
    QList<NetStubRequest> requestsTo(const QString& path)
    {
        QList<NetStubRequest> out;
        for (const NetStubRequest& r : m_stub.requests()) {
            if (r.path == path)
                out << r;
        }
        return out;
    }

    // The "next" link is left out when empty. The "more pages, no link" row relies on this to send
    // total_pages 2 with no way to reach page 2.
    static QByteArray page(int current, int total, const QString& next, const QJsonArray& entries)
    {
        QJsonObject links;
        if (!next.isEmpty())
            links.insert(QStringLiteral("next"), next);
        return QJsonDocument(
                   QJsonObject{{"data", entries},
                               {"meta", QJsonObject{{"pagination", QJsonObject{{"current_page", current},
                                                                               {"total_pages", total},
                                                                               {"links", links}}}}}})
            .toJson(QJsonDocument::Compact);
    }

private slots:
    void initTestCase()
    {
        QString error;
        // All later tests need the fixture, so a setup failure stops the run with its message.
        QVERIFY2(LogbookFixture::setUp(m_stub, &error), qPrintable(error));
        QSettings s;
        s.setValue(QStringLiteral("Online Logbook Client ID"),
                   QStringLiteral("Cid0123456789abcdefghijABCDEFGHIJ0123456"));
        s.setValue(QStringLiteral("Online Logbook Client Secret"),
                   QStringLiteral("Csecret9876543210zyxwvuTSRQPONMLK9876543"));
    }

    void init()
    {
        m_stub.clearRequests();
        // With the date fixed at 2024-07-15, a fetch stores that day as its last check, and the
        // next fetch asks for updated_after=2024-07-15.
        Clock::setFixed(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    }

    // An invalid date lifts the fixed clock.
    void cleanup() { Clock::setFixed(QDateTime()); }

    // The password grant, then "api/users/me" with the bearer token; the identifier's user name
    // is kept so that the next sign-in of that identifier needs no typing, the password is not.
    void signInLearnsRankingId()
    {
        m_stub.setRoutes(signInRoutes(kBob));
        auto client = newClient();
        // The client signs in with the password grant only: no browser, no listening server.
        auto* o2 = client->findChild<O2VxLogBook*>();
        QVERIFY(o2);
        QCOMPARE(o2->grantFlow(), O2::GrantFlowResourceOwnerPasswordCredentials);
        // The spy proves the browser is never asked for; the count is checked after sign-in.
        QSignalSpy browser(o2, &O0BaseAuth::openBrowser);
        Recorder recorder(client.get());
        QVERIFY(signIn(*client, recorder));
        QCOMPARE(browser.size(), 0);
        // No QTcpServer child may be listening, since the password grant needs no redirect server.
        for (const QTcpServer* server : client->findChildren<QTcpServer*>())
            QVERIFY(!server->isListening());
        // The ranking identifier is reported before the authentication, and nothing else comes in
        // between.
        QCOMPARE(recorder.events, QStringList({QStringLiteral("rankingID bob %1").arg(kBob),
                                               QStringLiteral("authenticated bob %1").arg(kBob)}));
        QVERIFY(client->isUserAuthenticated(kBob));
        // A finished sign-in must leave the client free for the next request.
        QVERIFY(!client->isBusy());

        const QList<NetStubRequest> me = requestsTo("/api/users/me");
        QCOMPARE(me.size(), 1);
        QCOMPARE(me.first().header("Authorization"), QByteArray("Bearer AT-online-1111"));
        QCOMPARE(me.first().header("Content-Type"), QByteArray("application/json"));
        // The profile request carries the token only in its header, never in the query.
        QVERIFY(me.first().query.isEmpty());
        // The apostrophe and the blank reach the service unchanged.
        QVERIFY(requestsTo("/oauth/access_token").first().body.contains("password=secret%271%20%C3%A9"));

        // The stored identifier signs in again with its tokens: no new token request.
        recorder.events.clear();
        // True when tokens are stored for the identifier. The single token request counted below
        // shows they are reused; the profile is still read a second time.
        QVERIFY(client->connectToHostUsingRankingID(kBob));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count("authenticated"), 1, 20000);
        QCOMPARE(requestsTo("/oauth/access_token").size(), 1);
        QCOMPARE(requestsTo("/api/users/me").size(), 2);

        // Nothing stored for an identifier: no sign-in.
        QVERIFY(!client->connectToHostUsingRankingID(12345));
        // A refused attempt for an unknown identifier also leaves bob signed out.
        QVERIFY(!client->isUserAuthenticated(kBob));

        // Neither the secrets nor the profile reach the log.
        QCOMPARE(LogbookFixture::messageWithSecret({QStringLiteral("secret'1"), QStringLiteral("secret%271"),
                                                    QStringLiteral("AT-online-1111"),
                                                    QStringLiteral("RT-online-2222"),
                                                    QStringLiteral("someone@example.org")}),
                 QString());
        // Settings and data written under the XDG folders are searched for the password, in raw
        // and in encoded form, and for both tokens.
        QCOMPARE(LogbookFixture::fileWithSecret(
                     {qEnvironmentVariable("XDG_CONFIG_HOME"), qEnvironmentVariable("XDG_DATA_HOME")},
                     {QStringLiteral("secret%271"), QStringLiteral("secret'1"),
                      QStringLiteral("AT-online-1111"), QStringLiteral("RT-online-2222")}),
                 QString());
    }

    void signInErrors_data()
    {
        QTest::addColumn<int>("tokenStatus");
        QTest::addColumn<QByteArray>("meBody");
        QTest::addColumn<QString>("expected");

        // An identifier sent as a string, or equal to 0, is refused just like a body that is not
        // JSON.
        QTest::newRow("identifier as text") << 200 << QByteArray(R"({"data":{"id":"123"}})")
                                            << "error 401 Error in Logbook Server message response";
        QTest::newRow("identifier 0") << 200 << QByteArray(R"({"data":{"id":0}})")
                                      << "error 401 Error in Logbook Server message response";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>")
                                  << "error 401 Error in Logbook Server message response";
        // A fractional identifier is cut, not refused: 123456.7 yields the ranking identifier
        // 123456.
        QTest::newRow("fraction dropped")
            << 200 << QByteArray(R"({"data":{"id":123456.7}})") << "rankingID bob 123456";
        // A 401 from the token grant names the user name in the error text; a 400 gives a general
        // retry message.
        QTest::newRow("wrong password")
            << 401 << QByteArray() << "error 204 Invalid Username or Password - Username: bob";
        QTest::newRow("bad request") << 400 << QByteArray()
                                     << "error 302 Unable to log in.  Please try again.";
    }

    void signInErrors()
    {
        QFETCH(int, tokenStatus);
        QFETCH(QByteArray, meBody);
        QFETCH(QString, expected);
        m_stub.setRoutes({NetStubRoute::json(
                              "POST", "/oauth/access_token",
                              tokenStatus == 200 ? kTokenReply : QByteArray(R"({"error":"x"})"), tokenStatus),
                          NetStubRoute::json("GET", "/api/users/me", meBody)});
        auto client = newClient();
        Recorder recorder(client.get());
        // The result is ignored; only the first recorded event matters here.
        signIn(*client, recorder);
        QCOMPARE(recorder.events.value(0), expected);
        QVERIFY(!client->isBusy());
        // After a failed sign-in nothing is stored, so reconnecting by identifier is refused.
        if (expected.startsWith(QLatin1String("error")))
            QVERIFY(!client->connectToHostUsingRankingID(123));
    }

    // Three pages become one list; the next fetch asks from the day of this one.
    void threePageFetch()
    {
        // Absolute next links must use this scheme, host and port to be followed.
        const QString base = QStringLiteral("https://127.0.0.1:%1").arg(m_stub.port());
        const QJsonArray page1{QJsonObject{{"workout_type", "fixedtimesplits"},
                                           {"type", "BIKE_ARMS"},
                                           {"id", 11},
                                           {"date", "2024-06-01 07:30:00"},
                                           {"distance", 5000},
                                           {"time", 12000},
                                           {"weight_class", "l"},
                                           {"verified", true}},
                               QJsonObject{{"workout_type", "VariableInterval"},
                                           {"type", "multierg"},
                                           {"id", 5000000000.0},
                                           {"date", "2024-06-02 07:30:00"},
                                           {"distance", 2000.5},
                                           {"time", 6000},
                                           {"workout", QJsonObject{{"splits", QJsonArray{}}}}}};
        // No id and a date with a "T" separator; it comes out as logbook id 0 with an invalid
        // date.
        const QJsonArray page2{QJsonObject{{"workout_type", "FixedDistanceInterval"},
                                           {"type", "skates"},
                                           {"date", "2024-06-03T07:30:00"},
                                           {"distance", 4000},
                                           {"time", 9000},
                                           {"workout", QJsonObject{{"intervals", QJsonArray{}}}}}};
        const QJsonArray page3{QJsonObject{{"workout_type", "JustRow"},
                                           {"id", 14},
                                           {"date", "2024-06-04 07:30:00"},
                                           {"distance", 1000},
                                           {"time", 2400}}};
        QList<NetStubRoute> routes = signInRoutes(kBob);
        // The first query uses the day from the OldestWorkoutForRankingID setting below,
        // 2024-05-01.
        NetStubRoute first = NetStubRoute::prefixed(
            "GET", "/api/users/me/results?updated_after=2024-05-01",
            page(1, 3, base + "/api/users/me/results?page=2&updated_after=2024-05-01", page1));
        NetStubRoute second = first;
        second.prefix = "/api/users/me/results?page=2&";
        second.body = page(2, 3, "/api/users/me/results?page=3&updated_after=2024-05-01", page2); // relative
        NetStubRoute third = first;
        third.prefix = "/api/users/me/results?page=3&";
        third.body = page(3, 3, QString(), page3);
        // Answers only the second fetch, whose query carries the fixed clock's day stored by the
        // first fetch.
        NetStubRoute later = first;
        later.prefix = "/api/users/me/results?updated_after=2024-07-15";
        later.body = page(1, 1, QString(), QJsonArray());
        routes << first << second << third << later;
        m_stub.setRoutes(routes);

        QSettings().setValue(QStringLiteral("OldestWorkoutForRankingID%1").arg(kBob), QDate(2024, 5, 1));
        auto client = newClient();
        Recorder recorder(client.get());
        QVERIFY(signIn(*client, recorder));
        recorder.events.clear();

        QList<int> unused;
        QVERIFY(client->requestWorkoutEntry(kBob, unused));
        // The client stays busy until all three pages are in.
        QVERIFY(client->isBusy());
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count("workouts"), 1, 20000);
        // Four entries from three pages arrive as a single workouts signal.
        QCOMPARE(recorder.events, QStringList{QStringLiteral("workouts %1 bob 4").arg(kBob)});
        // Exactly three requests: the later route is not touched by the first fetch.
        QCOMPARE(requestsTo("/api/users/me/results").size(), 3);

        const WorkoutList& w = recorder.workouts;
        // "fixedtimesplits" comes out as type 5 of the fixed class. "BIKE_ARMS" is lower-cased,
        // and weight class "l" sets lightweight.
        QCOMPARE(w.at(0)->workoutType, uchar(5));
        QVERIFY(dynamic_cast<QuilletFixedWorkout*>(w.at(0)));
        QCOMPARE(w.at(0)->machineTypeString, QStringLiteral("bike_arms"));
        QVERIFY(w.at(0)->lightweight && w.at(0)->verified);
        QCOMPARE(w.at(0)->logbookId, 11ull);
        QCOMPARE(w.at(0)->dateTime, QDateTime(QDate(2024, 6, 1), QTime(7, 30)));
        QCOMPARE(w.at(0)->workDistance(), 5000u);
        QCOMPARE(w.at(0)->workTime(), 12000u);
        // An interval entry without intervals becomes a JustRow of its class.
        QVERIFY(dynamic_cast<QuilletVariableIntervalWorkout*>(w.at(1)));
        QCOMPARE(w.at(1)->workoutType, uchar(1));
        // The machine type "multierg" sets the multi-machine flag.
        QVERIFY(w.at(1)->multiMachine);
        QCOMPARE(w.at(1)->logbookId, 5000000000ull);
        QCOMPARE(w.at(1)->workDistance(), 0u);
        QVERIFY(dynamic_cast<QuilletFixedIntervalWorkout*>(w.at(2)));
        QCOMPARE(w.at(2)->workoutType, uchar(7));
        // The machine type "skates" is stored as "rower".
        QCOMPARE(w.at(2)->machineTypeString, QStringLiteral("rower"));
        QVERIFY(!w.at(2)->dateTime.isValid());
        QCOMPARE(w.at(2)->logbookId, 0ull);
        QCOMPARE(w.at(3)->logbookId, 14ull);

        // A completed fetch stores the fixed clock's day as its last check.
        QCOMPARE(QSettings().value(QStringLiteral("LastOnlineLogCheckForRankingID%1").arg(kBob)).toDate(),
                 QDate(2024, 7, 15));
        QVERIFY(client->fetchWorkouts(kBob));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count("workouts"), 2, 20000);
        // The second fetch asks from that stored day, not from the oldest-workout setting.
        QCOMPARE(requestsTo("/api/users/me/results").last().query,
                 QStringLiteral("updated_after=2024-07-15"));
    }

    void fetchFailureKeepsLastCheck_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("expected");

        const QString server = QStringLiteral("error 401 Error in Logbook Server message response");
        // A page that cannot be read or followed is the server's fault as well: Qt's
        // InternalServerError, whose number is 401.
        const QString bad = server;
        // Refused twice over (each time after a token refresh): the first page is asked for once more.
        QTest::newRow("authentication refused")
            << 401 << QString() << QByteArray("{}") << 6
            << QStringLiteral("error 204 Error in Logbook Server message response");
        QTest::newRow("server error") << 500 << QString() << QByteArray("{}") << 1 << server;
        QTest::newRow("not an object") << 200 << QString() << QByteArray("[1,2]") << 1 << bad;
        QTest::newRow("not JSON") << 200 << QString() << QByteArray("<html>") << 1 << bad;
        QTest::newRow("no data list") << 200 << QString() << QByteArray(R"({"data":3})") << 1 << bad;
        QTest::newRow("data of the wrong type")
            << 200 << QString() << QByteArray(R"({"data":{"id":1}})") << 1 << bad;
        // The same server under another name is another origin: the token does not go there.
        QTest::newRow("next to another host")
            << 200 << "https://localhost:%1/api/users/me/results?page=2" << QByteArray() << 1 << bad;
        QTest::newRow("next over http")
            << 200 << "http://127.0.0.1:%1/api/users/me/results?page=2" << QByteArray() << 1 << bad;
        QTest::newRow("more pages, no link") << 200 << "" << QByteArray() << 1 << bad;
        // With the stored check day 2024-06-01, this next link equals the first request, so it is
        // fetched once more and then refused, giving 2 requests.
        QTest::newRow("a page that repeats")
            << 200 << "https://127.0.0.1:%1/api/users/me/results?updated_after=2024-06-01" << QByteArray()
            << 2 << bad;
    }

    void fetchFailureKeepsLastCheck()
    {
        QFETCH(int, status);
        QFETCH(QString, next);
        QFETCH(QByteArray, body);
        QFETCH(int, requests);
        QFETCH(QString, expected);

        // With no body given, page 1 of 2 is built with one entry, and the port is put into the
        // next link when it holds a placeholder.
        const NetStubRoute results = NetStubRoute::prefixed(
            "GET", "/api/users/me/results",
            body.isEmpty() ? page(1, 2, next.contains("%1") ? next.arg(m_stub.port()) : next,
                                  QJsonArray{QJsonObject{{"id", 1}}})
                           : body,
            status);
        m_stub.setRoutes(signInRoutes(kBob) << results);
        QSettings s;
        // Resync set to 0 makes the fetch use the last check, 2024-06-01, as its start day.
        s.setValue(QStringLiteral("ResyncAllWorkoutsForRankingID%1").arg(kBob), 0);
        s.setValue(QStringLiteral("LastOnlineLogCheckForRankingID%1").arg(kBob), QDate(2024, 6, 1));

        auto client = newClient();
        Recorder recorder(client.get());
        QVERIFY(signIn(*client, recorder));
        recorder.events.clear();
        QVERIFY(client->fetchWorkouts(kBob));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.events.size(), 1, 20000);
        QCOMPARE(recorder.events.first(), expected);
        // The 2 added are the token and profile requests of sign-in.
        QCOMPARE(m_stub.requests().size(), 2 + requests);
        QVERIFY(!client->isBusy());
        // A failed fetch must not move the last check day.
        QCOMPARE(QSettings().value(QStringLiteral("LastOnlineLogCheckForRankingID%1").arg(kBob)).toDate(),
                 QDate(2024, 6, 1));
    }

    // One request with the client and device headers and a body that validates; every result
    // but "created" comes back with its place, code and message.
    void bulkUpload()
    {
        m_stub.setRoutes(signInRoutes(kBob) << NetStubRoute::json(
                             "POST", "/api/users/me/results/bulk",
                             R"([{"status_code":201,"data":{}},{"status_code":409,"message":"dup"},)"
                             R"({"status_code":422,"message":"bad"}])"));
        QSettings s;
        // These settings feed the upload's client, device and serial-number headers checked below.
        s.setValue(QStringLiteral("Upload source"), 2u);
        s.setValue(QStringLiteral("Last Kelm number connected"), 5);
        s.setValue(QStringLiteral("Last Kelm firmware version connected"), 212);
        s.setValue(QStringLiteral("Last Kelm serial number connected"), QStringLiteral("S1234"));
        s.setValue(QStringLiteral("LastOnlineLogCheckForRankingID%1").arg(kBob), QDate(2024, 6, 1));

        auto client = newClient();
        Recorder recorder(client.get());
        QVERIFY(signIn(*client, recorder));
        recorder.events.clear();
        WorkoutList list{splitsWorkout(at(0), 2000, 4200, 4), fixedIntervals(at(1), 4, 12, 2400),
                         variableIntervals(at(2), 3, 12, 0xC0, true)};
        QVERIFY(client->requestEntryUpdate(kBob, list));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count("entries"), 1, 20000);
        QCOMPARE(recorder.events, QStringList{QStringLiteral("entries %1 2").arg(kBob)});
        // Indices are positions in the answer list, starting at 0: the 201 at position 0 is left
        // out, and 409 and 422 keep their places 1 and 2.
        QCOMPARE(recorder.records, (QList<UploadRecord>{{1, 409, "dup"}, {2, 422, "bad"}}));
        // A successful upload removes the stored last check day.
        QVERIFY(!QSettings().contains(QStringLiteral("LastOnlineLogCheckForRankingID%1").arg(kBob)));

        const NetStubRequest post = requestsTo("/api/users/me/results/bulk").value(0);
        QCOMPARE(post.method, QStringLiteral("POST"));
        QCOMPARE(post.header("Authorization"), QByteArray("Bearer AT-online-1111"));
        QCOMPARE(post.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(post.header("X-Client-Version"), QByteArray("7.14.0"));
        QCOMPARE(post.header("X-Kelm-Version"), QByteArray("5"));
        QCOMPARE(post.header("X-Firmware-Version"), QByteArray("212"));
        QCOMPARE(post.header("X-Serial-Number"), QByteArray("S1234"));
        QVERIFY(!post.header("X-Device").isEmpty());
        QCOMPARE(post.header("X-Device-OS"), osRelease("ID"));
        QCOMPARE(post.header("X-Device-OS-Version"), osRelease("VERSION_ID"));

        // The body is written to a temporary file because the schema check reads a path.
        QTemporaryDir dir;
        QFile body(dir.filePath(QStringLiteral("body.json")));
        QVERIFY(body.open(QIODevice::WriteOnly));
        body.write(post.body);
        body.close();
        QCOMPARE(JsonCheck::faults(QStringLiteral("upload.schema.json"), body.fileName(), "--compact"),
                 QString());
        // One entry for each of the three workouts sent.
        QCOMPARE(QJsonDocument::fromJson(post.body).array().size(), 3);
        qDeleteAll(list);
    }

    void malformedUploadAnswerFails_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("not a list") << QByteArray(R"({"ok":true})");
        // Two workouts are sent but only one result comes back.
        QTest::newRow("fewer results") << QByteArray(R"([{"status_code":201}])");
        QTest::newRow("not JSON") << QByteArray("<html>");
    }

    void malformedUploadAnswerFails()
    {
        QFETCH(QByteArray, answer);
        m_stub.setRoutes(signInRoutes(kBob)
                         << NetStubRoute::json("POST", "/api/users/me/results/bulk", answer));
        // A serial number of "0" sends no X-Serial-Number header, as checked below.
        QSettings().setValue(QStringLiteral("Last Kelm serial number connected"), QStringLiteral("0"));
        auto client = newClient();
        Recorder recorder(client.get());
        QVERIFY(signIn(*client, recorder));
        recorder.events.clear();
        WorkoutList list{splitsWorkout(at(0), 2000, 4200), splitsWorkout(at(1), 2000, 4200)};
        QVERIFY(client->requestEntryUpdate(kBob, list));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.events.size(), 1, 20000);
        QCOMPARE(recorder.events.first(),
                 QStringLiteral("error 401 Error in Logbook Server message response"));
        QVERIFY(!client->isBusy());
        QVERIFY(!requestsTo("/api/users/me/results/bulk").first().hasHeader("X-Serial-Number"));
        qDeleteAll(list);
    }

    // An upload for a user who is not signed in waits, signs that user in, and goes out then,
    // instead of the sign-in's signals.
    void uploadQueuedWhileLoggedOut()
    {
        // Each of these once-only routes answers a single profile request, so bob's sign-in and
        // carol's get their own identifiers; later profile requests get bob's.
        NetStubRoute bobOnce = NetStubRoute::json("GET", "/api/users/me", meReply(kBob));
        bobOnce.times = 1;
        NetStubRoute carolOnce = NetStubRoute::json("GET", "/api/users/me", meReply(kCarol));
        carolOnce.times = 1;
        m_stub.setRoutes(
            {NetStubRoute::json("POST", "/oauth/access_token", kTokenReply), bobOnce, carolOnce,
             NetStubRoute::json("GET", "/api/users/me", meReply(kBob)),
             NetStubRoute::json("POST", "/api/users/me/results/bulk", R"([{"status_code":201}])")});
        auto client = newClient();
        Recorder recorder(client.get());
        QVERIFY(signIn(*client, recorder));
        QVERIFY(client->connectToHostUsingCredentials(QStringLiteral("carol"), QStringLiteral("pw")));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count("authenticated"), 2, 20000);
        // Signing carol in leaves bob signed out.
        QVERIFY(!client->isUserAuthenticated(kBob));
        recorder.events.clear();

        WorkoutList list{splitsWorkout(at(0), 2000, 4200)};
        // False because the upload is queued, not sent.
        QVERIFY(!client->requestEntryUpdate(kBob, list));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count("entries"), 1, 20000);
        // The single result is "created", so there are 0 refusals. Being the only event, it also
        // shows that the sign-in done for the queued upload reports no rankingID or authenticated
        // event.
        QCOMPARE(recorder.events, QStringList{QStringLiteral("entries %1 0").arg(kBob)});
        QCOMPARE(requestsTo("/api/users/me/results/bulk").size(), 1);
        qDeleteAll(list);
    }

    // Uploads asked for while one runs wait; the last of them goes when it is answered, not lost.
    void uploadQueuedWhileBusy()
    {
        NetStubRoute slow = NetStubRoute::json("POST", "/api/users/me/results/bulk",
                                               R"([{"status_code":201},{"status_code":201}])");
        // The delay keeps the first upload running while the next two are asked for.
        slow.delayMs = 400;
        slow.times = 1;
        m_stub.setRoutes(signInRoutes(kBob) << slow
                                            << NetStubRoute::json("POST", "/api/users/me/results/bulk",
                                                                  R"([{"status_code":201}])"));
        auto client = newClient();
        Recorder recorder(client.get());
        QVERIFY(signIn(*client, recorder));
        recorder.events.clear();

        WorkoutList first{splitsWorkout(at(0), 2000, 4200), splitsWorkout(at(1), 2000, 4200)};
        WorkoutList replaced{splitsWorkout(at(2), 1000, 2000)};
        WorkoutList last{splitsWorkout(at(3), 3000, 6000)};
        QVERIFY(client->requestEntryUpdate(kBob, first));
        // Both later requests are queued; "replaced" is then dropped in favour of "last".
        QVERIFY(!client->requestEntryUpdate(kBob, replaced));
        QVERIFY(!client->requestEntryUpdate(kBob, last));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count("entries"), 2, 20000);
        QCOMPARE(recorder.count("error"), 0);
        const QList<NetStubRequest> posts = requestsTo("/api/users/me/results/bulk");
        QCOMPARE(posts.size(), 2);
        const QJsonArray second = QJsonDocument::fromJson(posts.at(1).body).array();
        QCOMPARE(second.size(), 1);
        // The one entry of the second upload carries at(3)'s date, 06:03, so it is "last".
        QCOMPARE(second.first().toObject().value("date").toString(), QStringLiteral("2024-05-01 06:03:00"));
        // The extra wait shows that no third upload follows.
        QTest::qWait(200);
        QCOMPARE(requestsTo("/api/users/me/results/bulk").size(), 2);
        qDeleteAll(first);
        qDeleteAll(replaced);
        qDeleteAll(last);
    }
};

QTEST_MAIN(TestOnlineLogbook)
#include "tst_onlinelogbook.moc"
