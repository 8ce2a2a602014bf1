// Pictures of the flash-drive firmware pages: the release-or-beta choice with the versions a drive
// and the catalogue hold per machine group, the completion page after a write, and after a failure.
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"
#include "windowscreenshot.h"

#include <QLabel>

namespace {

const ScreenshotScene scene(QStringLiteral("flashdrive"), 60, [](ScreenshotSession& s) {
    VxUtilityMainWindow& w = s.window;
    // The texts as the pages build them for a drive holding three bundles and a catalogue with
    // releases of three machine groups and two betas.
    const QHash<UINT8_T, QString> onDrive{{7, "210"}, {12, "211.005"}, {10, "212"}};
    const QHash<UINT8_T, QString> releases{{7, "32"}, {9, "32"}, {8, "31"}, {11, "33"}};
    const QHash<UINT8_T, QString> betas{{9, "32.015"}, {8, "31.01"}};
    w.ui->labelUpdateUSBFirmwareHeader->setText(
        VxUtilityMainWindow::tr("Thanks for connecting your USB flash drive. You currently have ") +
        w.versionsByGroup(onDrive) +
        VxUtilityMainWindow::tr(". Updates are available. Select the firmware you want to install."));
    w.ui->labelUSBReleaseFirmwareDescription->setText(w.versionsByGroup(releases));
    w.ui->labelUSBBetaFirmwareDescription->setText(w.versionsByGroup(betas));
    s.grabPage(w.ui->updateUSBFirmwareInstallTypeSelectPage,
               QStringLiteral("updateUSBFirmwareInstallTypeSelectPage"));

    w.ui->labelUSBUpdateCompleteDescription->setText(
        VxUtilityMainWindow::tr("<b>Files installed!</b> Your USB flash drive now contains ") +
        w.versionsByGroup({{7, "32"}, {9, "32.015"}, {8, "31"}, {11, "33"}}));
    s.grabPage(w.ui->updateUSBFirmwareCompletePage, QStringLiteral("updateUSBFirmwareCompletePage"));

    // No flash drive to write to: the failure text, and the next steps hidden.
    w.setUSBUpdateCompleteVersionText();
    s.grabPage(w.ui->updateUSBFirmwareCompletePage, QStringLiteral("updateUSBFirmwareCompletePage_failed"));
});

} // namespace
