// Monitors, cards and card readers as the real window shows them, offscreen: monitors on the
// in-process bus, readers and cards through a private pcscd with our reader driver, and cards and
// firmware bundles made by make_window_fixtures.py from the published byte layouts.

#include "../../sim/logcapture.h"
#include "durations.h"
#include "kelm5bundleinfo.h"
#include "kelmdevice.h"
#include "kelmfileversion.h"
#include "kelmupdate.h"
#include "multipledevicewarningdialog.h"
#include "pcscdfixture.h"
#include "scriptedprompt.h"
#include "simbus.h"
#include "smartcarddevice.h"
#include "testkey.h"
#include "testpaths.h"
#include "tkcipher.h"
#include "vxutilitymainwindowform.h"
#include "windowfixture.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using windowfixture::makeWindow;

namespace {

const QList<PcscdFixture::Reader> kReaders = {{"Athena ASEDrive IIIe USB", 1}};

bool logged(const LogCapture& capture, const QString& text)
{
    const QStringList lines = capture.logLines();
    return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); });
}

} // namespace

class TestWindowDeviceStatus : public QObject
{
    Q_OBJECT

    PcscdFixture pcscd; // before any PC/SC call: it points this process at its own pcscd
    ScriptedPrompt prompt;
    QTemporaryDir fixtures;
    sim::Bus bus;
    std::unique_ptr<VxUtilityMainWindow> w;
    QStringList statusTexts;
    std::string lastPath;             // of the monitor plugged in last
    std::vector<std::string> plugged; // unplugged again after each test

    bool iconShown(const char* name) const
    {
        auto* label = w->multipleDeviceDialog->findChild<QLabel*>(QLatin1String(name));
        return label && label->isVisibleTo(w->multipleDeviceDialog);
    }

    QByteArray fixture(const QString& name) const;
    std::shared_ptr<sim::Monitor> monitor(uint8_t code,
                                          sim::Monitor::Mode mode = sim::Monitor::Mode::Application,
                                          const QString& card = QString(), const char* serial = "430012345");
    // Plugs the monitor in and waits until the window has been told; the monitor object.
    KelmDevice* attach(const std::shared_ptr<sim::Monitor>& m);
    // Puts an internal bundle and its SPI copy where the monitor keeps them, for both ways of
    // reading them (the loader's flash reads and the application's memory reads).
    static void putBundles(sim::Monitor& m, KelmDevice* d, const QByteArray& internal, const QByteArray& spi);

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void monitorStates_data();
    void monitorStates();
    void loaderUpdateQuestion_data();
    void loaderUpdateQuestion();
    void unplugCancelsCardTransfer();
    void autoUpdateArchiveFitsTheMonitor_data();
    void autoUpdateArchiveFitsTheMonitor();

    void bundleDeviceTypeAndAgreement_data();
    void bundleDeviceTypeAndAgreement();
    void reportsDuringBundleReadsWait();
    void bundleVersionsText();
    void kelmNumberFromDeviceType_data();
    void kelmNumberFromDeviceType();

    void readerCardUsers_data();
    void readerCardUsers();
    void readerStatusTable_data();
    void readerStatusTable();
    void monitorCardStatusTable_data();
    void monitorCardStatusTable();
    void corruptCardInPolledReaderRaisesNoBox();
    void skiCardInRowerMonitor();
    void readerDiscoveryTexts();

    void headerMatrix_data();
    void headerMatrix();
    void warningIconsFollowDevices();
    // Last: once the program was told to quit, no event loop of this process runs again.
    void oldFirmwareQuitsTheNormalWay();
};

