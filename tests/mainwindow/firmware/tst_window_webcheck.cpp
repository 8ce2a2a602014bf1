// The real window, offscreen, against the HTTPS stand-in as the firmware web API and download site:
// the firmware web check and the local cache, the firmware languages, the program's own version
// check and the optional-firmware password. Catalogue archives are made by 7zz (make_drive_firmware.py).

#include "durations.h"
#include "firmwareinfojson.h"
#include "firmwaresite.h"
#include "firmwarewindowfixture.h"
#include "scriptedprompt.h"
#include "selectlanguagedialog.h"
#include "vxutilitymainwindowform.h"

#include "../../sim/logcapture.h"

#include <QComboBox>
#include <QDirIterator>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace FirmwareWindow;

namespace {

// One record of the firmware list: a monitor's version with one archive in the given languages.
QJsonObject record(const QString& monitor, double version, int minor, const QString& archive,
                   const QStringList& languages = {"English"}, const QString& status = "public",
                   bool optional = false)
{
    // Each language becomes an object keyed by its first two letters in lower case, so "Deutsch"
    // gives {"de": "Deutsch"} and "French" gives {"fr": "French"}. The name is kept whole as the
    // value.
    QJsonArray names;
    for (const QString& l : languages)
        names.append(QJsonObject{{l.left(2).toLower(), l}});
    // The major version is the whole part of the double, so 210 gives 210, and the minor number is
    // passed separately. The record always carries exactly one archive, marked as the default,
    // with the language objects built above.
    return QJsonObject{
        {"monitor", monitor},
        {"version", version},
        {"major_version", int(version)},
        {"minor_version", minor},
        {"status", status},
        {"optional", optional},
        {"description", "notes"},
        {"files", QJsonArray{QJsonObject{{"name", archive}, {"default", true}, {"languages", names}}}}};
}

// One entry of the utility version list. The files object always carries both the osx and linux
// keys, with empty strings unless an installer URL is passed.
QJsonObject utility(const QString& version, const QString& description = "What is new",
                    const QString& osx = {}, const QString& linux = {})
{
    return QJsonObject{{"version", version},
                       {"description", description},
                       {"extra", "extra"},
                       {"files", QJsonObject{{"osx", osx}, {"linux", linux}}}};
}

// Wipes every user-scope value under the organisation and application pair this whole test uses.
// The sync writes the empty store out before the next window is built and reads it.
void clearSettings()
{
    QSettings s(QSettings::UserScope, "Velmarix", "Zurevid");
    s.clear();
    s.sync();
}

// Texts are collected in index order, so comparing the result checks the order of the items as
// well as their content.
QStringList comboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

// Each slot runs with init before it and cleanup after it. prompt, stub and fixtures are made once
// in initTestCase and shared by every test, so init must reset their per-test state.
class TestWindowWebCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void webCheckKeepsTheCatalogueInStep();
    void failuresLeaveTheCatalogueWhole();
    void languages_data();
    void languages();
    void versionCheck_data();
    void versionCheck();
    void optionalFirmware_data();
    void optionalFirmware();
    void passwordNeverInTheSettingsFile();
    void passwordOutlivesTheRunInTheKeyring();
    void cacheFileRoutines();

private:
    // Routes every test starts from: an empty firmware list, no utility versions, reports accepted.
    QList<NetStubRoute> baseRoutes(const QJsonArray& list = {}, const QJsonArray& versions = {}) const;
    // Writes catalogue files (fixture archives by name, or the given bytes).
    void catalogue(VxUtilityMainWindow& w, const QStringList& archives);
    // Counts the recorded requests whose path matches exactly. Tests use the count to prove that a
    // URL was fetched once, not at all, or only by a given step.
    int requestsFor(const QString& path) const;

    // Holds the queued dialog answers and the message boxes the window showed. init empties all
    // three queues so nothing carries over from one test to the next.
    ScriptedPrompt* prompt = nullptr;
    // Started once for the whole run. Each test replaces its routes with setRoutes, and init
    // forgets the requests it recorded.
    NetStub stub;
    // Holds the archives built once in initTestCase. Tests copy them by name into the catalogue or
    // serve them from archive routes.
    QTemporaryDir fixtures;
};

