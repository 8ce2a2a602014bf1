// Runs the program entry with the real main window, which is closed as soon as the event loop
// runs, as a user would close it.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int zurevidEntry(int argc, char** argv);

static void closeTopLevelWindowsOnceRunning()
{
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                w->close();
        }
    });
}
Q_COREAPP_STARTUP_FUNCTION(closeTopLevelWindowsOnceRunning)

int main(int argc, char** argv)
{
    return zurevidEntry(argc, argv);
}
