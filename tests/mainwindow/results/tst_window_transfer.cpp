// The results transfer through the window's pages: a card in our reader driver under a private
// pcscd exported to a CSV file that Python's csv module reads and handed to a stand-in external
// viewer, uploads from a flash drive, a simulated Kelm5 and a card with the source they remember,
// Repair Data and Delete Results on cards checked by the card tests' own card-format script, and
// ranking identifiers written back. Cards and logbooks come from Python fixture scripts.

#include "../../sim/recordingviewer.h"
#include "apppaths.h"
#include "desktopstandin.h"
#include "durations.h"
#include "externalviewer.h"
#include "logbook.h"
#include "pcscdfixture.h"
#include "quillet.h"
#include "resultsrig.h"
#include "scriptedprompt.h"
#include "smartcard.h"
#include "testpaths.h"
#include "tkscard.h"
#include "volumesource.h"
#include "vxutilitymainwindowform.h"
#include "workoutviewer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>

namespace {

class TableVolumes : public VolumeSource
{
public:
    QList<MountedVolume> volumes;
    QList<MountedVolume> mountedVolumes() override { return volumes; }
};

// Runs a Python script; the error output when it fails, else empty. Its standard output goes to
// output when asked for.
QString runPython(const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess python;
    python.start("/usr/bin/python3", arguments);
    if (!python.waitForFinished(120000))
        return "python did not finish";
    const QByteArray out = python.readAllStandardOutput();
    if (output)
        *output = out;
    return python.exitCode() == 0 ? QString() : QString::fromUtf8(out + python.readAllStandardError());
}

QSettings settings()
{
    return QSettings(QSettings::UserScope, "Velmarix", "Zurevid");
}

const QString kCardScript = ZurevidTest::sourcePath("/tests/cardimage/image/make_card_images.py");

// The card-format script's view of a card: its users with their workouts, and "ok" when the card
// checks out clean.
QJsonObject checkCard(const QByteArray& card)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("card.bin"));
    if (!f.open(QIODevice::WriteOnly) || f.write(card) != card.size())
        return {};
    f.close();
    QByteArray report;
    runPython({kCardScript, QStringLiteral("check"), f.fileName()}, &report);
    return QJsonDocument::fromJson(report).object();
}

// The dates of a card user's workouts that are not deleted, as the card-format script reads them.
QStringList liveWorkoutDates(const QJsonObject& report, const QString& name)
{
    QStringList dates;
    for (const QJsonValue& u : report.value("users").toArray()) {
        if (u.toObject().value("name").toString() != name)
            continue;
        for (const QJsonValue& w : u.toObject().value("workouts").toArray())
            if (!w.toObject().value("deleted").toBool())
                dates << w.toObject().value("date").toString();
    }
    return dates;
}

} // namespace

class TestWindowTransfer : public QObject
{
    Q_OBJECT
    PcscdFixture pcscd; // before any PC/SC call: it points this process at its own pcscd
    ScriptedPrompt prompt;
    QTemporaryDir fixtures;
    TableVolumes volumes;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cardToSpreadsheetThroughPages();
    void secondExportInOneSession();
    void spreadsheetThroughTheDesktop_data();
    void spreadsheetThroughTheDesktop();
    void uploadRemembersItsSource();
    void uploadTileEndsManageMode();
    void csvPathRefusedEndsEarly();
    void repairCard_data();
    void repairCard();
    void rankingIdOnDrive();
    void rankingIdOnCard();
    void deleteAllOnDriveAfterBackup();
    void deleteFromCard_data();
    void deleteFromCard();

private:
    QJsonObject expected() const;
    // A drive (a temporary folder) holding the fixture logbook, listed as mounted.
    void plugDrive(const QTemporaryDir& drive);
    // The window sees our reader with the card in it, and nothing else.
    void useCardReader(VxUtilityMainWindow& w);
};

