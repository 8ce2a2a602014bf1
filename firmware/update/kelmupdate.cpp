/*
 * Runs a firmware update of one monitor as a state machine that the monitor's own status reports
 * drive forward. The constructor builds a placeholder catalogue record per device name, reads the
 * web-check dates, and wires the network helpers and a single-shot watchdog timer. updateFirmware
 * binds a run to a group, a device and a catalogue record; updateKelm3Command then checks files
 * and versions, asks the user and starts the monitor's loader. Each online report passes through
 * kelmStatusUpdate to runTransition, which acts on updateState: S-record images are erased,
 * written, read back and CRC-checked, while the newer monitors are handed their bundle and report
 * while they update. Every run ends in completeRun or cancelPressed, and finishRun lets
 * kelmUpdateDone out once per run.
 */
#include "kelmupdate.h"

#include "apppaths.h"
#include "durations.h"
#include "firmwareinfojson.h"
#include "kelm5engine.h"
#include "kelmfileversion.h"
#include "kelmfirmware.h"
#include "kelmgroup.h"
#include "kelmrevision.h"
#include "kelmunzip.h"
#include "prompt.h"
#include "srecordengine.h"
#include "updatewidget.h"
#include "webupdate.h"

#include "QsLog.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTimer>

// Puts the ",UI-DEBUG," marker after the logger's own prefix on every update log line, so these
// lines can be picked out of the log.
#define UPD_DEBUG() QLOG_DEBUG() << ",UI-DEBUG,"

namespace {

// Device type code to firmware device name.
const QPair<unsigned int, const char*> DeviceNameTable[] = {
    {0, "kelm3"},       {1, "kelm3"},       {2, "kelm3a"},      {3, "kelm4"},       {4, "kelm4a"},
    {5, "kelm3aski"},   {6, "kelm4aski"},   {7, "kelm5"},       {8, "kelm5ski"},    {9, "kelm5v2"},
    {10, "kelm5v2ski"}, {11, "kelm5v2bk"},  {12, "kelm5v3"},    {13, "kelm5v3ski"}, {14, "kelm5v3bk"},
    {15, "kelm5v4"},    {16, "kelm5v4ski"}, {17, "kelm5v4bk"},  {18, "kelm5v5"},    {19, "kelm5v5ski"},
    {20, "kelm5v5bk"},  {21, "kelm5v6"},    {22, "kelm5v6ski"}, {23, "kelm5v6bk"},
};

// Translates in the "QWidget" context, so these strings share that context's translations rather
// than this class's.
QString tw(const char* text)
{
    return QCoreApplication::translate("QWidget", text);
}

// Translates in the "KelmUpdate" context; stepStatus uses a third context, "KelmUpdater".
QString tu(const char* text)
{
    return QCoreApplication::translate("KelmUpdate", text);
}

QString appTitle()
{
    return QCoreApplication::translate("QMainWindow", "Velmarix Zurevid");
}

// The process-wide guard of the state machine: reports that arrive while a step runs (the
// monitor operations process events) are dropped.
bool statusUpdateBusy = false;

// Six significant digits with trailing zeros dropped, so 2.003f shows as "2.003" rather than its
// stored binary value.
QString versionText(float value)
{
    return QString::number(double(value), 'g', 6);
}

} // namespace

KelmUpdate::KelmUpdate(QStatusBar* statusBar, QNetworkAccessManager* manager, const KelmUpdateForm& form)
    : QWidget(nullptr), mainForm(form)
{
    // The monitors judge whether they run current firmware against this object's catalogue
    // records, which they cannot read themselves (the catalogue stands above them).
    KelmRevision::setRecordReader([](const Kelm_FILE_VERSION* r) {
        return KelmRevision::Record{r->version, r->beta};
    });
    // The unzipper is owned by this object and deleted in the destructor.
    unzip = new KelmUnzip();

    // The progress widget starts with no steps and progress off. A run turns progress on once it
    // knows its total step count.
    if (mainForm.updateStatusWidget) {
        mainForm.updateStatusWidget->setNumSteps(0);
        mainForm.updateStatusWidget->setCurrentStep(0);
        mainForm.updateStatusWidget->progressEnabled = false;
    }

    for (const auto& pair : DeviceNameTable)
        deviceNames.insert(pair.first, QString::fromLatin1(pair.second));

    // Per-user settings hold the web-check dates and intervals read below.
    updateSettings =
        new QSettings(QSettings::UserScope, QStringLiteral("Velmarix"), QStringLiteral("Zurevid"));

    firmwareFolder =
        QDir::toNativeSeparators(QDir::cleanPath(AppPaths::dataFolder(QStringLiteral("KelmFirmware"))));
    // Creates the firmware folder and any missing parents, so the per-device file paths built
    // below point into an existing folder.
    QDir().mkpath(firmwareFolder);

    const QDate defaultDate(2006, 5, 19);
    webCheckDateKey = QStringLiteral("Last Kelm Firmware Web Check Date");
    const QDate firmwareDate = updateSettings->value(webCheckDateKey, defaultDate).toDate();
    updateSettings->setValue(QStringLiteral("Kelm Firmware Web Check Interval"), 0);
    // A check is due when the stored date is today or earlier (daysTo >= 0) or the stored value is
    // not a valid date. Only a date in the future postpones it. The interval setting is forced to
    // 0 on every start.
    firmwareCheckDue = firmwareDate.isValid() ? firmwareDate.daysTo(QDate::currentDate()) >= 0 : true;

    webCheckDone = false;
    firmwareCheckPending = false;
    downloadPending = false;
    uploadPending = false;
    utilityReply = nullptr;
    firmwareListReply = nullptr;
    downloadReply = nullptr;

    // The field is reused: after the constructor it holds the utility's key, not the firmware key.
    webCheckDateKey = QStringLiteral("Last QXU App Web Check Date");
    const QDate utilityDate = updateSettings->value(webCheckDateKey, defaultDate).toDate();
    updateSettings->setValue(QStringLiteral("QXU App Web Check Interval"), 0);
    qxuCheckDue = utilityDate.isValid() ? utilityDate.daysTo(QDate::currentDate()) >= 0 : true;

    updateState = StartOfUpdate;

    // One placeholder record per device name, so that every model has a catalogue list.
    for (const auto& pair : DeviceNameTable) {
        const QString name = QString::fromLatin1(pair.second);
        // The table names "kelm3" twice, under codes 0 and 1. This test keeps the first, so the
        // kelm3 file objects carry device code 0.
        if (localFirmware.contains(name))
            continue;
        auto* list = new QList<Kelm_FILE_VERSION*>();
        auto* record = new Kelm_FILE_VERSION();
        record->monitor = name;
        // Each file object gets the path folder/name + suffix and the table's device code. For
        // kelm4 that means ".../kelm4_app.s19" with code 3.
        const auto file = [&](const char* suffix) {
            return new KelmFirmware(
                QDir::toNativeSeparators(firmwareFolder + QLatin1Char('/') + name + QLatin1String(suffix)),
                static_cast<unsigned char>(pair.first));
        };
        record->loader_file = file("_loader.s19");
        record->loader_app_file = file("_loaderapp.s19");
        record->app_file = file("_app.s19");
        record->font_file = file("_font.s19");
        record->screen_file = file("_screen.s19");
        record->bundle_file = file("_bundle.bin");
        list->append(record);
        localFirmware.insert(name, list);
    }
    selectedVersion = GetLocalFirmwareVersion(3, false);

    // Device code 3 with variant 1 selects the 63-sector list starting at 0x04010000.
    // updateFirmware replaces it for each run's device.
    const SRecordEngine::EraseList erase = SRecordEngine::eraseSectorList(3, 1);
    eraseSectors = erase.sectors;
    eraseSectorCount = erase.count;

    // When no manager is passed, a manager parented to this widget serves as networkAccessManager.
    networkAccessManager = manager ? manager : new QNetworkAccessManager(this);
    webUpdate = new WebUpdate(statusBar, manager);
    firmwareInfo = new FirmwareInfoJSON(this, manager);
    // Download, upload and catalogue replies arrive as signals; no call here waits for them.
    connect(webUpdate, &WebUpdate::downloadReqDone, this, &KelmUpdate::downloadDone);
    connect(webUpdate, &WebUpdate::uploadReqDone, this, &KelmUpdate::uploadDone);
    connect(firmwareInfo, &FirmwareInfoJSON::firmwareInfoReqDone, this, &KelmUpdate::firmwareInfoDone);
    connect(firmwareInfo, &FirmwareInfoJSON::utilityInfoReqDone, this, &KelmUpdate::utilityInfoDone);

    modeSwitchTimer = new QTimer(this);
    // Single-shot: the watchdog fires once per start. Every state that waits for the monitor
    // restarts it explicitly, and armWatchdog restarts it as a fallback.
    modeSwitchTimer->setSingleShot(true);
    connect(modeSwitchTimer, &QTimer::timeout, this, &KelmUpdate::kelmModeSwitchTimeout);
}

