// The real window, offscreen, updating simulated monitors by cable from archives in its firmware
// folder: the page routing as a table, full runs from archives made by srec_cat and 7zz, archive
// refusals, conversions, the Cancel of a run, the factory reset and the version texts.

#include "../../sim/runtrace.h"
#include "QsLog.h"
#include "apppaths.h"
#include "durations.h"
#include "firmwareaccounts.h"
#include "firmwareinfojson.h"
#include "firmwaresite.h"
#include "kelm3device.h"
#include "kelm4device.h"
#include "kelm5device.h"
#include "kelmfirmware.h"
#include "kelmupdate.h"
#include "netstub.h"
#include "scriptedprompt.h"
#include "simbus.h"
#include "simfirmwarefiles.h"
#include "simkelm5firmware.h"
#include "simkelm5selfprogram.h"
#include "startup.h"
#include "testkey.h"
#include "testpaths.h"
#include "tkcipher.h"
#include "updatewidget.h"
#include "volumesource.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <future>
#include <thread>

#include <memory>

namespace {

// The catalogue folder the window scans for archives; init empties it, so a test's catalogue is
// only what that test wrote.
QString firmwareFolder()
{
    return QDir::cleanPath(AppPaths::dataFolder(QStringLiteral("KelmFirmware")));
}

// An archive whose name is all the catalogue reads (routing only looks at names).
void namedArchive(const QString& name)
{
    // Only the name matters: two bytes "7z" are enough for routing and the version texts, which
    // read names only. A failing QVERIFY here records the failure but returns only from this
    // helper.
    QDir().mkpath(firmwareFolder());
    QFile f(firmwareFolder() + "/" + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("7z");
}

void clearFirmwareFolder()
{
    // Removed and made again, empty, so archives from one test never reach the next.
    QDir(firmwareFolder()).removeRecursively();
    QDir().mkpath(firmwareFolder());
}

// A monitor's firmware version text with its major and minor numbers replaced.
std::string withVersion(std::string text, int major, int minor)
{
    // Chars 12 to 14 take the major and, in a text of 19 chars or more, chars 16 to 18 take the
    // minor, both padded to three digits: "5300-000368-031.000" with 32 and 12 gives
    // "5300-000368-032.012".
    text.replace(12, 3, QByteArray::number(major).rightJustified(3, '0').toStdString());
    if (text.size() >= 19)
        text.replace(16, 3, QByteArray::number(minor).rightJustified(3, '0').toStdString());
    return text;
}

std::vector<uint8_t> flashOf(sim::Monitor& monitor, const simfw::Image& image)
{
    // Reads as many bytes as the image holds from the monitor's flash, starting at image.lowest,
    // for a byte-for-byte comparison.
    std::vector<uint8_t> bytes;
    monitor.withMemory(
        [&](sim::MemoryModel& m) { bytes = m.flash(image.lowest, uint32_t(image.bytes.size())); });
    return bytes;
}

std::vector<uint8_t> bytesOf(const QByteArray& b)
{
    // Converts to the vector type the memory model returns, so QCOMPARE has the same type on both
    // sides.
    return std::vector<uint8_t>(b.begin(), b.end());
}

} // namespace

// Every test builds its window through windowWith on the bus made fresh in init. cleanup takes the
// window down before the bus, and init resets the settings, the catalogue folder, the stub's
// routes and the scripted prompt.
class TestWindowCableUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void routing_data();
    void routing();
    void severalVersionsAreChosenInTheDialog();
    void downloadRunningShowsOneNote();
    void monitorOnTheCatalogueVersionIsCurrent();
    void backButtonsFollowReturnPage();
    void toggleUpdateModeTwiceRestoresTheTitle();
    void fullRun_data();
    void fullRun();
    void cancelDuringProgramming();
    void failedRunInTheLoader_data();
    void failedRunInTheLoader();
    void kelm5RunStallsInTheLoader_data();
    void kelm5RunStallsInTheLoader();
    void archiveRefusals_data();
    void archiveRefusals();
    void conversionQuestions_data();
    void conversionQuestions();
    void conversionRunThenPlainUpdate();
    void kelm5SkiToBikeThenPlainUpdate();
    void conversionRefusedByTheMonitor();
    void modelOnlyConversion();
    void factoryReset_data();
    void factoryReset();
    void whatsNewIsPlainText();
    void completionTexts_data();
    void completionTexts();
    void versionTexts_data();
    void versionTexts();
    void driveRootOnlyForMountedDrives();

private:
    // A window on the simulated bus with monitor plugged in and made its current monitor.
    VxUtilityMainWindow* windowWith(const std::shared_ptr<sim::Monitor>& monitor);
    // Presses Install on the page shown and waits for the run's end; the done reports seen.
    QList<bool> installAndWait(VxUtilityMainWindow* w, QPushButton* install, int ms = 60000);
    // The bundle and image of a Kelm5 family's firmware 32.<build>.
    QList<QPair<QString, QByteArray>> kelm5Files(const QString& device, int build = 0);
    // Builds an older monitor's firmware into an archive "<device>_<major, three digits>.000.7z"
    // in the catalogue folder and returns its path, or an empty string on failure. The firmware's
    // images come back through fw for the flash checks.
    QString olderArchive(uint8_t code, const sim::Config& c, const QString& device, int archiveMajor,
                         simfw::OlderFirmware* fw);

    // Made once in initTestCase; init clears its queued answers, recorded messages and dialog
    // handlers, so each test scripts its own.
    ScriptedPrompt* prompt = nullptr;
    // Started once; it stands in for both the firmware web API and the download site, and init
    // resets its routes and recorded requests.
    NetStub stub;
    // Holds the firmware, bundles and S-records built during the run.
    QTemporaryDir work;
    // A new simulated bus for every test, installed in init and uninstalled in cleanup.
    std::unique_ptr<sim::Bus> bus;
    std::unique_ptr<VxUtilityMainWindow> window;
    // Set only when windowWith loaded the window's libraries, so cleanup unloads them just then.
    bool libraryLoaded = false;
};

void TestWindowCableUpdate::initTestCase()
{
    // QSignalSpy and queued connections that carry QNetworkReply* need it registered as a meta
    // type.
    qRegisterMetaType<QNetworkReply*>();
    QVERIFY(work.isValid());
    prompt = new ScriptedPrompt;
    QString error;
    QVERIFY2(stub.start(&error), qPrintable(error));
    QSslConfiguration::setDefaultConfiguration(stub.sslConfiguration());
    QsLogging::Logger::instance().setLoggingLevel(QsLogging::TraceLevel);
    Durations::setOverride(QStringLiteral("MainWindow/enableCallbacks"), 10);
    // Durations are overridden by name; 600000 ms is ten minutes, so drive polling does not start
    // while a test runs.
    Durations::setOverride(QStringLiteral("MainWindow/drivePollingStart"), 600000);
    // No keyring answers in the isolated test session: asked once here, it is not asked again, and
    // the passwords live for the run.
    FirmwareAccounts::secret(QStringLiteral("Firmware Password"));
}

void TestWindowCableUpdate::init()
{
    QSettings s(QSettings::UserScope, "Velmarix", "Zurevid");
    // Settings start empty for each test; only the API address and password are written back.
    s.clear();
    s.setValue(FirmwareAccounts::ApiBaseUrlKey, stub.url("/api/").toString());
    s.setValue(FirmwareAccounts::ApiPasswordKey, "api-Pa55word");
    // No web check is due in these tests: the catalogue is what the test put into the folder.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    // A last-check date of tomorrow keeps both web checks from being due.
    s.setValue("Last Kelm Firmware Web Check Date", tomorrow);
    s.setValue("Last QXU App Web Check Date", tomorrow);
    s.sync();
    // The stub answers update reports, an empty list of latest firmware and the download
    // announcement.
    stub.setRoutes(
        {FirmwareSite::updateReport(), FirmwareSite::latestList({}), FirmwareSite::downloadAnnouncement()});
    stub.clearRequests();
    prompt->messages.clear();
    prompt->answers.clear();
    prompt->dialogs.clear();
    clearFirmwareFolder();
    bus = std::make_unique<sim::Bus>();
    bus->install();
    // The same key the simulated monitors are configured with through sim::kTestKey.
    tkcipher_set_authenkey(sim::kTestKey);
}

void TestWindowCableUpdate::cleanup()
{
    // Libraries are unloaded while the window and the bus still exist; the window goes before the
    // bus is uninstalled and freed, and the key is cleared last.
    if (window && libraryLoaded)
        window->unloadLibraries();
    libraryLoaded = false;
    window.reset();
    sim::Bus::uninstall();
    bus.reset();
    tkcipher_set_authenkey(nullptr);
}

VxUtilityMainWindow* TestWindowCableUpdate::windowWith(const std::shared_ptr<sim::Monitor>& monitor)
{
    window = std::make_unique<VxUtilityMainWindow>(nullptr, stub.url("/files/").toString());
    VxUtilityMainWindow* w = window.get();
    w->readSettings();
    // Without a monitor the window comes back as is: nothing plugged, no libraries loaded,
    // libraryLoaded left false.
    if (!monitor)
        return w;
    // The spy exists before the plug, so a discovery during loadLibraries is recorded too.
    QSignalSpy discovered(&w->kelmGroup, &KelmGroup::kelmDiscovered);
    bus->plug(monitor);
    w->loadLibraries();
    libraryLoaded = true;
    // wait sees only new emissions; a discovery already recorded leaves the spy non-empty, so only
    // no discovery at all gives nullptr.
    if (!discovered.wait(10000) && discovered.isEmpty())
        return nullptr;
    // The second argument of kelmDiscovered is the device object that becomes the window's current
    // monitor.
    w->currentDevice = discovered.first().at(1).value<KelmDevice*>();
    w->monitorPresent = w->currentDevice != nullptr;
    // What the window said about the monitor on its arrival is not what these tests look at.
    QTest::qWait(50);
    prompt->messages.clear();
    return w;
}

