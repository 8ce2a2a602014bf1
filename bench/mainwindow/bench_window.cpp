// Start-up cost of the main window: building and showing the real window (form, monitor group,
// card readers, update object, settings, wiring, upload thread) against building and showing the
// bare form on a plain QMainWindow, in the same run. Prints both times and their ratio.
// Settings go to a temporary home folder; every question is answered as a user who cancels. The
// short mode builds each once after the warm-up. Run offscreen or under Xvfb:
//   QT_QPA_PLATFORM=offscreen bench_window [rounds]

#include "benchrun.h"
#include "scriptedprompt.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

template <class Build> double medianMs(int rounds, Build build)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        auto window = build();
        window->show();
        QApplication::processEvents();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        window.reset();
        QApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    QApplication app(argc, argv);
    ScriptedPrompt prompt;
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : BenchRun::pick(9, 1);

    struct BareWindow : QMainWindow
    {
        Ui::VxUtilityMainWindow ui;
    };
    const auto bare = [] {
        auto w = std::make_unique<BareWindow>();
        MainWindowForm::setup(w->ui, w.get());
        return w;
    };
    const auto real = [] {
        auto w = std::make_unique<VxUtilityMainWindow>(nullptr, QStringLiteral("https://127.0.0.1:1/files/"));
        w->readSettings();
        w->handleCommandLineParams(QString());
        return w;
    };
    // One of each first, so that fonts, pictures and plugins are loaded before timing.
    medianMs(1, bare);
    medianMs(1, real);
    const double formMs = medianMs(rounds, bare);
    const double windowMs = medianMs(rounds, real);
    std::printf("bare form built and shown:   %8.1f ms (median of %d)\n", formMs, rounds);
    std::printf("real window built and shown: %8.1f ms (median of %d)\n", windowMs, rounds);
    std::printf("ratio real / bare form:      %8.2f\n", windowMs / formMs);
    if (!prompt.messages.isEmpty()) {
        std::fprintf(stderr, "the window asked: %s\n", qPrintable(prompt.messageTexts().join(" | ")));
        return 1;
    }
    return BenchRun::figure(BenchRun::Mark::None,
                            "real main window built and shown in %.2f x the time of the bare form",
                            windowMs / formMs);
}
