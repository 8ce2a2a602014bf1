// The upload worker on a thread of its own against the HTTPS stand-in's object store, which
// checks every request's signature with botocore.
#include "../sim/logcapture.h"
#include "clock.h"
#include "diagnosticsaccounts.h"
#include "durations.h"
#include "logupload.h"
#include "memorysecretstore.h"
#include "netstub.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QSslConfiguration>
#include <QThread>
#include <QtTest>

namespace {
// These values feed both the settings the worker reads and the route that checks its requests;
// setStore can swap the secret the route verifies against, so the worker's signature stops
// matching.
const QString Bucket = QStringLiteral("diag-bucket");
const QString KeyId = QStringLiteral("AKIDZUREVIDTEST00001");
const QString Secret = QStringLiteral("zUu2k0q/Py4f+DhbiftZdgnlgEtx7648820882389");
const QString Region = QStringLiteral("eu-west-1");
} // namespace

// One LogUpload worker lives on m_thread for the whole run, and each test drives it through
// poll(), so the upload pass runs on the worker's thread while the test thread blocks.
class TestLogUpload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void storesUnderUploadDayAndRemoves();
    void failingStoreKeepsFileAndRetries_data();
    void failingStoreKeepsFileAndRetries();
    void wrongSizeKeepsFile();
    void hiddenFileNeverSent();
    void settingOffKeepsFiles();
    void noAccountSendsNothing();
    void pollsByItself();

private:
    // Replaces every route on m_stub with one object-store route under "/diag-bucket/";
    // headSizeDelta shifts the size its HEAD reply reports (wrongSizeKeepsFile passes -1), and
    // secret is the key it verifies signatures with.
    void setStore(NetStubRoute::StoreMode mode, int headSizeDelta = 0, const QString& secret = Secret);
    void poll();
    QString writeFile(const QString& name, const QByteArray& content);
    static QByteArray randomBytes(int size);

    NetStub m_stub;
    MemorySecretStore m_secrets;
    QSslConfiguration m_systemDefault;
    QString m_upload;
    QThread m_thread;
    // Has no parent so it can be moved to m_thread; it is freed by deleteLater when that thread
    // finishes.
    LogUpload* m_worker = nullptr;
};

void TestLogUpload::initTestCase()
{
    QString error;
    QVERIFY2(m_stub.start(&error), qPrintable(error));
    // The old default is kept for cleanupTestCase, and the stub's configuration replaces it so the
    // worker's HTTPS requests accept the stub's certificate.
    m_systemDefault = QSslConfiguration::defaultConfiguration();
    QSslConfiguration::setDefaultConfiguration(m_stub.sslConfiguration());

    // Credentials come from this store, not from settings; noAccountSendsNothing briefly swaps in
    // an empty one.
    DiagnosticsAccounts::setSecretStore(&m_secrets);
    m_secrets.setValue(DiagnosticsAccounts::StorageAccessKeyIdSecret, KeyId);
    m_secrets.setValue(DiagnosticsAccounts::StorageSecretAccessKeySecret, Secret);
    // ZUREVID_TEST_TMP lets the run choose a scratch place, falling back to the system temp
    // folder.
    const QString logFolder = qEnvironmentVariable("ZUREVID_TEST_TMP", QDir::tempPath()) + "/logs";
    m_upload = logFolder + "/Upload";
    QVERIFY(QDir().mkpath(m_upload));
    QSettings settings("Velmarix", "Zurevid");
    settings.setValue("Log Files Path", logFolder);
    settings.setValue(DiagnosticsAccounts::StorageEndpointKey, m_stub.baseUrl().toString());
    settings.setValue(DiagnosticsAccounts::StorageBucketKey, Bucket);
    settings.setValue(DiagnosticsAccounts::StorageRegionKey, Region);
    // Flushes the values before the worker thread starts and reads them through its own settings
    // object.
    settings.sync();

    // This worker polls only when a test asks it to.
    Durations::setOverride("Diagnostics upload poll", 3600000);
    m_worker = new LogUpload;
    m_worker->moveToThread(&m_thread);
    // initUpload runs on the worker thread once it starts, so whatever it sets up belongs to that
    // thread.
    connect(&m_thread, &QThread::started, m_worker, &LogUpload::initUpload);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    // Retries until initUpload has run on the other thread; comparing QDir values checks the same
    // directory rather than identical strings.
    QTRY_COMPARE(QDir(m_worker->uploadFolder()), QDir(m_upload));
}