QList<bool> TestWindowCableUpdate::installAndWait(VxUtilityMainWindow* w, QPushButton* install, int ms)
{
    // The spy is made before the click, since a run refused at once can report during the click
    // itself.
    QSignalSpy done(w->kelmUpdate, &KelmUpdate::kelmUpdateDone);
    RunTrace trace;
    install->click();
    // Waits only when no report came during the click; a timeout leaves the list empty, which the
    // callers' comparisons catch.
    if (done.isEmpty())
        done.wait(ms);
    trace.print(prompt->messageTexts());
    // A second end report would come now.
    QTest::qWait(300);
    // Every report is returned, so a caller comparing with {true} fails on a second report as well
    // as on a false one.
    QList<bool> out;
    for (const auto& args : done)
        out << args.at(0).toBool();
    return out;
}

QString TestWindowCableUpdate::olderArchive(uint8_t code, const sim::Config& c, const QString& device,
                                            int archiveMajor, simfw::OlderFirmware* fw)
{
    *fw = simfw::olderFirmware(c, code, false, 20);
    // The major is padded to three digits: device "kelm4" and 106 give "kelm4_106.000.7z".
    const QString name =
        QStringLiteral("%1_%2.000.7z").arg(device).arg(archiveMajor, 3, 10, QLatin1Char('0'));
    const QString path = firmwareFolder() + "/" + name;
    if (!simfw::olderArchive(path, device, *fw, work.path()))
        return {};
    return path;
}

QList<QPair<QString, QByteArray>> TestWindowCableUpdate::kelm5Files(const QString& device, int build)
{
    // A bundle of one image ("<device>_app.bin"), made by the Python bundle script from the
    // published layouts alone.
    const QString made = work.filePath("bundle-" + device);
    QDir().mkpath(made);
    // The script gets the engine folder, the output folder, the device and the build as argv[1] to
    // argv[4] and writes bundle.bin and app.bin; a failed run returns an empty list.
    if (!simfw::run("/usr/bin/python3",
                    {"-c",
                     "import sys; sys.path.insert(0, sys.argv[1]); import make_bundles as m\n"
                     "b = int(sys.argv[4])\n"
                     "e, (fields, data, h, i, w) = m.one_image(sys.argv[3] + '_app.bin', build=b)\n"
                     "open(sys.argv[2] + '/bundle.bin', 'wb').write(m.bundle([e], build=b))\n"
                     "open(sys.argv[2] + '/app.bin', 'wb').write(data)\n",
                     ZurevidTest::sourcePath("/tests/firmware/engine"), made, device,
                     QString::number(build)}))
        return {};
    const auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Bundle first, image last: archiveRefusals takes first() as the bundle and last() as the
    // image.
    return {{device + "_bundle.bin", read(made + "/bundle.bin")},
            {device + "_app.bin", read(made + "/app.bin")}};
}

// --- Routing -----------------------------------------------------------------------------------------

void TestWindowCableUpdate::routing_data()
{
    QTest::addColumn<int>("minor");   // the monitor's firmware minor (beta) number
    QTest::addColumn<bool>("loader"); // the monitor sits in its loader
    QTest::addColumn<QStringList>("archives");
    // Shift held down while the update button is pressed.
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");

    // Each row with a monitor runs 105 plus its minor, so this archive is the current release.
    const QStringList current = {"kelm4_105.000.7z"};
    QTest::newRow("current monitor") << 0 << false << current << false << "firmwareAlreadyUpToDatePage"
                                     << "labelAlreadyUpToDateDescription"
                                     << "Your Kelm4 is running current firmware. No updates are needed.";
    // Holding Shift offers the same release again instead of the up-to-date page.
    QTest::newRow("Shift held: offered again")
        << 0 << false << current << true << "updateFirmwareInstallReleasePage"
        << "labelKelm5ReleaseFirmwareDescription_2"
        << "V105 is the current general release version of Kelm4 firmware.";
    // kelm4_106 is newer than the monitor's 105, so the release page offers it.
    QTest::newRow("newer release") << 0 << false << QStringList{"kelm4_106.000.7z"} << false
                                   << "updateFirmwareInstallReleasePage"
                                   << "pushButtonUpdateReleaseFirmware_2"
                                   << "Install V106";
    // Two versions in the catalogue open the choice dialog; routing queues no dialog answer, and
    // the row expects the main menu to stay shown.
    QTest::newRow("several versions, choice rejected: the page stays")
        << 0 << false << QStringList{"kelm4_106.000.7z", "kelm4_105.000.7z"} << false << "mainMenuPage"
        << ""
        << "";
    // A record with minor 012 is a beta and leads to the page that chooses between release and
    // beta.
    QTest::newRow("a beta record") << 0 << false << QStringList{"kelm4_105.000.7z", "kelm4_106.012.7z"}
                                   << false << "updateFirmwareInstallTypeSelectPage"
                                   << "labelKelm5BetaFirmwareDescription"
                                   << "Beta Firmware 106.012";
    // With only a beta, the choice page's release button reads "Unavailable"; the test also checks
    // it is disabled.
    QTest::newRow("only a beta") << 0 << false << QStringList{"kelm4_106.012.7z"} << false
                                 << "updateFirmwareInstallTypeSelectPage"
                                 << "pushButtonUpdateReleaseFirmware"
                                 << "Unavailable";
    // A monitor on 105.015 runs a beta, so the release 105 is offered.
    QTest::newRow("monitor runs a beta")
        << 15 << false << current << false << "updateFirmwareInstallReleasePage"
        << "labelKelm5ReleaseFirmwareDescriptionTitle_2"
        << "Version 105";
    // A monitor in its loader is offered the release even at the catalogue's version.
    QTest::newRow("loader never up to date")
        << 0 << true << current << false << "updateFirmwareInstallReleasePage"
        << "labelUpdateKelm5FirmwareHeader_2"
        << "Thanks for connecting your Kelm4.\nThere is an update available. "
           "Select install to update your firmware.";
    QTest::newRow("empty catalogue") << 0 << false << QStringList{} << false << "firmwareAlreadyUpToDatePage"
                                     << "labelAlreadyUpToDateDescription"
                                     << "Your Kelm4 is running current firmware. No updates are needed.";
    // minor -1 means no monitor: the update page is shown and becomes the return page.
    QTest::newRow("nothing attached") << -1 << false << current << false << "updateFirmwarePage"
                                      << ""
                                      << "";
}

void TestWindowCableUpdate::routing()
{
    QFETCH(int, minor);
    QFETCH(bool, loader);
    QFETCH(QStringList, archives);
    QFETCH(bool, shift);
    QFETCH(QString, page);
    QFETCH(QString, label);
    QFETCH(QString, text);

    for (const QString& name : archives)
        namedArchive(name);
    std::shared_ptr<sim::Monitor> monitor;
    if (minor >= 0) {
        sim::Config c = sim::Config::forDeviceType(3, sim::kTestKey, "430012345");
        // The monitor's version text gets 105 and the row's minor.
        c.fwVersion = withVersion(c.fwVersion, 105, minor);
        monitor = std::make_shared<sim::Monitor>(c);
        monitor->setCardPresent(false);
        if (loader)
            monitor->setMode(sim::Monitor::Mode::Loader);
    }
    auto w = windowWith(monitor);
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Pressed before and released after the click, so Shift is down while the click's handler
    // runs.
    if (shift)
        QTest::keyPress(w->windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    w->ui->pushButtonUpdateFirmware->click();
    if (shift)
        QTest::keyRelease(w->windowHandle(), Qt::Key_Shift, Qt::NoModifier);

    QCOMPARE(w->ui->stackedWidget->currentWidget()->objectName(), page);
    // Rows with an empty label check the page only.
    if (!label.isEmpty()) {
        QWidget* widget = w->findChild<QWidget*>(label);
        QVERIFY(widget);
        // Labels and buttons both have a text property, so one lookup covers either kind.
        const QString shown = widget->property("text").toString();
        QVERIFY2(shown.contains(text), qPrintable(shown));
    }
    if (page == "updateFirmwarePage")
        QCOMPARE(w->returnPage, w->ui->updateFirmwarePage);
    if (QTest::currentDataTag() == QLatin1String("only a beta")) {
        QVERIFY(!w->ui->pushButtonUpdateReleaseFirmware->isEnabled());
        QCOMPARE(w->ui->labelKelm5ReleaseFirmwareDescription->text(),
                 QString("There is no release version available."));
    }
    // No row may show a message box.
    QVERIFY2(prompt->messages.isEmpty(), qPrintable(prompt->messageTexts().join('\n')));
}

// Two betas of a Kelm5's family: the choice dialog lists them; rejecting it leaves the page, accepting
// it (the newest is preselected) starts the update at once with that version on the status page.
void TestWindowCableUpdate::severalVersionsAreChosenInTheDialog()
{
    // Two betas of the kelm5v2 family, build 10 and build 12.
    QVERIFY(simfw::make7z(firmwareFolder() + "/kelm5v2_032.010.7z", kelm5Files("kelm5v2", 10)));
    QVERIFY(simfw::make7z(firmwareFolder() + "/kelm5v2_032.012.7z", kelm5Files("kelm5v2", 12)));
    auto monitor = std::make_shared<sim::Monitor>(sim::Config::forDeviceType(9, sim::kTestKey, "430012345"));
    monitor->setCardPresent(false);
    auto w = windowWith(monitor);
    QVERIFY(w);
    // What the device status read would have found: a monitor whose bundle is empty.
    w->currentDevice->bundleInfo = std::make_shared<Kelm5_BUNDLE_INFO>();
    w->currentDevice->bundleInfo->isEmpty = true;
    // Starting from the settings page shows whether the click changes the page.
    w->ui->stackedWidget->setCurrentWidget(w->ui->settingsPage);
    QStringList offered;
    // The versions offered are the dialog's checkable buttons.
    const auto look = [&offered](QDialog* d) {
        for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
            if (b->isCheckable())
                offered << b->text();
    };
    prompt->dialogs.enqueue([&](QDialog* d) {
        look(d);
        return int(QDialog::Rejected);
    });
    w->ui->pushButtonUpdateFirmware->click();
    QCOMPARE(offered.size(), 2);
    // Rejecting keeps the settings page and leaves the return page at the main menu.
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->settingsPage);
    QCOMPARE(w->returnPage, w->ui->mainMenuPage);

    // Accepted without changing the choice, so the preselected newest version, 32.012, is taken.
    prompt->dialogs.enqueue([](QDialog*) { return int(QDialog::Accepted); });
    w->ui->pushButtonUpdateFirmware->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateFirmwareStatusPage);
    QCOMPARE(w->ui->labelUpdateFirmwareHeader->text(),
             QString("Update to V32.012 in progress.  Keep your Kelm5 connected to your computer until the "
                     "update is complete.  The update will take several minutes."));
    QCOMPARE(QFileInfo(w->kelmUpdate->selectedVersion->name).fileName(), QString("kelm5v2_032.012.7z"));
    // The choice page becomes the return page once a version is taken.
    QCOMPARE(w->returnPage, w->ui->updateFirmwareInstallTypeSelectPage);
    // The run is not followed here: ended now, the window is given back.
    w->kelmUpdate->cancelPressed();
    // cancelPressed ends the run at once: the window is no longer busy and shows the main menu.
    QVERIFY(!w->operationInProgress);
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
}

