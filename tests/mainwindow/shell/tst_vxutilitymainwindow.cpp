// The real main window, offscreen, with HOME and XDG folders of its own (run-isolated.sh), the
// scripted prompt, the simulated monitor bus and the HTTPS stand-in as the firmware services.

#include "../../sim/slowdestination.h"
#include "QsLog.h"
#include "QsLogDest.h"
#include "durations.h"
#include "externalviewer.h"
#include "firmwareaccounts.h"
#include "firmwaresite.h"
#include "hidbackend.h"
#include "kelmupdate.h"
#include "logbookconfig.h"
#include "logbookstorejson.h"
#include "netstub.h"
#include "scriptedprompt.h"

#include "simbus.h"
#include "startup.h"
#include "testkey.h"
#include "tkcipher.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"
#include "webupdate.h"
#include <cerrno>
#include <thread>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

QString settingsFile()
{
    // Returns the path of the user-scope settings file. firstStartSettings hands this path to
    // Python, so it must name the same organisation and application pair that every test here
    // reads back through QSettings.
    return QSettings(QSettings::UserScope, "Velmarix", "Zurevid").fileName();
}

// Called from init so each test starts from first-start defaults. sync writes the removal to disk
// before the next window opens its own QSettings on the same file.
void clearSettings()
{
    QSettings s(QSettings::UserScope, "Velmarix", "Zurevid");
    s.clear();
    s.sync();
}

// Every window gets a loopback files URL and has already read its settings on return. The
// unique_ptr lets a scoped block end the window's life before its settings file or log is
// inspected.
std::unique_ptr<VxUtilityMainWindow> makeWindow()
{
    auto w = std::make_unique<VxUtilityMainWindow>(nullptr, QStringLiteral("https://127.0.0.1:1/files/"));
    w->readSettings();
    return w;
}

// Same folder rule the window uses for its log, taken from the same settings. cleanPath drops
// doubled or trailing separators before the file name is appended.
QString logPath()
{
    QSettings s(QSettings::UserScope, "Velmarix", "Zurevid");
    return QDir::cleanPath(Startup::logFolder(s)) + "/" + Startup::logFileName;
}

// An unreadable or missing file reads as an empty array, so content checks fail plainly instead of
// erroring.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits until the logger's writer thread has put every queued line into its files.
void flushLog()
{
    // The millisecond timestamp makes each marker unique, so a marker left by an earlier flush is
    // never taken for this one.
    const QString marker = QStringLiteral("flush-%1").arg(QDateTime::currentMSecsSinceEpoch());
    QLOG_INFO() << marker;
    // Also ends at once when there is no log file, so a test without a file destination does not
    // sit out the 5 s timeout.
    QTRY_VERIFY_WITH_TIMEOUT(readAll(logPath()).contains(marker.toUtf8()) || !QFile::exists(logPath()), 5000);
}

// Lives at namespace scope because a Qt message handler is a plain function with no object to hold
// state. It is filled only while collectWarnings is installed.
QStringList warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Debug and info output is dropped, so only what connectSlotsByName and QObject::connect
    // report as problems is kept.
    if (type == QtWarningMsg || type == QtCriticalMsg)
        warnings << text;
}

// A device library platform whose event watch cannot start: the library does not load.
int failingStart(void*)
{
    // Any negative result makes starting the watch fail, and loadLibraries then reports it.
    return -1;
}
// Nothing was started, so stopping has nothing to undo.
void noStop(void*) {}

} // namespace

// QtTest runs initTestCase once, then wraps each remaining private slot in init and cleanup. The
// prompt and the HTTPS stub are shared by all tests, while settings and prompt queues are reset
// for each one.
class TestVxUtilityMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartSettings();
    void storedDownloadSetting_data();
    void storedDownloadSetting();
    void delimiterFollowsTheLocale();
    void delimiterFromSystemLocale();
    void missingFoldersOutsideHomeFallBack();
    void commandLine_data();
    void commandLine();
    void everyFormSlotIsConnected();
    void helpViewerKeepsItsOwnChoices();
    void geometryIsClampedToTheScreen();
    void closeRefusedDuringAnOperation();
    void closeHeldBackWhileDownloading();
    void libraryFailureIsReported();
    void modeSwitchErrorReloadsTheLibrary();
    void openLogStartsAfresh_data();
    void openLogStartsAfresh();
    void appDiagFileCopiesTheLog();
    void appDiagFileFailureKeepsTheLog();
    void cancelPressedClearsBothFlags();
    void logbookSetAsideIsShown();
    void monitorAccessDeniedShownOncePerNode();
    void browseBackupFolder_data();
    void browseBackupFolder();

private:
    // Created once in initTestCase. Tests enqueue the paths it hands back to file dialogs, and
    // read the messages and captions it recorded from the window.
    ScriptedPrompt* prompt = nullptr;
    // Started once and kept running for the whole case. Each test that needs it sets its own
    // routes.
    NetStub stub;
    // A log file destination the test has taken over from the window. cleanup removes it from the
    // global logger even when a test stops midway, so later tests do not write into a stale file.
    QSharedPointer<QsLogging::Destination> logDestination;
};

