// The Kelm5 log memory through the real window: the logbook read in application and loader mode
// against arrays an independent Python script computes from the memory map, the rewrite and the
// restore through the loader (with its re-entry), failures, and the raw and folder backups.

#include "../../sim/logcapture.h"
#include "QsLog.h"
#include "apppaths.h"
#include "durations.h"
#include "logbook.h"
#include "resultsrig.h"
#include "scriptedprompt.h"
#include "testpaths.h"
#include "vxutilitymainwindowform.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

constexpr uint32_t kUserDynamic = 0x7FC000; // code 9: 8 MiB SPI flash
constexpr uint32_t kFavorites = 0x7F8000;

// Lists the 4 KiB unit addresses from start up to start + length, end excluded, in rising order;
// units(0x7FC000, 0x2000) gives 0x7FC000 and 0x7FD000, which is the form in which the memory model
// reports erase commands.
QList<unsigned> units(uint32_t start, uint32_t length)
{
    QList<unsigned> out;
    for (uint32_t a = start; a < start + length; a += 0x1000)
        out << a;
    return out;
}

} // namespace

// Each test slot builds its own ResultsRig, so one monitor's state never reaches the next; only
// the scripted prompt and the directory of script outputs are shared, and both are set up once in
// initTestCase.
class TestWindowKelm5LogMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void readWrappedRing_data();
    void readWrappedRing();
    void erasedHeaderReadsNothing();
    void userDynamicOffset_data();
    void userDynamicOffset();
    void rewriteFromApplicationMode();
    void injectedWriteFailure();
    void headerElsewhereIsNotRewritten();
    void restoreRefusesIncompleteFolder_data();
    void restoreRefusesIncompleteFolder();
    void restoreFromBackupFolder();
    void loaderNeverReached();
    void rawCopiesAreNumbered();
    void deleteFromKelm5_data();
    void deleteFromKelm5();

private:
    // A monitor holding the fixture's log memory and user areas.
    void load(ResultsRig& rig, bool withLogMemory = true);
    // Reads an array the Python script computed from the memory map into the expect folder of the
    // temporary directory.
    QByteArray expect(const QString& name) const { return readFile(m_dir.filePath("expect/" + name)); }
    // Reads the monitor's logbook into the window's own usbLogBookImage, the image that the
    // rewrite and the backups later use; returns what the transfer returns.
    bool readLogbook(ResultsRig& rig);

    // Made once in initTestCase; init empties its messages, queued answers and progress dialogs
    // before each test.
    ScriptedPrompt* m_prompt = nullptr;
    // Lives for the whole run, so the fixture files the scripts write stay available to every
    // test.
    QTemporaryDir m_dir;
};

void TestWindowKelm5LogMemory::initTestCase()
{
    m_prompt = new ScriptedPrompt;
    QVERIFY(m_dir.isValid());
    QProcess python;
    // Writes the log memory, user-dynamic and favorites images and the expected arrays into m_dir;
    // each script gets 120000 ms and must exit with code 0.
    python.start("/usr/bin/python3", {ZurevidTest::dataPath("/make_logmemory.py"), m_dir.path()});
    QVERIFY(python.waitForFinished(120000));
    QCOMPARE(python.exitCode(), 0);
    // The results fixtures depend on today's date, so this script is passed the current date in
    // ISO form.
    python.start("/usr/bin/python3", {ZurevidTest::dataPath("/make_results_fixtures.py"),
                                      m_dir.filePath("results"), QDate::currentDate().toString(Qt::ISODate)});
    QVERIFY(python.waitForFinished(120000));
    QCOMPARE(python.exitCode(), 0);
    // Trace is the lowest level, so every log line reaches the capture that injectedWriteFailure
    // inspects.
    QsLogging::Logger::instance().setLoggingLevel(QsLogging::TraceLevel);
}

void TestWindowKelm5LogMemory::init()
{
    // Clears any duration overrides, such as the loader re-entry times that loaderNeverReached and
    // deleteFromKelm5 set, before the scale is applied.
    Durations::reset();
    Durations::setScale(0.05);
    m_prompt->messages.clear();
    m_prompt->answers.clear();
    m_prompt->progressDialogs.clear();
}

