/*
 * Exercises WebUpdate against a local NetStub HTTPS server whose routes each test sets and whose
 * received requests it records. initTestCase starts the server once and saves the system SSL
 * configuration; init, run before each test, makes the server's certificate accepted again, writes
 * the API and upload URLs and passwords into the settings, and clears the request log, so each
 * test sees only its own traffic. Download tests check the saved file, the POST announcing it, and
 * that each failed or refused download ends with one downloadReqDone, no busy state and an empty
 * folder. Upload tests check the PUT targets, which account is sent, and that no password reaches
 * the program log.
 */
#include "../../sim/logcapture.h"
#include "firmwareaccounts.h"
#include "firmwaresite.h"
#include "netstub.h"
#include "progressbar.h"
#include "webupdate.h"

#include <QAction>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

// The download and upload client against the HTTPS stand-in: downloads saved, cancelled
// and refused, the announcement and the update report as sent, uploads as HTTPS PUTs.
class TestWebUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void downloadIsSavedAndAnnounced();
    void downloadFailures_data();
    void downloadFailures();
    void downloadCancelledFromTheProgressBar();
    void twoDownloadsAtOnce();
    void updateReport();
    void uploads();
    void uploadRefusals_data();
    void uploadRefusals();
    void secretsNeverReachTheLog();
    void plainFileNames_data();
    void plainFileNames();

private:
    NetStub m_stub;
    QTemporaryDir m_dir;
    // Kept so one data row can put the system's certificate store back and have the server's
    // certificate rejected.
    QSslConfiguration m_systemDefault;
};

namespace {

const char* const Password = "api-Pa55word";

QByteArray archiveBytes(int size)
{
    // Byte i is the low eight bits of (i*31) xor (i >> 7), so the content varies along the file
    // and a lost or reordered chunk shows in the comparison.
    QByteArray b(size, 0);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31) ^ (i >> 7));
    return b;
}

NetStubRoute file(const QString& path, const QByteArray& body)
{
    // Serves body under the last path segment, e.g. "/files/kelm5_032.015.7z" gives
    // "kelm5_032.015.7z".
    return FirmwareSite::archive(path.section('/', -1), body);
}

QByteArray apiAccount()
{
    // The API account name with the same Password that init writes into the settings.
    return FirmwareSite::basic("velmarixfirmware", Password);
}

NetStubRoute announcement()
{
    return FirmwareSite::downloadAnnouncement(apiAccount());
}

QStringList filesIn(const QString& dir)
{
    // Hidden entries count too, so a dot-named leftover file would also fail the emptiness checks.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

void TestWebUpdate::initTestCase()
{
    qRegisterMetaType<QNetworkReply*>();
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_stub.start(&error), qPrintable(error));
    // Read before init replaces the default with the server's configuration.
    m_systemDefault = QSslConfiguration::defaultConfiguration();
}

void TestWebUpdate::init()
{
    // Set again before every test because the untrusted row of downloadFailures restores the
    // system configuration.
    QSslConfiguration::setDefaultConfiguration(m_stub.sslConfiguration());
    QSettings s("Velmarix", "Zurevid");
    s.setValue(FirmwareAccounts::ApiBaseUrlKey, m_stub.url("/api/").toString());
    s.setValue(FirmwareAccounts::ApiPasswordKey, Password);
    s.setValue(FirmwareAccounts::UploadBaseUrlKey, m_stub.baseUrl().toString());
    s.setValue(FirmwareAccounts::DiagnosticsUploadPasswordKey, "diag-pw");
    s.setValue(FirmwareAccounts::CardFileUploadPasswordKey, "card-pw");
    // Otherwise earlier tests' requests would count in the checks on m_stub.requests().
    m_stub.clearRequests();
}

