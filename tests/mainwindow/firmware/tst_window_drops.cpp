// Files dropped on the real window, offscreen, as synthesised drag and drop events: which files are
// offered in which state, diagnostic logs decoded (checked by the Python oracle decoder), bundle files
// written into a simulated Kelm5 in its loader, single images started as an update, and archives
// made by 7zz replacing the cached archives of their kind only once the drop is accepted.

#include "apppaths.h"
#include "durations.h"
#include "firmwareaccounts.h"
#include "firmwaresite.h"
#include "kelm5bundleinfo.h"
#include "kelm5engine.h"
#include "kelmdevice.h"
#include "kelmdiaglog.h"
#include "kelmfileversion.h"
#include "kelmfirmware.h"
#include "kelmupdate.h"
#include "netstub.h"
#include "scriptedprompt.h"
#include "simbus.h"
#include "simfirmwarefiles.h"
#include "testkey.h"
#include "testpaths.h"
#include "tkcipher.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

namespace {

constexpr quint32 Kelm5v2BundleAddress = 0x8004000;

QString firmwareFolder()
{
    return QDir::cleanPath(AppPaths::dataFolder(QStringLiteral("KelmFirmware")));
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every file of the firmware folder with its bytes.
QMap<QString, QByteArray> cache()
{
    QMap<QString, QByteArray> out;
    const QDir dir(firmwareFolder());
    for (const QString& name : dir.entryList(QDir::Files))
        out.insert(name, readAll(dir.filePath(name)));
    return out;
}

// A drag of the files (first one first): whether the window offered the drop, and, when drop is
// set, whether it took it.
bool drag(QWidget* w, const QStringList& paths, bool drop)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    const bool offered = enter.isAccepted();
    if (drop && offered) {
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
    }
    return offered;
}

} // namespace

class TestWindowDrops : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void offered_data();
    void offered();
    void cardBackupIsOfferedAndIgnored();
    void sRecordFileProgramsNothing();
    void diagnosticLog_data();
    void diagnosticLog();
    void diagnosticLogRefused_data();
    void diagnosticLogRefused();
    void bundleIntoTheLoader_data();
    void bundleIntoTheLoader();
    void singleImage_data();
    void singleImage();
    void archive_data();
    void archive();

private:
    // A window; with a monitor of the device type code (-1: none) plugged in as its current monitor.
    VxUtilityMainWindow* windowWith(int code, bool loader);

    ScriptedPrompt* prompt = nullptr;
    NetStub stub;
    QTemporaryDir work;
    std::unique_ptr<sim::Bus> bus;
    std::shared_ptr<sim::Monitor> monitor;
    std::unique_ptr<VxUtilityMainWindow> window;
    bool libraryLoaded = false;
};

void TestWindowDrops::initTestCase()
{
    qRegisterMetaType<QNetworkReply*>();
    QVERIFY(work.isValid());
    prompt = new ScriptedPrompt;
    QString error;
    QVERIFY2(stub.start(&error), qPrintable(error));
    QSslConfiguration::setDefaultConfiguration(stub.sslConfiguration());
    Durations::setOverride(QStringLiteral("MainWindow/enableCallbacks"), 10);
    Durations::setOverride(QStringLiteral("MainWindow/drivePollingStart"), 600000);
    // A refused archive is expanded again after a fresh check, three times in all.
    Durations::setOverride(KelmUpdate::ExpansionRetryWait, 30);
    FirmwareAccounts::secret(QStringLiteral("Firmware Password"));

    // Bundles and images from the published layouts alone: per family one application image and
    // its bundle (second layout), and a first-layout bundle of the same image.
    QVERIFY(simfw::run(QStringLiteral("/usr/bin/python3"),
                       {"-c",
                        "import sys; sys.path.insert(0, sys.argv[1]); import make_bundles as m\n"
                        "out = sys.argv[2]\n"
                        "for fam in ('kelm5v2', 'kelm5v3'):\n"
                        "    e, (f, data, h, i, w) = m.one_image(fam + '_app.bin', build=15)\n"
                        "    open(out + '/' + fam + '_app.bin', 'wb').write(data)\n"
                        "    open(out + '/' + fam + '_bundle.bin', 'wb').write(m.bundle([e], build=15))\n"
                        "open(out + '/v1_bundle.bin', 'wb').write(m.bundle([e], version=1, build=15))\n",
                        ZurevidTest::sourcePath("/tests/firmware/engine"), work.path()}));
    // Diagnostic-log images from the record layouts.
    QVERIFY(simfw::run(
        QStringLiteral("/usr/bin/python3"),
        {ZurevidTest::sourcePath("/tests/diagnostics/make_diaglog.py"), work.filePath("diaglog")}));
}