KelmUpdate::~KelmUpdate()
{
    // The catalogue, its records and their file objects, and the objects without a Qt parent.
    QSet<KelmFirmware*> files;
    QSet<Kelm_FILE_VERSION*> records;
    // Records are gathered into a set before deletion, so a record that sits in several lists or
    // also among the retired ones is deleted once.
    for (QList<Kelm_FILE_VERSION*>* list : std::as_const(localFirmware)) {
        for (Kelm_FILE_VERSION* record : std::as_const(*list))
            records.insert(record);
        delete list;
    }
    for (Kelm_FILE_VERSION* record : std::as_const(retiredRecords))
        records.insert(record);
    // The image records the window bound to catalogue records (copies share them).
    QSet<Kelm5_IMAGE_INFO*> images;
    for (Kelm_FILE_VERSION* record : std::as_const(records)) {
        for (KelmFirmware* f : {record->loader_file, record->loader_app_file, record->app_file,
                                record->font_file, record->screen_file, record->bundle_file}) {
            // Collected as a set, so a file object shared by records is deleted only once by
            // qDeleteAll below.
            if (f)
                files.insert(f);
        }
        for (Kelm5_IMAGE_INFO* image : std::as_const(record->bundle_info.images))
            images.insert(image);
        delete record;
    }
    for (Kelm5_IMAGE_INFO* image : std::as_const(images)) {
        // Each image's data buffer is deleted before the image record that points to it.
        delete image->data;
        delete image;
    }
    qDeleteAll(files);
    delete unzip;
    delete updateSettings;
    delete webUpdate;
}

// --- Run start ---------------------------------------------------------------------------------------

void KelmUpdate::setSelectedDevice(KelmDevice* device)
{
    // Drops every connection from the previous device to this object, so its state reports no
    // longer reach a later run.
    if (selectedDevice)
        disconnect(selectedDevice, nullptr, this, nullptr);
    selectedDevice = device;
    if (device)
        connect(device, &KelmDevice::deviceUpdateStateChanged, this,
                &KelmUpdate::kelmFirmwareUpdateStatusChanged);
}

bool KelmUpdate::isKelm5Type(unsigned int deviceType)
{
    // The same code range that eraseSectorList answers with an empty list.
    return deviceType >= 7 && deviceType <= 23;
}

bool KelmUpdate::isKelm5(const KelmDevice* monitor) const
{
    return monitor && isKelm5Type(monitor->deviceType);
}

void KelmUpdate::updateFirmware(KelmGroup* deviceGroup, KelmDevice* device, Kelm_FILE_VERSION* version,
                                bool forceUpdate)
{
    group = deviceGroup;
    setUpdateState(StartOfUpdate);
    // Only the file name, without folder, is kept; completeRun sends it with the monitor's serial
    // number.
    updateFileName = version ? QFileInfo(version->name).fileName() : QString();
    updateAllImages = forceUpdate;

    setSelectedDevice(device);
    // The group's own selection follows the run even when device is null, and the function then
    // stops before touching any run data.
    if (group)
        group->selectedDevice = device;
    if (!device)
        return;

    // During a local binary update the record already chosen stays selected, and the passed
    // version is ignored.
    if (!localBinaryUpdate)
        selectedVersion = version;
    Kelm_FILE_VERSION* record = selectedVersion;

    sRecordBaseAddress = 0;
    // Flash size indices of 4 or more count as variant 0, the same rule eraseSectorList applies.
    // The value is also kept for the sector-start test in CheckFWVersionUpgrade.
    flashVariant = device->flashSizeIndex < 4 ? device->flashSizeIndex : 0;
    const SRecordEngine::EraseList erase = SRecordEngine::eraseSectorList(device->deviceType, flashVariant);
    eraseSectors = erase.sectors;
    eraseSectorCount = erase.count;

    // The run follows the group it was given: a later group replaces the earlier one's reports.
    if (group && connectedGroup != group) {
        if (connectedGroup)
            disconnect(connectedGroup, &KelmGroup::kelmDeviceStateChanged, this,
                       &KelmUpdate::kelmStatusUpdate);
        // Only the run's current group reports to kelmStatusUpdate. Connecting only on a change
        // avoids a duplicate connection, which would deliver each report twice.
        connect(group, &KelmGroup::kelmDeviceStateChanged, this, &KelmUpdate::kelmStatusUpdate);
        connectedGroup = group;
    }

    const QString p = device->deviceName;
    const QString confirmation =
        tw("<h4>This will update the ") + p +
        tw(" firmware to the latest version.</h4><h4><p></p><h4>Click OK or press 'Y' on your keyboard to "
           "start the "
           "update.<br>Click Back or press 'N' on your keyboard to cancel.</h4>") +
        tw("<p></p><h4>Please wait for update to complete.  <p></p>Do not connect or disconnect the ") + p +
        tw(" or any other USB devices during the update.</h4>");

    QString summary;
    if (isKelm5(device)) {
        if (record && record->bundle_file) {
            UPD_DEBUG() << "selectedFileVers" << record->bundle_file->name() << "path"
                        << record->bundle_file->info().absoluteFilePath();
        }
        // The bundle summary is built only when the bundle is in memory and at least as long as
        // the device's bundle info. A shorter file leaves the summary empty apart from the
        // description.
        if (record && record->bundle_file && record->bundle_file->inMemory() &&
            quint32(record->bundle_file->memoryData().size()) >= device->bundleInfoSize) {
            QString lines;
            for (Kelm5_IMAGE_INFO* image : std::as_const(record->bundle_info.images)) {
                // The version the device holds for the same image type. When the device has no
                // bundle, or no image of that type, the device column stays empty.
                Kelm5_IMAGE_INFO* own =
                    device->bundleInfo ? getImageOfType(image->type, device->bundleInfo.get()) : nullptr;
                UPD_DEBUG() << image->version << image->version / 1000.0;
                // Versions are stored in thousandths: an image version of 2003 shows as "2.003".
                lines += QStringLiteral("%1 File Version %2 (Device Version %3)<br>")
                             .arg(image->fileName, QString::asprintf("%.3f", image->version / 1000.0),
                                  own ? QString::asprintf("%.3f", own->version / 1000.0) : QString());
            }
            UPD_DEBUG() << " Image versions:" << lines;
            const unsigned int deviceBundleVersion = device->bundleInfo ? device->bundleInfo->version : 0;
            summary =
                tw("<html><body><h2>%1 firmware that will be installed:</h2><h4>Bundle Version %02 (Device "
                   "Version %3)<br>%04</h4><br>")
                    .arg(p, QString::asprintf("%.3f", record->bundle_info.version / 1000.0),
                         QString::asprintf("%.3f", deviceBundleVersion / 1000.0), lines);
        }
    } else if (record) {
        summary = tw("<html><body><h2>%1 firmware that will be installed:</h2><h4>Application Version "
                     "%02<br>Loader "
                     "Version %03</h4><br>")
                      .arg(p, versionText(record->version), versionText(record->loader_version));
    }
    // The catalogue description is appended for both monitor families; the closing tags follow
    // even when no summary was built.
    if (record)
        summary += record->description;
    summary += QStringLiteral("</body></html>");
    UPD_DEBUG() << summary;

    if (mainForm.updateKelmStatusTextLabel) {
        // The full summary goes into the tooltip, while the visible text asks the user to confirm.
        mainForm.updateKelmStatusTextLabel->setToolTip(summary);
        mainForm.updateKelmStatusTextLabel->setText(confirmation);
    }
    if (mainForm.kelmInformationLabel) {
        mainForm.kelmInformationLabel->setText(
            tw("Kelm Firmware Version: ") + device->firmwareVersion.mid(12, 3) + tw(" Build ") +
            QString::number(device->firmwareMinor) + tw("\nHardware Version: ") +
            device->hardwareVersion.mid(12, 3) + tw("\nSerial #: ") + device->serialNumber);
    }
}

