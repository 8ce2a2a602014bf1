// Monitors that come and go: their state in the status bar, the firmware bundles of the newest
// monitor, the "Last Kelm ..." settings, and the question that finishes an interrupted loader
// update.

#include "vxutilitymainwindow.h"

#include "QsLog.h"
#include "apppaths.h"
#include "kelm5bundleinfo.h"
#include "kelm5engine.h"
#include "kelmdevice.h"
#include "kelmupdate.h"
#include "prompt.h"
#include "vxutilitymainwindowform.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

namespace {

// Kept in step with the copy in the connectivity code: type codes 7 to 23 inclusive are treated as
// newest.
bool isNewest(UINT8_T code)
{
    return code >= 7 && code <= 23;
}

// The device type code a bundle's first image name stands for; 0 when no text matches. The longer
// texts come first, so that "kelm5v2ski_app.bin" is a v2 ski monitor and not just any ski monitor.
UINT8_T deviceTypeFromImageName(const QString& name)
{
    static const struct
    {
        const char* text;
        UINT8_T code;
    } table[] = {{"v2ski", 10}, {"v2bk", 11}, {"v3ski", 13}, {"v3bk", 14}, {"v4ski", 16}, {"v4bk", 17},
                 {"v5ski", 19}, {"v5bk", 20}, {"v6ski", 22}, {"v6bk", 23}, {"ski", 8},    {"v1", 7},
                 {"v2", 9},     {"v3", 12},   {"v4", 15},    {"v5", 18},   {"v6", 21},    {"kelm5", 7}};
    // Rows are tried in order and the first text found anywhere in the name wins,
    // case-sensitively. For example "kelm5_app.bin" contains none of the version or "ski" texts
    // and falls through to "kelm5", giving 7; a name with none of the texts gives 0.
    for (const auto& row : table)
        if (name.contains(QLatin1String(row.text), Qt::CaseSensitive))
            return row.code;
    return 0;
}

// Characters 12 to 14 of a part-number version text ("5300-000372-032" gives "032").
QString versionDigits(const QString& text)
{
    // QString::mid returns fewer or no characters when the text is shorter than 15, so a short
    // version string yields a short or empty result rather than failing.
    return text.mid(12, 3);
}

} // namespace

UINT8_T VxUtilityMainWindow::kelmNumberFromDeviceType(UINT8_T deviceType)
{
    // For example 5 gives 3, 6 gives 4, 12 falls to the default and gives 5 because it lies in the
    // newest range, and 24 gives 0.
    switch (deviceType) {
    case 0:
    case 1:
    case 2:
    case 5:
        return 3;
    case 3:
    case 4:
    case 6:
        return 4;
    default:
        return isNewest(deviceType) ? 5 : 0;
    }
}

QString VxUtilityMainWindow::getBundleVersionsText(Kelm5_BUNDLE_INFO* info)
{
    // A null record prints as "Empty" instead of any version lines.
    if (!info)
        return QStringLiteral("Empty");
    // The bundle version is divided by 1000 and nudged by 0.0001, which is below half a thousandth
    // and so never changes an exact third decimal: 2105 becomes 2.1051 and prints "2.105". Image
    // versions below get the same division without the nudge.
    const double bundleVersion = double(float(info->version) / 1000.0f) + 0.0001;
    QString text = QStringLiteral("%1").arg(bundleVersion, 0, 'f', 3);
    // Each non-null image adds one "<br>name: version" line after the bundle version; null entries
    // are skipped.
    for (Kelm5_IMAGE_INFO* image : std::as_const(info->images)) {
        if (!image)
            continue;
        QLOG_DEBUG() << ",UI-INFO," << image->fileName;
        text += tr("<br>%1: %2").arg(image->fileName).arg(double(float(image->version) / 1000.0f), 0, 'f', 3);
    }
    return text;
}

void VxUtilityMainWindow::setDiagnosticsButtonsEnabled(bool enabled)
{
    // Outside diagnostics mode the page is not offered, and its buttons are left as they are.
    if (!diagMode)
        return;
    // These ten buttons are switched together; no other control is touched here.
    for (QWidget* button : std::initializer_list<QWidget*>{
             ui->readLogMemoryButton, ui->readFlashMemoryButton, ui->readRAMButton, ui->readSPILogButton,
             ui->readSPILogAllButton, ui->clearSPIImageButton, ui->writeSPILogAllButton,
             ui->clearSPILogMemoryButton, ui->readSPIBinaryAllButton, ui->clearSPIProgramOnlyButton})
        button->setEnabled(enabled);
}

