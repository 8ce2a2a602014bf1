// The viewer against the online logbook's HTTPS stand-in, in a session with a real keyring: the
// sync of a card user with a login stored by an earlier session, the upload of ticked rows with
// the service's answers, the error labels, the login dialogs driven by keys, and a user linked on
// another computer.

#include "../logbook/logbookfixture.h"
#include "durations.h"
#include "logbookconfig.h"
#include "logbookstorejson.h"
#include "onlinelogbookoauth2json.h"
#include "testpaths.h"
#include "viewertestenv.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace ViewerFixtures;

namespace {

// Tests the viewer's online features against routes served by m_stub, after earlierSession() has
// signed "ann" in with a separate client: the tokens go to the keyring and only the user name to
// the settings. routes() serves the token, identity, results and bulk upload paths, and
// onlineEntries() fills the results page. That page is matched against the card from
// annCardOnline(), whose three workout pointers are kept in members for the checks. showSynced()
// hands the card to the viewer and waits for "Ready to Upload", which the upload tests need before
// they tick rows. init() resets the settings to the host and Ann's two defaults, and cleanup()
// pops leftover override cursors, so each test's cursor checks start clean.
const QByteArray kTokenReply =
    R"({"access_token":"AT-viewer-1111","token_type":"bearer","expires_in":3600,"refresh_token":"RT-viewer-2222"})";
const ulong kAnn = 3000000001ul; // beyond 2^31: must come through unsigned everywhere

QByteArray meReply(ulong id)
{
    return QStringLiteral(R"({"data":{"id":%1}})").arg(id).toUtf8();
}

// One results-page entry, with the date written as yyyy-MM-dd hh:mm:ss text and a fixed
// workout_type.
QJsonObject entry(qint64 id, const QDateTime& when, int distance, int time, const QString& type,
                  const QString& weightClass)
{
    return QJsonObject{{"id", id},
                       {"date", when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
                       {"distance", distance},
                       {"time", time},
                       {"type", type},
                       {"weight_class", weightClass},
                       {"workout_type", "FixedDistanceSplits"}};
}

QByteArray resultsPage(const QJsonArray& entries)
{
    // The pagination says page 1 of 1, which fits the single results request the tests count.
    return QJsonDocument(QJsonObject{{"data", entries},
                                     {"meta", QJsonObject{{"pagination", QJsonObject{{"current_page", 1},
                                                                                     {"total_pages", 1}}}}}})
        .toJson(QJsonDocument::Compact);
}

// Output of a Python helper of the tests, parsed as one JSON object.
QJsonObject python(const QString& script, const QStringList& arguments)
{
    // Unparsable output gives an empty object, so value() lookups return undefined and the checks
    // that use them fail.
    const QString out = runTool(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments);
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

bool checked(QStandardItem* cell)
{
    // A missing cell counts as unchecked.
    return cell && cell->checkState() == Qt::Checked;
}

// The faults the independent checker finds in a JSON body against one of the logbook's schemas.
QString schemaFaults(const QByteArray& json, const QString& schema)
{
    // Writes the body to a temporary file for the Python checker. An empty string means the
    // checker exited with 0; otherwise its combined output is returned, so a QCOMPARE against an
    // empty string prints the faults. A short write, or a run over 30 s, gives a fixed message
    // instead.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("body.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
        return QStringLiteral("cannot write the body");
    file.close();
    const QString online = ZurevidTest::sourcePath("/tests/logbook/online/");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {online + "validate_json.py", online + schema, file.fileName(), QStringLiteral("--compact")});
    if (!p.waitForFinished(30000))
        return QStringLiteral("checker did not finish");
    return p.exitCode() == 0 ? QString()
                             : QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

} // namespace

// Takes the links handed to the desktop in place of a browser.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    // Each URL handed to open, in the order the handlers were called.
    QStringList opened;
    // Q_INVOKABLE because QDesktopServices::setUrlHandler calls the handler by its method name,
    // "open".
    Q_INVOKABLE void open(const QUrl& url) { opened << url.toString(); }
};

class TestViewerOnline : public QObject
{
    Q_OBJECT

private:
    NetStub m_stub;
    // The card's three workouts: online by identifier, online by start and totals, not online.
    QuilletWorkout* byId = nullptr;
    QuilletWorkout* byTotals = nullptr;
    QuilletWorkout* notOnline = nullptr;

