// The texts of the two install pages for a monitor on the cable (release, release or beta), the
// "What's New?" tool tips from the web catalogue, and the newest local version of a family as
// numbers and text for the flash-drive pages.

#include "QsLog.h"
#include "firmwareinfojson.h"
#include "firmwarepagetexts.h"
#include "kelmupdate.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QFileInfo>

using FirmwarePageTexts::isNewestMonitor;

namespace {

// A description from the web shown as plain text: a tool tip would otherwise render markup that
// the server sent.
QString plainToolTip(const QString& description)
{
    // The result is rich text in which any markup characters of the description are escaped, so
    // they show as typed.
    return Qt::convertFromPlainText(description, Qt::WhiteSpaceNormal);
}

} // namespace

// Lists the web catalogue's records of all versions for the device's family in the window's
// firmware language. Restricted records are included in diagnostic mode or once a firmware
// password was accepted; otherwise only public ones are. The device must not be null.
QList<Kelm_FILE_VERSION*> VxUtilityMainWindow::webFirmwareRecords(const KelmDevice* device) const
{
    const QString name = KelmDevice::getDeviceNameFromType(device->deviceType);
    const FirmwareInfoUserFilterEnum users =
        (diagMode || optionalFirmwareAccess) ? FirmwareInfoAllUsers : FirmwareInfoPublicUsers;
    return kelmUpdate->firmwareInfo->getFirmwareInfoForDevice(name, firmwareLanguage, FirmwareInfoAllVersions,
                                                              users);
}

// Fills the page that offers a release and a beta. Either argument may be null; its text then
// reads "unknown".
void VxUtilityMainWindow::setKelmBetaUpdateVersionText(Kelm_FILE_VERSION* release, Kelm_FILE_VERSION* beta)
{
    if (!currentDevice)
        return;
    const KelmDevice* device = currentDevice;
    const bool newest = isNewestMonitor(device->deviceType);

    // Each tool tip comes from the first matching record, in the order of the web list. One record
    // can set both tips: a non-beta record with internal status and a nonzero minor version also
    // passes the beta test.
    bool releaseTipSet = false;
    bool betaTipSet = false;
    for (const Kelm_FILE_VERSION* web : webFirmwareRecords(device)) {
        if (!releaseTipSet && !web->beta) {
            ui->labelKelm5ReleaseWhatsNew->setToolTip(plainToolTip(web->description));
            ui->labelKelm5ReleaseWhatsNew_2->setToolTip(plainToolTip(web->description));
            releaseTipSet = true;
        }
        // A record counts as beta if it is flagged beta, or if it is internal and its minor
        // version is not zero.
        if (!betaTipSet &&
            (web->beta || (web->status == Kelm_FILE_VERSION::StatusInternal && web->minor_version != 0.0f))) {
            ui->labelKelm5BetaWhatsNew->setToolTip(plainToolTip(web->description));
            betaTipSet = true;
        }
    }

    const QString currentText = FirmwarePageTexts::currentVersionText(device);
    QString releaseText = QStringLiteral("unknown");
    QString betaText = QStringLiteral("unknown");
    if (release) {
        // The newest monitors show the bundle version with three decimals. Others show the
        // record's version with up to six significant digits, so 2.5 reads "2.5".
        releaseText = newest ? FirmwarePageTexts::threeDecimals(release->bundle_info.version)
                             : QStringLiteral("%1").arg(double(release->version), 0, 'g', 6);
    }
    if (beta)
        betaText = FirmwarePageTexts::recordThreeDecimals(beta, newest);

    const QString name = FirmwarePageTexts::modelName(device);
    // The installed version is named only while the monitor runs its application; in its loader
    // the header leaves it out.
    if (device->runState == KelmDevice::RunStateApplication) {
        ui->labelUpdateKelm5FirmwareHeader->setText(tr("Thanks for connecting your %1. You currently have "
                                                       "firmware version %2.\nUpdates are available. "
                                                       "Select an option to update your firmware.")
                                                        .arg(name, currentText));
    } else {
        ui->labelUpdateKelm5FirmwareHeader->setText(tr("Thanks for connecting your %1.\nUpdates are "
                                                       "available. Select an option to update your firmware.")
                                                        .arg(name));
    }
    ui->labelKelm5BetaFirmwareDescription->setText(tr("Beta Firmware %1").arg(betaText));
    // A release record flagged beta is treated like a missing one, and its install button is
    // disabled.
    if (!release || release->beta) {
        ui->labelKelm5ReleaseFirmwareDescription->setText(tr("There is no release version available."));
        ui->pushButtonUpdateReleaseFirmware->setText(tr("Unavailable"));
        ui->pushButtonUpdateReleaseFirmware->setEnabled(false);
    } else {
        ui->labelKelm5ReleaseFirmwareDescription->setText(
            tr("V%1 is the current general release version of %2 firmware.").arg(releaseText, name));
        ui->pushButtonUpdateReleaseFirmware->setText(tr("Install V%1").arg(releaseText));
        ui->pushButtonUpdateReleaseFirmware->setEnabled(true);
    }
}