void TestWindowDrops::init()
{
    QSettings s(QSettings::UserScope, "Velmarix", "Zurevid");
    s.clear();
    s.setValue(FirmwareAccounts::ApiBaseUrlKey, stub.url("/api/").toString());
    const QDate tomorrow = QDate::currentDate().addDays(1);
    s.setValue("Last Kelm Firmware Web Check Date", tomorrow);
    s.setValue("Last QXU App Web Check Date", tomorrow);
    s.sync();
    stub.setRoutes(
        {FirmwareSite::updateReport(), FirmwareSite::latestList({}), FirmwareSite::downloadAnnouncement()});
    prompt->messages.clear();
    prompt->answers.clear();
    QDir(firmwareFolder()).removeRecursively();
    QDir().mkpath(firmwareFolder());
    bus = std::make_unique<sim::Bus>();
    bus->install();
    tkcipher_set_authenkey(sim::kTestKey);
}

void TestWindowDrops::cleanup()
{
    if (window && window->kelmUpdate->runInProgress())
        window->kelmUpdate->cancelPressed();
    if (window && libraryLoaded)
        window->unloadLibraries();
    libraryLoaded = false;
    window.reset();
    monitor.reset();
    sim::Bus::uninstall();
    bus.reset();
    tkcipher_set_authenkey(nullptr);
}

VxUtilityMainWindow* TestWindowDrops::windowWith(int code, bool loader)
{
    window = std::make_unique<VxUtilityMainWindow>(nullptr, stub.url("/files/").toString());
    VxUtilityMainWindow* w = window.get();
    w->readSettings();
    if (code < 0)
        return w;
    monitor =
        std::make_shared<sim::Monitor>(sim::Config::forDeviceType(uint8_t(code), sim::kTestKey, "430012345"));
    monitor->setCardPresent(false);
    if (loader)
        monitor->setMode(sim::Monitor::Mode::Loader);
    QSignalSpy discovered(&w->kelmGroup, &KelmGroup::kelmDiscovered);
    bus->plug(monitor);
    w->loadLibraries();
    libraryLoaded = true;
    if (!discovered.wait(10000) && discovered.isEmpty())
        return nullptr;
    w->currentDevice = discovered.first().at(1).value<KelmDevice*>();
    w->monitorPresent = w->currentDevice != nullptr;
    if (w->currentDevice && code >= 7) {
        // What the status read would have found: the monitor's bundle, with its application image.
        auto own = new Kelm5_IMAGE_INFO;
        own->type = 0x5A5A; // the image type make_bundles.py writes into its headers
        own->spiAddress = 0x100000;
        own->targetAddress = 0x08020000;
        own->codeOffset = 128;
        own->partNumber = "5300-000372-030";
        w->currentDevice->bundleInfo = std::shared_ptr<Kelm5_BUNDLE_INFO>(new Kelm5_BUNDLE_INFO, [](auto* b) {
            qDeleteAll(b->images);
            delete b;
        });
        w->currentDevice->bundleInfo->images.append(own);
    }
    QTest::qWait(50);
    prompt->messages.clear();
    return w;
}

// --- What is offered -------------------------------------------------------------------------------

