// The real window, offscreen, preparing USB flash drives (temporary folders handed to the drive
// scan) from a catalogue of archives made by 7zz from bundles and images that the Python fixture
// script builds from the byte layouts, its CRCs checked with crcmod. Also the checks of single image
// files dropped on the window, against the oracle words of an image header.

#include "QsLog.h"
#include "durations.h"
#include "firmwarewindowfixture.h"
#include "kelm5device.h"
#include "kelm5engine.h"
#include "kelm5layouts.h"
#include "scriptedprompt.h"
#include "updatewidget.h"
#include "vxutilitymainwindowform.h"

#include "../../sim/logcapture.h"

#include <QDirIterator>
#include <QJsonObject>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include <cstring>

using namespace FirmwareWindow;

namespace {

// CRC-32/MPEG-2 from crcmod over every little-endian word of bytes (each fed from its top byte).
quint32 crcmodWordCrc(const QByteArray& bytes)
{
    QProcess p;
    p.start(python(), {"-c", "import sys,crcmod.predefined as c\n"
                             "d=sys.stdin.buffer.read(); d=d[:len(d)//4*4]\n"
                             "s=b''.join(d[i:i+4][::-1] for i in range(0,len(d),4))\n"
                             "print(c.mkCrcFun('crc-32-mpeg')(s))"});
    p.write(bytes);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000))
        return 0;
    return p.readAllStandardOutput().trimmed().toUInt();
}

quint32 wordAt(const QByteArray& bytes, int index)
{
    quint32 v = 0;
    std::memcpy(&v, bytes.constData() + 4 * index, 4);
    return v;
}

// Files below folder (hidden ones too), relative path to bytes.
QMap<QString, QByteArray> filesBelow(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(folder).relativeFilePath(path), readAll(path));
    }
    return out;
}

// The image the oracle values were computed for: code words 1, 2, 3, 4 after a 128-byte header
// whose CRCs are not filled in yet (word 0 all ones), code 0x08010000 to 0x08010010, word 18 all
// ones, build 7, image type 3.
QByteArray oracleImage()
{
    QByteArray bytes(128 + 16, '\0');
    auto set = [&](int index, quint32 v) { std::memcpy(bytes.data() + 4 * index, &v, 4); };
    set(0, 0xFFFFFFFF);
    set(15, 0x08010000);
    set(16, 0x08010010);
    set(18, 0xFFFFFFFF);
    set(19, 7);
    set(20, 3);
    for (int i = 0; i < 4; ++i)
        set(32 + i, quint32(i + 1));
    return bytes;
}

} // namespace

class TestWindowFlashDrive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void imageFileChecks_data();
    void imageFileChecks();
    void droppedImage_data();
    void droppedImage();
    void droppedImageRecordOutlivesTheNextCall();
    void revisionCheck_data();
    void revisionCheck();
    void driveWriteMatchesSevenZip();
    void corruptedArchiveNeverStaysOnTheDrive();
    void choicePageTexts();
    void completionTexts();
    void installButtonsWriteTheDrive();
    void updateEntryWithOnlyADrive_data();
    void updateEntryWithOnlyADrive();
    void noAskFile_data();
    void noAskFile();

private:
    // Puts the fixture archives named into the catalogue folder.
    void catalogue(const QStringList& archives);
    QString fixtureFolder(const QString& archive) const;
    // A drive whose firmware folder holds the expanded bundles of these archives.
    QString driveWithBundles(const QStringList& archives);

    ScriptedPrompt* prompt = nullptr;
    NetStub stub;
    std::unique_ptr<VxUtilityMainWindow> w;
    std::unique_ptr<Drives> drives;
    QTemporaryDir fixtures;
    QJsonArray manifest;
};

