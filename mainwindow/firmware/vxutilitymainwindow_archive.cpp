// From a catalogue archive to a running update: the archive's family against the monitor's (with
// the conversion questions), the archive expanded into memory and its entries bound to the version
// record's file objects, the run started; and the end of each downloaded archive's expansion.

#include "QsLog.h"
#include "firmwarepagetexts.h"
#include "kelm5engine.h"
#include "kelmfirmware.h"
#include "kelmunzip.h"
#include "kelmupdate.h"
#include "prompt.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QProgressBar>
#include <QStatusBar>

using FirmwarePageTexts::isNewestMonitor;

namespace {

// Firmware device names of one monitor family, by machine (empty: the family has none).
struct FamilyRow
{
    // An empty string in a row's bike field means the family has no bike machine; machineOf tests
    // the field's first character and skips the comparison in that case.
    const char* rower;
    const char* ski;
    const char* bike;
};

// The row index is what validateArchiveFile compares, so a conversion is offered only between
// machines of one row. For example, "kelm5v2" can go to "kelm5v2bk" because both are in row 3, but
// it can never go to "kelm5v3bk".
constexpr FamilyRow FamilyTable[] = {
    {"kelm3a", "kelm3aski", ""},
    {"kelm4a", "kelm4aski", ""},
    {"kelm5", "kelm5ski", ""},
    {"kelm5v2", "kelm5v2ski", "kelm5v2bk"},
    {"kelm5v3", "kelm5v3ski", "kelm5v3bk"},
    {"kelm5v4", "kelm5v4ski", "kelm5v4bk"},
    {"kelm5v5", "kelm5v5ski", "kelm5v5bk"},
    {"kelm5v6", "kelm5v6ski", "kelm5v6bk"},
};

// None stands for a name found in no row; validateArchiveFile refuses a conversion when either
// side is None.
enum class Machine
{
    None,
    Rower,
    Ski,
    Bike
};

// The family row and machine of a firmware device name (compared exactly, as the table writes it).
Machine machineOf(const QString& name, int* row)
{
    // Rows are scanned in table order and the first match returns, with *row holding that row's
    // index.
    for (int i = 0; i < int(std::size(FamilyTable)); ++i) {
        const FamilyRow& r = FamilyTable[i];
        *row = i;
        if (name == QLatin1String(r.rower))
            return Machine::Rower;
        if (name == QLatin1String(r.ski))
            return Machine::Ski;
        // The first-character test skips the rows with no bike, so an empty name can never be
        // taken for a bike of those families.
        if (*r.bike && name == QLatin1String(r.bike))
            return Machine::Bike;
    }
    *row = -1;
    // -1 replaces the index of the last row tried, so a caller never reads a row that did not
    // match.
    return Machine::None;
}

// The word fills the %1 and %2 of the conversion question and of the refusal message. None gives
// an empty word, but validateArchiveFile never reaches the question with None.
const char* machineWord(Machine m)
{
    switch (m) {
    case Machine::Rower:
        return "row";
    case Machine::Ski:
        return "ski";
    case Machine::Bike:
        return "bike";
    default:
        return "";
    }
}

// The part of a file name before its first ".", upper-cased: "kelm4_loaderapp.s19" gives
// "KELM4_LOADERAPP".
QString baseNameUpper(const QString& fileName)
{
    // QFileInfo drops any directory part first, and section index 0 keeps the text before the
    // first dot. So "dir/a.b.c" gives "A", and a name with no dot is kept whole.
    return QFileInfo(fileName).fileName().section(QLatin1Char('.'), 0, 0).toUpper();
}

} // namespace