// Fills the page that offers a single update. It does nothing without a current device or a
// release record.
void VxUtilityMainWindow::setKelmUpdateVersionText(Kelm_FILE_VERSION* release)
{
    if (!currentDevice || !release)
        return;
    const KelmDevice* device = currentDevice;
    const bool newest = isNewestMonitor(device->deviceType);

    for (const Kelm_FILE_VERSION* web : webFirmwareRecords(device)) {
        // The release tool tip comes from the first non-beta record whose minor version is zero.
        if (!web->beta && web->minor_version == 0.0f) {
            ui->labelKelm5ReleaseWhatsNew->setToolTip(plainToolTip(web->description));
            ui->labelKelm5ReleaseWhatsNew_2->setToolTip(plainToolTip(web->description));
            break;
        }
    }

    const QString currentText = FirmwarePageTexts::currentVersionText(device);
    // For the newest monitors the bundle version is divided by 1000, so a bundle version of 2000
    // shows as "2".
    const QString releaseText = newest ? QString::number(release->bundle_info.version / 1000)
                                       : QStringLiteral("%1").arg(double(release->version), 0, 'g', 6);
    const QString name = FirmwarePageTexts::modelName(device);
    if (device->runState == KelmDevice::RunStateApplication) {
        ui->labelUpdateKelm5FirmwareHeader_2->setText(
            tr("Thanks for connecting your %1. You currently have firmware version %2.\nThere is an update "
               "available. Select install to update your firmware.")
                .arg(name, currentText));
    } else {
        ui->labelUpdateKelm5FirmwareHeader_2->setText(
            tr("Thanks for connecting your %1.\nThere is an update available. Select install to update your "
               "firmware.")
                .arg(name));
    }
    ui->labelKelm5ReleaseFirmwareDescriptionTitle_2->setText(tr("Version %1").arg(releaseText));
    ui->labelKelm5ReleaseFirmwareDescription_2->setText(
        tr("V%1 is the current general release version of %2 firmware.").arg(releaseText, name));
    ui->pushButtonUpdateReleaseFirmware_2->setText(tr("Install V%1").arg(releaseText));
}

// The local catalogue is first refreshed from the archives. With no archive-backed record the
// function returns false and leaves the outputs untouched. Otherwise it fills them, and returns
// true only when the major digits are nonzero.
bool VxUtilityMainWindow::getKelm5LocalVersionInfo(UINT8_T deviceType, unsigned int& combined,
                                                   unsigned int& major, unsigned int& minor,
                                                   QString& fileName, QString& versionText, bool beta)
{
    kelmUpdate->updateLocalFirmwareInfoFromArchives();
    const Kelm_FILE_VERSION* record = catalogueRecord(deviceType, beta);
    if (!record)
        return false;
    combined = record->bundle_info.version;
    major = record->bundle_info.versionDigits;
    minor = record->bundle_info.build;
    fileName = QFileInfo(record->name).fileName();
    // A build of zero shows only the major digits, such as "3". Otherwise the combined value over
    // 1000 is shown with up to six significant digits, so 3125 becomes "3.125".
    if (minor == 0)
        versionText = QString::number(major);
    else
        versionText = QStringLiteral("%1").arg(double(float(combined) / 1000.0f), 3, 'g', 6);
    return major != 0;
}

// Returns null both for a missing record and for a placeholder that names no archive, so a caller
// need only test for null.
Kelm_FILE_VERSION* VxUtilityMainWindow::catalogueRecord(UINT8_T deviceType, bool beta)
{
    // The catalogue keeps a placeholder per family until an archive is found: it names no archive.
    Kelm_FILE_VERSION* record = kelmUpdate->GetLocalFirmwareVersion(deviceType, beta);
    if (!record || record->name.isEmpty())
        return nullptr;
    return record;
}
