/*
 * Tests how KelmUpdate downloads, expands, copies and uploads files, using a local HTTPS NetStub
 * whose routes each test sets and a ScriptedPrompt whose recorded messages the tests check.
 * initTestCase starts the stub once and builds the good archive from m_files. init points the
 * QSettings URLs and passwords at the stub, clears its request log and shortens the expansion
 * retry wait. cleanup removes the firmware folder before dropping the update. Each test calls
 * make() for a fresh KelmUpdate, drives it, then checks QSignalSpy counts, files on disk, the
 * stub's request log and the recorded messages.
 */
#include "../../sim/sevenzip.h"
#include "durations.h"
#include "firmwareaccounts.h"
#include "firmwareinfojson.h"
#include "firmwaresite.h"
#include "kelmunzip.h"
#include "kelmupdate.h"
#include "netstub.h"
#include "progressbar.h"
#include "scriptedprompt.h"
#include "webupdate.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <signal.h>
#include <sys/resource.h>

// Downloads of firmware archives from the HTTPS stand-in, their expansion with retries and
// final messages, user files copied into the firmware folder, and diagnostic uploads. Archives
// are made by 7zz.
class TestKelmUpdateDownloads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void webListThenMissingArchives();
    void expansionRetries_data();
    void expansionRetries();
    void serverNamesLeaveNoFolder();
    void downloadFailures_data();
    void downloadFailures();
    void secondDownloadReplacesTheFirst();
    void usersOwnArchive();
    void expandToPath();
    void copies();
    void copyThatCannotBeWrittenWhole();
    void diagnosticUploads();

private:
    // Replaces any earlier update with a new one bound to the status bar and central widget.
    // folder() reads from this object, so each test calls make() before touching the firmware
    // folder.
    KelmUpdate* make();
    // Valid only while m_update is set, which means after make() and before cleanup resets it.
    QString folder() const { return m_update->firmwareFolder; }
    // Creates missing parent folders first, and returns true only when every byte was written.
    bool writeFile(const QString& path, const QByteArray& bytes);
    // Returns an empty array when the file cannot be opened, so a missing file and an empty file
    // compare the same.
    QByteArray readFile(const QString& path);
    // Counts the logged requests whose path equals the argument exactly; the query is not part of
    // the match.
    int requestsTo(const QString& path) const;

    // Started once and shared by all tests; each test replaces its routes, and init clears its
    // request log.
    NetStub m_stub;
    // Holds the user-side files kept outside the firmware folder; it lives for the whole run.
    QTemporaryDir m_dir;
    QWidget m_central;
    QStatusBar m_statusBar;
    // Recreated in init and reset in cleanup after the update, so a prompt exists whenever an
    // update does.
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<KelmUpdate> m_update;
    QMap<QString, QByteArray> m_files; // what the good archive holds
    QByteArray m_archive;              // the good archive, made by 7zz
};

namespace {

// Stored as the API password in init.
const char* const Password = "api-Pa55word";

// Builds one entry of the web list with a single default file. major_version is the integer part
// of the version, so webEntry(32.015, 15, ...) gives major 32, with the minor passed separately as
// 15.
QJsonObject webEntry(double version, int minor, const char* name)
{
    return QJsonObject{{"monitor", "kelm5"},
                       {"version", version},
                       {"major_version", int(version)},
                       {"minor_version", minor},
                       {"status", "Public"},
                       {"files", QJsonArray{QJsonObject{{"name", name}, {"default", true}}}}};
}

// Deterministic bytes, so the same size and seed always give the same content and a later call can
// serve as the expected value. For seed 1 at i = 40: 40*131 + 17 = 5257, XOR (40>>5 = 1) gives
// 5256, and the char keeps the low byte, 136.
QByteArray noise(int size, int seed)
{
    QByteArray b(size, 0);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 131 + seed * 17) ^ (i >> 5));
    return b;
}

} // namespace

