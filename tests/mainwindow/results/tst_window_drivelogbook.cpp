// Flash-drive logbooks through the real window: drives are temporary folders listed by a volume
// table of the test, their logbooks made by Python (the default files and make_logbooks.py), the
// drive probe reads a recorded lsblk report.

#include "driveinfo.h"
#include "durations.h"
#include "kelmupdate.h"
#include "logbook.h"
#include "quillet.h"
#include "resultsrig.h"
#include "scriptedprompt.h"
#include "testpaths.h"
#include "volumesource.h"
#include "vxutilitymainwindowform.h"

#include "../../sim/logcapture.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>

namespace {

// A VolumeSource whose mounted volumes are exactly the test's own table; initTestCase installs it
// once, so every window built later lists these folders as its mounted volumes.
class TableVolumes : public VolumeSource
{
public:
    // Each makeDrive call appends one entry, and init empties the table before every test;
    // candidateDrive edits the last entry's file system after makeDrive has added it.
    QList<MountedVolume> volumes;
    // Returns the table as it stands at the time of the call, so entries added or edited before a
    // rescan are what the window sees.
    QList<MountedVolume> mountedVolumes() override { return volumes; }
};

// The nine logbook files; tests walk this list to compare every file and array, and
// writeEmptyArraysTakeDefaults checks the folder holds exactly this many files, so a stray extra
// file fails it.
const QStringList kFiles = {"DeviceLogInfo.bin",     "LogDataAccessTbl.bin", "LogDataStorage.bin",
                            "Favorites.bin",         "LogStrokeInfo.bin",    "StrokeDataAccessTbl.bin",
                            "StrokeDataStorage.bin", "UserDynamic.bin",      "UserStatic.bin"};

// Every file below a folder with its bytes, by relative path.
QMap<QString, QByteArray> tree(const QString& folder)
{
    // Two maps are equal only when they hold the same relative paths with the same bytes, so
    // comparing a tree before and after an action shows any write, removal or added file.
    QMap<QString, QByteArray> out;
    // Hidden files and subfolders are included, so a file written anywhere below the folder shows
    // up in the comparison.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative, so trees under different roots can be compared; repairAfterBackup
        // compares a backup folder with the drive's logbook folder this way.
        out.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return out;
}

// Copies only the top-level files of a case folder; subfolders are not copied, and failed copies
// are not reported.
void copyTree(const QString& from, const QString& to)
{
    // mkpath builds every missing level, for example the drive root's top folder and its logbook
    // folder in one call.
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + "/" + name, to + "/" + name);
}

} // namespace

// Drives are laid out on disk first and a fresh ResultsRig window is built afterwards in each
// test, so the window's first scan already sees them.
class TestWindowFlashDrive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void defaultFilesReadAsEmptyLogbook();
    void readPolicy_data();
    void readPolicy();
    void logbookFolderInEitherCase_data();
    void logbookFolderInEitherCase();
    void writeRefusesIncompleteImage();
    void writeEmptyArraysTakeDefaults_data();
    void writeEmptyArraysTakeDefaults();
    void newDriveForUser();
    void newDriveOnlyAtRemovableRoot_data();
    void newDriveOnlyAtRemovableRoot();
    void candidateDrive_data();
    void candidateDrive();
    void backFallsToMainMenu();
    void repairAfterBackup();
    void failedBackupStopsRepair();
    void repairDeclined();
    void ownerText_data();
    void ownerText();
    void corruptedFirmwareFolderRewritten();

private:
    // A drive folder listed as a mounted vfat volume, with a logbook from the given case folder.
    QString makeDrive(const QString& name, const QString& logbookCase, const QString& spelling = "LogBook");
    // Callers append file names directly to this path, so it has to end with a separator.
    QString defaults() const { return VxUtilityMainWindow::defaultLogBookFolder(); }

    // Shared by all tests; init empties both its recorded messages and its queued answers, so each
    // test sees only the boxes it caused.
    ScriptedPrompt* m_prompt = nullptr;
    // Lives for the whole run and holds the case folders the Python script writes once, such as
    // canonical and bad_crc_stroke_info.
    QTemporaryDir m_cases;
    // Replaced in every init, so destroying the old QTemporaryDir removes the previous test's
    // drives.
    std::unique_ptr<QTemporaryDir> m_drives;
    TableVolumes m_volumes;
};