void TestVxUtilityMainWindow::initTestCase()
{
    // Lets queued connections and signal spies carry QNetworkReply pointers across threads.
    qRegisterMetaType<QNetworkReply*>();
    prompt = new ScriptedPrompt;
    // The start-up timers and the log reopening come sooner; their order stays.
    Durations::setScale(0.05);
    // If the stub cannot start, the whole case stops here with the stub's own error text.
    QString error;
    QVERIFY2(stub.start(&error), qPrintable(error));
    // Trace level lets every line the window logs reach the destinations, flushLog's info marker
    // included.
    QsLogging::Logger::instance().setLoggingLevel(QsLogging::TraceLevel);
}

void TestVxUtilityMainWindow::init()
{
    // Answers or paths left by a failed test would otherwise be handed to the next test's dialogs.
    clearSettings();
    prompt->messages.clear();
    prompt->answers.clear();
    prompt->paths.clear();
    prompt->dialogCaptions.clear();
}

void TestVxUtilityMainWindow::cleanup()
{
    // Only set when a test took over a log destination and has not released it yet.
    if (logDestination) {
        QsLogging::Logger::instance().removeDestination(logDestination);
        logDestination.clear();
    }
}

// Runs with settings cleared by init, so every value checked is a first-start default.
void TestVxUtilityMainWindow::firstStartSettings()
{
    {
        auto w = makeWindow();
        w->handleCommandLineParams(QString());
        w->show();
        // An empty command line adds no marks after the version in the title.
        QCOMPARE(w->windowTitle(), QString("Velmarix Zurevid Version 7.14.0"));
        QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
        QCOMPARE(w->transferSource, TransferSourceMonitorCard);
        QVERIFY(!w->ui->autoOpenCheckBox->isChecked());
        QCOMPARE(w->firmwareLanguage, QString("English"));
        QCOMPARE(int(w->lastDeviceType), 3);
        QVERIFY(w->saveFirmwareToUsb && w->uploadDiagnostics);
        QVERIFY(w->updateModeShortcut);
    }
    // Read by a reader of our own: Python's INI parser over the file the store wrote.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // RawConfigParser skips %-interpolation, which would reject the %20 that QSettings' INI format
    // writes for spaces in keys. optionxform=str keeps the keys' case, and keys outside any group
    // sit in [General].
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-c",
                  "import configparser,json,sys\n"
                  "c=configparser.RawConfigParser(); c.optionxform=str; c.read(sys.argv[1])\n"
                  "print(json.dumps(dict(c['General'])))",
                  settingsFile()});
    // Python's stdout is a JSON object of the General section, so a parse failure shows up as
    // missing keys below.
    QVERIFY(python.waitForFinished(10000));
    const QJsonObject keys = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    QCOMPARE(keys.value("Firmware%20Download%20Setting").toString(), QString("1"));
    QCOMPARE(keys.value("First%20Launch%20of%20Application").toString(), QString("false"));
    QCOMPARE(keys.value("CSV%20Quillet%20File%20Save").toString(), documents + "/Quillet.csv");
    QCOMPARE(keys.value("Binary%20File%20Save").toString(), documents + "/Quillet.qbk");
    QCOMPARE(keys.value("Kelm5%20Logdata%20Folder%20Open").toString(), documents + "/Logbook");
    QVERIFY(!keys.contains("Binary%20File%20Open%20Kelm5")); // not written back at start
}

// The rows show 0 and 2 kept, and 3, 7 and -1 replaced by 1. storedDownloadSetting checks that the
// replacement is also written back to the store.
void TestVxUtilityMainWindow::storedDownloadSetting_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("0 stays") << 0 << 0;
    QTest::newRow("2 stays") << 2 << 2;
    QTest::newRow("3 becomes 1") << 3 << 1;
    QTest::newRow("7 becomes 1") << 7 << 1;
    QTest::newRow("negative becomes 1") << -1 << 1;
}

void TestVxUtilityMainWindow::storedDownloadSetting()
{
    QFETCH(int, stored);
    QFETCH(int, expected);
    // The temporary QSettings writes on destruction, before the window reads the value.
    QSettings(QSettings::UserScope, "Velmarix", "Zurevid").setValue("Firmware Download Setting", stored);
    auto w = makeWindow();
    QCOMPARE(int(w->firmwareDownloadSetting), expected);
    QCOMPARE(
        QSettings(QSettings::UserScope, "Velmarix", "Zurevid").value("Firmware Download Setting").toInt(),
        expected);
}