void TestWindowCableUpdate::downloadRunningShowsOneNote()
{
    auto w = windowWith(nullptr);
    w->ui->stackedWidget->setCurrentWidget(w->ui->settingsPage);
    // Marks a download as running, so the update button only shows a note.
    w->kelmUpdate->downloadPending = true;
    w->ui->pushButtonUpdateFirmware->click();
    w->ui->pushButtonUpdateFirmware->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->settingsPage);
    int visible = 0;
    for (QMessageBox* box : w->findChildren<QMessageBox*>()) {
        if (box->isVisible()) {
            ++visible;
            QCOMPARE(box->windowTitle(), QString("Firmware Download Active"));
            QCOMPARE(box->text(), QString("Downloading firmware files from Velmarix server. Please wait..."));
        }
    }
    // One visible note despite two presses, and the settings page kept.
    QCOMPARE(visible, 1);
    QVERIFY(!w->statusProgressBar->isHidden());
    w->kelmUpdate->downloadPending = false;
    // downloadFailed closes the note, clears downloadWaitBox and hides the progress bar.
    w->downloadFailed(QString());
    QVERIFY(!w->downloadWaitBox);
    QVERIFY(w->statusProgressBar->isHidden());
}

// A monitor on 32.012 with 32.012 in the catalogue has nothing newer to get.
void TestWindowCableUpdate::monitorOnTheCatalogueVersionIsCurrent()
{
    namedArchive("kelm5v2_032.012.7z");
    sim::Config c = sim::Config::forDeviceType(9, sim::kTestKey, "430012345");
    c.fwVersion = withVersion(c.fwVersion, 32, 12);
    auto w = windowWith(std::make_shared<sim::Monitor>(c));
    QVERIFY(w);
    QCOMPARE(int(w->currentDevice->firmwareMajor), 32);
    QCOMPARE(int(w->currentDevice->firmwareMinor), 12);
    // The local catalogue record is rebuilt from the archive names in the folder.
    w->kelmUpdate->updateLocalFirmwareInfoFromArchives();
    bool beta = false;
    // The monitor's 32.012 matches the code 9 record, and beta reports that record as a beta.
    QVERIFY(w->currentDevice->isCurrentRevision(w->kelmUpdate->GetLocalFirmwareInfo(9), &beta));
    QVERIFY(beta);
}

void TestWindowCableUpdate::backButtonsFollowReturnPage()
{
    auto w = windowWith(nullptr);
    // With a return page set, back goes there and clears returnPage; with none left, back goes to
    // the main menu.
    w->returnPage = w->ui->updateFirmwarePage;
    w->ui->pushButtonUpdateFirmwareSelectTypeBack_2->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateFirmwarePage);
    QVERIFY(!w->returnPage);
    w->ui->pushButtonUpdateFirmwareSelectTypeBack_2->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
}

void TestWindowCableUpdate::toggleUpdateModeTwiceRestoresTheTitle()
{
    auto w = windowWith(nullptr);
    const QString title = w->windowTitle();
    w->toggleUpdateMode();
    QCOMPARE(w->windowTitle(), title + " (auto update)");
    QVERIFY(w->autoUpdateMode);
    w->toggleUpdateMode();
    QCOMPARE(w->windowTitle(), title);
    // A title carrying the suffix twice: switching on and off again still ends with the plain
    // title.
    w->setWindowTitle(title + " (auto update) (auto update)");
    w->toggleUpdateMode();
    w->toggleUpdateMode();
    QCOMPARE(w->windowTitle(), title);
}

// --- Full runs -----------------------------------------------------------------------------------

void TestWindowCableUpdate::fullRun_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("completion");
    // Codes 1 and 3 take the older monitors' path through olderArchive; codes 9 and 12 are Kelm5
    // families updated through a bundle and the monitor's self programming.
    QTest::newRow("Kelm4") << 3 << "kelm4"
                           << "You can now disconnect the Kelm4 from the computer.";
    QTest::newRow("Kelm3") << 1 << "kelm3"
                           << "You can now disconnect the Kelm3 from the computer.";
    // Kelm5 completion texts name the installed version; build 0 shows as V32.
    QTest::newRow("Kelm5, second hardware")
        << 9 << "kelm5v2"
        << "Your Kelm5 is now running V32.\nYou can now disconnect the Kelm5 from the computer.";
    QTest::newRow("Kelm5, third hardware")
        << 12 << "kelm5v3"
        << "Your Kelm5 is now running V32.\nYou can now disconnect the Kelm5 from the computer.";
}

void TestWindowCableUpdate::fullRun()
{
    QFETCH(int, code);
    QFETCH(QString, device);
    QFETCH(QString, completion);
    // Codes 7 and up are Kelm5 monitors here.
    const bool kelm5 = code >= 7;
    sim::Config c = simfw::olderConfig(uint8_t(code), sim::kTestKey);
    simfw::OlderFirmware fw;
    simfw::Kelm5Firmware k5;
    QString archive;
    int major = 32;
    if (kelm5) {
        // A monitor on 31.000 whose bundle areas are erased gets 32.000 (build 0) of its family.
        c.fwVersion = withVersion(c.fwVersion, 31, 0);
        // Built under work's folder; its name must be the row's device, which also names the
        // archive.
        k5 = simfw::kelm5Firmware(work.filePath(device), code, 0);
        QVERIFY(k5.isValid());
        QCOMPARE(k5.name(), device);
        archive = firmwareFolder() + "/" + k5.archiveName();
        QVERIFY(simfw::kelm5Archive(archive, k5));
    } else {
        // One above the monitor's major from chars 12 to 14 of its version text, e.g. 105 gives
        // 106, so the archive is newer.
        major = std::stoi(c.fwVersion.substr(12, 3)) + 1;
        archive = olderArchive(uint8_t(code), c, device, major, &fw);
        QVERIFY(!archive.isEmpty());
    }
    auto monitor = std::make_shared<sim::Monitor>(c);
    monitor->setCardPresent(false);
    std::unique_ptr<sim::Kelm5SelfProgram> selfProgram;
    // For a Kelm5 the bus also carries the simulation of the monitor programming itself.
    if (kelm5)
        selfProgram = std::make_unique<sim::Kelm5SelfProgram>(*bus, monitor, uint8_t(code));
    auto w = windowWith(monitor);
    QVERIFY(w);

    w->ui->pushButtonUpdateFirmware->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateFirmwareInstallReleasePage);
    // The install button names the major only.
    QCOMPARE(w->ui->pushButtonUpdateReleaseFirmware_2->text(), QString("Install V%1").arg(major));

    // The status page shows once the run started; the pie moves while it runs.
    QList<int> steps;
    QTimer watch;
    // Polled every millisecond: records each new step of the status widget while the status page
    // is shown, without repeats.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (w->ui->stackedWidget->currentWidget() == w->ui->updateFirmwareStatusPage &&
            (steps.isEmpty() || steps.last() != w->ui->updateStatusWidget->currentStep))
            steps << w->ui->updateStatusWidget->currentStep;
    });
    watch.start(1);
    const QList<bool> done = installAndWait(w, w->ui->pushButtonUpdateReleaseFirmware_2);
    watch.stop();
    // Exactly one end report, a success.
    QCOMPARE(done, QList<bool>{true});
    // The only box is the arrival note of a monitor with old firmware.
    for (const QString& text : prompt->messageTexts())
        QVERIFY2(text.contains("There is firmware available"), qPrintable(text));
    // More than two distinct steps: the progress moved during the run.
    QVERIFY(steps.size() > 2);

    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateFirmwareCompletePage);
    QCOMPARE(w->ui->labelUpdateCompleteDescription->text(), completion);
    // Only codes 1 and 3 reach the older names here: 3 is a Kelm4, 1 a Kelm3.
    const QString name = kelm5 ? "Kelm5" : code == 3 ? "Kelm4" : "Kelm3";
    QCOMPARE(
        w->ui->labelUpdateFirmwareHeader->text(),
        QString("Update to V%1 in progress.  Keep your %2 connected to your computer until the update is "
                "complete.  The update will take several minutes.")
            .arg(major)
            .arg(name));
    QVERIFY(!w->operationInProgress);
    // Smart card polling runs again after the run.
    QVERIFY(w->smartCard.pollTimer->isActive());

    if (kelm5) {
        // The images and the bundle in SPI flash as make_bundles.py made them, the monitor
        // programmed itself from them once and came back running the new application.
        const QByteArray bundle = k5.bundle();
        const auto spiAt = [&](quint32 at, int size) {
            std::vector<uint8_t> b;
            monitor->withMemory([&](sim::MemoryModel& m) { b = m.spi(at, uint32_t(size)); });
            return b;
        };
        // The bundle lies at the SPI address the manifest gives under "spiBundle".
        QCOMPARE(spiAt(quint32(k5.manifest.value("spiBundle").toInteger()), int(bundle.size())),
                 bytesOf(bundle));
        // Each image lies at its own "spi" address with the archive's file bytes.
        for (const QJsonValue& v : k5.images()) {
            const QJsonObject image = v.toObject();
            const QByteArray file = k5.files.value(image.value("file").toString());
            QCOMPARE(spiAt(quint32(image.value("spi").toInteger()), int(file.size())), bytesOf(file));
        }
        // Self programming finished once, and the internal application sits in flash at
        // 0x08020000.
        QCOMPARE(selfProgram->finished(), 1);
        const QByteArray internalApp = k5.files.value("internal_app.bin");
        QCOMPARE(flashOf(*monitor, simfw::Image{0, 0x08020000, internalApp}), bytesOf(internalApp));
        QCOMPARE(int(w->currentDevice->runState), int(KelmDevice::RunStateApplication));
    } else {
        // The monitor's flash holds what srec_cat wrote, byte for byte.
        QCOMPARE(flashOf(*monitor, fw.app), bytesOf(fw.app.bytes));
        QCOMPARE(flashOf(*monitor, fw.screen), bytesOf(fw.screen.bytes));
        QCOMPARE(flashOf(*monitor, fw.font), bytesOf(fw.font.bytes));
    }
    QCOMPARE(monitor->mode(), sim::Monitor::Mode::Application);

    // One report of the finished update, naming the archive.
    QTRY_COMPARE_WITH_TIMEOUT(stub.requests().size() > 0, true, 30000);
    int reports = 0;
    for (const NetStubRequest& r : stub.requests()) {
        if (r.target == "/api/firmware/update") {
            ++reports;
            // The report names the archive's file name, not its path.
            QCOMPARE(QJsonDocument::fromJson(r.body).object().value("file").toString(),
                     QFileInfo(archive).fileName());
        }
    }
    QCOMPARE(reports, 1);
    // OK on the complete page goes back to the main menu.
    w->ui->pushButtonUpdateCompleteOk->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
}

