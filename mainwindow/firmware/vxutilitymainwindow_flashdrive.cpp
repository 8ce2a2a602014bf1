// Firmware for the newest monitor on a USB flash drive: what the drive is to receive, writing it
// into the drive's "Velmarix/Firmware/" folder, checking what landed there, and the texts of the
// drive's choice and completion pages.
//
// The drive is only ever touched below the root that flashDriveRoot() hands out (an absolute mount
// point of a removable drive), and an archive enters the drive only after every CRC of its bundle
// and images has been checked in memory; a drive whose firmware fails the check after writing is
// emptied again, so that no monitor can update itself from it.

#include "QsLog.h"
#include "kelm5engine.h"
#include "kelmunzip.h"
#include "kelmupdate.h"
#include "prompt.h"
#include "updatewidget.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>

namespace {

// Ends in a slash so that a file name can be appended directly. Every drive path in this file is
// built as flashDriveRoot() plus this folder plus a name.
const QString DriveFirmwareFolder = QStringLiteral("Velmarix/Firmware/");

// The seventeen newest-monitor families by machine group, in the order the pages show them.
struct FamilyGroup
{
    // Source text marked with QT_TRANSLATE_NOOP in the VxUtilityMainWindow context, so tr() in
    // that class translates it when the text is built.
    const char* title;
    // Family codes in display order. Codes 7 to 23 each appear in exactly one of the three groups.
    QList<UINT8_T> codes;
};

// Built once on the first call as a function-local static and returned by reference, so callers
// iterate it without copying.
const QList<FamilyGroup>& familyGroups()
{
    static const QList<FamilyGroup> groups = {
        {QT_TRANSLATE_NOOP("VxUtilityMainWindow", "Rower version"), {7, 9, 12, 15, 18, 21}},
        {QT_TRANSLATE_NOOP("VxUtilityMainWindow", "Nordane version"), {8, 10, 13, 16, 19, 22}},
        {QT_TRANSLATE_NOOP("VxUtilityMainWindow", "Pedara version"), {11, 14, 17, 20, 23}},
    };
    return groups;
}

// Removes the files directly in folder (sub-folders stay); hidden ones too when `hidden`.
void removeFilesIn(const QString& folder, bool hidden)
{
    // The folder is looked up again on each call, and a drive folder that does not exist is not an
    // error: nothing is removed and nothing is logged.
    QDir dir(folder);
    if (!dir.exists())
        return;
    // QDir::System is added so that entries QDir::Files alone would skip, such as broken symlinks,
    // are removed too; without Hidden, dot files stay. Only files are listed, so sub-folders and
    // their contents are never touched.
    const QDir::Filters filter = QDir::Files | QDir::System | (hidden ? QDir::Hidden : QDir::Filters());
    for (const QString& name : dir.entryList(filter)) {
        // A failed removal is only logged and the loop goes on, so the caller never learns of
        // leftovers; the check that follows a write is what catches them.
        if (!dir.remove(name)) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Unable to remove" << dir.filePath(name);
        }
    }
}

void processEventsBriefly()
{
    // Lets the progress widget repaint between blocking copy steps. Pending events are handled for
    // at most 100 ms, so a long queue cannot stall the write loop for long.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
}

} // namespace

// Builds text such as "Rower version 1.2 & 1.3, Pedara version 2" from present = {7:"1.2",
// 12:"1.3", 11:"2"}. Codes are walked in group order, not hash order. An empty map gives an empty
// string, and codes outside every group are ignored.
QString VxUtilityMainWindow::versionsByGroup(const QHash<UINT8_T, QString>& present) const
{
    QString text;
    bool groupWritten = false;
    for (const FamilyGroup& group : familyGroups()) {
        bool first = true;
        for (UINT8_T code : group.codes) {
            if (!present.contains(code))
                continue;
            if (first) {
                // The comma goes before every written group except the first, so groups with no
                // present code leave no stray separators.
                if (groupWritten)
                    text += tr(", ");
                text += tr(group.title);
                text += tr(" %1").arg(present.value(code));
                first = false;
                groupWritten = true;
            } else {
                text += tr(" & %1").arg(present.value(code));
            }
        }
    }
    return text;
}