void TestVxUtilityMainWindow::delimiterFollowsTheLocale()
{
    // The current default is saved and restored before the asserts, so a failing compare cannot
    // leave later tests running in German.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto w = makeWindow();
    // Under German the written delimiter is ';'. The English window built next must still come out
    // with ',', so the value is not simply read back from the store.
    w->writeSettings();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto english = makeWindow();
    QLocale::setDefault(before);
    QCOMPARE(QSettings(QSettings::UserScope, "Velmarix", "Zurevid").value("CSV File Delimiter").toString(),
             QString(";"));
    QCOMPARE(english->csvDelimiter, QString(","));
}

// Run by its own CTest entry with LANG=de_DE.UTF-8: the first settings take the user's locale
// from the environment, as a German desktop gives it.
void TestVxUtilityMainWindow::delimiterFromSystemLocale()
{
    // Outside its own entry LANG usually is not German and the expected ';' would not hold, so the
    // test is skipped instead of failed.
    if (!qEnvironmentVariable("LANG").startsWith("de_DE"))
        QSKIP("needs LANG=de_DE.UTF-8");
    auto w = makeWindow();
    w->writeSettings();
    QCOMPARE(QSettings(QSettings::UserScope, "Velmarix", "Zurevid").value("CSV File Delimiter").toString(),
             QString(";"));
}

// Three stored paths cover a folder inside home that is missing, a missing folder outside home,
// and an existing folder outside home written with a doubled slash.
void TestVxUtilityMainWindow::missingFoldersOutsideHomeFallBack()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QTemporaryDir outside("/tmp/zurevid-outside-XXXXXX");
    QVERIFY(outside.isValid());
    {
        // Scoped so the values are written to disk before the window reads them.
        QSettings s(QSettings::UserScope, "Velmarix", "Zurevid");
        s.setValue("CSV Quillet File Save", QDir::homePath() + "/gone/deeper/cards.csv");
        s.setValue("CSV USB File Save", outside.path() + "/missing/usb.csv");
        s.setValue("Binary File Save", outside.path() + "//backup.qbk");
    }
    auto w = makeWindow();
    // Inside home a removed folder is made again; outside it nothing is created.
    QCOMPARE(w->csvQuilletPath, QDir::homePath() + "/gone/deeper/cards.csv");
    QVERIFY(QFileInfo(QDir::homePath() + "/gone/deeper").isDir());
    QCOMPARE(w->csvUsbPath, documents + "/LogBook.csv");
    QVERIFY(!QFileInfo::exists(outside.path() + "/missing"));
    // An existing folder outside home is kept, in its cleaned form.
    QCOMPARE(w->binarySavePath, outside.path() + "/backup.qbk");
    QCOMPARE(QSettings(QSettings::UserScope, "Velmarix", "Zurevid").value("CSV USB File Save").toString(),
             documents + "/LogBook.csv");
}

