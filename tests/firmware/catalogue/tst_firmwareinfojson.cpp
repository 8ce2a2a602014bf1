/*
 * Exercises the firmware web API client against a local HTTPS server (NetStub). For each operation
 * it checks the one request sent (method, path, headers and body), then serves canned answers and
 * checks how they become version records, access types and utility versions, and which done
 * signals fire with what success flag. initTestCase starts the server once and installs its
 * certificate authority as the process-wide default SSL configuration. init writes the API base
 * URL and password into settings and clears the server's request log before each test. Several
 * tests first load a good answer, so that a failing second answer can be shown to leave the
 * earlier results in place.
 */
#include "../../sim/logcapture.h"
#include "firmwareaccounts.h"
#include "firmwareinfojson.h"
#include "firmwaresite.h"
#include "netstub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>

// The firmware web API client against the HTTPS stand-in: the exact requests, every answer
// of the API parsed into records, and credentials kept to their own host.
class TestFirmwareInfoJSON : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void requests_data();
    void requests();
    void firmwareList_data();
    void firmwareList();
    void recordFields();
    void passwordCheck_data();
    void passwordCheck();
    void utilityInfo_data();
    void utilityInfo();
    void onlyTheLatestListIsRead();
    void statusFromString_data();
    void statusFromString();
    void challengeIsAnsweredOnceForTheApiHostOnly();
    void redirectToAnotherHostIsNotFollowed();
    void untrustedCertificateIsRefused();
    void secretsNeverReachTheLog();

private:
    // Returns at once if the signal has already fired. QSignalSpy::wait only counts new emissions,
    // so it would otherwise time out on a signal emitted before the wait began.
    bool waitFor(QSignalSpy& spy);
    NetStub m_stub;
    // The default SSL configuration as it was before the test authority was installed.
    // untrustedCertificateIsRefused puts it back to force a handshake with an unknown authority.
    QSslConfiguration m_systemDefault;
};

namespace {

// init writes this password into settings, and the tests expect it inside the Basic header.
const char* const Password = "s3cr3t-Pa55";

QByteArray json(const char* text)
{
    return QByteArray(text);
}

QByteArray expectedBasic()
{
    // HTTP Basic credentials are the base64 of "user:password", here with a fixed user name. The
    // tests later use mid(6) to strip the "Basic " prefix.
    return "Basic " + QByteArray("velmarixfirmware:").append(Password).toBase64();
}

// Three entries, two of them for one monitor written in two letter cases, two files each.
const char* const ThreeEntries = R"({"data": [
  {"monitor": "Kelm5", "version": 32.015, "major_version": 32, "minor_version": 15, "status": "Public",
   "files": [{"name": "kelm5_032.015.7z"}, {"name": "kelm5_032.015_secure.7z"}]},
  {"monitor": "kelm4", "version": 7.0, "major_version": 7, "minor_version": 0, "status": "Beta",
   "files": [{"name": "kelm4_007.000.7z"}, {"name": "kelm4_007.000_secure.7z"}]},
  {"monitor": "KELM5", "version": 31.0, "major_version": 31, "minor_version": 0, "status": "Public",
   "files": [{"name": "kelm5_031.000.7z"}, {"name": "kelm5_031.000_secure.7z"}]}]})";

// The entry's status doubles as its file name, so the names in the resulting records show which
// entries passed the optional filter.
QString entry(const char* status, bool optional)
{
    return QString(R"({"monitor": "kelm5", "status": "%1", "optional": %2, "files": [{"name": "%1.7z"}]})")
        .arg(status, optional ? "true" : "false");
}

} // namespace

void TestFirmwareInfoJSON::initTestCase()
{
    // Registering the type lets QSignalSpy store QNetworkReply* arguments, which the tests read
    // back with value<QNetworkReply*>().
    qRegisterMetaType<QNetworkReply*>();
    QString error;
    QVERIFY2(m_stub.start(&error), qPrintable(error));
    // The client builds its own requests, so the test authority goes into the default.
    m_systemDefault = QSslConfiguration::defaultConfiguration();
    // The client builds its own requests, so only the process-wide default can make it accept the
    // server's certificate.
    QSslConfiguration::setDefaultConfiguration(m_stub.sslConfiguration());
}