    // 9001 starts earlier than byId, and its totals differ (1999 against 2000, 4700 against 4800),
    // so it can match only through byId's logbookId. 9002 has byTotals' start and totals (5000,
    // 12000). 9003 repeats notOnline's start and totals and is served only when withThird is set,
    // for the fetch that follows an upload.
    QJsonArray onlineEntries(bool withThird) const
    {
        QJsonArray a{entry(9001, at(-5), 1999, 4700, "dynamic", "H"), // start and totals differ
                     entry(9002, at(30), 5000, 12000, "slides", "L")};
        if (withThird)
            a.append(entry(9003, at(60), 1000, 2100, "dynamic", "L"));
        return a;
    }

    QList<NetStubRoute> routes(const QByteArray& bulkReply, bool thirdOnline = false, int bulkStatus = 200)
    {
        // Index 2 is the results route, which the malformed-page test replaces.
        return {NetStubRoute::json("POST", "/oauth/access_token", kTokenReply),
                NetStubRoute::json("GET", "/api/users/me", meReply(kAnn)),
                NetStubRoute::json("GET", "/api/users/me/results", resultsPage(onlineEntries(thirdOnline))),
                NetStubRoute::json("POST", "/api/users/me/results/bulk", bulkReply, bulkStatus)};
    }

    QList<NetStubRequest> requestsTo(const QString& method, const QString& path) const
    {
        QList<NetStubRequest> out;
        for (const NetStubRequest& r : m_stub.requests()) {
            if (r.path == path && r.method == method)
                out << r;
        }
        return out;
    }

    // Signs "ann" in once with a client of its own, as an earlier session of the program would:
    // the user name stays in the settings, the tokens in the keyring, the password nowhere.
    bool earlierSession()
    {
        // The client is destroyed on return, so only what it stored in the settings and the
        // keyring can reach the later session.
        OnlineLogbookOAuth2JSON first(nullptr, QCoreApplication::organizationName(),
                                      QCoreApplication::applicationName(), LogbookConfig::host());
        QSignalSpy id(&first, &OnlineLogbookOAuth2JSON::receivedRankingID);
        first.connectToHostUsingCredentials(QStringLiteral("ann"), QStringLiteral("pw-ann-secret"));
        // The count check covers a signal emitted before wait() began. Either way the result is
        // true only if an identifier arrived.
        return id.wait(20000) || id.count() == 1;
    }

    Quillet* annCardOnline()
    {
        byId = splitsWorkout(at(0), 2000, 4800, 2);
        // Only byId knows its logbook identifier in advance. byTotals must get 9002 from the sync,
        // and notOnline must stay unmatched.
        byId->logbookId = 9001;
        byTotals = splitsWorkout(at(30), 5000, 12000, 2);
        notOnline = splitsWorkout(at(60), 1000, 2100, 1);
        Quillet* c = card(quint32(kAnn), {byId, byTotals, notOnline});
        c->staticInfo[0].name = QStringLiteral("Ann");
        return c;
    }

    // Ann's card on show with the sync done: "Ready to Upload" in the status line.
    bool showSynced(ViewerEnv& env, logbookStoreJSON* store = nullptr)
    {
        // sync is set before setData, so handing over the card starts the online sync.
        env.viewer->sync = true;
        Quillet* c = annCardOnline();
        env.cards.append(c);
        env.viewer->setData(c, store, nullptr);
        // Returns false after 20 s without the status text, so callers can QVERIFY the result.
        return QTest::qWaitFor(
            [&] {
                return env.window.ui.labelDataViewerStatus->text().contains(QLatin1String("Ready to Upload"));
            },
            20000);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(LogbookFixture::setUp(m_stub, &error), qPrintable(error));
        // Overrides the named refresh duration once for the whole test case.
        Durations::setOverride(QStringLiteral("Viewer online refresh"), 20);
    }