QByteArray TestWindowDeviceStatus::fixture(const QString& name) const
{
    QFile f(fixtures.filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::shared_ptr<sim::Monitor> TestWindowDeviceStatus::monitor(uint8_t code, sim::Monitor::Mode mode,
                                                              const QString& card, const char* serial)
{
    auto m = std::make_shared<sim::Monitor>(sim::Config::forDeviceType(code, sim::kTestKey, serial));
    m->setMode(mode);
    if (card.isEmpty()) {
        m->setCardPresent(false);
    } else {
        const QByteArray bytes = fixture(card);
        m->insertCard(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    return m;
}

KelmDevice* TestWindowDeviceStatus::attach(const std::shared_ptr<sim::Monitor>& m)
{
    QSignalSpy discovered(&w->kelmGroup, &KelmGroup::kelmDiscovered);
    lastPath = bus.plug(m);
    plugged.push_back(lastPath);
    if (discovered.isEmpty() && !discovered.wait(30000)) // slow under the sanitizers
        return nullptr;
    auto* device = discovered.first().at(1).value<KelmDevice*>();
    // The reports that follow the discovery (device and card state) are handled too.
    QTest::qWait(200);
    return device;
}

void TestWindowDeviceStatus::putBundles(sim::Monitor& m, KelmDevice* d, const QByteArray& internal,
                                        const QByteArray& spi)
{
    const std::vector<uint8_t> a(internal.begin(), internal.end());
    const std::vector<uint8_t> b(spi.begin(), spi.end());
    m.withMemory([&](sim::MemoryModel& memory) {
        memory.setFlash(d->bundleAddress, a);
        memory.setRam(d->bundleAddress, a);
        memory.setSpi(d->spiBundleInfoArea.address, b);
        memory.setRam(d->spiBundleInfoArea.address, b);
    });
}

void TestWindowDeviceStatus::initTestCase()
{
    QVERIFY2(pcscd.start(kReaders), qPrintable(pcscd.errorString()));
    QVERIFY(pcscd.removeCard(0));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {ZurevidTest::dataPath("/make_window_fixtures.py"), fixtures.path()});
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    Durations::setScale(0.05);
    // Each window's first firmware check goes to a port nothing listens on, and the card readers
    // are polled once it has failed; the system proxy lookup (libproxy) could hold it up for a
    // minute on a busy machine.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    bus.install();
    tkcipher_set_authenkey(sim::kTestKey);
}

void TestWindowDeviceStatus::init()
{
    windowfixture::clearSettings();
    prompt.messages.clear();
    prompt.answers.clear();
    statusTexts.clear();
    w = makeWindow();
    w->show();
    connect(w->statusBar(), &QStatusBar::messageChanged, this, [this](const QString& t) {
        if (!t.isEmpty())
            statusTexts << t;
    });
    w->loadLibraries();
    QVERIFY(w->kelmGroup.libraryReady);
    // The hot-plug callbacks come with the start-up single shot, which may also come before the
    // library runs; a monitor plugged in before them is announced when they are registered. The
    // reader's first status text ("Please insert Quillet") comes with its discovery, which waits
    // for the window's first firmware check to end (the card readers are not polled meanwhile): it
    // is waited for, so that it is not taken for a monitor's. The tests of readers wait for what
    // they need themselves.
    // A reader that never comes fails the tests that need it, not this set-up.
    (void)QTest::qWaitFor([this] { return !w->smartCard.readers.isEmpty(); }, 30000);
}

void TestWindowDeviceStatus::cleanup()
{
    w->unloadLibraries();
    w.reset();
    for (const std::string& path : plugged)
        bus.unplug(path);
    plugged.clear();
    pcscd.removeCard(0);
    pcscd.replug(0);
}

void TestWindowDeviceStatus::monitorStates_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("status"); // shown at discovery; empty: nothing at all
    QTest::addColumn<bool>("diagButtons");
    QTest::newRow("Kelm4 with a card") << 3 << int(sim::Monitor::Mode::Application) << "card_users1.bin"
                                       << "Communicating with Kelm4" << true;
    QTest::newRow("Kelm4 without a card")
        << 3 << int(sim::Monitor::Mode::Application) << QString() << "Please insert Quillet" << true;
    QTest::newRow("Kelm5 in its loader")
        << 9 << int(sim::Monitor::Mode::Loader) << QString()
        << "Update in progress.  Please do not disconnect your Kelm5" << true;
    QTest::newRow("Kelm5 in its application")
        << 9 << int(sim::Monitor::Mode::Application) << QString() << QString() << true;
}

void TestWindowDeviceStatus::monitorStates()
{
    QFETCH(int, code);
    QFETCH(int, mode);
    QFETCH(QString, card);
    QFETCH(QString, status);
    QFETCH(bool, diagButtons);
    // The reader's "Please insert Quillet" of the start is gone.
    w->statusBar()->clearMessage();
    statusTexts.clear();
    w->diagMode = true;
    w->ui->readLogMemoryButton->setEnabled(!diagButtons);
    w->ui->clearSPIProgramOnlyButton->setEnabled(!diagButtons);
    KelmDevice* d = attach(monitor(uint8_t(code), sim::Monitor::Mode(mode), card));
    QVERIFY(d);
    QCOMPARE(w->currentDevice, d);
    if (status.isEmpty())
        QVERIFY2(statusTexts.isEmpty(), qPrintable(statusTexts.join('|')));
    else
        QVERIFY2(statusTexts.contains(status), qPrintable(statusTexts.join('|')));
    QCOMPARE(w->ui->readLogMemoryButton->isEnabled(), diagButtons);
    QCOMPARE(w->ui->clearSPIProgramOnlyButton->isEnabled(), diagButtons);
    QCOMPARE(windowfixture::storedValue("Last Kelm type connected").toInt(), code);
    QVERIFY(w->monitorPresent);
}

void TestWindowDeviceStatus::loaderUpdateQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("updateStarted");
    QTest::newRow("Yes enters the firmware update") << int(QMessageBox::Yes) << true;
    QTest::newRow("Escape means No") << int(QMessageBox::No) << false;
    QTest::newRow("box closed") << int(QMessageBox::NoButton) << false;
}

void TestWindowDeviceStatus::loaderUpdateQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, updateStarted);
    prompt.answer(QMessageBox::StandardButton(answer));
    auto log = LogCapture::start();
    KelmDevice* d = attach(monitor(3, sim::Monitor::Mode::LoaderUpdate));
    QVERIFY(d);
    QCOMPARE(int(d->runState), int(KelmDevice::RunStateLoaderUpdate));
    QCOMPARE(prompt.messages.size(), 1);
    const MessageRequest& asked = prompt.messages.first();
    QCOMPARE(asked.text,
             QString("<html><body>Kelm4 is running the loader update.\nWould you like to program the "
                     "loader and application?</body></html>"));
    // Programming the loader writes the monitor: neither Return nor Escape may start it.
    QCOMPARE(asked.defaultButton, QMessageBox::No);
    QCOMPARE(asked.escapeButton, QMessageBox::No);
    QCOMPARE(w->operationInProgress, updateStarted);
    QCOMPARE(w->smartCard.pollTimer->isActive(), !updateStarted);
    QVERIFY(log->catchUp());
    QCOMPARE(logged(*log, "on_pushButtonUpdateFirmware_clicked") ||
                 w->ui->stackedWidget->currentWidget() != w->ui->mainMenuPage,
             updateStarted);
    log->stop();
    if (updateStarted)
        QVERIFY(statusTexts.contains("Updating the Kelm4. Please do not disconnect it."));
    else
        QVERIFY(statusTexts.contains("Kelm4 Loader update is Running"));
}