void TestWindowDrops::offered_data()
{
    QTest::addColumn<QStringList>("names"); // dropped files, first one first
    QTest::addColumn<int>("code");          // the monitor's device type code, -1 none
    QTest::addColumn<bool>("diag");         // started with "-diag"
    QTest::addColumn<bool>("busy");         // an operation is in progress
    QTest::addColumn<bool>("offered");

    const QStringList log{"ID0-KelmSPILogMem_20240517-093012.bin"};
    QTest::newRow("diagnostic log, -diag, no monitor") << log << -1 << true << false << true;
    QTest::newRow("diagnostic log without -diag") << log << 9 << false << false << false;
    QTest::newRow("diagnostic log, lower case, -diag")
        << QStringList{"kelmspilogmem.BIN"} << -1 << true << false << true;
    QTest::newRow("diagnostic log while busy") << log << -1 << true << true << false;
    QTest::newRow("image without -diag") << QStringList{"kelm5v2_app.bin"} << 9 << false << false << false;
    QTest::newRow("image, -diag") << QStringList{"kelm5v2_app.BIN"} << 9 << true << false << true;
    QTest::newRow("image, -diag, older monitor")
        << QStringList{"kelm4_app.bin"} << 3 << true << false << false;
    QTest::newRow("image, -diag, no monitor")
        << QStringList{"kelm5v2_app.bin"} << -1 << true << false << false;
    QTest::newRow("card backup") << QStringList{"Quillet.qbk"} << 9 << false << false << true;
    QTest::newRow("card backup, no monitor") << QStringList{"Quillet.qbk"} << -1 << false << false << false;
    QTest::newRow("card backup while busy") << QStringList{"Quillet.qbk"} << 9 << false << true << false;
    QTest::newRow("archive") << QStringList{"kelm5v2_032.012.7Z"} << 9 << false << false << true;
    QTest::newRow("archive while busy") << QStringList{"kelm5v2_032.012.7z"} << 9 << false << true << false;
    QTest::newRow("S-record file") << QStringList{"kelm4_app.s19"} << 3 << false << false << true;
    QTest::newRow("anything else") << QStringList{"notes.txt"} << 9 << true << false << false;
    QTest::newRow("first file decides")
        << QStringList{"notes.txt", "kelm5v2_032.012.7z"} << 9 << false << false << false;
}

void TestWindowDrops::offered()
{
    QFETCH(QStringList, names);
    QFETCH(int, code);
    QFETCH(bool, diag);
    QFETCH(bool, busy);
    QFETCH(bool, offered);

    VxUtilityMainWindow* w = windowWith(code, false);
    QVERIFY(w);
    w->diagMode = diag;
    w->operationInProgress = busy;
    QStringList paths;
    for (const QString& name : names)
        paths << work.filePath(name);
    QCOMPARE(drag(w, paths, false), offered);
    w->operationInProgress = false;
}

// --- Diagnostic logs -------------------------------------------------------------------------------

// Handed to the file import as a log-memory source; the saved folder of the results pages is not
// touched.
void TestWindowDrops::diagnosticLog_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("no monitor") << -1 << "ID0-KelmSPILogMem_20240517-093012.bin";
    QTest::newRow("a Kelm5 attached: not an image") << 9 << "KelmSPILogMem.bin";
}

void TestWindowDrops::diagnosticLog()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    VxUtilityMainWindow* w = windowWith(code, false);
    QVERIFY(w);
    w->diagMode = true;
    const QString folderBefore = w->kelm5FolderOpenPath;
    const QString path = work.filePath("drop/" + name);
    QVERIFY(writeFile(path, readAll(work.filePath("diaglog/all_types.bin"))));
    QVERIFY(drag(w, {path}, true));

    QCOMPARE(w->droppedDiagLogFile, path);
    QCOMPARE(w->transferSource, TransferSourceKelm5);
    QCOMPARE(w->kelm5FolderOpenPath, folderBefore);
    // The dropped log is decoded: its JSON lies beside it and equals what a decoder written apart
    // from ours makes of the same file.
    const QString json = kelmDiagLog::jsonPathFor(path);
    QVERIFY(QFile::exists(json));
    QVERIFY(simfw::run(QStringLiteral("/usr/bin/python3"),
                       {ZurevidTest::sourcePath("/tests/diagnostics/diaglog_oracle.py"), path,
                        QStringLiteral("--compare"), json}));
    QVERIFY2(prompt->messages.isEmpty(), qPrintable(prompt->messageTexts().join('\n')));
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
    QVERIFY(!w->operationInProgress);
}