void TestWindowFlashDrive::initTestCase()
{
    m_prompt = new ScriptedPrompt;
    Durations::setScale(0.05);
    // Installed before any window exists, so every window's scan reads the test's table.
    VolumeSource::install(&m_volumes);
    QProcess python;
    // The script writes its cases into m_cases; a timeout after 120 seconds or a non-zero exit
    // fails initTestCase, and then no test runs.
    python.start("/usr/bin/python3",
                 {ZurevidTest::sourcePath("/tests/cardimage/logbook/make_logbooks.py"), m_cases.path()});
    QVERIFY(python.waitForFinished(120000));
    QCOMPARE(python.exitCode(), 0);
    // The default logbook files must exist too, and the failure message prints the folder that was
    // searched.
    QVERIFY2(QFile::exists(defaults() + "UserStatic.bin"), qPrintable(defaults()));
}

void TestWindowFlashDrive::init()
{
    // Assigning a new QTemporaryDir deletes the previous one together with its drive folders.
    m_drives = std::make_unique<QTemporaryDir>();
    m_volumes.volumes.clear();
    m_prompt->messages.clear();
    m_prompt->answers.clear();
}

void TestWindowFlashDrive::cleanup()
{
    // The recorded lsblk devices set by candidateDrive would otherwise stay in place for every
    // later test.
    DriveProbe::setRecordedDevices({});
}

// An empty logbookCase gives a bare drive root; every drive reports the same device and vfat. The
// returned path ends with a slash, so callers can append subfolders and compare it with
// flashDrivePath().
QString TestWindowFlashDrive::makeDrive(const QString& name, const QString& logbookCase,
                                        const QString& spelling)
{
    const QString root = m_drives->filePath(name);
    QDir().mkpath(root);
    if (!logbookCase.isEmpty())
        copyTree(logbookCase, root + "/Velmarix/" + spelling);
    MountedVolume volume;
    volume.rootPath = root;
    volume.device = "/dev/sdz1";
    volume.fileSystemType = "vfat";
    m_volumes.volumes << volume;
    return root + "/";
}

// The default files are read as a local folder and then validated as if they came from a flash
// drive; they have to pass with no rewrite, no errors, no workouts and no message box.
void TestWindowFlashDrive::defaultFilesReadAsEmptyLogbook()
{
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    LogBookBinary image;
    QVERIFY(w.transferFromLocalLogBookFolder(image, defaults()));
    // Set after the read and before validation, so the validation runs with the flash-drive
    // source.
    w.transferSource = TransferSourceFlashDrive;
    QVERIFY(w.validateAndFixKelm5Data(image));
    QVERIFY(image.logBook);
    QVERIFY(image.isKelm5DeviceLogHeaderValid());
    QVERIFY(!image.rewriteNeeded);
    QVERIFY(!image.cardHasErrors());
    QCOMPARE(int(image.logBook->getWorkoutCount(0)), 0);
    QCOMPARE(int(image.deletedWorkoutCount), 0);
    QVERIFY(m_prompt->messages.isEmpty());
}

void TestWindowFlashDrive::readPolicy_data()
{
    // Each row changes one file of a canonical logbook, then states the answer to the last box,
    // whether the read succeeds, the expected box texts and whether the file ends up as its
    // default.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // "missing": the file is removed
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("boxes"); // %1 stands for the logbook folder
    QTest::addColumn<bool>("replaced");
    // arg fills the lowest-numbered marker present, here %2, so the question holds the bare file
    // name; the %1 in the box texts is filled with the folder later, in readPolicy.
    const QString ask = "Would you like to replace %2 with a default file?";
    // The two UserDynamic rows are one byte apart: at 221 bytes the file is replaced by its
    // default without any box, and at 222 bytes it is kept as read.
    QTest::newRow("user-dynamic of 221 bytes")
        << "UserDynamic.bin" << QByteArray(221, 'x') << 0 << true << QStringList() << true;
    QTest::newRow("user-dynamic of 222 bytes")
        << "UserDynamic.bin" << QByteArray(222, 'x') << 0 << true << QStringList() << false;
    // Here two boxes are expected: the first is answered Ok and the question Yes, after which the
    // file is replaced by its default.
    QTest::newRow("user-static of another kind")
        << "UserStatic.bin" << QByteArray(58, '\x12') << int(QMessageBox::Yes) << true
        << QStringList{"Corrupted file %1UserStatic.bin", ask.arg("UserStatic.bin")} << true;
    QTest::newRow("user-static 0x31")
        << "UserStatic.bin" << QByteArray(58, '\x31') << 0 << true << QStringList() << false;
    // Answering No makes the whole read fail and leaves the file missing; readPolicy then also
    // checks the status-bar text.
    QTest::newRow("favourites missing, No")
        << "Favorites.bin" << QByteArray("missing") << int(QMessageBox::No) << false
        << QStringList{"File %1Favorites.bin not found", ask.arg("Favorites.bin")} << false;
    // A missing header gets only a not-found box, with no offer of a default, and the read fails.
    QTest::newRow("header missing") << "DeviceLogInfo.bin" << QByteArray("missing") << 0 << false
                                    << QStringList{"File %1DeviceLogInfo.bin not found"} << false;
}