void TestWebUpdate::downloadIsSavedAndAnnounced()
{
    const QByteArray body = archiveBytes(100000);
    m_stub.setRoutes({file("/files/kelm5_032.015.7z", body), announcement()});
    const QString folder = m_dir.filePath("saved/KelmFirmware"); // made on the way

    QStatusBar status;
    WebUpdate client(&status);
    QSignalSpy done(&client, &WebUpdate::downloadReqDone);
    QSignalSpy idle(&client, &WebUpdate::networkOperationsDone);
    QNetworkReply* reply =
        client.downloadFile(m_stub.url("/files/kelm5_032.015.7z").toString(), folder, true);
    QVERIFY(reply);
    QVERIFY(client.isNetworkBusy());
    // The bar is shown with its download label as soon as the request starts, before any data
    // arrives.
    QVERIFY(client.progress()->isShown());
    QCOMPARE(client.progress()->textLabel()->text(), QString("Firmware Download Progress "));
    QVERIFY(done.wait(10000));
    // The signal carries the reply, the success flag and a message, in that order; the message is
    // printed when the flag is false.
    QVERIFY(done[0][0].value<QNetworkReply*>() == reply);
    QVERIFY2(done[0][1].toBool(), qPrintable(done[0][2].toString()));
    QVERIFY(!client.isNetworkBusy());
    QVERIFY(!client.progress()->isShown());
    // networkOperationsDone fires once no transfer is left.
    QVERIFY(!idle.isEmpty());

    QFile saved(folder + "/kelm5_032.015.7z");
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), body);

    // Two requests are expected, the GET of the file and the POST announcing it; the POST is
    // picked out by its method.
    QVERIFY(m_stub.waitForRequests(2));
    NetStubRequest announce;
    for (const NetStubRequest& r : m_stub.requests())
        if (r.method == "POST")
            announce = r;
    // The announcement names the saved file in the query string and sends the API account as Basic
    // authorization, with no body or Content-Type.
    QCOMPARE(announce.target, QString("/api/firmware/download?file=kelm5_032.015.7z"));
    QCOMPARE(announce.header("Authorization"),
             "Basic " + QByteArray("velmarixfirmware:").append(Password).toBase64());
    QCOMPARE(announce.body, QByteArray());
    QVERIFY(!announce.hasHeader("Content-Type"));
}

void TestWebUpdate::downloadFailures_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("sent"); // a GET reaches the server
    // Expected part of the failure message; an empty one matches any message.
    QTest::addColumn<QString>("message");

    QTest::newRow("not found") << "/files/missing.7z"
                               << "f1" << true << true << "";
    // downloadFailures creates "blocker" as a file, so no folder can be made under it; the GET is
    // still sent, so the folder is created only while the download runs.
    QTest::newRow("cannot be saved: folder is a file")
        << "/files/a.7z"
        << "blocker/sub" << true << true << "Could not create the folder";
    // With the system certificates restored the handshake fails, so no GET arrives although
    // downloadFile returned a reply.
    QTest::newRow("untrusted certificate")
        << "/files/a.7z"
        << "f2" << false << false << "the server's certificate was not accepted";
    QTest::newRow("plain http") << "http://HOST/files/a.7z"
                                << "f3" << true << false << "HTTPS only";
    QTest::newRow("no file name") << "/files/"
                                  << "f4" << true << false << "not a plain file name";
    // "RELATIVE" turns into the relative folder "KelmFirmware".
    QTest::newRow("relative folder") << "/files/a.7z"
                                     << "RELATIVE" << true << false << "not an absolute path";
    QTest::newRow("hidden file name") << "/files/.profile"
                                      << "f5" << true << false << "not a plain file name";
    // Separators sent encoded still name folders: the file is refused under the name it asks for.
    QTest::newRow("encoded separators")
        << "/files/..%2F..%2Fevil.7z"
        << "f8" << true << false << "The file name \"../../evil.7z\" is not a plain file name";
    QTest::newRow("encoded separator in the name")
        << "/files/sub%2fevil.7z"
        << "f9" << true << false << "The file name \"sub/evil.7z\" is not a plain file name";
    // The route announces 100000000 bytes while sending 1000, and the download fails on the
    // announced size after its GET.
    QTest::newRow("announced length above the cap") << "/files/huge.7z"
                                                    << "f6" << true << true << "larger than";
    // The server closes the connection after 20000 of 50000 bytes, and no partial file may remain.
    QTest::newRow("connection dropped mid-body") << "/files/cut.7z"
                                                 << "f7" << true << true << "";
}