// Returns true when the archive's family equals the monitor's, or when it is the same family for
// another machine and the user agrees to convert. In that case the force flags are set and the
// device's type is changed. Returns false for a null device, a path that is not a regular file, a
// name outside the table, different rows, or a refused conversion.
bool VxUtilityMainWindow::validateArchiveFile(QString& path, KelmDevice* device)
{
    if (!device || !QFileInfo(path).isFile())
        return false;
    // A device type missing from deviceNames gives an empty name from QHash::value, and an empty
    // name matches no row.
    const QString monitorName = kelmUpdate->deviceNames.value(device->deviceType);
    // The archive's family is its file name before the first underscore, lower-cased:
    // "kelm5v2bk_100.zip" gives "kelm5v2bk".
    const QString archiveName = QFileInfo(path).fileName().section(QLatin1Char('_'), 0, 0).toLower();
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "Validate Archive File - firmware device name" << monitorName
                 << " file device name:" << archiveName;
    // An exact family match, ignoring case, needs no conversion and sets no flags.
    if (monitorName.compare(archiveName, Qt::CaseInsensitive) == 0)
        return true;

    int monitorRow = -1;
    int archiveRow = -1;
    const Machine from = machineOf(monitorName, &monitorRow);
    const Machine to = machineOf(archiveName, &archiveRow);
    // Refused when either name is outside the table, when the two are in different rows, or when
    // both name the same machine.
    if (from == Machine::None || to == Machine::None || monitorRow != archiveRow || from == to)
        return false;

    const QString question = tr("This will convert the Kelm from a %1 device to a %2 device. Are you sure?")
                                 .arg(QLatin1String(machineWord(from)), QLatin1String(machineWord(to)));
    // Converting reprograms the monitor as another machine: No is the default and Escape means No.
    if (!Prompt::confirmDestructive(this, tr("Velmarix Zurevid"), question)) {
        statusBar()->showMessage(tr("User decided not to convert from a %1 device to a %2 device")
                                     .arg(QLatin1String(machineWord(from)), QLatin1String(machineWord(to))),
                                 5000);
        return false;
    }
    // This is called before the three force flags below are overwritten.
    saveForceFlagsForConversion();
    forceSkiFirmware = to == Machine::Ski;
    forceRowFirmware = to == Machine::Rower;
    forceBikeFirmware = to == Machine::Bike;
    convertMonitor = true;
    // True when either side is a bike, for example a bike monitor converted to a rower.
    bikeConversion = from == Machine::Bike || to == Machine::Bike;
    // The device's type is changed here, before any later lookup by type. None cannot reach this
    // switch, so the default case is always Bike.
    switch (to) {
    case Machine::Ski:
        device->setSkiDeviceType();
        conversionMachineName = tr("Nordane");
        break;
    case Machine::Rower:
        device->setRowDeviceType();
        conversionMachineName = tr("Indoor Rower");
        break;
    default:
        device->setBikeDeviceType();
        conversionMachineName = tr("Pedara");
        break;
    }
    QLOG_DEBUG()
        << ",UI-MESSAGE,"
        << QStringLiteral("User said YES to convert to %1 firmware").arg(QLatin1String(machineWord(to)));
    return true;
}