void TestWindowTransfer::initTestCase()
{
    QVERIFY2(pcscd.start({{"Athena ASEDrive IIIe USB", 1}}), qPrintable(pcscd.errorString()));
    QString error = runPython({ZurevidTest::sourcePath("/tests/model/make_fixtures.py"), fixtures.path()});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = runPython({ZurevidTest::dataPath("/make_results_fixtures.py"), fixtures.filePath("results"),
                       QDate::currentDate().toString(Qt::ISODate)});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    VolumeSource::install(&volumes);
}

void TestWindowTransfer::init()
{
    settings().clear();
    Durations::reset();
    Durations::setScale(0.05);
    prompt.messages.clear();
    prompt.answers.clear();
    volumes.volumes.clear();
    QVERIFY(pcscd.insertCard(0, readFile(fixtures.filePath("card.bin"))));
}

void TestWindowTransfer::cleanup()
{
    tkscard_close();
}

QJsonObject TestWindowTransfer::expected() const
{
    return QJsonDocument::fromJson(readFile(fixtures.filePath("expected.json"))).object();
}

void TestWindowTransfer::plugDrive(const QTemporaryDir& drive)
{
    QDir().mkpath(drive.filePath("Velmarix/LogBook"));
    for (const QString& name : QDir(fixtures.filePath("logbook")).entryList(QDir::Files))
        QFile::copy(fixtures.filePath("logbook/" + name), drive.filePath("Velmarix/LogBook/" + name));
    MountedVolume volume;
    volume.rootPath = drive.path();
    volume.fileSystemType = "vfat";
    volumes.volumes << volume;
}

void TestWindowTransfer::useCardReader(VxUtilityMainWindow& w)
{
    w.smartCard.enablePolling(false);
    w.smartCard.checkSmartCardStatus();
    QCOMPARE(w.smartCard.readers.size(), 1);
    w.cardReaderPresent = w.cardInReader = true;
    w.monitorPresent = w.flashDrivePresent = false;
}

void TestWindowTransfer::cardToSpreadsheetThroughPages()
{
    QTemporaryDir out;
    const QString record = out.filePath("viewer.txt");
    settings().setValue("External Viewer Application Path Name", makeRecordingViewer(out.path(), record));
    QFile::remove(AppPaths::dataFolder("Data") + "/logbookData.json");
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    ExternalViewer* const viewer = w.spreadsheetViewer;
    useCardReader(w);
    w.openInExternalViewer = true;
    w.ui->pushButtonUploadResults->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->selectUploadOrTransferFromQuilletPage);
    QCOMPARE(w.transferSource, TransferSourceCardReader);
    w.ui->pushButtonTransferToSpreadsheetFromQuillet->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->transferToSpreadsheetFromQuilletSelectFilePage);
    QCOMPARE(w.transferSource, TransferSourceMonitorCard); // the Ok button decides again
    QVERIFY(w.ui->autoOpenCheckBox_2->isChecked());
    w.ui->dataCSVFilePathNameEditQuillet->setText(out.filePath("Results"));
    prompt.answer(QMessageBox::No); // should a rewrite be asked, the card stays as it is
    const QByteArray cardBefore = pcscd.card(0);
    w.ui->pushButtonSelectUploadOrTransferFromQuilletSelectFileOk->click();
    QCOMPARE(w.transferSource, TransferSourceCardReader);
    const QString csv = out.filePath("Results.csv");
    QVERIFY2(QFile::exists(csv), qPrintable(prompt.messageTexts().join('|')));
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->mainMenuPage);
    QCOMPARE(settings().value("CSV Quillet File Save").toString(), csv);
    QJsonArray users;
    for (const QJsonValue& u : expected().value("card").toObject().value("users").toArray()) {
        const QJsonObject user = u.toObject();
        users.append(QJsonObject{{"name", user.value("name")},
                                 {"workouts", user.value("workouts").toArray().size()},
                                 {"bike", false}});
    }
    const QString error =
        runPython({ZurevidTest::sourcePath("/tests/model/check_csv.py"), csv, w.csvDelimiter,
                   QString::fromUtf8(QJsonDocument(users).toJson(QJsonDocument::Compact))});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(pcscd.card(0) == cardBefore);
    // The viewer the window made at its start got the file as its one argument; no workout
    // viewer was made for a spreadsheet.
    QCOMPARE(waitForRecord(record), (QStringList{"1", csv}));
    QCOMPARE(w.spreadsheetViewer, viewer);
    QVERIFY(!w.workoutViewer);
    // The local logbook holds each user's workouts under the user's ranking identifier.
    const QJsonObject store =
        QJsonDocument::fromJson(readFile(AppPaths::dataFolder("Data") + "/logbookData.json")).object();
    for (const QJsonValue& u : expected().value("card").toObject().value("users").toArray()) {
        const QJsonObject user = u.toObject();
        const QString id = QString::number(user.value("rankingID").toInt());
        QCOMPARE(store.value(id).toObject().value("workouts").toArray().size(),
                 user.value("workouts").toArray().size());
    }
    QVERIFY(!w.resultsTransferInProgress && !w.uploadChosen);
}