void TestWindowDeviceStatus::unplugCancelsCardTransfer()
{
    auto m = monitor(3, sim::Monitor::Mode::Application, "card_users3.bin");
    KelmDevice* d = attach(m);
    QVERIFY(d);
    QCOMPARE(w->transferSource, TransferSourceMonitorCard);
    w->resultsTransferInProgress = true;
    statusTexts.clear();
    bus.unplug(lastPath);
    QTRY_VERIFY_WITH_TIMEOUT(!w->resultsTransferInProgress, 5000);
    QVERIFY2(statusTexts.contains("Lost Communications with Kelm4"), qPrintable(statusTexts.join('|')));
    QVERIFY(!w->monitorPresent);
    // A discovery that counts no monitor (the group itself counts every attach as one).
    emit w->kelmGroup.kelmDiscovered(0, d);
    QCOMPARE(w->statusBar()->currentMessage(), QString("Kelm4 is not connected."));
}

void TestWindowDeviceStatus::autoUpdateArchiveFitsTheMonitor_data()
{
    QTest::addColumn<QString>("archive"); // made in the fixtures folder; empty: a file that is gone
    QTest::addColumn<bool>("asked");
    QTest::newRow("archive of this monitor") << "kelm4_fw.7z" << false;
    QTest::newRow("archive of another monitor") << "kelm5v2_fw.7z" << true;
    QTest::newRow("archive gone") << QString() << true;
}