void TestWindowKelm5LogMemory::load(ResultsRig& rig, bool withLogMemory)
{
    const QByteArray memory = readFile(m_dir.filePath("logmemory.bin"));
    const QByteArray dynamic = readFile(m_dir.filePath("userdynamic.bin"));
    const QByteArray favorites = readFile(m_dir.filePath("favorites.bin"));
    rig.monitor->withMemory([&](sim::MemoryModel& m) {
        // Without the log memory, the monitor keeps the log memory it starts with, which
        // erasedHeaderReadsNothing reads as an all-0xFF header.
        if (withLogMemory)
            m.setLogMemory(0, bytesOf(memory));
        m.setSpi(kUserDynamic, bytesOf(dynamic));
        m.setSpi(kFavorites, bytesOf(favorites));
    });
}

bool TestWindowKelm5LogMemory::readLogbook(ResultsRig& rig)
{
    return rig.window->transferFromKelm5(rig.window->usbLogBookImage);
}

void TestWindowKelm5LogMemory::readWrappedRing_data()
{
    QTest::addColumn<bool>("loader");
    // The same read has to give the same arrays whether the monitor starts in its application or
    // already in its loader.
    QTest::newRow("application") << false;
    QTest::newRow("loader") << true;
}

void TestWindowKelm5LogMemory::readWrappedRing()
{
    QFETCH(bool, loader);
    ResultsRig rig(9, loader);
    load(rig);
    QVERIFY(rig.attach());
    LogBookBinary& image = rig.window->usbLogBookImage;
    // Set beforehand so that the later check proves the read itself clears it.
    image.rewriteNeeded = true;
    QVERIFY(readLogbook(rig));
    QVERIFY(!image.rewriteNeeded);
    QCOMPARE(image.deviceLogInfo, expect("DeviceLogInfo.bin"));
    QCOMPARE(image.logDataAccessTbl, expect("LogDataAccessTbl.bin"));
    QVERIFY(image.logDataStorage == expect("LogDataStorage.bin"));
    QCOMPARE(image.logStrokeInfo, expect("LogStrokeInfo.bin"));
    QCOMPARE(image.userDynamic, expect("UserDynamic.bin"));
    QCOMPARE(image.favorites, expect("Favorites.bin"));
    QCOMPARE(image.userStatic, expect("UserStatic.bin"));
    QVERIFY(image.strokeDataAccessTbl.isEmpty() && image.strokeDataStorage.isEmpty());
    QVERIFY(image.spiLogCopy == expect("spiLogCopy.bin"));
    // 768 is 3 × 256, the same offset that the userDynamicOffset row with four written records
    // expects.
    QCOMPARE(image.userDynamicOffset, 768u);
    // Reading never writes or erases.
    rig.monitor->withMemory([](sim::MemoryModel& m) {
        for (const auto& c : m.commands())
            QVERIFY(c.kind == 'R');
    });
}

void TestWindowKelm5LogMemory::erasedHeaderReadsNothing()
{
    ResultsRig rig(9, true);
    load(rig, false);
    QVERIFY(rig.attach());
    // Commands from attaching are dropped so that the sum below counts only the logbook read.
    rig.monitor->withMemory([](sim::MemoryModel& m) { m.clearCommands(); });
    QVERIFY(!readLogbook(rig));
    // Only the header was read: an all-0xFF header names no region inside the log memory.
    rig.monitor->withMemory([](sim::MemoryModel& m) {
        uint32_t bytes = 0;
        for (const auto& c : m.commands())
            bytes += c.length;
        // 128 bytes is the header alone, the same length that restoreFromBackupFolder compares
        // against DeviceLogInfo.bin.
        QCOMPARE(bytes, 128u);
    });
    QVERIFY(rig.window->usbLogBookImage.logDataAccessTbl.isEmpty());
}