// A second card export in one session reads the card afresh: its CSV file holds the same rows.
void TestWindowTransfer::secondExportInOneSession()
{
    QTemporaryDir out;
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    useCardReader(w);
    w.openInExternalViewer = false;
    QJsonArray users;
    for (const QJsonValue& u : expected().value("card").toObject().value("users").toArray())
        users.append(QJsonObject{{"name", u.toObject().value("name")},
                                 {"workouts", u.toObject().value("workouts").toArray().size()},
                                 {"bike", false}});
    for (const QString name : {"First", "Second"}) {
        prompt.answer(QMessageBox::No);
        w.transferSource = TransferSourceCardReader;
        w.ui->dataCSVFilePathNameEditQuillet->setText(out.filePath(name));
        w.transferFromDeviceCommand();
        const QString error = runPython(
            {ZurevidTest::sourcePath("/tests/model/check_csv.py"), out.filePath(name + ".csv"),
             w.csvDelimiter, QString::fromUtf8(QJsonDocument(users).toJson(QJsonDocument::Compact))});
        QVERIFY2(error.isEmpty(), qPrintable(name + ": " + error));
    }
}

// With no spreadsheet application chosen, the CSV file opens with the desktop's application for
// its type; the user is asked for an application only when the desktop has none. When nothing
// opens it, the status line says so and where the results were saved.
void TestWindowTransfer::spreadsheetThroughTheDesktop_data()
{
    QTest::addColumn<bool>("desktopOpens");
    QTest::addColumn<bool>("brokenApplication");
    QTest::addColumn<QString>("reason");
    QTest::newRow("desktop opens it") << true << false << "";
    QTest::newRow("desktop has none, none chosen") << false << false << "; no application was chosen.";
    QTest::newRow("chosen application does not start") << true << true << " did not start.";
}
void TestWindowTransfer::spreadsheetThroughTheDesktop()
{
    QFETCH(bool, desktopOpens);
    QFETCH(bool, brokenApplication);
    QFETCH(QString, reason);
    QTemporaryDir out;
    const QString broken = out.filePath("broken viewer");
    if (brokenApplication) {
        // Executable, but its interpreter does not exist: it cannot start.
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/no/such/interpreter\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        settings().setValue("External Viewer Application Path Name", broken);
    }
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    useCardReader(w);
    w.openInExternalViewer = true;
    prompt.dialogCaptions.clear();
    prompt.answer(QMessageBox::No); // should a rewrite be asked, the card stays as it is
    DesktopStandIn desktop(desktopOpens ? DesktopStandIn::Accept : DesktopStandIn::Refuse, {"file"});
    if (!desktopOpens)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(DesktopStandIn::refusalWarning));
    w.transferSource = TransferSourceCardReader;
    w.ui->dataCSVFilePathNameEditQuillet->setText(out.filePath("Results"));
    w.transferFromDeviceCommand();
    const QString csv = out.filePath("Results.csv");
    QVERIFY2(QFile::exists(csv), qPrintable(prompt.messageTexts().join('|')));

    const QString status = w.statusBar()->currentMessage();
    const QString chooser = "Choose a spreadsheet viewer application";
    if (reason.isEmpty()) {
        QCOMPARE(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(csv)});
        QVERIFY(!prompt.dialogCaptions.contains(chooser));
        QVERIFY2(!status.contains("Failed"), qPrintable(status));
        QVERIFY(settings().value("External Viewer Application Path Name").toString().isEmpty());
        return;
    }
    // A remembered application is used without asking the desktop; a desktop without one leads to
    // the chooser, here cancelled.
    QVERIFY(desktop.urls.isEmpty());
    QCOMPARE(prompt.dialogCaptions.contains(chooser), !brokenApplication);
    QVERIFY2(status.startsWith("Failed to open external application. "), qPrintable(status));
    QVERIFY2(status.contains("The results are in " + csv + "; "), qPrintable(status));
    QVERIFY2(status.contains(reason), qPrintable(status));
    if (brokenApplication)
        QVERIFY2(status.contains(broken), qPrintable(status));
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->mainMenuPage);
}