void TestWindowWebCheck::initTestCase()
{
    prompt = new ScriptedPrompt;
    // Scale set before any window exists, for the whole run.
    Durations::setScale(0.05);
    QString error;
    // A stub that fails to start stops the run here, with its error text as the message.
    QVERIFY2(stub.start(&error), qPrintable(error));
    // makeArchives must report one result for each of the three spec strings. Later tests then
    // read these archives from the fixtures folder by file name.
    QCOMPARE(makeArchives(fixtures.path(), {"kelm5:210:0", "kelm5v4:215:0:extra", "kelm5v2:230:5"}).size(),
             3);
}

// Order matters here: the settings are cleared first, then the language list is stored. Storing
// the list first would let the clear remove it, and the language dialog would appear in tests that
// queue no answer for it.
void TestWindowWebCheck::init()
{
    clearSettings();
    useStub(stub);
    // The language list the web offers below, as the window stores it: no language dialog.
    QSettings(QSettings::UserScope, "Velmarix", "Zurevid")
        .setValue("Languages", QStringList{"Default", "English"});
    prompt->messages.clear();
    prompt->answers.clear();
    prompt->dialogs.clear();
    stub.clearRequests();
}

// Removes the firmware cache under the generic data location, so the next window starts with an
// empty catalogue. Its first check runs when the window is constructed.
void TestWindowWebCheck::cleanup()
{
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         "/Velmarix/Zurevid/KelmFirmware")
        .removeRecursively();
}

// Tests replace entries by position: index 0 is the firmware list and index 1 is the utility info.
// Reordering this list would make those replacements hit the wrong route.
QList<NetStubRoute> TestWindowWebCheck::baseRoutes(const QJsonArray& list, const QJsonArray& versions) const
{
    return {FirmwareSite::latestList(list), FirmwareSite::utilityInfo(versions),
            FirmwareSite::downloadAnnouncement(), FirmwareSite::updateReport()};
}

// A name that exists among the fixtures gets that archive's real bytes; any other name gets the
// bytes "other". A failed QVERIFY here only leaves this helper, not the calling test.
void TestWindowWebCheck::catalogue(VxUtilityMainWindow& w, const QStringList& archives)
{
    for (const QString& name : archives) {
        const QString source = fixtures.path() + "/" + name;
        QVERIFY(writeFile(w.kelmUpdate->firmwareFolder + "/" + name,
                          QFile::exists(source) ? readAll(source) : QByteArray("other")));
    }
}

int TestWindowWebCheck::requestsFor(const QString& path) const
{
    int n = 0;
    // The comparison yields a bool, which adds 0 or 1 to the count.
    for (const NetStubRequest& r : stub.requests())
        n += r.path == path;
    return n;
}