void TestWindowKelm5LogMemory::userDynamicOffset_data()
{
    QTest::addColumn<int>("written");
    QTest::addColumn<unsigned>("offset");
    QTest::addColumn<bool>("result");
    // Four written records sit at 0, 256, 512 and 768, so the most recent one is at 768. With none
    // written the call fails with 0. With all 32 written the area is full, and the call fails
    // while still giving the last record, 31 × 256 = 7936.
    QTest::newRow("records 0-3 written") << 4 << 768u << true;
    QTest::newRow("first record erased") << 0 << 0u << false;
    QTest::newRow("area full") << 32 << 31u * 256u << false;
}

void TestWindowKelm5LogMemory::userDynamicOffset()
{
    QFETCH(int, written);
    QFETCH(unsigned, offset);
    QFETCH(bool, result);
    ResultsRig rig(9);
    QVERIFY(rig.attach());
    QByteArray area(0x2000, '\xFF');
    for (int r = 0; r < written; ++r)
        area[256 * r] = 0;
    rig.window->usbLogBookImage.userDynamic = area;
    // A value no row expects, so every row proves that the call stores an offset even when it
    // returns false.
    unsigned found = 12345;
    QCOMPARE(rig.window->getMostRecentLogUserDynamicInfoData(&found), result);
    QCOMPARE(found, offset);
}

void TestWindowKelm5LogMemory::rewriteFromApplicationMode()
{
    ResultsRig rig(9);
    load(rig);
    QVERIFY(rig.attach());
    VxUtilityMainWindow& w = *rig.window;
    QVERIFY(readLogbook(rig));
    // What the rewrite writes: new tables in the places it erases.
    QByteArray table = w.usbLogBookImage.logDataAccessTbl;
    // Changing the first entry makes the new table differ from the one on the monitor, so the
    // comparison after the rewrite proves it was written.
    table[0] = char(0x81);
    w.usbLogBookImage.logDataAccessTbl = table;
    QByteArray dynamic(0x2000, '\xFF');
    dynamic.replace(0, 6, QByteArray::fromHex("000261626364"));
    w.usbLogBookImage.userDynamic = dynamic;
    // Drops the read's commands, so only the rewrite's erases are collected below.
    rig.monitor->withMemory([](sim::MemoryModel& m) { m.clearCommands(); });

    // Cleared first so that the checks below see only this rewrite's outcome.
    w.repairSucceeded = w.logMemoryErased = false;
    w.transferToKelm5();
    // The first pass only starts the loader; the work comes with a later pass.
    QVERIFY(w.operationInProgress);
    QVERIFY(!w.repairSucceeded);
    QTRY_VERIFY_WITH_TIMEOUT(!w.operationInProgress, 60000);
    QVERIFY(w.repairSucceeded && w.logMemoryErased);

    QList<unsigned> erased;
    std::vector<uint8_t> memory;
    std::vector<uint8_t> userArea;
    rig.monitor->withMemory([&](sim::MemoryModel& m) {
        for (const auto& c : m.commands())
            if (c.kind == 'E')
                erased << c.address;
        memory = m.logMemory();
        userArea = m.spi(kUserDynamic, 0x2000);
    });
    // The erases cover the access table, the data storage and the user-dynamic area: 8 + 882 + 2 =
    // 892 units. The 0xA000 to 0xE000 span and everything from 0x380000 on are left alone.
    const QList<unsigned> expected =
        units(0x30002000, 0x8000) + units(0x3000E000, 0x372000) + units(kUserDynamic, 0x2000);
    QCOMPARE(expected.size(), 892);
    QCOMPARE(erased, expected);
    const QByteArray after = arrayOf(memory);
    const QByteArray original = readFile(m_dir.filePath("logmemory.bin"));
    QCOMPARE(after.left(0x2000), original.left(0x2000)); // header and stroke information kept
    QCOMPARE(after.mid(0x2000, 0x8000), table);
    QVERIFY(after.mid(0xE000, 0x372000) == expect("LogDataStorage.bin"));
    // The span between the access table and the storage is neither erased nor written, so it must
    // match the original.
    QCOMPARE(after.mid(0xA000, 0x4000), original.mid(0xA000, 0x4000));
    // 0xE000 + 0x372000 = 0x380000 is the end of the storage, so everything after it must be
    // unchanged.
    QVERIFY(after.mid(0x380000) == original.mid(0x380000));
    QCOMPARE(arrayOf(userArea), dynamic);
    // The monitor is sent back to its application.
    QTRY_VERIFY_WITH_TIMEOUT(rig.monitor->mode() == sim::Monitor::Mode::Application, 10000);
}

