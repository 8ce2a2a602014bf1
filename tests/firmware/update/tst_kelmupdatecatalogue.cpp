/*
 * Exercises how KelmUpdate builds its local firmware catalogue and completes it from the web. Each
 * test gets a fresh update object whose firmware folder init empties, so every test starts from
 * the per-model placeholder records. putArchives creates empty files with archive names, and
 * updateLocalFirmwareInfoFromArchives turns those names into records that the GetLocalFirmware*
 * queries, multipleVersionsAvailable and getLanguagesList then read. Web checks go over HTTPS to
 * the NetStub, whose routes init resets. The stub's address and certificate are set once in
 * initTestCase, before any update object is constructed.
 */
#include "firmwareaccounts.h"
#include "firmwareinfojson.h"
#include "firmwaresite.h"
#include "kelmfileversion.h"
#include "kelmfirmware.h"
#include "kelmupdate.h"
#include "netstub.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>

#include <memory>

// The local firmware catalogue: records from archive names in the firmware folder (a private
// home per run), the queries of the window, and the web checks that complete the records.
class TestKelmUpdateCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void archiveNames_data();
    void archiveNames();
    void onlyArchivesAreListed();
    void placeholdersBeforeTheFirstRescan();
    void newestVersionAndTies();
    void multipleVersions_data();
    void multipleVersions();
    void heldRecordsOutliveRescans();
    void webListCompletesRecordsAndLanguages();
    void checkWhileAListIsPending();
    void failedWebCheckKeepsTheCatalogue();

private:
    void putArchives(const QStringList& names);
    // Waits until the update object has seen the end of its firmware list request.
    bool webCheck();

    NetStub m_stub;
    // Recreated in init and destroyed in cleanup, so no records or pending checks carry over
    // between tests.
    std::unique_ptr<KelmUpdate> m_update;
};

namespace {

// Builds one entry of the web firmware list with a single file. major_version is the truncated
// version, so 32.015 gives 32, and minor is passed separately. Each language becomes an object
// under the key "l".
QJsonObject webEntry(const char* monitor, double version, int minor, const char* name, bool isDefault,
                     const QStringList& languages, const char* description)
{
    QJsonArray langs;
    for (const QString& l : languages)
        langs.append(QJsonObject{{"l", l}});
    return QJsonObject{
        {"monitor", monitor},
        {"version", version},
        {"major_version", int(version)},
        {"minor_version", minor},
        {"status", "Public"},
        {"description", description},
        {"short_description", QString("short ") + description},
        {"files", QJsonArray{QJsonObject{{"name", name}, {"default", isDefault}, {"languages", langs}}}}};
}

// The two Kelm5 entries differ in the case of their monitor name, and the beta's languages mix
// cases and include an empty string; the language tests rely on exactly these values.
const QJsonArray WebList{
    webEntry("Kelm5", 32.0, 0, "kelm5_032.000.7z", true, {"English", "Deutsch"}, "release 32"),
    webEntry("kelm5", 32.015, 15, "kelm5_032.015.7z", false, {"deutsch", "Suomi", "English", ""},
             "beta 32.15"),
    webEntry("kelm4", 10.0, 0, "kelm4_010.000.7z", true, {"Svenska"}, "kelm4 10"),
};

} // namespace

void TestKelmUpdateCatalogue::initTestCase()
{
    // Lets signals that carry a QNetworkReply* be queued or recorded by a spy.
    qRegisterMetaType<QNetworkReply*>();
    QString error;
    QVERIFY2(m_stub.start(&error), qPrintable(error));
    // Requests that do not set their own SSL configuration then use the stub's, so they can reach
    // it over HTTPS.
    QSslConfiguration::setDefaultConfiguration(m_stub.sslConfiguration());
    // Persisted in the application's settings, so every KelmUpdate constructed later sends its API
    // calls to the stub.
    QSettings("Velmarix", "Zurevid")
        .setValue(FirmwareAccounts::ApiBaseUrlKey, m_stub.url("/api/").toString());
}