// In automatic-update mode a discovered monitor takes the archive of the command line only when it
// is one for that monitor; else the user is asked for one (cancelled here).
void TestWindowDeviceStatus::autoUpdateArchiveFitsTheMonitor()
{
    QFETCH(QString, archive);
    QFETCH(bool, asked);
    QString path = fixtures.filePath(QStringLiteral("gone.7z"));
    if (!archive.isEmpty()) {
        path = fixtures.filePath(archive);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    w->autoUpdateMode = true;
    w->autoUpdateFile = path;
    prompt.dialogCaptions.clear();
    QVERIFY(attach(monitor(3)));
    QVERIFY(w->autoUpdateArmed);
    QCOMPARE(prompt.dialogCaptions.contains("Please select archive file."), asked);
    QCOMPARE(w->autoUpdateFile, asked ? QString() : path);
    QVERIFY(prompt.messages.isEmpty());
}

void TestWindowDeviceStatus::oldFirmwareQuitsTheNormalWay()
{
    // A Kelm3 whose firmware predates what this program needs, with newer firmware in the catalogue.
    sim::Config c = sim::Config::forDeviceType(1, sim::kTestKey, "300012345");
    c.productConfig[1] = 80;
    c.productConfig[5] = 10;
    auto m = std::make_shared<sim::Monitor>(c);
    m->setCardPresent(false);
    // The catalogue offers version 99 for it.
    QList<Kelm_FILE_VERSION*>* list = w->kelmUpdate->GetLocalFirmwareInfo(1);
    QVERIFY(list);
    Kelm_FILE_VERSION record;
    record.version = 99.0f;
    list->append(&record);

    QEventLoop loop;
    QTimer::singleShot(15000, &loop, [&] { loop.exit(1); });
    plugged.push_back(bus.plug(m));
    QCOMPARE(loop.exec(), -1); // the program's exit status 255
    QCOMPARE(prompt.messages.size(), 1);
    QCOMPARE(prompt.messages.first().icon, QMessageBox::Critical);
    QVERIFY(prompt.messages.first().text.endsWith("The application will now quit.</p></body></html>"));
    QVERIFY(prompt.messages.first().text.contains("https://"));
    QVERIFY(!w->kelmGroup.statusTimer->isActive());
    QCOMPARE(w->settings->value("Last Kelm type connected").toInt(), 1);
    list->removeAll(&record);
}

void TestWindowDeviceStatus::bundleDeviceTypeAndAgreement_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("spi");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("agree");
    QTest::newRow("loader, equal copy")
        << int(sim::Monitor::Mode::Loader) << "bundle_v3ski.bin" << 13 << true;
    QTest::newRow("loader, extra image")
        << int(sim::Monitor::Mode::Loader) << "bundle_v3ski_spi_extra.bin" << 13 << false;
    QTest::newRow("loader, newer image")
        << int(sim::Monitor::Mode::Loader) << "bundle_v3ski_spi_newer.bin" << 13 << false;
    // Only the loader names the device type by the bundle; the application keeps its own.
    QTest::newRow("application, equal copy")
        << int(sim::Monitor::Mode::Application) << "bundle_v3ski.bin" << 9 << true;
}