void TestWindowFlashDrive::readPolicy()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(int, answer);
    QFETCH(bool, ok);
    QFETCH(QStringList, boxes);
    QFETCH(bool, replaced);
    // The "Logbook" spelling here matches the folder path built on the next line.
    const QString drive = makeDrive("stick", m_cases.filePath("canonical"), "Logbook");
    const QString folder = drive + "Velmarix/Logbook/";
    // "missing" is a sentinel value: the file is deleted instead of being written.
    if (content == "missing") {
        QVERIFY(QFile::remove(folder + file));
    } else {
        // WriteOnly truncates the file, so the row's bytes become its whole content.
        QFile f(folder + file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    // The rescan makes the window take up the drive, and the comparison confirms the drive's path,
    // trailing slash included.
    w.kelmGroup.updateRemovableDriveList();
    QCOMPARE(w.flashDrivePath(), drive);
    // Clearing the messages drops any box from building the window or the rescan, so only the
    // read's boxes are compared.
    m_prompt->messages.clear();
    // Every box before the question is answered Ok.
    for (qsizetype i = 1; i < boxes.size(); ++i)
        m_prompt->answer(QMessageBox::Ok);
    // The row's answer is queued even when no box is expected; it is then never taken.
    m_prompt->answer(QMessageBox::StandardButton(answer));
    LogBookBinary image;
    QCOMPARE(w.transferFromFlashDrive(image), ok);
    QStringList expected;
    for (const QString& box : boxes)
        expected << QString(box).replace("%1", folder);
    QCOMPARE(m_prompt->messageTexts(), expected);
    // A replaced file must match the default both in the image and on the drive, so the
    // replacement was written back.
    if (replaced) {
        QCOMPARE(*image.fileArray(file), readFile(defaults() + file));
        QCOMPARE(readFile(folder + file), readFile(defaults() + file));
    } else if (ok) {
        // A kept file reaches the image exactly as it was written on the drive.
        QCOMPARE(*image.fileArray(file), content);
    }
    // Only a refusal answered with No is expected to leave this status-bar text.
    if (!ok && answer == QMessageBox::No)
        QCOMPARE(w.statusBar()->currentMessage(), QString("User decided not to replace the file"));
}

void TestWindowFlashDrive::logbookFolderInEitherCase_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::newRow("LogBook") << "LogBook";
    QTest::newRow("Logbook") << "Logbook";
    QTest::newRow("LOGBOOK") << "LOGBOOK";
}

void TestWindowFlashDrive::logbookFolderInEitherCase()
{
    QFETCH(QString, spelling);
    // Each row uses one spelling of the logbook folder name, and the canonical case files are
    // copied into it.
    const QString drive = makeDrive("stick", m_cases.filePath("canonical"), spelling);
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    w.kelmGroup.updateRemovableDriveList();
    LogBookBinary image;
    QVERIFY(w.transferFromFlashDrive(image));
    QCOMPARE(image.deviceLogInfo, readFile(m_cases.filePath("canonical/DeviceLogInfo.bin")));
    // Changing one favourites byte makes the write-back visible in the file compared below.
    image.favorites[10] = 0x33;
    QVERIFY(w.transferToFlashDrive(image));
    // Written back into the folder the drive has, not into a second one of another spelling.
    QCOMPARE(QDir(drive + "Velmarix").entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{spelling});
    QCOMPARE(readFile(drive + "Velmarix/" + spelling + "/Favorites.bin"), image.favorites);
}