void TestWindowFlashDrive::initTestCase()
{
    prompt = new ScriptedPrompt;
    Durations::setScale(0.05);
    QString error;
    QVERIFY2(stub.start(&error), qPrintable(error));
    useStub(stub);
    manifest = makeArchives(fixtures.path(), {"kelm5:210:0", "kelm5v3:211:5", "kelm5ski:212:0",
                                              "kelm5v2ski:212:0", "kelm5v2bk:213:0", "kelm5v6bk:214:0",
                                              "kelm5v2:220:0:flip", "kelm5v4:215:0:extra"});
    QCOMPARE(manifest.size(), 8);
    w = makeWindow(stub);
}

void TestWindowFlashDrive::init()
{
    drives.reset();
    drives = std::make_unique<Drives>();
    w->kelmGroup.updateRemovableDriveList();
    clearCatalogue(*w);
    prompt->messages.clear();
    prompt->answers.clear();
    w->forceBikeFirmware = w->forceRowFirmware = w->forceSkiFirmware = false;
}

void TestWindowFlashDrive::cleanupTestCase()
{
    w.reset();
    drives.reset();
    delete prompt;
}

void TestWindowFlashDrive::catalogue(const QStringList& archives)
{
    for (const QString& name : archives) {
        const QString source = fixtures.path() + "/" + name;
        const QByteArray bytes = QFile::exists(source) ? readAll(source) : QByteArray("placeholder");
        QVERIFY(writeFile(w->kelmUpdate->firmwareFolder + "/" + name, bytes));
    }
}

QString TestWindowFlashDrive::fixtureFolder(const QString& archive) const
{
    return fixtures.path() + "/" + QString(archive).remove(".7z");
}

QString TestWindowFlashDrive::driveWithBundles(const QStringList& archives)
{
    const QString root = drives->add();
    w->kelmGroup.updateRemovableDriveList();
    QDir().mkpath(root + "Velmarix/Firmware");
    for (const QString& archive : archives) {
        const QString folder = fixtureFolder(archive);
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            QFile::copy(folder + "/" + name, root + "Velmarix/Firmware/" + name);
    }
    return root;
}

// A bundle's image files in a folder: the good files pass and carry the CRCs crcmod computed; each
// damage is refused with its reason, and nothing outside the file or the folder is read.
void TestWindowFlashDrive::imageFileChecks_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("logged");

    QTest::newRow("good") << "kelm5_210.000.7z"
                          << ""
                          << "";
    QTest::newRow("one flipped code byte") << "kelm5v2_220.000.7z"
                                           << ""
                                           << "Invalid image CRC";
    QTest::newRow("image file missing") << "kelm5_210.000.7z"
                                        << "missing"
                                        << "Image file not found: ";
    QTest::newRow("name leaves the folder") << "kelm5_210.000.7z"
                                            << "dotdot"
                                            << "Image file not found: ";
    QTest::newRow("header past the end") << "kelm5_210.000.7z"
                                         << "header"
                                         << "Invalid parameters in bundle file";
    QTest::newRow("code past the end") << "kelm5_210.000.7z"
                                       << "code"
                                       << "Invalid parameters in bundle file";
    QTest::newRow("build differs from the entry") << "kelm5_210.000.7z"
                                                  << "version"
                                                  << "Version mismatch: Bundle header version";
}