void TestKelmUpdateDownloads::initTestCase()
{
    // Needed so that QSignalSpy can record signals carrying a QNetworkReply pointer.
    qRegisterMetaType<QNetworkReply*>();
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_stub.start(&error, "DNS:localhost,IP:127.0.0.1", 300), qPrintable(error));
    // Makes requests created later, including KelmUpdate's, start from the stub's SSL
    // configuration.
    QSslConfiguration::setDefaultConfiguration(m_stub.sslConfiguration());
    // Three entries, one of them inside a subfolder. The 70000-byte bundle makes the archive large
    // enough to have real compressed content.
    m_files = {{"kelm5_bundle.bin", noise(70000, 1)},
               {"kelm5_app.s19", "S00600004844521B\n"},
               {"images/kelm5_font.s19", noise(3000, 2)}};
    m_archive = SevenZip::pack(m_files);
    QVERIFY(!m_archive.isEmpty());
}

void TestKelmUpdateDownloads::init()
{
    QSettings s("Velmarix", "Zurevid");
    // The API, download and upload URLs all point at the stub: /api/, /files/ and its base URL.
    // The diagnostics password is checked later in diagnosticUploads' Authorization header.
    s.setValue(FirmwareAccounts::ApiBaseUrlKey, m_stub.url("/api/").toString());
    s.setValue(FirmwareAccounts::ApiPasswordKey, Password);
    s.setValue(FirmwareAccounts::DownloadBaseUrlKey, m_stub.url("/files/").toString());
    s.setValue(FirmwareAccounts::UploadBaseUrlKey, m_stub.baseUrl().toString());
    s.setValue(FirmwareAccounts::DiagnosticsUploadPasswordKey, "diag-pw");
    m_stub.clearRequests();
    Durations::reset();
    // Overriding the retry wait keeps the three expansion attempts well inside the tests'
    // timeouts.
    Durations::setOverride(KelmUpdate::ExpansionRetryWait, 30);
    m_prompt = std::make_unique<ScriptedPrompt>();
}

void TestKelmUpdateDownloads::cleanup()
{
    // folder() depends on m_update, so the folder is removed before the reset.
    if (m_update)
        QDir(folder()).removeRecursively();
    m_update.reset();
    m_prompt.reset();
    Durations::reset();
}

KelmUpdate* TestKelmUpdateDownloads::make()
{
    m_update = std::make_unique<KelmUpdate>(&m_statusBar, nullptr, KelmUpdateForm{&m_central});
    return m_update.get();
}

bool TestKelmUpdateDownloads::writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray TestKelmUpdateDownloads::readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int TestKelmUpdateDownloads::requestsTo(const QString& path) const
{
    int n = 0;
    for (const NetStubRequest& r : m_stub.requests())
        n += r.path == path;
    return n;
}