void TestFirmwareInfoJSON::init()
{
    QSettings s("Velmarix", "Zurevid");
    // The base URL ends in /api/, which is why every logged target begins with /api/.
    s.setValue(FirmwareAccounts::ApiBaseUrlKey, m_stub.url("/api/").toString());
    s.setValue(FirmwareAccounts::ApiPasswordKey, Password);
    // Each test starts with an empty request log, and the request counts in the tests depend on
    // this.
    m_stub.clearRequests();
}

bool TestFirmwareInfoJSON::waitFor(QSignalSpy& spy)
{
    return !spy.isEmpty() || spy.wait(10000);
}

void TestFirmwareInfoJSON::requests_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("account");
    QTest::addColumn<QByteArray>("body");

    // In each row, account means the Basic header must be sent with the first request; body is the
    // exact JSON expected, empty for GETs.
    QTest::newRow("utility") << "utility"
                             << "GET"
                             << "/api/velmarix-utility" << true << QByteArray();
    QTest::newRow("latest") << "latest"
                            << "GET"
                            << "/api/firmware/latest?client=utility-mac" << true << QByteArray();
    QTest::newRow("optional") << "optional"
                              << "GET"
                              << "/api/firmware/latest/optional" << true << QByteArray();
    // The check sends the password as a JSON body, with its quotes escaped, and no Authorization
    // header up front.
    QTest::newRow("check") << "check"
                           << "POST"
                           << "/api/firmware/check" << false
                           << QByteArray(R"({"password":"open \"sesame\""})");
}

void TestFirmwareInfoJSON::requests()
{
    QFETCH(QString, operation);
    QFETCH(QString, method);
    QFETCH(QString, target);
    QFETCH(bool, account);
    QFETCH(QByteArray, body);

    // One route with an empty method and path serves every operation in this table.
    NetStubRoute any = NetStubRoute::json("", "", "{}");
    // For account operations the route demands the exact Basic header; the check gets an empty
    // requirement.
    any.requireAuthorization = account ? expectedBasic() : QByteArray();
    m_stub.setRoutes({any});
    FirmwareInfoJSON client;
    QNetworkReply* reply = nullptr;
    if (operation == "utility")
        reply = client.getUtilityInfo();
    else if (operation == "latest")
        reply = client.getFirmwareInfo();
    else if (operation == "optional")
        reply = client.getOptionalFirmwareInfo();
    else
        reply = client.checkFirmwareAccess("open \"sesame\"");
    QVERIFY(reply);
    // This waits on the reply itself, not a client signal, because only the request matters here,
    // not how the answer is parsed.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));

    const QList<NetStubRequest> log = m_stub.requests();
    // Exactly one request per operation: no retry and no challenge round trip.
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].method, method);
    QCOMPARE(log[0].target, target);
    // Content-Type is application/json even on GET requests.
    QCOMPARE(log[0].header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(log[0].header("Authorization"), account ? expectedBasic() : QByteArray());
    QCOMPARE(log[0].body, body);
}

