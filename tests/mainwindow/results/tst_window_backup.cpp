// Make Backup and Restore Data through the window's pages: card backups made and restored through
// our reader driver under a private pcscd and through a simulated monitor's slot, the raw restore's
// size rule, a Kelm5's backup folder restored onto a blank monitor, and a flash drive's logbook
// copied out and back (checked, backed up and confirmed first). Cards and logbooks come from the
// model's Python fixture script (the Kelm5's placed in a log memory by make_results_fixtures.py).

#include "apppaths.h"
#include "durations.h"
#include "logbook.h"
#include "pcscdfixture.h"
#include "resultsfixtures.h"
#include "resultsrig.h"
#include "scriptedprompt.h"
#include "smartcard.h"
#include "testpaths.h"
#include "tkscard.h"
#include "vxutilitymainwindowform.h"

#include <QDate>
#include <QDir>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>

namespace {

// Used only by loadLogMemory, which writes the user dynamic fixture image into the simulated
// monitor's serial flash at this address.
constexpr uint32_t kUserDynamic = 0x7FC000; // device type 9: 8 MiB serial flash
// The Favorites fixture image is written at this serial flash address, next to the user dynamic
// image.
constexpr uint32_t kFavorites = 0x7F8000;

// The files of a folder by name, with their bytes.
QMap<QString, QByteArray> folderContent(const QString& folder)
{
    // Keyed by file name, so comparing two maps checks both the set of names and each file's
    // bytes; QDir::Files leaves subfolders out.
    QMap<QString, QByteArray> out;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        out.insert(name, readFile(folder + "/" + name));
    return out;
}

bool anyWriteOrErase(sim::Monitor& monitor)
{
    // Looks at every command the simulated memory has recorded since its last clearCommands, so
    // callers clear that log just before the step they check.
    bool found = false;
    // The memory is reachable only inside withMemory's callback, so the answer is carried out
    // through the captured flag.
    monitor.withMemory([&](sim::MemoryModel& m) {
        for (const auto& c : m.commands())
            found = found || c.kind == 'E' || c.kind == 'W';
    });
    return found;
}

} // namespace

class TestWindowBackup : public QObject
{
    Q_OBJECT
    PcscdFixture pcscd; // before any PC/SC call: it points this process at its own pcscd
    // Holds the queued answers the window's boxes take, the texts of the boxes shown, and the
    // paths a Browse click takes; init empties all three before each test.
    ScriptedPrompt prompt;
    // Filled once in initTestCase by make_fixtures.py with card.bin, slot2card.bin and the logbook
    // and logbook222 folders.
    QTemporaryDir fixtures;
    // Filled once in initTestCase by make_results_fixtures.py with the kelm5 folder's log memory,
    // user dynamic and Favorites images.
    QTemporaryDir logMemory;
    // Installed as the window's volume source in initTestCase; init empties it and plugDrive adds
    // a drive to it.
    ListedVolumes volumes;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cardBackupAndRestore_data();
    void cardBackupAndRestore();
    void rawRestoreNeedsTheCardsSize_data();
    void rawRestoreNeedsTheCardsSize();
    void kelm5BackupRestoredOnBlankMonitor();
    void kelm5RewriteFailureRestoresRawCopy();
    void kelm5RawRestore_data();
    void kelm5RawRestore();
    void kelm5RestoreCountsFiles_data();
    void kelm5RestoreCountsFiles();
    void driveBackupTarget_data();
    void driveBackupTarget();
    void driveBackupFailureIsReported();
    void driveRestore();
    void noUsableSource();

private:
    // The window with the reader's card as the only source.
    void readerOnly(VxUtilityMainWindow& w);
    // A drive whose logbook folder holds the fixture's nine files; the window sees it.
    void plugDrive(ResultsRig& rig, QTemporaryDir& drive);
    // A Kelm5 monitor holding the fixture's logbook in its log memory.
    void loadLogMemory(ResultsRig& rig);
    // Attaches the rig's Kelm5 (holding the fixture's logbook when asked) and opens the manage menu.
    bool openKelm5(ResultsRig& rig, bool withLogbook);
    // Exports the Kelm5's logbook to csv through the spreadsheet page.
    bool exportKelm5Csv(VxUtilityMainWindow& w, const QString& csv);
    // Exports the card's workouts to csv through the spreadsheet page.
    bool exportCardCsv(VxUtilityMainWindow& w, const QString& csv);
};