// Lists two versions on the web while only the newer archive is already in the folder. Only the
// older one should be fetched and expanded, with the stale notes file removed.
void TestKelmUpdateDownloads::webListThenMissingArchives()
{
    // Different content and pack options from m_archive, so the two archives cannot be mistaken
    // for each other.
    const QByteArray second =
        SevenZip::pack({{"kelm5_bundle.bin", noise(5000, 9)}}, {"-m0=LZMA2", "-mhc=off"});
    m_stub.setRoutes({FirmwareSite::latestList(
                          {webEntry(32.0, 0, "kelm5_032.000.7z"), webEntry(32.015, 15, "kelm5_032.015.7z")}),
                      FirmwareSite::utilityInfo({}), FirmwareSite::archive("kelm5_032.000.7z", m_archive),
                      FirmwareSite::archive("kelm5_032.015.7z", second),
                      FirmwareSite::downloadAnnouncement()});
    KelmUpdate* update = make();
    // Already present, so GetLocalFirmwareVersionFromArchive finds it and it does not count as
    // missing.
    QVERIFY(writeFile(folder() + "/kelm5_032.015.7z", second)); // already here
    QVERIFY(writeFile(folder() + "/kelm5_032.000.txt", "release notes of the old download"));

    QSignalSpy listed(update, &KelmUpdate::firmwareInfoCheckDone);
    update->firmwareCheckDue = true;
    update->checkForUpdates();
    QVERIFY(listed.wait(10000));

    // What the web offers and the folder lacks is fetched, one archive after another.
    QStringList missing;
    // Walks every version for every user, keeping only the names the folder has no archive for.
    for (const Kelm_FILE_VERSION* web : update->firmwareInfo->getFirmwareInfoForDevices(
             {}, "", FirmwareInfoAllVersions, FirmwareInfoAllUsers)) {
        if (!update->GetLocalFirmwareVersionFromArchive(web->name))
            missing << web->name;
    }
    QCOMPARE(missing, QStringList{"kelm5_032.000.7z"});

    QSignalSpy success(update, &KelmUpdate::downloadSuccess);
    QSignalSpy expanded(update, &KelmUpdate::extractArchiveDone);
    QSignalSpy failed(update, &KelmUpdate::downloadFail);
    update->startDownload(missing.first());
    // Set as soon as the download starts; it must be cleared again once the expansion is done.
    QVERIFY(update->downloadPending);
    QVERIFY(expanded.wait(10000));
    QCOMPARE(success.size(), 1);
    QVERIFY(failed.isEmpty());
    QVERIFY(!update->downloadPending);
    QVERIFY(m_prompt->messages.isEmpty());

    // The archive is kept as sent, its entries are in memory as 7zz reads them, and the notes
    // file of the old download is gone.
    QCOMPARE(readFile(folder() + "/kelm5_032.000.7z"), m_archive);
    const QHash<QString, QByteArray>& entries = update->unzip->entries();
    QCOMPARE(entries.size(), 3);
    const QMap<QString, QByteArray> byTool = SevenZip::extract(folder() + "/kelm5_032.000.7z");
    for (auto it = byTool.constBegin(); it != byTool.constEnd(); ++it)
        QCOMPARE(entries.value(it.key().section('/', -1)), it.value());
    QVERIFY(!QFile::exists(folder() + "/kelm5_032.000.txt"));
    QCOMPARE(requestsTo("/files/kelm5_032.000.7z"), 1);
    // One download announcement goes to the API for each archive fetched.
    QCOMPARE(requestsTo("/api/firmware/download"), 1);

    update->updateLocalFirmwareInfoFromArchives();
    // After a rescan, both archives in the folder are counted.
    QCOMPARE(update->GetLocalFirmwareInfo(7)->size(), 2);
    QVERIFY(!update->multipleVersionsAvailable(7));
}

void TestKelmUpdateDownloads::expansionRetries_data()
{
    QTest::addColumn<QByteArray>("body");
    // For the HTML row, one box per attempt, three in all, comes before the final box.
    QTest::addColumn<int>("pageBoxes");       // "Archive file not found on web site." boxes
    QTest::addColumn<QString>("finalStarts"); // the final box's text before the closing lines
    QTest::addColumn<bool>("kept");

    QTest::newRow("a page instead of the archive")
        << QByteArray("<html><body>Not found</body></html>") << 3 << QString() << true;
    QByteArray corrupt = SevenZip::pack({{"kelm5_bundle.bin", noise(40000, 3)}});
    // Flips one byte a third of the way in, so the file still starts like a 7z archive but cannot
    // be expanded.
    corrupt[corrupt.size() / 3] = char(corrupt[corrupt.size() / 3] ^ 0x5A);
    QTest::newRow("a damaged archive") << corrupt << 0 << "Unable to locate archive file." << false;
    QTest::newRow("too short") << QByteArray("7z\xBC\xAF\x27\x1C") << 0 << "Invalid Archive file." << true;
    QTest::newRow("not an archive") << noise(300, 4) << 0 << "Unable to locate archive file." << false;
}