void TestWindowKelm5LogMemory::injectedWriteFailure()
{
    ResultsRig rig(9, true);
    load(rig);
    QVERIFY(rig.attach());
    VxUtilityMainWindow& w = *rig.window;
    QVERIFY(readLogbook(rig));
    // Only the write to the second 4 KiB unit of the storage fails, after the erase has already
    // run.
    rig.monitor->withMemory([](sim::MemoryModel& m) { m.failNext('W', 0x3000E000 + 0x1000); });
    auto capture = LogCapture::start();
    w.repairSucceeded = w.logMemoryErased = false;
    w.transferToKelm5();
    // The monitor starts in its loader, so the rewrite finishes within the call, unlike the
    // application-mode case.
    QVERIFY(!w.operationInProgress);
    // The erase happened but the rewrite did not succeed, and the log shows the failure banner
    // without the end banner.
    QVERIFY(w.logMemoryErased);
    QVERIFY(!w.repairSucceeded);
    QVERIFY(capture->stop());
    const QString log = capture->logLines().join('\n');
    QVERIFY(log.contains("***** FAILED Write of SPI Log Data *****"));
    QVERIFY(!log.contains("***** END Write SPI Log Data *****"));
}

void TestWindowKelm5LogMemory::headerElsewhereIsNotRewritten()
{
    ResultsRig rig(9, true);
    load(rig);
    QVERIFY(rig.attach());
    VxUtilityMainWindow& w = *rig.window;
    QVERIFY(readLogbook(rig));
    rig.monitor->withMemory([](sim::MemoryModel& m) { m.clearCommands(); });
    // A record region named elsewhere (the header CRC no longer matches either): nothing is erased.
    w.usbLogBookImage.deviceLogInfo[0x20] = 0x10;
    w.repairSucceeded = w.logMemoryErased = false;
    w.transferToKelm5();
    // The rewrite is refused before it starts: no erase, no success and no pending operation.
    QVERIFY(!w.logMemoryErased && !w.repairSucceeded && !w.operationInProgress);
    rig.monitor->withMemory([](sim::MemoryModel& m) {
        for (const auto& c : m.commands())
            QVERIFY(c.kind != 'E' && c.kind != 'W');
    });
}

void TestWindowKelm5LogMemory::restoreRefusesIncompleteFolder_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<int>("truncate");
    // Each row breaks the backup one way: a missing Kelm5Memory_ file, or, with an empty name, the
    // user-dynamic file cut to 221 bytes; -1 leaves the size alone.
    QTest::newRow("no user-dynamic file") << "UserDynamic.bin" << -1;
    QTest::newRow("no header") << "DeviceLogInfo.bin" << -1;
    QTest::newRow("short user-dynamic file") << QString() << 221;
}

void TestWindowKelm5LogMemory::restoreRefusesIncompleteFolder()
{
    QFETCH(QString, missing);
    QFETCH(int, truncate);
    ResultsRig rig(9, true);
    load(rig);
    QVERIFY(rig.attach());
    VxUtilityMainWindow& w = *rig.window;
    QVERIFY(readLogbook(rig));
    QTemporaryDir parent;
    m_prompt->answer(QMessageBox::Yes);
    QVERIFY(w.createLogDataBackup(w.usbLogBookImage, parent.path()));
    // The parent is new, so the only directory in it is the backup folder just made.
    const QString folder =
        parent.filePath(QDir(parent.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).first());
    if (!missing.isEmpty())
        QVERIFY(QFile::remove(folder + "/Kelm5Memory_" + missing));
    if (truncate >= 0)
        QVERIFY(QFile::resize(folder + "/Kelm5Memory_UserDynamic.bin", truncate));
    rig.monitor->withMemory([](sim::MemoryModel& m) { m.clearCommands(); });
    m_prompt->messages.clear();
    w.kelm5FolderOpenPath = folder;
    w.restoreSPILogFromBackup();
    // The refusal comes at once, without waiting for the loader, and nothing is erased or written.
    QVERIFY(!w.operationInProgress);
    rig.monitor->withMemory([](sim::MemoryModel& m) {
        for (const auto& c : m.commands())
            QVERIFY(c.kind != 'E' && c.kind != 'W');
    });
    // The error box may come after the call returns, so the test polls for it.
    QTRY_VERIFY(m_prompt->messageTexts().contains("Error restoring workouts."));
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->mainMenuPage);
}

