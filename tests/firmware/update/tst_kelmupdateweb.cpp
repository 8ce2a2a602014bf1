// From the web to the monitor: the firmware list of the HTTPS stand-in names a version the
// firmware folder lacks, the archive (made by 7zz from bundle and images that make_bundles.py
// builds from the byte layouts alone) is downloaded and expanded, the catalogue finds it, and a
// simulated Kelm5 is updated from it by cable.
#include "../../devices/devicesfixture.h"
#include "../../sim/sevenzip.h"
#include "durations.h"
#include "firmwareaccounts.h"
#include "firmwareinfojson.h"
#include "firmwaresite.h"
#include "kelm5engine.h"
#include "kelmfileversion.h"
#include "kelmfirmware.h"
#include "kelmunzip.h"
#include "kelmupdate.h"
#include "netstub.h"
#include "scriptedprompt.h"
#include "simkelm5firmware.h"
#include "simkelm5selfprogram.h"
#include "updatewidget.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Qt test case with one end-to-end test. The temporary folder and the local HTTPS server are made
// once and kept for the whole case, and the settings written in initTestCase stay in force for it.
class TestKelmUpdateWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fromTheWebToTheMonitor();

private:
    // Holds the firmware builds the test generates. QTemporaryDir deletes the folder when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    // Started once in initTestCase. The test sets its routes, and the requests it records are read
    // back at the end to count the update reports.
    NetStub m_stub;
};

namespace {

// Used both for the password stored in settings and for the account the routes are built with, so
// the two always agree.
const char* const Password = "api-Pa55word";

} // namespace

void TestKelmUpdateWeb::initTestCase()
{
    // Registering QNetworkReply* lets it be carried as a signal argument, as queued connections
    // and QSignalSpy require.
    qRegisterMetaType<QNetworkReply*>();
    QVERIFY(m_dir.isValid());
    QString error;
    // A failed start stops the whole case and shows the server's own error text.
    QVERIFY2(m_stub.start(&error), qPrintable(error));
    // The server's TLS configuration becomes the process default. Requests that set no
    // configuration of their own, including those the update object makes, then use it.
    QSslConfiguration::setDefaultConfiguration(m_stub.sslConfiguration());
    // Uses the same organization and application names the program reads, so the API and download
    // bases below point the program at the local server.
    QSettings s("Velmarix", "Zurevid");
    s.setValue(FirmwareAccounts::ApiBaseUrlKey, m_stub.url("/api/").toString());
    s.setValue(FirmwareAccounts::DownloadBaseUrlKey, m_stub.url("/files/").toString());
    s.setValue(FirmwareAccounts::ApiPasswordKey, Password);
}