    void init()
    {
        m_stub.clearRequests();
        QSettings s;
        const QString host = s.value("Online Logbook Host").toString();
        s.clear();
        s.setValue("Online Logbook Host", host);
        // Ann's defaults, which the unmatched third workout is expected to pick up: type 2 appears
        // as D ticked, and lightweight as LWT ticked.
        s.setValue(QStringLiteral("Default Indoor Rower Type for Ranking ID:%1").arg(kAnn), 2);
        s.setValue(QStringLiteral("Lightweight Class Default for Ranking ID:%1").arg(kAnn), true);
    }

    void cleanup()
    {
        // Override cursors stack, and each restore pops one, so the loop empties the stack that a
        // failed test may have left.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    void syncMarksOnlineRowsAndPresetsTheRest()
    {
        m_stub.setRoutes(routes("[]"));
        QVERIFY(earlierSession());
        ViewerEnv env;
        logbookStoreJSON store(nullptr, QCoreApplication::organizationName(),
                               QCoreApplication::applicationName());
        QVERIFY(showSynced(env, &store));

        // The later session signed in with the tokens in the keyring, without a new token request.
        if (qEnvironmentVariable("ZUREVID_KEYRING") == QLatin1String("secret-service"))
            QCOMPARE(requestsTo("POST", "/oauth/access_token").size(), 1);
        QCOMPARE(requestsTo("GET", "/api/users/me/results").size(), 1);

        // Both matched workouts count as uploaded, their row check is disabled, and column 5 is
        // shaded.
        for (QuilletWorkout* w : {byId, byTotals}) {
            QVERIFY(w->uploaded);
            QVERIFY(!env.cell(w, 0)->isEnabled());
            QCOMPARE(env.cell(w, 5)->background().color(), QColor(212, 208, 200));
        }
        QCOMPARE(byTotals->logbookId, 9002u);
        // S, D and LWT say what the online entries say.
        QCOMPARE(
            (QList<bool>{checked(env.cell(byId, 2)), checked(env.cell(byId, 3)), checked(env.cell(byId, 4))}),
            (QList<bool>{false, true, false}));
        QCOMPARE((QList<bool>{checked(env.cell(byTotals, 2)), checked(env.cell(byTotals, 3)),
                              checked(env.cell(byTotals, 4))}),
                 (QList<bool>{true, false, true}));
        // The third carries Ann's defaults (Rorudur, lightweight) and may be uploaded.
        QVERIFY(!notOnline->uploaded);
        QVERIFY(env.cell(notOnline, 0)->isEnabled());
        QCOMPARE((QList<bool>{checked(env.cell(notOnline, 2)), checked(env.cell(notOnline, 3)),
                              checked(env.cell(notOnline, 4))}),
                 (QList<bool>{false, true, true}));

        QCOMPARE(env.window.ui.labelDataViewerStatus->text(),
                 QStringLiteral("<font color=green>Online. Ann Ready to Upload</font>"));
        QCOMPARE(env.userItem("Ann")->text(),
                 QStringLiteral("Ann (ID# %1 -- ann)  [Result Settings]    [Log Out]").arg(kAnn));
        QVERIFY(env.window.ui.pushButtonDataViewUploadResults->isEnabled());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

        // The local logbook, read by Python, holds the two matched workouts with their identifiers.
        const QJsonObject file =
            python(ZurevidTest::sourcePath("/tests/logbook/online/read_logbook.py"), {store.filePath()});
        QStringList ids;
        for (const QJsonValue& w : file.value(QString::number(kAnn)).toArray())
            ids << QString::number(w.toArray().at(3).toInteger());
        // Sorted because the stored order of the workouts is not fixed.
        ids.sort();
        QCOMPARE(ids, (QStringList{"9001", "9002"}));
    }

    void uploadAllCreated()
    {
        m_stub.setRoutes(routes(R"([{"status_code":201,"data":{}}])"));
        QVERIFY(earlierSession());
        ViewerEnv env;
        QVERIFY(showSynced(env));
        // The sort set here must survive the upload and the refetch, as the header checks after
        // the upload confirm.
        env.tree()->sortByColumn(6, Qt::DescendingOrder);
        env.cell(notOnline, 0)->setCheckState(Qt::Checked);
        // The refetch after the upload finds the third online too.
        m_stub.setRoutes(routes(R"([{"status_code":201,"data":{}}])", true));
        // Clearing here makes the request counts below cover only the upload and its refetch.
        m_stub.clearRequests();

        QString answerLine;
        // Captures the status line when the upload answer arrives, because the refetch rewrites it
        // afterwards.
        connect(env.viewer->onlineClient(), &OnlineLogbookOAuth2JSON::receivedEntryUpdateResponse, this,
                [&] { answerLine = env.window.ui.labelDataViewerStatus->text(); });
        env.viewer->onUploadWorkouts();
        QCOMPARE(env.tree()->header()->sortIndicatorSection(), 6);
        QCOMPARE(env.tree()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
        QTRY_VERIFY_WITH_TIMEOUT(env.viewer->statusMessageBox(), 20000);

        const QList<NetStubRequest> bulk = requestsTo("POST", "/api/users/me/results/bulk");
        QCOMPARE(bulk.size(), 1);
        QCOMPARE(schemaFaults(bulk.first().body, QStringLiteral("upload.schema.json")), QString());
        const QJsonArray sent = QJsonDocument::fromJson(bulk.first().body).array();
        // Only the ticked row is sent, carrying Ann's D default and the lightweight class.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first()["type"].toString(), QStringLiteral("dynamic")); // the D default
        QCOMPARE(sent.first()["weight_class"].toString(), QStringLiteral("L"));

        QCOMPARE(answerLine,
                 QStringLiteral("<font color=green>Successfully uploaded  workouts for user Ann...</font>"));
        // Exactly one refetch follows a successful upload.
        QCOMPARE(requestsTo("GET", "/api/users/me/results").size(), 1);
        QCOMPARE(env.viewer->statusMessageBox()->windowTitle(), QStringLiteral("Online Logbook Status"));
        QCOMPARE(env.viewer->statusMessageBox()->text(), QStringLiteral("<br>Uploaded 1 workout(s) for Ann"));
        QVERIFY(notOnline->uploaded);
        QCOMPARE(env.tree()->header()->sortIndicatorSection(), 6);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void uploadRefusedOrMalformed_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("refused");
        // The refused row's message holds markup, quotes and an ampersand, to check escaping. The
        // other two rows are malformed: an object instead of an array, and two results for one
        // ticked workout.
        QTest::newRow("409 with markup in the message")
            << QByteArray("[{\"status_code\":409,\"message\":\"Duplicate <b>\\\"x\\\"</b> & <a "
                          "href=\'file:/etc\'>co</a>\"}]")
            << true;
        QTest::newRow("not an array") << QByteArray(R"({"status_code":201})") << false;
        QTest::newRow("one result too many")
            << QByteArray(R"([{"status_code":201,"data":{}},{"status_code":201,"data":{}}])") << false;
    }

    void uploadRefusedOrMalformed()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, refused);
        m_stub.setRoutes(routes(reply));
        QVERIFY(earlierSession());
        ViewerEnv env;
        QVERIFY(showSynced(env));
        env.cell(notOnline, 0)->setCheckState(Qt::Checked);
        m_stub.clearRequests();
        env.viewer->onUploadWorkouts();

        if (refused) {
            QTRY_VERIFY_WITH_TIMEOUT(env.viewer->uploadErrorsMessageBox(), 20000);
            QMessageBox* box = env.viewer->uploadErrorsMessageBox();
            QCOMPARE(box->windowTitle(), QStringLiteral("Upload Errors"));
            // Worked escaping: < becomes &lt;, > becomes &gt;, the double quote becomes &quot; and
            // & becomes &amp;, while the single quotes stay as they are.
            QCOMPARE(box->text(), QStringLiteral("<html><body>Ann<br>") +
                                      notOnline->dateTime.toString(Qt::ISODate) + "  " +
                                      notOnline->getWorkDistance() + "m " + notOnline->getWorkTime() +
                                      "<br>Duplicate &lt;b&gt;&quot;x&quot;&lt;/b&gt; &amp; &lt;a "
                                      "href='file:/etc'&gt;co&lt;/a&gt;"
                                      "<br><br></body></html>");
            // The refetch still runs (the wait cursor is its), and the summary box stays away.
            QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::overrideCursor(), 20000);
            QCOMPARE(env.window.ui.labelDataViewerStatus->text(),
                     QStringLiteral("<font color=green>Online. Ann Ready to Upload</font>"));
            QCOMPARE(requestsTo("GET", "/api/users/me/results").size(), 1);
            // No summary box after a refusal, because no workout was uploaded.
            QCOMPARE(env.viewer->statusMessageBox(), nullptr);
        } else {
            // A reply that does not answer each workout is a failure, never "Successfully uploaded".
            QTRY_VERIFY_WITH_TIMEOUT(
                env.window.ui.labelDataViewerStatus->text().startsWith(QLatin1String("<font color=red>")),
                20000);
            QVERIFY(!env.window.ui.labelDataViewerStatus->text().contains(QLatin1String("Successfully")));
            QCOMPARE(env.viewer->uploadErrorsMessageBox(), nullptr);
            // A malformed reply triggers no refetch at all.
            QCOMPARE(requestsTo("GET", "/api/users/me/results").size(), 0);
        }
        // After a refusal the workout must stay not uploaded. The malformed rows leave this flag
        // unchecked.
        QVERIFY(!notOnline->uploaded || !refused);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void nothingTicked()
    {
        m_stub.setRoutes(routes("[]"));
        QVERIFY(earlierSession());
        ViewerEnv env;
        QVERIFY(showSynced(env));
        m_stub.clearRequests();
        env.viewer->onUploadWorkouts();
        QCOMPARE(env.window.ui.labelDataViewerStatus->text(),
                 QStringLiteral("No workouts selected for upload"));
        // The 100 ms wait lets any queued request go out before the log is checked for emptiness.
        QTest::qWait(100);
        QVERIFY(m_stub.requests().isEmpty());
    }