Kelm5_IMAGE_INFO* KelmUpdate::getImageOfType(unsigned int type, Kelm5_BUNDLE_INFO* info)
{
    // A null bundle gives null instead of a search.
    return info ? Kelm5Engine::getImageOfType(*info, type) : nullptr;
}

bool KelmUpdate::sRecordFilesFound(Kelm_FILE_VERSION* version)
{
    if (!version)
        return false;
    for (KelmFirmware* f : {version->app_file, version->font_file, version->screen_file,
                            version->loader_app_file, version->loader_file}) {
        // All five S-record files must exist with non-empty data. The bundle file is not needed
        // for the older monitors.
        if (!f || f->memoryData().isEmpty())
            return false;
    }
    return true;
}

// --- Pre-checks and start ------------------------------------------------------------------------

bool KelmUpdate::askQuestion(const QString& question)
{
    // Reprogramming is destructive: No is the default and Escape means No.
    MessageRequest request;
    request.icon = QMessageBox::Question;
    request.title = appTitle();
    request.text = QStringLiteral("<html><body>") + question + QStringLiteral("<br></body></html>");
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::No;
    request.escapeButton = QMessageBox::No;
    // True only for Yes; closing the box with Escape counts as No.
    return Prompt::instance().message(mainForm.centralwidget, request).button == QMessageBox::Yes;
}

bool KelmUpdate::updateKelm3Command(bool convertMonitor)
{
    // From here on every refusal but the card test ends the run with one done report.
    runActive = true;
    // Every refusal below returns through this lambda, so cancelPressed resets the state and
    // finishRun emits the single failed done report.
    const auto end = [this]() {
        cancelPressed();
        return false;
    };

    KelmDevice* device = selectedDevice;
    if (!group || group->monitors.isEmpty() || !device) {
        Prompt::information(mainForm.centralwidget, appTitle(),
                            tw("<html><body>Unable to update.  No connection to Kelm.</body></html>"));
        return end();
    }

    if (device->isCardInserted()) {
        Prompt::information(
            mainForm.centralwidget, appTitle(),
            isKelm5(device)
                ? tw("<html><body>Please remove your USB Flash Drive before updating Kelm.</body></html>")
                : tw("<html><body>Please remove your Quillet before updating Kelm.</body></html>"));
        // Clears the run flag without cancelPressed, so no kelmUpdateDone is emitted and the user
        // can remove the card and retry.
        runActive = false;
        return false;
    }

    setUpdateState(StartOfUpdate);
    stepStatus("<h3>Checking firmware versions and validating files.</h3>  \n <h2>Please wait...</h2>");

    Kelm_FILE_VERSION* record = selectedVersion;
    const bool inLoader = device->runState == KelmDevice::RunStateLoader ||
                          device->runState == KelmDevice::RunStateLoaderUpdate;
    // Shows the translated text in a critical box; the log line is written only when one is given.
    const auto error = [this](const char* text, const char* log) {
        Prompt::critical(mainForm.centralwidget, tu("Firmware Update"), tw(text));
        if (log) {
            UPD_DEBUG() << log;
        }
    };

    // The newer monitors are checked in this order: record and bundle file, bundle in memory,
    // bundle size, image files, and the bundle read from the monitor. The first failure ends the
    // run.
    if (isKelm5(device)) {
        if (!record || !record->bundle_file) {
            error("Unable to locate Bundle File.", "Unable to locate bundle file");
            return end();
        }
        if (!record->bundle_file->inMemory()) {
            error("Unable to open Bundle File.", "Unable to open bundle file");
            return end();
        }
        if (quint32(record->bundle_file->memoryData().size()) < device->bundleInfoSize) {
            error("Bundle file is corrupted.", "Bundle file is corrupted");
            return end();
        }
        if (!validateAndLoadBinaryFiles(&record->bundle_info)) {
            error("One or more of the firmware files are missing or invalid.", nullptr);
            return end();
        }
        Kelm5_BUNDLE_INFO* own = device->bundleInfo.get();
        if (!own) {
            // The window reads the monitor's bundle when the monitor reports; without it nothing
            // tells which images the monitor holds or whether the file would be a downgrade.
            error("Unable to read the firmware versions from your Kelm.  Disconnect the Kelm, connect "
                  "it again and retry the update.",
                  "The monitor's bundle has not been read");
            return end();
        }
        // When converting a monitor, running a local binary update, or when the monitor already
        // sits in its loader, every image is forced. The check's result is not asked, so no
        // question is put to the user.
        if (convertMonitor || localBinaryUpdate || inLoader) {
            updateAllImages = true;
            CheckKelm5FWVersionUpgrade(&record->bundle_info, own);
        } else if (!CheckKelm5FWVersionUpgrade(&record->bundle_info, own)) {
            // Renders the monitor's version as digits and build. The question's ".arg" calls fill
            // markers lowest number first, so the device name fills both %01 places of the
            // downgrade text.
            const unsigned int ownDigits = own ? own->versionDigits : 0;
            const unsigned int ownBuild = own ? own->build : 0;
            // Equal bundle versions ask about reprogramming the same firmware; any other failed
            // check is treated as a downgrade.
            const bool same = own && own->version == record->bundle_info.version;
            const QString question =
                same ? tw("Your %01 is currently running firmware version %02.%03<br>This utility will "
                          "install version "
                          "%04.%5<br><br>Are you sure you want to reprogram the same version of firmware?")
                     : tw("Your %01 is currently running firmware version %02.%03<br>This utility will "
                          "install version "
                          "%04.%05<br><br>Are you sure you want to downgrade your %01 firmware?");
            const QString text = question.arg(device->deviceName)
                                     .arg(ownDigits)
                                     .arg(ownBuild)
                                     .arg(record->bundle_info.versionDigits)
                                     .arg(record->bundle_info.build);
            if (!askQuestion(text))
                return end();
            // After a Yes every image is forced, and the check is repeated with that flag set.
            updateAllImages = true;
            CheckKelm5FWVersionUpgrade(&record->bundle_info, own);
        }
    } else {
        if (!sRecordFilesFound(record)) {
            error("Unable to locate S Record Files.", "Unable to locate S record files");
            return end();
        }
        float fileVersion = 0;
        float deviceVersion = 0;
        // True when the application file is newer than the monitor, or when every image is forced.
        // The tooltip then shows the file's version only.
        if (CheckFWVersionUpgrade(record->app_file, fileVersion, deviceVersion, 0, 0, true)) {
            if (mainForm.updateKelmStatusTextLabel) {
                mainForm.updateKelmStatusTextLabel->setToolTip(
                    tw("<html><body><h2>%1 firmware that will be installed:</h2><h4>Application Version "
                       "%02<br></h4><br>")
                        .arg(device->deviceName, versionText(fileVersion)) +
                    QStringLiteral("</body></html>"));
            }
        } else {
            // A file error (bad S-record, base address, image load, start address or header) is
            // shown with the file name and ends the run.
            if (errorCode != 0) {
                displayErrorMsg(record->app_file->name());
                return end();
            }
            // A device version of 0 means the monitor's version was not read, because no monitor
            // was listed in the group.
            if (deviceVersion == 0) {
                Prompt::information(
                    mainForm.centralwidget, appTitle(),
                    tw("<html><body>Unable to read version information from your Kelm.</body></html>"));
                UPD_DEBUG() << "Unable to read version information from the Kelm";
                return end();
            }
            if (!convertMonitor) {
                const QString values[] = {device->deviceName, versionText(deviceVersion),
                                          versionText(fileVersion)};
                // Both versions are compared in thousandths, so 2.003 against 2.003 asks about
                // reprogramming even if the floats differ in their last bits. Any other failed
                // check asks about a downgrade, unless the monitor already runs its loader.
                if (SRecordEngine::versionThousandths(fileVersion) ==
                    SRecordEngine::versionThousandths(deviceVersion)) {
                    if (!askQuestion(
                            tw("Your %01 is currently running firmware version %02.<br>This utility will "
                               "install version %03.<br><br>Are you sure you want to reprogram the same "
                               "version of firmware?")
                                .arg(values[0], values[1], values[2])))
                        return end();
                } else if (!inLoader) {
                    if (!askQuestion(
                            tw("Your %01 is currently running firmware version %02.<br>This utility will "
                               "install version %03.<br><br>Are you sure you want to downgrade your %01 "
                               "firmware?")
                                .arg(values[0], values[1], values[2])))
                        return end();
                }
            }
        }
    }

    // Start stage.
    if (!group || group->monitors.isEmpty() || !device->communicating) {
        Prompt::information(mainForm.centralwidget, appTitle(),
                            tw("<html><body>Unable to update.  Lost connection to Kelm.</body></html>"));
        UPD_DEBUG() << "Lost connection to Kelm";
        cancelPressed();
        return true;
    }

    bool ok = false;
    // The serial number must parse as a non-zero decimal number. A text that does not parse is
    // shown as serial 0.
    const unsigned int serial = device->serialNumber.toUInt(&ok, 10);
    if (!ok || serial == 0) {
        const QString first = QStringLiteral("Invalid Serial Number %1").arg(ok ? serial : 0u);
        // The warning carries a mail link whose subject and body name the invalid serial error.
        const QString link = QStringLiteral("<A HREF=\"mailto:") + supportMailAddress +
                             QStringLiteral("?subject=Invalid Serial Number Error&body=Error Message:") +
                             first + QStringLiteral("\">Velmarix</A>");
        Prompt::warning(mainForm.centralwidget, appTitle(),
                        first + tw("<html><body><br>Unable to update.") + tw("<br>Please contact ") + link +
                            tw(" for support.</body></html>"));
        UPD_DEBUG() << "Invalid serial number";
        cancelPressed();
        return true;
    }

    if (device->runState == KelmDevice::RunStateLoader ||
        device->runState == KelmDevice::RunStateLoaderUpdate) {
        // The monitor already runs the program the run needs: its arrival is simulated.
        setUpdateState(device->runState == KelmDevice::RunStateLoader ? ToLoader : ToLoaderUpdate);
        // Asks Durations for the wait under the LoaderArrivalWait name, with LoaderArrivalMs as
        // the default. simulateConnectionEvent then feeds an online report through the normal
        // report path.
        QTimer::singleShot(Durations::get(QString::fromLatin1(LoaderArrivalWait), LoaderArrivalMs), this,
                           &KelmUpdate::simulateConnectionEvent);
        return true;
    }

    stepStatus("<h3>Starting the Loader.</h3>  \n <h2>Please wait...</h2>");
    // Marks the monitor busy only for the length of the blocking startLoader call, as every mode
    // switch in this class does.
    device->operationInProgress = true;
    const bool started = device->startLoader();
    device->operationInProgress = false;
    if (!started) {
        Prompt::critical(mainForm.centralwidget, tu("Firmware Update"), tw("Failed to start the loader."));
        UPD_DEBUG() << "Failed to start the loader";
        // The run ends here like every other failure, so the window leaves its update page.
        cancelPressed();
        return true;
    }
    setUpdateState(ToLoader);
    UPD_DEBUG() << "Resetting the Mode Switch Timer to 90 secs";
    // From here on the run waits for the monitor to report from its loader. Without that report
    // the watchdog ends the run.
    startModeSwitchTimer(ModeSwitchWait, ModeSwitchMs);
    return true;
}