// A file named as a diagnostic log that is not a whole log-memory image, or whose header places its
// table outside it, is refused with a box that names the file and the reason; nothing is written
// beside it and the file stays as it was.
void TestWindowDrops::diagnosticLogRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // after "The diagnostic log <path> was refused: "

    QTest::newRow("empty") << QByteArray() << "the file is empty.";
    QTest::newRow("one byte short")
        << QByteArray(0x400000 - 1, char(0xFF))
        << "it holds 4194303 bytes, and a diagnostic log is a copy of the monitor's whole log memory, "
           "4194304 bytes.";
    QByteArray wrapping = readAll(work.filePath("diaglog/all_types.bin"));
    qToLittleEndian<quint32>(0xFFFFFFF0, wrapping.data() + 0x18); // the access table's offset
    QTest::newRow("table outside the image")
        << wrapping << "it is damaged, its header places the diagnostic table or records outside the file.";
}

void TestWindowDrops::diagnosticLogRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    VxUtilityMainWindow* w = windowWith(-1, false);
    QVERIFY(w);
    w->diagMode = true;
    const QString path = work.filePath("refused/ID0-KelmSPILogMem_20240517-093012.bin");
    QVERIFY(writeFile(path, bytes));
    QVERIFY(drag(w, {path}, true));

    QCOMPARE(prompt->messages.size(), 1);
    const MessageRequest box = prompt->messages.first();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QStringLiteral("Velmarix Zurevid"));
    QCOMPARE(box.textFormat, Qt::PlainText);
    QCOMPARE(box.text, QStringLiteral("The diagnostic log %1 was refused: %2").arg(path, reason));
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    QCOMPARE(readAll(path), bytes);
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
    QVERIFY(!w->operationInProgress);
}

// A memory-card backup may be dropped, and nothing comes of it.
void TestWindowDrops::cardBackupIsOfferedAndIgnored()
{
    VxUtilityMainWindow* w = windowWith(9, false);
    QVERIFY(w);
    const QString path = work.filePath("drop/Quillet 2024-05-17 093012.qbk");
    QVERIFY(writeFile(path, QByteArray(32768, char(0x11))));
    const TransferSourceEnum source = w->transferSource;
    QVERIFY(drag(w, {path}, true));
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
    QCOMPARE(w->transferSource, source);
    QVERIFY(w->droppedDiagLogFile.isEmpty());
    QVERIFY(!w->operationInProgress);
    QVERIFY(prompt->messages.isEmpty());
    QCOMPARE(readAll(path), QByteArray(32768, char(0x11)));
}

// Programming from an S-record file answers true and touches neither the monitor, the file nor the
// window.
void TestWindowDrops::sRecordFileProgramsNothing()
{
    VxUtilityMainWindow* w = windowWith(3, true);
    QVERIFY(w);
    QString path = work.filePath("drop/kelm4_app.s19");
    const QByteArray records("S0030000FC\nS107000001020304EE\nS9030000FC\n");
    QVERIFY(writeFile(path, records));
    monitor->withMemory([](sim::MemoryModel& m) { m.clearCommands(); });
    QWidget* page = w->ui->stackedWidget->currentWidget();
    const QString remembered = w->autoUpdateFile;

    QVERIFY(w->programFromLocalSRecordFile(path));

    QCOMPARE(path, work.filePath("drop/kelm4_app.s19"));
    QCOMPARE(readAll(path), records);
    monitor->withMemory([](sim::MemoryModel& m) { QVERIFY(m.commands().empty()); });
    QVERIFY(!w->kelmUpdate->runInProgress());
    QVERIFY(!w->operationInProgress);
    QCOMPARE(w->ui->stackedWidget->currentWidget(), page);
    QCOMPARE(w->autoUpdateFile, remembered);
    QVERIFY(prompt->messages.isEmpty());
}

// --- Bundle files ----------------------------------------------------------------------------------