// Reads one family's bundle file from the drive. On every false return text stays "?" and
// combined, major and build keep the values they came in with.
bool VxUtilityMainWindow::getUSBVersionInfo(QString deviceName, unsigned int& combined, unsigned int& major,
                                            unsigned int& build, QString& text)
{
    text = QStringLiteral("?");
    const QString root = flashDriveRoot();
    // An empty root means no drive is mounted. An empty name, or one containing a slash, is
    // refused before any path is built from it.
    if (root.isEmpty() || deviceName.isEmpty() || deviceName.contains(QLatin1Char('/')))
        return false;
    QFile file(root + DriveFirmwareFolder + deviceName + QStringLiteral("_bundle.bin"));
    // Files larger than the unzip's per-entry limit are never read, which bounds what readAll can
    // allocate.
    if (!file.open(QIODevice::ReadOnly) || file.size() > KelmUnzip::MaxEntrySize)
        return false;
    QByteArray bytes = file.readAll();
    // Outside an update run the current device is selected before parsing. During a run, the run's
    // own selection is left in place.
    if (!kelmUpdate->runInProgress())
        kelmUpdate->setSelectedDevice(currentDevice);
    Kelm5_BUNDLE_INFO info;
    const bool parsed = kelmUpdate->getFirmwareImageInfo(bytes, &info);
    // Only the version fields are needed here, so the parsed image list is released at once,
    // whether or not parsing succeeded.
    Kelm5Engine::releaseImages(&info);
    // A bundle area marked empty holds no firmware.
    if (!parsed || info.isEmpty)
        return false;
    combined = info.version;
    major = info.versionDigits;
    build = info.build;
    // With a nonzero build the combined value is shown in thousandths, e.g. 12345 gives "12.345".
    // Otherwise only the major digits are shown, e.g. 12.
    text = build != 0 ? QString::number(double(combined) / 1000.0, 'f', 3) : QString::number(major);
    return true;
}

// Returns false at the first family that fails. It returns true when all pass, and also when the
// folder is empty or missing, since no family is then found.
bool VxUtilityMainWindow::checkKelm5FirmwarePackages(QString folder)
{
    // The folder is made to end in a slash before it is handed to the bundle and file checks.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QStringList names = QDir(folder).entryList(QDir::Files);
    // Every family the folder holds files of is checked: a monitor of any of them may update itself
    // from this folder.
    for (UINT8_T code = 7; code <= 23; ++code) {
        const QString family = kelmUpdate->deviceNames.value(code);
        // A file counts for a family when its name contains the family name plus an underscore,
        // anywhere and in any case. So both the bundle and an archive of that family mark it
        // present.
        const QString part = family + QLatin1Char('_');
        bool found = false;
        for (const QString& name : names)
            found = found || name.contains(part, Qt::CaseInsensitive);
        if (!found)
            continue;
        Kelm5_BUNDLE_INFO info;
        // The short-circuit skips the file check when the bundle cannot be read. Images are
        // released whatever the result.
        const bool ok = getKelm5BundleInfo(family, folder, info) && checkKelm5FirmwareFiles(folder, &info);
        Kelm5Engine::releaseImages(&info);
        if (!ok)
            return false;
    }
    return true;
}