// Each body is served as the archive. The download itself succeeds, and the expansion then fails
// through all its attempts. The test checks the boxes shown, whether the file is kept, and that a
// later expansion of a good file works.
void TestKelmUpdateDownloads::expansionRetries()
{
    QFETCH(QByteArray, body);
    QFETCH(int, pageBoxes);
    QFETCH(QString, finalStarts);
    QFETCH(bool, kept);

    m_stub.setRoutes({FirmwareSite::archive("kelm5_033.000.7z", body), FirmwareSite::downloadAnnouncement(),
                      FirmwareSite::latestList({webEntry(33.0, 0, "kelm5_033.000.7z")}),
                      FirmwareSite::utilityInfo({})});
    KelmUpdate* update = make();
    QVERIFY(writeFile(folder() + "/kelm5_033.000.txt", "notes"));
    QSignalSpy success(update, &KelmUpdate::downloadSuccess);
    QSignalSpy expanded(update, &KelmUpdate::extractArchiveDone);
    update->startDownload("kelm5_033.000.7z");
    // downloadSuccess comes first; the final box is shown only after the retries that follow it.
    QTRY_COMPARE_WITH_TIMEOUT(success.size(), 1, 10000);
    // The download's end runs the whole expansion with its three attempts.
    QTRY_VERIFY_WITH_TIMEOUT(!m_prompt->messages.isEmpty() &&
                                 m_prompt->messages.last().text.contains("Cannot update Kelm Monitor."),
                             10000);
    QVERIFY(expanded.isEmpty());

    const QString closing =
        "<br>Cannot update Kelm Monitor.<br>Please check for a new version of the program at<br>";
    // One box per failed attempt from the table plus the final one: 4 for the HTML page, 1 for
    // each other row.
    QCOMPARE(m_prompt->messages.size(), pageBoxes + 1);
    for (int i = 0; i < pageBoxes; ++i) {
        QCOMPARE(m_prompt->messages[i].icon, QMessageBox::Critical);
        QCOMPARE(m_prompt->messages[i].title, QString("Firmware Update"));
        QCOMPARE(m_prompt->messages[i].text, QString("Archive file not found on web site."));
    }
    const MessageRequest& last = m_prompt->messages.last();
    QCOMPARE(last.icon, QMessageBox::Critical);
    QVERIFY2(last.text.startsWith(finalStarts + closing), qPrintable(last.text));
    QVERIFY(last.text.contains("<a href=\"https://"));
    QCOMPARE(QFile::exists(folder() + "/kelm5_033.000.7z"), kept);
    // The old notes file is removed even when the expansion fails.
    QVERIFY(!QFile::exists(folder() + "/kelm5_033.000.txt"));
    // Each failed attempt asks the web for the list again, so that the window can fetch it anew.
    QVERIFY(update->firmwareCheckDue);
    QVERIFY(requestsTo("/api/firmware/latest") >= 1);

    // The next expansion starts over with three attempts and succeeds when the file is good.
    m_prompt->messages.clear();
    QVERIFY(writeFile(folder() + "/kelm5_033.000.7z", m_archive));
    // Without an argument, this uses the downloadFileName left by startDownload. The signal is
    // compared right away, so the expansion has finished by the time the call returns.
    update->expandArchive();
    QCOMPARE(expanded.size(), 1);
    QVERIFY(m_prompt->messages.isEmpty());
}