void TestWindowBackup::initTestCase()
{
    // Reader index 0 is the single reader, and init inserts card.bin into it before every test.
    QVERIFY2(pcscd.start({{"Athena ASEDrive IIIe USB", 1}}), qPrintable(pcscd.errorString()));
    // pythonError returns an empty string when the script succeeds, and otherwise text that
    // QVERIFY2 prints.
    QString error = pythonError({ZurevidTest::sourcePath("/tests/model/make_fixtures.py"), fixtures.path()});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Today's date is passed to this script, so the log memory it builds depends on the day it
    // runs.
    error = pythonError({ZurevidTest::dataPath("/make_results_fixtures.py"), logMemory.path(),
                         QDate::currentDate().toString(Qt::ISODate)});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Installed after both scripts have run; from here on the window's drive list comes from
    // volumes.
    VolumeSource::install(&volumes);
}

void TestWindowBackup::init()
{
    // Clearing the settings empties remembered paths such as Binary File Open and Kelm5 Logdata
    // Folder Save, so the settings checks at the end of a test see only that test's writes.
    QSettings(QSettings::UserScope, "Velmarix", "Zurevid").clear();
    Durations::reset();
    Durations::setScale(0.05);
    prompt.messages.clear();
    prompt.answers.clear();
    prompt.paths.clear();
    volumes.volumes.clear();
    // Every test starts with card.bin in reader 0, whatever an earlier test wrote to the card.
    QVERIFY(pcscd.insertCard(0, readFile(fixtures.filePath("card.bin"))));
}

void TestWindowBackup::cleanup()
{
    // Runs after each test, so no card session is left open into the next one.
    tkscard_close();
}

void TestWindowBackup::readerOnly(VxUtilityMainWindow& w)
{
    // With polling off, the reader list changes only through the explicit status check that
    // follows.
    w.smartCard.enablePolling(false);
    w.smartCard.checkSmartCardStatus();
    QCOMPARE(w.smartCard.readers.size(), 1);
    // The presence flags are set by hand, so the manage pages take the reader as their only source
    // whatever else the window detected.
    w.cardReaderPresent = w.cardInReader = true;
    w.monitorPresent = w.flashDrivePresent = false;
}

void TestWindowBackup::plugDrive(ResultsRig& rig, QTemporaryDir& drive)
{
    // The drive's Velmarix/Logbook folder receives the fixture logbook's files, nine of them
    // according to driveBackupTarget.
    volumes.addLogbookDrive(drive.path(), fixtures.filePath("logbook"));
    // The window rereads its drive list from volumes, and that must set flashDrivePresent.
    rig.window->kelmGroup.updateRemovableDriveList();
    QVERIFY(rig.window->flashDrivePresent);
    // Clearing the other two flags makes the flash drive the source.
    rig.window->monitorPresent = rig.window->cardReaderPresent = false;
}

void TestWindowBackup::loadLogMemory(ResultsRig& rig)
{
    // Three images from make_results_fixtures.py: the whole log memory, then the two serial flash
    // regions at the addresses defined above.
    const QByteArray memory = readFile(logMemory.filePath("kelm5/logmemory.bin"));
    const QByteArray dynamic = readFile(logMemory.filePath("kelm5/userdynamic.bin"));
    const QByteArray favorites = readFile(logMemory.filePath("kelm5/files/Favorites.bin"));
    // All three are written before attach plugs the monitor in, so the monitor is discovered
    // already holding the logbook.
    rig.monitor->withMemory([&](sim::MemoryModel& m) {
        m.setLogMemory(0, bytesOf(memory));
        m.setSpi(kUserDynamic, bytesOf(dynamic));
        m.setSpi(kFavorites, bytesOf(favorites));
    });
}

bool TestWindowBackup::openKelm5(ResultsRig& rig, bool withLogbook)
{
    if (withLogbook)
        loadLogMemory(rig);
    if (!rig.attach())
        return false;
    // attach only makes the monitor current; this flag is what routes Manage Results to the
    // monitor.
    rig.window->monitorPresent = true;
    rig.window->ui->pushButtonManageResults->click();
    // Success means the click opened the manage page.
    return rig.window->ui->stackedWidget->currentWidget() == rig.window->ui->manageResultsPage;
}

bool TestWindowBackup::exportKelm5Csv(VxUtilityMainWindow& w, const QString& csv)
{
    // With manageMode and the external viewer off, the export writes the csv file and opens
    // nothing.
    w.manageMode = false;
    w.openInExternalViewer = false;
    w.ui->pushButtonTransferToSpreadsheetFromKelm5->click();
    w.ui->dataCSVFilePathNameEditKelm5->setText(csv);
    prompt.answer(QMessageBox::No); // should a repair be offered, the monitor stays as it is
    w.ui->pushButtonSelectUploadOrTransferFromKelm5SelectFileOk->click();
    // Leftover answers are dropped, so an unused No cannot answer a later question.
    prompt.answers.clear();
    // Success is judged only by whether the csv file exists afterwards.
    return QFile::exists(csv);
}