void TestVxUtilityMainWindow::commandLine_data()
{
    // Static because _data returns before each row runs, and the files must still exist when
    // handleCommandLineParams checks for them.
    static QTemporaryDir files;
    // Opening a temporary QFile for writing creates an empty file, which is closed when the
    // temporary is destroyed.
    QFile(files.filePath("kelm5_032.015.7z")).open(QIODevice::WriteOnly);
    QFile(files.filePath("app.s19")).open(QIODevice::WriteOnly);
    const QString archive = files.filePath("kelm5_032.015.7z");
    const QString srec = files.filePath("app.s19");

    // marks is what the title gains, flags are the members expected true, and shortcuts counts
    // QShortcut children. host is empty for the production host, or "@dev".
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QString>("autoUpdateFile");
    QTest::addColumn<int>("shortcuts");
    QTest::addColumn<QString>("host");

    const QString prog = "/opt/zurevid/bin/zurevid";
    QTest::newRow("empty") << QString() << "" << QStringList() << "" << 1 << "";
    QTest::newRow("program only") << prog << "" << QStringList() << "" << 1 << "";
    // The shortcut counts rise from 1 to 20 with -diag, to 3 with -screenshots and to 22 with
    // both.
    QTest::newRow("diag then row") << prog + " -diag -row"
                                   << " (diag) (forceRowFirmware)"
                                   << QStringList{"diagMode", "forceRowFirmware"} << "" << 20 << "";
    // -ski repeats forceSkiFirmware: the title gets a second mark while the flag is simply set
    // again.
    QTest::newRow("long force names")
        << prog + " -forceSkiFirmware -forceBikeFirmware -ski"
        << " (forceSkiFirmware) (forceBikeFirmware) (forceSkiFirmware)"
        << QStringList{"forceSkiFirmware", "forceBikeFirmware"} << "" << 1 << "";
    QTest::newRow("screenshots") << prog + " -screenshots -displayscreenshots"
                                 << " (screenshots) (displayscreenshots)"
                                 << QStringList{"screenshotsEnabled", "displayScreenshots"} << "" << 3 << "";
    QTest::newRow("diag and screenshots")
        << prog + " -diag -screenshots"
        << " (diag) (screenshots)" << QStringList{"diagMode", "screenshotsEnabled"} << "" << 22 << "";
    // After two blanks nothing more is read, so -forceupdate has no effect.
    QTest::newRow("two blanks end parsing") << prog + " -rawrestore  -forceupdate"
                                            << " (rawrestore)" << QStringList{"rawRestore"} << "" << 1 << "";
    // Options are matched case-sensitively. -Diag is skipped without ending parsing, so
    // -forceupdate still counts.
    QTest::newRow("wrong case ignored") << prog + " -Diag -forceupdate"
                                        << " (forceupdate)" << QStringList{"forceUpdate"} << "" << 1 << "";
    // Parsing stops at a card image name in any case. A backup name stops it only in lower case,
    // as the next two rows show.
    QTest::newRow("card image in capitals ends parsing") << prog + " /home/a/My Cards.QBK -diag"
                                                         << "" << QStringList() << "" << 1 << "";
    QTest::newRow("BAK in capitals does not end parsing")
        << prog + " old.BAK -rawrestore"
        << " (rawrestore)" << QStringList{"rawRestore"} << "" << 1 << "";
    QTest::newRow("bak ends parsing") << prog + " old.bak -rawrestore"
                                      << "" << QStringList() << "" << 1 << "";
    // A named file that does not exist is passed over and parsing goes on.
    QTest::newRow("missing archive") << prog + " /nowhere/kelm5.7z -forceupdate"
                                     << " (forceupdate)" << QStringList{"forceUpdate"} << "" << 1 << "";
    QTest::newRow("existing archive")
        << prog + " " + archive << " (auto update)" << QStringList{"autoUpdateMode"} << archive << 1 << "";
    // An s-record file turns on auto update but leaves autoUpdateFile empty. In the next row the
    // archive after it sets the file and marks the title a second time.
    QTest::newRow("existing s-records")
        << prog + " " + srec << " (auto update)" << QStringList{"autoUpdateMode"} << "" << 1 << "";
    QTest::newRow("two archives") << prog + " " + srec + " " + archive << " (auto update) (auto update)"
                                  << QStringList{"autoUpdateMode"} << archive << 1 << "";
    QTest::newRow("onlinelogpage DEV") << prog + " -onlinelogpage DEV"
                                       << " (onlinelogpage @dev)" << QStringList() << "" << 1 << "@dev";
    QTest::newRow("onlinelogpage other") << prog + " -onlinelogpage test"
                                         << "" << QStringList() << "" << 1 << "";
    // With no name after it the mark shows an empty name. With a name, the option also consumes
    // that name, as the next row's -bike shows.
    QTest::newRow("versionsfile last") << prog + " -versionsfile"
                                       << " (versionsfile )" << QStringList() << "" << 1 << "";
    QTest::newRow("versionsfile named")
        << prog + " -versionsfile v.txt -bike"
        << " (versionsfile v.txt) (forceBikeFirmware)" << QStringList{"forceBikeFirmware"} << "" << 1 << "";
}

void TestVxUtilityMainWindow::commandLine()
{
    QFETCH(QString, params);
    QFETCH(QString, marks);
    QFETCH(QStringList, flags);
    QFETCH(QString, autoUpdateFile);
    QFETCH(int, shortcuts);
    QFETCH(QString, host);

    auto w = makeWindow();
    // Read before parsing, so rows without "-onlinelogpage DEV" can show the host untouched.
    const QString productionHost = w->onlineLogbookHost;
    w->handleCommandLineParams(params);
    // The data rows cannot know the development host, so "@dev" is swapped for it here.
    marks.replace("@dev", LogbookConfig::developmentHost());
    QCOMPARE(w->windowTitle(), "Velmarix Zurevid Version 7.14.0" + marks);

    const QList<QPair<QString, bool>> all = {
        {"diagMode", w->diagMode},
        {"forceRowFirmware", w->forceRowFirmware},
        {"forceSkiFirmware", w->forceSkiFirmware},
        {"forceBikeFirmware", w->forceBikeFirmware},
        {"rawRestore", w->rawRestore},
        {"forceUpdate", w->forceUpdate},
        {"screenshotsEnabled", w->screenshotsEnabled},
        {"displayScreenshots", w->displayScreenshots},
        {"autoUpdateMode", w->autoUpdateMode},
    };
    // Compared both ways: a listed flag must be set and an unlisted one clear, so a stray option
    // setting a wrong flag fails by name.
    for (const auto& [name, value] : all)
        QVERIFY2(value == flags.contains(name), qPrintable(name));
    QCOMPARE(w->autoUpdateFile, autoUpdateFile);
    QCOMPARE(w->findChildren<QShortcut*>().size(), shortcuts);
    // The advanced diagnostics button shows exactly when diag mode is on.
    QCOMPARE(!w->ui->pushButtonAdvancedDiags->isHidden(), w->diagMode);
    QCOMPARE(w->onlineLogbookHost, host.isEmpty() ? productionHost : LogbookConfig::developmentHost());
    if (params.contains("v.txt"))
        QCOMPARE(w->kelmUpdate->versionsFileName, QString("v.txt"));
}