void TestLogUpload::init()
{
    // A null date-time undoes a fixed clock, so only storesUnderUploadDayAndRemoves runs at its
    // chosen moment.
    Clock::setFixed(QDateTime());
    QSettings("Velmarix", "Zurevid").setValue(DiagnosticsAccounts::UploadDiagnosticFilesKey, true);
    // QDir::Hidden is included so the dot-file from hiddenFileNeverSent is cleared as well.
    for (const QString& name : QDir(m_upload).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(m_upload + "/" + name);
    // Clears objects earlier tests stored, so storedObject and hasStoredObject see only this
    // test's uploads.
    QDir(m_stub.folder() + "/objects").removeRecursively();
    setStore(NetStubRoute::StoreMode::Ok);
    // Cleared after setStore, so every test starts with an empty request list.
    m_stub.clearRequests();
}

void TestLogUpload::cleanupTestCase()
{
    m_thread.quit();
    // Waiting lets finished fire, which runs deleteLater on the worker before the secret store is
    // unset.
    m_thread.wait();
    DiagnosticsAccounts::setSecretStore(nullptr);
    Durations::reset();
    Clock::setFixed(QDateTime());
    QSslConfiguration::setDefaultConfiguration(m_systemDefault);
}

void TestLogUpload::setStore(NetStubRoute::StoreMode mode, int headSizeDelta, const QString& secret)
{
    QVERIFY(m_stub.setRoutes(
        {NetStubRoute::objectStoreRoute("/" + Bucket + "/", KeyId, secret, Region, mode, headSizeDelta)}));
}

void TestLogUpload::poll()
{
    // BlockingQueuedConnection runs checkForFileUpload on the worker's thread and blocks until it
    // returns, so one call is one complete upload pass; the call fails if the method is not
    // invokable by name.
    QVERIFY(QMetaObject::invokeMethod(m_worker, "checkForFileUpload", Qt::BlockingQueuedConnection));
}

QString TestLogUpload::writeFile(const QString& name, const QByteArray& content)
{
    QFile f(m_upload + "/" + name);
    // An empty return marks a failed open or short write, so later file checks fail instead of
    // passing on a missing path.
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return QString();
    return f.fileName();
}

QByteArray TestLogUpload::randomBytes(int size)
{
    // Random content makes each upload distinct, so a stored object cannot match stale bytes from
    // an earlier test.
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Just after midnight a file named for the day before is filed under the new day; the object
// holds the file's bytes, and the local file goes once the store reports its size.
void TestLogUpload::storesUnderUploadDayAndRemoves()
{
    // The second file is named for 16 May at 23:59:59, yet both keys expected below use
    // 2024-05-17, the fixed upload day; spaces in names become underscores, so "ID0 my log.csv" is
    // stored as "ID0_my_log.csv".
    Clock::setFixed(QDateTime(QDate(2024, 5, 17), QTime(0, 0, 1)));
    const QByteArray log = randomBytes(70000);
    const QByteArray appLog = "ID0,SYSTEM,started\n";
    const QString first = writeFile("ID0 my log.csv", log);
    const QString second = writeFile("ID0-VxUtilityLog_20240516-235959.csv", appLog);
    auto capture = LogCapture::start();
    poll();
    QVERIFY(capture->stop());

    QCOMPARE(m_stub.storedObject(Bucket + "/utility/2024/2024-05/2024-05-17/ID0_my_log.csv"), log);
    QCOMPARE(
        m_stub.storedObject(Bucket + "/utility/2024/2024-05/2024-05-17/ID0-VxUtilityLog_20240516-235959.csv"),
        appLog);
    QVERIFY(!QFile::exists(first));
    QVERIFY(!QFile::exists(second));
    QStringList methods;
    for (const NetStubRequest& r : m_stub.requests())
        methods << r.method;
    // Two files give exactly two PUTs and two HEADs, one of each per file, with no retries.
    QCOMPARE(methods.count("PUT"), 2);
    QCOMPARE(methods.count("HEAD"), 2);
    QVERIFY(capture->logLines().join('\n').contains("Successful upload. Object size is: 70000"));
    // An empty result means no captured line contains the secret.
    QCOMPARE(capture->lineWithSecret({Secret}), QString());
}

void TestLogUpload::failingStoreKeepsFileAndRetries_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("logged");
    // Each row pairs a failure with the text the worker must log; "another secret" keeps the store
    // up but has it verify signatures with a different key.
    QTest::newRow("store down") << int(NetStubRoute::StoreMode::Down) << Secret << "S3 put error";
    QTest::newRow("403") << int(NetStubRoute::StoreMode::Forbidden) << Secret << "(AccessDenied)";
    QTest::newRow("500") << int(NetStubRoute::StoreMode::ServerError) << Secret << "(InternalError)";
    QTest::newRow("another secret") << int(NetStubRoute::StoreMode::Ok) << "another secret"
                                    << "(SignatureDoesNotMatch)";
}

void TestLogUpload::failingStoreKeepsFileAndRetries()
{
    QFETCH(int, mode);
    QFETCH(QString, secret);
    QFETCH(QString, logged);
    setStore(NetStubRoute::StoreMode(mode), 0, secret);
    const QByteArray content = randomBytes(1000);
    const QString path = writeFile("ID0-KelmSPILogMem_1.json", content);
    auto capture = LogCapture::start();
    poll();
    QVERIFY(capture->stop());
    QVERIFY(QFile::exists(path));
    QVERIFY2(capture->logLines().join('\n').contains(logged), qPrintable(capture->logLines().join('\n')));
    // init left the clock unfixed, so the expected key uses today's date, as the worker does.
    const QString key = Bucket + "/" + LogUpload::objectKey("ID0-KelmSPILogMem_1.json", QDate::currentDate());
    QVERIFY(!m_stub.hasStoredObject(key));

    // The next poll tries again and succeeds once the store answers.
    setStore(NetStubRoute::StoreMode::Ok);
    // The same file, still in the folder, is picked up again by this poll.
    poll();
    QVERIFY(!QFile::exists(path));
    QCOMPARE(m_stub.storedObject(key), content);
}

void TestLogUpload::wrongSizeKeepsFile()
{
    // With a delta of -1, the HEAD reply reports 4095 bytes for a 4096-byte upload, so the size
    // check fails and the file stays intact.
    setStore(NetStubRoute::StoreMode::Ok, -1);
    const QString path = writeFile("ID0 wrong size.bin", randomBytes(4096));
    poll();
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFileInfo(path).size(), 4096);
}

