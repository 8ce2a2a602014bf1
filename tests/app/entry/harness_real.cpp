// Runs the program entry with the real main window, which is closed as soon as the event loop
// runs and shows it, as a user would close it.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int zurevidEntry(int argc, char** argv);

static void closeTopLevelWindowsOnceRunning()
{
    // The window may first be shown after nested event loops of its construction (the keyring is
    // asked there), so look until a window is visible, then close it.
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        bool closed = false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) {
                w->close();
                closed = true;
            }
        }
        if (closed)
            timer->stop();
    });
    timer->start(20);
}
Q_COREAPP_STARTUP_FUNCTION(closeTopLevelWindowsOnceRunning)

int main(int argc, char** argv)
{
    return zurevidEntry(argc, argv);
}