    // A card user whose identifier has no login on this computer (linked elsewhere) is asked to log
    // in; the card keeps the identifier and the window is not told to write the card.
    void userLinkedElsewhereKeepsIdentifier()
    {
        // No earlierSession here, so identifier 777 has no stored login on this computer.
        m_stub.setRoutes(routes("[]"));
        ViewerEnv env;
        env.viewer->sync = true;
        QSignalSpy changed(env.viewer.get(), &WorkoutViewer::onlineRankingIDChanged);
        Quillet* c = card(777u, {splitsWorkout(at(0), 900, 2000)});
        c->staticInfo[0].name = QStringLiteral("Bob");
        env.show(c);
        QTest::qWait(100);

        QCOMPARE(c->staticInfo[0].rankingID, 777u);
        QCOMPARE(env.viewer->rankingIDs()->value("Bob"), 777ul);
        QCOMPARE(changed.count(), 0);
        QVERIFY(env.viewer->needsLogin("Bob"));
        QCOMPARE(env.userItem("Bob")->text(), QStringLiteral("Bob -- Click to Log In"));
        QVERIFY(m_stub.requests().isEmpty());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

        // Its row offers the log in: a click on the label opens the login for Bob.
        const QFontMetrics metrics(WorkoutViewer::userRowFont());
        const QRect rect = env.tree()->visualRect(env.userItem("Bob")->index());
        // Same spot as clickLogin in the login tests: 60 pixels in, at the row's vertical centre.
        QTest::mouseClick(env.tree()->viewport(), Qt::LeftButton, {}, QPoint(60, rect.center().y()));
        // The test's viewer rejects the login it records, so identifier 777 and the spy stay as
        // they were.
        QCOMPARE(env.viewer->calls, QStringList{"login:Bob:1"});
        // Closing the validation without an identifier changes nothing.
        QCOMPARE(c->staticInfo[0].rankingID, 777u);
        QCOMPARE(changed.count(), 0);
    }