void TestKelmUpdateDownloads::serverNamesLeaveNoFolder()
{
    // The prefixed GET route would serve the archive for any path, so only the empty request log
    // shows that every name was refused.
    m_stub.setRoutes({NetStubRoute::prefixed("GET", "/", m_archive), FirmwareSite::downloadAnnouncement()});
    KelmUpdate* update = make();
    const QString outside = QFileInfo(folder() + "/../x.7z").absoluteFilePath();
    const QString victim = QFileInfo(folder() + "/../victim.7z").absoluteFilePath();
    QVERIFY(writeFile(victim, "the user's own file"));
    QVERIFY(writeFile(QFileInfo(folder() + "/../victim.txt").absoluteFilePath(), "notes"));

    QSignalSpy failed(update, &KelmUpdate::downloadFail);
    // The names use parent references, an encoded slash, an absolute path, a non-7z suffix and a
    // space. Each must be refused before any request: downloadPending stays false, and
    // downloadFail arrives later from the event loop with one "Download failed" box.
    for (const QString& name : {QString("../../x.7z"), QString("..%2Fx.7z"), QString("/tmp/x.7z"),
                                QString("kelm5_032.000.exe"), QString("kelm5 032.000.7z")}) {
        failed.clear();
        m_prompt->messages.clear();
        update->startDownload(name);
        QVERIFY(!update->downloadPending);
        QVERIFY(failed.wait(5000));
        QCOMPARE(m_prompt->messages.size(), 1);
        QVERIFY(m_prompt->messages.first().text.startsWith("Download failed: "));
    }
    // Gives any stray request time to reach the stub before the log is counted.
    QTest::qWait(200);
    QCOMPARE(m_stub.requests().size(), 0);
    QVERIFY(!QFile::exists(outside));
    QVERIFY(!QFile::exists(QFileInfo(folder() + "/../../x.7z").absoluteFilePath()));

    // An expansion never reaches beside the firmware folder, nor deletes anything there.
    m_prompt->messages.clear();
    // Set directly, which skips startDownload's name checks; the expansion must still refuse to
    // read or delete beside the folder.
    update->downloadFileName = "../victim.7z";
    update->expandArchive();
    QCOMPARE(readFile(victim), QByteArray("the user's own file"));
    QVERIFY(QFile::exists(QFileInfo(folder() + "/../victim.txt").absoluteFilePath()));
    QVERIFY(m_prompt->messages.isEmpty());
}

void TestKelmUpdateDownloads::downloadFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("not found") << "404";
    QTest::newRow("connection dropped mid-body") << "drop";
    QTest::newRow("cancelled from the progress bar") << "cancel";
}

void TestKelmUpdateDownloads::downloadFailures()
{
    QFETCH(QString, kind);
    // 200000 bytes, so that both the drop at 50000 and the slowed chunks happen mid-body.
    NetStubRoute route = FirmwareSite::archive("kelm5_034.000.7z", noise(200000, 5));
    if (kind == "404")
        route.status = 404;
    if (kind == "drop")
        route.dropAfterBytes = 50000;
    if (kind == "cancel") {
        // About 49 chunks of 4096 bytes, 50 ms apart, take roughly 2.4 s, which leaves time to
        // cancel.
        route.chunkSize = 4096;
        route.chunkDelayMs = 50;
    }
    m_stub.setRoutes({route, FirmwareSite::downloadAnnouncement()});
    KelmUpdate* update = make();
    QVERIFY(writeFile(folder() + "/kelm5_034.000.7z", "an older copy"));
    QSignalSpy failed(update, &KelmUpdate::downloadFail);
    QSignalSpy success(update, &KelmUpdate::downloadSuccess);
    update->startDownload("kelm5_034.000.7z");
    if (kind == "cancel") {
        // The user's Cancel in the progress bar's menu, once bytes are arriving.
        QSignalSpy progress(update->downloadReply, &QNetworkReply::downloadProgress);
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toLongLong() > 0, 10000);
        QVERIFY(update->webUpdate->progress());
        // Calls the slot by name as a right-click at (1,1) would; the menu's first action is then
        // triggered as Cancel.
        QMetaObject::invokeMethod(update->webUpdate->progress(), "contextMenuRequest",
                                  Q_ARG(QPoint, QPoint(1, 1)));
        QVERIFY(update->webUpdate->progress()->contextMenu());
        update->webUpdate->progress()->contextMenu()->actions().first()->trigger();
    }
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
    QVERIFY(success.isEmpty());
    QVERIFY(!update->downloadPending);
    QCOMPARE(m_prompt->messages.size(), 1);
    QCOMPARE(m_prompt->messages.first().title, QString("Velmarix Zurevid"));
    // The box repeats the reason carried by downloadFail's first argument, ending in a period.
    QCOMPARE(m_prompt->messages.first().text,
             QString("Download failed: %1.").arg(failed.first().first().toString()));
    // Nothing half-written: the older copy stays as it was, and no temporary file is left.
    QCOMPARE(readFile(folder() + "/kelm5_034.000.7z"), QByteArray("an older copy"));
    // Hidden files are listed too, so a leftover temporary file of any name would fail this check.
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"kelm5_034.000.7z"});
}