// Uploads from a drive, a Kelm5's logbook and a card each remember their source, and all three
// fill the one workout viewer.
void TestWindowTransfer::uploadRemembersItsSource()
{
    QTemporaryDir drive;
    plugDrive(drive);
    ResultsRig rig(9);
    const QByteArray memory = readFile(fixtures.filePath("results/kelm5/logmemory.bin"));
    const QByteArray dynamic = readFile(fixtures.filePath("results/kelm5/userdynamic.bin"));
    rig.monitor->withMemory([&](sim::MemoryModel& m) {
        m.setLogMemory(0, bytesOf(memory));
        m.setSpi(0x7FC000, bytesOf(dynamic));
    });
    QVERIFY(rig.attach());
    VxUtilityMainWindow& w = *rig.window;
    w.kelmGroup.updateRemovableDriveList();
    QVERIFY(w.flashDrivePresent);
    w.smartCard.enablePolling(false);
    w.smartCard.checkSmartCardStatus();
    w.cardReaderPresent = w.cardInReader = true;

    struct Step
    {
        QPushButton* button;
        int source;
    };
    const Step steps[] = {{w.ui->pushButtonUploadQuilletToLogbookFromUSB, 0},
                          {w.ui->pushButtonUploadQuilletToLogbookFromKelm5, 2},
                          {w.ui->pushButtonUploadQuilletToLogbookFromQuillet, 1}};
    WorkoutViewer* viewer = nullptr;
    for (const Step& step : steps) {
        prompt.answer(QMessageBox::No);
        step.button->click();
        QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->dataViewerPage);
        QCOMPARE(settings().value("Upload source").toInt(), step.source);
        QVERIFY(!w.uploadChosen);
        if (!viewer)
            viewer = w.workoutViewer;
        QVERIFY(viewer);
        QCOMPARE(w.workoutViewer, viewer);
        w.ui->pushButtonDataViewerClose->click();
        QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->mainMenuPage);
    }
}

void TestWindowTransfer::uploadTileEndsManageMode()
{
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    w.manageMode = true;
    w.monitorPresent = w.cardReaderPresent = w.flashDrivePresent = false;
    w.ui->pushButtonUploadResults->click();
    QVERIFY(!w.manageMode);
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->uploadTransferPage);
    w.ui->pushButtonUploadQuillet->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->uploadTransferFromQuilletConnectDevicePage);
    w.ui->pushButtonTransferFromQuilletPageBack->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->uploadTransferPage);
}

void TestWindowTransfer::csvPathRefusedEndsEarly()
{
    QTemporaryDir out;
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    w.transferSource = TransferSourceCardReader;
    w.ui->dataCSVFilePathNameEditQuillet->setText(out.path()); // a folder
    pcscd.clearCommands(0);
    w.transferFromDeviceCommand();
    QCOMPARE(prompt.messageTexts(),
             QStringList{"<html><body>Please enter a valid file path and name</body></html>"});
    QVERIFY(pcscd.commands(0).isEmpty());
    // The busy mark was cleared: the next run goes ahead.
    prompt.messages.clear();
    w.ui->dataCSVFilePathNameEditQuillet->setText(out.path());
    w.transferFromDeviceCommand();
    QCOMPARE(prompt.messages.size(), 1);
}