void TestWindowFlashDrive::imageFileChecks()
{
    QFETCH(QString, archive);
    QFETCH(QString, damage);
    QFETCH(QString, logged);
    QTemporaryDir copy;
    const QString folder = copy.path() + "/";
    for (const QString& name : QDir(fixtureFolder(archive)).entryList(QDir::Files))
        QVERIFY(QFile::copy(fixtureFolder(archive) + "/" + name, folder + name));
    const QString family = archive.section('_', 0, 0);

    Kelm5_BUNDLE_INFO info;
    QVERIFY(w->getKelm5BundleInfo(family, folder, info));
    QCOMPARE(info.images.size(), 2);
    Kelm5_IMAGE_INFO* app = info.images.first();
    if (damage == "missing")
        QFile::remove(folder + app->fileName);
    else if (damage == "dotdot")
        app->fileName = "../" + copy.path().section('/', -1) + "/" + app->fileName;
    else if (damage == "header")
        app->headerOffset = 0xFFFFFF80;
    else if (damage == "code")
        app->codeOffset = 0xFFFFF000;
    else if (damage == "version")
        app->version += 1;

    auto capture = LogCapture::start();
    const bool ok = w->checkKelm5FirmwareFiles(folder, &info);
    QVERIFY(capture->stop());
    QCOMPARE(ok, logged.isEmpty());
    if (!logged.isEmpty()) {
        QVERIFY2(capture->logLines().join('\n').contains(logged), qPrintable(capture->logLines().join('\n')));
    } else {
        // The CRCs the check stored are those the fixture script had crcmod confirm.
        QJsonObject crcs;
        for (const QJsonValue& v : manifest)
            if (v.toObject().value("archive").toString() == archive)
                crcs = v.toObject().value("crcs").toObject();
        for (const Kelm5_IMAGE_INFO* image : info.images) {
            QCOMPARE(image->imageCrc,
                     quint32(crcs.value(image->fileName).toObject().value("imageCrc").toDouble()));
            QCOMPARE(image->headerCrc,
                     quint32(crcs.value(image->fileName).toObject().value("headerCrc").toDouble()));
            QCOMPARE(image->headerCrcWords, 31u);
            QCOMPARE(image->data->size(), QFileInfo(folder + image->fileName).size());
        }
        QCOMPARE(info.images.first()->imageCrcWords, 4096u / 4);
    }
    Kelm5Engine::releaseImages(&info);
}

// A dropped image with its CRCs not filled in gets words 17 and 0 as crcmod computes them (the
// oracle values 0x955AE3FD and 0x907CF821), a one-image bundle header with a valid CRC for the
// monitor's layout, and the conversion questions where the names ask for one; Escape is No.
void TestWindowFlashDrive::droppedImage_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("monitorCode");
    QTest::addColumn<int>("answer"); // QMessageBox::StandardButton, NoButton = Escape
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("status");

    QTest::newRow("same device, name in capitals") << "KELM5V2_A.bin" << 9 << 0 << true << ""
                                                   << ""
                                                   << "";
    QTest::newRow("ski monitor, bike file, Yes")
        << "kelm5v2bk_app.bin" << 10 << int(QMessageBox::Yes) << true
        << "This will convert the Kelm from a ski device to a bike device. Are you sure?"
        << "bike"
        << "";
    QTest::newRow("ski monitor, bike file, No")
        << "kelm5v2bk_app.bin" << 10 << int(QMessageBox::No) << false
        << "This will convert the Kelm from a ski device to a bike device. Are you sure?"
        << ""
        << "User decided not to convert from a ski device to a bike device";
    QTest::newRow("ski monitor, bike file, Escape")
        << "kelm5v2bk_app.bin" << 10 << int(QMessageBox::NoButton) << false
        << "This will convert the Kelm from a ski device to a bike device. Are you sure?"
        << ""
        << "User decided not to convert from a ski device to a bike device";
    QTest::newRow("first hardware, row to ski, Yes")
        << "kelm5ski_app.bin" << 7 << int(QMessageBox::Yes) << true
        << "This will convert the Kelm from a row device to a ski device. Are you sure?"
        << "ski"
        << "";
    QTest::newRow("no pair in the table") << "kelm5v2bk_app.bin" << 12 << 0 << false << ""
                                          << ""
                                          << "";
}