bool TestWindowBackup::exportCardCsv(VxUtilityMainWindow& w, const QString& csv)
{
    // Same steps as exportKelm5Csv, through the card page's button, edit and OK.
    w.manageMode = false;
    w.openInExternalViewer = false;
    w.ui->pushButtonTransferToSpreadsheetFromQuillet->click();
    w.ui->dataCSVFilePathNameEditQuillet->setText(csv);
    prompt.answer(QMessageBox::No);
    w.ui->pushButtonSelectUploadOrTransferFromQuilletSelectFileOk->click();
    prompt.answers.clear();
    return QFile::exists(csv);
}

void TestWindowBackup::cardBackupAndRestore_data()
{
    // Each row runs the whole backup and restore once, through reader 0 or through the card slot
    // of a monitor of device type 3.
    QTest::addColumn<bool>("monitorSlot");
    QTest::newRow("reader") << false;
    QTest::newRow("monitor slot") << true;
}

void TestWindowBackup::cardBackupAndRestore()
{
    QFETCH(bool, monitorSlot);
    const QByteArray original = readFile(fixtures.filePath("card.bin"));
    const QByteArray other = readFile(fixtures.filePath("slot2card.bin"));
    QTemporaryDir out;
    std::unique_ptr<ResultsRig> rig;
    if (monitorSlot) {
        // The slot holds card.bin, and the reader and drive flags are cleared, so the slot is the
        // only source.
        rig = std::make_unique<ResultsRig>(3);
        rig->monitor->insertCard(bytesOf(original));
        QVERIFY(rig->attach());
        rig->window->monitorPresent = true;
        rig->window->cardReaderPresent = rig->window->flashDrivePresent = false;
    } else {
        // A rig with no monitor; readerOnly then makes reader 0 the source.
        rig = std::make_unique<ResultsRig>();
        readerOnly(*rig->window);
    }
    VxUtilityMainWindow& w = *rig->window;
    // cardNow and putCard hide which source is in use, so the steps below run unchanged for both
    // rows.
    auto cardNow = [&] { return monitorSlot ? arrayOf(rig->monitor->card()) : pcscd.card(0); };
    auto putCard = [&](const QByteArray& bytes) {
        if (monitorSlot) {
            rig->monitor->setCard(bytesOf(bytes));
        } else {
            QVERIFY(pcscd.insertCard(0, bytes));
            // Polling is off, so the reader is checked again by hand after the card is swapped.
            w.smartCard.checkSmartCardStatus();
        }
    };

    w.ui->pushButtonManageResults->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->manageResultsPage);
    w.ui->pushButtonMakeBackup->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->makeBackupSelectFilePage);
    QCOMPARE(w.ui->labelMakeBackupBrowseText->text(),
             QString("Select the name and location for the backup file."));
    // The name is typed without an extension; the window adds .qbk, and both the file read and the
    // settings check below rely on that.
    w.ui->backupFileSavePathNameEdit->setText(out.filePath("Backup"));
    prompt.answer(QMessageBox::No); // a repair, should one be offered, is declined
    w.ui->pushButtonMakeBackupSelectFileOk->click();
    const QString file = out.filePath("Backup.qbk");
    // The backup must be a byte-exact copy of card.bin; on failure the text of every box shown is
    // printed.
    QVERIFY2(readFile(file) == original, qPrintable(prompt.messageTexts().join('|')));
    QVERIFY(prompt.messageTexts().contains("Done backing up the workouts."));
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->mainMenuPage);
    // The edit is rewritten with the .qbk name the window actually used.
    QCOMPARE(w.ui->backupFileSavePathNameEdit->text(), file);
    QVERIFY(cardNow() == original);
    QVERIFY(!w.resultsTransferInProgress);
    // This csv of the original card is the reference the restored card's csv is compared with.
    QVERIFY(exportCardCsv(w, out.filePath("original.csv")));
    QVERIFY(readFile(out.filePath("original.csv")).count('\n') > 10); // the fixture's workouts are in it

    // Another card in its place; the restore is refused once, then accepted.
    putCard(other);
    // The same backup file is restored over the same other card twice, answering No and then Yes.
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        // Cleared each round, so first() is this round's overwrite question.
        prompt.messages.clear();
        w.ui->pushButtonManageResults->click();
        w.ui->pushButtonRestoreData->click();
        QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->restoreFromBackupPage);
        w.ui->restoreDataBackupFilePathNameEdit->setText(file);
        prompt.answer(answer);
        w.ui->pushButtonRestoreFromBackupSelectFileOk->click();
        QCOMPARE(prompt.messages.first().text, QString("The Quillet will be overwritten. Are you sure?"));
        // No is the default button, so accepting the box without choosing leaves the card alone.
        QCOMPARE(prompt.messages.first().defaultButton, QMessageBox::No);
        const bool done = prompt.messageTexts().contains("Done restoring the workouts.");
        if (answer == QMessageBox::No) {
            // After the refusal the other card is untouched.
            QVERIFY(cardNow() == other);
            QVERIFY(!done); // nothing was restored, and nothing says so
            QCOMPARE(w.statusBar()->currentMessage(),
                     QString("User decided not to restore the Quillet from a backup file"));
        } else {
            // The card is rebuilt from the checked backup: it holds the same workouts.
            QCOMPARE(w.statusBar()->currentMessage(), QString("Quillet is restored from backup file"));
            // The restored card is compared through its exported csv, not its raw bytes, so only
            // the workouts have to match.
            QVERIFY(exportCardCsv(w, out.filePath("restored.csv")));
            QCOMPARE(readFile(out.filePath("restored.csv")), readFile(out.filePath("original.csv")));
            // The monitor's slot is told in a box; the reader's only in the status line.
            QCOMPARE(done, monitorSlot);
            QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->mainMenuPage);
        }
    }
    // The restore stores the backup's path under Binary File Open in the settings.
    QCOMPARE(QSettings(QSettings::UserScope, "Velmarix", "Zurevid").value("Binary File Open").toString(),
             file);
}

