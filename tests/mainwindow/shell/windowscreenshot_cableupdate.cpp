// Pictures of the firmware pages of an update by cable: the release page, the release-or-beta page,
// the status page with the pie part way through a run, and the completion pages. The texts come
// from the window's own methods for a Kelm5 on 31.000 and a catalogue with 32.000 and 32.012.

#include "kelm4device.h"
#include "kelm5device.h"
#include "kelmfileversion.h"
#include "updatewidget.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"
#include "windowscreenshot.h"

#include <QLabel>
#include <QStatusBar>

#include <memory>

namespace {

Kelm_FILE_VERSION record(unsigned int major, unsigned int build, const QString& file)
{
    Kelm_FILE_VERSION r;
    r.version = float(major) + float(build) / 1000.0f;
    r.major_version = float(major);
    r.minor_version = float(build);
    r.beta = build != 0;
    r.name = QStringLiteral("/home/user/.local/share/Velmarix/Zurevid/KelmFirmware/") + file;
    r.bundle_info.versionDigits = major;
    r.bundle_info.build = build;
    r.bundle_info.version = major * 1000 + build;
    return r;
}

const ScreenshotScene scene(QStringLiteral("cableupdate"), 30, [](ScreenshotSession& s) {
    VxUtilityMainWindow& w = s.window;
    Kelm5Device monitor(9);
    monitor.runState = KelmDevice::RunStateApplication;
    monitor.firmwareMajor = 31;
    monitor.bundleInfo = std::make_shared<Kelm5_BUNDLE_INFO>();
    monitor.bundleInfo->versionDigits = 31;
    monitor.bundleInfo->version = 31000;
    KelmDevice* before = w.currentDevice;
    w.currentDevice = &monitor;

    Kelm_FILE_VERSION release = record(32, 0, QStringLiteral("kelm5v2_032.000.7z"));
    Kelm_FILE_VERSION beta = record(32, 12, QStringLiteral("kelm5v2_032.012.7z"));
    w.setKelmUpdateVersionText(&release);
    s.grabPage(w.ui->updateFirmwareInstallReleasePage, QStringLiteral("updateFirmwareInstallReleasePage"));
    w.setKelmBetaUpdateVersionText(&release, &beta);
    s.grabPage(w.ui->updateFirmwareInstallTypeSelectPage,
               QStringLiteral("updateFirmwareInstallTypeSelectPage"));
    w.setKelmBetaUpdateVersionText(nullptr, &beta);
    s.grabPage(w.ui->updateFirmwareInstallTypeSelectPage,
               QStringLiteral("updateFirmwareInstallTypeSelectPage-betaOnly"));

    // Part way through a run, as the window and the engine leave the page.
    w.ui->labelUpdateFirmwareHeader->setText(
        VxUtilityMainWindow::tr(
            "Update to V%1 in progress.  Keep your %2 connected to your computer until the "
            "update is complete.  The update will take several minutes.")
            .arg(QStringLiteral("32.012"), QStringLiteral("Kelm5")));
    w.ui->kelmInformationLabel->setText(QStringLiteral("Application Firmware Version: 031"));
    w.ui->updateKelmStatusTextLabel->setText(
        QStringLiteral("<h3>Kelm is updating the firmware.  \nPlease wait...</h3>"));
    w.ui->updateStatusWidget->setNumSteps(120);
    w.ui->updateStatusWidget->progressEnabled = true;
    w.ui->updateStatusWidget->setCurrentStep(51);
    s.grabPage(w.ui->updateFirmwareStatusPage, QStringLiteral("updateFirmwareStatusPage"));
    w.ui->updateStatusWidget->setCurrentStep(0);
    w.ui->updateStatusWidget->progressEnabled = false;

    // The ends of a run: a Kelm5 now on 32.012, then a Kelm4.
    monitor.bundleInfo->build = 12;
    monitor.bundleInfo->versionDigits = 32;
    monitor.bundleInfo->version = 32012;
    w.updateRunOpen = true;
    w.kelmUpdateFinished(true);
    s.grabPage(w.ui->updateFirmwareCompletePage, QStringLiteral("updateFirmwareCompletePage-Kelm5"));
    Kelm4Device older(3);
    older.runState = KelmDevice::RunStateApplication;
    w.currentDevice = &older;
    w.updateRunOpen = true;
    w.kelmUpdateFinished(true);
    s.grabPage(w.ui->updateFirmwareCompletePage, QStringLiteral("updateFirmwareCompletePage-Kelm4"));
    w.ui->labelMonitorConversionCompleteDescription->setText(
        VxUtilityMainWindow::tr("You can now disconnect your %1 and resume using it on your %2.")
            .arg(QStringLiteral("Kelm5"), QStringLiteral("Pedara")));
    s.grabPage(w.ui->monitorConversionCompletePage, QStringLiteral("monitorConversionCompletePage"));

    w.currentDevice = before;
    w.statusBar()->clearMessage();
});

} // namespace