void TestWebUpdate::downloadFailures()
{
    QFETCH(QString, url);
    QFETCH(QString, folder);
    QFETCH(bool, trusted);
    QFETCH(bool, sent);
    QFETCH(QString, message);

    NetStubRoute huge = file("/files/huge.7z", archiveBytes(1000));
    huge.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("100000000")));
    NetStubRoute cut = file("/files/cut.7z", archiveBytes(50000));
    cut.dropAfterBytes = 20000;
    NetStubRoute notFound = NetStubRoute::json("GET", "/files/missing.7z", "{}", 404);
    m_stub.setRoutes({file("/files/a.7z", "7z"), huge, cut, notFound, announcement()});
    QVERIFY(QFile(m_dir.filePath("blocker")).open(QIODevice::WriteOnly));
    if (!trusted)
        QSslConfiguration::setDefaultConfiguration(m_systemDefault);

    // http rows keep their own URL with the server's address filled in; every other row is a path
    // appended to the server's base URL.
    const QString target = url.startsWith("http://")
                               ? QString(url).replace("HOST", "127.0.0.1:" + QString::number(m_stub.port()))
                               : m_stub.baseUrl().toString() + url;
    const QString dir = folder == "RELATIVE" ? QString("KelmFirmware") : m_dir.filePath(folder);
    WebUpdate client;
    QSignalSpy done(&client, &WebUpdate::downloadReqDone);
    QNetworkReply* reply = client.downloadFile(target, dir, true);
    // For trusted rows a reply is returned exactly when a GET goes out, so refusals return null;
    // the untrusted row gets a reply whose handshake then fails.
    QCOMPARE(reply != nullptr, trusted ? sent : true);
    QVERIFY(done.wait(10000));
    // Each failure, even a refusal without a reply, emits downloadReqDone exactly once.
    QCOMPARE(done.size(), 1);
    QVERIFY(!done[0][1].toBool());
    QVERIFY2(done[0][2].toString().contains(message), qPrintable(done[0][2].toString()));
    QVERIFY(!client.isNetworkBusy());
    // Nothing received or refused is left in the folder; a folder that was never created also
    // lists empty.
    QVERIFY(filesIn(dir).isEmpty());
    QVERIFY(!QFile::exists(m_dir.filePath("evil.7z")));
    // Gives any late request time to reach the server's log before the GET check.
    QTest::qWait(20);
    bool got = false;
    for (const NetStubRequest& r : m_stub.requests())
        got = got || r.method == "GET";
    QCOMPARE(got, sent);
}

void TestWebUpdate::downloadCancelledFromTheProgressBar()
{
    NetStubRoute slow = file("/files/slow.7z", archiveBytes(400000));
    // 400000 bytes in 8192-byte chunks 20 ms apart makes 49 chunks, about one second, which leaves
    // time to cancel mid-transfer.
    slow.chunkSize = 8192;
    slow.chunkDelayMs = 20;
    m_stub.setRoutes({slow, announcement()});
    const QString folder = m_dir.filePath("cancelled");

    QStatusBar status;
    WebUpdate client(&status);
    QSignalSpy done(&client, &WebUpdate::downloadReqDone);
    QNetworkReply* reply = client.downloadFile(m_stub.url("/files/slow.7z").toString(), folder, true);
    QVERIFY(reply);
    QSignalSpy progress(reply, &QNetworkReply::downloadProgress);
    // Waits for the first received bytes so the cancel hits a running download; the empty done spy
    // confirms it has not finished yet.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toLongLong() > 0, 10000);
    QVERIFY(done.isEmpty());

    // The user picks "Cancel" from the status bar's right-click menu.
    QMetaObject::invokeMethod(client.progress(), "contextMenuRequest", Q_ARG(QPoint, QPoint(1, 1)));
    // The request made the menu while the bar is shown, and Cancel is its single action.
    QVERIFY(client.progress()->contextMenu());
    QCOMPARE(client.progress()->contextMenu()->actions().size(), 1);
    client.progress()->contextMenu()->actions().first()->trigger();

    // Triggering may emit downloadReqDone at once, so the spy is checked before waiting.
    QVERIFY(!done.isEmpty() || done.wait(5000));
    QVERIFY(!done[0][1].toBool());
    QCOMPARE(done[0][2].toString(), QString("Download cancelled"));
    QVERIFY(!client.progress()->isShown());
    // The partly received file is removed when the download is cancelled.
    QVERIFY(filesIn(folder).isEmpty());
}