// Cancel while flash is being programmed: asked with No as default and Escape as No; Yes ends the
// run once, returns to the main menu at once (the event loop keeps running), and the monitor can
// be updated again afterwards.
void TestWindowCableUpdate::cancelDuringProgramming()
{
    const sim::Config c = simfw::olderConfig(3, sim::kTestKey);
    simfw::OlderFirmware fw;
    QVERIFY(!olderArchive(3, c, "kelm4", 106, &fw).isEmpty());
    auto monitor = std::make_shared<sim::Monitor>(c);
    monitor->setCardPresent(false);
    auto w = windowWith(monitor);
    QVERIFY(w);
    w->ui->pushButtonUpdateFirmware->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateFirmwareInstallReleasePage);

    // First press answered with Escape (the update goes on), the second with Yes.
    prompt->answers.enqueue(MessageAnswer{});
    prompt->answer(QMessageBox::Yes);
    int presses = 0;
    int ticksAfterCancel = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (presses >= 2) {
            ++ticksAfterCancel;
            return;
        }
        // Cancel is pressed once the step passes 5 and again once it passes 10; after the second
        // press the timer only counts ticks.
        if (w->ui->stackedWidget->currentWidget() == w->ui->updateFirmwareStatusPage &&
            w->ui->updateStatusWidget->currentStep > 5 * (presses + 1)) {
            ++presses;
            w->ui->pushButtonUpdateFirmwareStatusBack->click();
            // After Escape the status page stays and the run goes on.
            if (presses == 1)
                QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateFirmwareStatusPage);
        }
    });
    watch.start(1);
    const QList<bool> done = installAndWait(w, w->ui->pushButtonUpdateReleaseFirmware_2);
    QCOMPARE(presses, 2);
    // The cancelled run reports once, as a failure.
    QCOMPARE(done, QList<bool>{false});
    // Two questions, one per press, both with No as default and as Escape.
    QCOMPARE(prompt->messages.size(), 2);
    QCOMPARE(prompt->messages.first().text,
             QString("Firmware update in process. Are you sure you want to cancel?"));
    QCOMPARE(prompt->messages.first().defaultButton, QMessageBox::No);
    QCOMPARE(prompt->messages.first().escapeButton, QMessageBox::No);
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
    QVERIFY(!w->operationInProgress);
    QVERIFY(w->smartCard.pollTimer->isActive());
    // The timer keeps ticking after the cancel, so the event loop kept running.
    QTRY_VERIFY(ticksAfterCancel > 10);
    watch.stop();

    // The monitor is updated afterwards as if nothing had happened.
    prompt->messages.clear();
    // Before the second update the monitor must be found again and communicating.
    QTRY_VERIFY_WITH_TIMEOUT(!w->kelmGroup.monitors.isEmpty() && w->currentDevice->communicating, 15000);
    w->ui->pushButtonUpdateFirmware->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateFirmwareInstallReleasePage);
    QCOMPARE(installAndWait(w, w->ui->pushButtonUpdateReleaseFirmware_2), QList<bool>{true});
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateFirmwareCompletePage);
    // The second run wrote the archive's application in full.
    QCOMPARE(flashOf(*monitor, fw.app), bytesOf(fw.app.bytes));
}

// A failed run returns to the main menu, saves the program log for support, and starts a monitor
// left in its loader when its application is valid.
void TestWindowCableUpdate::failedRunInTheLoader_data()
{
    QTest::addColumn<bool>("validApplication");
    QTest::newRow("valid application") << true;
    QTest::newRow("no valid application") << false;
}

void TestWindowCableUpdate::failedRunInTheLoader()
{
    QFETCH(bool, validApplication);
    const sim::Config c = simfw::olderConfig(3, sim::kTestKey);
    auto monitor = std::make_shared<sim::Monitor>(c);
    monitor->setCardPresent(false);
    monitor->setMode(sim::Monitor::Mode::Loader);
    if (validApplication) {
        // An application image whose header the monitor object checks (0x04050000 on a Kelm4).
        const QByteArray app =
            simfw::image(0x04050000, 0x2000, QByteArray::fromStdString(c.fwVersion.substr(0, 15)) + ".000",
                         20, 0, false, 9);
        monitor->withMemory([&](sim::MemoryModel& m) { m.setFlash(0x04050000, bytesOf(app)); });
    }
    auto w = windowWith(monitor);
    QVERIFY(w);
    QCOMPARE(int(w->currentDevice->runState), int(KelmDevice::RunStateLoader));
    QSettings settings(QSettings::UserScope, "Velmarix", "Zurevid");
    // Support copies of the program log go into the log folder's Upload subfolder.
    const QString upload = QDir::cleanPath(Startup::logFolder(settings)) + "/Upload";
    QDir().mkpath(QDir::cleanPath(Startup::logFolder(settings)));
    // Opens the program log, so that there is a log to copy.
    w->openLog();
    // The window's state as during a run: polling off, busy, run open, auto update armed, status
    // page shown.
    w->smartCard.enablePolling(false);
    w->operationInProgress = true;
    w->updateRunOpen = true;
    w->autoUpdateArmed = true;
    w->ui->stackedWidget->setCurrentWidget(w->ui->updateFirmwareStatusPage);

    // The failed end is emitted directly; no archive is involved.
    emit w->kelmUpdate->kelmUpdateDone(false);
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
    QVERIFY(!w->operationInProgress && !w->autoUpdateArmed);
    QVERIFY(w->smartCard.pollTimer->isActive());
    // With a valid application the window starts it; otherwise it says so and the monitor stays in
    // its loader.
    QCOMPARE(w->statusBar()->currentMessage(),
             QString(validApplication ? "Starting application..." : "Application is not valid"));
    // The program log was copied for support at once.
    QVERIFY(!QDir(upload).entryList(QDir::Files).isEmpty());
    // The Upload folder's files after the first report, compared after the second.
    const QStringList after = QDir(upload).entryList(QDir::Files);
    if (validApplication)
        QTRY_COMPARE_WITH_TIMEOUT(monitor->mode(), sim::Monitor::Mode::Application, 15000);
    else
        QCOMPARE(monitor->mode(), sim::Monitor::Mode::Loader);

    // The same run's end reported again changes nothing.
    w->ui->stackedWidget->setCurrentWidget(w->ui->updateFirmwareCompletePage);
    emit w->kelmUpdate->kelmUpdateDone(false);
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateFirmwareCompletePage);
    QCOMPARE(QDir(upload).entryList(QDir::Files), after);
    w->closeLog();
}

// A Kelm5 that stops programming itself: the run times out, the window goes back to the main
// menu, saves the program log for support and starts the monitor's application when the monitor
// got as far as a valid one.
void TestWindowCableUpdate::kelm5RunStallsInTheLoader_data()
{
    QTest::addColumn<int>("stallAfter"); // images programmed before the monitor falls silent
    QTest::addColumn<bool>("validApplication");
    // The monitor programs the font first, then the internal application.
    QTest::newRow("internal application programmed") << 2 << true;
    QTest::newRow("only the font programmed") << 1 << false;
}