void TestVxUtilityMainWindow::everyFormSlotIsConnected()
{
    warnings.clear();
    // Installed only around construction, so only warnings from setting up the form and its
    // connections are collected.
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    auto w = makeWindow();
    qInstallMessageHandler(previous);
    QVERIFY2(warnings.filter("connectSlotsByName").isEmpty(), qPrintable(warnings.join('\n')));
    QVERIFY2(warnings.filter("QObject::connect").isEmpty(), qPrintable(warnings.join('\n')));

    const QMetaObject* meta = w->metaObject();
    int slotCount = 0;
    // Starting at methodOffset limits the walk to methods the window class declares itself, not
    // QMainWindow's.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() != QMetaMethod::Slot || m.access() != QMetaMethod::Public)
            continue;
        ++slotCount;
        const QString name = QString::fromLatin1(m.name());
        if (!name.startsWith("on_"))
            continue;
        // on_<object>_<signal>: the object is in the form and has that signal.
        const QString signal = name.section('_', -1);
        const QString object = name.mid(3, name.size() - 4 - signal.size());
        QObject* child = w->findChild<QObject*>(object);
        QVERIFY2(child, qPrintable(name));
        bool found = false;
        for (int s = 0; s < child->metaObject()->methodCount(); ++s)
            found |= child->metaObject()->method(s).methodType() == QMetaMethod::Signal &&
                     child->metaObject()->method(s).name() == signal.toLatin1();
        QVERIFY2(found, qPrintable(name));
    }
    // 115 ordinary slots, 109 connected by name, and two empty slots nothing connects: the
    // diagnostics page's for a flash drive's diagnostic files and the user maintenance switch.
    QCOMPARE(slotCount, 226);
    // Equal to the public slot count only if the class declares no signals and no non-public slots
    // or invokables.
    QCOMPARE(meta->methodCount() - meta->methodOffset(), 226 + 0 /* no signals of its own */ + 0);
    // The user maintenance switch changes nothing.
    const QString before = w->ui->stackedWidget->currentWidget()->objectName();
    // invokeMethod fails if no public slot takes exactly one bool, so this also checks the slot's
    // signature.
    QVERIFY(QMetaObject::invokeMethod(w.get(), "enableMaintainUserFunctions", Q_ARG(bool, true)));
    QCOMPARE(w->ui->stackedWidget->currentWidget()->objectName(), before);
}

// The help viewer remembers its application and its help file under keys of its own, apart from
// the spreadsheet viewer's, and asks for a help file that is not there with its own caption.
void TestVxUtilityMainWindow::helpViewerKeepsItsOwnChoices()
{
    // The two viewers are separate objects, each with its own application path key. The
    // spreadsheet viewer's default is left alone here.
    QTemporaryDir dir;
    const QString viewer = QStringLiteral("/bin/true");
    {
        QSettings s(QSettings::UserScope, "Velmarix", "Zurevid");
        s.setValue("Help Viewer Application Path Name", viewer);
    }
    auto w = makeWindow();
    QVERIFY(w->helpViewer);
    QCOMPARE(w->helpViewer->applicationPath, viewer);
    QCOMPARE(w->spreadsheetViewer->applicationPath, QStringLiteral("/Applications"));

    const QString help = dir.filePath("help.html");
    QFile file(help);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Answers the locate dialog that launchProcess opens for the missing file.
    prompt->paths.enqueue(help);
    QString missing = dir.filePath("gone.html");
    QString suffix;
    // Succeeds with the chosen file in place of the missing one, and saves that choice under Help
    // File.
    QVERIFY(w->helpViewer->launchProcess(missing, suffix));
    QCOMPARE(prompt->dialogCaptions, QStringList{"Cannot locate help file - Please locate and choose"});
    QSettings s(QSettings::UserScope, "Velmarix", "Zurevid");
    QCOMPARE(s.value("Help File").toString(), help);
    QCOMPARE(s.value("Help Viewer Application Path Name").toString(), viewer);
    // Proves that help viewer choices never spill into the spreadsheet viewer's key.
    QVERIFY(!s.contains("External Viewer Application Path Name"));
}

void TestVxUtilityMainWindow::geometryIsClampedToTheScreen()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    {
        auto w = makeWindow();
        // Both dimensions exceed the screen, so the saved geometry can only be restored by
        // clamping.
        w->setGeometry(10, 10, screen.width() + 500, screen.height() + 400);
        w->saveWindowSize(0);
    }
    auto big = makeWindow();
    // The restored window fills the screen exactly and is moved back to the origin.
    QCOMPARE(big->size(), screen.size());
    QCOMPARE(big->pos(), QPoint(0, 0));
}

