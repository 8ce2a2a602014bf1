// The connectivity header as devices come and go, and the multiple-device warning: simulated
// monitors on the in-process bus, a flash drive by its presence flag. Also the callout frame of
// the form's widget set, with its picture and a text.

#include "windowscreenshot.h"

#include "customcallout.h"
#include "kelmdevice.h"
#include "multipledevicewarningdialog.h"
#include "simbus.h"
#include "testkey.h"
#include "tkcipher.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QEventLoop>
#include <QTimer>

namespace {

// Plugs the monitor in and waits (at most five seconds) until the window has been told.
std::string plugAndWait(sim::Bus& bus, VxUtilityMainWindow& w, const std::shared_ptr<sim::Monitor>& m)
{
    QEventLoop loop;
    const auto c = QObject::connect(&w.kelmGroup, &KelmGroup::kelmDiscovered, &loop, [&] {
        QTimer::singleShot(300, &loop, &QEventLoop::quit); // the state reports that follow
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    const std::string path = bus.plug(m);
    loop.exec();
    QObject::disconnect(c);
    return path;
}

std::shared_ptr<sim::Monitor> monitor(uint8_t code, const char* serial, bool card)
{
    auto m = std::make_shared<sim::Monitor>(sim::Config::forDeviceType(code, sim::kTestKey, serial));
    if (card) {
        // A card whose header the window reads: three copies of a revision 1.3 card information.
        std::vector<uint8_t> bytes(32768, 0xFF);
        const uint8_t info[16] = {0, 0, 1, 1, 3, 0, 0, 1, 0, 0, 0x0F, 0x6C, 0, 0, 0x0F, 0x6C};
        for (int copy = 0; copy < 3; ++copy) {
            unsigned sum = 0;
            for (int i = 2; i < 16; ++i)
                sum += info[i];
            std::copy(info, info + 16, bytes.begin() + 16 * copy);
            bytes[size_t(16 * copy)] = uint8_t(sum >> 8);
            bytes[size_t(16 * copy + 1)] = uint8_t(sum);
        }
        m->insertCard(bytes);
    } else {
        m->setCardPresent(false);
    }
    return m;
}

} // namespace

static const ScreenshotScene scene(QStringLiteral("devices"), 30, [](ScreenshotSession& s) {
    VxUtilityMainWindow& w = s.window;
    static sim::Bus bus;
    bus.install();
    tkcipher_set_authenkey(sim::kTestKey);
    w.loadLibraries();
    w.kelmGroup.enableCallbacks();

    w.updateConnectedDeviceStatus();
    s.grabPage(w.ui->mainMenuPage, QStringLiteral("header-no-devices"));

    w.flashDrivePresent = true;
    w.updateConnectedDeviceStatus();
    s.grabPage(w.ui->mainMenuPage, QStringLiteral("header-flash-drive"));
    w.flashDrivePresent = false;

    const std::string kelm4 = plugAndWait(bus, w, monitor(3, "430012345", true));
    s.grabPage(w.ui->mainMenuPage, QStringLiteral("header-card-in-kelm4"));

    w.flashDrivePresent = true;
    const std::string kelm5 = plugAndWait(bus, w, monitor(9, "500012345", false));
    s.grabPage(w.ui->mainMenuPage, QStringLiteral("header-multiple-devices"));
    if (w.multipleDeviceDialog)
        s.grabWidget(w.multipleDeviceDialog, QStringLiteral("multipleDeviceWarningDialog"));

    w.flashDrivePresent = false;
    bus.unplug(kelm4);
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    w.updateConnectedDeviceStatus();
    s.grabPage(w.ui->mainMenuPage, QStringLiteral("header-kelm5"));

    bus.unplug(kelm5);
    w.kelmGroup.disableCallbacks();
    w.unloadLibraries();
});

static const ScreenshotScene callout(QStringLiteral("callout"), 31, [](ScreenshotSession& s) {
    CustomCallout frame;
    frame.text = QStringLiteral("Insert the Quillet into the card reader, then press Continue.");
    frame.resize(300, 110);
    frame.show();
    s.grabWidget(&frame, QStringLiteral("customCallout"));
});
