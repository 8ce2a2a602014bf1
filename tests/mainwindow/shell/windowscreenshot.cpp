// Pictures of the real main window for a person to look at: the main menu first, then the
// settings and advanced diagnostics pages, then every registered scene. Run under Xvfb by
// screenshot.sh:
//   window_screenshot <output folder> [command-line words...]

#include "windowscreenshot.h"

#include "startup.h"

#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// One scene: its name, a rank that orders it among the others, and the callback that takes the
// pictures.
struct Registered
{
    QString name;
    int rank;
    ScreenshotScene::Run run;
};

// The list is a function-local static built on first call, so a ScreenshotScene constructed at any
// time, even during static initialisation, finds it ready.
std::vector<Registered>& scenes()
{
    static std::vector<Registered> list;
    return list;
}

} // namespace

ScreenshotScene::ScreenshotScene(const QString& name, int rank, Run run)
{
    // Registration only appends; the order scenes run in is decided later in main by rank and then
    // name.
    scenes().push_back({name, rank, std::move(run)});
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The output folder is the first argument, "." when none is given, and is created along with
    // any missing parents.
    const QString folder = args.value(1, QStringLiteral("."));
    QDir().mkpath(folder);
    // The same typeface the program embeds, so the pictures show what a user sees.
    Startup::loadEmbeddedFonts(
        QStringLiteral(":/fonts/Resources/ProximaNova/Proxima Nova/"),
        {QStringLiteral("ProximaNova-Reg.otf"), QStringLiteral("ProximaNova-Sbold.otf")});

    VxUtilityMainWindow window(nullptr, QStringLiteral("https://127.0.0.1:1/files/"));
    window.readSettings();
    // The folder argument is removed before the words reach the window: "window_screenshot out -x
    // y" becomes "window_screenshot -x y".
    window.handleCommandLineParams((QStringList{args.first()} + args.mid(2)).join(QLatin1Char(' ')));
    window.show();

    // Each picture is numbered in the order it is taken, zero-padded to two digits, as in
    // "01-mainMenuPage.png".
    int shot = 0;
    const auto grabWidget = [&](QWidget* widget, const QString& name) {
        // Pending events are processed first so a page switch has been painted before the grab.
        QApplication::processEvents();
        const QString file =
            QStringLiteral("%1/%2-%3.png").arg(folder).arg(++shot, 2, 10, QLatin1Char('0')).arg(name);
        widget->grab().save(file);
        // The log gives the file, the widget's size and position, and the screen size, to make a
        // picture of the wrong size easy to spot.
        qInfo("%s (%dx%d at %d,%d; screen %dx%d)", qPrintable(file), widget->width(), widget->height(),
              widget->x(), widget->y(), widget->screen()->geometry().width(),
              widget->screen()->geometry().height());
    };
    const auto grabPage = [&](QWidget* page, const QString& name) {
        window.ui->stackedWidget->setCurrentWidget(page);
        grabWidget(&window, name);
    };
    // The pictures are taken 500 ms after the event loop starts, once the shown window has been
    // laid out and painted.
    QTimer::singleShot(500, &window, [&] {
        grabPage(window.ui->mainMenuPage, QStringLiteral("mainMenuPage"));
        grabPage(window.ui->settingsPage, QStringLiteral("settingsPage"));
        grabPage(window.ui->advancedDiagsPage, QStringLiteral("advancedDiagsPage"));
        auto& list = scenes();
        // stable_sort orders by rank, then by name for equal ranks; for example, ranks 2, 1, 1
        // with names c, b, a run as a, b, c.
        std::stable_sort(list.begin(), list.end(), [](const Registered& a, const Registered& b) {
            return a.rank != b.rank ? a.rank < b.rank : a.name < b.name;
        });
        ScreenshotSession session{window, folder, grabPage, grabWidget};
        for (const auto& scene : list)
            scene.run(session);
        // The application quits only after every scene has run, ending app.exec().
        app.quit();
    });
    return app.exec();
}
