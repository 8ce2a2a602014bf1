#include "../sim/recordingviewer.h"
#include "desktopstandin.h"
#include "externalviewer.h"
#include "scriptedprompt.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kAppKey = QStringLiteral("External Viewer Application Path Name");
const QString kDataKey = QStringLiteral("CSV Quillet File Save");
const QString kAppTitle = QStringLiteral("Choose a spreadsheet viewer application");
const QString kDataTitle = QStringLiteral("Cannot locate data file - Please locate and choose");
} // namespace

Q_DECLARE_METATYPE(ExternalViewer::LaunchFailure)

class TestExternalViewer : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    QString record() const { return dir.filePath(QStringLiteral("record.txt")); }

    ExternalViewer* spreadsheetViewer()
    {
        return new ExternalViewer(QStringLiteral("Zurevid"), kAppKey, kAppTitle, kDataKey, kDataTitle);
    }

private slots:
    void init()
    {
        QSettings(QSettings::UserScope, QStringLiteral("Velmarix"), QStringLiteral("Zurevid")).clear();
        QFile::remove(record());
    }

    // The file reaches the viewer as one argument, whatever blanks and quotes its path holds.
    void passesThePathAsOneArgument_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("plain") << "results.csv"
                               << "";
        QTest::newRow("blanks") << "my results  2026.csv"
                                << "";
        QTest::newRow("double quotes") << "say \"hi\" \""
                                       << "";
        QTest::newRow("single quote and shell signs") << "it's; $(touch x) `id` & more.csv"
                                                      << "";
        QTest::newRow("suffix is part of the argument") << "data \"x\".csv"
                                                        << ".txt";
    }
    void passesThePathAsOneArgument()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, suffix);
        const QString viewer = makeRecordingViewer(dir.path(), record());
        QString dataFile = dir.filePath(fileName);
        QFile data(dataFile);
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.close();

        ScriptedPrompt prompt;
        QScopedPointer<ExternalViewer> v(spreadsheetViewer());
        // First use: nothing remembered. The desktop has no application for the file, so the
        // user is asked for one, which is remembered and started.
        QCOMPARE(v->applicationPath, QStringLiteral("/Applications"));
        DesktopStandIn desktop(DesktopStandIn::Refuse, {QStringLiteral("file")});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(DesktopStandIn::refusalWarning));
        prompt.paths.enqueue(viewer);
        QVERIFY(v->launchProcess(dataFile, suffix));
        QCOMPARE(prompt.dialogCaptions, QStringList{kAppTitle});
        QCOMPARE(prompt.dialogFolders, QStringList{QStringLiteral("/usr/bin")});
        QCOMPARE(waitForRecord(record()), (QStringList{QStringLiteral("1"), dataFile + suffix}));
        QCOMPARE(QSettings(QSettings::UserScope, "Velmarix", "Zurevid").value(kAppKey).toString(), viewer);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x"))));

        // From now on the chosen application opens the files; the desktop is not asked.
        QFile::remove(record());
        DesktopStandIn accepting(DesktopStandIn::Accept, {QStringLiteral("file")});
        QVERIFY(v->launchProcess(dataFile, suffix));
        QCOMPARE(waitForRecord(record()), (QStringList{QStringLiteral("1"), dataFile + suffix}));
        QVERIFY(accepting.urls.isEmpty());
        QCOMPARE(prompt.dialogCaptions.size(), 1);
    }

    // With no application chosen, the desktop opens the file with its own application for the
    // type: nothing is asked, nothing remembered, nothing started by us.
    void opensThroughTheDesktopUntilAnApplicationIsChosen_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("nothing stored") << QString();
        QTest::newRow("stored as none") << "/Applications";
        QTest::newRow("stored empty") << "";
    }
    void opensThroughTheDesktopUntilAnApplicationIsChosen()
    {
        QFETCH(QString, stored);
        if (!stored.isNull())
            QSettings(QSettings::UserScope, "Velmarix", "Zurevid").setValue(kAppKey, stored);
        QString dataFile = dir.filePath(QStringLiteral("my results #1.csv"));
        QFile data(dataFile);
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.close();

        ScriptedPrompt prompt;
        DesktopStandIn desktop(DesktopStandIn::Accept, {QStringLiteral("file")});
        QScopedPointer<ExternalViewer> v(spreadsheetViewer());
        QString suffix;
        QVERIFY(v->launchProcess(dataFile, suffix));
        QCOMPARE(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(dataFile)});
        QCOMPARE(desktop.urls.first().toLocalFile(), dataFile);
        QVERIFY(prompt.dialogCaptions.isEmpty());
        QCOMPARE(QSettings(QSettings::UserScope, "Velmarix", "Zurevid").value(kAppKey).toString(),
                 stored.isNull() ? QString() : stored);
        QCOMPARE(v->lastFailure(), ExternalViewer::LaunchFailure::None);
    }

    void asksForAMissingDataFile()
    {
        const QString viewer = makeRecordingViewer(dir.path(), record());
        const QString chosen = dir.filePath(QStringLiteral("chosen.csv"));
        QFile data(chosen);
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.close();
        QSettings(QSettings::UserScope, "Velmarix", "Zurevid").setValue(kAppKey, viewer);

        ScriptedPrompt prompt;
        QScopedPointer<ExternalViewer> v(spreadsheetViewer());
        QString missing = dir.filePath(QStringLiteral("gone.csv"));
        QString suffix;
        prompt.paths.enqueue(chosen);
        QVERIFY(v->launchProcess(missing, suffix));
        QCOMPARE(prompt.dialogCaptions, QStringList{kDataTitle});
        QCOMPARE(missing, chosen);
        QCOMPARE(QSettings(QSettings::UserScope, "Velmarix", "Zurevid").value(kDataKey).toString(), chosen);
        QCOMPARE(waitForRecord(record()), (QStringList{QStringLiteral("1"), chosen}));
    }

    // Nothing starts when the user cancels, and a viewer that cannot start is a failure that
    // makes the next launch go to the desktop (and ask when it has nothing) again. Each failure
    // says why.
    void failures_data()
    {
        QTest::addColumn<QString>("storedApp");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<ExternalViewer::LaunchFailure>("why");
        QTest::newRow("desktop has none, application dialog cancelled")
            << "" << QStringList{kAppTitle} << ExternalViewer::LaunchFailure::NoApplication;
        QTest::newRow("remembered application deleted, dialog cancelled")
            << "deleted" << QStringList{kAppTitle} << ExternalViewer::LaunchFailure::NoApplication;
        QTest::newRow("application cannot start")
            << "broken" << QStringList() << ExternalViewer::LaunchFailure::ApplicationDidNotStart;
    }
    void failures()
    {
        QFETCH(QString, storedApp);
        QFETCH(QStringList, captions);
        QFETCH(ExternalViewer::LaunchFailure, why);
        QString dataFile = dir.filePath(QStringLiteral("data.csv"));
        QFile data(dataFile);
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.close();
        if (storedApp == QLatin1String("deleted")) {
            QSettings(QSettings::UserScope, "Velmarix", "Zurevid")
                .setValue(kAppKey, dir.filePath(QStringLiteral("no-such-viewer")));
        } else if (storedApp == QLatin1String("broken")) {
            // Executable, but its interpreter does not exist: the start fails.
            const QString broken = dir.filePath(QStringLiteral("broken"));
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/no/such/interpreter\n");
            f.close();
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
            QSettings(QSettings::UserScope, "Velmarix", "Zurevid").setValue(kAppKey, broken);
        }

        ScriptedPrompt prompt;
        // The desktop is asked only when no application is remembered.
        DesktopStandIn desktop(DesktopStandIn::Refuse, {QStringLiteral("file")});
        if (storedApp.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(DesktopStandIn::refusalWarning));
        QScopedPointer<ExternalViewer> v(spreadsheetViewer());
        const QString remembered = v->applicationPath;
        QString suffix;
        QVERIFY(!v->launchProcess(dataFile, suffix));
        QCOMPARE(prompt.dialogCaptions, captions);
        // A remembered application that is gone is looked for where it was.
        if (storedApp == QLatin1String("deleted"))
            QCOMPARE(prompt.dialogFolders, QStringList{remembered});
        QCOMPARE(v->lastFailure(), why);
        if (why == ExternalViewer::LaunchFailure::ApplicationDidNotStart)
            QCOMPARE(v->failedApplication(), remembered);
        QVERIFY(v->applicationPath.isEmpty() || v->applicationPath == QLatin1String("/Applications"));
        QTest::qWait(50);
        QVERIFY(!QFile::exists(record()));
    }
};

QTEST_MAIN(TestExternalViewer)
#include "tst_externalviewer.moc"