void TestWindowFlashDrive::droppedImage()
{
    QFETCH(QString, fileName);
    QFETCH(int, monitorCode);
    QFETCH(int, answer);
    QFETCH(bool, accepted);
    QFETCH(QString, question);
    QFETCH(QString, flag);
    QFETCH(QString, status);

    Kelm5Device monitor(uchar(monitorCode), nullptr);
    Kelm5_IMAGE_INFO own;
    own.type = 3;
    own.spiAddress = 0x180000;
    own.targetAddress = 0x08010000;
    own.headerOffset = 0;
    own.codeOffset = 128;
    own.partNumber = "5300-000372-032";
    monitor.bundleInfo = std::make_shared<Kelm5_BUNDLE_INFO>();
    monitor.bundleInfo->images.append(&own);
    monitor.bundleInfo->word7 = 0xA5A5A5A5;

    QTemporaryDir dir;
    QString path = dir.path() + "/" + fileName;
    QVERIFY(writeFile(path, oracleImage()));
    if (!question.isEmpty())
        prompt->answer(QMessageBox::StandardButton(answer));

    Kelm5_AHDR_BUNDLE_STRUCT_T header1;
    Kelm5V2_AHDR_BUNDLE_STRUCT_T header2;
    std::memset(&header1, 0xAB, sizeof header1);
    std::memset(&header2, 0xAB, sizeof header2);
    Kelm5_BUNDLE_INFO info;
    QCOMPARE(w->validateBinaryFile(path, &monitor, &header1, &header2, &info), accepted);

    const QByteArray repaired = readAll(path);
    QCOMPARE(wordAt(repaired, 17), 0x955AE3FDu);
    QCOMPARE(wordAt(repaired, 0), 0x907CF821u);
    QCOMPARE(wordAt(repaired, 17), crcmodWordCrc(repaired.mid(128, 16)));
    QCOMPARE(wordAt(repaired, 0), crcmodWordCrc(repaired.mid(4, 124)));

    // The header of the monitor's layout: one entry, CRC over the rest as crcmod computes it.
    const QByteArray bundle = monitorCode >= 9
                                  ? QByteArray(reinterpret_cast<const char*>(&header2), sizeof header2)
                                  : QByteArray(reinterpret_cast<const char*>(&header1), sizeof header1);
    QCOMPARE(wordAt(bundle, 0x20 / 4), 1u);
    QCOMPARE(wordAt(bundle, 0), crcmodWordCrc(bundle.mid(4)));
    QCOMPARE(wordAt(bundle, 0x24 / 4), 3u);
    QCOMPARE(wordAt(bundle, 0x2C / 4), 0x08010000u);
    QCOMPARE(wordAt(bundle, 0x4C / 4), 7u);
    QCOMPARE(QByteArray(bundle.constData() + 0x50), fileName.toLatin1());
    Kelm5_BUNDLE_INFO parsed;
    QByteArray copy = bundle;
    QVERIFY(Kelm5Engine::getFirmwareImageInfo(copy, &parsed, true));
    QCOMPARE(parsed.images.size(), 1);
    Kelm5Engine::releaseImages(&parsed);

    QStringList questions;
    for (const MessageRequest& m : prompt->messages)
        questions << m.text;
    QCOMPARE(questions, question.isEmpty() ? QStringList() : QStringList{question});
    if (!question.isEmpty())
        QCOMPARE(prompt->messages.first().defaultButton, QMessageBox::No);
    QCOMPARE(w->forceBikeFirmware, flag == "bike");
    QCOMPARE(w->forceSkiFirmware, flag == "ski");
    QCOMPARE(w->forceRowFirmware, flag == "row");
    QCOMPARE(w->statusBar()->currentMessage(), status);
    w->statusBar()->clearMessage();

    // The record is the dropped image's own: the monitor's bundle is left as it was read.
    QCOMPARE(info.images.size(), 1);
    QVERIFY(info.images.first() != &own);
    QCOMPARE(*info.images.first()->data, repaired);
    QCOMPARE(own.fileName, QString());
    Kelm5Engine::releaseImages(&info);
    monitor.bundleInfo->images.clear();
}