void TestKelmUpdateDownloads::secondDownloadReplacesTheFirst()
{
    NetStubRoute slow = FirmwareSite::archive("kelm5_035.000.7z", m_archive);
    // The first reply is held back, so the second startDownload is issued while the first is still
    // in flight.
    slow.delayMs = 800;
    m_stub.setRoutes(
        {slow, FirmwareSite::archive("kelm5_036.000.7z", m_archive), FirmwareSite::downloadAnnouncement()});
    KelmUpdate* update = make();
    QSignalSpy success(update, &KelmUpdate::downloadSuccess);
    QSignalSpy expanded(update, &KelmUpdate::extractArchiveDone);
    update->startDownload("kelm5_035.000.7z");
    update->startDownload("kelm5_036.000.7z");
    QVERIFY(expanded.wait(10000));
    QCOMPARE(update->downloadFileName, QString("kelm5_036.000.7z"));
    // The first one's end is no longer awaited: it only ends a pending list check.
    update->firmwareCheckPending = true;
    QTRY_VERIFY_WITH_TIMEOUT(!update->firmwareCheckPending, 5000);
    QTest::qWait(100);
    QCOMPARE(success.size(), 1);
    QCOMPARE(expanded.size(), 1);
}

void TestKelmUpdateDownloads::usersOwnArchive()
{
    KelmUpdate* update = make();
    QSignalSpy expanded(update, &KelmUpdate::extractArchiveDone);

    // A good archive elsewhere is copied into the firmware folder and expanded.
    QString path = m_dir.filePath("mine/kelm5_040.000.7z");
    QVERIFY(writeFile(path, m_archive));
    // expandArchive(path) copies the file into the firmware folder, sets downloadFileName to its
    // bare name, and returns true on success.
    QVERIFY(update->expandArchive(path));
    QCOMPARE(expanded.size(), 1);
    QCOMPARE(readFile(folder() + "/kelm5_040.000.7z"), m_archive);
    QCOMPARE(update->downloadFileName, QString("kelm5_040.000.7z"));

    // A damaged one: our copy goes, the user's file stays; the result says it failed.
    QByteArray damaged = m_archive;
    // XOR at the middle byte damages the content; the copy in the firmware folder is removed,
    // while the source is left alone.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x33);
    path = m_dir.filePath("mine/kelm5_041.000.7z");
    QVERIFY(writeFile(path, damaged));
    QVERIFY(!update->expandArchive(path));
    QCOMPARE(readFile(path), damaged);
    QVERIFY(!QFile::exists(folder() + "/kelm5_041.000.7z"));

    // The same damaged file given where it already lies in the firmware folder is never deleted.
    path = folder() + "/kelm5_042.000.7z";
    QVERIFY(writeFile(path, damaged));
    m_prompt->messages.clear();
    // With the source already in the firmware folder, there is no separate copy to remove, so the
    // file stays and one error box is shown.
    QVERIFY(!update->expandArchive(path));
    QCOMPARE(readFile(path), damaged);
    QCOMPARE(m_prompt->messages.size(), 1);
    QVERIFY(m_prompt->messages.first().text.startsWith("Error extracting files from archive. #"));

    QString missing = m_dir.filePath("mine/none.7z");
    // A missing source returns false and emits nothing; the spy stays at the single earlier
    // success.
    QVERIFY(!update->expandArchive(missing));
    QCOMPARE(expanded.size(), 1);
}