void TestFirmwareInfoJSON::firmwareList_data()
{
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("names"); // the records, in reply order

    // Each file becomes one record, ordered by entry and then by file within the entry.
    const QStringList six{"kelm5_032.015.7z",        "kelm5_032.015_secure.7z", "kelm4_007.000.7z",
                          "kelm4_007.000_secure.7z", "kelm5_031.000.7z",        "kelm5_031.000_secure.7z"};
    QTest::newRow("three entries, two files each")
        << QStringList() << json(ThreeEntries) << 200 << true << "ok" << six;
    // Four malformed entries yield a single record with an empty name; this still counts as
    // success.
    QTest::newRow("files missing or not an array")
        << QStringList() << json(R"({"data": [{"monitor": "a"}, {"monitor": "b", "files": {"name": "x"}}, 5,
                   {"monitor": "c", "files": [7]}]})")
        << 200 << true << "ok" << QStringList{""};

    // Four entries are marked optional and differ in the case of their status; Developer is not
    // optional.
    const QString gated = "{\"data\": [" + entry("Internal", true) + "," + entry("public", true) + "," +
                          entry("Public", true) + "," + entry("beta", true) + "," +
                          entry("Developer", false) + "]}";
    // The granted type "internal" admits the "Internal" entry despite the different case.
    // Non-optional entries are always kept.
    QTest::newRow("optional: status named in the types")
        << QStringList{"internal"} << gated.toUtf8() << 200 << true << "ok"
        << QStringList{"Internal.7z", "Developer.7z"};
    // With "optional" granted, only the lowercase "public" and "beta" entries get in; "Public" and
    // "Internal" stay out.
    QTest::newRow("optional: \"optional\" admits exactly public and beta")
        << QStringList{"optional"} << gated.toUtf8() << 200 << true << "ok"
        << QStringList{"public.7z", "beta.7z", "Developer.7z"};
    // With no granted types, only the non-optional entry remains.
    QTest::newRow("optional: no types, no optional entries")
        << QStringList() << gated.toUtf8() << 200 << true << "ok" << QStringList{"Developer.7z"};

    const QString notJson = "Request for firmware info failed. Data returned is not JSON";
    const QString notArray = "Request for firmware info failed. Data returned is not an array";
    // A top-level array is reported as not JSON, the same as a parse failure or an empty body.
    QTest::newRow("body is an array") << QStringList() << json("[1, 2]") << 200 << false << notJson << six;
    QTest::newRow("malformed JSON") << QStringList() << json(R"({"data": [)") << 200 << false << notJson
                                    << six;
    QTest::newRow("empty body") << QStringList() << QByteArray() << 200 << false << notJson << six;
    QTest::newRow("data not an array")
        << QStringList() << json(R"({"data": {}})") << 200 << false << notArray << six;
    // An empty message means the text is not checked; the six records from the first load must
    // survive.
    QTest::newRow("server error") << QStringList() << json("{}") << 500 << false << "" << six;
}

void TestFirmwareInfoJSON::firmwareList()
{
    QFETCH(QStringList, types);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(QStringList, names);

    FirmwareInfoJSON client;
    // A first, good list: a failing reply must leave it in place.
    m_stub.setRoutes({NetStubRoute::json("GET", "/api/firmware/latest", ThreeEntries)});
    QSignalSpy done(&client, &FirmwareInfoJSON::firmwareInfoReqDone);
    client.getFirmwareInfo();
    QVERIFY(waitFor(done));
    QCOMPARE(client.firmwareVersions().size(), 6);
    done.clear();

    // When the row grants types, a password check runs first so the optional fetch is filtered by
    // those types.
    if (!types.isEmpty()) {
        QJsonObject answer{{"types", QJsonArray::fromStringList(types)}};
        m_stub.setRoutes({NetStubRoute::json("POST", "/api/firmware/check", QJsonDocument(answer).toJson())});
        QSignalSpy checked(&client, &FirmwareInfoJSON::firmwarePasswordCheckDone);
        client.checkFirmwareAccess("pw");
        QVERIFY(waitFor(checked));
        QCOMPARE(client.firmwareTypes(), types);
    }

    m_stub.setRoutes({NetStubRoute::json("GET", "/api/firmware/latest/optional", body, status)});
    // webVersions fires only on success.
    QSignalSpy web(&client, &FirmwareInfoJSON::webVersions);
    client.getOptionalFirmwareInfo();
    QVERIFY(waitFor(done));
    QCOMPARE(done.size(), 1);
    // The done signal's arguments are the reply, the success flag and a message.
    QCOMPARE(done[0][1].toBool(), ok);
    if (!message.isEmpty())
        QCOMPARE(done[0][2].toString(), message);
    QCOMPARE(web.size(), ok ? 1 : 0);

    QStringList got;
    for (const Kelm_FILE_VERSION* r : client.firmwareVersions())
        got << r->name;
    QCOMPARE(got, names);
    int grouped = 0;
    // Every record must land in a group keyed by its monitor name, lowercased; the group sizes add
    // up to the record count.
    for (const auto& group : client.firmwareVersionMap()) {
        grouped += group.size();
        for (const Kelm_FILE_VERSION* r : group)
            QCOMPARE(r->monitor, r->monitor.toLower());
    }
    QCOMPARE(grouped, names.size());
    // "Kelm5" and "KELM5" merge into one key with four records. Entry order is kept, so the third
    // record in the group is the first file of the 31.000 entry.
    if (QByteArray(QTest::currentDataTag()) == "three entries, two files each") {
        QCOMPARE(client.firmwareVersionMap().keys(), QStringList({"kelm4", "kelm5"}));
        QCOMPARE(client.firmwareVersionMap().value("kelm5").size(), 4);
        QCOMPARE(client.firmwareVersionMap().value("kelm5").at(2)->name, QString("kelm5_031.000.7z"));
    }
}