void TestWindowFlashDrive::writeRefusesIncompleteImage()
{
    const QString drive = makeDrive("stick", m_cases.filePath("canonical"));
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    w.kelmGroup.updateRemovableDriveList();
    // Snapshot of the whole drive before anything is written.
    const auto before = tree(drive);
    LogBookBinary image;
    QVERIFY(w.transferFromFlashDrive(image));
    // A logbook without its user records is never written.
    image.userDynamic.clear();
    // Changing a byte means an accidental write would differ from the snapshot, so the unchanged
    // tree proves nothing was written.
    image.favorites[0] = 0;
    QVERIFY(!w.transferToFlashDrive(image));
    QCOMPARE(tree(drive), before);
    // Stroke data is not the user's workouts: an empty array gets its default.
    QVERIFY(w.transferFromFlashDrive(image));
    image.strokeDataStorage.clear();
    QVERIFY(w.transferToFlashDrive(image));
    QCOMPARE(readFile(drive + "Velmarix/LogBook/StrokeDataStorage.bin"),
             readFile(defaults() + "StrokeDataStorage.bin"));
}

// An empty access table or record region takes the defaults of the table, the region and the
// user's dynamic record together, each into its own file and array, in the order the table gives.
void TestWindowFlashDrive::writeEmptyArraysTakeDefaults_data()
{
    QTest::addColumn<QStringList>("empty");    // the image's arrays cleared before the write
    QTest::addColumn<QStringList>("defaults"); // the files replaced by defaults, in order; none: refused
    QTest::newRow("access table") << QStringList{"LogDataAccessTbl.bin"}
                                  << QStringList{"LogDataAccessTbl.bin", "LogDataStorage.bin",
                                                 "UserDynamic.bin"};
    QTest::newRow("record region") << QStringList{"LogDataStorage.bin"}
                                   << QStringList{"LogDataStorage.bin", "UserDynamic.bin",
                                                  "LogDataAccessTbl.bin"};
    QTest::newRow("table and region")
        << QStringList{"LogDataStorage.bin", "LogDataAccessTbl.bin"}
        << QStringList{"LogDataAccessTbl.bin", "LogDataStorage.bin", "UserDynamic.bin"};
    // With favourites also empty, Favorites.bin is replaced first, followed by the same group the
    // record region alone brings.
    QTest::newRow("favourites and region")
        << QStringList{"Favorites.bin", "LogDataStorage.bin"}
        << QStringList{"Favorites.bin", "LogDataStorage.bin", "UserDynamic.bin", "LogDataAccessTbl.bin"};
    // An empty stroke table takes only its own default and pulls in none of the log-data files.
    QTest::newRow("stroke data alone")
        << QStringList{"StrokeDataAccessTbl.bin"} << QStringList{"StrokeDataAccessTbl.bin"};
    // The user's records are never put back from defaults, not even along with an empty table.
    QTest::newRow("table and user state")
        << QStringList{"LogDataAccessTbl.bin", "UserDynamic.bin"} << QStringList();
}

void TestWindowFlashDrive::writeEmptyArraysTakeDefaults()
{
    QFETCH(QStringList, empty);
    QFETCH(QStringList, defaults);
    const QString drive = makeDrive("stick", m_cases.filePath("canonical"));
    const QString folder = drive + "Velmarix/LogBook/";
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    w.kelmGroup.updateRemovableDriveList();
    LogBookBinary image;
    QVERIFY(w.transferFromFlashDrive(image));
    // Snapshot taken after the read, so rows that expect a refusal are compared with the drive as
    // the read left it.
    const auto before = tree(drive);
    QMap<QString, QByteArray> read;
    for (const QString& name : kFiles) {
        // Every array as read is kept, so files that are not replaced can later be checked to be
        // unchanged.
        read.insert(name, *image.fileArray(name));
        // Else a default could not be told from the drive's own file.
        if (defaults.contains(name))
            QVERIFY2(read[name] != readFile(this->defaults() + name), qPrintable(name));
    }
    // The arrays are cleared through fileArray, so the image itself holds the empty arrays that
    // the write sees.
    for (const QString& name : empty)
        image.fileArray(name)->clear();

    auto log = LogCapture::start();
    // The write must succeed exactly when the row expects some defaults, and fail for the refused
    // row.
    QCOMPARE(w.transferToFlashDrive(image), !defaults.isEmpty());
    QVERIFY(log->stop());
    if (defaults.isEmpty()) {
        QCOMPARE(tree(drive), before);
        return;
    }
    QStringList replaced;
    // A matching line contains this text, then the file name, then a closing quote; for example, a
    // line ending in the folder followed by UserDynamic.bin" yields UserDynamic.bin.
    const QString marker = "Replacing LogBook File with Default: \"" + folder;
    for (const QString& line : log->logLines()) {
        const qsizetype at = line.indexOf(marker);
        if (at >= 0)
            replaced << line.mid(at + marker.size()).section('"', 0, 0);
    }
    QCOMPARE(replaced, defaults);
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), kFiles.size());
    for (const QString& name : kFiles) {
        // Files listed in the row must now match their defaults, and every other file must be
        // unchanged from the read; both the drive and the image are checked.
        const QByteArray expected = defaults.contains(name) ? readFile(this->defaults() + name) : read[name];
        QCOMPARE(readFile(folder + name), expected);
        QCOMPARE(*image.fileArray(name), expected);
    }
}