// Unpacks the whole archive into memory and checks it without writing anything. The bundle is
// found by name and parsed, and every image it lists must exist as an entry and pass
// checkKelm5ImageBytes.
bool VxUtilityMainWindow::checkKelm5ArchiveInMemory(const QString& archivePath)
{
    KelmUnzip unzip(archivePath);
    if (!unzip.unzipToMemory()) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Archive file extraction error for archive" << archivePath << unzip.errorCode();
        return false;
    }
    // The family is the archive's file name up to the first underscore, lowercased. For example,
    // "Abc_1_2.7z" gives "abc", so the bundle sought is "abc_bundle.bin".
    const QString family = QFileInfo(archivePath).fileName().section(QLatin1Char('_'), 0, 0).toLower();
    const QHash<QString, QByteArray>& entries = unzip.entries();
    QByteArray bundle;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        // The bundle name is matched case-insensitively across all entries. If several match, the
        // last one met in hash order wins.
        if (it.key().compare(family + QStringLiteral("_bundle.bin"), Qt::CaseInsensitive) == 0)
            bundle = it.value();
    }
    if (!kelmUpdate->runInProgress())
        kelmUpdate->setSelectedDevice(currentDevice);
    Kelm5_BUNDLE_INFO info;
    // A missing or empty bundle, a failed parse, or a bundle marked empty all set ok to false. The
    // image loop below then stops at once.
    bool ok = !bundle.isEmpty() && kelmUpdate->getFirmwareImageInfo(bundle, &info) && !info.isEmpty;
    if (!ok) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "Bundle file invalid or not found in archive" << archivePath;
    }
    for (Kelm5_IMAGE_INFO* image : std::as_const(info.images)) {
        if (!ok)
            break;
        // Image names are looked up exactly, so case matters here, unlike for the bundle name.
        const auto entry = entries.constFind(image->fileName);
        if (entry == entries.constEnd()) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Image file not found: " << image->fileName;
            ok = false;
        } else {
            // Each image overwrites ok, and the next pass breaks at the first failure.
            ok = checkKelm5ImageBytes(image, entry.value());
        }
    }
    Kelm5Engine::releaseImages(&info);
    return ok;
}

// Rebuilds usbFirmwareFiles from the local archives. It returns true only when the list is empty,
// meaning nothing is to be written. betaAvailable may be null.
bool VxUtilityMainWindow::isUSBCurrentRevision(bool& includeBeta, bool* betaAvailable)
{
    if (betaAvailable)
        *betaAvailable = false;
    usbFirmwareFiles.clear();
    // Refreshes the local firmware info from the archives first, so the lookups below see the
    // current catalogue.
    kelmUpdate->updateLocalFirmwareInfoFromArchives();

    unsigned int combined = 0;
    unsigned int major = 0;
    unsigned int minor = 0;
    QString fileName;
    QString versionText;
    // All seventeen families are listed: the drive writer copies any of them, and a monitor of the
    // sixth hardware must find its firmware on the drive as well.
    for (UINT8_T code = 7; code <= 23; ++code) {
        if (getKelm5LocalVersionInfo(code, combined, major, minor, fileName, versionText, false))
            usbFirmwareFiles.append(fileName);
    }
    // Beta archive names are appended after all release names. betaAvailable turns true at the
    // first family with a beta archive.
    if (includeBeta) {
        for (UINT8_T code = 7; code <= 23; ++code) {
            if (getKelm5LocalVersionInfo(code, combined, major, minor, fileName, versionText, true)) {
                if (betaAvailable)
                    *betaAvailable = true;
                usbFirmwareFiles.append(fileName);
            }
        }
    }
    // The drive writer empties the drive's folder before it copies the list, so firmware already on
    // the drive never makes a write unnecessary: any listed archive means an update.
    return usbFirmwareFiles.isEmpty();
}