// Repair Data on a card with a deleted workout and a chain out of date order: the question names
// both; Yes keeps the card as read in a time-stamped backup and writes a card that the card-format
// script finds clean; No leaves the card as it was.
void TestWindowTransfer::repairCard_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestWindowTransfer::repairCard()
{
    QFETCH(bool, yes);
    const QByteArray card = readFile(fixtures.filePath("results/repair.bin"));
    QVERIFY(pcscd.insertCard(0, card));
    QTemporaryDir out;
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    useCardReader(w);
    w.csvQuilletPath = out.filePath("Quillet.csv");
    w.ui->pushButtonManageResults->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->manageResultsPage);
    prompt.answer(yes ? QMessageBox::Yes : QMessageBox::No);
    prompt.answer(QMessageBox::Ok);
    w.ui->pushButtonRepairData->click();
    QVERIFY(!prompt.messages.isEmpty());
    const QString question = prompt.messages.first().text;
    QVERIFY2(question.contains("  The Quillet can be optimized by removing deleted workouts.<br>"),
             qPrintable(question));
    QVERIFY2(question.contains("  There are workouts out of date order.<br>"), qPrintable(question));
    QCOMPARE(prompt.messageTexts().last(), QString("Repairs complete."));
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->mainMenuPage);
    const QStringList backups = QDir(out.path()).entryList({"Quillet *.qbk"});
    if (!yes) {
        QVERIFY(pcscd.card(0) == card);
        QVERIFY(backups.isEmpty());
        QCOMPARE(w.statusBar()->currentMessage(), QString("User decided not to repair the Quillet"));
        return;
    }
    QCOMPARE(w.statusBar()->currentMessage(), QString("Quillet is repaired"));
    QCOMPARE(backups.size(), 1);
    QVERIFY(QRegularExpression(R"(^Quillet \d{4}-\d\d-\d\d \d{6}\.qbk$)").match(backups.first()).hasMatch());
    QVERIFY(readFile(out.filePath(backups.first())) == card);
    const QJsonObject report = checkCard(pcscd.card(0));
    QVERIFY2(report.value("ok").toBool(),
             qPrintable(QJsonDocument(report.value("errors").toArray()).toJson()));
    // Nothing was lost: every user keeps the workouts that were not deleted.
    const QJsonObject before = checkCard(card);
    for (const QString name : {"Anna", "Bert", "Cleo Rower 20 chars!"}) {
        QStringList was = liveWorkoutDates(before, name);
        QStringList is = liveWorkoutDates(report, name);
        was.sort();
        is.sort();
        QCOMPARE(is, was);
    }
}

void TestWindowTransfer::rankingIdOnDrive()
{
    QTemporaryDir drive;
    plugDrive(drive);
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    w.kelmGroup.updateRemovableDriveList();
    w.monitorPresent = w.cardReaderPresent = false;
    prompt.answer(QMessageBox::No);
    w.ui->pushButtonUploadQuilletToLogbookFromUSB->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->dataViewerPage);
    const QString file = drive.filePath("Velmarix/LogBook/UserStatic.bin");
    const QByteArray before = readFile(file);
    w.usbLogBookImage.logBook->staticInfo[0].rankingID = 123456789;
    QHash<QString, unsigned long> users{{"Ana", 123456789}};
    w.transferSource = TransferSourceFlashDrive;
    w.updateRankingID(&users);
    QByteArray expected = before;
    expected.replace(22, 4, QByteArray::fromHex("075BCD15"));
    QCOMPARE(readFile(file).toHex(), expected.toHex());
    QCOMPARE(w.statusBar()->currentMessage(), QString("Ranking info updated on the Flash Drive"));
    // Another source attached meanwhile: nothing is written.
    w.usbLogBookImage.logBook->staticInfo[0].rankingID = 5;
    w.transferSource = TransferSourceCardReader;
    w.updateRankingID(&users);
    QCOMPARE(readFile(file).toHex(), expected.toHex());
}