void TestWebUpdate::twoDownloadsAtOnce()
{
    m_stub.setRoutes({file("/files/one.7z", "first"), file("/files/two.7z", "second"), announcement()});
    const QString folder = m_dir.filePath("two");
    WebUpdate client;
    QSignalSpy done(&client, &WebUpdate::downloadReqDone);
    client.downloadFile(m_stub.url("/files/one.7z").toString(), folder, false);
    // Both requests are started before either finishes.
    client.downloadFile(m_stub.url("/files/two.7z").toString(), folder, false);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 10000);
    QVERIFY(done[0][1].toBool() && done[1][1].toBool());
    QFile one(folder + "/one.7z"), two(folder + "/two.7z");
    QVERIFY(one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly));
    // Each reply is saved under its own name with its own content, so the two transfers stay
    // apart.
    QCOMPARE(one.readAll(), QByteArray("first"));
    QCOMPARE(two.readAll(), QByteArray("second"));
}

void TestWebUpdate::updateReport()
{
    m_stub.setRoutes({FirmwareSite::updateReport(apiAccount())});
    WebUpdate client;
    // The returned reply is watched directly, since no WebUpdate signal is spied here.
    QNetworkReply* reply = client.sendFirmwareUpdateInfo("kelm5_032.015.7z", "430012345");
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    const QList<NetStubRequest> log = m_stub.requests();
    // Exactly one request: the report is not also announced like a download.
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].method, QString("POST"));
    QCOMPARE(log[0].target, QString("/api/firmware/update"));
    QCOMPARE(log[0].header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(log[0].header("Authorization"),
             "Basic " + QByteArray("velmarixfirmware:").append(Password).toBase64());
    QVERIFY(log[0].body.contains('\n')); // the indented form
    const QJsonObject body = QJsonDocument::fromJson(log[0].body).object();
    // The body holds exactly these three fields.
    QCOMPARE(body,
             QJsonObject(
                 {{"file", "kelm5_032.015.7z"}, {"client", "utility-mac"}, {"serial_number", "430012345"}}));
}

