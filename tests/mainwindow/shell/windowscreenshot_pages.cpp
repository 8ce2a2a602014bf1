// Pages whose layout alone is worth a look: a firmware page, the data viewer page and the
// conversion page, as the form builds them before any workflow fills them in.

#include "windowscreenshot.h"

#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

static const ScreenshotScene scene(QStringLiteral("pages"), 90, [](ScreenshotSession& s) {
    s.grabPage(s.window.ui->updateFirmwareInstallTypeSelectPage,
               QStringLiteral("updateFirmwareInstallTypeSelectPage"));
    s.grabPage(s.window.ui->dataViewerPage, QStringLiteral("dataViewerPage"));
    s.grabPage(s.window.ui->convertMonitorPage, QStringLiteral("convertMonitorPage"));
});