void KelmUpdate::simulateConnectionEvent()
{
    // An online report with the device's own unit id and no error. The busy guard and monitor
    // checks apply to it as to a real report.
    if (selectedDevice)
        kelmStatusUpdate(selectedDevice->unitId, true, 0);
}

// --- State machine -----------------------------------------------------------------------------------

KelmDevice* KelmUpdate::monitorForUnit(UINT16_T unit) const
{
    // Without a group, or for the no-unit id, there is no monitor; otherwise the first monitor
    // with the unit id is returned.
    if (!group || unit == KelmDevice::kNoUnit)
        return nullptr;
    for (KelmDevice* monitor : std::as_const(group->monitors)) {
        if (monitor && monitor->unitId == unit)
            return monitor;
    }
    return nullptr;
}

void KelmUpdate::setUpdateState(UINT8_T state)
{
    updateState = state;
    // Mirrors every state change into the group, so the group always holds the run's current step.
    if (group)
        group->firmwareUpdateStep = state;
}

void KelmUpdate::finishRun(bool success)
{
    // runActive is set by updateKelm3Command and cleared here. A second end of the same run, for
    // example a timeout after cancel, only logs and never emits a second done report.
    if (!runActive) {
        UPD_DEBUG() << "KelmUpdate: end of a run already reported, success =" << success;
        return;
    }
    runActive = false;
    emit kelmUpdateDone(success);
}

void KelmUpdate::stepStatus(const char* text)
{
    // Translated in the "KelmUpdater" context, which differs from both tw and tu.
    if (mainForm.updateKelmStatusTextLabel)
        mainForm.updateKelmStatusTextLabel->setText(QCoreApplication::translate("KelmUpdater", text));
}

void KelmUpdate::startModeSwitchTimer(const char* name, int defaultMs)
{
    // QTimer::start restarts a running timer, so each call replaces any earlier deadline with the
    // named duration.
    modeSwitchTimer->start(Durations::get(QString::fromLatin1(name), defaultMs));
}

void KelmUpdate::armWatchdog()
{
    // A run that waits for the monitor always has a guard, so that no report that never comes
    // can hold the update page.
    if (updateState == StartOfUpdate || !runActive || modeSwitchTimer->isActive())
        return;
    if (updateState == ToApplication && isKelm5(selectedDevice))
        startModeSwitchTimer(SelfProgrammingWait, SelfProgrammingMs);
    else
        startModeSwitchTimer(ModeSwitchWait, ModeSwitchMs);
}

void KelmUpdate::setInformationText(UINT8_T state)
{
    if (!mainForm.kelmInformationLabel || !selectedDevice)
        return;
    const KelmDevice* d = selectedDevice;
    QString text;
    // Only the old loader's line shows the build number; the new loader and the application show
    // the version only.
    if (state == ToLoader) {
        text = tw("Loader Firmware Version: ") + d->firmwareVersion.mid(12, 3) + tw(" Build ") +
               QString::number(d->firmwareMinor);
    } else if (state == ToNewLoader) {
        text = tw("Loader Firmware Version: ") + d->firmwareVersion.mid(12, 3);
    } else {
        text = tw("Application Firmware Version: ") + d->firmwareVersion.mid(12, 3);
    }
    text += tw("\nHardware Version: ") + d->hardwareVersion.mid(12, 3) + tw("\nSerial #: ") + d->serialNumber;
    mainForm.kelmInformationLabel->setText(text);
}