void TestWebUpdate::uploads()
{
    // Accepts a PUT to any path with status 201.
    const NetStubRoute put = NetStubRoute::prefixed("PUT", "/", {}, 201);
    m_stub.setRoutes({put});
    const QString a = m_dir.filePath("up/diag1.bin");
    const QString b = m_dir.filePath("up/diag2.json");
    QDir().mkpath(m_dir.filePath("up"));
    QFile fa(a), fb(b);
    QVERIFY(fa.open(QIODevice::WriteOnly) && fa.write("one") == 3);
    QVERIFY(fb.open(QIODevice::WriteOnly) && fb.write("{\"two\":2}") == 9);
    fa.close();
    fb.close();

    QStatusBar status;
    WebUpdate client(&status);
    QSignalSpy done(&client, &WebUpdate::uploadReqDone);
    QList<QString> files{a, b};
    // Only the first file gets a remote prefix; the second has none and goes to the root.
    QList<QString> remote{"usbdiag/"};
    // The given URL's path is not used: the targets below are the remote prefix plus file name,
    // without "/ignored/path".
    QVERIFY(client.uploadFile(m_stub.url("/ignored/path").toString(), files, true, remote, true));
    QVERIFY(client.isNetworkBusy());
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 10000);
    QVERIFY(done[0][1].toBool() && done[1][1].toBool());
    QVERIFY(!client.isNetworkBusy());

    QMap<QString, NetStubRequest> byTarget;
    for (const NetStubRequest& r : m_stub.requests())
        byTarget.insert(r.target, r);
    // Map keys sort the two targets, since the uploads may arrive in either order.
    QCOMPARE(byTarget.keys(), QStringList({"/diag2.json", "/usbdiag/diag1.bin"}));
    QCOMPARE(byTarget["/usbdiag/diag1.bin"].body, QByteArray("one"));
    QCOMPARE(byTarget["/diag2.json"].body, QByteArray("{\"two\":2}"));
    // With these flags the diagnostics account and the password init stored for it are sent.
    QCOMPARE(byTarget["/diag2.json"].header("Authorization"),
             "Basic " + QByteArray("VxUtilDiag:diag-pw").toBase64());

    // The card-file account for the other kind of upload.
    done.clear();
    m_stub.clearRequests();
    QList<QString> one{a};
    QList<QString> none;
    // With the other flags the card-file account and its password are sent instead.
    QVERIFY(client.uploadFile(m_stub.url("/").toString(), one, false, none, false));
    QVERIFY(done.wait(10000));
    QCOMPARE(m_stub.requests().value(0).header("Authorization"),
             "Basic " + QByteArray("VxQuillet:card-pw").toBase64());

    // Nothing to send is a success that sends nothing.
    m_stub.clearRequests();
    // An empty file list returns true at once.
    QVERIFY(client.uploadFile(m_stub.url("/").toString(), none, true, none, true));
    // Time for any request to arrive, so an empty log means none was sent.
    QTest::qWait(50);
    QVERIFY(m_stub.requests().isEmpty());
}

void TestWebUpdate::uploadRefusals_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("remote");
    QTest::addColumn<bool>("result");
    // Number of PUTs that reach the server.
    QTest::addColumn<int>("sent");

    // A missing file anywhere in the list refuses the whole call before any PUT, so x1 is not sent
    // either.
    QTest::newRow("second of three missing")
        << "https" << QStringList{"x1", "missing", "x2"} << QStringList() << false << 0;
    QTest::newRow("plain http") << "http" << QStringList{"x1"} << QStringList() << false << 0;
    // x1, with an empty remote name, goes out before "../" for x2 is refused, so the call returns
    // false after one PUT.
    QTest::newRow("remote name leaves the folder")
        << "https" << QStringList{"x1", "x2"} << QStringList{"", "../"} << false << 1;
    // The upload base URL names another host, so the PUT to this server carries no Authorization;
    // the next init restores the setting.
    QTest::newRow("foreign host gets no account")
        << "foreign" << QStringList{"x1"} << QStringList() << true << 1;
}

void TestWebUpdate::uploadRefusals()
{
    QFETCH(QString, url);
    QFETCH(QStringList, files);
    QFETCH(QStringList, remote);
    QFETCH(bool, result);
    QFETCH(int, sent);

    const NetStubRoute put = NetStubRoute::prefixed("PUT", "/");
    m_stub.setRoutes({put});
    QList<QString> paths;
    for (const QString& f : files) {
        paths << m_dir.filePath("refuse/" + f);
        // "missing" is the one name left uncreated.
        if (f != "missing") {
            QDir().mkpath(m_dir.filePath("refuse"));
            QFile out(paths.last());
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("data");
        }
    }
    if (url == "foreign") {
        // The upload host in the settings is another one: the account stays home.
        QSettings("Velmarix", "Zurevid")
            .setValue(FirmwareAccounts::UploadBaseUrlKey, "https://upload.invalid/");
    }
    QString target = m_stub.url("/").toString();
    if (url == "http")
        target.replace("https:", "http:");

    WebUpdate client;
    QSignalSpy done(&client, &WebUpdate::uploadReqDone);
    QList<QString> names = remote;
    QCOMPARE(client.uploadFile(target, paths, false, names, true), result);
    // Waits only when a PUT is expected; the qWait below covers rows expecting none.
    if (sent > 0)
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), sent, 10000);
    QTest::qWait(50);
    const QList<NetStubRequest> log = m_stub.requests();
    QCOMPARE(log.size(), sent);
    for (const NetStubRequest& r : log)
        QVERIFY(url != "foreign" || !r.hasHeader("Authorization"));
}

