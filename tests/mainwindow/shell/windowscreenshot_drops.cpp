// Pictures of what a dropped file shows: the status page of an update from a dropped archive and
// from a dropped image (the longest headers of the page), and the status bar after a bundle file was
// written into a monitor's loader.

#include "updatewidget.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"
#include "windowscreenshot.h"

#include <QLabel>
#include <QStatusBar>

namespace {

const ScreenshotScene scene(QStringLiteral("drops"), 35, [](ScreenshotSession& s) {
    VxUtilityMainWindow& w = s.window;
    w.statusBar()->clearMessage();
    w.ui->kelmInformationLabel->setText(QStringLiteral("Application Firmware Version: 031"));
    w.ui->updateKelmStatusTextLabel->setText(
        QStringLiteral("<h3>Initiating Kelm Firmware Update.</h3>  \n <h2>Please wait...</h2>"));
    w.ui->updateStatusWidget->setCurrentStep(0);

    w.ui->labelUpdateFirmwareHeader->setText(
        VxUtilityMainWindow::tr(
            "Update to %1 in progress.  Keep your %2 connected to your computer until the "
            "update is complete.  The update will take several minutes.")
            .arg(QStringLiteral("_032.015"), QStringLiteral("Kelm5")));
    s.grabPage(w.ui->updateFirmwareStatusPage, QStringLiteral("updateFirmwareStatusPage-droppedArchive"));

    w.ui->labelUpdateFirmwareHeader->setText(
        VxUtilityMainWindow::tr(
            "Update binary image in progress.  Keep your %1 connected to your computer until "
            "the update is complete.  The update will take several minutes.")
            .arg(QStringLiteral("Kelm5")));
    s.grabPage(w.ui->updateFirmwareStatusPage, QStringLiteral("updateFirmwareStatusPage-droppedImage"));

    w.statusBar()->showMessage(VxUtilityMainWindow::tr("Wrote Bundle File"));
    s.grabPage(w.ui->mainMenuPage, QStringLiteral("mainMenuPage-wroteBundleFile"));
    w.statusBar()->clearMessage();
});

} // namespace