void TestFirmwareInfoJSON::recordFields()
{
    // The answer yields four records: two from the first entry's files, then one each from the
    // kelm3 and kelm4 entries.
    m_stub.setRoutes({NetStubRoute::json("GET", "/api/firmware/latest", R"({"data": [
      {"monitor": "Kelm5v3", "version": 32.015, "major_version": 32, "minor_version": 15, "machine": "Rower",
       "status": "downgrade", "optional": false, "description": "d", "short_description": "s",
       "new_features": "n", "bug_fixes": "b", "known_issues": "k", "internal_notes": "i",
       "files": [{"name": "kelm5v3_032.015.7z", "path": "/files/kelm5v3_032.015.7z", "uploaded": "2024-02-29",
                  "default": true, "languages": [{"a": "English"}, {"b": "French", "c": "German"}, "Dutch", 4]},
                 {"name": "x.7z", "uploaded": "2024-13-01", "languages": ["English"]}]},
      {"monitor": "kelm3", "version": 5, "major_version": 5, "minor_version": 0.5, "files": [{"uploaded": "29.02.2024"}]},
      {"monitor": "kelm4", "version": 7, "major_version": 7, "files": [{}]}]})")});
    FirmwareInfoJSON client;
    QSignalSpy done(&client, &FirmwareInfoJSON::firmwareInfoReqDone);
    client.getFirmwareInfo();
    QVERIFY(waitFor(done));
    const auto& r = client.firmwareVersions();
    QCOMPARE(r.size(), 4);
    // The monitor name is lowercased.
    QCOMPARE(r[0]->monitor, QString("kelm5v3"));
    QCOMPARE(r[0]->version, 32.015f);
    QCOMPARE(r[0]->major_version, 32.0f);
    QCOMPARE(r[0]->minor_version, 15.0f);
    // In each record here, beta follows a nonzero minor version: 15 and 0.5 give beta, a missing
    // minor does not.
    QVERIFY(r[0]->beta);
    // The lowercase "downgrade" maps to its status code, matching the case-insensitive rows of
    // statusFromString.
    QCOMPARE(r[0]->status, int(Kelm_FILE_VERSION::StatusDowngrade));
    QCOMPARE(r[0]->machine, QString("Rower"));
    QCOMPARE(QStringList({r[0]->description, r[0]->short_description, r[0]->new_features, r[0]->bug_fixes,
                          r[0]->known_issues, r[0]->internal_notes}),
             QStringList({"d", "s", "n", "b", "k", "i"}));
    QCOMPARE(r[0]->path, QString("/files/kelm5v3_032.015.7z"));
    QCOMPARE(r[0]->uploaded, QDate(2024, 2, 29));
    QVERIFY(r[0]->default_);
    // Each value of a language object is taken whatever its key; plain strings and numbers in the
    // array add nothing.
    QCOMPARE(r[0]->languages, QStringList({"English", "French", "German"}));
    QVERIFY(!r[1]->uploaded.isValid()); // month 13
    QVERIFY(r[1]->languages.isEmpty()); // plain texts name no language
    QVERIFY(!r[1]->default_);
    QVERIFY(r[2]->beta); // minor 0.5
    QVERIFY(!r[2]->uploaded.isValid());
    // Fields missing from the entry fall back to zero or false.
    QCOMPARE(r[3]->minor_version, 0.0f); // missing minor
    QVERIFY(!r[3]->beta);
    QCOMPARE(r[3]->status, 0);
    QVERIFY(!r[3]->app_file);
    QCOMPARE(r[3]->loader_version, 0.0f);
}