void VxUtilityMainWindow::showDeviceStatusText(const QString& text)
{
    // When idle the given text shows for 5000 ms; during an operation it is ignored, and a fixed
    // warning naming the current device stays with no timeout until the next message replaces it.
    if (!operationInProgress) {
        statusBar()->showMessage(text, 5000);
        return;
    }
    // With no current device the warning still shows, with an empty name.
    const QString name = currentDevice ? currentDevice->deviceName : QString();
    if (diagnosticsInProcess) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "--- Kelm Diagnostics in Process ---";
        statusBar()->showMessage(tr("Running diagnostics on the ") + name +
                                 tr(". Please do not disconnect it."));
    } else {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "--- Kelm Update in Process ---";
        statusBar()->showMessage(tr("Updating the ") + name + tr(". Please do not disconnect it."));
    }
}

QString VxUtilityMainWindow::makerWebSite() const
{
    QString site =
        settings
            ? settings->value(QStringLiteral("Maker Web Site"), QStringLiteral("https://www.velmarix.com/"))
                  .toString()
            : QStringLiteral("https://www.velmarix.com/");
    // The trailing slash lets callers append a page name directly, as the firmware message does
    // with "firmware".
    if (!site.endsWith(QLatin1Char('/')))
        site += QLatin1Char('/');
    return site;
}

