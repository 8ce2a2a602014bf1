// The results transfer through the window's pages: a card in our reader driver under a private
// pcscd exported to a CSV file that Python's csv module reads, a flash-drive logbook uploaded to the
// viewer, and the source the upload remembers. Cards and logbooks come from the model's Python
// fixture script.

#include "apppaths.h"
#include "logbook.h"
#include "pcscdfixture.h"
#include "quillet.h"
#include "resultsrig.h"
#include "scriptedprompt.h"
#include "smartcard.h"
#include "tkscard.h"
#include "volumesource.h"
#include "vxutilitymainwindowform.h"
#include "workoutviewer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

QString runPython(const QStringList& arguments)
{
    QProcess python;
    python.start("/usr/bin/python3", arguments);
    if (!python.waitForFinished(60000))
        return "python did not finish";
    const QString output = QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
    return python.exitCode() == 0 ? QString() : output;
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
    void driveUploadRemembersItsSource();
    void uploadTileEndsManageMode();
    void csvPathRefusedEndsEarly();
    void rankingIdOnDrive();
    void rankingIdOnCard();

private:
    QJsonObject expected() const;
};

void TestWindowTransfer::initTestCase()
{
    QVERIFY2(pcscd.start({{"Athena ASEDrive IIIe USB", 1}}), qPrintable(pcscd.errorString()));
    const QString error =
        runPython({QStringLiteral(ZUREVID_SOURCE_DIR "/tests/model/make_fixtures.py"), fixtures.path()});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    VolumeSource::install(&volumes);
}

void TestWindowTransfer::init()
{
    QSettings(QSettings::UserScope, "Velmarix", "Zurevid").clear();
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

void TestWindowTransfer::cardToSpreadsheetThroughPages()
{
    QTemporaryDir out;
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    w.smartCard.enablePolling(false);
    w.smartCard.checkSmartCardStatus();
    QCOMPARE(w.smartCard.readers.size(), 1);
    w.cardReaderPresent = w.cardInReader = true;
    w.monitorPresent = w.flashDrivePresent = false;
    w.openInExternalViewer = false;
    w.ui->pushButtonUploadResults->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->selectUploadOrTransferFromQuilletPage);
    QCOMPARE(w.transferSource, TransferSourceCardReader);
    w.ui->pushButtonTransferToSpreadsheetFromQuillet->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->transferToSpreadsheetFromQuilletSelectFilePage);
    QCOMPARE(w.transferSource, TransferSourceMonitorCard); // the Ok button decides again
    w.ui->dataCSVFilePathNameEditQuillet->setText(out.filePath("Results"));
    prompt.answer(QMessageBox::No); // should a rewrite be asked, the card stays as it is
    const QByteArray cardBefore = pcscd.card(0);
    w.ui->pushButtonSelectUploadOrTransferFromQuilletSelectFileOk->click();
    QCOMPARE(w.transferSource, TransferSourceCardReader);
    const QString csv = out.filePath("Results.csv");
    QVERIFY2(QFile::exists(csv), qPrintable(prompt.messageTexts().join('|')));
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->mainMenuPage);
    QCOMPARE(QSettings(QSettings::UserScope, "Velmarix", "Zurevid").value("CSV Quillet File Save").toString(),
             csv);
    QJsonArray users;
    for (const QJsonValue& u : expected().value("card").toObject().value("users").toArray()) {
        const QJsonObject user = u.toObject();
        users.append(QJsonObject{{"name", user.value("name")},
                                 {"workouts", user.value("workouts").toArray().size()},
                                 {"bike", false}});
    }
    const QString error =
        runPython({QStringLiteral(ZUREVID_SOURCE_DIR "/tests/model/check_csv.py"), csv, w.csvDelimiter,
                   QString::fromUtf8(QJsonDocument(users).toJson(QJsonDocument::Compact))});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(pcscd.card(0) == cardBefore);
    // The local logbook holds the card's workouts.
    const QByteArray store = readFile(AppPaths::dataFolder("Data") + "/logbookData.json");
    QVERIFY(!store.isEmpty());
    QVERIFY(!w.resultsTransferInProgress && !w.uploadChosen);
}

void TestWindowTransfer::driveUploadRemembersItsSource()
{
    QTemporaryDir drive;
    QDir().mkpath(drive.filePath("Velmarix/LogBook"));
    for (const QString& name : QDir(fixtures.filePath("logbook")).entryList(QDir::Files))
        QFile::copy(fixtures.filePath("logbook/" + name), drive.filePath("Velmarix/LogBook/" + name));
    MountedVolume volume;
    volume.rootPath = drive.path();
    volume.fileSystemType = "vfat";
    volumes.volumes << volume;
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    w.kelmGroup.updateRemovableDriveList();
    QVERIFY(w.flashDrivePresent);
    w.monitorPresent = w.cardReaderPresent = false;
    prompt.answer(QMessageBox::No);
    w.ui->pushButtonUploadQuilletToLogbookFromUSB->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->dataViewerPage);
    QCOMPARE(QSettings(QSettings::UserScope, "Velmarix", "Zurevid").value("Upload source").toInt(), 0);
    WorkoutViewer* viewer = w.workoutViewer;
    QVERIFY(viewer);
    QVERIFY(!w.uploadChosen);
    // A card upload next: the same viewer, another source.
    w.smartCard.enablePolling(false);
    w.smartCard.checkSmartCardStatus();
    w.cardReaderPresent = w.cardInReader = true;
    prompt.answer(QMessageBox::No);
    w.ui->pushButtonUploadQuilletToLogbookFromQuillet->click();
    QCOMPARE(QSettings(QSettings::UserScope, "Velmarix", "Zurevid").value("Upload source").toInt(), 1);
    QCOMPARE(w.workoutViewer, viewer);
    w.ui->pushButtonDataViewerClose->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->mainMenuPage);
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

void TestWindowTransfer::rankingIdOnDrive()
{
    QTemporaryDir drive;
    QDir().mkpath(drive.filePath("Velmarix/LogBook"));
    for (const QString& name : QDir(fixtures.filePath("logbook")).entryList(QDir::Files))
        QFile::copy(fixtures.filePath("logbook/" + name), drive.filePath("Velmarix/LogBook/" + name));
    MountedVolume volume;
    volume.rootPath = drive.path();
    volume.fileSystemType = "vfat";
    volumes.volumes << volume;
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
    w.smartCard.enablePolling(false);
    w.smartCard.checkSmartCardStatus();
    w.cardReaderPresent = w.cardInReader = true;
    w.monitorPresent = w.flashDrivePresent = false;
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

QTEST_MAIN(TestWindowTransfer)
#include "tst_window_transfer.moc"