// The record handed out keeps its bytes when the window reads the next dropped file; a monitor
// whose bundle has no image of the type refuses the file before any header is built.
void TestWindowFlashDrive::droppedImageRecordOutlivesTheNextCall()
{
    Kelm5Device monitor(9, nullptr);
    Kelm5_IMAGE_INFO own;
    own.type = 3;
    own.codeOffset = 128;
    monitor.bundleInfo = std::make_shared<Kelm5_BUNDLE_INFO>();
    monitor.bundleInfo->images.append(&own);
    QTemporaryDir dir;
    QString first = dir.path() + "/kelm5v2_a.bin";
    QString second = dir.path() + "/kelm5v2_b.bin";
    QVERIFY(writeFile(first, oracleImage()));
    QByteArray other = oracleImage();
    other[128] = 9;
    QVERIFY(writeFile(second, other));

    Kelm5V2_AHDR_BUNDLE_STRUCT_T header;
    Kelm5_BUNDLE_INFO a;
    Kelm5_BUNDLE_INFO b;
    QVERIFY(w->validateBinaryFile(first, &monitor, nullptr, &header, &a));
    QVERIFY(w->validateBinaryFile(second, &monitor, nullptr, &header, &b));
    QCOMPARE(*a.images.first()->data, readAll(first));
    QCOMPARE(*b.images.first()->data, readAll(second));
    Kelm5Engine::releaseImages(&a);
    Kelm5Engine::releaseImages(&b);

    own.type = 4;
    std::memset(&header, 0xAB, sizeof header);
    Kelm5_BUNDLE_INFO none;
    QVERIFY(!w->validateBinaryFile(first, &monitor, nullptr, &header, &none));
    QVERIFY(none.images.isEmpty());
    QCOMPARE(header.imageCount, 0xABABABABu);
    monitor.bundleInfo->images.clear();
}

// What a drive is to receive, from the catalogue alone: releases first, then betas; all seventeen
// families listed; a list that is not empty means the drive is to be written.
void TestWindowFlashDrive::revisionCheck_data()
{
    QTest::addColumn<QStringList>("archives");
    QTest::addColumn<bool>("includeBeta");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("betaAvailable");

    const QStringList three{"kelm5_032.000.7z", "kelm5_032.015.7z", "kelm5ski_031.000.7z"};
    QTest::newRow("release and beta")
        << three << true << QStringList{"kelm5_032.000.7z", "kelm5ski_031.000.7z", "kelm5_032.015.7z"}
        << true;
    QTest::newRow("releases only") << three << false << QStringList{"kelm5_032.000.7z", "kelm5ski_031.000.7z"}
                                   << false;
    QTest::newRow("empty catalogue") << QStringList() << true << QStringList() << false;
    QTest::newRow("only a sixth-hardware beta")
        << QStringList{"kelm5v6bk_040.002.7z"} << true << QStringList{"kelm5v6bk_040.002.7z"} << true;
    QTest::newRow("beta without release, releases asked")
        << QStringList{"kelm5v3_040.002.7z"} << false << QStringList() << false;
    QTest::newRow("older monitors are never listed")
        << QStringList{"kelm4_010.000.7z", "kelm5v5bk_041.000.7z"} << true
        << QStringList{"kelm5v5bk_041.000.7z"} << false;
}

void TestWindowFlashDrive::revisionCheck()
{
    QFETCH(QStringList, archives);
    QFETCH(bool, includeBeta);
    QFETCH(QStringList, listed);
    QFETCH(bool, betaAvailable);
    catalogue(archives);
    w->usbFirmwareFiles = QStringList{"left over"};
    bool beta = !betaAvailable;
    QCOMPARE(w->isUSBCurrentRevision(includeBeta, &beta), listed.isEmpty());
    QCOMPARE(w->usbFirmwareFiles, listed);
    QCOMPARE(beta, betaAvailable);
}