void KelmUpdate::loadRemainingFiles()
{
    if (!selectedVersion)
        return;
    for (KelmFirmware* f :
         {selectedVersion->screen_file, selectedVersion->font_file, selectedVersion->app_file}) {
        // Loads each image that is not yet loaded, with header offset 0. Results are not checked
        // here, but each call resets errorCode and leaves the last file's code behind.
        if (f && !f->imageLoaded())
            CheckFWVersionUpgrade(f, 0, 0, true);
    }
}

void KelmUpdate::completeRun(KelmDevice* monitor)
{
    // Resets the state, drops the pending switch and stops the watchdog before the success report,
    // so no later timeout or report acts on the finished run.
    stepStatus("<h3>Update Complete!</h3>");
    setUpdateState(StartOfUpdate);
    switchRequested = false;
    modeSwitchTimer->stop();
    if (webUpdate)
        webUpdate->sendFirmwareUpdateInfo(updateFileName, monitor ? monitor->serialNumber : QString());
    finishRun(true);
}

void KelmUpdate::kelmStatusUpdate(UINT16_T unit, bool online, UINT16_T lastError)
{
    Q_UNUSED(lastError);
    KelmDevice* monitor = monitorForUnit(unit);
    QString entry = QStringLiteral("--> ****KelmUpdate::kelmStatusUpdate. unitArray size = %1")
                        .arg(group ? group->monitors.size() : 0);
    if (monitor)
        entry += QStringLiteral(" state = %1").arg(monitor->runState);
    entry += QStringLiteral(" unitNumber = %1 ****").arg(unit);
    UPD_DEBUG() << entry;
    // Reports that arrive while runTransition runs (its dialogs and monitor calls process events)
    // are dropped, not queued. The monitor's next report carries the run on.
    if (statusUpdateBusy) {
        UPD_DEBUG() << "--> ****KelmUpdate::kelmStatusUpdate - REENTRANT PROTECT****";
        return;
    }
    // A monitor that left the bus has given up its unit id by the time its offline report
    // arrives: the run's monitor, detached, is the one that went.
    if (!monitor && !online && selectedDevice && selectedDevice->unitId == KelmDevice::kNoUnit)
        monitor = selectedDevice;
    if (!monitor) {
        UPD_DEBUG() << "--> ****KelmUpdate::kelmStatusUpdate ERROR****";
        return;
    }
    // During a run only the selected monitor's reports count. At StartOfUpdate any monitor passes,
    // and runTransition then only logs.
    if (updateState != StartOfUpdate && selectedDevice && monitor != selectedDevice) {
        UPD_DEBUG() << "--> ****KelmUpdate::kelmStatusUpdate - report of another monitor ignored****";
        return;
    }
    // Set before any work, so the process-wide guard covers the dialogs and event processing
    // inside runTransition.
    statusUpdateBusy = true;
    if (!online) {
        // An offline report only clears the pending switch and leaves the watchdog running. If the
        // monitor returns in the wrong state, the run is then cancelled instead of waited out.
        switchRequested = false;
        UPD_DEBUG() << "--> ****KelmUpdate::kelmStatusUpdate - OFFLINE ****";
    } else {
        UPD_DEBUG() << "--> ****KelmUpdate::kelmStatusUpdate - ONLINE ****";
        UPD_DEBUG() << "Kelm Online";
        UPD_DEBUG() << "Stopping the Mode Switch Timer";
        // Stops the watchdog before the transition, which may start its own. armWatchdog then
        // starts one only when a still-active run has none.
        modeSwitchTimer->stop();
        runTransition(monitor, unit);
        armWatchdog();
    }
    statusUpdateBusy = false;
}