void TestWindowDeviceStatus::bundleDeviceTypeAndAgreement()
{
    QFETCH(int, mode);
    QFETCH(QString, spi);
    QFETCH(int, type);
    QFETCH(bool, agree);
    auto m = monitor(9, sim::Monitor::Mode(mode));
    KelmDevice* d = attach(m);
    QVERIFY(d);
    putBundles(*m, d, fixture("bundle_v3ski.bin"), fixture(spi));
    emit w->kelmGroup.kelmDeviceStateChanged(UINT16_T(w->kelmGroup.monitors.indexOf(d)), true, 0);
    QVERIFY(d->bundleInfo);
    QCOMPARE(d->bundleInfo->images.size(), 2);
    QCOMPARE(d->bundleInfo->images.first()->fileName, QString("kelm5v3ski_app.bin"));
    QCOMPARE(int(d->deviceType), type);
    QCOMPARE(int(w->lastDeviceType), type);
    QCOMPARE(w->settings->value("Last Kelm type connected").toInt(), type);
    QCOMPARE(w->settings->value("Last Kelm number connected").toInt(), 5);
    QCOMPARE(d->bundleInfo->bundleCurrent, agree);
}

void TestWindowDeviceStatus::reportsDuringBundleReadsWait()
{
    auto m = monitor(9);
    KelmDevice* d = attach(m);
    QVERIFY(d);
    putBundles(*m, d, fixture("bundle_v3ski.bin"), fixture("bundle_v3ski.bin"));
    const UINT16_T unit = UINT16_T(w->kelmGroup.monitors.indexOf(d));
    auto log = LogCapture::start();
    // A second report arrives while the first reads the bundles (the reads let events through).
    QTimer::singleShot(0, w.get(), [&] { emit w->kelmGroup.kelmDeviceStateChanged(unit, true, 0); });
    emit w->kelmGroup.kelmDeviceStateChanged(unit, true, 0);
    QTest::qWait(500);
    QVERIFY(log->catchUp());
    QStringList order;
    for (const QString& line : log->logLines()) {
        if (line.contains("In app, reading bundle"))
            order << "read";
        else if (line.contains("Parse SPI Device Bundle"))
            order << "spi";
    }
    log->stop();
    QCOMPARE(order, QStringList({"read", "spi", "read", "spi"}));
    QVERIFY(d->bundleInfo->bundleCurrent);
}

void TestWindowDeviceStatus::bundleVersionsText()
{
    QCOMPARE(w->getBundleVersionsText(nullptr), QString("Empty"));
    Kelm5_BUNDLE_INFO info;
    info.version = 32012;
    Kelm5_IMAGE_INFO app;
    app.fileName = "kelm5_app.bin";
    app.version = 32012;
    Kelm5_IMAGE_INFO font;
    font.fileName = "kelm5_font.bin";
    font.version = 45000;
    info.images = {&app, &font};
    QCOMPARE(w->getBundleVersionsText(&info),
             QString("32.012<br>kelm5_app.bin: 32.012<br>kelm5_font.bin: 45.000"));
}

void TestWindowDeviceStatus::kelmNumberFromDeviceType_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("number");
    for (int c : {0, 1, 2, 5})
        QTest::addRow("%d", c) << c << 3;
    for (int c : {3, 4, 6})
        QTest::addRow("%d", c) << c << 4;
    for (int c : {7, 11, 23})
        QTest::addRow("%d", c) << c << 5;
    for (int c : {24, 255})
        QTest::addRow("%d", c) << c << 0;
}

void TestWindowDeviceStatus::kelmNumberFromDeviceType()
{
    QFETCH(int, code);
    QFETCH(int, number);
    QCOMPARE(int(VxUtilityMainWindow::kelmNumberFromDeviceType(UINT8_T(code))), number);
}