// Validates the archive, expands it into memory, binds its entries to the record's file objects
// and starts the run. Returns whether the run started. Each failure goes through failure(), which
// logs the message, disarms auto update and shows the message when showErrors is set.
bool VxUtilityMainWindow::programFromLocalArchive(QString& path, bool showErrors, bool)
{
    QString message;
    // Tells failure() whether holdMonitorForLocalUpdate ran. Only then were operationInProgress
    // set and card polling stopped, so only then must they be undone.
    bool tailRan = false;
    const auto failure = [&]() {
        QLOG_INFO() << ",UI-INFO," << message;
        autoUpdateArmed = false;
        if (tailRan) {
            // No run started, so no end of a run will resume the card readers.
            operationInProgress = false;
            smartCard.enablePolling(true);
        }
        if (showErrors)
            Prompt::information(this, tr("Velmarix Zurevid"), message);
        return false;
    };

    // The conversion question is asked inside this call, so a refused conversion also ends here
    // with the invalid-archive message.
    if (!validateArchiveFile(path, currentDevice)) {
        QLOG_INFO() << ",UI-INFO,"
                    << "Invalid Archive File" << path;
        message = tr("******Invalid Archive File %1").arg(path);
        return failure();
    }
    if (!kelmUpdate->expandArchive(path)) {
        QLOG_INFO() << ",UI-INFO,"
                    << "Archive file extraction error: " << path;
        message = tr("Archive file extraction error for archive %1").arg(path);
        return failure();
    }
    // A copy of the expanded entries, keyed by their names inside the archive. The newest-monitor
    // branch removes the bundle from this copy so that it cannot match an image.
    QHash<QString, QByteArray> entries = kelmUpdate->unzip->entries();
    if (entries.isEmpty()) {
        QLOG_INFO() << ",UI-INFO,"
                    << "No files in archive: " << path;
        message = tr("No files in archive %1").arg(path);
        return failure();
    }
    // The record is stored as selectedVersion before binding, so it stays selected even when
    // binding fails later.
    Kelm_FILE_VERSION* record = kelmUpdate->GetLocalFirmwareVersionFromArchive(path);
    if (!record) {
        QLOG_INFO() << ",UI-INFO,"
                    << "No firmware file found for device" << FirmwarePageTexts::modelName(currentDevice);
        message = tr("******Invalid Archive File %1").arg(path);
        return failure();
    }
    kelmUpdate->selectedVersion = record;

    // Set false when a required file cannot be bound. The monitor is still held below, so that
    // failure() has a hold to undo.
    bool bound = true;
    if (!isNewestMonitor(currentDevice->deviceType)) {
        // Entries are bound by their exact base name; the loader-update application is looked for
        // before the loader, whose name it begins with.
        KelmFirmware* files[] = {record->app_file, record->loader_app_file, record->loader_file,
                                 record->font_file, record->screen_file};
        // Each entry goes to the first listed file object with the same base name; null slots are
        // skipped and an entry matching none is ignored. For example, entry "kelm4_loaderapp.s19"
        // and a file named "x/kelm4_loaderapp.s19" both give "KELM4_LOADERAPP".
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            const QString entry = baseNameUpper(it.key());
            for (KelmFirmware* file : files) {
                if (file && baseNameUpper(file->name()) == entry) {
                    file->setMemoryData(it.value());
                    break;
                }
            }
        }
    } else {
        KelmFirmware* bundle = record->bundle_file;
        // The bundle is looked up by its file name without directories. With no bundle object the
        // search loop does not run, bundleOk stays false and the not-found message follows.
        const QString bundleName = bundle ? QFileInfo(bundle->name()).fileName() : QString();
        QLOG_INFO() << ",UI-INFO,"
                    << "selectedFileVers" << bundleName << "path" << (bundle ? bundle->name() : QString());
        bool bundleOk = false;
        QString bundleKey;
        for (auto it = entries.cbegin(); bundle && it != entries.cend(); ++it) {
            // The key is matched ignoring case, but the archive's own spelling is kept so that
            // value() and remove() below find the entry.
            if (it.key().compare(bundleName, Qt::CaseInsensitive) == 0) {
                bundleKey = it.key();
                break;
            }
        }
        if (!bundleKey.isEmpty()) {
            QByteArray bytes = entries.value(bundleKey);
            bundle->setMemoryData(bytes);
            // An entry smaller than the device's bundle info size is refused before parsing.
            // bundleOk stays false, so the not-found message below is the one reported.
            if (UINT32_T(bytes.size()) < currentDevice->bundleInfoSize) {
                autoUpdateArmed = false;
                QLOG_INFO() << ",UI-INFO,"
                            << "Invalid Archive File";
            } else {
                kelmUpdate->setSelectedDevice(currentDevice);
                QLOG_INFO() << ",UI-INFO,"
                            << "--> ****Parse Archive Bundle****  status =" << true;
                // A record expanded before holds the images of that parse; no run uses them now.
                Kelm5Engine::releaseImages(&record->bundle_info);
                // The parse fills the record's bundle_info, including the image list that is bound
                // from the remaining entries.
                if (!kelmUpdate->getFirmwareImageInfo(bytes, &record->bundle_info)) {
                    autoUpdateArmed = false;
                    QLOG_INFO() << ",UI-INFO,"
                                << "Invalid Archive File";
                } else {
                    bundleOk = true;
                    // The bundle entry is dropped so that it is not matched as an image.
                    entries.remove(bundleKey);
                    // Each image needs an entry with its file name, ignoring case. The first
                    // missing image stops the binding; its message stands, because bundleOk is
                    // already true and the not-found message below is skipped.
                    for (Kelm5_IMAGE_INFO* image : std::as_const(record->bundle_info.images)) {
                        QString imageKey;
                        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
                            if (it.key().compare(image->fileName, Qt::CaseInsensitive) == 0) {
                                imageKey = it.key();
                                break;
                            }
                        }
                        if (imageKey.isEmpty()) {
                            QLOG_INFO() << ",UI-INFO,"
                                        << "Bundle Error: Loading the image for file: " << image->fileName;
                            message = tr("Bundle Error: Loading the image for file %1").arg(image->fileName);
                            bound = false;
                            break;
                        }
                        // The image's buffer is created only when absent; otherwise its contents
                        // are overwritten.
                        if (!image->data)
                            image->data = new QByteArray();
                        *image->data = entries.value(imageKey);
                    }
                }
            }
        }
        if (!bundleOk) {
            QLOG_INFO() << ",UI-INFO,"
                        << "Bundle file invalid or not found in archive: " << path;
            message = tr("Bundle file invalid or not found in archive %1").arg(path);
            bound = false;
        }
    }

    // The common tail: the window holds the monitor from here on.
    tailRan = true;
    // Runs even when binding failed, so that tailRan makes failure() undo the hold.
    holdMonitorForLocalUpdate();
    if (!bound)
        return failure();

    QLOG_INFO() << ",UI-INFO,"
                << "Starting firmware update from local archive:" << path;
    // Marked open before the start, so that the check below acts only while no end of the run has
    // closed it.
    updateRunOpen = true;
    // Passes the device group, the monitor, the record and the force flag. The next call begins
    // the run, and its result tells whether the run started.
    kelmUpdate->updateFirmware(&kelmGroup, currentDevice, record, forceUpdate);
    const bool started = kelmUpdate->updateKelm3Command(convertMonitor);
    if (!started && updateRunOpen) {
        // Refused before the run began (a card in the slot): no end report will come.
        updateRunOpen = false;
        operationInProgress = false;
        autoUpdateArmed = false;
        smartCard.enablePolling(true);
    }
    return started;
}