void KelmUpdate::runTransition(KelmDevice* monitor, UINT16_T unit)
{
    const UINT8_T run = monitor->runState;
    const bool kelm5 = isKelm5(monitor);
    const auto warn = [this](const QString& text) {
        Prompt::warning(mainForm.centralwidget, tu("Firmware Update"), text);
    };
    // switchRequested is set before the switch, so reports still sent in the old state while the
    // monitor restarts are waited out instead of cancelling the run.
    const auto switchMode = [this, monitor](bool toApp) {
        switchRequested = true;
        monitor->operationInProgress = true;
        const bool ok = toApp ? monitor->startApp() : monitor->startLoader();
        monitor->operationInProgress = false;
        return ok;
    };
    UpdateWidget* widget = mainForm.updateStatusWidget;

    switch (updateState) {
    case ToLoader: {
        // The run can only continue from the loader; any other state is reported with its number
        // and ends the run.
        if (run != KelmDevice::RunStateLoader) {
            warn(tu("<html><body>Kelm in wrong state (%1). \nShould be running the Loader "
                    "Application.</body></html>")
                     .arg(run));
            UPD_DEBUG() << "Kelm in wrong state. Should be in the loader";
            cancelPressed();
            return;
        }
        UPD_DEBUG() << "***** TRANSITION TO LOADER *****";
        UPD_DEBUG() << "Transition TO Loader";
        setInformationText(ToLoader);
        stepStatus("<h3>Checking Loader Version.</h3>  \n <h2>Please wait...</h2>");

        KelmFirmware* loader = selectedVersion ? selectedVersion->loader_file : nullptr;
        errorCode = 0;
        float fileVersion = 0;
        float deviceVersion = 0;
        // Only the older monitors compare the loader file. It is read with the loader's own header
        // offset and count-from address, and a newer loader first takes the loader update route.
        const bool newerLoader =
            !kelm5 && loader &&
            CheckFWVersionUpgrade(loader, fileVersion, deviceVersion, loader->loaderHeaderOffset(),
                                  loader->countFromAddress(), true);
        if (newerLoader) {
            loadRemainingFiles();
            const unsigned int perBlock = SRecordEngine::wordsPerBlock(monitor->maxReportSize);
            if (widget && perBlock > 0) {
                const auto blocks = [perBlock](KelmFirmware* f) {
                    return f ? SRecordEngine::imageWords(f->lowestAddress(), f->highestAddress()) / perBlock
                             : 0u;
                };
                // Counts each erase and each write block twice. With 63 sectors and 10, 1000, 200
                // and 100 blocks for loader app, application, screens and fonts, the total is 2 *
                // 1373 = 2746 steps.
                totalSteps =
                    UINT16_T(2 * (eraseSectorCount + blocks(selectedVersion->loader_app_file) +
                                  blocks(selectedVersion->app_file) + blocks(selectedVersion->screen_file) +
                                  blocks(selectedVersion->font_file)));
                widget->setNumSteps(totalSteps);
                widget->setCurrentStep(0);
                widget->progressEnabled = true;
            }
            // Lets pending events, such as the progress widget's repaint, run for at most 100 ms
            // before the blocking programming starts.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            stepStatus("<h3>Updating the Loader.</h3>  \n <h2>Please wait...</h2>");
            if (!programUpdateApp(unit)) {
                warn(tu("<html><body>Error programming the Loader Update Application.</body></html>"));
                UPD_DEBUG() << "Error programming the loader update application";
                cancelPressed();
                return;
            }
            stepStatus("<h3>Starting the Loader Update Application.</h3>  \n <h2>Please wait...</h2>");
            // Starts the program just written, the loader update application, and waits up to the
            // mode-switch time for its report in ToLoaderUpdate.
            switchMode(true);
            setUpdateState(ToLoaderUpdate);
            UPD_DEBUG() << "Resetting the Mode Switch Timer to 90 secs";
            startModeSwitchTimer(ModeSwitchWait, ModeSwitchMs);
            return;
        }
        // The loader was not newer. A load error is shown and ends the run; no error means the
        // loader stays as it is.
        if (errorCode != 0) {
            displayErrorMsg(loader ? loader->name() : QString());
            cancelPressed();
            return;
        }
        loadRemainingFiles();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        bool programmed = false;
        if (kelm5) {
            if (widget)
                widget->setCurrentStep(0);
            programmed = programKelm5App(unit);
        } else {
            const unsigned int perBlock = SRecordEngine::wordsPerBlock(monitor->maxReportSize);
            if (widget && perBlock > 0 && selectedVersion) {
                const auto blocks = [perBlock](KelmFirmware* f) {
                    return f ? SRecordEngine::imageWords(f->lowestAddress(), f->highestAddress()) / perBlock
                             : 0u;
                };
                // Here erases count once and write blocks twice: with 63 sectors and 1000, 200 and
                // 100 blocks, the total is 63 + 2 * 1300 = 2663 steps.
                totalSteps = UINT16_T(eraseSectorCount + 2 * (blocks(selectedVersion->app_file) +
                                                              blocks(selectedVersion->screen_file) +
                                                              blocks(selectedVersion->font_file)));
                widget->setNumSteps(totalSteps);
                widget->setCurrentStep(0);
                widget->progressEnabled = true;
            }
            programmed = programApp(unit);
        }
        // A local binary update applies to one programming only, successful or not.
        localBinaryUpdate = false;
        if (!programmed) {
            // A programming the user cancelled ends the run without a warning box.
            if (monitor->cancelRequested) {
                UPD_DEBUG() << "User aborted programming the Kelm application";
            } else {
                warn(tu("<html><body>Error programming the Kelm Application.</body></html>"));
                UPD_DEBUG() << "Error programming the Kelm application";
            }
            cancelPressed();
            return;
        }
        if (kelm5) {
            stepStatus("<h3>Initiating Kelm Firmware Update.</h3>  \n <h2>Please wait...</h2>");
            UPD_DEBUG() << "Resetting the Mode Switch Timer to 2 minutes";
            // The newer monitor now updates itself: the state moves to ToApplication under the
            // longer self-programming wait. With direct programming it is switched to its
            // application, otherwise to its loader.
            setUpdateState(ToApplication);
            startModeSwitchTimer(SelfProgrammingWait, SelfProgrammingMs);
            const bool direct = selectedVersion && selectedVersion->bundle_info.directProgramming;
            switchMode(direct);
            return;
        }
        // The older monitors are done once the files are written: the switch to the application is
        // requested and the run completes without waiting for its report.
        switchMode(true);
        completeRun(monitor);
        return;
    }
    case ToLoaderUpdate: {
        if (run != KelmDevice::RunStateLoaderUpdate) {
            // While the requested switch is pending, a report in the old state means the switch
            // has not happened yet, so the run waits.
            if (switchRequested)
                return;
            warn(tu("<html><body>Kelm in wrong state (%1). \nShould be running the Loader Update "
                    "Application.</body></html>")
                     .arg(run));
            UPD_DEBUG() << "Kelm in wrong state. Should be running the loader update application";
            cancelPressed();
            return;
        }
        UPD_DEBUG() << "***** TRANSITION TO LOADER UPDATE *****";
        UPD_DEBUG() << "Transition to loader update";
        stepStatus("<h3>Programming the new Loader.</h3>  \n <h2>Please wait...</h2>");
        // A failed loader programming keeps the state, so the monitor's next report tries again.
        if (!programLoader(unit)) {
            // Retried at the monitor's next report; the watchdog ends the run when none comes.
            warn(tu("<html><body>Error Programming the new Loader. Click Ok or press the Enter key.<br>If it "
                    "continues "
                    "to fail, unplug all USB devices from your computer<br> and try again.</body></html>"));
            UPD_DEBUG() << "Error programming the new loader";
            return;
        }
        stepStatus("<h3>Starting the new Loader.</h3>  \n <h2>Please wait...</h2>");
        monitor->operationInProgress = true;
        const bool started = monitor->startLoader();
        monitor->operationInProgress = false;
        // A failed start keeps ToLoaderUpdate, so the next report tries programming and starting
        // the loader again.
        if (!started) {
            warn(tu("<html><body>Error starting the new Loader.  Click Ok or press the Enter key to "
                    "retry.<br>If it "
                    "continues to fail, unplug all USB devices from your computer<br> and try "
                    "again.</body></html>"));
            UPD_DEBUG() << "Error starting the new loader";
            return;
        }
        // The new loader was started, so its report is expected in ToNewLoader. Until it comes,
        // reports in the old state are waited out.
        switchRequested = true;
        UPD_DEBUG() << "Resetting the Mode Switch Timer to 90 secs";
        setUpdateState(ToNewLoader);
        startModeSwitchTimer(ModeSwitchWait, ModeSwitchMs);
        return;
    }
    case ToNewLoader: {
        if (run != KelmDevice::RunStateLoader) {
            if (switchRequested)
                return;
            warn(tu("<html><body>Kelm in wrong state (%1). \nShould be running the Loader "
                    "Application.</body></html>")
                     .arg(run));
            UPD_DEBUG() << "Kelm in wrong state. Should be running the loader application";
            cancelPressed();
            return;
        }
        UPD_DEBUG() << "***** TRANSITION TO NEW LOADER *****";
        UPD_DEBUG() << "Transition to new loader";
        setInformationText(ToNewLoader);
        stepStatus("<h3>Programming the Application.</h3>  \n <h2>Please wait...</h2>");
        // Under the new loader the application files are programmed as in a plain run, then the
        // application is started and the run completes.
        if (!programApp(unit)) {
            warn(tu("<html><body>Error Programming the Application.</body></html>"));
            cancelPressed();
            return;
        }
        switchMode(true);
        completeRun(monitor);
        return;
    }
    case ToApplication: {
        const bool direct = selectedVersion && selectedVersion->bundle_info.directProgramming;
        if (run == KelmDevice::RunStateApplication) {
            // A newer monitor updated through its loader must report its bundle as current once
            // back in its application. While its updateType is not 0, the run waits for a later
            // report.
            if (kelm5 && !direct && !(monitor->bundleInfo && monitor->bundleInfo->bundleCurrent)) {
                if (monitor->updateType != 0)
                    return;
                warn(tu(
                    "<html><body>One or more of the Kelm firmware files did not get updated.</body></html>"));
                UPD_DEBUG() << "Kelm not in the correct state.  One or more of the firmware files did not "
                               "get updated";
                cancelPressed();
                return;
            }
            UPD_DEBUG() << "***** TRANSITION TO APPLICATION *****";
            UPD_DEBUG() << "Transition to application";
            setInformationText(ToApplication);
            completeRun(monitor);
            return;
        }
        // A newer monitor seen in its loader or loader update program is still updating. Each such
        // report shows which part is being updated and restarts the self-programming wait; with
        // direct programming, the run waits silently.
        if (kelm5 && (run == KelmDevice::RunStateLoader || run == KelmDevice::RunStateLoaderUpdate)) {
            if (direct)
                return;
            stepStatus(run == KelmDevice::RunStateLoader
                           ? "<h3>Kelm is updating the firmware.  \nPlease wait...</h3>"
                           : "<h3>Kelm is updating the loader.  \nPlease wait...</h3>");
            UPD_DEBUG() << "Resetting the Mode Switch Timer to 2 minutes";
            startModeSwitchTimer(SelfProgrammingWait, SelfProgrammingMs);
            return;
        }
        // Any other state is waited out while a switch is pending; otherwise it ends the run.
        if (switchRequested)
            return;
        warn(tu("<html><body>Kelm in wrong state (%1). \nShould be running the Kelm "
                "Application.</body></html>")
                 .arg(run));
        UPD_DEBUG() << "Kelm in wrong state. Should be running the application";
        cancelPressed();
        return;
    }
    default:
        // At StartOfUpdate no run step waits for a report, so a report is only logged.
        UPD_DEBUG() << "***** TRANSITION TO StartOfUpdate *****";
        UPD_DEBUG() << "Transition TO StartOfUpdate";
        return;
    }
}