void VxUtilityMainWindow::kelmDiscoverStatusUpdate(UINT16_T count, KelmDevice* device)
{
    // The static flag is shared by all calls: a call that comes in while an earlier one has not
    // yet finished returns at once, and its report is dropped.
    static bool busy = false;
    // currentDevice is taken even from a report that the checks below drop.
    currentDevice = device;
    if (!device || busy || kelmGroup.monitors.isEmpty() || !kelmGroup.monitors.contains(device))
        return;
    busy = true;

    const QString name = device->deviceName;
    QString text;
    // count is the number of monitors found: none, several, or exactly one, and only the last case
    // records the device type and may prompt.
    if (count == 0) {
        text = name + tr(" is not connected.");
        setDiagnosticsButtonsEnabled(false);
    } else if (count > 1) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "**Multiple Kelm devices Found**";
        text = tr("Multiple Kelm devices Found - Sorry, not supported at this time.");
    } else {
        // The type is stored in the window, the settings and the monitor group, so later reads of
        // any of them agree.
        lastDeviceType = device->deviceType;
        if (settings)
            settings->setValue(lastDeviceTypeKey, int(lastDeviceType));
        kelmGroup.lastDeviceType = lastDeviceType;

        // In auto-update mode the status text stays empty, and successive reports alternate
        // autoUpdateArmed: one checks or picks the archive and arms, the next disarms.
        if (autoUpdateMode && !operationInProgress) {
            if (!autoUpdateArmed) {
                // An archive of the command line or of a drop is used when it fits this monitor
                // (or the user agrees to convert it); else the user picks one.
                if (!validateArchiveFile(autoUpdateFile, device)) {
                    const QString start =
                        settings ? settings->value(QStringLiteral("Browse Path")).toString() : QString();
                    autoUpdateFile = Prompt::instance().openFileName(this, tr("Please select archive file."),
                                                                     start, tr("Archive files (*.7z)"));
                    // The chosen path becomes the start folder of this picker the next time.
                    if (settings)
                        settings->setValue(QStringLiteral("Browse Path"), autoUpdateFile);
                }
                autoUpdateArmed = true;
            } else {
                autoUpdateArmed = false;
            }
        } else {
            switch (device->runState) {
            case KelmDevice::RunStateLoaderUpdate:
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "Kelm is running the loader update application";
                text = name + tr(" Loader update is Running");
                setDiagnosticsButtonsEnabled(true);
                // During an operation the loader update is only reported, not offered.
                if (!operationInProgress) {
                    // Programming the loader writes the monitor: Return and Escape both mean No.
                    MessageRequest request;
                    request.icon = QMessageBox::Question;
                    request.title = tr("Velmarix Zurevid");
                    request.text =
                        tr("<html><body>") + name +
                        tr(" is running the loader update.\nWould you like to program the loader and "
                           "application?</body></html>");
                    request.buttons = QMessageBox::Yes | QMessageBox::No;
                    request.defaultButton = QMessageBox::No;
                    request.escapeButton = QMessageBox::No;
                    // The monitor is checked again after the answer because it may have been
                    // removed while the question was open; operationInProgress is set and smart
                    // card polling stopped before the update starts.
                    if (Prompt::instance().message(this, request).button == QMessageBox::Yes &&
                        kelmGroup.monitors.contains(device)) {
                        operationInProgress = true;
                        smartCard.enablePolling(false);
                        applyForcedDeviceType(device);
                        on_pushButtonUpdateFirmware_clicked();
                    }
                }
                break;
            case KelmDevice::RunStateLoader:
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "Kelm is running the loader";
                setDiagnosticsButtonsEnabled(true);
                text = tr("Update in progress.  Please do not disconnect your ") + name;
                break;
            case KelmDevice::RunStateApplication: {
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "Kelm is running the application";
                QList<Kelm_FILE_VERSION*>* local = kelmUpdate->GetLocalFirmwareInfo(device->deviceType);
                bool beta = false;
                // Nothing is offered while a download is pending or when no local firmware list
                // exists; the message built here is shown only in the two cases below.
                if (!device->isCurrentRevision(local, &beta) && !kelmUpdate->downloadPending && local) {
                    QString message =
                        tr("<html><body><p>There is firmware available for your ") + name +
                        tr("<br>New firmware may include new features or fixes to problems that "
                           "have been found ");
                    message +=
                        device->newHardware
                            ? tr("in previous versions of firmware.  Updating will take between 2 and 5 "
                                 "minutes to complete.<br><br>")
                            : tr("in previous versions of firmware.  Updating will take between 7 and 10 "
                                 "minutes to complete.<br><br>");
                    // The monitor group's status timer is stopped before the critical message,
                    // then the event loop is asked to exit.
                    if (!device->firmwareSupported) {
                        message += tr("This program will not work properly due to older firmware in your "
                                      "Kelm3.<br>");
                        message += tr("To enable these functions, please update to Version 97 (or above) "
                                      "firmware.<br><br>");
                        message += tr("For instructions on how to update, please go to ") + makerWebSite() +
                                   QStringLiteral("firmware") +
                                   tr(" and click on the Kelm3 Firmware link.\n\n");
                        message += tr("The application will now quit.</p></body></html>");
                        if (kelmGroup.statusTimer)
                            kelmGroup.statusTimer->stop();
                        Prompt::critical(this, tr("Velmarix Zurevid"), message);
                        // The program ends the normal way: the event loop returns 255 and the
                        // program entry then unloads the device library and saves the window.
                        QLOG_DEBUG() << ",UI-DEBUG,"
                                     << "Quitting: the monitor's firmware is too old for this program";
                        // busy is cleared here because this path returns before the usual reset at
                        // the end.
                        busy = false;
                        QCoreApplication::exit(-1);
                        return;
                    }
                    // For example firmwareMajor 94 with type 1 or 30 gets this note; 94 with type
                    // 3 does not.
                    if (device->firmwareMajor < 95 &&
                        (device->deviceType == 0 || device->deviceType == 1 || device->deviceType > 23)) {
                        message += tr(
                            "  Unfortunately, due to older firmware in your Kelm3, the initial update must "
                            "be done from a PC.\n");
                        message += tr("After this initial update, subsequent updates will work from the "
                                      "Mac.<br><br></p></body></html>");
                        Prompt::information(this, tr("Velmarix Zurevid"), message);
                    }
                }
                // With a card the text depends only on whether an operation runs; without one and
                // outside an operation, the text stays empty for a newest monitor or when the
                // reader holds a card.
                if (device->isCardInserted()) {
                    kelmGroup.cardPresent = true;
                    text = (operationInProgress ? tr("Update in progress.  Please do not disconnect your ")
                                                : tr("Communicating with ")) +
                           name;
                } else if (operationInProgress) {
                    text = tr("Update in progress.  Please do not disconnect your ") + name;
                } else if (!smartCard.cardPresent && !isNewest(device->deviceType)) {
                    text = tr("Please insert Quillet");
                }
                setDiagnosticsButtonsEnabled(true);
                break;
            }
            // Any other run state disables the diagnostics buttons.
            default:
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "Kelm is in an unknown state";
                text = name + tr(" is in unknown state");
                setDiagnosticsButtonsEnabled(false);
                break;
            }
        }
    }
    // The status text is shown and the guard released before the header and the page are rebuilt
    // from the current device list.
    showDeviceStatusText(text);
    busy = false;
    updateConnectedDeviceStatus();
}