void TestWindowTransfer::rankingIdOnCard()
{
    QTemporaryDir out;
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    useCardReader(w);
    w.csvQuilletPath = out.filePath("Quillet.csv");
    prompt.answer(QMessageBox::No);
    w.ui->pushButtonUploadQuilletToLogbookFromQuillet->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->dataViewerPage);
    const QByteArray before = pcscd.card(0);
    w.quilletImage.quillet->staticInfo[1].rankingID = 123456789;
    QHash<QString, unsigned long> users{{"x", 1}};
    pcscd.clearCommands(0);
    w.updateRankingID(&users);
    QCOMPARE(w.statusBar()->currentMessage(), QString("Ranking info updated on Quillet"));
    QByteArray expected = before;
    expected.replace(48 + 58 + 22, 4, QByteArray::fromHex("075BCD15"));
    QVERIFY(pcscd.card(0) == expected);
    // Written: the user area only (card addresses 48 to 337).
    for (const QString& apdu : pcscd.commands(0)) {
        const QStringList fields = apdu.split(' ');
        if (fields.size() == 3 && fields[2].startsWith("00D6")) {
            const int address = fields[2].mid(4, 4).toInt(nullptr, 16);
            const int length = fields[2].mid(8, 2).toInt(nullptr, 16);
            QVERIFY2(address >= 48 && address + length <= 338, qPrintable(fields[2].left(12)));
        }
    }
    // A backup of the card as read lies beside the CSV file.
    QCOMPARE(QDir(out.path()).entryList({"Quillet *.qbk"}).size(), 1);
    // A card swapped since the results were read is not written.
    const QByteArray other = readFile(fixtures.filePath("slot2card.bin"));
    QVERIFY(pcscd.insertCard(0, other));
    w.smartCard.checkSmartCardStatus();
    w.quilletImage.quillet->staticInfo[1].rankingID = 42;
    w.updateRankingID(&users);
    QVERIFY(pcscd.card(0) == other);
    QCOMPARE(w.statusBar()->currentMessage(), QString("Failed to update the ranking info on the Quillet"));
}

void TestWindowTransfer::deleteAllOnDriveAfterBackup()
{
    QTemporaryDir drive;
    QTemporaryDir documents;
    plugDrive(drive);
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    w.csvUsbPath = documents.filePath("LogBook.csv");
    w.kelmGroup.updateRemovableDriveList();
    w.monitorPresent = w.cardReaderPresent = false;
    QVERIFY(w.flashDrivePresent);
    QVERIFY(w.transferFromFlashDrive(w.usbLogBookImage));
    w.transferSource = TransferSourceFlashDrive;
    QVERIFY(w.validateAndFixKelm5Data(w.usbLogBookImage));
    const int before = w.usbLogBookImage.logBook->getWorkoutCount(0);
    QVERIFY(before > 0);
    QMap<QString, QByteArray> original;
    for (const QString& name : QDir(drive.filePath("Velmarix/LogBook")).entryList(QDir::Files))
        original.insert(name, readFile(drive.filePath("Velmarix/LogBook/" + name)));
    w.ui->pushButtonManageResults->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->manageResultsPage);
    w.ui->pushButtonDeleteResults->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->deleteWorkoutsSelectRangePage);
    QCOMPARE(w.ui->deleteWorkoutsUserComboBox->count(), 1);
    w.ui->deleteAllWorkoutsRadioButton->setChecked(true);
    prompt.messages.clear();
    prompt.answer(QMessageBox::Yes);
    prompt.answer(QMessageBox::Ok);
    w.ui->pushButtonDeleteWorkoutsOk->click();
    QCOMPARE(prompt.messages.first().text,
             QString("Are you sure you wish to delete %1's workouts?  %2 workouts will be deleted.")
                 .arg(w.usbLogBookImage.logBook->staticInfo[0].name)
                 .arg(before));
    QCOMPARE(prompt.messages.first().defaultButton, QMessageBox::No);
    QVERIFY2(prompt.messageTexts().last() == "Done deleting the workouts.",
             qPrintable(w.statusBar()->currentMessage()));
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->mainMenuPage);
    // The backup holds the drive's logbook as it was.
    for (auto it = original.cbegin(); it != original.cend(); ++it)
        QCOMPARE(readFile(documents.filePath("LogBook Backup0000/" + it.key())), it.value());
    LogBookBinary again;
    QVERIFY(w.transferFromFlashDrive(again));
    QVERIFY(w.validateAndFixKelm5Data(again));
    QCOMPARE(int(again.logBook->getWorkoutCount(0)), 0);
}