void TestWindowDeviceStatus::readerCardUsers_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("text");
    QTest::newRow("no users") << "card_users0.bin"
                              << "Card inserted - no users on Quillet";
    QTest::newRow("one user") << "card_users1.bin"
                              << "Anna's Quillet inserted";
    QTest::newRow("three users") << "card_users3.bin"
                                 << "Card inserted - users: Anna Bert Cleo ";
    QTest::newRow("five users") << "card_users5.bin"
                                << "Card inserted - users: Anna Bert Cleo Dora Emil ";
    // An erased card is shown as a new one; the card itself is not written.
    QTest::newRow("blank card") << "card_blank.bin"
                                << "Card inserted - no users on Quillet";
}

void TestWindowDeviceStatus::readerCardUsers()
{
    QFETCH(QString, card);
    QFETCH(QString, text);
    auto log = LogCapture::start();
    const QByteArray bytes = fixture(card);
    QVERIFY(pcscd.insertCard(0, bytes));
    QTRY_VERIFY_WITH_TIMEOUT(w->cardInReader, 30000);
    QVERIFY(log->catchUp());
    QVERIFY2(logged(*log, text), qPrintable(log->logLines().join('\n')));
    log->stop();
    QCOMPARE(w->transferSource, TransferSourceCardReader);
    QVERIFY(prompt.messages.isEmpty());
    QCOMPARE(pcscd.card(0), bytes);
}

void TestWindowDeviceStatus::readerStatusTable_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("flag");
    QTest::newRow("0xFC") << 0xFC << "Card inserted - unknown status" << true;
    QTest::newRow("0xFD") << 0xFD << "Card is being formatted - please wait" << false;
    QTest::newRow("0xFE") << 0xFE << "Card is corrupted" << true;
    QTest::newRow("0xFF") << 0xFF << "Card is invalid" << false;
    QTest::newRow("other") << 0x42 << "Card inserted - unknown status" << true;
}

void TestWindowDeviceStatus::readerStatusTable()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(bool, flag);
    // The library reports a ready card as 1; the other bytes come from the reader's card state.
    w->smartCard.pollTimer->stop();
    w->smartCard.cardPresent = false;
    statusTexts.clear();
    auto log = LogCapture::start();
    emit w->smartCard.smartCardStateChanged(0, true, UINT8_T(status));
    QVERIFY(log->catchUp());
    QVERIFY2(logged(*log, text), qPrintable(log->logLines().join('\n')));
    log->stop();
    QCOMPARE(w->smartCard.cardPresent, flag);
    QVERIFY(statusTexts.isEmpty()); // the card-state slots write no status text
}

void TestWindowDeviceStatus::monitorCardStatusTable_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("flag");
    QTest::newRow("0xFC") << 0xFC << "Card needs formatting - please confirm on Kelm" << false;
    QTest::newRow("0xFD") << 0xFD << "Card is being formatted - please wait" << false;
    QTest::newRow("0xFE") << 0xFE << "Card is corrupted" << true;
    QTest::newRow("0xFF") << 0xFF << "Card is invalid" << false;
    QTest::newRow("other") << 0x42 << "Card inserted - unknown status" << false;
}

void TestWindowDeviceStatus::monitorCardStatusTable()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(bool, flag);
    KelmDevice* d = attach(monitor(3));
    QVERIFY(d);
    w->kelmGroup.statusTimer->stop();
    w->kelmGroup.cardPresent = false;
    statusTexts.clear();
    auto log = LogCapture::start();
    emit w->kelmGroup.kelmCardStateChanged(0, true, UINT8_T(status));
    QVERIFY(log->catchUp());
    QVERIFY2(logged(*log, text), qPrintable(log->logLines().join('\n')));
    log->stop();
    QCOMPARE(w->kelmGroup.cardPresent, flag);
    QVERIFY(statusTexts.isEmpty());
}

void TestWindowDeviceStatus::corruptCardInPolledReaderRaisesNoBox()
{
    auto log = LogCapture::start();
    QVERIFY(pcscd.insertCard(0, fixture("card_corrupt.bin")));
    QTRY_VERIFY_WITH_TIMEOUT(log->catchUp() && logged(*log, "Card is not a valid Quillet"), 10000);
    log->stop();
    QVERIFY(prompt.messages.isEmpty());
    QVERIFY(prompt.progressDialogs.isEmpty());
}

