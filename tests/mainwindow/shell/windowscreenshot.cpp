// Pictures of the real main window for a person to look at: the main menu first, then the
// settings and advanced diagnostics pages. Run under Xvfb by screenshot.sh:
//   window_screenshot <output folder> [command-line words...]

#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(1, QStringLiteral("."));
    QDir().mkpath(folder);

    VxUtilityMainWindow window(nullptr, QStringLiteral("https://127.0.0.1:1/files/"));
    window.readSettings();
    window.handleCommandLineParams((QStringList{args.first()} + args.mid(2)).join(QLatin1Char(' ')));
    window.show();

    int shot = 0;
    const auto grab = [&](QWidget* page, const QString& name) {
        window.ui->stackedWidget->setCurrentWidget(page);
        QApplication::processEvents();
        const QString file =
            QStringLiteral("%1/%2-%3.png").arg(folder).arg(++shot, 2, 10, QLatin1Char('0')).arg(name);
        window.grab().save(file);
        qInfo("%s (%dx%d at %d,%d; screen %dx%d)", qPrintable(file), window.width(), window.height(),
              window.x(), window.y(), window.screen()->geometry().width(),
              window.screen()->geometry().height());
    };
    QTimer::singleShot(500, &window, [&] {
        grab(window.ui->mainMenuPage, QStringLiteral("mainMenuPage"));
        grab(window.ui->settingsPage, QStringLiteral("settingsPage"));
        grab(window.ui->advancedDiagsPage, QStringLiteral("advancedDiagsPage"));
        app.quit();
    });
    return app.exec();
}