void TestKelmUpdateWeb::fromTheWebToTheMonitor()
{
    // Both builds share device code 9, which also picks the simulated monitor. Only the build
    // numbers 15 and 16 differ.
    const int code = 9;
    const simfw::Kelm5Firmware running = simfw::kelm5Firmware(m_dir.filePath("running"), code, 15);
    const simfw::Kelm5Firmware offered = simfw::kelm5Firmware(m_dir.filePath("offered"), code, 16);
    QVERIFY(running.isValid() && offered.isValid());
    const QString name = offered.name();
    const QString archiveName = offered.archiveName();
    // These archive bytes are what the download route serves. An empty result means packing failed
    // and there would be nothing to offer.
    const QByteArray archive = SevenZip::pack(offered.files);
    QVERIFY(!archive.isEmpty());

    // The list, utility-info, announcement and report routes are built with this account. The
    // archive route is built without it.
    const QByteArray account = FirmwareSite::basic("velmarixfirmware", Password);
    // Version 32.016 is given both as a number and as major 32 and minor 16. Later the catalogue
    // must hold 32016 and the monitor must report minor 16.
    const QJsonObject entry{
        {"monitor", name},
        {"version", 32.016},
        {"major_version", 32},
        {"minor_version", 16},
        {"status", "Beta"},
        {"description", "Beta 32.016"},
        {"files",
         QJsonArray{QJsonObject{{"name", archiveName}, {"default", true}, {"languages", QJsonArray{}}}}}};
    m_stub.setRoutes({FirmwareSite::latestList({entry}, account), FirmwareSite::utilityInfo({}, account),
                      FirmwareSite::archive(archiveName, archive),
                      FirmwareSite::downloadAnnouncement(account), FirmwareSite::updateReport(account)});

    // A Kelm5 running build 15, its bundles read as the window reads them.
    MonitorsOnBus bus;
    QVERIFY(bus.ready);
    ScriptedPrompt prompt;
    auto monitor = MonitorsOnBus::monitor(uint8_t(code));
    // Writes the running build's bundle into the simulated monitor before it is attached, so the
    // device first reads build 15.
    simfw::installKelm5Bundle(*monitor, uint8_t(code), running.bundle());
    // Follows the monitor's self-programming on the bus. Its finished() count must be exactly 1 at
    // the end.
    sim::Kelm5SelfProgram selfProgram(bus.bus, monitor, uint8_t(code));
    KelmDevice* device = bus.attach(monitor);
    QVERIFY(device);
    simfw::readKelm5Bundles(device);
    // Whenever a monitor with the matching unit comes online, its bundles are read again. This
    // keeps the device fields that the final firmwareMinor check reads current.
    connect(&bus.group, &KelmGroup::kelmDeviceStateChanged, this, [&bus](UINT16_T unit, bool online) {
        for (KelmDevice* d : std::as_const(bus.group.monitors)) {
            if (online && d->unitId == unit)
                simfw::readKelm5Bundles(d);
        }
    });
    // Polls the monitors' state every 50 ms while the test runs. It is stopped before the update
    // object is destroyed.
    bus.group.statusTimer->start(50);

    QWidget central;
    QLabel info;
    QLabel status;
    UpdateWidget pie;
    // Held in a unique_ptr so it can be destroyed explicitly at the end, while the widgets and bus
    // it writes to still exist.
    auto update =
        std::make_unique<KelmUpdate>(nullptr, nullptr, KelmUpdateForm{&central, &info, &status, &pie});

    // The web check: the offered archive is not in the folder, so it is fetched and expanded.
    QSignalSpy listed(update.get(), &KelmUpdate::firmwareInfoCheckDone);
    // Marks a firmware check as due so checkForUpdates asks the web rather than skipping.
    update->firmwareCheckDue = true;
    update->checkForUpdates();
    QVERIFY(listed.wait(10000));
    // Before the download nothing local exists for code 9, so the lookup yields null.
    QCOMPARE(update->GetLocalFirmwareVersion(uint8_t(code), true), nullptr);
    // Asks for all versions visible to public users. Exactly one record, the entry above, is
    // expected.
    const QList<Kelm_FILE_VERSION*> web = update->firmwareInfo->getFirmwareInfoForDevices(
        {name}, "Default", FirmwareInfoAllVersions, FirmwareInfoPublicUsers);
    QCOMPARE(web.size(), 1);
    QSignalSpy expanded(update.get(), &KelmUpdate::extractArchiveDone);
    update->startDownload(web.first()->name);
    QVERIFY(expanded.wait(10000));

    // The catalogue now holds the version, completed from the web record.
    update->updateLocalFirmwareInfoFromArchives();
    Kelm_FILE_VERSION* version = update->GetLocalFirmwareVersionFromArchive(archiveName);
    QVERIFY(version);
    QCOMPARE(update->GetLocalFirmwareVersion(uint8_t(code), true), version);
    // 32016 is major 32 times 1000 plus minor 16, matching the web record's 32.016.
    QCOMPARE(version->bundle_info.version, 32016u);
    QCOMPARE(version->description, QString("Beta 32.016"));
    QVERIFY(!update->multipleVersionsAvailable(uint8_t(code)));

    // The window binds the expanded entries to the record's bundle and images.
    const QHash<QString, QByteArray> entries = update->unzip->entries();
    // The manifest names which expanded entry is the bundle. It must equal the bundle the offered
    // build was made from.
    QByteArray bundle = entries.value(offered.manifest.value("bundle").toString());
    QCOMPARE(bundle, offered.bundle());
    version->bundle_file->setMemoryData(bundle);
    // Parsing the bundle fills bundle_info.images. Their data buffers are then filled from the
    // expanded entries by file name, so the run writes the downloaded bytes.
    QVERIFY(update->getFirmwareImageInfo(bundle, &version->bundle_info));
    for (Kelm5_IMAGE_INFO* image : std::as_const(version->bundle_info.images))
        *image->data = entries.value(image->fileName);

    QSignalSpy done(update.get(), &KelmUpdate::kelmUpdateDone);
    update->selectedVersion = version;
    update->updateFirmware(&bus.group, device, version, false);
    update->updateKelm3Command(false);
    QVERIFY(done.wait(30000));
    // Waiting 1.2 s longer lets a second kelmUpdateDone arrive, which the size check would then
    // catch.
    QTest::qWait(1200); // anything late would arrive now
    QCOMPARE(done.size(), 1);
    // The first signal argument is success. On failure the prompt's messages are shown.
    QVERIFY2(done.first().first().toBool(), qPrintable(prompt.messageTexts().join('\n')));

    // The monitor holds exactly what 7zz finds in the downloaded archive.
    const QMap<QString, QByteArray> byTool = SevenZip::extract(update->firmwareFolder + "/" + archiveName);
    QCOMPARE(selfProgram.finished(), 1);
    QCOMPARE(device->firmwareMinor, 16);
    const QByteArray internalApp = byTool.value("internal_app.bin");
    std::vector<uint8_t> inFlash;
    // Reads back from flash as many bytes as the application image holds, starting at the address
    // the image is expected at.
    monitor->withMemory(
        [&](sim::MemoryModel& m) { inFlash = m.flash(0x08020000, uint32_t(internalApp.size())); });
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(inFlash.data()), qsizetype(inFlash.size())),
             internalApp);
    // Each image in the build's list is read back from SPI memory at its own offset and length.
    for (const QJsonValue& v : offered.images()) {
        const QJsonObject image = v.toObject();
        QByteArray file = byTool.value(image.value("file").toString());
        std::vector<uint8_t> inSpi;
        monitor->withMemory([&](sim::MemoryModel& m) {
            inSpi = m.spi(uint32_t(image.value("spi").toInteger()), uint32_t(file.size()));
        });
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(inSpi.data()), qsizetype(inSpi.size())), file);
    }
    // One report of the finished update, naming the downloaded archive.
    int reports = 0;
    for (const NetStubRequest& r : m_stub.requests()) {
        if (r.path == "/api/firmware/update") {
            ++reports;
            QCOMPARE(QJsonDocument::fromJson(r.body).object().value("file").toString(), archiveName);
        }
    }
    QCOMPARE(reports, 1);

    // Stopping the timer first keeps status polling from running while the update object is torn
    // down.
    bus.group.statusTimer->stop();
    update.reset();
}

// QTEST_MAIN gives the test a widget-capable application, which the labels and UpdateWidget need.
QTEST_MAIN(TestKelmUpdateWeb)
#include "tst_kelmupdateweb.moc"