// Copies each listed archive to the drive and unpacks it there, then checks the whole folder.
// Progress counts one step for preparing the folder and two per archive, so three archives give 7
// steps.
void VxUtilityMainWindow::updateFlashDrive()
{
    const QString catalogue = kelmUpdate->firmwareFolder;
    const QString root = flashDriveRoot();
    UpdateWidget* pie = ui->updateUSBStatusWidget;
    const int n = int(usbFirmwareFiles.size());
    pie->setNumSteps(2 * n + 1);
    pie->setCurrentStep(0);
    pie->progressEnabled = true;
    // The widget is set up before this test, so with no drive it stays at step 0 of 2n+1 and
    // nothing is written.
    if (root.isEmpty()) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "No flash drive to write the firmware to";
        return;
    }
    const QString driveFolder = root + DriveFirmwareFolder;

    // Visible files are removed before writing, so archives no longer listed do not linger. Hidden
    // files were already removed by installFirmwareOnFlashDrive.
    removeFilesIn(driveFolder, false);
    // mkpath creates the whole folder chain on a drive that never had one and succeeds when it
    // already exists.
    QDir().mkpath(driveFolder);
    pie->setCurrentStep(pie->currentStep + 1);

    bool refused = false;
    // A copy of the list is iterated, so handlers run by processEventsBriefly cannot change what
    // this loop walks.
    const QStringList names = usbFirmwareFiles;
    for (const QString& name : names) {
        // Names lacking either substring (case-sensitive) are skipped quietly and do not count as
        // refused.
        if (!name.contains(QLatin1String("kelm5")) || !name.contains(QLatin1String(".7z")))
            continue;
        // Names come from the catalogue folder; a name with a path in it is no catalogue archive.
        if (QFileInfo(name).fileName() != name || name.contains(QLatin1Char('\\'))) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Archive name refused:" << name;
            refused = true;
            continue;
        }
        QString source = catalogue + QLatin1Char('/') + name;
        QString destination = driveFolder + name;
        // A failing archive is never copied, but its two progress steps are still counted so the
        // bar reaches its end.
        if (!checkKelm5ArchiveInMemory(source)) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Archive not written to the USB stick:" << source;
            refused = true;
            pie->setCurrentStep(pie->currentStep + 2);
            processEventsBriefly();
            continue;
        }
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Adding file to USB stick:" << destination;
        // The archive is copied first, then unpacked beside it. The folder check after the loop is
        // what judges the files both calls leave behind.
        kelmUpdate->copyFile(source, destination);
        pie->setCurrentStep(pie->currentStep + 1);
        processEventsBriefly();
        kelmUpdate->expandArchiveToPath(source, destination);
        pie->setCurrentStep(pie->currentStep + 1);
        processEventsBriefly();
    }

    // A single refused archive empties the folder even if the written ones pass. The drive then
    // holds either a checked set of files or none directly in its firmware folder.
    if (refused || !checkKelm5FirmwarePackages(driveFolder)) {
        QLOG_DEBUG()
            << ",UI-DEBUG,"
            << "The Kelm5 firmware files on the USB Flash Drive are corrupted (check after writing files "
               "from local hard drive)";
        // A monitor must never update itself from firmware that failed its check.
        removeFilesIn(driveFolder, false);
        Prompt::information(
            this, tr("Velmarix Zurevid"),
            tr("The Kelm5 firmware files on the USB Flash Drive are corrupted.  Press OK then "
               "disconnect/reconnect the Flash Drive to attempt a repair."));
        saveAppDiagFile();
        // Returning here still leads the caller to the completion page. That page finds no bundle
        // on the drive and shows the problem text.
        return;
    }

    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "Firmware files are OK";
    unsigned int combined = 0;
    unsigned int major = 0;
    unsigned int minor = 0;
    QString fileName;
    QString versionText;
    // Only codes 7 and 8 are logged, code 8 under the Ski wording. The versions follow
    // checkForBetaUpdates, not the beta choice that built the written list.
    for (UINT8_T code : {UINT8_T(7), UINT8_T(8)}) {
        if (!getKelm5LocalVersionInfo(code, combined, major, minor, fileName, versionText,
                                      checkForBetaUpdates))
            continue;
        QString added;
        if (code == 7)
            added = minor == 0 ? tr("Kelm5 Firmware %1 added.").arg(major)
                               : tr("Kelm5 Firmware %1.%2 added.").arg(major).arg(minor);
        else
            added = minor == 0 ? tr("Kelm5 Ski Firmware %1 added.").arg(major)
                               : tr("Kelm5 Ski Firmware %1.%2 added.").arg(major).arg(minor);
        QLOG_DEBUG() << ",UI-DEBUG," << added;
    }
    statusBar()->showMessage(tr("New Kelm5 firmware added to USB Flash Drive"), 5000);
}

// Runs the write in a fixed order: clear the folder including hidden files, rebuild the list, show
// the status page, write, then fill and show the completion page. The list must exist before
// updateFlashDrive, which sizes its progress from usbFirmwareFiles.
void VxUtilityMainWindow::installFirmwareOnFlashDrive(bool beta)
{
    const QString root = flashDriveRoot();
    if (!root.isEmpty())
        removeFilesIn(root + DriveFirmwareFolder, true);
    bool betaOffered = false;
    isUSBCurrentRevision(beta, &betaOffered);
    // The status page is shown before the write, so its progress widget is visible while
    // updateFlashDrive lets events through.
    ui->stackedWidget->setCurrentWidget(ui->updateUSBStatusPage);
    updateFlashDrive();
    setUSBUpdateCompleteVersionText();
    ui->stackedWidget->setCurrentWidget(ui->updateUSBFirmwareCompletePage);
}