void TestWindowFlashDrive::newDriveForUser()
{
    // The bare drive gets an old firmware file, which set-up has to clear out.
    const QString drive = makeDrive("NEW", QString());
    QDir().mkpath(drive + "Velmarix/Firmware");
    QFile old(drive + "Velmarix/Firmware/kelm5_old.bin");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    // The mount path is set directly, without a rescan, and the spy counts only the rescan that
    // set-up itself triggers.
    w.flashDriveMountPath = drive;
    QSignalSpy scanned(&w.kelmGroup, &KelmGroup::removableDriveStateChanged);
    w.initLogBookFilesOnFlashDriveForUser("ABCDEF");
    QVERIFY(w.lastDriveSetUpOk);
    QCOMPARE(QDir(drive + "Velmarix").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             (QStringList{"DiagLog", "Firmware", "Logbook", "Special"}));
    // The old firmware file must be gone after set-up.
    QVERIFY(QDir(drive + "Velmarix/Firmware").isEmpty());
    const QByteArray user = readFile(drive + "Velmarix/Logbook/UserStatic.bin");
    QByteArray expected = readFile(defaults() + "UserStatic.bin");
    // The default user record with seven bytes from offset 2 replaced by the name and one zero
    // byte; the explicit size keeps the zero that a plain char constructor would stop at.
    expected.replace(2, 7, QByteArray("ABCDEF\0", 7));
    QCOMPARE(user, expected);
    for (const QString& name : kFiles) {
        if (name != "UserStatic.bin")
            QCOMPARE(readFile(drive + "Velmarix/Logbook/" + name), readFile(defaults() + name));
    }
    // The rescan now counts it as a logbook drive.
    QCOMPARE(scanned.size(), 1);
    QCOMPARE(w.flashDrivePath(), drive);
}

void TestWindowFlashDrive::newDriveOnlyAtRemovableRoot_data()
{
    // Mount paths set-up must refuse: empty, relative, a folder missing from the volume table, and
    // the filesystem root.
    QTest::addColumn<QString>("mountPath");
    QTest::newRow("empty") << QString();
    QTest::newRow("relative") << "NEW/";
    QTest::newRow("not a listed volume") << "unlisted";
    QTest::newRow("root") << "/";
}

void TestWindowFlashDrive::newDriveOnlyAtRemovableRoot()
{
    QFETCH(QString, mountPath);
    makeDrive("NEW", QString());
    // This folder has a logbook folder but is not listed in the volume table, so the row that uses
    // it tests the table, not the folder's shape.
    const QString unlisted = m_drives->filePath("unlisted/");
    QDir().mkpath(unlisted + "Velmarix/Logbook");
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    w.flashDriveMountPath = mountPath == "unlisted" ? unlisted : mountPath;
    // Wherever the program runs, nothing named Velmarix in its working folder is touched.
    QTemporaryDir cwd;
    const QString oldCwd = QDir::currentPath();
    // Inside the temporary working folder, a relative path such as "NEW/" would resolve to these
    // folders, so any write through it would show here.
    QDir::setCurrent(cwd.path());
    QDir().mkpath("Velmarix/Logbook");
    QDir().mkpath("NEW/Velmarix/Logbook");
    w.initLogBookFilesOnFlashDriveForUser("ABC");
    QVERIFY(!w.lastDriveSetUpOk);
    // Both folders in the working folder must still exist after the refused set-up.
    QVERIFY(QDir("Velmarix/Logbook").exists() && QDir("NEW/Velmarix/Logbook").exists());
    QDir::setCurrent(oldCwd);
    // Checked after the working folder is restored, since this path is absolute; the unlisted
    // drive's logbook folder must survive as well.
    QVERIFY(QDir(unlisted + "Velmarix/Logbook").exists());
}