void TestWindowBackup::rawRestoreNeedsTheCardsSize_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<bool>("written");
    // Only 32768 bytes is written; one byte fewer, one byte more, and a 16 KiB image with valid
    // card information are all refused.
    QTest::newRow("whole card") << 32768 << true;
    QTest::newRow("cut short") << 32767 << false;
    QTest::newRow("a 16 KiB card's image") << 16384 << false;
    QTest::newRow("one byte more") << 32769 << false;
}

void TestWindowBackup::rawRestoreNeedsTheCardsSize()
{
    QFETCH(int, fileSize);
    QFETCH(bool, written);
    QTemporaryDir out;
    // The backup is the other card, cut or padded; its card information stays intact.
    QByteArray image = readFile(fixtures.filePath("slot2card.bin"));
    // Only the 16 KiB row changes byte 2, clearing its low three bits, so only that row's sums
    // have to be made again.
    if (fileSize == 16384)
        image[2] = char(quint8(image[2]) & ~7); // card type 0: 16 KiB, sums made again below
    // With truncation on, leftJustified cuts longer images and pads shorter ones with 0xFF: 32767
    // loses the last byte, 32769 gains one 0xFF byte, and 16384 keeps the first half.
    image = image.leftJustified(fileSize, '\xFF', true);
    // For each of the three 16-byte copies, bytes 2 to 15 are summed and the sum is stored
    // big-endian in bytes 0 and 1; only copy 0 was changed, so copies 1 and 2 get back the sums
    // they already had.
    for (int copy = 0; copy < 3 && fileSize == 16384; ++copy) {
        unsigned sum = 0;
        for (int i = 2; i < 16; ++i)
            sum += quint8(image[16 * copy + i]);
        image[16 * copy] = char(sum >> 8);
        image[16 * copy + 1] = char(sum);
    }
    const QString file = out.filePath("raw.qbk");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(image);
    }
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    readerOnly(w);
    // rawRestore has the window write the file as it is, with only the size rule standing in its
    // way.
    w.rawRestore = true;
    // The card's bytes before the restore and an empty command log let the refused rows prove that
    // nothing was written.
    const QByteArray before = pcscd.card(0);
    pcscd.clearCommands(0);
    w.ui->pushButtonManageResults->click();
    w.ui->pushButtonRestoreData->click();
    w.ui->restoreDataBackupFilePathNameEdit->setText(file);
    w.ui->pushButtonRestoreFromBackupSelectFileOk->click();
    if (written) {
        QVERIFY(pcscd.card(0) == image);
        QCOMPARE(w.statusBar()->currentMessage(), QString("Quillet is restored from backup file (RAW)"));
        return;
    }
    QVERIFY(pcscd.card(0) == before);
    for (const QString& apdu : pcscd.commands(0))
        QVERIFY2(!apdu.split(' ').last().startsWith("00D6"), qPrintable(apdu)); // no write command
    // A refused file gives exactly one box, and the window stays on the restore page.
    QCOMPARE(prompt.messages.size(), 1);
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->restoreFromBackupPage);
}