void TestWindowDrops::bundleIntoTheLoader_data()
{
    QTest::addColumn<QString>("file");   // fixture file
    QTest::addColumn<QString>("name");   // the name it is dropped under
    QTest::addColumn<bool>("loader");    // the monitor runs its loader
    QTest::addColumn<QString>("damage"); // "crc": one byte flipped; "erase": the erase fails
    QTest::addColumn<int>("erases");     // erase commands sent
    QTest::addColumn<QString>("box");    // the box shown, empty when none
    QTest::addColumn<bool>("written");

    QTest::newRow("loader") << "kelm5v2_bundle.bin"
                            << "kelm5v2_bundle.bin" << true << "" << 1 << "" << true;
    QTest::newRow("name inside a folder name")
        << "kelm5v2_bundle.bin"
        << "kelm5v2_bundle.bin.old/bundle.bin" << true << "" << 1 << "" << true;
    QTest::newRow("application running")
        << "kelm5v2_bundle.bin"
        << "kelm5v2_bundle.bin" << false << "" << 0
        << "You must be running the loader to update the bundle file." << false;
    QTest::newRow("CRC wrong") << "kelm5v2_bundle.bin"
                               << "kelm5v2_bundle.bin" << true << "crc" << 0 << "Invalid Bundle File."
                               << false;
    QTest::newRow("first layout on a second-layout monitor")
        << "v1_bundle.bin"
        << "kelm5v2_bundle.bin" << true << "" << 0 << "Invalid Bundle File." << false;
    QTest::newRow("erase fails") << "kelm5v2_bundle.bin"
                                 << "kelm5v2_bundle.bin" << true << "erase" << 1
                                 << "Writing the bundle file failed.  Keep the monitor running its loader "
                                    "and drop the bundle file again."
                                 << false;
}

// A kelm5v2 in its loader: one erase (special command 64) of the bundle's unit, the whole 1664-byte
// structure written to the internal bundle and read back, "Wrote Bundle File"; anything short of a
// valid structure of the monitor's layout never reaches the monitor.
void TestWindowDrops::bundleIntoTheLoader()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(bool, loader);
    QFETCH(QString, damage);
    QFETCH(int, erases);
    QFETCH(QString, box);
    QFETCH(bool, written);

    VxUtilityMainWindow* w = windowWith(9, loader);
    QVERIFY(w);
    w->diagMode = true;
    QCOMPARE(w->currentDevice->bundleInfoSize, 1664u);
    QByteArray bytes = readAll(work.filePath(file));
    QVERIFY(!bytes.isEmpty());
    if (damage == "crc")
        bytes[0x30] = char(bytes[0x30] ^ 1);
    const QString path = work.filePath("drop/" + name);
    QVERIFY(writeFile(path, bytes));
    // The status a monitor in its loader shows (for a few seconds after its report).
    w->statusBar()->showMessage(QStringLiteral("Update in progress.  Please do not disconnect your kelm5v2"));
    std::vector<uint8_t> before;
    monitor->withMemory([&](sim::MemoryModel& m) {
        m.setFlash(Kelm5v2BundleAddress, std::vector<uint8_t>(1664, 0x5A));
        m.clearCommands();
        if (damage == "erase")
            m.failNext('E', Kelm5v2BundleAddress);
    });

    QVERIFY(drag(w, {path}, true));

    std::vector<uint8_t> flash;
    int eraseCount = 0;
    monitor->withMemory([&](sim::MemoryModel& m) {
        flash = m.flash(Kelm5v2BundleAddress, 1664);
        for (const auto& c : m.commands()) {
            if (c.kind == 'E') {
                ++eraseCount;
                QCOMPARE(c.address, Kelm5v2BundleAddress);
            }
        }
    });
    QCOMPARE(eraseCount, erases);
    QCOMPARE(prompt->messageTexts(), box.isEmpty() ? QStringList() : QStringList{box});
    const QByteArray nowInFlash(reinterpret_cast<const char*>(flash.data()), qsizetype(flash.size()));
    if (written) {
        QCOMPARE(nowInFlash, bytes.left(1664));
        QCOMPARE(w->statusBar()->currentMessage(), QString("Wrote Bundle File"));
    } else {
        QVERIFY(nowInFlash != bytes.left(1664));
        QVERIFY(w->statusBar()->currentMessage() != QString("Wrote Bundle File"));
    }
    // A refused file starts no update: the status says none is in progress.
    if (box == "Invalid Bundle File.")
        QCOMPARE(w->statusBar()->currentMessage(), QString());
    // A bundle is written at once: no page change, and nothing left running.
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
    QVERIFY(!w->operationInProgress);
}