void VxUtilityMainWindow::kelmDeviceStatusUpdate(UINT16_T unit, bool communicating, UINT16_T error)
{
    // The bundle reads let events through; a report that arrives meanwhile waits for this one.
    if (deviceReportRunning) {
        pendingDeviceReports.append({unit, communicating, error});
        return;
    }
    deviceReportRunning = true;
    // error travels with a queued report but is not passed on to handleDeviceReport.
    handleDeviceReport(unit, communicating);
    deviceReportRunning = false;
    // Only the oldest waiting report is posted; when it runs it posts the next, so waiting reports
    // replay in arrival order, one per turn of the event loop.
    if (!pendingDeviceReports.isEmpty()) {
        const DeviceReport next = pendingDeviceReports.takeFirst();
        QMetaObject::invokeMethod(
            this, [this, next] { kelmDeviceStatusUpdate(next.unit, next.communicating, next.error); },
            Qt::QueuedConnection);
    }
}

void VxUtilityMainWindow::handleDeviceReport(UINT16_T unit, bool communicating)
{
    QString text;
    QString firmwareText;
    // The index is checked against the list and for a null entry before any use; either failure is
    // handled like a lost monitor.
    const bool inList = unit < kelmGroup.monitors.size() && kelmGroup.monitors.at(unit);
    if (!communicating || !inList) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "--> ****not communicating****.  communicating=" << (communicating ? "true" : "false")
                     << ", unitNumber=" << unit;
        if (!inList) {
            text = tr("Lost Communications with Kelm Device");
        } else {
            KelmDevice* lost = kelmGroup.monitors.at(unit);
            text = tr("Lost Communications with ") + lost->deviceName;
            // When the lost monitor was the current one, the first other communicating monitor
            // takes its place; with none, currentDevice stays on the lost one.
            if (lost == currentDevice) {
                for (KelmDevice* other : std::as_const(kelmGroup.monitors)) {
                    if (other && other != lost && other->communicating) {
                        currentDevice = other;
                        break;
                    }
                }
            }
        }
        QLOG_DEBUG() << ",UI-DEBUG," << text;
        setDiagnosticsButtonsEnabled(false);
        if (!currentDevice)
            return;
        // A transfer reading a monitor card or a newest monitor is cancelled, unless
        // modeSwitchRequested is set on the current device.
        if (resultsTransferInProgress &&
            (transferSource == TransferSourceMonitorCard || transferSource == TransferSourceKelm5) &&
            !currentDevice->modeSwitchRequested)
            cancelPressed();
        showDeviceStatusText(text);
        updateConnectedDeviceStatus();
        return;
    }

    KelmDevice* device = kelmGroup.monitors.at(unit);
    currentDevice = device;
    // A report of a communicating monitor ends any mode switch that was waiting for it.
    device->modeSwitchRequested = false;
    // Newest monitors get the multi-line text from readBundleTexts, others a fixed text: for
    // example firmwareVersion "5300-000372-032" with minor 4 gives "Kelm Firmware Version: 032
    // Build 4".
    if (isNewest(device->deviceType))
        firmwareText = readBundleTexts(device);
    else
        firmwareText = QWidget::tr("Kelm Firmware Version: ") + versionDigits(device->firmwareVersion) +
                       QStringLiteral(" Build ") + QString::number(device->firmwareMinor) +
                       QStringLiteral("\nHardware Version: ") + versionDigits(device->hardwareVersion) +
                       QStringLiteral("\nSerial #: ") + device->serialNumber;

    // The bundle reads let events through: the monitor may have gone meanwhile.
    if (!kelmGroup.monitors.contains(device) || !currentDevice)
        return;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "Connected to " << currentDevice->deviceName;
    // The firmware text becomes the tooltip only in diagnostics, but it is always logged, with
    // each <br> turned into a line break.
    if (diagMode || diagnosticsInProcess)
        ui->labelConnectivitySourceIcon->setToolTip(firmwareText);
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << QString(firmwareText).replace(QStringLiteral("<br>"), QStringLiteral("\n"));

    const QString name = currentDevice->deviceName;
    if (device->isCardInserted()) {
        kelmGroup.cardPresent = true;
        text = tr("Communicating with ") + name;
        setDiagnosticsButtonsEnabled(true);
    } else {
        // Without a card in the monitor, a card in the reader still gives the communicating text;
        // a transfer from the monitor's card is cancelled because that card is absent.
        if (smartCard.cardPresent)
            text = tr("Communicating with ") + name;
        else if (operationInProgress)
            text = tr("Update in progress.  Please do not disconnect your ") + name;
        else if (!isNewest(currentDevice->deviceType))
            text = tr("Please insert Quillet");
        if (resultsTransferInProgress && transferSource == TransferSourceMonitorCard)
            cancelPressed();
    }
    showDeviceStatusText(text);
    updateConnectedDeviceStatus();
}