void TestWindowBackup::kelm5BackupRestoredOnBlankMonitor()
{
    QTemporaryDir out;
    QString folder;
    {
        ResultsRig rig(9);
        QVERIFY(openKelm5(rig, true));
        VxUtilityMainWindow& w = *rig.window;
        w.ui->pushButtonMakeBackup->click();
        QCOMPARE(w.ui->labelMakeBackupBrowseText->text(),
                 QString("Select the folder location for the backup files."));
        // For a Kelm5 the backup target is a folder, and the window makes one Kelm5Memory_
        // subfolder in it.
        w.ui->backupFileSavePathNameEdit->setText(out.path());
        prompt.answer(QMessageBox::No);
        w.ui->pushButtonMakeBackupSelectFileOk->click();
        QVERIFY2(prompt.messageTexts().contains("Done backing up the workouts."),
                 qPrintable(prompt.messageTexts().join('|')));
        QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->mainMenuPage);
        const QStringList made = QDir(out.path()).entryList({"Kelm5Memory_*"}, QDir::Dirs);
        QCOMPARE(made.size(), 1);
        folder = out.filePath(made.first());
        // before.csv is exported from the original monitor while it still exists.
        QVERIFY(exportKelm5Csv(w, out.filePath("before.csv")));
    }
    ResultsRig rig(9);
    // Attached without loadLogMemory, so this monitor's log memory starts blank.
    QVERIFY(openKelm5(rig, false));
    VxUtilityMainWindow& w = *rig.window;
    w.ui->pushButtonRestoreData->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->restoreFromBackupPage);
    // The Browse click takes its folder from the scripted path queue instead of a dialog.
    prompt.paths.enqueue(folder);
    w.ui->pushButtonRestoreFromBackupSelectFileBrowse->click();
    QCOMPARE(w.ui->restoreDataBackupFilePathNameEdit->text(), folder);
    prompt.messages.clear();
    w.ui->pushButtonRestoreFromBackupSelectFileOk->click();
    // The restore runs on after the click returns, so the wait for operationInProgress to clear
    // allows up to a minute.
    QTRY_VERIFY_WITH_TIMEOUT(!w.operationInProgress, 60000);
    QTRY_VERIFY(prompt.messageTexts().contains("Done restoring workouts."));
    QTRY_VERIFY_WITH_TIMEOUT(rig.monitor->mode() == sim::Monitor::Mode::Application, 10000);
    // The monitor came back from its loader: it is the current monitor again once it answers.
    QTRY_VERIFY_WITH_TIMEOUT(!w.kelmGroup.monitors.isEmpty() && w.kelmGroup.monitors.first()->attached &&
                                 w.kelmGroup.monitors.first()->communicating,
                             20000);
    // attach is not run again for the returning monitor, so it is made current and present by hand
    // before the export.
    w.currentDevice = w.kelmGroup.monitors.first();
    w.monitorPresent = true;
    prompt.messages.clear();
    QVERIFY2(exportKelm5Csv(w, out.filePath("after.csv")),
             qPrintable(prompt.messageTexts().join('|') + w.statusBar()->currentMessage()));
    const QByteArray before = readFile(out.filePath("before.csv"));
    // More than two lines, so the comparison cannot pass between two empty exports.
    QVERIFY(before.count('\n') > 2);
    QCOMPARE(readFile(out.filePath("after.csv")), before);
}

void TestWindowBackup::kelm5RewriteFailureRestoresRawCopy()
{
    // The window saves its raw log memory copy in DiagData, which is emptied first so the file
    // read below comes from this run.
    const QString diagData = AppPaths::dataFolder("DiagData");
    QDir(diagData).removeRecursively();
    ResultsRig rig(9);
    QVERIFY(openKelm5(rig, true));
    VxUtilityMainWindow& w = *rig.window;
    w.ui->pushButtonDeleteResults->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->deleteWorkoutsSelectRangePage);
    // All workouts are chosen, so the whole log memory is erased and written again.
    w.ui->deleteAllWorkoutsRadioButton->setChecked(true);
    // The first write after the erase fails: the memory is left erased.
    rig.monitor->withMemory([](sim::MemoryModel& m) { m.failNext('W', 0x30002000); });
    prompt.answer(QMessageBox::Yes); // delete
    prompt.answer(QMessageBox::Ok);  // "Failed to delete the workouts."
    prompt.answer(QMessageBox::Yes); // restore the original data
    w.ui->pushButtonDeleteWorkoutsOk->click();
    const QStringList texts = prompt.messageTexts();
    QVERIFY2(texts.contains("The repair was unsuccessful. Would you like to restore the original data?<br>"),
             qPrintable(texts.join('|')));
    // The window records that it left the log memory erased.
    QVERIFY(w.logMemoryErased);
    // The copy has the fixed name KelmSPILogMem0000.bin, the same name kelm5RawRestore gives its
    // file.
    const QByteArray copy = readFile(diagData + "/KelmSPILogMem0000.bin");
    QCOMPARE(copy.size(), 0x400000);
    // The restore waits for the loader, then erases and writes the whole log memory.
    auto memoryNow = [&] {
        std::vector<uint8_t> memory;
        rig.monitor->withMemory([&](sim::MemoryModel& m) { memory = m.logMemory(); });
        return arrayOf(memory);
    };
    // The monitor's whole log memory is polled until it equals the copy byte for byte.
    QTRY_VERIFY_WITH_TIMEOUT(memoryNow() == copy, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!w.operationInProgress && rig.monitor->mode() == sim::Monitor::Mode::Application,
                             20000);
    // The copy holds every workout that was in the memory before.
    const QByteArray original = readFile(logMemory.filePath("kelm5/logmemory.bin"));
    // Only the first 0x2000 + 12 * 32 bytes of the copy are compared with the fixture image.
    QCOMPARE(copy.left(0x2000 + 12 * 32), original.left(0x2000 + 12 * 32));
}