// The drive's firmware folder holds, byte for byte, what 7zz extracts from each catalogue archive
// and the archive itself; files the folder held before go, hidden files and sub-folders stay, and
// names that are no newest-monitor archive are skipped (the pie stops short by their steps).
void TestWindowFlashDrive::driveWriteMatchesSevenZip()
{
    const QStringList archives{"kelm5_210.000.7z", "kelm5v3_211.005.7z", "kelm5v4_215.000.7z"};
    catalogue(archives);
    const QString root = drives->add();
    w->kelmGroup.updateRemovableDriveList();
    QCOMPARE(w->flashDriveRoot(), root);
    const QString folder = root + "Velmarix/Firmware/";
    QVERIFY(writeFile(folder + "kelm5_old_bundle.bin", "old"));
    QVERIFY(writeFile(folder + ".hidden", "keep"));
    QVERIFY(writeFile(folder + "sub/inner.txt", "keep too"));
    w->usbFirmwareFiles = archives + QStringList{"notes.txt", "kelm3_001.000.7z"};

    w->updateFlashDrive();

    UpdateWidget* pie = w->ui->updateUSBStatusWidget;
    QCOMPARE(pie->numSteps, 2 * 5 + 1);
    QCOMPARE(pie->currentStep, 1 + 2 * 3);
    QVERIFY2(prompt->messages.isEmpty(), qPrintable(prompt->messageTexts().join('|')));
    QCOMPARE(w->statusBar()->currentMessage(), QString("New Kelm5 firmware added to USB Flash Drive"));

    QMap<QString, QByteArray> expected{{".hidden", "keep"}, {"sub/inner.txt", "keep too"}};
    for (const QString& archive : archives) {
        QTemporaryDir out;
        QProcess sevenZip;
        sevenZip.start("7zz",
                       {"x", "-y", "-bd", "-o" + out.path(), w->kelmUpdate->firmwareFolder + "/" + archive});
        QVERIFY(sevenZip.waitForFinished(60000) && sevenZip.exitCode() == 0);
        const QMap<QString, QByteArray> extracted = filesBelow(out.path());
        QVERIFY(extracted.size() >= 3);
        for (auto it = extracted.constBegin(); it != extracted.constEnd(); ++it)
            expected.insert(it.key(), it.value());
        expected.insert(archive, readAll(w->kelmUpdate->firmwareFolder + "/" + archive));
    }
    QCOMPARE(filesBelow(folder), expected);
}

// One flipped code byte in a catalogue archive: the write reports a corrupted drive, the reason is
// in the log, and no firmware stays on the drive for a monitor to update itself from.
void TestWindowFlashDrive::corruptedArchiveNeverStaysOnTheDrive()
{
    catalogue({"kelm5_210.000.7z", "kelm5v2_220.000.7z"});
    const QString root = drives->add();
    w->kelmGroup.updateRemovableDriveList();
    w->usbFirmwareFiles = QStringList{"kelm5_210.000.7z", "kelm5v2_220.000.7z"};

    auto capture = LogCapture::start();
    w->updateFlashDrive();
    QVERIFY(capture->stop());
    QVERIFY(capture->logLines().join('\n').contains("Invalid image CRC"));
    QVERIFY(capture->logLines().join('\n').contains(
        "The Kelm5 firmware files on the USB Flash Drive are corrupted (check after writing "
        "files from local hard drive)"));
    QCOMPARE(prompt->messageTexts(),
             QStringList{"The Kelm5 firmware files on the USB Flash Drive are corrupted.  Press OK then "
                         "disconnect/reconnect the Flash Drive to attempt a repair."});
    QCOMPARE(QDir(root + "Velmarix/Firmware").entryList(QDir::Files), QStringList());
    w->setUSBUpdateCompleteVersionText();
    QCOMPARE(w->ui->labelUSBUpdateCompleteDescription->text(),
             QString("There was a problem writing the firmware files to your USB flash drive."));
}