void TestWebUpdate::secretsNeverReachTheLog()
{
    // Captures the program log from here until stop.
    const QSharedPointer<LogCapture> capture = LogCapture::start();

    const NetStubRoute put = NetStubRoute::prefixed("PUT", "/");
    m_stub.setRoutes(
        {file("/files/a.7z", "7z"), announcement(), FirmwareSite::updateReport(apiAccount()), put});
    const QString upload = m_dir.filePath("log/upload.bin");
    QDir().mkpath(m_dir.filePath("log"));
    QFile f(upload);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
    f.close();

    WebUpdate client;
    QSignalSpy downloaded(&client, &WebUpdate::downloadReqDone);
    QSignalSpy uploaded(&client, &WebUpdate::uploadReqDone);
    client.downloadFile(m_stub.url("/files/a.7z").toString(), m_dir.filePath("log"), false);
    QNetworkReply* report = client.sendFirmwareUpdateInfo("a.7z", "1");
    QSignalSpy reported(report, &QNetworkReply::finished);
    QList<QString> files{upload};
    QList<QString> none;
    // An account written into the address by a caller is dropped, not sent or logged.
    QString withAccount = m_stub.url("/").toString().replace("https://", "https://VxUtilDiag:url-secret@");
    QVERIFY(client.uploadFile(withAccount, files, false, none, true));
    QVERIFY(downloaded.wait(10000));
    // A spy may already have fired while another was waited for, hence the isEmpty checks.
    QVERIFY(!uploaded.isEmpty() || uploaded.wait(10000));
    QVERIFY(!reported.isEmpty() || reported.wait(10000));

    QVERIFY(capture->stop());
    // The statements did reach the program log, so the check below looked at them.
    const QString log = capture->logLines().join('\n');
    // These lines show the capture saw the report, download and upload statements, so an empty
    // leak result is meaningful.
    QVERIFY2(log.contains(",UI-INFO, Sending firmware update info: id="), qPrintable(log));
    QVERIFY2(log.contains(",UI-DEBUG, Started downloading \"a.7z\""), qPrintable(log));
    QVERIFY2(log.contains(",UI-DEBUG, Upload succeeded:"), qPrintable(log));
    // leak must be empty: no captured line may contain the API password, the diagnostics password,
    // the URL password or the API account value from its sixth byte on.
    const QString leak = capture->lineWithSecret(
        {Password, "diag-pw", "url-secret", QString::fromLatin1(apiAccount().mid(6))});
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
    // No request's Authorization header may carry the base64 of the URL password.
    for (const NetStubRequest& r : m_stub.requests())
        QVERIFY(!r.header("Authorization").contains(QByteArray("url-secret").toBase64()));
}

void TestWebUpdate::plainFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    // Letters, digits, underscores and dots are accepted.
    QTest::newRow("archive") << "kelm5v3_032.015_secure.7z" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent") << ".." << false;
    // Two dots anywhere are refused, not only a whole ".." name.
    QTest::newRow("parent inside") << "a..b.7z" << false;
    QTest::newRow("separator") << "a/b.7z" << false;
    QTest::newRow("backslash") << "a\\b.7z" << false;
    // A leading dot is refused even with an extension.
    QTest::newRow("hidden") << ".7z" << false;
    // A space is refused too.
    QTest::newRow("blank") << "a b.7z" << false;
}

void TestWebUpdate::plainFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    // isPlainFileName is static, so no client is needed.
    QCOMPARE(WebUpdate::isPlainFileName(name), plain);
}

QTEST_MAIN(TestWebUpdate)
#include "tst_webupdate.moc"