    // An upload pressed while a sync is matching (it lets events run) waits for the sync to end,
    // and the received workouts become the viewer's.
    void uploadDuringSyncWaits()
    {
        ViewerEnv env;
        // The card's first workout matches one of the received workouts (start 0, 900 and 2000).
        // Neither of the other two matches.
        Quillet* c = card(4321, {splitsWorkout(at(0), 900, 2000), splitsWorkout(at(5), 100, 200)});
        c->staticInfo[0].name = QStringLiteral("Ann");
        env.show(c);
        WorkoutList received{splitsWorkout(at(0), 900, 2000), splitsWorkout(at(9), 1, 2)};
        bool busyInside = false;
        QString labelInside;
        // A zero-delay timer fires only once events run, so it lands while workoutsReceived is
        // matching. busyInside and labelInside record the state at that moment.
        QTimer::singleShot(0, env.viewer.get(), [&] {
            busyInside = env.viewer->isBusy();
            env.viewer->onUploadWorkouts();
            labelInside = env.window.ui.labelDataViewerStatus->text();
        });
        QString onlineName = QStringLiteral("ann");
        env.viewer->workoutsReceived(4321, onlineName, received);
        // The received list is taken by reference and emptied: the viewer takes over the workouts.
        QVERIFY(received.isEmpty());
        QVERIFY(busyInside);
        QVERIFY2(labelInside.startsWith(QLatin1String("<font color=green>Synchronizing")),
                 qPrintable(labelInside));
        QVERIFY(c->userWorkouts[0].workouts.first()->uploaded);
        // The upload deferred during the sync runs afterwards and finds nothing ticked.
        QTRY_COMPARE(env.window.ui.labelDataViewerStatus->text(),
                     QStringLiteral("No workouts selected for upload"));
    }

