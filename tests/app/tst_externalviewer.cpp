#include "../sim/recordingviewer.h"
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
        // First use: nothing remembered, so the application is asked for and remembered.
        QCOMPARE(v->applicationPath, QStringLiteral("/Applications"));
        prompt.paths.enqueue(viewer);
        QVERIFY(v->launchProcess(dataFile, suffix));
        QCOMPARE(prompt.dialogCaptions, QStringList{kAppTitle});
        QCOMPARE(waitForRecord(record()), (QStringList{QStringLiteral("1"), dataFile + suffix}));
        QCOMPARE(QSettings(QSettings::UserScope, "Velmarix", "Zurevid").value(kAppKey).toString(), viewer);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x"))));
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
    // makes the next launch ask for the application again.
    void failures_data()
    {
        QTest::addColumn<QString>("storedApp");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("application dialog cancelled") << "" << QStringList{kAppTitle};
        QTest::newRow("remembered application deleted") << "deleted" << QStringList{kAppTitle};
        QTest::newRow("application cannot start") << "broken" << QStringList();
    }
    void failures()
    {
        QFETCH(QString, storedApp);
        QFETCH(QStringList, captions);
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
        QScopedPointer<ExternalViewer> v(spreadsheetViewer());
        QString suffix;
        QVERIFY(!v->launchProcess(dataFile, suffix));
        QCOMPARE(prompt.dialogCaptions, captions);
        QVERIFY(v->applicationPath.isEmpty());
        QTest::qWait(50);
        QVERIFY(!QFile::exists(record()));
    }
};

QTEST_MAIN(TestExternalViewer)
#include "tst_externalviewer.moc"