void KelmUpdate::cancelPressed()
{
    UPD_DEBUG() << "KelmUpdate::cancelPressed";
    setUpdateState(StartOfUpdate);
    localBinaryUpdate = false;
    // Clears the monitor's cancel request, so the next run does not start as cancelled.
    if (selectedDevice)
        selectedDevice->cancelRequested = false;
    // A cancelled run leaves no guard behind that could time out later.
    modeSwitchTimer->stop();
    // Clears the pending switch, so a later report is not taken as the end of a switch of this
    // run.
    switchRequested = false;
    finishRun(false);
}

void KelmUpdate::kelmModeSwitchTimeout()
{
    // A timeout can fire only after the timer was started in an active run. Once the run is over,
    // it is ignored.
    if (!runActive) {
        UPD_DEBUG() << "Mode switch time-out after the end of the run ignored";
        return;
    }
    UPD_DEBUG() << "Error - Timed Out Waiting For Kelm Mode Switch";
    Prompt::warning(
        mainForm.centralwidget, tu("Firmware Update"),
        tu("Time out error.  Please try again, and if the problem persists contact Velmarix for support."));
    cancelPressed();
    // The error signal follows the failed done report that cancelPressed emitted.
    emit modeSwitchError();
}

void KelmUpdate::updateOverallProgress(int progress)
{
    Q_UNUSED(progress);
}

// --- S-record programming ------------------------------------------------------------------------

bool KelmUpdate::CheckFWVersionUpgrade(KelmFirmware* file, unsigned int headerOffset, unsigned int countFrom,
                                       bool full)
{
    // For callers that need only the result and errorCode, not the two versions.
    float fileVersion = 0;
    float deviceVersion = 0;
    return CheckFWVersionUpgrade(file, fileVersion, deviceVersion, headerOffset, countFrom, full);
}

bool KelmUpdate::CheckFWVersionUpgrade(KelmFirmware* file, float& fileVersion, float& deviceVersion,
                                       unsigned int headerOffset, unsigned int countFrom, bool full)
{
    // Both versions start at 0 and errorCode is cleared, so every early return leaves them in a
    // known state. A null file returns false with no error.
    errorCode = 0;
    fileVersion = 0;
    deviceVersion = 0;
    if (!file)
        return false;
    qDebug() << file->name();
    // Files of the newer monitors are never compared here: false, with errorCode still 0.
    if (selectedDevice && isKelm5(selectedDevice))
        return false;
    if (file->name().contains(QLatin1String("kelm5")))
        return false;
    if (!file->isValidSRecordFile()) {
        errorCode = file->errorCode();
        return false;
    }
    // The base address is kept in sRecordBaseAddress for later runs of this function and is also
    // used as the image base below.
    errorCode = file->getBaseAddress(&sRecordBaseAddress);
    if (errorCode != 0)
        return false;
    const quint32 base = sRecordBaseAddress;
    errorCode = file->loadImage(nullptr, base, file->imageSize(), headerOffset, countFrom, full);
    if (errorCode != 0)
        return false;

    const SRecordEngine::SectorTable table = SRecordEngine::tableFor(base, file->externalMemoryBase());
    // The lowest loaded address must be a sector start of the table the base selects. With base
    // and lowest at 0x04010000, that is a LowNor start (when the external base lies higher).
    if (!SRecordEngine::isSectorStart(table, file->lowestAddress(), flashVariant)) {
        errorCode = InvalidStartAddress;
        return false;
    }

    QString header;
    // In that example, with header offset 0, the header text starts at image offset 0 + 0x26 =
    // 0x26. For a controller image the offset is 0x28.
    const qint64 offset =
        qint64(file->lowestAddress()) + headerOffset - base + SRecordEngine::headerTextOffset(table);
    if (!SRecordEngine::headerText(file->image(), offset, &header)) {
        // A header text that runs off the image (or has no end) is a broken file.
        errorCode = KelmFirmware::OutsideBuffer;
        return false;
    }
    // A controller image takes its thousandths from header characters 16 to 18. With "002" at 12
    // and "015" at 16, the file version is 2.015; other images take the build number as
    // thousandths.
    if (table == SRecordEngine::SectorTable::Mcu)
        fileVersion = float(SRecordEngine::versionField(header, 12)) +
                      SRecordEngine::versionField(header, 16) / 1000.0f;
    else
        fileVersion = float(SRecordEngine::versionField(header, 12)) + file->buildNumber() / 1000.0f;

    const bool haveMonitor = selectedDevice && group && !group->monitors.isEmpty();
    // The device version is read only when a monitor is listed and the full check is asked for;
    // otherwise it stays 0.
    if (haveMonitor && full)
        deviceVersion = float(selectedDevice->firmwareMajor) + selectedDevice->firmwareMinor / 1000.0f;
    // Without a monitor, or with a header the monitor rejects, the file is not taken as an
    // upgrade, although both versions are already set.
    if (!haveMonitor || !selectedDevice->firmmareCompatible(header))
        return false;
    // An upgrade when the file is newer in thousandths, or whenever every image is forced.
    return SRecordEngine::versionThousandths(fileVersion) >
               SRecordEngine::versionThousandths(deviceVersion) ||
           updateAllImages;
}

bool KelmUpdate::programUpdateApp(UINT16_T unit)
{
    errorCode = 0;
    KelmDevice* monitor = monitorForUnit(unit);
    if (!monitor || !selectedVersion)
        return false;
    stepStatus("<h3>Preparing to update the Loader.</h3>  \n <h2>Please wait...</h2>");
    // The erase list chosen for the run's device is erased first; the loader update file is loaded
    // and checked afterwards.
    if (!monitor->eraseFlashSectors(mainForm.updateStatusWidget, const_cast<unsigned int*>(eraseSectors),
                                    eraseSectorCount))
        return false;
    KelmFirmware* file = selectedVersion->loader_app_file;
    // Loads the loader update image with header offset 0. A load error is shown and stops the
    // programming before anything is written.
    CheckFWVersionUpgrade(file, 0, 0, true);
    if (errorCode != 0) {
        displayErrorMsg(file ? file->name() : QString());
        return false;
    }
    UPD_DEBUG() << "**Programming Updater**";
    return programFile(unit, file, QStringLiteral("Prog Updater..."));
}

bool KelmUpdate::programLoader(UINT16_T unit)
{
    errorCode = 0;
    KelmDevice* monitor = monitorForUnit(unit);
    if (!monitor || !selectedVersion || !selectedVersion->loader_file)
        return false;
    KelmFirmware* loader = selectedVersion->loader_file;
    // The loader image is loaded here with its own header offset and count-from address when the
    // ToLoader check has not already done so.
    if (!loader->imageLoaded()) {
        CheckFWVersionUpgrade(loader, loader->loaderHeaderOffset(), loader->countFromAddress(), true);
        if (errorCode != 0) {
            displayErrorMsg(loader->name());
            return false;
        }
    }
    if (!loader->imageLoaded())
        return false;
    unsigned int address = 0;
    unsigned int size = 0;
    // The loader is not written to flash directly. It goes into the monitor's loader image buffer,
    // whose address and size the monitor reports.
    if (!monitor->getLoaderImageBuffParams(&address, &size))
        return false;
    if (loader->highestAddress() < loader->lowestAddress())
        return false;
    // The loader's span must fit the buffer. From 0x1000 to 0x1FFE, bytes is 0xFFE and words is
    // (0xFFE + 2) / 2 = 2048, that is 4096 bytes.
    const unsigned int bytes = loader->highestAddress() - loader->lowestAddress();
    if (bytes > size)
        return false;
    const unsigned int words = (bytes + 2) / 2;
    QByteArray data =
        loader->image().mid(qsizetype(loader->lowestAddress() - loader->baseAddress()), words * 2);
    // An image shorter than the word count is padded with 0xFF up to whole words.
    data.append(QByteArray(qsizetype(words) * 2 - data.size(), char(0xFF)));
    if (!monitor->writeMem(nullptr, reinterpret_cast<unsigned short*>(data.data()), address, words))
        return false;
    // Asks the monitor to program the buffer's content at the loader's lowest address.
    return monitor->progImageBuffer(nullptr, loader->lowestAddress());
}

