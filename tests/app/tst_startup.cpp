/*
 * Checks two start-up helpers: loading embedded font files from a resource folder, which returns
 * how many it added and logs a warning for each file it cannot open or that the font database
 * refuses, and resolving the log folder from a settings key. The font test attaches a capturing
 * destination to the QsLog logger, logs a marker line and waits for it, then compares only the
 * warnings' text. The log folder test writes its own temporary settings file, so no existing
 * settings are read.
 */
#include "QsLog.h"
#include "capturedestination.h"
#include "startup.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace QsLogging;

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // A font that cannot be read or is refused is a warning in the log; start-up goes on.
    void fonts_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("added");
        QTest::addColumn<QStringList>("warnings");
        // Resource folder holding the two embedded typeface files; each row passes file names
        // relative to its folder.
        const QString fonts = QStringLiteral(":/fonts/Resources/ProximaNova/Proxima Nova/");
        QTest::newRow("both embedded fonts")
            << fonts << QStringList{"ProximaNova-Reg.otf", "ProximaNova-Sbold.otf"} << 2 << QStringList();
        QTest::newRow("both missing") << fonts << QStringList{"a.otf", "b.otf"} << 0
                                      << QStringList{"Unable to open Proxima Nova font \"a.otf\" ",
                                                     "Unable to open Proxima Nova font \"b.otf\" "};
        // The picture resource opens, so it reaches the font database and is refused there, which
        // logs a different warning from a file that cannot be opened.
        QTest::newRow("missing, then refused")
            << QStringLiteral(":/images/Resources/")
            << QStringList{"none.otf", "update_progress_animation.png"} << 0
            << QStringList{"Unable to open Proxima Nova font \"none.otf\" ",
                           "Unable to add Proxima Nova fonts to database \"update_progress_animation.png\" "};
    }
    void fonts()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, names);
        QFETCH(int, added);
        QFETCH(QStringList, warnings);
        QSharedPointer<CaptureDestination> capture(new CaptureDestination);
        // Trace level, so no warning is filtered out before it reaches the capture.
        Logger::instance().setLoggingLevel(TraceLevel);
        Logger::instance().addDestination(capture);
        QCOMPARE(Startup::loadEmbeddedFonts(folder, names), added);
        // A fatal line serves as end marker: QTRY_VERIFY polls until it is the last captured line,
        // and the test treats that as proof that the warnings logged before it have arrived too.
        QLOG_FATAL() << "end";
        QTRY_VERIFY(!capture->lines().isEmpty() && capture->lines().last().endsWith(QLatin1String(" end ")));
        Logger::instance().removeDestination(capture);
        QStringList got;
        for (const QString& line : capture->lines()) {
            // Only warning lines count; everything up to and including ",SYSTEM, " is dropped so
            // the rows compare message text alone.
            if (line.startsWith(QLatin1String("WARN ")))
                got << line.section(QStringLiteral(",SYSTEM, "), 1);
        }
        QCOMPARE(got, warnings);
    }

    // The forms name the typeface "Proxima Nova Rg" and "Proxima Nova"; once the embedded files
    // are loaded both names resolve to the family those files hold, not to the wider default face.
    void formFontNamesResolveToEmbeddedFace()
    {
        const QString fonts = QStringLiteral(":/fonts/Resources/ProximaNova/Proxima Nova/");
        QCOMPARE(Startup::loadEmbeddedFonts(fonts, {QStringLiteral("ProximaNova-Reg.otf")}), 1);
        QFile file(fonts + QStringLiteral("ProximaNova-Reg.otf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Adding the same file's data a second time is how the test learns the family name the
        // file declares, which both form names must resolve to.
        const QStringList embedded =
            QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFontFromData(file.readAll()));
        QVERIFY(!embedded.isEmpty());
        // QFontInfo reports the family actually matched, not the one requested, so a fallback face
        // would fail the comparison.
        for (const char* asked : {"Proxima Nova Rg", "Proxima Nova"})
            QCOMPARE(QFontInfo(QFont(QString::fromLatin1(asked), 16)).family(), embedded.first());
    }

    void logFolder_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        const QString home = QDir::homePath();
        // With no stored value the folder defaults to a fixed subpath of Documents in the home
        // folder.
        QTest::newRow("default under Documents")
            << QVariant() << QDir::cleanPath(home + "/Documents") + "/Velmarix/VxUtility/Log";
        QTest::newRow("absolute kept") << QVariant("/var/tmp/logs") << "/var/tmp/logs";
        // A relative stored path is resolved against the home folder, not the working directory.
        QTest::newRow("relative taken below home") << QVariant("logs/here") << home + "/logs/here";
    }
    void logFolder()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // An INI file inside a temporary directory gives each row fresh, empty settings that are
        // removed afterwards.
        QSettings settings(dir.filePath(QStringLiteral("s.conf")), QSettings::IniFormat);
        if (stored.isValid())
            settings.setValue(QStringLiteral("Log Files Path"), stored);
        QCOMPARE(Startup::logFolder(settings), expected);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