void TestVxUtilityMainWindow::closeRefusedDuringAnOperation()
{
    auto w = makeWindow();
    w->show();
    w->operationInProgress = true;
    // While an operation runs, close is refused without putting any message in front of the user.
    QVERIFY(!w->close());
    QVERIFY(w->isVisible());
    QVERIFY(prompt->messages.isEmpty());
    w->operationInProgress = false;
    QVERIFY(w->close());
}

void TestVxUtilityMainWindow::closeHeldBackWhileDownloading()
{
    // The default SSL configuration accepts the stub's certificate, so the download below
    // succeeds.
    QSslConfiguration::setDefaultConfiguration(stub.sslConfiguration());
    {
        QSettings s(QSettings::UserScope, "Velmarix", "Zurevid");
        s.setValue(FirmwareAccounts::ApiBaseUrlKey, stub.url("/api/").toString());
        s.setValue(FirmwareAccounts::ApiPasswordKey, "pw");
    }
    NetStubRoute slow = FirmwareSite::archive("kelm5_032.015.7z", QByteArray(4000, 'x'));
    // The archive route answers late, so the download is still running while close is tried.
    slow.delayMs = 1500;
    stub.setRoutes({slow, NetStubRoute::prefixed("POST", "/api/", "{}")});

    auto w = makeWindow();
    w->show();
    QTemporaryDir folder;
    QVERIFY(w->kelmUpdate->webUpdate->downloadFile(stub.url("/files/kelm5_032.015.7z").toString(),
                                                   folder.path(), false));
    // The second refused close must not stack a second busy note on the first.
    QVERIFY(!w->close());
    QVERIFY(!w->close());
    const auto notes = [&w] {
        int n = 0;
        for (QMessageBox* box : w->findChildren<QMessageBox*>())
            n += box->text() == "Network Operation in Process. Please wait..." && box->isVisible();
        return n;
    };
    QCOMPARE(notes(), 1);
    QVERIFY(w->isVisible());
    // The window closes by itself once the download has ended, and the note goes with it.
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 15000);
    QCOMPARE(notes(), 0);
    // The window drops its busy box pointer as well, not just the visible note.
    QVERIFY(!w->networkBusyBox);
}

void TestVxUtilityMainWindow::libraryFailureIsReported()
{
    // A backend whose only functions are failingStart and noStop. The first call that starts the
    // event watch fails.
    const TKUSB_BACKEND failing = {nullptr, failingStart, noStop,  nullptr, nullptr, nullptr,
                                   nullptr, nullptr,      nullptr, nullptr, nullptr, nullptr};
    tkusb_platform_set_backend(&failing);
    auto w = makeWindow();
    w->loadLibraries();
    // Cleared right after loading, before the asserts, so a failing compare does not leave the
    // failing backend in place for later tests.
    tkusb_platform_set_backend(nullptr);
    QCOMPARE(prompt->messageTexts(), QStringList{"Unable to load the Kelm3 DLLs"});
    QCOMPARE(prompt->messages.first().icon, QMessageBox::Critical);
    QCOMPARE(prompt->messages.first().title, QString("Velmarix Zurevid"));
}

void TestVxUtilityMainWindow::modeSwitchErrorReloadsTheLibrary()
{
    sim::Bus bus;
    // Monitors plugged into the simulated bus are found through the same library calls as real
    // ones. The test key lets the cipher authenticate them.
    bus.install();
    tkcipher_set_authenkey(sim::kTestKey);
    {
        auto w = makeWindow();
        QSignalSpy discovered(&w->kelmGroup, &KelmGroup::kelmDiscovered);
        bus.plug(std::make_shared<sim::Monitor>(sim::Config::forDeviceType(7, sim::kTestKey, "430012345")));
        w->loadLibraries();
        QVERIFY(prompt->messages.isEmpty());
        // Reported once the start-up single shot has registered the callbacks.
        QTRY_VERIFY_WITH_TIMEOUT(!discovered.isEmpty(), 10000);
        // The second signal argument is the discovered device. It becomes current both for the
        // window and for the update code, which is what a mode switch needs.
        KelmDevice* before = discovered.takeFirst().at(1).value<KelmDevice*>();
        QVERIFY(before);
        w->currentDevice = before;
        w->kelmUpdate->setSelectedDevice(before);

        // The error drops the current device and every monitor and restarts the status timer. It
        // shows nothing to the user, and the same monitor is then discovered again.
        emit w->kelmUpdate->modeSwitchError();
        QVERIFY(!w->currentDevice);
        QVERIFY(w->kelmGroup.monitors.isEmpty());
        QVERIFY(w->kelmGroup.statusTimer->isActive());
        QVERIFY(prompt->messages.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!discovered.isEmpty(), 10000);
        QVERIFY(discovered.takeFirst().at(1).value<KelmDevice*>());
        // Unloaded while the window still exists. The bus and key are removed only after the
        // window is gone, so nothing polls an uninstalled bus.
        w->unloadLibraries();
    }
    sim::Bus::uninstall();
    tkcipher_set_authenkey(nullptr);
}