void TestWindowKelm5LogMemory::restoreFromBackupFolder()
{
    // A backup folder made from one monitor restored onto a blank one.
    QTemporaryDir parent;
    QString folder;
    QByteArray table;
    {
        ResultsRig rig(9, true);
        load(rig);
        QVERIFY(rig.attach());
        QVERIFY(readLogbook(rig));
        table = rig.window->usbLogBookImage.logDataAccessTbl;
        QVERIFY(rig.window->createLogDataBackup(rig.window->usbLogBookImage, parent.path()));
        const QStringList made = QDir(parent.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(made.size(), 1);
        QVERIFY(made.first().startsWith("Kelm5Memory_"));
        folder = parent.filePath(made.first());
        const QStringList files = QDir(folder).entryList(QDir::Files);
        // The backup holds four files, each with the same Kelm5Memory_ prefix as its folder.
        QCOMPARE(files.size(), 4);
        for (const QString& f : files)
            QVERIFY(f.startsWith("Kelm5Memory_"));
    }
    // A rig with no fixture loaded stands for the blank monitor.
    ResultsRig rig(9);
    QVERIFY(rig.attach());
    VxUtilityMainWindow& w = *rig.window;
    w.kelm5FolderOpenPath = folder;
    w.restoreSPILogFromBackup();
    QVERIFY(w.operationInProgress); // waits for the loader first
    QTRY_VERIFY_WITH_TIMEOUT(!w.operationInProgress, 60000);
    QTRY_VERIFY(m_prompt->messageTexts().contains("Done restoring workouts."));
    std::vector<uint8_t> memory;
    rig.monitor->withMemory([&](sim::MemoryModel& m) { memory = m.logMemory(); });
    const QByteArray after = arrayOf(memory);
    // The header comes back from the backup, even though this monitor never had it.
    QCOMPARE(after.left(128), expect("DeviceLogInfo.bin"));
    QCOMPARE(after.mid(0x2000, 0x8000), table);
    QVERIFY(after.mid(0xE000, 0x372000) == expect("LogDataStorage.bin"));
    // The whole log memory was erased first: the stroke information is gone.
    QCOMPARE(after.mid(0x1000, 0x1000), QByteArray(0x1000, '\xFF'));
}

void TestWindowKelm5LogMemory::loaderNeverReached()
{
    // Shortened re-entry times, so that the wait for a loader that never comes gives up well
    // within the 20000 ms poll below.
    Durations::setOverride("Kelm5 loader re-entry", 100);
    Durations::setOverride("Kelm5 loader re-entry limit", 1500);
    ResultsRig rig(9);
    load(rig);
    QVERIFY(rig.attach());
    VxUtilityMainWindow& w = *rig.window;
    QVERIFY(readLogbook(rig));
    // The monitor leaves for its loader and never returns.
    rig.monitor->setEveryReturn(sim::Monitor::Return::Never);
    rig.monitor->withMemory([](sim::MemoryModel& m) { m.clearCommands(); });
    w.repairSucceeded = w.logMemoryErased = false;
    w.transferToKelm5();
    QVERIFY(w.operationInProgress);
    QVERIFY(!w.close()); // refused while the rewrite waits
    QTRY_VERIFY_WITH_TIMEOUT(!w.operationInProgress, 20000);
    // The wait ended without erasing anything, so the log memory stays as it was read.
    QVERIFY(!w.repairSucceeded && !w.logMemoryErased);
    rig.monitor->withMemory([](sim::MemoryModel& m) {
        for (const auto& c : m.commands())
            QVERIFY(c.kind != 'E' && c.kind != 'W');
    });
    // Once the wait is over, closing is allowed again.
    QVERIFY(w.close());
}

void TestWindowKelm5LogMemory::rawCopiesAreNumbered()
{
    ResultsRig rig(9, true);
    load(rig);
    QVERIFY(rig.attach());
    VxUtilityMainWindow& w = *rig.window;
    const QString folder = AppPaths::dataFolder("DiagData");
    // An empty DiagData folder makes the numbering start at 0000.
    QDir(folder).removeRecursively();
    // No logbook read yet: no copy.
    w.usbLogBookImage.deviceLogInfo = QByteArray(127, '\0');
    QVERIFY(!w.createSPILogBackup(w.usbLogBookImage));
    QVERIFY(!QDir(folder).exists() || QDir(folder).isEmpty());
    QVERIFY(readLogbook(rig));
    QVERIFY(w.createSPILogBackup(w.usbLogBookImage));
    // Each copy takes the next free four-digit number, so the second call gives 0001.
    QCOMPARE(w.spiLogBackupFile, QDir::toNativeSeparators(folder + "/KelmSPILogMem0000.bin"));
    QVERIFY(w.createSPILogBackup(w.usbLogBookImage));
    QCOMPARE(w.spiLogBackupFile, QDir::toNativeSeparators(folder + "/KelmSPILogMem0001.bin"));
    for (const char* name : {"/KelmSPILogMem0000.bin", "/KelmSPILogMem0001.bin"}) {
        const QByteArray copy = readFile(folder + name);
        // 4194304 bytes is 0x400000, the whole raw copy the read keeps in spiLogCopy.
        QCOMPARE(copy.size(), 4194304);
        QVERIFY(copy == expect("spiLogCopy.bin"));
    }
}

// Delete Results on a Kelm5: the completion box only after a rewrite that succeeded. A rewrite
// that fails after the erase says so and offers the raw copy back (Yes leaves the log memory as the
// copy holds it); a monitor that leaves for its loader and never returns ends the wait as a
// failure with the logbook untouched.
void TestWindowKelm5LogMemory::deleteFromKelm5_data()
{
    QTest::addColumn<bool>("loader");
    QTest::addColumn<QString>("fault");     // "", "write" (after the erase), "leaves"
    QTest::addColumn<QStringList>("after"); // the boxes after the confirmation
    // Only the done row starts the monitor in its loader. The write row fails the first storage
    // write after the erase, and the leaves row never gets back from the loader.
    QTest::newRow("done") << true << "" << QStringList{"Done deleting workouts."};
    QTest::newRow("write fails, restored")
        << true << "write"
        << QStringList{"Failed to delete the workouts.",
                       "The repair was unsuccessful. Would you like to restore the original data?<br>"};
    QTest::newRow("monitor leaves")
        << false << "leaves"
        << QStringList{"Failed to delete the workouts.",
                       "Unable to repair Kelm5 Internal Logbook data. Original data maintained."};
}

void TestWindowKelm5LogMemory::deleteFromKelm5()
{
    QFETCH(bool, loader);
    QFETCH(QString, fault);
    QFETCH(QStringList, after);
    ResultsRig rig(9, loader);
    // A log memory with workouts in it.
    const QByteArray original = readFile(m_dir.filePath("results/kelm5/logmemory.bin"));
    const QByteArray dynamic = readFile(m_dir.filePath("results/kelm5/userdynamic.bin"));
    rig.monitor->withMemory([&](sim::MemoryModel& m) {
        m.setLogMemory(0, bytesOf(original));
        m.setSpi(kUserDynamic, bytesOf(dynamic));
    });
    QVERIFY(rig.attach());
    VxUtilityMainWindow& w = *rig.window;
    // Forced on so that Delete Results offers the Kelm5 memory as its source.
    w.monitorPresent = true;
    w.ui->pushButtonManageResults->click();
    w.ui->pushButtonDeleteResults->click();
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->deleteWorkoutsSelectRangePage);
    QCOMPARE(w.ui->deleteWorkoutsUserComboBox->currentText(), QString("Kelm5 Memory"));
    // The workouts are dated January to November 2021: those before June go.
    w.ui->deleteAllWorkoutsBeforeDateRadioButton->click();
    w.ui->deleteDateEditBox->setDate(QDate(2021, 6, 1));
    if (fault == "write")
        rig.monitor->withMemory([](sim::MemoryModel& m) { m.failNext('W', 0x3000E000); });
    if (fault == "leaves") {
        // The monitor leaves for its loader and never comes back: the wait gives up.
        Durations::setOverride("Kelm5 loader re-entry", 100);
        Durations::setOverride("Kelm5 loader re-entry limit", 1500);
        rig.monitor->setEveryReturn(sim::Monitor::Return::Never);
    }
    rig.monitor->withMemory([](sim::MemoryModel& m) { m.clearCommands(); });
    // Answers are queued in the order the boxes can come: the confirmation, its Ok, the restore
    // question and its Ok.
    m_prompt->answer(QMessageBox::Yes); // delete
    m_prompt->answer(QMessageBox::Ok);
    m_prompt->answer(QMessageBox::Yes); // restore
    m_prompt->answer(QMessageBox::Ok);
    w.ui->pushButtonDeleteWorkoutsOk->click();
    // The confirmation is left out here and checked on its own below; on timeout the message
    // prints every box text joined by |.
    QTRY_VERIFY2_WITH_TIMEOUT(m_prompt->messageTexts().mid(1) == after,
                              qPrintable(m_prompt->messageTexts().join('|')), 60000);
    QCOMPARE(
        m_prompt->messageTexts().first(),
        QString("Are you sure you wish to delete Kelm5 Memory's workouts?  5 workouts will be deleted."));
    QTRY_VERIFY_WITH_TIMEOUT(!w.operationInProgress, 60000);
    std::vector<uint8_t> memory;
    bool written = false;
    rig.monitor->withMemory([&](sim::MemoryModel& m) {
        memory = m.logMemory();
        for (const auto& c : m.commands())
            written |= c.kind == 'E' || c.kind == 'W';
    });
    if (fault == "leaves") {
        QVERIFY(!written);
        // Nothing was erased or written, so the memory matches the original byte for byte.
        QVERIFY(arrayOf(memory) == original);
    } else if (fault == "write") {
        // The raw copy made before the erase was written back whole.
        QVERIFY(QFileInfo(w.spiLogBackupFile).fileName().startsWith("KelmSPILogMem"));
        // The restore waits for the loader first, then writes the raw copy made before the erase.
        const QByteArray copy = readFile(w.spiLogBackupFile);
        // The lambda runs again on each poll, so the memory is read afresh until the written-back
        // copy appears.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                rig.monitor->withMemory([&](sim::MemoryModel& m) { memory = m.logMemory(); });
                return arrayOf(memory) == copy;
            }(),
            10000);
    } else {
        // The access table names six records, none of them from before June 2021 (the record
        // header's date: day, month and years since 2000 packed in a big-endian word at 8).
        const QByteArray memoryAfter = arrayOf(memory);
        QCOMPARE(memoryAfter.size(), qsizetype(sim::MemoryModel::kLogSize));
        int live = 0;
        // The access table runs from 0x2000 to 0xA000 in 32-byte entries, which is 1024 entries;
        // an offset of 0xFFFFFFFF marks an empty entry.
        for (int e = 0x2000; e < 0xA000; e += 32) {
            const quint32 offset = qFromLittleEndian<quint32>(memoryAfter.constData() + e + 16);
            if (offset == 0xFFFFFFFFu)
                continue;
            ++live;
            // The record must leave room for the two-byte date at offset + 8.
            QVERIFY2(offset <= sim::MemoryModel::kLogSize - 10, qPrintable(QString::number(offset, 16)));
            const quint16 date = qFromBigEndian<quint16>(memoryAfter.constData() + offset + 8);
            // For example, 0x2A06 gives a year of 21 and a month of 6, so it passes, while 0x2A05
            // gives a month of 5 and fails.
            QVERIFY2(date >> 9 > 21 || (date >> 9 == 21 && (date & 15) >= 6),
                     qPrintable(QString::number(date, 16)));
        }
        QCOMPARE(live, 6);
    }
}

QTEST_MAIN(TestWindowKelm5LogMemory)
#include "tst_window_kelm5logmemory.moc"