// O9: a stale archive goes, a note file stays, the archive the catalogue already holds is not
// fetched, the missing one is fetched once, a name that would leave the folder is refused, and card
// readers are polled again when the chain has ended.
void TestWindowWebCheck::webCheckKeepsTheCatalogueInStep()
{
    // a is both listed by the server and already in the cache, so it must never be fetched. b is
    // listed but not cached, so it must be fetched once.
    const QString a = "kelm5_210.000.7z";
    const QString b = "kelm5v4_215.000.7z";
    // The third record's archive name starts with "../", which would place the file outside the
    // firmware folder.
    QList<NetStubRoute> routes = baseRoutes(
        {record("kelm5", 210, 0, a), record("kelm5v4", 215, 0, b), record("kelm5v2", 230, 0, "../x.7z")});
    // Only b gets an archive route; a and "../x.7z" have none.
    routes << FirmwareSite::archive(b, readAll(fixtures.path() + "/" + b));
    QVERIFY(stub.setRoutes(routes));
    // The catalogue as it stands before the window starts: its first check runs at construction.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           "/Velmarix/Zurevid/KelmFirmware";
    // These files must be written before makeWindow, because the window's first check runs during
    // construction.
    QVERIFY(writeFile(folder + "/" + a, readAll(fixtures.path() + "/" + a)));
    // Not named in the list and shaped like an archive name, so the check is expected to delete
    // it.
    QVERIFY(writeFile(folder + "/kelm5v3_100.000.7z", "stale"));
    // Not an archive, so it is expected to survive with its contents unchanged.
    QVERIFY(writeFile(folder + "/notes.txt", "mine"));

    // Capture starts before the window exists so that log lines from the constructor's check are
    // included. The refused name is looked for in them further down.
    auto capture = LogCapture::start();
    auto w = makeWindow(stub);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/" + b), 20000);
    // The download chain counts as ended only when both the queue is empty and no download is
    // pending. Card-reader polling is checked only after this.
    QTRY_VERIFY_WITH_TIMEOUT(w->firmwareDownloadList.isEmpty() && !w->kelmUpdate->downloadPending, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(w->smartCard.pollTimer->isActive(), 10000);
    QVERIFY(capture->stop());

    QVERIFY(!QFile::exists(folder + "/kelm5v3_100.000.7z"));
    QCOMPARE(readAll(folder + "/notes.txt"), QByteArray("mine"));
    QCOMPARE(readAll(folder + "/" + b), readAll(fixtures.path() + "/" + b));
    QCOMPARE(requestsFor("/files/" + b), 1);
    QCOMPARE(requestsFor("/files/" + a), 0);
    // No request may target the refused name in any form, even after resolving the "../".
    for (const NetStubRequest& r : stub.requests())
        QVERIFY2(!r.target.contains("x.7z"), qPrintable(r.target));
    QVERIFY(capture->lines().join('\n').contains("../x.7z"));
    QVERIFY(prompt->messages.isEmpty());
}

// A list the server cannot give leaves every cached file where it is, also for the background check
// that used to empty the catalogue first; a download answered with 500 takes the note and the
// progress bar down and leaves no partial archive.
void TestWindowWebCheck::failuresLeaveTheCatalogueWhole()
{
    QList<NetStubRoute> routes = baseRoutes();
    // Only the list route answers 500. The utility, announcement and report routes keep their
    // normal answers.
    routes[0] = FirmwareSite::api("GET", "firmware/latest", "{}", {}, 500);
    QVERIFY(stub.setRoutes(routes));
    auto w = makeWindow(stub);
    // The files are written after construction, while the first check may still be waiting for its
    // 500 answer. The file list is checked only after both checks end.
    catalogue(*w, {"kelm5_210.000.7z", "kelm5v3_100.000.7z", "notes.txt"});
    QTRY_VERIFY_WITH_TIMEOUT(requestsFor("/api/firmware/latest") == 1 && !w->kelmUpdate->firmwareCheckPending,
                             10000);
    // The second, background check must also leave the three files in place after its list request
    // fails.
    w->checkKelmFirmwareUpdateInBackground();
    QTRY_VERIFY_WITH_TIMEOUT(requestsFor("/api/firmware/latest") == 2 && !w->kelmUpdate->firmwareCheckPending,
                             10000);
    // entryList sorts by name, so the expected list is alphabetical.
    QCOMPARE(QDir(w->kelmUpdate->firmwareFolder).entryList(QDir::Files),
             (QStringList{"kelm5_210.000.7z", "kelm5v3_100.000.7z", "notes.txt"}));

    // A list that names a missing archive whose download fails.
    const QString a = "kelm5_210.000.7z";
    const QString b = "kelm5v4_215.000.7z";
    // a is still cached and b is missing, so only b is requested. kelm5v3_100.000.7z is not in
    // this list and is expected to go.
    routes = baseRoutes({record("kelm5", 210, 0, a), record("kelm5v4", 215, 0, b)});
    // The archive route for b answers 500 with a text body, so no valid archive can be written.
    NetStubRoute broken = FirmwareSite::archive(b, "server error");
    broken.status = 500;
    routes << broken;
    QVERIFY(stub.setRoutes(routes));
    // The test builds the note itself. It then expects the window to clear this pointer once the
    // failed download ends.
    w->downloadWaitBox = new QMessageBox(QMessageBox::Information, "Firmware Download Active", "wait",
                                         QMessageBox::Ok, w.get());
    w->downloadWaitBox->show();
    w->statusProgressBar->show();
    // The due flag is set by hand before checkForUpdates so that the call runs a full check.
    w->kelmUpdate->firmwareCheckDue = true;
    w->kelmUpdate->checkForUpdates();
    QTRY_VERIFY_WITH_TIMEOUT(!w->downloadWaitBox, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!w->kelmUpdate->downloadPending, 20000);
    QVERIFY(w->statusProgressBar->isHidden());
    // At least one request, not exactly one, so retries of the failed download are allowed.
    QVERIFY(requestsFor("/files/" + b) >= 1);
    // The result is a, notes.txt and nothing of b: the 500 left no partial archive, and the stale
    // kelm5v3 file went because the new list does not name it.
    QCOMPARE(QDir(w->kelmUpdate->firmwareFolder).entryList(QDir::Files), (QStringList{a, "notes.txt"}));
}

// The server's languages fill the settings combo in the specified order; the dialog opens on the
// user's language; an accepted choice is stored, a declined list is not offered again.
void TestWindowWebCheck::languages_data()
{
    QTest::addColumn<QString>("choice"); // empty: the dialog is rejected
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("storedList");

    // The server sends French, English, Deutsch; the combo is expected to show Default, English,
    // Deutsch, French.
    const QStringList offered{"Default", "English", "Deutsch", "French"};
    QTest::newRow("accepted") << "Deutsch"
                              << "Deutsch" << offered;
    // On a rejected dialog the language stays English and no language list is stored.
    QTest::newRow("rejected") << ""
                              << "English" << QStringList();
}

void TestWindowWebCheck::languages()
{
    QFETCH(QString, choice);
    QFETCH(QString, language);
    QFETCH(QStringList, storedList);
    // Removes the list that init stored so that this window does ask with the dialog.
    QSettings(QSettings::UserScope, "Velmarix", "Zurevid").remove("Languages");
    const QStringList server{"French", "English", "Deutsch"};
    // The second record offers only English, which adds nothing to the languages of the first.
    QList<NetStubRoute> routes = baseRoutes({record("kelm5", 210, 0, "kelm5_210.000.7z", server),
                                             record("kelm5v4", 215, 0, "kelm5v4_215.000.7z", {"English"})});
    for (const QString name : {"kelm5_210.000.7z", "kelm5v4_215.000.7z"})
        routes << FirmwareSite::archive(name, readAll(fixtures.path() + "/" + name));
    QVERIFY(stub.setRoutes(routes));
    int shown = 0;
    int openedOn = -1;
    QStringList dialogItems;
    // The cast relies on the only dialog in this test being the language dialog. Each call records
    // the combo's starting index and its items, then picks choice or rejects.
    const auto answer = [&](QDialog* d) {
        auto* dialog = static_cast<selectLanguageDialog*>(d);
        ++shown;
        openedOn = dialog->languageComboBox->currentIndex();
        dialogItems = comboItems(dialog->languageComboBox);
        if (choice.isEmpty())
            return int(QDialog::Rejected);
        dialog->languageComboBox->setCurrentText(choice);
        return int(QDialog::Accepted);
    };
    prompt->dialogs.enqueue(answer);
    // A second answer is queued so that a second showing is answered and counted by shown rather
    // than left waiting. The count of 1 checked later proves it was never used.
    prompt->dialogs.enqueue(answer);

    auto w = makeWindow(stub);
    QTRY_VERIFY_WITH_TIMEOUT(shown == 1, 10000);
    const QStringList offered{"Default", "English", "Deutsch", "French"};
    QCOMPARE(dialogItems, offered);
    // Index 1 is English in the offered order, which is the language init stored as the user's
    // own.
    QCOMPARE(openedOn, 1);
    QCOMPARE(comboItems(w->ui->languageComboBox), offered);
    QTRY_VERIFY_WITH_TIMEOUT(!w->kelmUpdate->firmwareCheckPending, 10000);
    QCOMPARE(w->firmwareLanguage, language);
    QCOMPARE(w->ui->languageComboBox->currentText(), language);

    // The next check (the background one after a change, or one asked for here) asks no more.
    QTRY_VERIFY_WITH_TIMEOUT(!w->kelmUpdate->downloadPending && w->firmwareDownloadList.isEmpty(), 20000);
    // The count is taken only after the first chain's downloads have ended, so a request from that
    // chain cannot be mistaken for the new check.
    const int before = requestsFor("/api/firmware/latest");
    w->checkKelmFirmwareUpdateInBackground();
    QTRY_VERIFY_WITH_TIMEOUT(
        requestsFor("/api/firmware/latest") > before && !w->kelmUpdate->firmwareCheckPending, 10000);
    // Gives a dialog that the new check might open time to show before shown is read.
    QTest::qWait(100);
    QCOMPARE(shown, 1);
    QSettings s(QSettings::UserScope, "Velmarix", "Zurevid");
    QCOMPARE(s.value("Languages").toStringList(), storedList);
    // English is the default when the key is absent, as in the rejected row.
    QCOMPARE(s.value("Default Language", "English").toString(), language);
}

// O6: the published versions against ours (7.14.0); server texts shown as text; the installer link
// only over https on the firmware host.
void TestWindowWebCheck::versionCheck_data()
{
    QTest::addColumn<QJsonArray>("versions");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("status");
    // "-" is the default read back when the key is absent, meaning no version was announced.
    QTest::addColumn<QString>("announced"); // the stored "Latest QXU App Version on Web", or "-"
    QTest::addColumn<QStringList>("boxContains");
    QTest::addColumn<QStringList>("boxLacks");

    const QString upToDate = "<html><body>The Velmarix Zurevid is up to date</body></html>";
    // 7.14 compares equal to our 7.14.0, so nothing is newer. When asked, the up-to-date box
    // appears; in the automatic row no box appears at all.
    QTest::newRow("7.14 equals 7.14.0, asked")
        << QJsonArray{utility("7.14")} << true << 200 << "-" << QStringList{upToDate} << QStringList();
    QTest::newRow("7.14 equals 7.14.0, automatic")
        << QJsonArray{utility("7.14")} << false << 200 << "-" << QStringList() << QStringList();
    QTest::newRow("7.14.1 announced")
        << QJsonArray{utility("7.14.1")} << false << 200 << "7.14.1"
        << QStringList{"There is a new version of the Velmarix Zurevid available."} << QStringList();
    // 7.13 is not newer; 7.20 is the first entry newer than 7.14.0, so it is announced. 7.15,
    // although also newer, is not shown.
    QTest::newRow("first greater wins")
        << QJsonArray{utility("7.13"), utility("7.20", "twenty"), utility("7.15", "fifteen")} << false << 200
        << "7.20" << QStringList{"twenty"} << QStringList{"fifteen"};
    // 7.15 is the first newer entry and wins even though 7.20 comes after it.
    QTest::newRow("older-than-newest first")
        << QJsonArray{utility("7.15", "fifteen"), utility("7.20", "twenty")} << false << 200 << "7.15"
        << QStringList{"fifteen"} << QStringList{"twenty"};
    // A version with no number counts as not newer, so an asked check reports up to date.
    QTest::newRow("no number is never newer")
        << QJsonArray{utility("beta")} << true << 200 << "-" << QStringList{upToDate} << QStringList();
    // A 500 answer shows no box even when asked, and stores neither a date nor a version.
    QTest::newRow("failed request, asked")
        << QJsonArray{utility("9.0")} << true << 500 << "-" << QStringList() << QStringList();
    // The description's markup must arrive escaped, and the raw tag must not appear in the box.
    QTest::newRow("markup shown as text")
        << QJsonArray{utility("8.0", "<b>bold</b><img src=x>")} << false << 200 << "8.0"
        << QStringList{"&lt;b&gt;bold&lt;/b&gt;&lt;img src=x&gt;"} << QStringList{"<b>bold"};
    // A plain-http installer URL still announces 8.0, but the box holds no link and no http URL.
    QTest::newRow("http installer not linked")
        << QJsonArray{utility("8.0", "d", "http://127.0.0.1/VxUtility.dmg")} << false << 200 << "8.0"
        << QStringList{"There is a new version"} << QStringList{"<A HREF", "http://"};
    // The Linux installer URL lies on the stub's own host, under its files path.
    const QString linuxLink = stub.url("/files/VxUtility-8.0.AppImage").toString();
    // The box links the Linux entry under the text "VxUtility Installer" and never names the osx
    // file.
    QTest::newRow("the Linux installer on the firmware host")
        << QJsonArray{utility("8.0", "d", stub.url("/files/VxUtility-8.0.dmg").toString(), linuxLink)}
        << false << 200 << "8.0" << QStringList{"<A HREF=\"" + linuxLink + "\">VxUtility Installer</A>"}
        << QStringList{"VxUtility-8.0.dmg"};
    QTest::newRow("installer on another host not linked")
        << QJsonArray{utility("8.0", "d", "https://elsewhere.example/VxUtility.dmg")} << false << 200 << "8.0"
        << QStringList{"There is a new version"} << QStringList{"<A HREF", "elsewhere"};
}

void TestWindowWebCheck::versionCheck()
{
    QFETCH(QJsonArray, versions);
    QFETCH(bool, asked);
    QFETCH(int, status);
    QFETCH(QString, announced);
    QFETCH(QStringList, boxContains);
    QFETCH(QStringList, boxLacks);
    QList<NetStubRoute> routes = baseRoutes();
    // At construction the utility request is answered 404, so the startup check ends with no
    // version. The stored check date is then removed so that the date compared later can only come
    // from the check under test.
    routes[1] = FirmwareSite::api("GET", "velmarix-utility", "{}", {}, 404);
    QVERIFY(stub.setRoutes(routes));
    auto w = makeWindow(stub);
    // Waits for exactly one startup request with its check finished, so the request count below
    // starts at 1.
    QTRY_VERIFY_WITH_TIMEOUT(requestsFor("/api/velmarix-utility") == 1 && !w->kelmUpdate->utilityCheckPending,
                             10000);
    QSettings(QSettings::UserScope, "Velmarix", "Zurevid").remove("Last QXU App Web Check Date");
    routes[1] = FirmwareSite::api("GET", "velmarix-utility",
                                  QJsonDocument(QJsonObject{{"data", versions}}).toJson(), {}, status);
    QVERIFY(stub.setRoutes(routes));
    prompt->messages.clear();

    QSignalSpy done(w->kelmUpdate->firmwareInfo, &FirmwareInfoJSON::qxuVersionDownloadDone);
    if (asked) {
        // The window method is used when asked and the FirmwareInfoJSON call directly in the
        // automatic rows.
        w->checkQXUUpdateNow();
        // A second press while the first request is open does nothing.
        w->checkQXUUpdateNow();
    } else {
        w->kelmUpdate->firmwareInfo->getUtilityInfo();
    }
    // After the first done signal the test waits another 50 ms, then requires that no second
    // signal came and that only one request was added, two in all with the startup one.
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
    QTest::qWait(50);
    QCOMPARE(done.size(), 1);
    QCOMPARE(requestsFor("/api/velmarix-utility"), 2);

    QSettings s(QSettings::UserScope, "Velmarix", "Zurevid");
    // A 200 answer stores today's date; any other status leaves the key absent, which reads back
    // as an invalid QDate.
    QCOMPARE(s.value("Last QXU App Web Check Date").toDate(), status == 200 ? QDate::currentDate() : QDate());
    QCOMPARE(s.value("Latest QXU App Version on Web", "-").toString(), announced);
    if (boxContains.isEmpty()) {
        QCOMPARE(prompt->messageTexts(), QStringList());
    } else {
        QCOMPARE(prompt->messages.size(), 1);
        for (const QString& part : boxContains)
            QVERIFY2(prompt->messages.first().text.contains(part), qPrintable(prompt->messages.first().text));
        for (const QString& part : boxLacks)
            QVERIFY2(!prompt->messages.first().text.contains(part),
                     qPrintable(prompt->messages.first().text));
        QCOMPARE(prompt->messages.first().title, QString("Velmarix Zurevid"));
    }
    // The asked flag must be cleared again once the answer has been handled.
    QVERIFY(!w->qxuCheckRequested);
}

// The password goes to "firmware/check"; a granted type fetches the optional list and its archives
// under the "Firmware Download Active" note; anything else is one warning.
void TestWindowWebCheck::optionalFirmware_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("granted");

    // Only a 200 answer listing at least one type grants access; an empty list, an error or an
    // empty field does not.
    QTest::newRow("beta granted") << "pw" << QByteArray(R"({"types":["beta"]})") << 200 << true;
    QTest::newRow("nothing granted") << "pw" << QByteArray(R"({"types":[]})") << 200 << false;
    QTest::newRow("server error") << "pw" << QByteArray("{}") << 500 << false;
    QTest::newRow("empty field") << "" << QByteArray() << 200 << false;
}