void TestWindowDeviceStatus::skiCardInRowerMonitor()
{
    auto log = LogCapture::start();
    KelmDevice* d = attach(monitor(2, sim::Monitor::Mode::Application, "card_ski.bin"));
    QVERIFY(d);
    QTRY_VERIFY_WITH_TIMEOUT(log->catchUp() && logged(*log, "Ski Card is not compatible with this Kelm"),
                             5000);
    log->stop();
    QVERIFY(prompt.messages.isEmpty());
}

void TestWindowDeviceStatus::readerDiscoveryTexts()
{
    w->smartCard.pollTimer->stop();
    statusTexts.clear();
    emit w->smartCard.smartCardDiscovered(2);
    QCOMPARE(w->statusBar()->currentMessage(),
             QString("Multiple SmartCard Devices Found - Sorry, not supported at this time."));
    emit w->smartCard.smartCardDiscovered(0);
    QCOMPARE(w->statusBar()->currentMessage(), QString("SmartCard Device is not connected."));
}

void TestWindowDeviceStatus::headerMatrix_data()
{
    QTest::addColumn<QList<int>>("monitors"); // device type codes; negative: with a card
    QTest::addColumn<bool>("reader");
    QTest::addColumn<bool>("readerCard");
    QTest::addColumn<bool>("drive");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("source");        // -1: unchanged
    QTest::addColumn<QStringList>("icons"); // shown in the warning dialog; empty: no dialog
    const QString multiple = "<font color=red>Multiple devices connected.</font>";
    QTest::newRow("nothing") << QList<int>{} << false << false << false
                             << "<font color=black>No devices\n connected.</font>" << -1 << QStringList();
    QTest::newRow("card in a Kelm4") << QList<int>{-3} << true << false << false << "CONNECTED" << 2
                                     << QStringList();
    QTest::newRow("card in a reader")
        << QList<int>{} << true << true << false << "CONNECTED" << 1 << QStringList();
    QTest::newRow("drive") << QList<int>{} << true << false << true << "CONNECTED" << 4 << QStringList();
    QTest::newRow("reader without card")
        << QList<int>{} << true << false << false << "CONNECTED" << -1 << QStringList();
    QTest::newRow("Kelm5") << QList<int>{9} << true << false << false << "CONNECTED" << 3 << QStringList();
    QTest::newRow("Kelm4 without card")
        << QList<int>{3} << true << false << false << "CONNECTED" << -1 << QStringList();
    QTest::newRow("Kelm5 and drive") << QList<int>{9} << true << false << true << multiple << -1
                                     << QStringList{"labelKelm5Icon", "labelUSBIcon"};
    QTest::newRow("two Kelm4 without cards") << QList<int>{3, 3} << true << false << false << multiple << -1
                                             << QStringList{"labelKelmWithCardIcon_2"};
    QTest::newRow("card in Kelm4 and in reader") << QList<int>{-3} << true << true << false << multiple << -1
                                                 << QStringList{"labelKelmWithCardIcon", "labelReaderIcon"};
}