void TestWindowBackup::kelm5RawRestore_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("written");
    // The raw file has to be the whole log memory image, and losing a single byte is enough to
    // have it refused.
    QTest::newRow("whole log memory") << 0 << true;
    QTest::newRow("one byte short") << 1 << false;
}

void TestWindowBackup::kelm5RawRestore()
{
    QFETCH(int, cut);
    QFETCH(bool, written);
    QTemporaryDir out;
    QByteArray copy = readFile(logMemory.filePath("kelm5/logmemory.bin"));
    // A cut of 0 leaves the fixture image whole, and a cut of 1 drops its last byte.
    copy.chop(cut);
    // The file has the name the window gives its own raw copies.
    const QString file = out.filePath("KelmSPILogMem0000.bin");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(copy);
    }
    ResultsRig rig(9);
    QVERIFY(openKelm5(rig, false));
    VxUtilityMainWindow& w = *rig.window;
    w.rawRestore = true;
    w.ui->pushButtonRestoreData->click();
    w.ui->restoreDataBackupFilePathNameEdit->setText(file);
    // The command log is cleared after attach, so anyWriteOrErase sees only what the restore
    // sends.
    rig.monitor->withMemory([](sim::MemoryModel& m) { m.clearCommands(); });
    prompt.answer(QMessageBox::Yes);
    w.ui->pushButtonRestoreFromBackupSelectFileOk->click();
    // In the written row the one box is the overwrite question, answered Yes; in the refused row
    // it is the refusal.
    QCOMPARE(prompt.messages.size(), 1);
    if (!written) {
        QVERIFY(prompt.messages.first().text.endsWith(
            "is not a copy of a whole Kelm5 log memory. Nothing was written."));
        QVERIFY(!w.operationInProgress);
        QVERIFY(!anyWriteOrErase(*rig.monitor));
        QCOMPARE(rig.monitor->mode(), sim::Monitor::Mode::Application);
        return;
    }
    QCOMPARE(prompt.messages.first().defaultButton, QMessageBox::No);
    // The write goes through the loader first, so the memory is polled for up to a minute until it
    // equals the file.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            std::vector<uint8_t> memory;
            rig.monitor->withMemory([&](sim::MemoryModel& m) { memory = m.logMemory(); });
            return arrayOf(memory) == copy;
        }(),
        60000);
}

void TestWindowBackup::kelm5RestoreCountsFiles_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("message");
    // Both three and five files are refused, and a missing folder gets its own message.
    QTest::newRow("three") << 3 << "Kelm5 backup folder has incorrect number of backup files.";
    QTest::newRow("five") << 5 << "Kelm5 backup folder has incorrect number of backup files.";
    QTest::newRow("no folder") << -1 << "Kelm5 backup files not found at selected path.";
}

void TestWindowBackup::kelm5RestoreCountsFiles()
{
    QFETCH(int, files);
    QFETCH(QString, message);
    QTemporaryDir out;
    // The folder name follows the Kelm5Memory_ pattern that the backup test looks for.
    const QString folder = out.filePath("Kelm5Memory_20261214-200000");
    if (files >= 0) {
        QDir().mkpath(folder);
        for (int i = 0; i < files; ++i) {
            QFile f(folder + QString("/Kelm5Memory_%1.bin").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(128, '\0'));
        }
        // An empty hidden file is created next to the .bin files, and the folder must still count
        // as holding only them.
        QFile hidden(folder + "/.hidden"); // not counted
        QVERIFY(hidden.open(QIODevice::WriteOnly));
    }
    ResultsRig rig(9);
    // The monitor holds a logbook, so any write or erase it received would show in its command
    // log.
    QVERIFY(openKelm5(rig, true));
    VxUtilityMainWindow& w = *rig.window;
    // The remembered folder path prefills the restore edit, as the next comparison checks.
    w.kelm5FolderOpenPath = folder;
    rig.monitor->withMemory([](sim::MemoryModel& m) { m.clearCommands(); });
    w.ui->pushButtonManageResults->click();
    w.ui->pushButtonRestoreData->click();
    QCOMPARE(w.ui->restoreDataBackupFilePathNameEdit->text(), folder);
    w.ui->pushButtonRestoreFromBackupSelectFileOk->click();
    // The error is the only box shown: no overwrite question comes before it.
    QCOMPARE(prompt.messageTexts(), QStringList{message});
    QVERIFY(!w.operationInProgress);
    QVERIFY(!anyWriteOrErase(*rig.monitor));
    // The monitor stays in application mode, so no switch to the loader was started.
    QCOMPARE(rig.monitor->mode(), sim::Monitor::Mode::Application);
}

