#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kPublicSite = QStringLiteral("https://www.velmarix.com/files/");
const QString kPreReleaseSite = QStringLiteral("https://www.velmarix.com/QuilletUtility/prerelease/");
const QRegularExpression
    kBanner(QStringLiteral("^INFO  \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} ,SYSTEM, "
                           "\\*\\*\\*Program started: \"V7\\.14\\.0\" \\*\\*\\* $"));

// One start of a harness in its own home, settings and data folders.
struct Run
{
    QTemporaryDir root;
    QString home() const { return root.filePath(QStringLiteral("home")); }
    QString dataFolder() const { return root.filePath(QStringLiteral("data/Velmarix/Zurevid")); }
    QString settingsFile() const { return root.filePath(QStringLiteral("config/Velmarix/Zurevid.conf")); }
    QString defaultLogFolder() const { return home() + QStringLiteral("/Documents/Velmarix/VxUtility/Log"); }

    QStringList stdoutLines;
    QString stderrText;
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;

    Run()
    {
        QDir().mkpath(home() + QStringLiteral("/Documents"));
        QDir().mkpath(root.filePath(QStringLiteral("config")));
    }
    void setSetting(const QString& key, const QVariant& value)
    {
        QSettings s(settingsFile(), QSettings::IniFormat);
        s.setValue(key, value);
    }
    bool start(const QString& program, const QStringList& arguments)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_MESSAGES"));
        env.remove(QStringLiteral("LANGUAGE"));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        p.setProcessEnvironment(env);
        p.start(program, arguments);
        if (!p.waitForFinished(60000))
            return false;
        stdoutLines =
            QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        stderrText = QString::fromLocal8Bit(p.readAllStandardError());
        exitCode = p.exitCode();
        status = p.exitStatus();
        return true;
    }
    QStringList logLines(const QString& folder) const
    {
        QFile f(folder + QStringLiteral("/VxUtilityLog.csv"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};
} // namespace

class TestEntry : public QObject
{
    Q_OBJECT
private slots:
    // The window is called in the fixed order with the chosen site, the argument string and
    // the log folder; the log starts with the banner and the translation lines.
    void startUp_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("argumentString");

        QTest::newRow("no arguments") << QStringList() << QVariantMap() << kPublicSite << "";
        QTest::newRow("pre-release switch")
            << QStringList{"-debugSite"} << QVariantMap() << kPreReleaseSite << "-debugSite";
        QTest::newRow("switch inside a longer word")
            << QStringList{"x-debugSitey.qbk"} << QVariantMap() << kPublicSite << "x-debugSitey.qbk";
        QTest::newRow("switch in other letter case")
            << QStringList{"-DEBUGSITE"} << QVariantMap() << kPublicSite << "-DEBUGSITE";
        QTest::newRow("argument with blanks becomes several words")
            << QStringList{"-diag", "my card.qbk", "-debugSite"} << QVariantMap() << kPreReleaseSite
            << "-diag my card.qbk -debugSite";
        QTest::newRow("stored sites")
            << QStringList{"-debugSite"}
            << QVariantMap{{"Firmware Download Site", "https://127.0.0.1:8443/files/"},
                           {"Pre-release Firmware Site", "https://127.0.0.1:8443/pre"}}
            << "https://127.0.0.1:8443/pre/"
            << "-debugSite";
        QTest::newRow("plain http site refused")
            << QStringList() << QVariantMap{{"Firmware Download Site", "http://127.0.0.1/files/"}}
            << kPublicSite << "";
        QTest::newRow("site carrying an account refused")
            << QStringList{"-debugSite"}
            << QVariantMap{{"Pre-release Firmware Site", "https://user:secret@127.0.0.1/pre/"}}
            << kPreReleaseSite << "-debugSite";
    }
    void startUp()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QVariantMap, settings);
        QFETCH(QString, site);
        QFETCH(QString, argumentString);

        Run run;
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            run.setSetting(it.key(), it.value());
        QVERIFY(run.start(QStringLiteral(ZUREVID_ENTRY_FAKE), arguments));
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);

        const QStringList expected{
            "ctor\t" + site,
            "identity\tVelmarix\tZurevid",
            "fonts\t1",
            "translated\tCtrl",
            "readSettings",
            "handleCommandLineParams\t" + argumentString,
            "setLoggerInfo\t" + run.defaultLogFolder() + "\tfile\t1",
            "loadLibraries",
            "show",
            "unloadLibraries",
            "saveWindowSize\t0",
            "dtor",
            "exit\t0",
        };
        QCOMPARE(run.stdoutLines, expected);

        const QStringList log = run.logLines(run.defaultLogFolder());
        QVERIFY(log.size() >= 5);
        QVERIFY2(kBanner.match(log.at(0)).hasMatch(), qPrintable(log.at(0)));
        QVERIFY(log.at(1).endsWith(",SYSTEM, Translation file path1:  \"" + run.dataFolder() +
                                   "/Translations\" "));
        QVERIFY(log.at(2).endsWith("/../Resources/Translations/\" "));
        QVERIFY(log.at(2).contains(",SYSTEM, Translation file path2:  \""));
        QVERIFY(log.at(3).endsWith(",SYSTEM, Locale system name: \"de_DE\" "));
        QVERIFY(log.at(4).endsWith(",SYSTEM, Translation file:  \"VelmarixUtility_de_DE\" "));
        for (const QString& line : log)
            QVERIFY2(!line.startsWith(QLatin1String("WARN")) || settings.size(), qPrintable(line));
        // Every line also went to the debug output.
        QVERIFY(run.stderrText.contains(log.at(0)));
    }

    // Translation files in the per-user data folder are found first; the program's file is
    // then not looked for elsewhere.
    void translationsFromDataFolder()
    {
        const QString qtbase = QStringLiteral("/usr/share/qt6/translations/qtbase_de.qm");
        if (!QFile::exists(qtbase))
            QSKIP("Qt's German translations are not installed");
        Run run;
        const QString folder = run.dataFolder() + QStringLiteral("/Translations");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(qtbase, folder + QStringLiteral("/qt_de_DE.qm")));
        QVERIFY(QFile::copy(qtbase, folder + QStringLiteral("/VelmarixUtility_de.qm")));
        QVERIFY(run.start(QStringLiteral(ZUREVID_ENTRY_FAKE), {}));
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.stdoutLines.contains(QStringLiteral("translated\tStrg")));
        const QStringList log = run.logLines(run.defaultLogFolder());
        for (const QString& line : log)
            QVERIFY2(!line.contains(QLatin1String("Translation file: ")), qPrintable(line));
    }

    // A log folder that cannot be made: the lines reach only the debug output, and the window
    // still receives that folder.
    void logFolderThatCannotBeMade()
    {
        Run run;
        QFile blocker(run.home() + QStringLiteral("/blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString folder = run.home() + QStringLiteral("/blocker/Log");
        run.setSetting(QStringLiteral("Log Files Path"), folder);
        QVERIFY(run.start(QStringLiteral(ZUREVID_ENTRY_FAKE), {}));
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.stdoutLines.contains("setLoggerInfo\t" + folder + "\tfile\t1"));
        QVERIFY(run.logLines(folder).isEmpty());
        QVERIFY(run.stderrText.contains(QLatin1String("QsLog: could not open log file ")));
        QVERIFY(run.stderrText.contains(QLatin1String("***Program started: \"V7.14.0\" ***")));
    }

    // The program with its real window: the log appears under Documents, the window closes and
    // the program ends cleanly, having stored the window geometry on the way out.
    void realWindowClosesCleanly()
    {
        Run run;
        QVERIFY(run.start(QStringLiteral(ZUREVID_ENTRY_REAL), {}));
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);
        const QStringList log = run.logLines(run.defaultLogFolder());
        QVERIFY(!log.isEmpty());
        QVERIFY2(kBanner.match(log.at(0)).hasMatch(), qPrintable(log.at(0)));
        QSettings stored(run.settingsFile(), QSettings::IniFormat);
        QVERIFY(!stored.value(QStringLiteral("Window Geometry")).toByteArray().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEntry)
#include "tst_entry.moc"