void VxUtilityMainWindow::on_pushButtonUpdateUSBReleaseFirmware_clicked()
{
    installFirmwareOnFlashDrive(false);
}

void VxUtilityMainWindow::on_pushButtonUpdateUSBBetaFirmware_clicked()
{
    installFirmwareOnFlashDrive(true);
}

// Reads back the bundles actually on the drive, so the completion page reports what landed rather
// than what was listed.
void VxUtilityMainWindow::setUSBUpdateCompleteVersionText()
{
    QHash<UINT8_T, QString> present;
    for (UINT8_T code = 7; code <= 23; ++code) {
        unsigned int combined = 0;
        unsigned int major = 0;
        unsigned int build = 0;
        QString text;
        if (getUSBVersionInfo(kelmUpdate->deviceNames.value(code), combined, major, build, text))
            present.insert(code, text);
    }
    // The seven next-step labels are hidden together on failure and shown together on success.
    QLabel* const nextSteps[] = {ui->labelUpdateUSBFirmwareHeader_1, ui->labelUpdateUSBFirmwareHeader_2,
                                 ui->labelUpdateUSBFirmwareHeader_3, ui->labelUpdateUSBFirmwareHeader_4,
                                 ui->labelUpdateUSBFirmwareHeader_5, ui->labelUpdateUSBFirmwareHeader_6,
                                 ui->labelUpdateUSBFirmwareHeader_7};
    // No readable bundle for any family counts as a failed write. This includes a drive emptied
    // after a failed check.
    if (present.isEmpty()) {
        ui->labelUSBUpdateCompleteDescription->setText(
            tr("There was a problem writing the firmware files to your USB flash drive."));
        for (QLabel* label : nextSteps)
            label->hide();
        return;
    }
    ui->labelUSBUpdateCompleteDescription->setText(
        tr("<b>Files installed!</b> Your USB flash drive now contains ") + versionsByGroup(present));
    // A successful write after a failed one in the same run shows the next steps again.
    for (QLabel* label : nextSteps)
        label->show();
}

// Fills the choice page with three group texts: what the drive holds now, what release archives
// offer, and what beta archives offer.
void VxUtilityMainWindow::setUSBUpdateVersionText()
{
    QHash<UINT8_T, QString> onDrive;
    QHash<UINT8_T, QString> releases;
    QHash<UINT8_T, QString> betas;
    for (const FamilyGroup& group : familyGroups()) {
        for (UINT8_T code : group.codes) {
            unsigned int combined = 0;
            unsigned int major = 0;
            unsigned int minor = 0;
            QString text;
            // The three lookups share the output variables. Each condition reads minor only after
            // its own lookup has returned true.
            if (getUSBVersionInfo(kelmUpdate->deviceNames.value(code), combined, major, minor, text))
                onDrive.insert(code, text);
            QString fileName;
            // A release lookup with a nonzero minor is not listed as a release, and a beta lookup
            // with a zero minor is not listed as a beta.
            if (getKelm5LocalVersionInfo(code, combined, major, minor, fileName, text, false) && minor == 0)
                releases.insert(code, text);
            if (getKelm5LocalVersionInfo(code, combined, major, minor, fileName, text, true) && minor != 0)
                betas.insert(code, text);
        }
    }
    // With nothing on the drive, the header leaves out the part naming the current versions.
    if (onDrive.isEmpty())
        ui->labelUpdateUSBFirmwareHeader->setText(
            tr("Thanks for connecting your USB flash drive. Updates are "
               "available. Select the firmware you want to install."));
    else
        ui->labelUpdateUSBFirmwareHeader->setText(
            tr("Thanks for connecting your USB flash drive. You currently have ") + versionsByGroup(onDrive) +
            tr(". Updates are available. Select the firmware you want to install."));
    ui->labelUSBReleaseFirmwareDescription->setText(versionsByGroup(releases));
    ui->labelUSBBetaFirmwareDescription->setText(versionsByGroup(betas));
}