void TestWindowBackup::driveBackupTarget_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("asked");
    // A folder named exactly Logbook is used as it is; any other name, lowercase logbook included,
    // gets a Logbook subfolder, and a Logbook folder that already exists brings the overwrite
    // question.
    QTest::newRow("named Logbook: used as it is") << "Logbook"
                                                  << "Logbook" << false;
    QTest::newRow("named logbook: gets a Logbook folder") << "logbook"
                                                          << "logbook/Logbook" << false;
    QTest::newRow("Logbook folder already there") << "Saved"
                                                  << "Saved/Logbook" << true;
}

void TestWindowBackup::driveBackupTarget()
{
    QFETCH(QString, folderName);
    QFETCH(QString, target);
    QFETCH(bool, asked);
    QTemporaryDir drive;
    QTemporaryDir out;
    ResultsRig rig;
    plugDrive(rig, drive);
    VxUtilityMainWindow& w = *rig.window;
    // In the asked row, Saved/Logbook is made in advance, which is what brings the question.
    QDir().mkpath(out.filePath(folderName));
    if (asked)
        QDir().mkpath(out.filePath(target));
    // The asked row runs twice, No and then Yes; the other rows run once, and no box ever takes
    // their Yes.
    const QList<QMessageBox::StandardButton> answers =
        asked ? QList{QMessageBox::No, QMessageBox::Yes} : QList{QMessageBox::Yes};
    for (QMessageBox::StandardButton answer : answers) {
        prompt.messages.clear();
        w.ui->pushButtonManageResults->click();
        w.ui->pushButtonMakeBackup->click();
        QCOMPARE(w.ui->labelMakeBackupBrowseText->text(),
                 QString("Select the folder location for the backup files."));
        w.ui->backupFileSavePathNameEdit->setText(out.filePath(folderName));
        prompt.answer(answer);
        w.ui->pushButtonMakeBackupSelectFileOk->click();
        // A box appears exactly when the target folder already existed.
        QCOMPARE(!prompt.messages.isEmpty(), asked);
        if (asked && answer == QMessageBox::No) {
            QCOMPARE(prompt.messages.first().defaultButton, QMessageBox::No);
            // After the refusal the existing Logbook folder is still empty.
            QVERIFY(QDir(out.filePath(target)).isEmpty());
            continue;
        }
        // The copy must match the drive's Velmarix/Logbook folder file for file.
        QCOMPARE(folderContent(out.filePath(target)), folderContent(drive.filePath("Velmarix/Logbook")));
        QCOMPARE(folderContent(out.filePath(target)).size(), 9);
        QCOMPARE(w.statusBar()->currentMessage(), QString("Backup saved"));
        QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->mainMenuPage);
    }
    // The setting holds the folder that was typed, not the Logbook target under it.
    QCOMPARE(
        QSettings(QSettings::UserScope, "Velmarix", "Zurevid").value("Kelm5 Logdata Folder Save").toString(),
        out.filePath(folderName));
}

