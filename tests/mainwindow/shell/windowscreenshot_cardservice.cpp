// The Quillet page on a machine without a running smart-card service: the box that says so, over
// the window, as the screen shows it (the box is the real one and is closed once grabbed). It runs
// first, while nothing is attached, as on the machine of a user who has just plugged a reader in.

#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"
#include "windowscreenshot.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

namespace {

const ScreenshotScene scene(QStringLiteral("cardservice"), 10, [](ScreenshotSession& s) {
    VxUtilityMainWindow& w = s.window;
    w.smartCard.serviceUnreachable = true; // as the poll finds it without pcscd
    w.ui->stackedWidget->setCurrentWidget(w.ui->uploadTransferPage);

    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        watch.stop();
        s.grabWidget(box, QStringLiteral("cardServiceUnreachable-box"));
        if (QScreen* screen = w.screen()) {
            screen->grabWindow(0).save(
                QStringLiteral("%1/uploadTransferFromQuilletConnectDevicePage-cardServiceUnreachable.png")
                    .arg(s.folder));
        }
        box->done(QMessageBox::Ok);
        loop.quit();
    });
    watch.start(100);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit); // no box: nothing to grab
    w.ui->pushButtonUploadQuillet->click();
    loop.exec();
});

} // namespace