bool KelmUpdate::programApp(UINT16_T unit)
{
    errorCode = 0;
    KelmDevice* monitor = monitorForUnit(unit);
    if (!monitor || !selectedVersion)
        return false;
    // Erases once for all three files; they are then written in the order screens, application,
    // fonts.
    stepStatus("<h3>Erasing the previous application.</h3>  \n <h2>Please wait...</h2>");
    if (!monitor->eraseFlashSectors(mainForm.updateStatusWidget, const_cast<unsigned int*>(eraseSectors),
                                    eraseSectorCount)) {
        UPD_DEBUG() << "Error erasing flash sectors";
        return false;
    }

    stepStatus("<h3>Programming Screen Content.</h3>  \n <h2>Please wait...</h2>");
    KelmFirmware* screen = selectedVersion->screen_file;
    if (screen && !screen->imageLoaded())
        CheckFWVersionUpgrade(screen, 0, 0, true);
    UPD_DEBUG() << "**Programming Screen Content**";
    // The screen file's load result is not checked here; programFile refuses a screen image that
    // did not load.
    errorCode = 0;
    if (!programFile(unit, screen, QStringLiteral("Prog Screens"))) {
        UPD_DEBUG() << "Error programming screen content";
        return false;
    }

    stepStatus("<h3>Programming Application.</h3>  \n <h2>Please wait...</h2>");
    KelmFirmware* app = selectedVersion->app_file;
    if (app && !app->imageLoaded())
        CheckFWVersionUpgrade(app, 0, 0, true);
    UPD_DEBUG() << "**Programming Application**";
    // The application and font loads must leave errorCode at 0 before their files are written.
    if (errorCode != 0 || !programFile(unit, app, QStringLiteral("Prog Application"))) {
        UPD_DEBUG() << "Error programming the application";
        return false;
    }

    stepStatus("<h3>Programming Fonts.</h3>  \n <h2>Please wait...</h2>");
    KelmFirmware* font = selectedVersion->font_file;
    if (font && !font->imageLoaded())
        CheckFWVersionUpgrade(font, 0, 0, true);
    UPD_DEBUG() << "**Programming Fonts**";
    if (errorCode != 0 || !programFile(unit, font, QStringLiteral("Prog Fonts..."))) {
        UPD_DEBUG() << "Error programming fonts";
        return false;
    }
    return true;
}

bool KelmUpdate::programFile(UINT16_T unit, KelmFirmware* file, QString label)
{
    KelmDevice* monitor = monitorForUnit(unit);
    if (!monitor || !file || !file->imageLoaded())
        return false;
    // An image must span at least one address and start at or above its base, so the offset below
    // cannot be negative.
    if (file->highestAddress() < file->lowestAddress() || file->lowestAddress() < file->baseAddress())
        return false;
    monitor->displayMessage(label);

    // From 0x04010000 to 0x04010FFE the image has (0xFFE + 2) / 2 = 0x800 words; any missing tail
    // is padded with 0xFF.
    const unsigned int words = SRecordEngine::imageWords(file->lowestAddress(), file->highestAddress());
    const qsizetype position = qsizetype(file->lowestAddress() - file->baseAddress());
    QByteArray data = file->image().mid(position, qsizetype(words) * 2);
    data.append(QByteArray(qsizetype(words) * 2 - data.size(), char(0xFF)));
    // Writes the whole image span in one call, with the progress widget and the label shown on the
    // monitor.
    if (!monitor->writeFlash(mainForm.updateStatusWidget, reinterpret_cast<ushort*>(data.data()),
                             file->lowestAddress(), words, label)) {
        UPD_DEBUG() << "Failed writing to flash";
        return false;
    }

    // The read-back lies in an image-sized buffer at the image's own position, so that the CRC
    // range of the file addresses it directly.
    QByteArray readBack(file->image().size(), char(0xFF));
    // The written span can run past the end of the image by the padding; the buffer grows with
    // 0xFF to hold it.
    if (position + qsizetype(words) * 2 > readBack.size())
        readBack.resize(position + qsizetype(words) * 2, char(0xFF));
    if (!monitor->readFlash(mainForm.updateStatusWidget,
                            reinterpret_cast<ushort*>(readBack.data() + position), file->lowestAddress(),
                            words, label)) {
        UPD_DEBUG() << "Failed reading from flash";
        return false;
    }

    // Every written byte must read back as written, not only those the file's CRC covers.
    const qint64 difference = SRecordEngine::firstDifference(data, 0, readBack.mid(position, data.size()));
    if (difference >= 0) {
        UPD_DEBUG() << "Failed read-back check at" << QString::number(file->lowestAddress() + difference, 16);
        return false;
    }

    const qint64 crcPosition = qint64(file->crcStartAddress()) - qint64(file->baseAddress());
    const qint64 crcLength = file->crcLength();
    // The file's CRC range must lie inside the read-back buffer before any CRC is computed over
    // it.
    if (crcPosition < 0 || crcPosition + crcLength > readBack.size()) {
        UPD_DEBUG() << "Failed CRC check: CRC range outside the image";
        return false;
    }
    quint32 crc = 0;
    if (isKelm5(monitor)) {
        if (crcLength < 4) {
            crc = 0xFFFFFFFF;
        } else {
            // Newer monitors use a CRC-32 over whole 32-bit words: a 10-byte range covers 8 bytes.
            // A range shorter than 4 bytes gives 0xFFFFFFFF.
            QByteArray words32 = readBack.mid(crcPosition, crcLength / 4 * 4);
            unsigned int result = 0;
            calcCrc32(reinterpret_cast<unsigned int*>(words32.data()), unsigned(crcLength / 4), &result);
            crc = result;
        }
    } else {
        crc = SRecordEngine::crc16(reinterpret_cast<const unsigned char*>(readBack.constData() + crcPosition),
                                   unsigned(crcLength));
    }
    // The computed CRC must equal the file's expected CRC.
    if (crc != file->expectedCrc()) {
        UPD_DEBUG() << "Failed CRC check";
        return false;
    }
    return true;
}

void KelmUpdate::calcCrc16(unsigned char* data, unsigned int length, unsigned short* crc)
{
    // With a null output pointer the CRC is computed but not stored.
    const quint16 value = SRecordEngine::crc16(data, length);
    if (crc)
        *crc = value;
}

void KelmUpdate::displayErrorMsg(QString fileName)
{
    // A cleared errorCode shows nothing.
    if (errorCode == 0)
        return;
    const char* heading = nullptr;
    switch (errorCode) {
    case KelmFirmware::InvalidFile:
        heading = "Not a valid S Record File:\n";
        break;
    case InvalidStartAddress:
        heading = "Invalid Application Address In S Record File:\n";
        break;
    case KelmFirmware::FileNotFound:
        heading = "S Record File Not Found:\n";
        break;
    default:
        heading = "Problem with S Record File:\n";
        break;
    }
    QString text = tu(heading) + fileName;
    UPD_DEBUG() << text;
    // The only marker, %2, takes the error number, so the box reads the heading, the file name and
    // then "Error" with the code.
    text += tu("\nError %2.").arg(errorCode);
    Prompt::warning(mainForm.centralwidget, tu("Firmware Update"), text);
}