// Called when a downloaded archive has been expanded; that archive is the head of
// firmwareDownloadList. It may copy the archive onto the flash drive and then starts the next
// download. Once the list is empty, it refreshes the catalogue and closes the download wait.
void VxUtilityMainWindow::archiveExtracted()
{
    if (!firmwareDownloadList.isEmpty()) {
        const QString name = firmwareDownloadList.first();
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Archive extracted" << name;
        const QString root = flashDriveRoot();
        // Copying needs all four: a name containing the newest family's prefix, the save-to-USB
        // option, a present drive and a mounted root.
        if (name.contains(QLatin1String("kelm5")) && saveFirmwareToUsb && flashDrivePresent &&
            !root.isEmpty()) {
            QString destination = root + QStringLiteral("Velmarix/Firmware/") + name;
            QString source = kelmUpdate->firmwareFolder + QLatin1Char('/') + name;
            kelmUpdate->expandArchiveToPath(source, destination);
            // A failed check saves a diagnostics file and asks for a reconnect. The chain goes on
            // either way.
            if (!checkKelm5FirmwarePackages(destination)) {
                QLOG_DEBUG()
                    << ",UI-DEBUG,"
                    << "The Kelm5 firmware files on the USB Flash Drive are corrupted (check after archive "
                       "extracted and files written)";
                saveAppDiagFile();
                Prompt::information(
                    this, tr("Velmarix Zurevid"),
                    tr("The Kelm5 firmware files on the USB Flash Drive are corrupted.  Press OK "
                       "then disconnect/reconnect the Flash Drive to attempt a repair."));
            } else {
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "New Kelm5 firmware added to USB Flash Drive";
                statusBar()->showMessage(tr("New Kelm5 firmware added to USB Flash Drive"), 5000);
            }
        }
        // The head is removed only after it has been handled, so the new head is the next archive
        // to download.
        firmwareDownloadList.removeFirst();
        if (!firmwareDownloadList.isEmpty()) {
            // Card polling stays off while downloads continue. The return leaves the end-of-chain
            // work to the call that follows the last archive.
            smartCard.enablePolling(false);
            const QString next = firmwareDownloadList.first();
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Downloading archive: " << next;
            // The progress bar advances by one per archive only while a wait is shown.
            if (diagMode || downloadWaitBox)
                statusProgressBar->setValue(statusProgressBar->value() + 1);
            kelmUpdate->startDownload(next);
            return;
        }
    }

    // The end of the chain.
    kelmUpdate->firmwareCheckDue = false;
    // The check comes after the due flag is cleared, and the archives are reread after it, so the
    // pages see the versions just downloaded.
    kelmUpdate->checkForUpdates();
    kelmUpdate->updateLocalFirmwareInfoFromArchives();
    // Only a check the user started leads to these messages, and the flag is cleared so that later
    // chains stay silent.
    if (userFirmwareCheck) {
        userFirmwareCheck = false;
        // With no monitor, the cable instructions are shown only when no flash drive is present
        // either.
        if (kelmGroup.deviceCount == 0) {
            if (!flashDrivePresent) {
                Prompt::information(
                    this, tr("Velmarix Zurevid"),
                    tr("<html><body>Please use a USB cable to attach your computer to your Kelm "
                       "Monitor.  The cable can be connected behind the MENU button on the "
                       "monitor.  A USB cable was included with your rower, or you can use any "
                       "standard USB such as is commonly used with USB printers.</body></html>"));
            }
        } else if (!kelmGroup.monitors.isEmpty() && currentDevice &&
                   (currentDevice->firmwareMajor > 94 ||
                    (currentDevice->deviceType >= 2 && currentDevice->deviceType <= 23))) {
            // The monitor gets its machine's firmware when the user goes on to install; the update
            // pages follow, and card readers keep being polled until a run starts.
            if (forceSkiFirmware) {
                currentDevice->setSkiDeviceType();
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "Force Ski Firmware Set";
            } else if (forceRowFirmware) {
                currentDevice->setRowDeviceType();
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "Force Row Firmware Set";
            } else if (forceBikeFirmware) {
                currentDevice->setBikeDeviceType();
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "Force Bike Firmware Set";
            }
        } else if (currentDevice && currentDevice->firmwareMajor <= 94 &&
                   !(currentDevice->deviceType >= 2 && currentDevice->deviceType <= 8)) {
            // Reached for firmware major 94 or below with a type outside 2–23. For example, type 1
            // with major 90 lands here, while type 9 with major 90 took the branch above.
            Prompt::information(this, tr("Velmarix Zurevid"),
                                tr("  <html><body>Unfortunately, due to older firmware in your Kelm3, the "
                                   "initial update must "
                                   "be done from a PC.<br>") +
                                    tr("After this initial update, subsequent updates will work from the "
                                       "Mac.<br></body></html>"));
        }
    }
    // The wait box made by on_pushButtonUpdateFirmware_clicked is deleted and cleared, so a later
    // press makes a fresh one.
    if (downloadWaitBox) {
        downloadWaitBox->hide();
        delete downloadWaitBox;
        downloadWaitBox = nullptr;
        QLOG_DEBUG() << ",UI-MESSAGE,"
                     << "Hiding Please Wait status box for download";
    }
    statusProgressBar->hide();
    // The request flag is cleared before the entry is reopened with forcing on, so this runs once
    // per request.
    if (optionalFirmwareAccess) {
        forceUpdate = true;
        optionalFirmwareAccess = false;
        reloadFirmwareRequested = true;
        on_pushButtonUpdateFirmware_clicked();
    }
}

// Arms auto update only in auto update mode. failure() and the refused-start branch of
// programFromLocalArchive undo operationInProgress and the polling stop.
void VxUtilityMainWindow::holdMonitorForLocalUpdate()
{
    if (autoUpdateMode)
        autoUpdateArmed = true;
    operationInProgress = true;
    smartCard.enablePolling(false);
    applyForcedDeviceType(currentDevice);
}

// Ski takes priority over row, and row over bike; with no flag set the device keeps its type. The
// device is dereferenced only when a flag is set.
void VxUtilityMainWindow::applyForcedDeviceType(KelmDevice* device)
{
    if (forceSkiFirmware)
        device->setSkiDeviceType();
    else if (forceRowFirmware)
        device->setRowDeviceType();
    else if (forceBikeFirmware)
        device->setBikeDeviceType();
}