void TestWindowCableUpdate::kelm5RunStallsInTheLoader()
{
    QFETCH(int, stallAfter);
    QFETCH(bool, validApplication);
    sim::Config c = sim::Config::forDeviceType(9, sim::kTestKey, "430012345");
    const simfw::Kelm5Firmware k5 = simfw::kelm5Firmware(work.filePath("stall"), 9, 0);
    QVERIFY(k5.isValid());
    QVERIFY(simfw::kelm5Archive(firmwareFolder() + "/" + k5.archiveName(), k5));
    auto monitor = std::make_shared<sim::Monitor>(c);
    monitor->setCardPresent(false);
    sim::Kelm5SelfProgram selfProgram(*bus, monitor, 9);
    sim::Kelm5SelfProgram::Options options;
    // The simulated self programming falls silent after stallAfter images.
    options.failure = sim::Kelm5SelfProgram::Failure::Stall;
    options.stallAfter = stallAfter;
    selfProgram.setOptions(options);
    // A 1500 ms self-programming wait makes the time out come soon; the override is changed to -1
    // right after the run, before any check could end the test.
    Durations::setOverride(KelmUpdate::SelfProgrammingWait, 1500);
    auto w = windowWith(monitor);
    QVERIFY(w);
    QSettings settings(QSettings::UserScope, "Velmarix", "Zurevid");
    const QString upload = QDir::cleanPath(Startup::logFolder(settings)) + "/Upload";
    // Emptied so that files found there come from this run.
    QDir(upload).removeRecursively();
    QDir().mkpath(QDir::cleanPath(Startup::logFolder(settings)));
    w->openLog();

    w->ui->pushButtonUpdateFirmware->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateFirmwareInstallReleasePage);
    // Every status text is recorded, since a later one may replace "Application is not valid"
    // before the check.
    QSignalSpy statusTexts(w->statusBar(), &QStatusBar::messageChanged);
    const QList<bool> done = installAndWait(w, w->ui->pushButtonUpdateReleaseFirmware_2);
    Durations::setOverride(KelmUpdate::SelfProgrammingWait, -1);
    QCOMPARE(done, QList<bool>{false});
    // The monitor started programming itself exactly once.
    QCOMPARE(selfProgram.started(), 1);
    QCOMPARE(prompt->messageTexts().size(), 1);
    QVERIFY2(prompt->messageTexts().first().contains("Time out error."),
             qPrintable(prompt->messageTexts().first()));
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
    QVERIFY(!w->operationInProgress);
    QVERIFY(w->smartCard.pollTimer->isActive());
    QVERIFY(!QDir(upload).entryList(QDir::Files).isEmpty());
    if (validApplication) {
        QTRY_COMPARE_WITH_TIMEOUT(monitor->mode(), sim::Monitor::Mode::Application, 15000);
    } else {
        QStringList shown;
        for (const auto& args : statusTexts)
            shown << args.at(0).toString();
        QVERIFY2(shown.contains("Application is not valid"), qPrintable(shown.join('\n')));
        // Half a second later the monitor is still in its loader: nothing was started.
        QTest::qWait(500);
        QCOMPARE(monitor->mode(), sim::Monitor::Mode::Loader);
    }
    w->closeLog();
}

// --- Archive refusals ------------------------------------------------------------------------------

void TestWindowCableUpdate::archiveRefusals_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QStringList>("entries"); // names of the archive's entries ("<bundle-1>": one byte short)
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("tail"); // the window took the monitor (and must give the card readers back)

    // A Kelm5 archive offered to a Kelm4 (code 3) is refused as invalid without the window taking
    // the monitor.
    QTest::newRow("another family") << 3 << "kelm5v2_032.000.7z" << QStringList{"kelm5v2_bundle.bin"}
                                    << "******Invalid Archive File %1" << false;
    // 1663 bytes instead of 1664 count as no bundle.
    QTest::newRow("bundle one byte short")
        << 9 << "kelm5v2_032.000.7z" << QStringList{"<bundle-1>", "kelm5v2_app.bin"}
        << "Bundle file invalid or not found in archive %1" << true;
    // The bundle is looked up by its exact name; a longer name ending with it does not count.
    QTest::newRow("bundle named by a longer name")
        << 9 << "kelm5v2_032.000.7z" << QStringList{"old_kelm5v2_bundle.bin", "kelm5v2_app.bin"}
        << "Bundle file invalid or not found in archive %1" << true;
    QTest::newRow("image missing") << 9 << "kelm5v2_032.000.7z" << QStringList{"<bundle>", "other.bin"}
                                   << "Bundle Error: Loading the image for file kelm5v2_app.bin" << true;
    QTest::newRow("image named by a longer name")
        << 9 << "kelm5v2_032.000.7z" << QStringList{"<bundle>", "xkelm5v2_app.bin"}
        << "Bundle Error: Loading the image for file kelm5v2_app.bin" << true;
    // A Kelm4 archive whose application S-record name has a letter in front: the S-records cannot
    // be located.
    QTest::newRow("S-record named by a longer name")
        << 3 << "kelm4_106.000.7z" << QStringList{"xkelm4_app.s19"} << "Unable to locate S Record Files."
        << true;
}

void TestWindowCableUpdate::archiveRefusals()
{
    QFETCH(int, code);
    QFETCH(QString, archive);
    QFETCH(QStringList, entries);
    QFETCH(QString, message);
    QFETCH(bool, tail);

    const QList<QPair<QString, QByteArray>> kelm5 = kelm5Files("kelm5v2");
    QVERIFY(!kelm5.isEmpty());
    const QByteArray bundle = kelm5.first().second;
    const QByteArray appImage = kelm5.last().second;
    // A bundle of one image is 1664 bytes; the short row cuts it to 1663.
    QCOMPARE(bundle.size(), 1664);

    const sim::Config c = simfw::olderConfig(uint8_t(code), sim::kTestKey);
    QList<QPair<QString, QByteArray>> files;
    simfw::OlderFirmware fw = simfw::olderFirmware(c, uint8_t(code), false, 20);
    // "<bundle>" and "<bundle-1>" give the correctly named bundle, whole or one byte short; other
    // names ending in .s19 get the application's S-records, those ending in _bundle.bin the
    // bundle, the rest the application image.
    for (const QString& entry : entries) {
        if (entry == "<bundle>")
            files.append({"kelm5v2_bundle.bin", bundle});
        else if (entry == "<bundle-1>")
            files.append({"kelm5v2_bundle.bin", bundle.left(bundle.size() - 1)});
        else if (entry.endsWith(".s19"))
            files.append({entry, simfw::sRecords(fw.app, work.path())});
        else if (entry.endsWith("_bundle.bin"))
            files.append({entry, bundle});
        else
            files.append({entry, appImage});
    }
    // Kelm4 archives get the other four S-record files correctly named, so only the row's entry is
    // at fault.
    if (code == 3) {
        // The other four files of an older monitor, correctly named.
        files.append({"kelm4_loader.s19", simfw::sRecords(fw.loader, work.path())});
        files.append({"kelm4_loaderapp.s19", simfw::sRecords(fw.loaderApp, work.path())});
        files.append({"kelm4_font.s19", simfw::sRecords(fw.font, work.path())});
        files.append({"kelm4_screen.s19", simfw::sRecords(fw.screen, work.path())});
    }
    QString path = firmwareFolder() + "/" + archive;
    QVERIFY(simfw::make7z(path, files));

    auto monitor = std::make_shared<sim::Monitor>(c);
    monitor->setCardPresent(false);
    auto w = windowWith(monitor);
    QVERIFY(w);
    w->kelmUpdate->updateLocalFirmwareInfoFromArchives();
    // Polling is on before the attempt, so the check at the end shows the card readers were given
    // back.
    w->smartCard.enablePolling(true);
    QSignalSpy done(w->kelmUpdate, &KelmUpdate::kelmUpdateDone);
    QVERIFY(!w->programFromLocalArchive(path, true, false));

    QVERIFY(!prompt->messages.isEmpty());
    // %1 stands for the archive's full path.
    const QString expected = message.contains("%1") ? message.arg(path) : message;
    QVERIFY2(prompt->messages.last().text.contains(expected), qPrintable(prompt->messages.last().text));
    QVERIFY(!w->autoUpdateArmed);
    // No run was left behind: at most the engine's own refusal ended one, and the window gave the
    // monitor and the card readers back.
    QCOMPARE(int(done.size()), code == 3 && tail ? 1 : 0);
    // The update engine is back in state 0 and the window is no longer busy.
    QCOMPARE(int(w->kelmUpdate->updateState), 0);
    QVERIFY(!w->operationInProgress);
    QVERIFY(w->smartCard.pollTimer->isActive());
}

// --- Conversions -----------------------------------------------------------------------------------

void TestWindowCableUpdate::conversionQuestions_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("archive");
    QTest::addColumn<int>("answer"); // QMessageBox button; 0 Escape; -1 no question expected
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("typeAfter");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("flags"); // ski, row, bike, convert, bike conversion as 0/1
    QTest::addColumn<QString>("status");

    const int yes = QMessageBox::Yes;
    // Code 10 with a bike archive: Yes makes it code 11, "Pedara", with the bike, convert and bike
    // conversion flags set.
    QTest::newRow("ski to bike, Yes")
        << 10 << "kelm5v2bk_032.000.7z" << yes << true
        << "This will convert the Kelm from a ski device to a bike device. Are you sure?" << 11 << "Pedara"
        << "00111"
        << "";
    // Escape keeps code 10, no machine name, no flag, and a status text saying so.
    QTest::newRow("ski to bike, Escape")
        << 10 << "kelm5v2bk_032.000.7z" << 0 << false
        << "This will convert the Kelm from a ski device to a bike device. Are you sure?" << 10 << ""
        << "00000"
        << "User decided not to convert from a ski device to a bike device";
    // A code 2 rower with a ski archive becomes code 5, "Nordane", with the ski and convert flags.
    QTest::newRow("row to ski, Yes")
        << 2 << "kelm3aski_362.000.7z" << yes << true
        << "This will convert the Kelm from a row device to a ski device. Are you sure?" << 5 << "Nordane"
        << "10010"
        << "";
    // Code 23 with a row archive becomes code 21, "Indoor Rower", with the row, convert and bike
    // conversion flags.
    QTest::newRow("bike to row, Yes")
        << 23 << "kelm5v6_032.000.7z" << yes << true
        << "This will convert the Kelm from a bike device to a row device. Are you sure?" << 21
        << "Indoor Rower"
        << "01011"
        << "";
    // Code 12 with the bike archive of another hardware: refused without a question.
    QTest::newRow("another hardware: refused silently")
        << 12 << "kelm5v2bk_032.000.7z" << -1 << false << "" << 12 << ""
        << "00000"
        << "";
    // An archive name differing only in letter case is accepted without a question.
    QTest::newRow("letter case only") << 9 << "KELM5V2_032.000.7z" << -1 << true << "" << 9 << ""
                                      << "00000"
                                      << "";
    // A ski archive for the plain Kelm4 (code 3) is refused without a question.
    QTest::newRow("no ski firmware for the plain kelm4")
        << 3 << "kelm4aski_105.000.7z" << -1 << false << "" << 3 << ""
        << "00000"
        << "";
}

