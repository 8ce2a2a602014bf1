// The program entry: prepares logging, the application object, fonts and translators in a
// fixed order, builds the one main window and runs the event loop.

#include "QsLog.h"
#include "QsLogDest.h"
#include "apppaths.h"
#include "startup.h"
#include "vxutilitymainwindow.h"
#include "widgetuibridge.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include <memory>

// Tests build this file with the entry renamed, so that they can run it in a harness.
#ifndef ZUREVID_ENTRY
#define ZUREVID_ENTRY main
#endif

int ZUREVID_ENTRY(int argc, char** argv)
{
    using namespace QsLogging;

    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");

    QSettings settings(QSettings::UserScope, QStringLiteral("Velmarix"), QStringLiteral("Zurevid"));

    // The log folder is made if it is missing; one that cannot be made shows up as a log file
    // that cannot be opened, and the lines still reach the debug output.
    const QString logFolder = Startup::logFolder(settings);
    QDir().mkpath(logFolder);
    const QString logFilePath = logFolder + QLatin1Char('/') + QLatin1String(Startup::logFileName);

    Logger& logger = Logger::instance();
    logger.setLoggingLevel(TraceLevel);
    DestinationPtr fileDestination = DestinationFactory::MakeFileDestination(
        logFilePath, EnableLogRotation, MaxSizeBytes(Startup::logRotationBytes),
        MaxOldLogCount(Startup::logOldFilesKept));
    logger.addDestination(fileDestination);
    DestinationPtr debugDestination = DestinationFactory::MakeDebugOutputDestination();
    logger.addDestination(debugDestination);

    const QString version = Startup::versionText();
    QLOG_INFO() << ",SYSTEM,"
                << "***Program started:" << version << "***";

    QApplication application(argc, argv);
    // The libraries below the widgets show their boxes and move their bars through this bridge.
    WidgetUiBridge::install();
    // What the application object left of the arguments, in order.
    const QStringList arguments = Startup::remainingArguments(argc, argv);
    const QString argumentString = arguments.join(QLatin1Char(' '));

    Startup::loadEmbeddedFonts(
        QStringLiteral(":/fonts/Resources/ProximaNova/Proxima Nova/"),
        {QStringLiteral("ProximaNova-Reg.otf"), QStringLiteral("ProximaNova-Sbold.otf")});

    QCoreApplication::setOrganizationName(QStringLiteral("Velmarix"));
    QCoreApplication::setApplicationName(QStringLiteral("Zurevid"));

    const QString translationFolder1 = AppPaths::dataFolder(QStringLiteral("Translations"));
    const QString translationFolder2 =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/Translations/");
    auto qtTranslator = std::make_unique<QTranslator>();
    auto programTranslator = std::make_unique<QTranslator>();
    Startup::installTranslators(translationFolder1, translationFolder2, QLocale::system().name(),
                                *qtTranslator, *programTranslator);

    const QString firmwareSite = Startup::firmwareSite(arguments, settings);

    int exitCode = 0;
    {
        VxUtilityMainWindow window(nullptr, firmwareSite);
        window.readSettings();
        window.handleCommandLineParams(argumentString);
        window.setLoggerInfo(logFolder, fileDestination);
        window.loadLibraries();
        window.show();

        exitCode = application.exec();

        window.unloadLibraries();
        window.saveWindowSize(0);
    }
    // The translators go before the application object (the program's first), the logger stays
    // until process exit and writes every line still queued.
    programTranslator.reset();
    qtTranslator.reset();
    return exitCode;
}