    // A results page the service answers but that cannot be read is a bad reply of the logbook
    // server, with whom to contact, and not a failed login: the user stays signed in, nothing is
    // marked online, and the local logbook is left as it was.
    void malformedResultsPageIsABadReply_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("not JSON") << QByteArray("<html><body>Maintenance</body></html>");
        QTest::newRow("data of the wrong type") << QByteArray(R"({"data":{"id":9001}})");
    }

    void malformedResultsPageIsABadReply()
    {
        QFETCH(QByteArray, page);
        QList<NetStubRoute> served = routes("[]");
        // Replaces only the results route and keeps token, identity and bulk as they are.
        served[2] = NetStubRoute::json("GET", "/api/users/me/results", page);
        m_stub.setRoutes(served);
        QVERIFY(earlierSession());
        ViewerEnv env;
        logbookStoreJSON store(nullptr, QCoreApplication::organizationName(),
                               QCoreApplication::applicationName());
        QFile logbook(store.filePath());
        // Snapshot of the local logbook. A file that does not exist yet counts as empty.
        const QByteArray before = logbook.open(QIODevice::ReadOnly) ? logbook.readAll() : QByteArray();
        logbook.close();

        env.viewer->sync = true;
        Quillet* c = annCardOnline();
        env.cards.append(c);
        env.viewer->setData(c, &store, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(
            env.window.ui.labelDataViewerStatus->text().startsWith(QLatin1String("<font color=red>")), 20000);
        const QString label = env.window.ui.labelDataViewerStatus->text();
        QVERIFY2(label.startsWith(QLatin1String("<font color=red>Error in Logbook Server message response<br>"
                                                "Please contact ")),
                 qPrintable(label));
        QVERIFY2(label.endsWith(QLatin1String(" (Err 401) </font>")), qPrintable(label));
        QVERIFY(!label.contains(QLatin1String("Failed Login")));
        QCOMPARE(requestsTo("GET", "/api/users/me/results").size(), 1);
        // The client still treats Ann as signed in, so the bad page was not taken as a failed
        // login.
        QVERIFY(env.viewer->onlineClient()->isUserAuthenticated(kAnn));
        QVERIFY(!env.userItem("Ann")->text().contains(QLatin1String("Log In")));
        for (QuilletWorkout* w : {byId, byTotals, notOnline})
            QVERIFY(!w->uploaded);
        // Either the file opens, or it was empty before. An unopened file reads as empty, which
        // still matches.
        QVERIFY(logbook.open(QIODevice::ReadOnly) || before.isEmpty());
        QCOMPARE(logbook.readAll(), before);
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::overrideCursor(), nullptr, 5000);
    }