void TestLogUpload::hiddenFileNeverSent()
{
    const QString hidden = writeFile(".ID0-KelmSPILogMem_2.bin", randomBytes(100));
    // A leading dot hides the file; the poll skips it without sending any request.
    poll();
    QVERIFY(QFile::exists(hidden));
    QVERIFY(m_stub.requests().isEmpty());
    // Even a direct call refuses the hidden file and leaves it in place.
    QVERIFY(!m_worker->uploadFile(hidden, true));
    QVERIFY(QFile::exists(hidden));
}

void TestLogUpload::settingOffKeepsFiles()
{
    QSettings("Velmarix", "Zurevid").setValue(DiagnosticsAccounts::UploadDiagnosticFilesKey, false);
    const QString path = writeFile("ID0 feedback.csv", "x");
    poll();
    QVERIFY(QFile::exists(path));
    QVERIFY(m_stub.requests().isEmpty());

    // Turning the setting back on and polling again sends the file, showing it was kept rather
    // than dropped.
    QSettings("Velmarix", "Zurevid").setValue(DiagnosticsAccounts::UploadDiagnosticFilesKey, true);
    poll();
    QVERIFY(!QFile::exists(path));
}

// No key pair is built into the program: until one is configured, files wait and nothing is sent.
void TestLogUpload::noAccountSendsNothing()
{
    MemorySecretStore empty;
    DiagnosticsAccounts::setSecretStore(&empty);
    // A separate worker on the test thread, started by calling initUpload directly, so it sees the
    // empty store rather than m_secrets.
    LogUpload worker;
    worker.initUpload();
    const QString path = writeFile("ID0 waiting.csv", "x");
    QVERIFY(!worker.uploadFile(path, true));
    // Restored before any check, because a failing QVERIFY returns early and would leave the local
    // store registered after it is destroyed.
    DiagnosticsAccounts::setSecretStore(&m_secrets);
    QVERIFY(QFile::exists(path));
    QVERIFY(m_stub.requests().isEmpty());
}

// A worker left to its timer sends what appears in the folder.
void TestLogUpload::pollsByItself()
{
    // Set before the new worker is created and started, the same order initTestCase uses for the
    // hour-long interval.
    Durations::setOverride("Diagnostics upload poll", 50);
    QThread thread;
    // Both workers watch the same folder; m_worker's hour-long interval keeps it from taking the
    // file first.
    auto* worker = new LogUpload;
    worker->moveToThread(&thread);
    connect(&thread, &QThread::started, worker, &LogUpload::initUpload);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start();
    const QString path = writeFile("ID0 later.csv", "later");
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(path), 10000);
    thread.quit();
    QVERIFY(thread.wait(10000));
    // Back to the hour m_worker was created with.
    Durations::setOverride("Diagnostics upload poll", 3600000);
    QCOMPARE(m_stub.storedObject(Bucket + "/" + LogUpload::objectKey("ID0 later.csv", QDate::currentDate())),
             QByteArray("later"));
}

QTEST_GUILESS_MAIN(TestLogUpload)
#include "tst_logupload.moc"