void TestVxUtilityMainWindow::openLogStartsAfresh_data()
{
    QTest::addColumn<bool>("diag");
    QTest::newRow("normal") << false;
    QTest::newRow("-diag keeps the file") << true;
}

void TestVxUtilityMainWindow::openLogStartsAfresh()
{
    QFETCH(bool, diag);
    // The earlier line shows whether openLog truncated the file or appended to it.
    QDir().mkpath(QFileInfo(logPath()).absolutePath());
    {
        QFile old(logPath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier line\n");
    }
    auto w = makeWindow();
    w->diagMode = diag;
    w->openLog();
    // Taken over so cleanup removes the destination if a compare below fails.
    logDestination = w->logFileDestination;
    flushLog();
    const QByteArray content = readAll(logPath());
    const QList<QByteArray> lines = content.split('\n');
    QCOMPARE(content.contains("earlier line"), diag);
    // With -diag the earlier line stays first, so the version line moves to index 1.
    const QByteArray versionLine = lines.at(diag ? 1 : 0);
    QVERIFY2(versionLine.contains(",SYSTEM, ***Program Version: \"V7.14.0\" ***"), versionLine.constData());
    w->closeLog();
    w->closeLog(); // a second close does nothing
    logDestination.clear();
    QVERIFY(!w->logFileDestination);
}

void TestVxUtilityMainWindow::appDiagFileCopiesTheLog()
{
    QDir().mkpath(QFileInfo(logPath()).absolutePath());
    QFile::remove(logPath());
    auto w = makeWindow();
    w->openLog();
    // Not waited for: lines made just before the copy (the failure it is saved for) are in it,
    // however many are still on their way to the file.
    QSharedPointer<SlowDestination> slow(new SlowDestination);
    QsLogging::Logger::instance().addDestination(slow);
    // Removes the slow destination on any early return. It is dismissed below and the destination
    // is removed by hand before the copies are read.
    auto removeSlow = qScopeGuard([&] { QsLogging::Logger::instance().removeDestination(slow); });
    for (int i = 0; i < 2000; ++i)
        QLOG_INFO() << "filler" << i;
    QLOG_INFO() << "line before the first copy";

    const QString first = w->saveAppDiagFile();
    const QString second = w->saveAppDiagFile(); // within the same second as a rule
    // Saving a copy also closes the file destination, and the log is reopened later by a timer.
    QVERIFY(!w->logFileDestination);
    // Names carry date and time to the second, so two calls within one second give the same name.
    const QRegularExpression name("^ID0-VxUtilityLog_\\d{8}-\\d{6}\\.csv$");
    QVERIFY2(name.match(first).hasMatch(), qPrintable(first));
    QVERIFY2(name.match(second).hasMatch(), qPrintable(second));
    const QString upload = QFileInfo(logPath()).absolutePath() + "/Upload/";
    removeSlow.dismiss();
    QsLogging::Logger::instance().removeDestination(slow);
    const QByteArray firstContent = readAll(upload + first);
    QVERIFY2(firstContent.split('\n').first().contains("***Program Version:"), firstContent.constData());
    // Read only after both calls, so with equal names this also shows the second call did not
    // replace the first copy with the fresh log.
    QVERIFY2(firstContent.contains("line before the first copy"), firstContent.constData());
    QCOMPARE(readAll(upload + second), firstContent);
    // Nothing half-written under a hidden name stays behind.
    QVERIFY(QDir(upload).entryList(QDir::Hidden | QDir::Files).filter(QRegularExpression("^\\.")).isEmpty());

    // Both reopenings end in one file destination: each line lands once.
    QTRY_VERIFY_WITH_TIMEOUT(w->logFileDestination, 5000);
    // Waits twice the reopening delay, so a second pending reopening would have run and doubled
    // the line below.
    QTest::qWait(Durations::get("MainWindow/reopenLog", 1000) * 2);
    logDestination = w->logFileDestination;
    QLOG_INFO() << "line after the reopening";
    flushLog();
    const QByteArray fresh = readAll(logPath());
    // The fresh log was started afresh: it holds nothing from before the copy and begins with the
    // version line.
    QVERIFY(!fresh.contains("line before the first copy"));
    QCOMPARE(fresh.count("line after the reopening"), qsizetype(1));
    QVERIFY(fresh.startsWith(QByteArray()) && fresh.split('\n').first().contains("***Program Version:"));
}

void TestVxUtilityMainWindow::appDiagFileFailureKeepsTheLog()
{
    const QString folder = QFileInfo(logPath()).absolutePath();
    QDir().mkpath(folder);
    // Both the upload folder and the log file are removed first, so the first call below has
    // nothing to copy and nowhere to copy it.
    QDir(folder + "/Upload").removeRecursively();
    QFile::remove(logPath());
    auto w = makeWindow();

    // No log file at all: nothing empty is put up for upload.
    QCOMPARE(w->saveAppDiagFile(), QString());
    QVERIFY(QDir(folder + "/Upload").entryList(QDir::Files | QDir::Hidden).isEmpty());

    // An upload folder that cannot be made: the log is not started afresh but goes on.
    w->openLog();
    QLOG_INFO() << "line that must survive";
    flushLog();
    QDir(folder + "/Upload").removeRecursively();
    {
        // A plain file named Upload makes creating the upload folder fail.
        QFile blocker(folder + "/Upload");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    QCOMPARE(w->saveAppDiagFile(), QString());
    QVERIFY(w->logFileDestination);
    logDestination = w->logFileDestination;
    flushLog();
    const QByteArray log = readAll(logPath());
    QVERIFY(log.contains("line that must survive"));
    QVERIFY(log.contains("Unable to copy the log to the diagnostics file"));
    // Removed so later tests can create the upload folder again.
    QFile::remove(folder + "/Upload");
}

void TestVxUtilityMainWindow::cancelPressedClearsBothFlags()
{
    auto w = makeWindow();
    w->operationInProgress = true;
    w->resultsTransferInProgress = true;
    // One cancel clears both in-progress flags together.
    w->cancelPressed();
    QVERIFY(!w->operationInProgress);
    QVERIFY(!w->resultsTransferInProgress);
}

void TestVxUtilityMainWindow::logbookSetAsideIsShown()
{
    const QString store = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    Q_UNUSED(store);
    auto w = makeWindow();
    // A logbook file set aside by the store is shown to the user once, naming its path.
    emit w->logbookStore->logbookFileSetAside("/home/u/.local/share/Velmarix/logbook.json.bad");
    QCOMPARE(prompt->messages.size(), 1);
    QVERIFY(prompt->messages.first().text.contains("/home/u/.local/share/Velmarix/logbook.json.bad"));
}

// The device library reports a monitor the user may not open from its own thread, on every
// arrival; the user sees it once per node.
void TestVxUtilityMainWindow::monitorAccessDeniedShownOncePerNode()
{
    auto w = makeWindow();
    const char* text = "Cannot open /dev/hidraw3: Permission denied. Install the udev rule.";
    // Called from a plain thread, the way the device library calls back. hidraw3 arrives twice and
    // hidraw4 once.
    std::thread library([text] {
        for (int arrival = 0; arrival < 2; ++arrival)
            KelmGroup::accessCallback("/dev/hidraw3", 0, EACCES, text);
        KelmGroup::accessCallback("/dev/hidraw4", 0, EACCES, text);
    });
    library.join();
    // QTRY_COMPARE runs the event loop until both messages appear. The further 50 ms wait shows no
    // third message follows for the repeated hidraw3 arrival.
    QTRY_COMPARE(prompt->messages.size(), 2);
    QTest::qWait(50);
    QCOMPARE(prompt->messages.size(), 2);
    QCOMPARE(prompt->messages.first().text, QString::fromUtf8(text));
}

void TestVxUtilityMainWindow::browseBackupFolder_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("alsoRestoreFolder");
    // Only the Kelm5 source also moves the restore folder to the chosen backup folder.
    QTest::newRow("Kelm5") << 3 << true;
    QTest::newRow("flash drive") << 4 << false;
}

void TestVxUtilityMainWindow::browseBackupFolder()
{
    QFETCH(int, source);
    QFETCH(bool, alsoRestoreFolder);
    auto w = makeWindow();
    const QString restoreBefore = w->kelm5FolderOpenPath;
    w->transferSource = TransferSourceEnum(source);
    // One path is queued, so the second browse below finds the queue empty and is treated as
    // cancelled.
    prompt->paths.enqueue("/home/chosen");
    // The choice updates the save path, the path field on the form and the stored setting
    // together.
    w->browseToBinSaveFile();
    QCOMPARE(w->kelm5FolderSavePath, QString("/home/chosen"));
    QCOMPARE(w->kelm5FolderOpenPath, alsoRestoreFolder ? QString("/home/chosen") : restoreBefore);
    QCOMPARE(w->ui->backupFileSavePathNameEdit->text(), QString("/home/chosen"));
    QCOMPARE(
        QSettings(QSettings::UserScope, "Velmarix", "Zurevid").value("Kelm5 Logdata Folder Save").toString(),
        QString("/home/chosen"));
    // Cancelled: nothing changes and the status bar says so.
    w->browseToBinSaveFile();
    QCOMPARE(w->kelm5FolderSavePath, QString("/home/chosen"));
    QCOMPARE(w->statusBar()->currentMessage(), QString("User canceled from Browse"));
}

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because this
// Q_OBJECT class is declared in the .cpp.
QTEST_MAIN(TestVxUtilityMainWindow)
#include "tst_vxutilitymainwindow.moc"