void TestWindowBackup::driveBackupFailureIsReported()
{
    QTemporaryDir drive;
    QTemporaryDir out;
    ResultsRig rig;
    plugDrive(rig, drive);
    VxUtilityMainWindow& w = *rig.window;
    // A file where the Logbook folder would go: nothing can be copied into it.
    QFile blocker(out.filePath("Logbook"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    w.ui->pushButtonManageResults->click();
    w.ui->pushButtonMakeBackup->click();
    // No folder at all: nothing goes to the file system's root.
    w.ui->backupFileSavePathNameEdit->clear();
    prompt.messages.clear();
    w.ui->pushButtonMakeBackupSelectFileOk->click();
    QCOMPARE(prompt.messageTexts().join("|"), QString("Please select the folder for the backup files."));
    // The empty path is refused before anything is copied, so no Logbook appears at the root.
    QVERIFY(!QFileInfo::exists("/Logbook"));
    w.ui->backupFileSavePathNameEdit->setText(out.path());
    // Yes answers the question about the existing Logbook entry; copying into a plain file then
    // fails.
    prompt.answer(QMessageBox::Yes); // overwrite
    w.ui->pushButtonMakeBackupSelectFileOk->click();
    QCOMPARE(prompt.messageTexts().last(), QString("Error backing up the workouts."));
    QVERIFY(w.statusBar()->currentMessage() != "Backup saved");
    // After the failure the window stays on the backup page instead of returning to the main menu.
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->makeBackupSelectFilePage);
}

void TestWindowBackup::driveRestore()
{
    QTemporaryDir drive;
    QTemporaryDir out;
    ResultsRig rig;
    plugDrive(rig, drive);
    VxUtilityMainWindow& w = *rig.window;
    // csvUsbPath decides where the drive's old logbook is kept: in a LogBook Backup0000 folder
    // beside the csv file.
    w.csvUsbPath = out.filePath("Documents/LogBook.csv");
    QDir().mkpath(out.filePath("Documents"));
    const QString driveLogbook = drive.filePath("Velmarix/Logbook");
    const auto original = folderContent(driveLogbook);
    // The backup to restore: another logbook (the fixture's second one) in a folder named Logbook.
    const QString backup = out.filePath("Saved/Logbook");
    QDir().mkpath(backup);
    for (const QString& name : QDir(fixtures.filePath("logbook222")).entryList(QDir::Files))
        QVERIFY(QFile::copy(fixtures.filePath("logbook222/" + name), backup + "/" + name));
    const auto replacement = folderContent(backup);
    // The two logbooks must differ, or the restore checks below would pass with nothing replaced.
    QVERIFY(replacement != original);

    auto restore = [&](const QString& path, QMessageBox::StandardButton answer) {
        prompt.messages.clear();
        w.ui->pushButtonManageResults->click();
        w.ui->pushButtonRestoreData->click();
        w.ui->restoreDataBackupFilePathNameEdit->setText(path);
        prompt.answer(answer);
        w.ui->pushButtonRestoreFromBackupSelectFileOk->click();
        // Leftover answers are dropped, so a restore refused before any question cannot pass its
        // answer on to the next restore.
        prompt.answers.clear();
    };

    // Not a logbook: refused before anything is asked or written.
    const QString broken = out.filePath("Broken/Logbook");
    QDir().mkpath(broken);
    for (const QString& name : replacement.keys())
        QVERIFY(QFile::copy(backup + "/" + name, broken + "/" + name));
    // Cutting DeviceLogInfo.bin to 20 bytes makes the set unreadable while every file name stays
    // in place.
    QVERIFY(QFile::resize(broken + "/DeviceLogInfo.bin", 20));
    // The parent folder is given here, and the window looks in its Logbook subfolder, as the Saved
    // case below also does.
    restore(out.filePath("Broken"), QMessageBox::Yes);
    // One box, the refusal, with no overwrite question before it.
    QCOMPARE(prompt.messages.size(), 1);
    QVERIFY(prompt.messages.first().text.contains("does not hold a readable logbook"));
    QCOMPARE(folderContent(driveLogbook), original);

    // A sound set, declined at the question (No is the default).
    restore(out.filePath("Saved"), QMessageBox::No);
    QCOMPARE(prompt.messages.size(), 1);
    QCOMPARE(prompt.messages.first().defaultButton, QMessageBox::No);
    QCOMPARE(folderContent(driveLogbook), original);

    // Accepted: the drive's logbook is kept beside the CSV file, then replaced.
    restore(backup, QMessageBox::Yes);
    QCOMPARE(w.statusBar()->currentMessage(), QString("Flash drive is restored from backup file"));
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->mainMenuPage);
    // The drive's previous files are kept under the csv file's folder, in a folder named after
    // LogBook.csv.
    QCOMPARE(folderContent(out.filePath("Documents/LogBook Backup0000")), original);
    QCOMPARE(folderContent(driveLogbook), replacement);
}

void TestWindowBackup::noUsableSource()
{
    // A reader without a card and a drive: the reader decides, and it has nothing to offer.
    QTemporaryDir drive;
    ResultsRig rig;
    plugDrive(rig, drive);
    VxUtilityMainWindow& w = *rig.window;
    w.cardReaderPresent = true;
    w.cardInReader = false;
    // The page and manageMode are reset before each button, so each click is checked on its own
    // and each must set manageMode and land on the upload page.
    for (QPushButton* button :
         {w.ui->pushButtonMakeBackup, w.ui->pushButtonRestoreData, w.ui->pushButtonRepairData}) {
        w.ui->stackedWidget->setCurrentWidget(w.ui->manageResultsPage);
        w.manageMode = false;
        button->click();
        QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->uploadTransferPage);
        QVERIFY(w.manageMode);
    }
}

QTEST_MAIN(TestWindowBackup)
#include "tst_window_backup.moc"