void TestWindowFlashDrive::choicePageTexts()
{
    driveWithBundles({"kelm5_210.000.7z", "kelm5v3_211.005.7z", "kelm5v2ski_212.000.7z"});
    catalogue({"kelm5_032.000.7z", "kelm5v2_032.015.7z", "kelm5v2bk_033.000.7z", "kelm5ski_030.010.7z"});
    w->setUSBUpdateVersionText();
    QCOMPARE(
        w->ui->labelUpdateUSBFirmwareHeader->text(),
        QString("Thanks for connecting your USB flash drive. You currently have Rower version 210 & 211.005, "
                "Nordane version 212. Updates are available. Select the firmware you want to install."));
    QCOMPARE(w->ui->labelUSBReleaseFirmwareDescription->text(),
             QString("Rower version 32, Pedara version 33"));
    QCOMPARE(w->ui->labelUSBBetaFirmwareDescription->text(),
             QString("Rower version 32.015, Nordane version 30.01"));

    // A drive with no bundle of ours and a catalogue with no beta.
    init();
    driveWithBundles({});
    catalogue({"kelm5v2bk_033.000.7z"});
    w->setUSBUpdateVersionText();
    QCOMPARE(
        w->ui->labelUpdateUSBFirmwareHeader->text(),
        QString("Thanks for connecting your USB flash drive. Updates are available. Select the firmware you "
                "want to install."));
    QCOMPARE(w->ui->labelUSBReleaseFirmwareDescription->text(), QString("Pedara version 33"));
    QCOMPARE(w->ui->labelUSBBetaFirmwareDescription->text(), QString());
}

// The completion text names what the drive holds by machine group; a failed write hides the next
// steps, and the next successful write in the same run shows them again.
void TestWindowFlashDrive::completionTexts()
{
    w->show();
    const QString root = driveWithBundles({});
    w->setUSBUpdateCompleteVersionText();
    QCOMPARE(w->ui->labelUSBUpdateCompleteDescription->text(),
             QString("There was a problem writing the firmware files to your USB flash drive."));
    w->ui->stackedWidget->setCurrentWidget(w->ui->updateUSBFirmwareCompletePage);
    QVERIFY(!w->ui->labelUpdateUSBFirmwareHeader_1->isVisible());
    QVERIFY(!w->ui->labelUpdateUSBFirmwareHeader_7->isVisible());

    for (const QString archive : {"kelm5_210.000.7z", "kelm5ski_212.000.7z", "kelm5v6bk_214.000.7z"}) {
        const QString family = QString(archive).section('_', 0, 0);
        QVERIFY(QFile::copy(fixtureFolder(archive) + "/" + family + "_bundle.bin",
                            root + "Velmarix/Firmware/" + family + "_bundle.bin"));
    }
    // A bundle that does not parse counts as absent.
    QVERIFY(writeFile(root + "Velmarix/Firmware/kelm5v2_bundle.bin", QByteArray(1664, '\x11')));
    w->setUSBUpdateCompleteVersionText();
    QCOMPARE(
        w->ui->labelUSBUpdateCompleteDescription->text(),
        QString(
            "<b>Files installed!</b> Your USB flash drive now contains Rower version 210, Nordane version "
            "212, Pedara version 214"));
    QVERIFY(w->ui->labelUpdateUSBFirmwareHeader_1->isVisible());
    QVERIFY(w->ui->labelUpdateUSBFirmwareHeader_7->isVisible());
    w->hide();
}

