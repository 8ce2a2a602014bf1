#pragma once

// Scenes for the window's screenshot tool. Each workflow adds its pictures in a file of its own
// (windowscreenshot_<topic>.cpp, picked up by the build) that registers a scene:
//
//   static const ScreenshotScene scene(QStringLiteral("firmware"), 20, [](ScreenshotSession& s) {
//       s.grabPage(s.window.ui->updateFirmwarePage, QStringLiteral("updateFirmwarePage"));
//   });
//
// Scenes run in the order of their rank (then name), after the window has been shown once.

#include <QString>

#include <functional>

class QWidget;
class VxUtilityMainWindow;

struct ScreenshotSession
{
    VxUtilityMainWindow& window;
    QString folder;
    // Shows `page` in the window's stack and saves the whole window.
    std::function<void(QWidget* page, const QString& name)> grabPage;
    // Saves any widget as it stands (a dialog, the window in a state a scene has set up).
    std::function<void(QWidget* widget, const QString& name)> grabWidget;
};

class ScreenshotScene
{
public:
    using Run = std::function<void(ScreenshotSession&)>;
    ScreenshotScene(const QString& name, int rank, Run run);
};