// --- Single images ---------------------------------------------------------------------------------

void TestWindowDrops::singleImage_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("bundle"); // the one-image bundle file in the firmware folder; empty: refused

    QTest::newRow("kelm5v2") << 9 << "kelm5v2_app.bin"
                             << "kelm5v2_app.bin"
                             << "kelm5v2_bundle.bin";
    QTest::newRow("kelm5v3: its own family's bundle file") << 12 << "kelm5v3_app.bin"
                                                           << "kelm5v3_app.bin"
                                                           << "kelm5v3_bundle.bin";
    QTest::newRow("kelm5v2bk_bundle.bin is no bundle name: an image, refused") << 9 << "kelm5v2_bundle.bin"
                                                                               << "kelm5v2bk_bundle.bin"
                                                                               << "";
}

// An image is checked, kept in the firmware folder beside a one-image bundle named after the
// monitor's family (another family's bundle file stays as it was), and the update run starts on the
// status page; a file that is no image gets "Invalid Binary File." and nothing starts.
void TestWindowDrops::singleImage()
{
    QFETCH(int, code);
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(QString, bundle);

    VxUtilityMainWindow* w = windowWith(code, false);
    QVERIFY(w);
    w->diagMode = true;
    const QByteArray otherFamily("another family's bundle");
    QVERIFY(writeFile(firmwareFolder() + "/kelm5_bundle.bin", otherFamily));
    const QString path = work.filePath("drop/" + name);
    QVERIFY(writeFile(path, readAll(work.filePath(file))));

    QVERIFY(drag(w, {path}, true));

    QCOMPARE(readAll(firmwareFolder() + "/kelm5_bundle.bin"), otherFamily);
    if (bundle.isEmpty()) {
        QCOMPARE(prompt->messageTexts(), QStringList{"Invalid Binary File."});
        QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
        QVERIFY(!w->operationInProgress);
        QCOMPARE(cache().keys(), QStringList{"kelm5_bundle.bin"});
        return;
    }
    QVERIFY2(prompt->messages.isEmpty(), qPrintable(prompt->messageTexts().join('\n')));
    QCOMPARE(readAll(firmwareFolder() + "/" + name), readAll(path));
    // The one-image bundle: a valid structure of the monitor's layout naming the image.
    const QByteArray made = readAll(firmwareFolder() + "/" + bundle);
    QCOMPARE(made.size(), 1664);
    Kelm5_BUNDLE_INFO parsed;
    QVERIFY(w->kelmUpdate->getFirmwareImageInfo(const_cast<QByteArray&>(made), &parsed));
    QCOMPARE(parsed.images.size(), 1);
    QCOMPARE(parsed.images.first()->fileName, name);
    Kelm5Engine::releaseImages(&parsed);

    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateFirmwareStatusPage);
    QCOMPARE(w->ui->labelUpdateFirmwareHeader->text(),
             QString("Update binary image in progress.  Keep your Kelm5 connected to your computer until the "
                     "update is complete.  The update will take several minutes."));
    QCOMPARE(w->returnPage, w->ui->mainMenuPage);
    QVERIFY(w->operationInProgress);
    QVERIFY(w->kelmUpdate->selectedVersion);
    QVERIFY(w->kelmUpdate->selectedVersion->bundle_info.directProgramming);
    QCOMPARE(w->kelmUpdate->selectedVersion->bundle_file->memoryData(), made);
    w->kelmUpdate->cancelPressed();
    QVERIFY(!w->operationInProgress);
}

// --- Archives ------------------------------------------------------------------------------------