void TestKelmUpdateCatalogue::init()
{
    // Reset before each test because checkWhileAListIsPending and failedWebCheckKeepsTheCatalogue
    // replace the routes.
    m_stub.setRoutes({FirmwareSite::latestList(WebList), FirmwareSite::utilityInfo({})});
    m_stub.clearRequests();
    m_update = std::make_unique<KelmUpdate>(nullptr, nullptr, KelmUpdateForm{});
    QDir folder(m_update->firmwareFolder);
    // Hidden entries are included because onlyArchivesAreListed leaves a dot file. QFile::remove
    // fails on a directory, so directories such as that test's "kelm5_036.000.7z" go through
    // removeRecursively.
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!QFile::remove(folder.filePath(name)))
            QDir(folder.filePath(name)).removeRecursively();
    }
}

void TestKelmUpdateCatalogue::cleanup()
{
    m_update.reset();
}

void TestKelmUpdateCatalogue::putArchives(const QStringList& names)
{
    // The catalogue reads names only; the bytes do not matter here.
    for (const QString& name : names) {
        // Opening for writing creates the empty file; it is closed when f leaves scope.
        QFile f(m_update->firmwareFolder + "/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
}

bool TestKelmUpdateCatalogue::webCheck()
{
    // The spy is created before the call so that a signal emitted during checkForUpdates is still
    // recorded.
    QSignalSpy done(m_update.get(), &KelmUpdate::firmwareInfoCheckDone);
    // Marks the firmware check as due so checkForUpdates actually requests the list.
    m_update->firmwareCheckDue = true;
    m_update->checkForUpdates();
    // Returns false if the signal did not arrive within 10 s.
    return done.wait(10000);
}

void TestKelmUpdateCatalogue::archiveNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("list");
    QTest::addColumn<float>("version");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("beta");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("optional");
    QTest::addColumn<QList<unsigned>>("bundle"); // build, versionDigits, version

    const QList<unsigned> none{0, 0, 0};
    // Worked row: "kelm5v3_032.015.7z" goes to list "kelm5v3" as 32.015 with major 32 and minor
    // 15. A nonzero minor makes it a beta on channel 3, with bundle build 15, digits 32 and
    // version 32015 (32 × 1000 + 15).
    QTest::newRow("beta") << "kelm5v3_032.015.7z"
                          << "kelm5v3" << 32.015f << 32 << 15 << true << 3 << false
                          << QList<unsigned>{15, 32, 32015};
    // The "_secure" suffix after the number changes nothing in the parsed record.
    QTest::newRow("secure twin") << "kelm5v3_032.015_secure.7z"
                                 << "kelm5v3" << 32.015f << 32 << 15 << true << 3 << false
                                 << QList<unsigned>{15, 32, 32015};
    QTest::newRow("older model: no bundle numbers")
        << "kelm4_010.000.7z"
        << "kelm4" << 10.0f << 10 << 0 << false << 2 << false << none;
    QTest::newRow("release bundle") << "kelm5v2_010.000.7z"
                                    << "kelm5v2" << 10.0f << 10 << 0 << false << 2 << false
                                    << QList<unsigned>{0, 10, 10000};
    // Of the words between device and number, "opt", "dev" and "internal" mark a record optional
    // and give channels 4, 1 and 0.
    QTest::newRow("optional word") << "kelm5_x_opt_032.015.7z"
                                   << "kelm5" << 32.015f << 32 << 15 << true << 4 << true
                                   << QList<unsigned>{15, 32, 32015};
    QTest::newRow("developer word") << "kelm5_x_dev_032.000.7z"
                                    << "kelm5" << 32.0f << 32 << 0 << false << 1 << true
                                    << QList<unsigned>{0, 32, 32000};
    QTest::newRow("internal word, any case")
        << "kelm5_x_INTERNAL_032.000.7z"
        << "kelm5" << 32.0f << 32 << 0 << false << 0 << true << QList<unsigned>{0, 32, 32000};
    // The word "beta" gives channel 3 but does not make a 032.000 record a beta.
    QTest::newRow("beta word on a release number")
        << "kelm5_x_beta_032.000.7z"
        << "kelm5" << 32.0f << 32 << 0 << false << 3 << false << QList<unsigned>{0, 32, 32000};
    // An unknown word leaves the record on channel 2 even when its nonzero minor makes it a beta.
    QTest::newRow("other word") << "kelm5_x_gold_032.015.7z"
                                << "kelm5" << 32.015f << 32 << 15 << true << 2 << false
                                << QList<unsigned>{15, 32, 32015};
    // The device text is kept as written, so this record lands in a list of its own named "KELM5".
    QTest::newRow("upper-case device: its own list")
        << "KELM5_032.015.7z"
        << "KELM5" << 32.015f << 32 << 15 << true << 3 << false << none;
    QTest::newRow("upper-case extension")
        << "kelm5_033.000.7Z"
        << "kelm5" << 33.0f << 33 << 0 << false << 2 << false << QList<unsigned>{0, 33, 33000};
    // Numbers that cannot be parsed give version 0 rather than failing the record.
    QTest::newRow("numbers that cannot be read")
        << "kelm5_0x2.abc.7z"
        << "kelm5" << 0.0f << 0 << 0 << false << 2 << false << QList<unsigned>{0, 0, 0};
    QTest::newRow("no underscore") << "kelm4.7z"
                                   << "kelm4" << 0.0f << 0 << 0 << false << 2 << false << none;
}

void TestKelmUpdateCatalogue::archiveNames()
{
    QFETCH(QString, file);
    QFETCH(QString, list);
    QFETCH(float, version);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(bool, beta);
    QFETCH(int, channel);
    QFETCH(bool, optional);
    QFETCH(QList<unsigned>, bundle);

    putArchives({file});
    m_update->updateLocalFirmwareInfoFromArchives();
    // localFirmware is keyed by the device text taken from the archive name.
    const QList<Kelm_FILE_VERSION*>* records = m_update->localFirmware.value(list, nullptr);
    QVERIFY(records);
    QCOMPARE(records->size(), 1);
    const Kelm_FILE_VERSION* r = records->first();
    QCOMPARE(r->version, version);
    QCOMPARE(r->major_version, float(major));
    QCOMPARE(r->minor_version, float(minor));
    QCOMPARE(r->beta, beta);
    QCOMPARE(r->channel, channel);
    QCOMPARE(r->optional, optional);
    QCOMPARE(r->monitor, list);
    QCOMPARE(r->name, m_update->firmwareFolder + "/" + file);
    // A rescan fills neither the path nor the upload time; only the name's fields are set.
    QVERIFY(r->path.isEmpty());
    QVERIFY(!r->uploaded.isValid());
    QCOMPARE((QList<unsigned>{r->bundle_info.build, r->bundle_info.versionDigits, r->bundle_info.version}),
             bundle);
    // The six files of the model, whether they exist yet or not.
    QVERIFY(r->app_file && r->bundle_file && r->loader_file && r->loader_app_file && r->font_file &&
            r->screen_file);
    QCOMPARE(r->bundle_file->fileName(),
             QDir::toNativeSeparators(m_update->firmwareFolder + "/" + list + "_bundle.bin"));
    QCOMPARE(r->loader_app_file->fileName(),
             QDir::toNativeSeparators(m_update->firmwareFolder + "/" + list + "_loaderapp.s19"));
    // The lookup by archive takes the name's text before its first "_" in lower case, so it
    // reaches neither an upper-case list nor an archive without "_".
    QCOMPARE(m_update->GetLocalFirmwareVersionFromArchive("/elsewhere/" + file),
             list == list.toLower() && file.contains('_') ? r : nullptr);
}

void TestKelmUpdateCatalogue::onlyArchivesAreListed()
{
    // Only the plain ".7z" file counts: another extension, a leading dot, a trailing ".txt" and a
    // directory with an archive name are all skipped. Device code 7 maps to the "kelm5" list.
    putArchives({"kelm5_032.000.7z", "kelm5_033.000.zip", ".kelm5_034.000.7z", "kelm5_035.000.7z.txt"});
    QVERIFY(QDir(m_update->firmwareFolder).mkdir("kelm5_036.000.7z"));
    m_update->updateLocalFirmwareInfoFromArchives();
    const QList<Kelm_FILE_VERSION*>* list = m_update->GetLocalFirmwareInfo(7);
    QCOMPARE(list->size(), 1);
    QCOMPARE(list->first()->version, 32.0f);
}

void TestKelmUpdateCatalogue::placeholdersBeforeTheFirstRescan()
{
    // Every model has a list from the start, holding one record of version 0.
    for (unsigned char code = 0; code <= 23; ++code) {
        const QList<Kelm_FILE_VERSION*>* list = m_update->GetLocalFirmwareInfo(code);
        QVERIFY(list);
        QCOMPARE(list->size(), 1);
    }
    QList<Kelm_FILE_VERSION*>* kelm5 = m_update->GetLocalFirmwareInfo(7);
    Kelm_FILE_VERSION* placeholder = m_update->GetLocalFirmwareVersion(7, false);
    QVERIFY(placeholder);
    QCOMPARE(placeholder->version, 0.0f);
    QCOMPARE(placeholder->monitor, QString("kelm5"));
    QVERIFY(placeholder->name.isEmpty());
    // A placeholder is not a beta, so asking for a beta finds nothing.
    QCOMPARE(m_update->GetLocalFirmwareVersion(7, true), nullptr);
    QCOMPARE(m_update->GetLocalFirmwareInfo(24), nullptr); // outside the table: the empty name

    // The first rescan drops the placeholders; the lists stay the same objects.
    putArchives({"kelm5_031.000.7z"});
    m_update->updateLocalFirmwareInfoFromArchives();
    // A rescan refills the existing list objects, so pointers held by callers stay valid.
    QCOMPARE(m_update->GetLocalFirmwareInfo(7), kelm5);
    QCOMPARE(kelm5->size(), 1);
    QCOMPARE(m_update->GetLocalFirmwareVersion(7, false)->version, 31.0f);
    // A model with no archives is left with an empty list, and its newest-version query gives
    // null.
    QVERIFY(m_update->GetLocalFirmwareInfo(3)->isEmpty());
    QCOMPARE(m_update->GetLocalFirmwareVersion(3, false), nullptr);
    // Records dropped by a rescan are not freed, so a held pointer can still be read.
    QCOMPARE(placeholder->monitor, QString("kelm5")); // still readable by whoever held it
}

void TestKelmUpdateCatalogue::newestVersionAndTies()
{
    // The plain and secure archives of 32.000 tie as the newest release.
    putArchives({"kelm5_031.000.7z", "kelm5_032.000.7z", "kelm5_032.000_secure.7z", "kelm5_032.015.7z",
                 "kelm5_031.020.7z"});
    m_update->updateLocalFirmwareInfoFromArchives();
    const QList<Kelm_FILE_VERSION*>* list = m_update->GetLocalFirmwareInfo(7);
    QCOMPARE(list->size(), 5);
    // Of the two 32.000 archives the one listed first wins, whatever order the folder gives.
    Kelm_FILE_VERSION* firstRelease = nullptr;
    for (Kelm_FILE_VERSION* r : *list) {
        if (!firstRelease && r->version == 32.0f)
            firstRelease = r;
    }
    QCOMPARE(m_update->GetLocalFirmwareVersion(7, false), firstRelease);
    QCOMPARE(m_update->GetLocalFirmwareVersion(7, true)->version, 32.015f);
    // Code 8 has no archives after the rescan, so there is no newest release.
    QCOMPARE(m_update->GetLocalFirmwareVersion(8, false), nullptr);

    // An optional archive plays no part in the choice of the newest.
    putArchives({"kelm5_x_opt_040.000.7z"});
    m_update->updateLocalFirmwareInfoFromArchives();
    QCOMPARE(m_update->GetLocalFirmwareVersion(7, false)->version, 40.0f);
}

void TestKelmUpdateCatalogue::multipleVersions_data()
{
    QTest::addColumn<QStringList>("archives");
    QTest::addColumn<bool>("choice");

    // Going by the rows, a choice exists when a model has two releases, two betas or two
    // optionals, or an optional beside other records. Plain and secure twins of one version count
    // once.
    QTest::newRow("none") << QStringList() << false;
    QTest::newRow("one version, plain and secure")
        << QStringList{"kelm5_032.000.7z", "kelm5_032.000_secure.7z"} << false;
    QTest::newRow("one release and one beta") << QStringList{"kelm5_032.000.7z", "kelm5_032.015.7z"} << false;
    QTest::newRow("plus one optional")
        << QStringList{"kelm5_032.000.7z", "kelm5_032.015.7z", "kelm5_x_opt_033.000.7z"} << true;
    QTest::newRow("two releases") << QStringList{"kelm5_031.000.7z", "kelm5_032.000.7z"} << true;
    QTest::newRow("two betas") << QStringList{"kelm5_031.020.7z", "kelm5_032.015.7z"} << true;
    QTest::newRow("one optional alone") << QStringList{"kelm5_x_dev_033.000.7z"} << false;
    QTest::newRow("two optionals") << QStringList{"kelm5_x_dev_033.000.7z", "kelm5_x_int_033.000.7z"} << true;
    // Archives of another device text do not count toward code 7's list.
    QTest::newRow("another model's versions")
        << QStringList{"kelm5ski_031.000.7z", "kelm5ski_032.000.7z"} << false;
}

void TestKelmUpdateCatalogue::multipleVersions()
{
    QFETCH(QStringList, archives);
    QFETCH(bool, choice);
    putArchives(archives);
    m_update->updateLocalFirmwareInfoFromArchives();
    // Asks about the kelm5 list only.
    QCOMPARE(m_update->multipleVersionsAvailable(7), choice);
}

void TestKelmUpdateCatalogue::heldRecordsOutliveRescans()
{
    putArchives({"kelm5_032.000.7z", "kelm5_033.000.7z"});
    m_update->updateLocalFirmwareInfoFromArchives();
    Kelm_FILE_VERSION* held = m_update->GetLocalFirmwareVersion(7, false);
    QCOMPARE(held->version, 33.0f);
    // Removing the newest archive makes the next rescan fall back to 32.000.
    QVERIFY(QFile::remove(m_update->firmwareFolder + "/kelm5_033.000.7z"));
    m_update->updateLocalFirmwareInfoFromArchives();
    QCOMPARE(m_update->GetLocalFirmwareVersion(7, false)->version, 32.0f);
    QVERIFY(!m_update->GetLocalFirmwareInfo(7)->contains(held));
    // A dialog or a run holding the old record still reads it and its files.
    QCOMPARE(held->version, 33.0f);
    // The held record's file objects still point at the model's files.
    QVERIFY(held->app_file->fileName().endsWith("kelm5_app.s19"));
}

void TestKelmUpdateCatalogue::webListCompletesRecordsAndLanguages()
{
    // Before any web list: no completion and only the default language.
    putArchives({"kelm5_032.000.7z", "kelm5_032.015.7z", "kelm5_031.000.7z"});
    m_update->updateLocalFirmwareInfoFromArchives();
    Kelm_FILE_VERSION* release = m_update->GetLocalFirmwareVersion(7, false);
    QVERIFY(release->description.isEmpty());
    QCOMPARE(release->status, 0);
    QVERIFY(!release->default_);
    QVERIFY(release->languages.isEmpty());
    // Without web data, "Default" is the only language offered.
    QCOMPARE(m_update->getLanguagesList(FirmwareInfoAllUsers, FirmwareInfoAllVersions),
             QStringList{"Default"});

    // The check rescans before asking; the next rescan completes the records from the list.
    QVERIFY(webCheck());
    QVERIFY(m_update->webCheckDone);
    QVERIFY(!m_update->firmwareCheckPending);
    // The check itself rescanned before the list arrived, so a second rescan is needed to merge
    // the web data into the records.
    m_update->updateLocalFirmwareInfoFromArchives();
    release = m_update->GetLocalFirmwareVersion(7, false);
    QCOMPARE(release->description, QString("release 32"));
    QCOMPARE(release->short_description, QString("short release 32"));
    QCOMPARE(release->status, int(Kelm_FILE_VERSION::StatusPublic));
    QVERIFY(release->default_);
    QCOMPARE(release->languages, QStringList({"English", "Deutsch"}));
    // The web entry supplies descriptions, status, the default flag and languages, but not the
    // version.
    QCOMPARE(release->version, 32.0f); // the name's fields stay the archive's
    QCOMPARE(m_update->GetLocalFirmwareVersion(7, true)->description, QString("beta 32.15"));
    for (const Kelm_FILE_VERSION* r : *m_update->GetLocalFirmwareInfo(7)) {
        if (r->version == 31.0f)
            QVERIFY(r->description.isEmpty()); // not on the web
    }

    // Every device's languages, in list order, once each (case kept apart), empty ones left out.
    QCOMPARE(m_update->getLanguagesList(FirmwareInfoAllUsers, FirmwareInfoAllVersions),
             QStringList({"Default", "Svenska", "English", "Deutsch", "deutsch", "Suomi"}));
    // Public users asking for betas see only the 32.015 entry's languages, in that entry's order.
    QCOMPARE(m_update->getLanguagesList(FirmwareInfoPublicUsers, FirmwareInfoBetaVersions),
             QStringList({"Default", "deutsch", "Suomi", "English"}));
    // No listed entry is offered to developer users, so only "Default" remains.
    QCOMPARE(m_update->getLanguagesList(FirmwareInfoDeveloperUsers, FirmwareInfoAllVersions),
             QStringList{"Default"});
}

void TestKelmUpdateCatalogue::checkWhileAListIsPending()
{
    // The delay keeps the first list request pending while checkForUpdates is called a second
    // time.
    NetStubRoute slowList = FirmwareSite::latestList(WebList);
    slowList.delayMs = 1500;
    m_stub.setRoutes({slowList, FirmwareSite::utilityInfo({})});
    m_update->firmwareCheckDue = true;
    m_update->qxuCheckDue = true;
    QSignalSpy done(m_update.get(), &KelmUpdate::firmwareInfoCheckDone);
    m_update->checkForUpdates();
    QVERIFY(m_update->firmwareCheckPending);
    QVERIFY(m_update->utilityCheckPending);
    // The second call sends no new list request while one is pending, but it asks for the utility
    // info again.
    m_update->checkForUpdates();
    QVERIFY(done.wait(10000));
    // Gives any late request time to reach the stub before the requests are counted.
    QTest::qWait(200);
    int lists = 0;
    int utility = 0;
    for (const NetStubRequest& r : m_stub.requests()) {
        lists += r.path == "/api/firmware/latest";
        utility += r.path == "/api/velmarix-utility";
    }
    QCOMPARE(lists, 1);
    QCOMPARE(utility, 2);
    QCOMPARE(done.size(), 1);
    QVERIFY(!m_update->firmwareCheckPending);

    // The setting turns the program-version check off.
    m_stub.clearRequests();
    // Settings persist across runs, so the key is removed again right after this check.
    QSettings("Velmarix", "Zurevid").setValue("Check for QXU Updates", false);
    m_update->checkForUpdates();
    QVERIFY(done.wait(10000));
    QSettings("Velmarix", "Zurevid").remove("Check for QXU Updates");
    for (const NetStubRequest& r : m_stub.requests())
        QVERIFY(r.path != "/api/velmarix-utility");
}

void TestKelmUpdateCatalogue::failedWebCheckKeepsTheCatalogue()
{
    putArchives({"kelm5_032.000.7z"});
    QVERIFY(webCheck());
    const QStringList languages = m_update->getLanguagesList(FirmwareInfoAllUsers, FirmwareInfoAllVersions);

    // This route replaces all others, so the list request fails with status 500.
    m_stub.setRoutes({FirmwareSite::api("GET", "firmware/latest", "{}", {}, 500)});
    QVERIFY(webCheck());
    QVERIFY(!m_update->firmwareCheckPending);
    m_update->updateLocalFirmwareInfoFromArchives();
    QCOMPARE(m_update->getLanguagesList(FirmwareInfoAllUsers, FirmwareInfoAllVersions), languages);
    // The failed check keeps the map from the earlier successful one, whose keys are lower case,
    // so "Kelm5" and "kelm5" share the key "kelm5".
    QCOMPARE(m_update->firmwareInfo->firmwareVersionMap().keys(), QStringList({"kelm4", "kelm5"}));
    // The rescan after the failure still completes records from the earlier list.
    QCOMPARE(m_update->GetLocalFirmwareVersion(7, false)->description, QString("release 32"));
    QVERIFY(QFile::exists(m_update->firmwareFolder + "/kelm5_032.000.7z"));
}

QTEST_MAIN(TestKelmUpdateCatalogue)
#include "tst_kelmupdatecatalogue.moc"