void TestKelmUpdateDownloads::expandToPath()
{
    KelmUpdate* update = make();
    QString archive = m_dir.filePath("src/kelm5_050.000.7z");
    QVERIFY(writeFile(archive, m_archive));
    // The destination's folders do not exist yet; expandArchiveToPath makes them.
    QString destination = m_dir.filePath("drive/Velmarix/Firmware/kelm5_050.000.7z");
    QVERIFY(update->expandArchiveToPath(archive, destination));
    // The copy stays, and the files beside it are those 7zz writes.
    QCOMPARE(readFile(destination), m_archive);
    const QMap<QString, QByteArray> byTool = SevenZip::extract(archive);
    // The tool's keys keep the subfolder, so the expanded files are expected at the same relative
    // paths beside the copied archive.
    QCOMPARE(byTool.size(), m_files.size());
    for (auto it = byTool.constBegin(); it != byTool.constEnd(); ++it)
        QCOMPARE(readFile(m_dir.filePath("drive/Velmarix/Firmware/" + it.key())), it.value());

    QString missing = m_dir.filePath("src/none.7z");
    QVERIFY(!update->expandArchiveToPath(missing, destination));
}

void TestKelmUpdateDownloads::copies()
{
    KelmUpdate* update = make();
    const QString a = m_dir.filePath("copy/a.bin");
    const QString b = m_dir.filePath("copy/deeper/still/b.bin");
    QVERIFY(writeFile(a, noise(3000, 6)));

    // The two missing levels of folders under copy/ are created by copyFile.
    QVERIFY(update->copyFile(a, b)); // the folder is made on the way
    QCOMPARE(readFile(b), noise(3000, 6));
    // One file under two spellings is not copied onto itself (which would empty it).
    QVERIFY(update->copyFile(a, m_dir.filePath("copy/deeper/../a.bin")));
    QCOMPARE(readFile(a), noise(3000, 6));
    // On Unix QFile::link makes a symbolic link, which is a third spelling of the same file.
    QVERIFY(QFile::link(a, m_dir.filePath("copy/link.bin")));
    QVERIFY(update->copyFile(m_dir.filePath("copy/link.bin"), a));
    QCOMPARE(readFile(a), noise(3000, 6));
    // An unreadable source leaves the destination as it was.
    QVERIFY(!update->copyFile(m_dir.filePath("copy/none.bin"), b));
    QCOMPARE(readFile(b), noise(3000, 6));

    // The user's own S-record and bundle files land in the firmware folder.
    QString srec = m_dir.filePath("copy/kelm4_app.s19");
    QVERIFY(writeFile(srec, "S00600004844521B\n"));
    // Besides copying, saveSRecordFile sets downloadFileName to the bare file name.
    QVERIFY(update->saveSRecordFile(srec));
    QCOMPARE(update->downloadFileName, QString("kelm4_app.s19"));
    QCOMPARE(readFile(folder() + "/kelm4_app.s19"), QByteArray("S00600004844521B\n"));
    QString bundle = m_dir.filePath("copy/kelm5_bundle.bin");
    QVERIFY(writeFile(bundle, noise(1664, 7)));
    QVERIFY(update->saveBinaryFile(bundle));
    QCOMPARE(readFile(folder() + "/kelm5_bundle.bin"), noise(1664, 7));
    QString none = m_dir.filePath("copy/none.bin");
    // A missing source makes both save methods return false.
    QVERIFY(!update->saveBinaryFile(none));
    QVERIFY(!update->saveSRecordFile(none));
}