void TestFirmwareInfoJSON::passwordCheck_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("types");

    // The types granted by the first check, which every failing row must leave in place.
    const QStringList earlier{"beta"};
    QTest::newRow("texts and a number") << json(R"({"types": ["internal", 1, "developer"]})") << 200 << true
                                        << QStringList{"internal", "developer"};
    // An empty array replaces the earlier types, and this still counts as success.
    QTest::newRow("empty types") << json(R"({"types": []})") << 200 << true << QStringList();
    QTest::newRow("not JSON") << json("<html>") << 200 << false << earlier;
    QTest::newRow("types not an array") << json(R"({"types": "internal"})") << 200 << false << earlier;
    QTest::newRow("refused") << json("{}") << 403 << false << earlier;
}

void TestFirmwareInfoJSON::passwordCheck()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, ok);
    QFETCH(QStringList, types);

    FirmwareInfoJSON client;
    // The first check grants "beta", so the rows have earlier types to keep or replace.
    m_stub.setRoutes({NetStubRoute::json("POST", "/api/firmware/check", R"({"types": ["beta"]})")});
    QSignalSpy checked(&client, &FirmwareInfoJSON::firmwarePasswordCheckDone);
    client.checkFirmwareAccess("first");
    QVERIFY(waitFor(checked));
    checked.clear();

    m_stub.setRoutes({NetStubRoute::json("POST", "/api/firmware/check", body, status)});
    QNetworkReply* reply = client.checkFirmwareAccess("second");
    QVERIFY(waitFor(checked));
    // The signal carries the same reply that checkFirmwareAccess returned.
    QVERIFY(checked[0][0].value<QNetworkReply*>() == reply);
    QCOMPARE(checked[0][1].toBool(), ok);
    if (ok)
        QCOMPARE(checked[0][2].toString(), QString("ok"));
    QCOMPARE(client.firmwareTypes(), types);
}

void TestFirmwareInfoJSON::utilityInfo_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("records");

    // The second entry has a numeric version and a date that is not ISO, so both fields come out
    // empty or invalid, yet it still makes a record.
    QTest::newRow("two versions") << json(R"({"data": [
        {"version": "7.15.0", "description": "New", "extra": "x", "release_date": "2025-01-31", "status": "Public",
         "files": {"osx": "https://h/a.dmg", "windows": "https://h/a.exe"}},
        {"version": 7, "release_date": "31/01/2025"}]})")
                                  << 200 << true << 2;
    // An answer the check cannot read is reported as a failed check.
    QTest::newRow("not JSON") << json("oops") << 200 << false << 1;
    QTest::newRow("data not an array") << json(R"({"data": 1})") << 200 << false << 1;
    QTest::newRow("server error") << json("{}") << 502 << false << 1;
}

void TestFirmwareInfoJSON::utilityInfo()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, ok);
    QFETCH(int, records);

    FirmwareInfoJSON client;
    QSignalSpy done(&client, &FirmwareInfoJSON::utilityInfoReqDone);
    // qxuVersionDownloadDone fires once per fetch and carries the same success flag as
    // utilityInfoReqDone.
    QSignalSpy version(&client, &FirmwareInfoJSON::qxuVersionDownloadDone);
    m_stub.setRoutes({NetStubRoute::json("GET", "/api/velmarix-utility", R"({"data": [{"version": "1"}]})")});
    client.getUtilityInfo();
    QVERIFY(waitFor(done));
    done.clear();
    version.clear();

    m_stub.setRoutes({NetStubRoute::json("GET", "/api/velmarix-utility", body, status)});
    client.getUtilityInfo();
    QVERIFY(waitFor(done));
    QCOMPARE(done[0][1].toBool(), ok);
    QCOMPARE(version.size(), 1);
    QCOMPARE(version[0][0].toBool(), ok);
    QCOMPARE(client.utilityVersions().size(), records);
    if (records == 2) {
        const UTILITY_VERSION* v = client.utilityVersions().at(0);
        QCOMPARE(v->version, QString("7.15.0"));
        QCOMPARE(v->description, QString("New"));
        QCOMPARE(v->extra, QString("x"));
        QCOMPARE(v->release_date, QDate(2025, 1, 31));
        QCOMPARE(v->status, QString("Public"));
        QCOMPARE(v->osx, QString("https://h/a.dmg"));
        QCOMPARE(v->windows, QString("https://h/a.exe"));
        QCOMPARE(client.utilityVersions().at(1)->version, QString()); // a number is not a text
        QVERIFY(!client.utilityVersions().at(1)->release_date.isValid());
    }
}