// The release button of the choice page writes the catalogue's releases onto the drive and shows
// the completion page with what landed.
void TestWindowFlashDrive::installButtonsWriteTheDrive()
{
    catalogue({"kelm5_210.000.7z", "kelm5v2bk_213.000.7z"});
    const QString root = drives->add();
    w->kelmGroup.updateRemovableDriveList();
    QVERIFY(writeFile(root + "Velmarix/Firmware/.stale", "hidden"));
    w->ui->stackedWidget->setCurrentWidget(w->ui->updateUSBFirmwareInstallTypeSelectPage);
    QTest::mouseClick(w->ui->pushButtonUpdateUSBReleaseFirmware, Qt::LeftButton);
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateUSBFirmwareCompletePage);
    QCOMPARE(w->usbFirmwareFiles, (QStringList{"kelm5_210.000.7z", "kelm5v2bk_213.000.7z"}));
    QCOMPARE(
        w->ui->labelUSBUpdateCompleteDescription->text(),
        QString("<b>Files installed!</b> Your USB flash drive now contains Rower version 210, Pedara version "
                "213"));
    QVERIFY(!QFile::exists(root + "Velmarix/Firmware/.stale"));
    QVERIFY(QFile::exists(root + "Velmarix/Firmware/kelm5v2bk_app.bin"));
}

// Update Firmware with only a drive attached writes the drive and shows the completion page; with
// Shift held the drive's firmware folder is emptied first, sub-folders included.
void TestWindowFlashDrive::updateEntryWithOnlyADrive_data()
{
    QTest::addColumn<bool>("shift");
    QTest::newRow("plain") << false;
    QTest::newRow("Shift held") << true;
}

void TestWindowFlashDrive::updateEntryWithOnlyADrive()
{
    QFETCH(bool, shift);
    catalogue({"kelm5_210.000.7z"});
    const QString root = drives->add();
    w->kelmGroup.updateRemovableDriveList();
    QVERIFY(writeFile(root + "Velmarix/Firmware/old/inner.bin", "older"));
    w->flashDrivePresent = true;
    w->currentDevice = nullptr;
    w->ui->stackedWidget->setCurrentWidget(w->ui->mainMenuPage);
    QTest::mouseClick(w->ui->pushButtonUpdateFirmware, Qt::LeftButton,
                      shift ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateUSBFirmwareCompletePage);
    QCOMPARE(w->ui->labelUSBUpdateCompleteDescription->text(),
             QString("<b>Files installed!</b> Your USB flash drive now contains Rower version 210"));
    QCOMPARE(readAll(root + "Velmarix/Firmware/kelm5_210.000.7z"),
             readAll(w->kelmUpdate->firmwareFolder + "/kelm5_210.000.7z"));
    QCOMPARE(QFile::exists(root + "Velmarix/Firmware/old/inner.bin"), !shift);
    w->flashDrivePresent = false;
}

// "no_ask.txt" counts only in the firmware folder of the first drive the group lists.
void TestWindowFlashDrive::noAskFile_data()
{
    QTest::addColumn<QStringList>("drives"); // per drive in list order, a file put on it ("" none)
    QTest::addColumn<bool>("exists");
    const QString inFirmware = "Velmarix/Firmware/no_ask.txt";
    QTest::newRow("no drive") << QStringList() << false;
    QTest::newRow("a drive without it") << QStringList{""} << false;
    QTest::newRow("in the firmware folder") << QStringList{inFirmware} << true;
    QTest::newRow("at the drive's root") << QStringList{"no_ask.txt"} << false;
    QTest::newRow("in the logbook folder") << QStringList{"Velmarix/LogBook/no_ask.txt"} << false;
    QTest::newRow("on the first of two drives") << QStringList{inFirmware, ""} << true;
    QTest::newRow("on the second drive only") << QStringList{"", inFirmware} << false;
}

void TestWindowFlashDrive::noAskFile()
{
    QFETCH(QStringList, drives);
    QFETCH(bool, exists);
    for (const QString& file : drives) {
        const QString root = this->drives->add();
        if (!file.isEmpty())
            QVERIFY(writeFile(root + file, QByteArray()));
    }
    w->kelmGroup.updateRemovableDriveList();
    QCOMPARE(w->kelmGroup.logbookDrives.size(), drives.size());
    QCOMPARE(w->ignoreUSBUpdateFileExists(), exists);
    QVERIFY(prompt->messages.isEmpty());
}

QTEST_MAIN(TestWindowFlashDrive)
#include "tst_window_flashdrive.moc"