void TestWindowDrops::archive_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("content");   // "firmware": a kelm5v2 archive made by 7zz; "junk": no archive
    QTest::addColumn<QStringList>("after"); // the cached archives afterwards; empty: as before
    QTest::addColumn<QString>("header");

    QTest::newRow("beta replaces the cached betas")
        << "kelm5v2_032.015.7z"
        << "firmware" << QStringList{"kelm5_032.010.7z", "kelm5v2_032.000.7z", "kelm5v2_032.015.7z"}
        << "Update to _032.015 in progress.";
    QTest::newRow("release replaces the cached releases")
        << "kelm5v2_033.000.7z"
        << "firmware" << QStringList{"kelm5_032.010.7z", "kelm5v2_032.012.7z", "kelm5v2_033.000.7z"}
        << "Update to _033.000 in progress.";
    QTest::newRow("secure beta replaces the cached betas")
        << "kelm5v2_032.015_secure.7z"
        << "firmware" << QStringList{"kelm5_032.010.7z", "kelm5v2_032.000.7z", "kelm5v2_032.015_secure.7z"}
        << "Update to _032.015 in progress.";
    QTest::newRow("refused: no archive") << "kelm5v2_032.015.7z"
                                         << "junk" << QStringList{} << "";
    QTest::newRow("refused: a cached name, no archive") << "kelm5v2_032.012.7z"
                                                        << "junk" << QStringList{} << "";
    QTest::newRow("refused: another monitor's firmware") << "kelm4_105.000.7z"
                                                         << "firmware" << QStringList{} << "";
}

// A Kelm5 (kelm5v2) with a release and a beta of its family and a beta of another family cached: an
// accepted archive starts the update and then takes the place of the cached archives of its family
// and channel ("_secure" names are read as their plain twins); a refused one leaves the cache whole.
void TestWindowDrops::archive()
{
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(QStringList, after);
    QFETCH(QString, header);

    for (const QString& cached : QStringList{"kelm5v2_032.000.7z", "kelm5v2_032.012.7z", "kelm5_032.010.7z"})
        QVERIFY(writeFile(firmwareFolder() + "/" + cached, "cached " + cached.toLatin1()));
    VxUtilityMainWindow* w = windowWith(9, false);
    QVERIFY(w);
    w->kelmUpdate->updateLocalFirmwareInfoFromArchives();
    const QMap<QString, QByteArray> before = cache();

    const QString path = work.filePath("drop/" + name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (content == "junk") {
        QVERIFY(writeFile(path, "not an archive"));
    } else {
        const QString family = name.section('_', 0, 0);
        const QString app = family == "kelm5v2" ? "kelm5v2_app.bin" : "kelm5v3_app.bin";
        QVERIFY(simfw::make7z(path, {{family + "_bundle.bin", readAll(work.filePath("kelm5v2_bundle.bin"))},
                                     {"kelm5v2_app.bin", readAll(work.filePath(app))}}));
    }

    QVERIFY(drag(w, {path}, true));

    if (after.isEmpty()) {
        QCOMPARE(cache(), before);
        QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
        QVERIFY(!w->operationInProgress);
        // Refused with the archive checks' own message.
        QVERIFY(!prompt->messages.isEmpty());
        return;
    }
    QVERIFY2(prompt->messages.isEmpty(), qPrintable(prompt->messageTexts().join('\n')));
    QCOMPARE(cache().keys(), after);
    QCOMPARE(cache().value(name), readAll(path));
    for (const QString& kept : after) {
        if (kept != name)
            QCOMPARE(cache().value(kept), before.value(kept));
    }
    // The catalogue lists what the folder holds.
    for (const QString& gone : before.keys()) {
        if (!after.contains(gone))
            QVERIFY(!w->kelmUpdate->GetLocalFirmwareVersionFromArchive(gone));
    }
    QVERIFY(w->kelmUpdate->GetLocalFirmwareVersionFromArchive(name));
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateFirmwareStatusPage);
    QCOMPARE(w->ui->labelUpdateFirmwareHeader->text(),
             header +
                 "  Keep your Kelm5 connected to your computer until the update is complete.  The update "
                 "will take several minutes.");
    w->kelmUpdate->cancelPressed();
}

QTEST_MAIN(TestWindowDrops)
#include "tst_window_drops.moc"