void TestWindowCableUpdate::conversionQuestions()
{
    QFETCH(int, code);
    QFETCH(QString, archive);
    QFETCH(int, answer);
    QFETCH(bool, accepted);
    QFETCH(QString, question);
    QFETCH(int, typeAfter);
    QFETCH(QString, machine);
    QFETCH(QString, flags);
    QFETCH(QString, status);

    namedArchive(archive);
    auto w = windowWith(std::make_shared<sim::Monitor>(simfw::olderConfig(uint8_t(code), sim::kTestKey)));
    QVERIFY(w);
    QCOMPARE(int(w->currentDevice->deviceType), code);
    // A positive answer queues that button, 0 queues an Escape answer, -1 queues nothing because
    // no question is expected.
    if (answer > 0)
        prompt->answer(QMessageBox::StandardButton(answer));
    else if (answer == 0)
        prompt->answers.enqueue(MessageAnswer{});
    QString path = firmwareFolder() + "/" + archive;
    // validateArchiveFile decides from the archive name and the monitor, and on a conversion it
    // changes the monitor's type.
    QCOMPARE(w->validateArchiveFile(path, w->currentDevice), accepted);
    if (answer < 0) {
        QVERIFY(prompt->messages.isEmpty());
    } else {
        QCOMPARE(prompt->messages.size(), 1);
        QCOMPARE(prompt->messages.first().text, question);
        // Converting reprograms the monitor: No is the default, Escape means No.
        QCOMPARE(prompt->messages.first().defaultButton, QMessageBox::No);
        QCOMPARE(prompt->messages.first().escapeButton, QMessageBox::No);
    }
    QCOMPARE(int(w->currentDevice->deviceType), typeAfter);
    QCOMPARE(w->conversionMachineName, machine);
    // The five flags as digits in the column's order, e.g. "00111" after Yes to ski to bike.
    const QString seen = QString("%1%2%3%4%5")
                             .arg(int(w->forceSkiFirmware))
                             .arg(int(w->forceRowFirmware))
                             .arg(int(w->forceBikeFirmware))
                             .arg(int(w->convertMonitor))
                             .arg(int(w->bikeConversion));
    QCOMPARE(seen, flags);
    if (!status.isEmpty())
        QCOMPARE(w->statusBar()->currentMessage(), status);
}

// Nordane from the maintenance page on a Kelm4 rower: the ski archive is installed with the
// conversion text, the model type follows when the monitor returns, and the conversion's firmware
// choice does not outlive its run: a later plain update installs the rower firmware.
void TestWindowCableUpdate::conversionRunThenPlainUpdate()
{
    const sim::Config c = simfw::olderConfig(4, sim::kTestKey);
    simfw::OlderFirmware fw;
    // The simulated monitor takes any firmware of its own part numbers: the ski archive carries them.
    QVERIFY(!olderArchive(4, c, "kelm4aski", 363, &fw).isEmpty());
    simfw::OlderFirmware rowFw;
    // Both archives are 363: the ski one for the conversion, the row one for the plain update
    // after it.
    QVERIFY(!olderArchive(4, c, "kelm4a", 363, &rowFw).isEmpty());
    auto monitor = std::make_shared<sim::Monitor>(c);
    monitor->setCardPresent(false);
    auto w = windowWith(monitor);
    QVERIFY(w);
    QCOMPARE(int(w->currentDevice->deviceType), 4);

    // Conversion is reached through the maintenance page and the convert page.
    w->ui->pushButtonPerformMaintenance->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->maintainMonitorMenuPage);
    w->ui->pushButtonConvertMonitor->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->convertMonitorPage);
    w->ui->radioButtonConvertToNordane->setChecked(true);
    QSignalSpy completed(&w->kelmGroup, &KelmGroup::modelTypeUpdateCompleted);
    QCOMPARE(installAndWait(w, w->ui->pushButtonConvertMonitorPageOk), QList<bool>{true});
    QVERIFY2(prompt->messages.isEmpty(), qPrintable(prompt->messageTexts().join('\n')));
    QCOMPARE(
        w->ui->labelUpdateFirmwareHeader->text(),
        QString("Converting monitor for use with Nordane. Keep your Kelm4 connected to your computer until "
                "the update is complete.  The update will take several minutes."));
    // The conversion took the ski archive.
    QCOMPARE(w->kelmUpdate->selectedVersion->monitor, QString("kelm4aski"));
    QCOMPARE(flashOf(*monitor, fw.app), bytesOf(fw.app.bytes));
    // The model type follows once the monitor is back.
    QVERIFY(!completed.isEmpty() || completed.wait(20000));
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->monitorConversionCompletePage);
    QCOMPARE(w->ui->labelMonitorConversionCompleteDescription->text(),
             QString("You can now disconnect your Kelm4 and resume using it on your Nordane."));
    QVERIFY(!w->operationInProgress);
    QVERIFY(!w->convertMonitor);
    QVERIFY(!w->forceSkiFirmware && !w->forceRowFirmware && !w->forceBikeFirmware);

    // The monitor is a rower again (as the user's next monitor would be): a plain update stays one.
    QTRY_VERIFY_WITH_TIMEOUT(w->currentDevice->communicating &&
                                 w->currentDevice->runState == KelmDevice::RunStateApplication,
                             15000);
    // The type is set back by hand to 4, the rower the next user's monitor would be.
    w->currentDevice->deviceType = 4;
    // forceUpdate offers the same version again; the Yes below answers the question about it.
    w->forceUpdate = true;
    w->ui->pushButtonUpdateFirmware->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateFirmwareInstallReleasePage);
    prompt->answer(QMessageBox::Yes); // the same version again
    QCOMPARE(installAndWait(w, w->ui->pushButtonUpdateReleaseFirmware_2), QList<bool>{true});
    // The plain update takes the row archive, not the ski one.
    QCOMPARE(w->kelmUpdate->selectedVersion->monitor, QString("kelm4a"));
    QCOMPARE(int(w->currentDevice->deviceType), 4);
}

// A bike archive offered to a Kelm5 ski machine (kelm5v2bk on a kelm5v2ski): Yes to the ski-to-bike
// question installs the bike firmware, and the monitor is made a Pedara once it is back. The
// conversion's choice does not outlive its run: a later plain update of the ski machine installs the
// ski firmware.
void TestWindowCableUpdate::kelm5SkiToBikeThenPlainUpdate()
{
    // Bike firmware for code 11 and ski firmware for code 10.
    const simfw::Kelm5Firmware bike = simfw::kelm5Firmware(work.filePath("bike"), 11, 0);
    const simfw::Kelm5Firmware ski = simfw::kelm5Firmware(work.filePath("ski"), 10, 0);
    QVERIFY(bike.isValid() && ski.isValid());
    QString bikeArchive = firmwareFolder() + "/" + bike.archiveName();
    QVERIFY(simfw::kelm5Archive(bikeArchive, bike));
    QVERIFY(simfw::kelm5Archive(firmwareFolder() + "/" + ski.archiveName(), ski));
    sim::Config c = sim::Config::forDeviceType(10, sim::kTestKey, "430012345");
    // On 31.000, so both archives are newer than the monitor.
    c.fwVersion = withVersion(c.fwVersion, 31, 0);
    auto monitor = std::make_shared<sim::Monitor>(c);
    monitor->setCardPresent(false);
    sim::Kelm5SelfProgram selfProgram(*bus, monitor, 10);
    auto w = windowWith(monitor);
    QVERIFY(w);
    QCOMPARE(int(w->currentDevice->deviceType), 10);
    w->kelmUpdate->updateLocalFirmwareInfoFromArchives();
    // Reads the first 0x5000 bytes of the internal application at 0x08020000.
    const auto internalApp = [&] {
        return flashOf(*monitor, simfw::Image{0, 0x08020000, QByteArray(0x5000, '\0')});
    };

    prompt->answer(QMessageBox::Yes);
    QSignalSpy done(w->kelmUpdate, &KelmUpdate::kelmUpdateDone);
    QSignalSpy completed(&w->kelmGroup, &KelmGroup::modelTypeUpdateCompleted);
    // Called directly with the bike archive; the queued Yes answers the conversion question.
    QVERIFY(w->programFromLocalArchive(bikeArchive, true, false));
    QVERIFY(!done.isEmpty() || done.wait(60000));
    // Leaves time for a second report, which would fail the count.
    QTest::qWait(300);
    QCOMPARE(done.size(), 1);
    QVERIFY2(done.first().at(0).toBool(), qPrintable(prompt->messageTexts().join('\n')));
    QCOMPARE(prompt->messageTexts(),
             QStringList{"This will convert the Kelm from a ski device to a bike device. Are you sure?"});
    QCOMPARE(w->conversionMachineName, QString("Pedara"));
    QCOMPARE(w->kelmUpdate->selectedVersion->monitor, QString("kelm5v2bk"));
    QCOMPARE(selfProgram.finished(), 1);
    QCOMPARE(internalApp(), bytesOf(bike.files.value("internal_app.bin").left(0x5000)));
    // The monitor's version text now carries the bike firmware's part number and major 32.
    QVERIFY(w->currentDevice->firmwareVersion.startsWith("5300-000368-032"));
    QVERIFY(!completed.isEmpty() || completed.wait(30000));
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->monitorConversionCompletePage);
    QCOMPARE(w->ui->labelMonitorConversionCompleteDescription->text(),
             QString("You can now disconnect your Kelm5 and resume using it on your Pedara."));
    QCOMPARE(int(w->currentDevice->deviceType), 11);
    QVERIFY(!w->operationInProgress && !w->convertMonitor);
    QVERIFY(!w->forceSkiFirmware && !w->forceRowFirmware && !w->forceBikeFirmware);

    // The user's ski machine again: a plain update (of the same version) installs the ski firmware.
    QTRY_VERIFY_WITH_TIMEOUT(w->currentDevice->communicating &&
                                 w->currentDevice->runState == KelmDevice::RunStateApplication,
                             15000);
    // Back to code 10 by hand, the user's ski machine.
    w->currentDevice->deviceType = 10;
    prompt->messages.clear();
    w->forceUpdate = true;
    w->ui->pushButtonUpdateFirmware->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateFirmwareInstallReleasePage);
    prompt->answer(QMessageBox::Yes); // the same version again
    QCOMPARE(installAndWait(w, w->ui->pushButtonUpdateReleaseFirmware_2), QList<bool>{true});
    QCOMPARE(w->kelmUpdate->selectedVersion->monitor, QString("kelm5v2ski"));
    QCOMPARE(int(w->currentDevice->deviceType), 10);
    // The monitor programmed itself a second time, now with the ski firmware.
    QCOMPARE(selfProgram.finished(), 2);
    QCOMPARE(internalApp(), bytesOf(ski.files.value("internal_app.bin").left(0x5000)));
    // The ski firmware's part number shows once the monitor reports its version again.
    QTRY_VERIFY_WITH_TIMEOUT(w->currentDevice->firmwareVersion.startsWith("5300-000373-032"), 15000);
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateFirmwareCompletePage);
}