QString VxUtilityMainWindow::readBundleTexts(KelmDevice* device)
{
    // The shared_ptr's deleter releases the image records before deleting the record itself, so
    // dropping the last owner frees both.
    if (!device->bundleInfo) {
        // The monitor object owns the image records of its bundle: they go with its bundle.
        device->bundleInfo =
            std::shared_ptr<Kelm5_BUNDLE_INFO>(new Kelm5_BUNDLE_INFO, [](Kelm5_BUNDLE_INFO* info) {
                Kelm5Engine::releaseImages(info);
                delete info;
            });
    } else {
        // A new parse drops the list, also while a run goes on: nothing keeps the monitor's image
        // records past the call that reads them.
        Kelm5Engine::releaseImages(device->bundleInfo.get());
    }
    // bundleCurrent starts false on every read and is set only when the SPI copy below matches.
    device->bundleInfo->bundleCurrent = false;
    const UINT32_T size = device->bundleInfoSize;
    // Both buffers hold bundleInfoSize bytes: readFlash takes a count of 16-bit words, hence size
    // / 2, while readMem takes the byte count.
    QByteArray internal(qsizetype(size), '\0');
    QByteArray spi(qsizetype(size), '\0');
    QString message = QObject::tr("Reading bundle...", "Mac: Do not translate");
    const bool inLoader = device->runState == KelmDevice::RunStateLoader ||
                          device->runState == KelmDevice::RunStateLoaderUpdate;

    // In any run state other than loader or application nothing is read and the method returns an
    // empty string.
    bool read = false;
    if (inLoader) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "--> ****In loader, reading bundle****";
        read =
            device->KelmDevice::readFlash(ui->updateStatusWidget, reinterpret_cast<ushort*>(internal.data()),
                                          device->bundleAddress, size / 2, message);
        if (!read) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "** Error reading bundle flash";
        }
    } else if (device->runState == KelmDevice::RunStateApplication) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "--> ****In app, reading bundle****";
        read = device->readMem(nullptr, reinterpret_cast<uchar*>(internal.data()), 2, device->bundleAddress,
                               size, false);
    }
    bool parsed = false;
    if (read) {
        // The parse is made for this device, so it is selected in kelmUpdate first.
        kelmUpdate->setSelectedDevice(device);
        QLOG_DEBUG() << ",UI-INFO,"
                     << "--> ****Parse Internal Device Bundle****  status ="
                     << "true";
        parsed = kelmUpdate->getFirmwareImageInfo(internal, device->bundleInfo.get());
    }
    if (inLoader) {
        // In the loader the device type is taken from the first image's name; a failed read, a
        // failed parse or an empty list leaves the type as it was.
        if (!read || !parsed || device->bundleInfo->images.isEmpty() || !device->bundleInfo->images.first()) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "** Unable to determine device type in loader";
        } else {
            const UINT8_T code = deviceTypeFromImageName(device->bundleInfo->images.first()->fileName);
            if (code == 0) {
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "** Unable to determine device type from image name";
            } else {
                lastDeviceType = code;
                device->deviceType = code;
                // deviceType and lastDeviceType are set on every match, but the settings are
                // rewritten only when the code differs from the last application type:
                // lastAppDeviceType 7 and a name giving 10 writes 10.
                if (code != device->lastAppDeviceType) {
                    QLOG_DEBUG() << ",UI-DEBUG,"
                                 << "** Detected change in device type due to different image name";
                    kelmGroup.lastDeviceType = code;
                    device->lastAppDeviceType = code;
                    updateDeviceTypeSettings(lastDeviceType);
                }
            }
        }
    }
    if (!read || !parsed) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "--> ****Error Reading Internal Bundle****";
        return QString();
    }

    // isEmpty is cleared here and set again only if the SPI copy parses as empty.
    device->bundleInfo->isEmpty = false;
    bool spiRead = false;
    if (inLoader)
        spiRead = device->readFlash(ui->updateStatusWidget, reinterpret_cast<ushort*>(spi.data()),
                                    device->spiBundleInfoArea.address, size / 2, message);
    else
        spiRead = device->readMem(nullptr, reinterpret_cast<uchar*>(spi.data()), 2,
                                  device->spiBundleInfoArea.address, size, false);
    QLOG_DEBUG() << ",UI-INFO,"
                 << "--> ****Parse SPI Device Bundle****  status =" << (spiRead ? "true" : "false");
    QString spiText;
    if (!spiRead) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "--> ****Error Reading External Bundle****  status ="
                     << "false";
    } else if (kelmGroup.monitors.contains(device)) {
        kelmUpdate->setSelectedDevice(device);
        // The SPI copy goes into a local record whose image records are released below, whether or
        // not it parsed.
        Kelm5_BUNDLE_INFO copy;
        const bool copyParsed = kelmUpdate->getFirmwareImageInfo(spi, &copy);
        if (copyParsed) {
            if (copy.isEmpty) {
                device->bundleInfo->isEmpty = true;
            } else {
                spiText = getBundleVersionsText(&copy);
                const auto& mine = device->bundleInfo->images;
                // They agree when the SPI list is no longer than the internal one and no pair at
                // the same index has equal types with different versions; a null entry or an
                // internal version of 0 also breaks agreement. Internal [A 1200, B 300] against
                // SPI [A 1200] agrees; SPI [A 1201] does not.
                bool agree = copy.images.size() <= mine.size();
                for (qsizetype i = 0; agree && i < copy.images.size(); ++i) {
                    Kelm5_IMAGE_INFO* a = mine.at(i);
                    Kelm5_IMAGE_INFO* b = copy.images.at(i);
                    if (!a || !b || a->version == 0) {
                        agree = false;
                    } else if (a->type == b->type && a->version != b->version) {
                        QLOG_DEBUG() << ",UI-INFO," << a->fileName
                                     << "--> ****Internal bundle versionbuild=" << a->version
                                     << "--> ****SPI bundle versionbuild=" << b->version;
                        agree = false;
                    }
                }
                // Even with agreement, bundleCurrent is set only when updateType is 0.
                if (agree && device->updateType == 0)
                    device->bundleInfo->bundleCurrent = true;
            }
        }
        Kelm5Engine::releaseImages(&copy);
    }

    const QString internalText = getBundleVersionsText(device->bundleInfo.get());
    const QString hardware = versionDigits(device->hardwareVersion);
    // Outside diagnostics the SPI versions are left out; in diagnostics spiText is empty when the
    // SPI copy was not read, did not parse or was empty.
    if (!diagMode && !diagnosticsInProcess) {
        return tr("Kelm Firmware Versions<br>%1<br><br>Hardware Version: %2<br>Serial #: %3")
            .arg(internalText, hardware, device->serialNumber);
    }
    return QStringLiteral("Kelm Firmware Versions<br>%1<br><br>SPI Versions<br>%2<br><br>Hardware Version: "
                          "%3<br>Serial #: %4")
        .arg(internalText, spiText, hardware, device->serialNumber);
}

void VxUtilityMainWindow::updateDeviceTypeSettings(UINT8_T deviceType)
{
    // Without settings nothing changes, not even the in-memory device types.
    if (!settings)
        return;
    settings->setValue(lastDeviceTypeKey, int(deviceType));
    kelmGroup.lastDeviceType = deviceType;
    lastDeviceType = deviceType;
    // Values are written as kelmNumberFromDeviceType's number and a major.minor text, so major 97
    // and minor 3 give "97.3"; with no current device the firmware and serial keys keep their old
    // values.
    settings->setValue(QStringLiteral("Last Kelm number connected"),
                       int(kelmNumberFromDeviceType(deviceType)));
    if (currentDevice) {
        settings->setValue(
            QStringLiteral("Last Kelm firmware version connected"),
            QStringLiteral("%1.%2").arg(currentDevice->firmwareMajor).arg(currentDevice->firmwareMinor));
        settings->setValue(QStringLiteral("Last Kelm serial number connected"), currentDevice->serialNumber);
    }
}