void TestFirmwareInfoJSON::onlyTheLatestListIsRead()
{
    NetStubRoute slow = NetStubRoute::json("GET", "/api/firmware/latest", R"({"data": [
        {"monitor": "old", "files": [{"name": "old.7z"}]}]})");
    // The slow route answers only one request, 400 ms late; later requests fall through to the
    // fast route.
    slow.delayMs = 400;
    slow.times = 1;
    NetStubRoute fast = NetStubRoute::json("GET", "/api/firmware/latest", R"({"data": [
        {"monitor": "new", "files": [{"name": "new.7z"}]}]})");
    m_stub.setRoutes({slow, fast});

    FirmwareInfoJSON client;
    QSignalSpy done(&client, &FirmwareInfoJSON::firmwareInfoReqDone);
    QNetworkReply* first = client.getFirmwareInfo();
    // Waiting until the server holds the first request ensures that request is the one the slow
    // route takes.
    QVERIFY(m_stub.waitForRequests(1));
    QSignalSpy firstFinished(first, &QNetworkReply::finished);
    QNetworkReply* second = client.getFirmwareInfo();
    QVERIFY(waitFor(done));
    // The late first reply is allowed to finish, and the short wait gives any handling of it time
    // to emit.
    QVERIFY(!firstFinished.isEmpty() || firstFinished.wait(5000));
    QTest::qWait(50);
    // Only the second reply produces a done signal; the first reply's late answer never replaces
    // the list.
    QCOMPARE(done.size(), 1);
    QVERIFY(done[0][0].value<QNetworkReply*>() == second);
    QCOMPARE(client.firmwareVersions().size(), 1);
    QCOMPARE(client.firmwareVersions().at(0)->name, QString("new.7z"));
}

void TestFirmwareInfoJSON::statusFromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    // Matching ignores case; "Release" and the empty string map to 0.
    QTest::newRow("Public") << "Public" << 1;
    QTest::newRow("pUBLIC") << "pUBLIC" << 1;
    QTest::newRow("beta") << "beta" << 2;
    QTest::newRow("Internal") << "Internal" << 3;
    QTest::newRow("developer") << "developer" << 4;
    QTest::newRow("DOWNGRADE") << "DOWNGRADE" << 5;
    QTest::newRow("Release") << "Release" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestFirmwareInfoJSON::statusFromString()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QCOMPARE(FirmwareInfoJSON::getFirmwareStatusFromString(text), code);
}

void TestFirmwareInfoJSON::challengeIsAnsweredOnceForTheApiHostOnly()
{
    // The check carries no account until the API asks for one.
    m_stub.setRoutes({FirmwareSite::passwordCheck({"beta"}, expectedBasic())});
    FirmwareInfoJSON client;
    QSignalSpy checked(&client, &FirmwareInfoJSON::firmwarePasswordCheckDone);
    client.checkFirmwareAccess("pw");
    QVERIFY(waitFor(checked));
    QVERIFY(checked[0][1].toBool());
    QList<NetStubRequest> log = m_stub.requests();
    QCOMPARE(log.size(), 2);
    QVERIFY(!log[0].hasHeader("Authorization"));
    QCOMPARE(log[1].header("Authorization"), expectedBasic());

    // A refused account is not offered a second time: the check fails.
    m_stub.setRoutes(
        {FirmwareSite::passwordCheck({"beta"}, FirmwareSite::basic("velmarixfirmware", "other"))});
    m_stub.clearRequests();
    checked.clear();
    // A new client starts with no credential already offered, so the challenge starts over.
    FirmwareInfoJSON fresh;
    QSignalSpy refused(&fresh, &FirmwareInfoJSON::firmwarePasswordCheckDone);
    fresh.checkFirmwareAccess("pw");
    QVERIFY(waitFor(refused));
    QVERIFY(!refused[0][1].toBool());
    // Two requests: one unauthenticated and one with the account, and no third attempt.
    QCOMPARE(m_stub.requests().size(), 2);
}