void TestWindowFlashDrive::candidateDrive_data()
{
    QTest::addColumn<QString>("fileSystem");
    // The drive's path replaces this mount point in the recorded report, so the drive takes on
    // that device's partition table and bus.
    QTest::addColumn<QString>("mountInReport"); // the recorded report's mount point the drive takes
    QTest::addColumn<bool>("onFirmwarePage");
    QTest::addColumn<bool>("accepted");
    // A FAT file system on an MBR USB device is accepted whether the file system is spelt vfat or
    // FAT32.
    QTest::newRow("vfat, MBR, USB") << "vfat"
                                    << "/media/anna/KELM STICK" << true << true;
    QTest::newRow("FAT32 spelling") << "FAT32"
                                    << "/media/anna/KELM STICK" << true << true;
    // exfat, the GPT device and the SATA device are all refused, and so is a good drive while
    // another page is shown.
    QTest::newRow("exFAT") << "exfat"
                           << "/media/anna/KELM STICK" << true << false;
    QTest::newRow("GPT") << "vfat"
                         << "/media/anna/BACKUP" << true << false;
    QTest::newRow("SATA disk") << "vfat"
                               << "/media/anna/Data" << true << false;
    QTest::newRow("another page") << "vfat"
                                  << "/media/anna/KELM STICK" << false << false;
}

void TestWindowFlashDrive::candidateDrive()
{
    QFETCH(QString, fileSystem);
    QFETCH(QString, mountInReport);
    QFETCH(bool, onFirmwarePage);
    QFETCH(bool, accepted);
    const QString drive = makeDrive("KELM STICK", QString());
    // Edits the entry makeDrive has just appended, before any scan reads it.
    m_volumes.volumes.last().fileSystemType = fileSystem;
    // cleanPath drops the trailing slash, so the path has the same form as the report's mount
    // points.
    const QString mount = QDir::cleanPath(drive);
    QByteArray report = readFile(ZurevidTest::sourcePath("/tests/app/data/lsblk-laptop.json"));
    // Every occurrence of the row's mount point is replaced, tying the drive to that report entry.
    report.replace(mountInReport.toUtf8(), mount.toUtf8());
    DriveProbe::setRecordedDevices(DriveProbe::parseLsblkJson(report));

    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    // Shown so that the focus check below can pass when a focus window exists.
    w.show();
    w.ui->stackedWidget->setCurrentWidget(onFirmwarePage ? w.ui->updateFirmwarePage : w.ui->mainMenuPage);
    // The product name comes from the device: markup in it must stay text.
    w.usbDeviceConnectionStatusUpdate(true, "<b>SanDisk</b>", "4C530001");
    // Created after the device update, so it counts only the candidate changes caused by the
    // rescan.
    QSignalSpy candidates(&w.kelmGroup, &KelmGroup::removableDriveCandidateStatusChange);
    w.kelmGroup.updateRemovableDriveList();
    QCOMPARE(candidates.size(), 1);
    if (accepted) {
        QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->updateUSBFirmwareEnterUserNamePage);
        QCOMPARE(
            w.ui->labelEnterUserNamePrompt1->text(),
            QString("A new drive (<b>SanDisk</b> KELM STICK) has been found.  To set up this drive with the "
                    "Kelm5, enter a user name and click OK.  No data will be lost on the drive."));
        // Plain-text format makes the device's markup appear literally instead of being rendered
        // as bold.
        QCOMPARE(w.ui->labelEnterUserNamePrompt1->textFormat(), Qt::PlainText);
        // QTRY polls until the name field has focus; having no focus window at all, as on an
        // offscreen platform, is also accepted.
        QTRY_VERIFY(w.ui->logbookUserNameEdit->hasFocus() || !QApplication::focusWindow());
        QVERIFY(w.flashDrivePresent);
        QVERIFY(m_prompt->messages.isEmpty());
        // The accepted drive's path is stored with its trailing slash, exactly as makeDrive
        // returned it.
        QCOMPARE(w.flashDriveMountPath, drive);
    } else if (onFirmwarePage) {
        // A refused drive on the firmware page gets a single box, a status message, and the page
        // stays where it was.
        QCOMPARE(m_prompt->messageTexts(),
                 QStringList{
                     "A USB drive was detected but it is not the correct format.<br>Compatible drives have "
                     "an MBR partion and a FAT filesystem."});
        QCOMPARE(w.statusBar()->currentMessage(), QString("Incompatible USB drive"));
        QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->updateFirmwarePage);
        QVERIFY(!w.flashDrivePresent);
    } else {
        // On any other page a refused drive is ignored without a box.
        QVERIFY(m_prompt->messages.isEmpty());
        QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->mainMenuPage);
    }
}