// A size limit below the source length makes the copy fail part way. The previous destination must
// survive, with no temporary file left in the folder.
void TestKelmUpdateDownloads::copyThatCannotBeWrittenWhole()
{
    KelmUpdate* update = make();
    const QString source = m_dir.filePath("big/source.bin");
    const QString destination = m_dir.filePath("big/destination.bin");
    QVERIFY(writeFile(source, noise(300000, 8)));
    QVERIFY(writeFile(destination, "the previous copy"));

    // A file-size limit makes writes fail part way, as a full disk does.
    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // SIGXFSZ would end the process when the limit is passed; ignoring it turns the excess write
    // into an error instead.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 100000 bytes, below the 300000-byte source, so the write fails after part of the data.
    small.rlim_cur = 100000;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    const bool copied = update->copyFile(source, destination);
    // Restored right after the call and before any check that could return early, so later tests
    // never run under the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    QVERIFY(!copied);
    QCOMPARE(readFile(destination), QByteArray("the previous copy"));
    QCOMPARE(QDir(m_dir.filePath("big")).entryList(QDir::Files | QDir::Hidden),
             QStringList({"destination.bin", "source.bin"}));
}

void TestKelmUpdateDownloads::diagnosticUploads()
{
    // Only the upload of two.log is answered with 500; the other PUTs under /usbdiag/ get 201.
    NetStubRoute refused = NetStubRoute::prefixed("PUT", "/usbdiag/case7-two.log", {}, 500);
    m_stub.setRoutes({refused, NetStubRoute::prefixed("PUT", "/usbdiag/", {}, 201)});
    KelmUpdate* update = make();
    QList<QString> files;
    for (const char* name : {"one.log", "two.log", "three.log"}) {
        files << m_dir.filePath(QString("diag/") + name);
        QVERIFY(writeFile(files.last(), name));
    }
    // Each remote prefix is joined to the file's name, so "case7-" with two.log gives
    // /usbdiag/case7-two.log.
    QList<QString> remote{"case7-", "case7-", "case7-"};
    QSignalSpy complete(update, &KelmUpdate::uploadComplete);
    QVERIFY(update->startDiagLogUpload(files, remote));
    QVERIFY(update->uploadPending);
    // On success, startDiagLogUpload takes the items out of both lists, leaving the caller's lists
    // empty.
    QVERIFY(files.isEmpty() && remote.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(complete.size(), 3, 10000);
    int failures = 0;
    // The first argument of uploadComplete is the success flag; exactly one of the three is false,
    // and it produces one "Upload failed" box.
    for (const QList<QVariant>& signal : complete)
        failures += !signal.at(0).toBool();
    QCOMPARE(failures, 1);
    QCOMPARE(m_prompt->messages.size(), 1);
    QVERIFY(m_prompt->messages.first().text.startsWith("Upload failed: "));

    QStringList targets;
    for (const NetStubRequest& r : m_stub.requests()) {
        targets << r.target;
        // Every request carries Basic authentication for VxUtilDiag with the diagnostics password
        // set in init.
        QCOMPARE(r.header("Authorization"), "Basic " + QByteArray("VxUtilDiag:diag-pw").toBase64());
    }
    targets.sort();
    QCOMPARE(targets,
             QStringList({"/usbdiag/case7-one.log", "/usbdiag/case7-three.log", "/usbdiag/case7-two.log"}));

    // A file that is not there: nothing is sent and the lists stay for the caller.
    QList<QString> gone{m_dir.filePath("diag/none.log")};
    QList<QString> names{"x-"};
    // A missing file makes the call return false before anything is sent, and both lists are left
    // as given.
    QVERIFY(!update->startDiagLogUpload(gone, names));
    QCOMPARE(gone.size(), 1);
}

QTEST_MAIN(TestKelmUpdateDownloads)
#include "tst_kelmupdatedownloads.moc"