void TestFirmwareInfoJSON::redirectToAnotherHostIsNotFollowed()
{
    NetStub other;
    QVERIFY(other.start());
    other.setRoutes({NetStubRoute::json("", "", "{}")});
    // Trusting both servers' authorities means a failure can only come from the refused redirect,
    // not from a failed handshake with the other host.
    QSslConfiguration both = m_stub.sslConfiguration();
    both.addCaCertificates(other.caCertificates());
    QSslConfiguration::setDefaultConfiguration(both);

    NetStubRoute redirect;
    redirect.path = "/api/firmware/latest";
    redirect.status = 302;
    redirect.headers.append(
        qMakePair(QByteArray("Location"), other.url("/api/firmware/latest?client=utility-mac").toEncoded()));
    m_stub.setRoutes({redirect});

    FirmwareInfoJSON client;
    QSignalSpy done(&client, &FirmwareInfoJSON::firmwareInfoReqDone);
    client.getFirmwareInfo();
    QVERIFY(waitFor(done));
    // The default is restored before the assertions, so a failed QVERIFY cannot leave the combined
    // configuration in place for later tests.
    QSslConfiguration::setDefaultConfiguration(m_stub.sslConfiguration());
    QVERIFY(!done[0][1].toBool());
    // The other server never received a request.
    QCOMPARE(other.requests().size(), 0);
}

void TestFirmwareInfoJSON::untrustedCertificateIsRefused()
{
    // The system default does not include the test authority, so the handshake must fail.
    QSslConfiguration::setDefaultConfiguration(m_systemDefault);
    m_stub.setRoutes({NetStubRoute::json("", "", R"({"data": []})")});
    FirmwareInfoJSON client;
    QSignalSpy done(&client, &FirmwareInfoJSON::firmwareInfoReqDone);
    QNetworkReply* reply = client.getFirmwareInfo();
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(waitFor(done));
    // Restored before asserting, for the same reason as in the redirect test.
    QSslConfiguration::setDefaultConfiguration(m_stub.sslConfiguration());
    QVERIFY(!done[0][1].toBool());
    // With the handshake refused, the server never logs a request.
    QCOMPARE(m_stub.requests().size(), 0);
}

void TestFirmwareInfoJSON::secretsNeverReachTheLog()
{
    const QSharedPointer<LogCapture> capture = LogCapture::start();

    // Every route answers 500, so all three operations fail and write their failure lines.
    m_stub.setRoutes({NetStubRoute::json("", "", "{}", 500)});
    FirmwareInfoJSON client;
    QSignalSpy list(&client, &FirmwareInfoJSON::firmwareInfoReqDone);
    QSignalSpy utility(&client, &FirmwareInfoJSON::utilityInfoReqDone);
    QSignalSpy check(&client, &FirmwareInfoJSON::firmwarePasswordCheckDone);
    client.getUtilityInfo();
    client.getOptionalFirmwareInfo();
    client.checkFirmwareAccess("typed-secret");
    QVERIFY(waitFor(list));
    QVERIFY(waitFor(utility));
    QVERIFY(waitFor(check));

    QVERIFY(capture->stop());
    // The failures did reach the program log, so the check below looked at them.
    const QString log = capture->logLines().join('\n');
    // These lines prove the failures were captured, so the secret search below had real output to
    // scan.
    QVERIFY2(log.contains(",UI-DEBUG, Request for firmware info failed:"), qPrintable(log));
    QVERIFY2(log.contains(",UI-DEBUG, Request for Zurevid version info failed:"), qPrintable(log));
    QVERIFY2(log.contains(",UI-DEBUG, firmware/check password set failed:"), qPrintable(log));
    // Three secrets are searched for: the password from settings, the base64 credential without
    // its "Basic " prefix, and the password passed to the check. An empty result means no captured
    // line contains any of them.
    const QString leak =
        capture->lineWithSecret({Password, QString::fromLatin1(expectedBasic().mid(6)), "typed-secret"});
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

// The client needs an event loop but no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestFirmwareInfoJSON)
#include "tst_firmwareinfojson.moc"