void TestWindowFlashDrive::backFallsToMainMenu()
{
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    w.ui->stackedWidget->setCurrentWidget(w.ui->updateUSBFirmwareEnterUserNamePage);
    w.flashDrivePresent = true;
    // With no return page set, Back has to fall back to the main menu.
    w.returnPage = nullptr;
    w.ui->pushButtonEnterUSBUserNameBack->click();
    QVERIFY(!w.flashDrivePresent);
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->mainMenuPage);
    // A failed set-up with no page to return to also ends on the main menu.
    w.ui->stackedWidget->setCurrentWidget(w.ui->updateUSBFirmwareEnterUserNamePage);
    w.ui->logbookUserNameEdit->setText("ABC");
    // An empty mount path makes set-up fail, as the empty row of newDriveOnlyAtRemovableRoot does.
    w.flashDriveMountPath.clear();
    w.ui->pushButtonEnterUSBUserNameOk->click();
    QCOMPARE(m_prompt->messageTexts(), QStringList{"Error initializing USB drive."});
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->mainMenuPage);
    // Cleared so the last check sees only the box caused by an empty name.
    m_prompt->messages.clear();
    w.ui->logbookUserNameEdit->clear();
    w.ui->pushButtonEnterUSBUserNameOk->click();
    QCOMPARE(m_prompt->messageTexts(), QStringList{"Please enter a user name"});
}

void TestWindowFlashDrive::repairAfterBackup()
{
    const QString drive = makeDrive("stick", m_cases.filePath("bad_crc_stroke_info"));
    // Only the logbook folder is snapshotted, so it can be compared directly with the backup
    // folder's tree.
    const auto original = tree(drive + "Velmarix/LogBook");
    QTemporaryDir documents;
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    // The test expects the backup folder to be created beside this path, in the documents folder.
    w.csvUsbPath = documents.filePath("LogBook.csv");
    QDir().mkpath(documents.filePath("LogBook Backup0000")); // taken: the next free name is used
    w.transferSource = TransferSourceFlashDrive;
    // Set beforehand so the test can see the repair clear it.
    w.resultsTransferInProgress = true;
    // The single queued Yes answers the rewrite question.
    m_prompt->answer(QMessageBox::Yes);
    w.kelmGroup.updateRemovableDriveList();
    QCOMPARE(m_prompt->messages.size(), 1);
    QVERIFY(m_prompt->messages.first().text.startsWith(
        "<html><body>The Logbook should be rewritten because:<br>"));
    // Since Backup0000 already exists, the untouched copy is expected under Backup0001.
    QCOMPARE(tree(documents.filePath("LogBook Backup0001")), original);
    QVERIFY(w.kelm5RestorePending);
    QVERIFY(!w.resultsTransferInProgress);
    // The rewritten logbook reads back clean.
    QVERIFY(tree(drive + "Velmarix/LogBook") != original);
    LogBookBinary again;
    QVERIFY(w.transferFromFlashDrive(again));
    QVERIFY(w.validateAndFixKelm5Data(again));
    QVERIFY(!again.rewriteNeeded);
}