// Delete Results on a card, the workouts before today: the count asked about is the count the
// card then lacks, today's stay, and the card as read is kept first. A backup that cannot be
// made and a card swapped between the list and Ok leave the card alone.
void TestWindowTransfer::deleteFromCard_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("swapTo");
    QTest::addColumn<bool>("backupFails");
    QTest::addColumn<QString>("question"); // empty: none asked
    QTest::addColumn<QString>("status");
    const QString dana = "Are you sure you wish to delete Dana's workouts?  3 workouts will be deleted.";
    QTest::newRow("before today") << "results/dated.bin" << 0 << "" << false << dana
                                  << "Successfully deleted the workouts";
    QTest::newRow("backup fails") << "results/dated.bin" << 0 << "" << true << dana
                                  << "Failed to delete the workouts";
    QTest::newRow("card swapped") << "card.bin" << 1 << "slot2card.bin" << false << ""
                                  << "";
}

void TestWindowTransfer::deleteFromCard()
{
    QFETCH(QString, card);
    QFETCH(int, entry);
    QFETCH(QString, swapTo);
    QFETCH(bool, backupFails);
    QFETCH(QString, question);
    QFETCH(QString, status);
    const QByteArray original = readFile(fixtures.filePath(card));
    QVERIFY(pcscd.insertCard(0, original));
    QTemporaryDir out;
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    useCardReader(w);
    w.binarySavePath = backupFails ? out.filePath("gone/Quillet.bin") : out.filePath("Quillet.bin");
    w.ui->pushButtonManageResults->click();
    w.ui->pushButtonDeleteResults->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->deleteWorkoutsSelectRangePage);
    w.ui->deleteWorkoutsUserComboBox->setCurrentIndex(entry);
    w.ui->deleteAllWorkoutsBeforeDateRadioButton->click();
    QVERIFY(w.ui->deleteDateEditBox->isEnabled());
    w.ui->deleteDateEditBox->setDate(QDate::currentDate());
    QByteArray expectedCard = original;
    if (!swapTo.isEmpty()) {
        expectedCard = readFile(fixtures.filePath(swapTo));
        QVERIFY(pcscd.insertCard(0, expectedCard));
        w.smartCard.checkSmartCardStatus();
    }
    const QString name = w.ui->deleteWorkoutsUserComboBox->currentText();
    prompt.answer(QMessageBox::Yes);
    prompt.answer(QMessageBox::Ok);
    w.ui->pushButtonDeleteWorkoutsOk->click();
    QStringList asked;
    for (const QString& text : prompt.messageTexts())
        if (text.startsWith("Are you sure"))
            asked << text;
    QCOMPARE(asked, question.isEmpty() ? QStringList() : QStringList{question});
    if (!status.isEmpty())
        QCOMPARE(w.statusBar()->currentMessage(), status);
    const QStringList backups = QDir(out.path()).entryList({"*.qbk"});
    if (question.isEmpty() || backupFails) {
        QVERIFY(pcscd.card(0) == expectedCard);
        QVERIFY(backups.isEmpty());
        return;
    }
    QCOMPARE(prompt.messageTexts().last(), QString("Done deleting the workouts."));
    QCOMPARE(backups.size(), 1);
    QVERIFY(readFile(out.filePath(backups.first())) == original);
    const QJsonObject report = checkCard(pcscd.card(0));
    QVERIFY2(report.value("ok").toBool(),
             qPrintable(QJsonDocument(report.value("errors").toArray()).toJson()));
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QCOMPARE(liveWorkoutDates(report, name), (QStringList{today, today}));
}

QTEST_MAIN(TestWindowTransfer)
#include "tst_window_transfer.moc"