void TestWindowCableUpdate::conversionRefusedByTheMonitor()
{
    sim::Config c = sim::Config::forDeviceType(7, sim::kTestKey, "430012345");
    auto w = windowWith(std::make_shared<sim::Monitor>(c));
    QVERIFY(w);
    // The convert button is pressed without going through the maintenance page.
    w->ui->pushButtonConvertMonitor->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->convertMonitorPage);
    w->ui->radioButtonConvertToBike->setChecked(true);
    w->ui->pushButtonConvertMonitorPageOk->click();
    // Converting this code 7 monitor to a bike is refused, and its type stays 7.
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->unableToConvertMonitorPage);
    QCOMPARE(w->ui->labelUnableToConvertMonitorDescription->text(),
             QString("Unable to convert this monitor."));
    QCOMPARE(int(w->currentDevice->deviceType), 7);

    // Nordane is allowed, but there is no ski firmware in the catalogue: the monitor keeps its type.
    w->ui->radioButtonConvertToNordane->setChecked(true);
    w->ui->pushButtonConvertMonitorPageOk->click();
    QCOMPARE(w->ui->labelUnableToConvertMonitorDescription->text(),
             QString("Unable to locate firmware file"));
    QCOMPARE(int(w->currentDevice->deviceType), 7);
    // The failed attempt leaves the ski flag cleared.
    QVERIFY(!w->forceSkiFirmware);

    // Ok without a monitor stops at the page with an empty text.
    w->monitorPresent = false;
    w->ui->pushButtonConvertMonitorPageOk->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->unableToConvertMonitorPage);
    QCOMPARE(w->ui->labelUnableToConvertMonitorDescription->text(), QString());
}

// Series 4 to Series 1 on a Kelm5 rower keeps the machine: only the model type is written (model 2,
// byte 0x41 in the monitor's EEPROM area), and no firmware is installed.
void TestWindowCableUpdate::modelOnlyConversion()
{
    auto monitor = std::make_shared<sim::Monitor>(sim::Config::forDeviceType(9, sim::kTestKey, "430012345"));
    auto w = windowWith(monitor);
    QVERIFY(w);
    QSignalSpy done(w->kelmUpdate, &KelmUpdate::kelmUpdateDone);
    // Model type 0 makes Series 4 the preselected choice.
    w->currentDevice->modelType = 0;
    w->ui->pushButtonConvertMonitor->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->convertMonitorPage);
    QVERIFY(w->ui->radioButtonConvertToSeries4->isChecked());
    w->ui->radioButtonConvertToSeries1->setChecked(true);
    QSignalSpy completed(&w->kelmGroup, &KelmGroup::modelTypeUpdateCompleted);
    w->ui->pushButtonConvertMonitorPageOk->click();
    // Only the model type is written; the window stays busy until that update completes.
    QVERIFY(w->operationInProgress);
    QVERIFY(!completed.isEmpty() || completed.wait(20000));
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->monitorConversionCompletePage);
    QCOMPARE(w->ui->labelMonitorConversionCompleteDescription->text(),
             QString("You can now disconnect your Kelm5 and resume using it on your Series 1 Indoor Rower."));
    QVERIFY(!w->ui->labelMonitorConversionCompleteDescription_2->text().isEmpty());
    QVERIFY(!w->operationInProgress);
    // EEPROM byte 128 + 9 = 137 holds 0x41 after the write.
    QCOMPARE(int(monitor->eeprom().at(128 + 9)), 0x41);
    // No firmware run took place, and the device type stays 9.
    QVERIFY(done.isEmpty());
    QCOMPARE(int(w->currentDevice->deviceType), 9);
}

// --- Factory reset -------------------------------------------------------------------------------

void TestWindowCableUpdate::factoryReset_data()
{
    QTest::addColumn<int>("answer"); // 0: Escape
    QTest::newRow("Yes") << int(QMessageBox::Yes);
    QTest::newRow("Escape") << 0;
}

void TestWindowCableUpdate::factoryReset()
{
    QFETCH(int, answer);
    auto monitor = std::make_shared<sim::Monitor>(sim::Config::forDeviceType(3, sim::kTestKey, "430012345"));
    auto w = windowWith(monitor);
    QVERIFY(w);
    w->ui->stackedWidget->setCurrentWidget(w->ui->maintainMonitorMenuPage);
    // Cleared so only commands sent during this test are counted.
    monitor->clearLog();
    if (answer)
        prompt->answer(QMessageBox::Yes);
    else
        prompt->answers.enqueue(MessageAnswer{});

    // What the window looks like while the command runs.
    bool sawPollStopped = false;
    bool sawBusy = false;
    bool sawNote = false;
    QTimer watch;
    // While the reset runs, the timer records whether status polling stopped, the window was busy
    // and the modal "Factory Reset" note was shown.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!w->factoryResetRunning)
            return;
        sawPollStopped = sawPollStopped || !w->kelmGroup.statusTimer->isActive();
        sawBusy = sawBusy || w->operationInProgress;
        for (QMessageBox* box : w->findChildren<QMessageBox*>())
            sawNote =
                sawNote || (box->isVisible() && box->windowTitle() == "Factory Reset" && box->isModal() &&
                            box->text() == "Factory Reset In Process. Please wait...");
    });
    // Interval 0 fires on every turn of the event loop.
    watch.start(0);
    // The monitor is held busy for a moment from before the click, so that the window's loop turns
    // while the reset command waits for it, however soon the worker would otherwise be done.
    std::promise<void> held;
    // The thread holds the monitor's memory for 300 ms; the promise makes sure it holds it before
    // the click.
    std::thread busy([&] {
        monitor->withMemory([&](sim::MemoryModel&) {
            held.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
    });
    held.get_future().wait();
    w->ui->pushButtonFactoryReset->click();
    busy.join();
    watch.stop();

    QCOMPARE(prompt->messages.first().text,
             QString("This will erase all of your workouts on your Kelm. Are you sure?"));
    QCOMPARE(prompt->messages.first().defaultButton, QMessageBox::No);
    QCOMPARE(prompt->messages.first().escapeButton, QMessageBox::No);
    // The monitor's logged commands that csafeCommands matches with these two values; Yes expects
    // one, Escape none.
    const auto resets = sim::csafeCommands(monitor->log(), 0x75, 0xC0);
    if (!answer) {
        QCOMPARE(int(resets.size()), 0);
        QCOMPARE(w->statusBar()->currentMessage(), QString("User decided not to perform a factory reset"));
        QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->maintainMonitorMenuPage);
    } else {
        QCOMPARE(int(resets.size()), 1);
        QVERIFY(sawPollStopped && sawBusy && sawNote);
        QVERIFY(w->kelmGroup.statusTimer->isActive());
        // The status timer runs again at 2000 ms after the reset.
        QCOMPARE(w->kelmGroup.statusTimer->interval(), 2000);
        QVERIFY(!w->operationInProgress);
        QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
        QCOMPARE(prompt->messages.size(), 1); // success is a status text, not a box
        QVERIFY(w->statusBar()->currentMessage().contains("factory settings"));
    }
}

// --- Version texts -----------------------------------------------------------------------------------

void TestWindowCableUpdate::versionTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("monitorMajor");
    QTest::addColumn<int>("monitorMinor");
    QTest::addColumn<QString>("release"); // archive names ("" for none)
    QTest::addColumn<QString>("beta");
    QTest::addColumn<QString>("releasePage");   // install button of the release page
    QTest::addColumn<QString>("choiceRelease"); // install button of the choice page
    QTest::addColumn<QString>("choiceBeta");    // beta text of the choice page
    QTest::addColumn<QString>("current");       // the monitor's version in the header

    // Kelm5 on 31: release 32.000 reads "Install V32" on its page but "Install V32.000" on the
    // choice page, and the header shows "31" without a minor.
    QTest::newRow("Kelm5 32.012 and 32.000") << 9 << 31 << 0 << "kelm5v2_032.000.7z"
                                             << "kelm5v2_032.012.7z"
                                             << "Install V32"
                                             << "Install V32.000"
                                             << "Beta Firmware 32.012"
                                             << "31";
    // Kelm4 on 98.007: its nonzero minor shows in the header; release 99 reads "Install V99" on
    // both pages.
    QTest::newRow("Kelm4 99.5") << 3 << 98 << 7 << "kelm4_099.000.7z"
                                << "kelm4_099.500.7z"
                                << "Install V99"
                                << "Install V99"
                                << "Beta Firmware 99.500"
                                << "98.007";
    // No release archive: the choice page's release button reads "Unavailable", and the release
    // page is not checked.
    QTest::newRow("no release") << 3 << 98 << 0 << ""
                                << "kelm4_099.500.7z"
                                << ""
                                << "Unavailable"
                                << "Beta Firmware 99.500"
                                << "98";
}