void TestWindowFlashDrive::failedBackupStopsRepair()
{
    const QString drive = makeDrive("stick", m_cases.filePath("bad_crc_stroke_info"));
    const auto original = tree(drive);
    QTemporaryDir documents;
    // The backup would go below a file, which no folder can be made in.
    QFile blocker(documents.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    w.csvUsbPath = documents.filePath("file/LogBook.csv");
    w.transferSource = TransferSourceFlashDrive;
    // Set beforehand so the test can see the failed backup clear it.
    w.kelm5RestorePending = true;
    m_prompt->answer(QMessageBox::Yes);
    w.kelmGroup.updateRemovableDriveList();
    // The Yes answer does not lead to a rewrite once the backup has failed: the drive stays byte
    // for byte as it was.
    QCOMPARE(tree(drive), original);
    QVERIFY(!w.kelm5RestorePending);
}

void TestWindowFlashDrive::repairDeclined()
{
    const QString drive = makeDrive("stick", m_cases.filePath("bad_crc_stroke_info"));
    const auto original = tree(drive);
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    w.transferSource = TransferSourceFlashDrive;
    // Answering No to the rewrite question must leave every file on the drive untouched.
    m_prompt->answer(QMessageBox::No);
    w.kelmGroup.updateRemovableDriveList();
    QCOMPARE(m_prompt->messages.size(), 1);
    QCOMPARE(tree(drive), original);
    // The owner's text follows the refusal.
    QCOMPARE(w.statusBar()->currentMessage(), QString("Ana Kovac's USB flash drive inserted"));
}

void TestWindowFlashDrive::ownerText_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("status");
    // A 58-byte user record is built with byte 0 set and a name at offset 2; the other rows differ
    // from it only in byte 0 or by having no name.
    QByteArray named(58, '\0');
    named[0] = 0x11;
    // Overwrites four bytes at offset 2 with the name; the size stays 58 and the remaining bytes
    // stay zero.
    named.replace(2, 4, "Jana");
    QByteArray undefined = named;
    undefined[0] = 0x10;
    QByteArray nameless(58, '\0');
    nameless[0] = 0x11;
    QTest::newRow("named") << named << "Jana's USB flash drive inserted";
    // Both of these rows expect an empty status message, so no owner text is shown.
    QTest::newRow("low bits clear") << undefined << "";
    QTest::newRow("no name") << nameless << "";
}

void TestWindowFlashDrive::ownerText()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, status);
    // The drive starts from the default logbook, and then only its user record is replaced by the
    // row's bytes.
    const QString drive = makeDrive("stick", defaults());
    QFile f(drive + "Velmarix/LogBook/UserStatic.bin");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(record);
    f.close();
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    w.kelmGroup.updateRemovableDriveList();
    // The drive must be taken up even when no owner text results from its user record.
    QVERIFY(w.flashDrivePresent);
    QCOMPARE(w.statusBar()->currentMessage(), status);
}

void TestWindowFlashDrive::corruptedFirmwareFolderRewritten()
{
    QTemporaryDir archives;
    QProcess python;
    // The script writes firmware archives for the spec given as its last argument into the
    // temporary folder, plus an unpacked copy that the checks below use.
    python.start("/usr/bin/python3",
                 {ZurevidTest::sourcePath("/tests/mainwindow/firmware/make_drive_firmware.py"),
                  archives.path(), "kelm5:210:0"});
    QVERIFY(python.waitForFinished(120000));
    QCOMPARE(python.exitCode(), 0);
    const QString drive = makeDrive("stick", defaults());
    // A firmware folder whose bundle file holds filler bytes, which the scan must treat as
    // corrupted.
    QDir().mkpath(drive + "Velmarix/Firmware");
    QFile junk(drive + "Velmarix/Firmware/kelm5_bundle.bin");
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(1664, '\x5A'));
    junk.close();
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    // The window's firmware folder may not exist yet, so it is created before the archive is
    // copied in.
    QDir().mkpath(w.kelmUpdate->firmwareFolder);
    QVERIFY(QFile::copy(archives.filePath("kelm5_210.000.7z"),
                        w.kelmUpdate->firmwareFolder + "/kelm5_210.000.7z"));
    // The scan reports the damage at once; the repair itself finishes later.
    w.kelmGroup.updateRemovableDriveList();
    QCOMPARE(w.statusBar()->currentMessage(),
             QString("ERROR: Corrupted firmware files on USB Flash Drive.  Attempting a repair..."));
    // Written again from the catalogue a moment later: the archive's files, checked by their CRCs.
    const QString expanded = archives.filePath("kelm5_210.000");
    const QStringList files = QDir(expanded).entryList(QDir::Files);
    // Makes sure the file the wait compares is actually part of the archive.
    QVERIFY(files.contains("kelm5_bundle.bin"));
    // Polls for up to 30 seconds until the bundle on the drive matches the archive's copy.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(drive + "Velmarix/Firmware/kelm5_bundle.bin") ==
                                 readFile(expanded + "/kelm5_bundle.bin"),
                             30000);
    // Once the bundle matches, every file from the archive must also be on the drive with the same
    // bytes.
    for (const QString& name : files)
        QCOMPARE(readFile(drive + "Velmarix/Firmware/" + name), readFile(expanded + "/" + name));
}

QTEST_MAIN(TestWindowFlashDrive)
#include "tst_window_drivelogbook.moc"