    void errorLabels_data()
    {
        // Codes 1, 2 and 4 get the Server Error prefix and the timeout hint, 3 gets No Connection
        // and the internet hint, and 204 and 302 get Failed Login. Rows with an empty body expect
        // the support-mail text built in errorLabels.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("body");
        const QString timedOut = "<br>Connection may have timed out.  Try again.";
        QTest::newRow("1 refused") << 1 << "Server Error:Unable to Connect to Host" + timedOut;
        QTest::newRow("2 closed") << 2 << "Server Error:Unable to Connect to Host" + timedOut;
        QTest::newRow("4 timeout") << 4 << "Server Error:Unable to Connect to Host" + timedOut;
        QTest::newRow("3 host not found")
            << 3
            << QStringLiteral("No Connection:Unable to Connect to Host<br>Check your internet connection.");
        QTest::newRow("204 authentication")
            << 204 << QStringLiteral("Failed Login:Unable to Connect to Host");
        QTest::newRow("302 invalid operation")
            << 302 << QStringLiteral("Failed Login:Unable to Connect to Host");
        QTest::newRow("0") << 0 << QString();
        QTest::newRow("401") << 401 << QString();
        QTest::newRow("399 protocol failure") << 399 << QString();
        QTest::newRow("206") << 206 << QString();
    }

    void errorLabels()
    {
        QFETCH(int, code);
        QFETCH(QString, body);
        ViewerEnv env;
        env.viewer->logBookServerError(QNetworkReply::NetworkError(code),
                                       QStringLiteral("Unable to Connect to Host"));
        const QString label = env.window.ui.labelDataViewerStatus->text();
        if (body.isEmpty()) {
            // The expected fallback wraps the message in a support mail link. The message is
            // percent-encoded into the body query, and the & between query items is written as
            // &amp;.
            body = QStringLiteral(
                "Unable to Connect to Host<br>Please contact <A HREF=\"mailto:support@velmarix.com"
                "?subject=Logbook%20Server%20Error&amp;body=Error%20Message:Unable%20to%20Connect"
                "%20to%20Host\">Velmarix</A> for support.");
        }
        QCOMPARE(label, QStringLiteral("<font color=red>%1 (Err %2) </font>").arg(body).arg(code));
    }

    // Text from the service is shown as text, and the mail link carries it whole, percent-encoded;
    // links of other schemes never open.
    void errorTextIsEscapedAndLinkChecked()
    {
        ViewerEnv env;
        const QString hostile = QStringLiteral("x\"><A HREF=\"file:/etc/passwd\">y</A> & 100%");
        env.viewer->logBookServerError(QNetworkReply::UnknownServerError, hostile);
        const QString label = env.window.ui.labelDataViewerStatus->text();
        // The hostile text must not close the attribute and open its own file link.
        QVERIFY(!label.contains(QLatin1String("file:/etc/passwd\">")));
        const QRegularExpression href(QStringLiteral("HREF=\"([^\"]*)\""));
        const QRegularExpressionMatchIterator all = href.globalMatch(label);
        QStringList links;
        // &amp; is turned back into & so that QUrl and QUrlQuery parse the link as the browser
        // would.
        for (auto it = all; it.hasNext();)
            links << it.next().captured(1).replace(QLatin1String("&amp;"), QLatin1String("&"));
        QCOMPARE(links.size(), 1);
        const QUrl url(links.first());
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        // The mail body, decoded, must hold the whole hostile text, quotes and percent sign
        // included.
        QCOMPARE(QUrlQuery(url).queryItemValue("body", QUrl::FullyDecoded), "Error Message:" + hostile);

        LinkCatcher catcher;
        QStringList& opened = catcher.opened;
        // Routes all five schemes to the catcher, so every open attempt is recorded and none
        // reaches a real handler.
        for (const char* scheme : {"mailto", "http", "https", "file", "zurevid"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
        emit env.window.ui.labelDataViewerStatus->linkActivated(links.first());
        emit env.window.ui.labelDataViewerStatus->linkActivated(QStringLiteral("file:/etc/passwd"));
        emit env.window.ui.labelDataViewerStatus->linkActivated(QStringLiteral("zurevid:run"));
        env.viewer->onOnlineLog();
        // Two opens: the mail link from the label and the logbook site from onOnlineLog. The file
        // and custom-scheme links must not open.
        QCOMPARE(opened.size(), 2);
        QVERIFY(opened.at(0).startsWith(QLatin1String("mailto:")));
        QCOMPARE(opened.at(1), QStringLiteral("https://log.velmarix.com"));
        // Unregisters the handlers so the catcher, destroyed at the end of this test, is not left
        // registered.
        for (const char* scheme : {"mailto", "http", "https", "file", "zurevid"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
};

QTEST_MAIN(TestViewerOnline)
#include "tst_vieweronline.moc"