void TestWindowCableUpdate::versionTexts()
{
    QFETCH(int, code);
    QFETCH(int, monitorMajor);
    QFETCH(int, monitorMinor);
    QFETCH(QString, release);
    QFETCH(QString, beta);
    QFETCH(QString, releasePage);
    QFETCH(QString, choiceRelease);
    QFETCH(QString, choiceBeta);
    QFETCH(QString, current);

    if (!release.isEmpty())
        namedArchive(release);
    namedArchive(beta);
    sim::Config c = sim::Config::forDeviceType(uint8_t(code), sim::kTestKey, "430012345");
    c.fwVersion = withVersion(c.fwVersion, monitorMajor, monitorMinor);
    auto w = windowWith(std::make_shared<sim::Monitor>(c));
    QVERIFY(w);
    if (code >= 7) {
        // The newest monitor's own version comes from its bundle.
        auto info = std::make_shared<Kelm5_BUNDLE_INFO>();
        info->versionDigits = unsigned(monitorMajor);
        info->build = unsigned(monitorMinor);
        // version is major × 1000 + minor, e.g. 31 × 1000 + 0 = 31000.
        info->version = unsigned(monitorMajor * 1000 + monitorMinor);
        w->currentDevice->bundleInfo = info;
    }
    w->kelmUpdate->updateLocalFirmwareInfoFromArchives();
    // The catalogue's release record, null in the no-release row, and its beta record.
    Kelm_FILE_VERSION* rel = w->catalogueRecord(UINT8_T(code), false);
    Kelm_FILE_VERSION* bet = w->catalogueRecord(UINT8_T(code), true);
    QVERIFY(bet);
    w->setKelmBetaUpdateVersionText(rel, bet);
    QCOMPARE(w->ui->pushButtonUpdateReleaseFirmware->text(), choiceRelease);
    QCOMPARE(w->ui->labelKelm5BetaFirmwareDescription->text(), choiceBeta);
    const QString name = code >= 7 ? "Kelm5" : "Kelm4";
    QCOMPARE(w->ui->labelUpdateKelm5FirmwareHeader->text(),
             QString("Thanks for connecting your %1. You currently have firmware version %2.\nUpdates are "
                     "available. Select an option to update your firmware.")
                 .arg(name, current));
    // Only a release record gets its page text set and checked.
    if (rel) {
        w->setKelmUpdateVersionText(rel);
        QCOMPARE(w->ui->pushButtonUpdateReleaseFirmware_2->text(), releasePage);
    }

    unsigned combined = 0, major = 0, minor = 0;
    QString file, text;
    if (code >= 7) {
        // true asks for the beta: 32.012 combines to 32 × 1000 + 12 = 32012; false, the release,
        // gives the text "32".
        QVERIFY(w->getKelm5LocalVersionInfo(UINT8_T(code), combined, major, minor, file, text, true));
        QCOMPARE(file, beta);
        QCOMPARE(combined, 32012u);
        QCOMPARE(text, QString("32.012"));
        QVERIFY(w->getKelm5LocalVersionInfo(UINT8_T(code), combined, major, minor, file, text, false));
        QCOMPARE(text, QString("32"));
    }
}

// The web catalogue's description reaches the "What's New?" tool tips as plain text: markup the
// server sent is shown, not rendered.
void TestWindowCableUpdate::whatsNewIsPlainText()
{
    // Markup and an ampersand as the server might send them.
    const QString description = "<b>Faster</b> strokes & <a href=\"http://x\">more</a>";
    const QJsonObject entry{
        {"monitor", "kelm4"},
        {"version", 106.0},
        {"major_version", 106},
        {"minor_version", 0},
        {"status", "public"},
        {"description", description},
        {"files", QJsonArray{QJsonObject{{"name", "kelm4_106.000.7z"},
                                         {"default", true},
                                         {"languages", QJsonArray{QJsonObject{{"en", "English"}}}}}}}};
    // The stub's list offers this entry as a public release 106 with one default file.
    stub.setRoutes({FirmwareSite::latestList({entry}), FirmwareSite::updateReport()});
    namedArchive("kelm4_106.000.7z");
    sim::Config c = sim::Config::forDeviceType(3, sim::kTestKey, "430012345");
    // The monitor runs 105, so the release page offers 106.
    c.fwVersion = withVersion(c.fwVersion, 105, 0);
    auto w = windowWith(std::make_shared<sim::Monitor>(c));
    QVERIFY(w);
    // Only the list is wanted here, not the web check's downloads.
    disconnect(w->kelmUpdate->firmwareInfo, &FirmwareInfoJSON::webVersions, w, nullptr);
    QSignalSpy listed(w->kelmUpdate->firmwareInfo, &FirmwareInfoJSON::firmwareInfoReqDone);
    w->kelmUpdate->firmwareInfo->getFirmwareInfo();
    QVERIFY(listed.wait(30000));
    // The second argument tells success, the third carries the error text shown on failure.
    QVERIFY2(listed.first().at(1).toBool(), qPrintable(listed.first().at(2).toString()));

    w->ui->pushButtonUpdateFirmware->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateFirmwareInstallReleasePage);
    const QString tip = w->ui->labelKelm5ReleaseWhatsNew_2->toolTip();
    // The tip is Qt's plain-text conversion: tags are escaped, so "<b>" appears as "&lt;b&gt;".
    QCOMPARE(tip, Qt::convertFromPlainText(description, Qt::WhiteSpaceNormal));
    QVERIFY(tip.contains("&lt;b&gt;Faster&lt;/b&gt;"));
    // The choice page's tip carries the same text.
    QCOMPARE(w->ui->labelKelm5ReleaseWhatsNew->toolTip(), tip);
}

void TestWindowCableUpdate::completionTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("build");
    QTest::addColumn<QString>("text");
    // Build 0 shows as V32, build 12 as V32.012.
    QTest::newRow("Kelm5, build 0")
        << 9 << 0 << "Your Kelm5 is now running V32.\nYou can now disconnect the Kelm5 from the computer.";
    QTest::newRow("Kelm5, build 12")
        << 12 << 12
        << "Your Kelm5 is now running V32.012.\nYou can now disconnect the Kelm5 from the computer.";
    QTest::newRow("Kelm4") << 3 << 0 << "You can now disconnect the Kelm4 from the computer.";
    QTest::newRow("Kelm3") << 2 << 0 << "You can now disconnect the Kelm3 from the computer.";
}

void TestWindowCableUpdate::completionTexts()
{
    QFETCH(int, code);
    QFETCH(int, build);
    QFETCH(QString, text);
    auto w = windowWith(nullptr);
    std::unique_ptr<KelmDevice> device;
    if (code >= 7) {
        device = std::make_unique<Kelm5Device>(uchar(code));
        device->bundleInfo = std::make_shared<Kelm5_BUNDLE_INFO>();
        device->bundleInfo->versionDigits = 32;
        device->bundleInfo->build = unsigned(build);
        // The bundle's combined version is 32000 + build, e.g. 32012 for build 12.
        device->bundleInfo->version = 32000u + unsigned(build);
    } else if (code == 3) {
        device = std::make_unique<Kelm4Device>(uchar(code));
    } else {
        device = std::make_unique<Kelm3Device>(uchar(code));
    }
    device->runState = KelmDevice::RunStateApplication;
    w->currentDevice = device.get();
    // With a run open, the success report is handled and the complete page shows.
    w->updateRunOpen = true;
    emit w->kelmUpdate->kelmUpdateDone(true);
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateFirmwareCompletePage);
    QCOMPARE(w->ui->labelUpdateCompleteDescription->text(), text);
    // Cleared before device is destroyed at the end of the test, so the window keeps no pointer to
    // it.
    w->currentDevice = nullptr;
}

// --- The drive root ------------------------------------------------------------------------------------

class TableVolumes : public VolumeSource
{
public:
    QList<MountedVolume> volumes;
    // Returns whatever the test put into volumes.
    QList<MountedVolume> mountedVolumes() override { return volumes; }
};

void TestWindowCableUpdate::driveRootOnlyForMountedDrives()
{
    auto w = windowWith(nullptr);
    TableVolumes volumes;
    // The window's drive checks ask this object for mounted volumes until install(nullptr) at the
    // end.
    VolumeSource::install(&volumes);
    const QString drive = work.filePath("KEY");
    QDir().mkpath(drive + "/Velmarix/Firmware");
    QCOMPARE(w->flashDriveRoot(), QString()); // no drive listed

    w->kelmGroup.logbookDrives = {QFileInfo(drive + "/")};
    QCOMPARE(w->flashDriveRoot(), QString()); // listed but not mounted
    volumes.volumes = {MountedVolume{drive, "/dev/sdz1", "vfat"}};
    // A listed drive that is mounted gives its root with a trailing "/".
    QCOMPARE(w->flashDriveRoot(), drive + "/");
    w->kelmGroup.logbookDrives = {QFileInfo("Velmarix/")};
    QCOMPARE(w->flashDriveRoot(), QString()); // relative: the working folder is no drive
    volumes.volumes = {MountedVolume{"/", "/dev/sda1", "ext4", true}};
    w->kelmGroup.logbookDrives = {QFileInfo("/")};
    // Even listed and mounted, "/" gives no drive root.
    QCOMPARE(w->flashDriveRoot(), QString());

    // The entry's forced path empties the firmware folder of a mounted drive only; a listed folder
    // that is no mounted drive keeps its files.
    namedArchive("kelm5_032.000.7z");
    // Puts an old.bin into a root's firmware folder; true when it was written.
    const auto marker = [](const QString& root) {
        QDir().mkpath(root + "/Velmarix/Firmware");
        QFile f(root + "/Velmarix/Firmware/old.bin");
        return f.open(QIODevice::WriteOnly) && f.write("old") == 3;
    };
    const QString other = work.filePath("NOT-MOUNTED");
    QVERIFY(marker(other) && marker(drive));
    // Drive present and forceUpdate set make the update press take the forced path.
    w->flashDrivePresent = true;
    w->forceUpdate = true;
    w->kelmGroup.logbookDrives = {QFileInfo(other + "/")};
    w->ui->pushButtonUpdateFirmware->click();
    // The listed folder that is no mounted drive keeps its file.
    QVERIFY(QFile::exists(other + "/Velmarix/Firmware/old.bin"));
    w->kelmGroup.logbookDrives = {QFileInfo(drive + "/")};
    volumes.volumes = {MountedVolume{drive, "/dev/sdz1", "vfat"}};
    w->ui->pushButtonUpdateFirmware->click();
    // The mounted drive's firmware folder is emptied.
    QVERIFY(!QFile::exists(drive + "/Velmarix/Firmware/old.bin"));
    // Removed before volumes goes out of scope.
    VolumeSource::install(nullptr);
}

QTEST_MAIN(TestWindowCableUpdate)
#include "tst_window_cableupdate.moc"