void TestWindowWebCheck::optionalFirmware()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(bool, granted);
    // The optional archive is served only from its own route, and is fetched only after access is
    // granted.
    const QString optional = "kelm5v2_230.005.7z";
    QList<NetStubRoute> routes = baseRoutes();
    routes << FirmwareSite::api("POST", "firmware/check", answer, {}, status)
           << FirmwareSite::optionalList({record("kelm5v2", 230, 5, optional, {"English"}, "beta", true)})
           << FirmwareSite::archive(optional, readAll(fixtures.path() + "/" + optional));
    QVERIFY(stub.setRoutes(routes));
    auto w = makeWindow(stub);
    // Waits for the startup check to finish and then clears its messages, so only the password's
    // outcome is counted.
    QTRY_VERIFY_WITH_TIMEOUT(!w->kelmUpdate->firmwareCheckPending, 10000);
    prompt->messages.clear();

    w->ui->lineEditOptFirmwarePassword->setText(typed);
    // The signal is emitted directly rather than through key events.
    emit w->ui->lineEditOptFirmwarePassword->returnPressed();
    if (typed.isEmpty()) {
        // A fixed wait, since no event marks that no request was sent.
        QTest::qWait(200);
        QCOMPARE(requestsFor("/api/firmware/check"), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(requestsFor("/api/firmware/check"), 1, 10000);
        for (const NetStubRequest& r : stub.requests())
            if (r.path == "/api/firmware/check")
                QCOMPARE(QJsonDocument::fromJson(r.body).object(), (QJsonObject{{"password", "pw"}}));
    }
    if (granted) {
        QTRY_COMPARE_WITH_TIMEOUT(requestsFor("/api/firmware/latest/optional"), 1, 10000);
        // The download note must exist while the granted list is fetched.
        QVERIFY(w->downloadWaitBox);
        QCOMPARE(w->downloadWaitBox->windowTitle(), QString("Firmware Download Active"));
        QCOMPARE(w->downloadWaitBox->text(),
                 QString("Downloading firmware files from Velmarix server. Please wait..."));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(w->kelmUpdate->firmwareFolder + "/" + optional), 20000);
        QCOMPARE(requestsFor("/files/" + optional), 1);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(prompt->messageTexts(),
                                  QStringList{"No optional firmware versions available."}, 10000);
        QCOMPARE(prompt->messages.first().icon, QMessageBox::Warning);
        QCOMPARE(requestsFor("/api/firmware/latest/optional"), 0);
        // A refused or failed check must leave access unset and fetch no optional list.
        QVERIFY(!w->optionalFirmwareAccess);
    }
}