void TestWindowDeviceStatus::headerMatrix()
{
    QFETCH(QList<int>, monitors);
    QFETCH(bool, reader);
    QFETCH(bool, readerCard);
    if (!reader) {
        QVERIFY(pcscd.unplug(0));
        QTRY_VERIFY_WITH_TIMEOUT(w->smartCard.readers.isEmpty() || !w->smartCard.readers.first()->connected,
                                 10000);
    }
    QFETCH(bool, drive);
    QFETCH(QString, text);
    QFETCH(int, source);
    QFETCH(QStringList, icons);
    int serial = 0;
    for (int code : monitors) {
        auto m = std::make_shared<sim::Monitor>(sim::Config::forDeviceType(
            uint8_t(std::abs(code)), sim::kTestKey, std::to_string(430000 + ++serial)));
        if (code < 0) {
            const QByteArray bytes = fixture("card_users1.bin");
            m->insertCard(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        } else {
            m->setCardPresent(false);
        }
        QVERIFY(attach(m));
    }
    if (readerCard) {
        QVERIFY(pcscd.insertCard(0, fixture("card_users1.bin")));
        QTRY_VERIFY_WITH_TIMEOUT(w->smartCard.cardPresent, 10000);
    }
    w->transferSource = TransferSourceNone;
    w->flashDrivePresent = drive;
    w->updateConnectedDeviceStatus();
    QCOMPARE(w->ui->labelConnectivityText->text(), text);
    QCOMPARE(int(w->transferSource), source < 0 ? int(TransferSourceNone) : source);
    QCOMPARE(w->ui->labelConnectivityText->height(), text == "CONNECTED" ? 41 : 73);
    QCOMPARE(w->multipleDeviceDialog != nullptr, !icons.isEmpty());
    if (w->multipleDeviceDialog) {
        QVERIFY(w->multipleDeviceDialog->isVisible());
        QVERIFY(w->multipleDeviceDialog->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QCOMPARE(w->multipleDeviceDialog->size(), QSize(607, 260));
        QStringList shown;
        for (QLabel* l : w->multipleDeviceDialog->findChildren<QLabel*>())
            if (l->objectName().endsWith("Icon") || l->objectName().endsWith("Icon_2"))
                if (l->isVisibleTo(w->multipleDeviceDialog))
                    shown << l->objectName();
        shown.sort();
        icons.sort();
        QCOMPARE(shown, icons);
    }
}

void TestWindowDeviceStatus::warningIconsFollowDevices()
{
    w->flashDrivePresent = true;
    KelmDevice* k5 = attach(monitor(9));
    QVERIFY(k5);
    QVERIFY(w->multipleDeviceDialog);
    QVERIFY(iconShown("labelUSBIcon"));
    // The drive goes while the dialog stays for a second monitor: its icon goes too.
    KelmDevice* k4 = attach(monitor(3, sim::Monitor::Mode::Application, "card_users1.bin", "430054321"));
    QVERIFY(k4 && k4 != k5);
    w->flashDrivePresent = false;
    w->updateConnectedDeviceStatus();
    QVERIFY(w->multipleDeviceDialog);
    QVERIFY(!iconShown("labelUSBIcon"));
    QVERIFY(iconShown("labelKelm5Icon"));
    QVERIFY(iconShown("labelKelmWithCardIcon"));

    // While an operation runs the header warns but no dialog is made.
    w->updateMultipleDeviceWarningDialog(false, 0, false, 0, false, 0, false);
    w->operationInProgress = true;
    w->updateConnectedDeviceStatus();
    QVERIFY(!w->multipleDeviceDialog);
    QCOMPARE(w->ui->labelConnectivityText->text(),
             QString("<font color=red>Multiple devices connected.</font>"));
    w->operationInProgress = false;

    // The Kelm4 goes; its object stays listed after the Kelm5, yet the Kelm5 is the one source:
    // the source is any answering newest monitor, not only the last one listed.
    bus.unplug(lastPath);
    plugged.pop_back();
    QTRY_VERIFY_WITH_TIMEOUT(!k4->communicating, 5000);
    QCOMPARE(w->kelmGroup.monitors.last(), k4);
    w->transferSource = TransferSourceNone;
    w->ui->labelConnectivitySourceIcon->clear();
    w->updateConnectedDeviceStatus();
    QCOMPARE(w->transferSource, TransferSourceKelm5);
    QCOMPARE(w->ui->labelConnectivitySourceIcon->pixmap().toImage(),
             QPixmap(":/images/Resources/connectivity_Kelm5.png").toImage());
    QCOMPARE(w->ui->labelConnectivityText->text(), QString("CONNECTED"));
    QVERIFY(!w->multipleDeviceDialog);
}

QTEST_MAIN(TestWindowDeviceStatus)
#include "tst_window_devicestatus.moc"
