/*
 * Stands in for the application's main window in the entry-point tests. Each call appends one
 * tab-separated line to a single process-wide list, so a test can check the order of calls and the
 * state the entry code set up before the window was built.
 */
#include "vxutilitymainwindow.h"

#include "QsLog.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QTimer>

// The function-local static is shared by every window and is never cleared here.
QStringList& windowCalls()
{
    static QStringList calls;
    return calls;
}

VxUtilityMainWindow::VxUtilityMainWindow(QWidget* parent, QString firmwareSite) : QMainWindow(parent)
{
    windowCalls() << QStringLiteral("ctor\t") + firmwareSite;
    windowCalls() << QStringLiteral("identity\t%1\t%2")
                         .arg(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    // arg(bool) writes "true" or "false" for whether the font family was registered before
    // construction.
    windowCalls()
        << QStringLiteral("fonts\t%1").arg(QFontDatabase::families().contains(QStringLiteral("Cantarell")));
    // Shows whether a translator is installed by the time the window is built.
    windowCalls() << QStringLiteral("translated\t") + QCoreApplication::translate("QShortcut", "Ctrl");
}

VxUtilityMainWindow::~VxUtilityMainWindow()
{
    windowCalls() << QStringLiteral("dtor");
}

void VxUtilityMainWindow::readSettings()
{
    windowCalls() << QStringLiteral("readSettings");
}

void VxUtilityMainWindow::handleCommandLineParams(const QString& arguments)
{
    windowCalls() << QStringLiteral("handleCommandLineParams\t") + arguments;
}

void VxUtilityMainWindow::setLoggerInfo(QString logFolder,
                                        QSharedPointer<QsLogging::Destination> fileDestination)
{
    // Records the folder, the destination's type or "null", and whether the logger already holds a
    // file destination.
    windowCalls() << QStringLiteral("setLoggerInfo\t%1\t%2\t%3")
                         .arg(logFolder, fileDestination ? fileDestination->type() : QStringLiteral("null"))
                         .arg(QsLogging::Logger::instance().hasDestinationOfType("file"));
}

void VxUtilityMainWindow::loadLibraries()
{
    windowCalls() << QStringLiteral("loadLibraries");
}

void VxUtilityMainWindow::show()
{
    windowCalls() << QStringLiteral("show");
    QMainWindow::show();
    // The zero-delay timer closes the window once the event loop runs, so the test ends without
    // any input.
    QTimer::singleShot(0, this, &QWidget::close);
}

void VxUtilityMainWindow::unloadLibraries()
{
    windowCalls() << QStringLiteral("unloadLibraries");
}

void VxUtilityMainWindow::saveWindowSize(int value)
{
    windowCalls() << QStringLiteral("saveWindowSize\t%1").arg(value);
}