// No keyring answers in this test run: the password lasts for the run, and the settings file never
// holds it; a clear value an earlier version stored is taken out of the file at start.
void TestWindowWebCheck::passwordNeverInTheSettingsFile()
{
    // Stores a clear-text password in the settings before the window starts, the case the test's
    // comment describes.
    QSettings(QSettings::UserScope, "Velmarix", "Zurevid").setValue("Firmware Password", "old-secret-4711");
    QVERIFY(stub.setRoutes(baseRoutes()));
    auto w = makeWindow(stub);
    // At start the stored value is moved into the field.
    QCOMPARE(w->ui->lineEditOptFirmwarePassword->text(), QString("old-secret-4711"));
    w->ui->lineEditOptFirmwarePassword->setText("new-secret-0815");
    // editingFinished is what makes the window take the new text as its password.
    emit w->ui->lineEditOptFirmwarePassword->editingFinished();
    QCOMPARE(w->firmwarePassword(), QString("new-secret-0815"));
    // The file is read raw after writeSettings. QSettings writes a space in a key as %20 in INI
    // files, so the second check proves the key itself is gone, not only its value.
    w->writeSettings();
    const QString file = QSettings(QSettings::UserScope, "Velmarix", "Zurevid").fileName();
    const QByteArray stored = readAll(file);
    QVERIFY(!stored.contains("secret"));
    QVERIFY(!stored.contains("Firmware%20Password"));

    // Load Optional Firmware with an empty field uses the password kept for the run.
    QVERIFY(stub.setRoutes(baseRoutes() << FirmwareSite::passwordCheck({})));
    // With the field empty, the click must fall back to the password kept for this run.
    w->ui->lineEditOptFirmwarePassword->clear();
    QTest::mouseClick(w->ui->pushButtonLoadOptFirmware, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(requestsFor("/api/firmware/check"), 1, 10000);
    for (const NetStubRequest& r : stub.requests())
        if (r.path == "/api/firmware/check")
            QCOMPARE(QJsonDocument::fromJson(r.body).object().value("password").toString(),
                     QString("new-secret-0815"));
}

// Run by its own CTest entry inside a private D-Bus session with a Secret Service: the password a
// user typed is in the keyring, not in the settings file, and the next start offers it again.
void TestWindowWebCheck::passwordOutlivesTheRunInTheKeyring()
{
    // Skips unless the environment names the Secret Service keyring.
    if (qEnvironmentVariable("ZUREVID_KEYRING") != "secret-service")
        QSKIP("needs a Secret Service (runs under with-keyring.sh)");
    QVERIFY(stub.setRoutes(baseRoutes() << FirmwareSite::passwordCheck({})));
    {
        auto w = makeWindow(stub);
        w->ui->lineEditOptFirmwarePassword->setText("kept-secret-2020");
        emit w->ui->lineEditOptFirmwarePassword->editingFinished();
    }
    QVERIFY(
        !readAll(QSettings(QSettings::UserScope, "Velmarix", "Zurevid").fileName()).contains("kept-secret"));
    auto w = makeWindow(stub);
    // The field stays empty on the new start, yet the check request must carry the kept password.
    QCOMPARE(w->ui->lineEditOptFirmwarePassword->text(), QString());
    QTest::mouseClick(w->ui->pushButtonLoadOptFirmware, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(requestsFor("/api/firmware/check"), 1, 10000);
    for (const NetStubRequest& r : stub.requests())
        if (r.path == "/api/firmware/check")
            QCOMPARE(QJsonDocument::fromJson(r.body).object().value("password").toString(),
                     QString("kept-secret-2020"));
}

// The cache routines: one convention for the minor digits ("_secure" removed), folders kept while
// nested files go, names differing in case count as present.
void TestWindowWebCheck::cacheFileRoutines()
{
    QVERIFY(stub.setRoutes(baseRoutes()));
    auto w = makeWindow(stub);
    QTRY_VERIFY_WITH_TIMEOUT(!w->kelmUpdate->firmwareCheckPending, 10000);
    const QString folder = w->kelmUpdate->firmwareFolder;
    // kelm5 names with minor 000 and 015, plain and _secure, a bundle file, a kelm5ski line with
    // both minors, and a note file.
    const QStringList files{"kelm5_032.000.7z",        "kelm5_032.015.7z", "kelm5_032.015_secure.7z",
                            "kelm5_032.000_secure.7z", "kelm5_bundle.bin", "kelm5ski_032.015.7z",
                            "kelm5ski_032.000.7z",     "notes.txt"};
    // Each call empties the catalogue and writes all eight files again, so each deletion starts
    // from the same set.
    const auto reset = [&] {
        clearCatalogue(*w);
        for (const QString& f : files)
            QVERIFY(writeFile(folder + "/" + f, "x"));
    };
    reset();
    // With true, only the kelm5 files with a nonzero minor go, both 015 ones including _secure.
    // The 000 ones, the bundle, the kelm5ski files and the note stay.
    QVERIFY(w->deleteFilesOfType("kelm5_033.002.7z", true));
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{"kelm5_032.000.7z", "kelm5_032.000_secure.7z", "kelm5_bundle.bin",
                          "kelm5ski_032.000.7z", "kelm5ski_032.015.7z", "notes.txt"}));
    reset();
    // With false and an upper-case name, the 000 files, plain and _secure, and kelm5_bundle.bin
    // go, while the 015 ones stay. kelm5ski is untouched, so the type match ignores case but not a
    // longer prefix.
    QVERIFY(w->deleteFilesOfType("KELM5_033.000.7z", false));
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{"kelm5_032.015.7z", "kelm5_032.015_secure.7z", "kelm5ski_032.000.7z",
                          "kelm5ski_032.015.7z", "notes.txt"}));

    reset();
    QList<QString> keep{"KELM5_032.000.7z"};
    // The keep name differs only in case, and kelm5_032.000.7z survives. Every other archive-like
    // file, including the kelm5ski and bundle files, goes, while notes.txt stays.
    w->deleteFirmwareFilesNotInList(folder, &keep);
    QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"kelm5_032.000.7z", "notes.txt"}));
    QList<QString> wanted{"Kelm5_032.000.7Z", "kelm5v3_040.000.7z"};
    // "Kelm5_032.000.7Z" counts as present despite its case and is dropped from the list. Only the
    // missing kelm5v3 name stays to be fetched.
    w->filterIfLocalArchiveExists(folder, &wanted);
    QCOMPARE(wanted, QList<QString>{"kelm5v3_040.000.7z"});

    QTemporaryDir tree;
    // A hidden file two folders deep, a file one folder deep and one at the top.
    QVERIFY(writeFile(tree.path() + "/a/b/.hidden", "x"));
    QVERIFY(writeFile(tree.path() + "/a/file", "x"));
    QVERIFY(writeFile(tree.path() + "/top", "x"));
    QVERIFY(w->deleteFilesInDir(tree.path()));
    QVERIFY(QDir(tree.path() + "/a/b").exists());
    // Listing with QDir::Hidden makes the iterator also find dot files, so a hidden file left
    // behind would show up here.
    QDirIterator left(tree.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QVERIFY(!left.hasNext());
    // A folder that does not exist still counts as success.
    QVERIFY(w->deleteFilesInDir(tree.path() + "/missing"));
}

QTEST_MAIN(TestWindowWebCheck)
#include "tst_window_webcheck.moc"
