// Files dragged onto the window from the desktop: a firmware archive starts an update from it, a
// firmware image or bundle file is programmed into a newest-generation monitor, a raw copy of that
// monitor's log memory is decoded as a diagnostic log, and an S-record file is only remembered for
// the automatic update mode. Whether a file may be dropped is decided when the drag enters, and again
// when it is dropped (the window's state may have changed while the user was dragging).

#include "QsLog.h"
#include "firmwarearchivename.h"
#include "firmwarepagetexts.h"
#include "kelm5engine.h"
#include "kelm5layouts.h"
#include "kelmdevice.h"
#include "kelmfileversion.h"
#include "kelmfirmware.h"
#include "kelmunzip.h"
#include "kelmupdate.h"
#include "prompt.h"
#include "updatewidget.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSaveFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>

#include <cstring>

namespace {

bool isDiagnosticLogName(const QString& path)
{
    return path.contains(QLatin1String("KelmSPILogMem"), Qt::CaseInsensitive);
}

bool endsWith(const QString& path, const char* suffix)
{
    return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// The names a bundle file is known by, anywhere in its path.
bool isBundlePath(const QString& path)
{
    static const char* const names[] = {"kelm5_bundle.bin", "kelm5ski_bundle.bin", "kelm5v2_bundle.bin",
                                        "kelm5v2ski_bundle.bin", "kelm5bk_bundle.bin"};
    for (const char* name : names) {
        if (path.contains(QLatin1String(name)))
            return true;
    }
    return false;
}

// The local path of the first file of a drag; empty when it carries none. (Desktops here hand over
// plain file URLs; there are no file-reference URLs to resolve.)
QString droppedPath(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return {};
    return data->urls().first().toLocalFile();
}

QString urlList(const QMimeData* data)
{
    QStringList urls;
    if (data) {
        for (const QUrl& url : data->urls())
            urls << url.toString();
    }
    return urls.join(QLatin1Char(' '));
}

// The erase units and 16-bit writes of a bundle go through the monitor's SPI flash on the device
// type codes whose bundle lies there, through its internal flash on every other.
bool bundleInSpiFlash(UINT8_T deviceType)
{
    return deviceType >= 12 && deviceType <= 14;
}

ushort* words(QByteArray& bytes)
{
    return reinterpret_cast<ushort*>(bytes.data());
}

// A dropped bundle may be written only when it is a complete, valid structure of the monitor's own
// layout: its CRC then covers exactly the bytes written, as the monitor will check them.
bool bundleFitsMonitor(const QByteArray& bytes, quint32 structureSize)
{
    if (structureSize != Kelm5Engine::BundleSize && structureSize != Kelm5Engine::BundleV2Size)
        return false;
    if (quint32(bytes.size()) < structureSize)
        return false;
    quint16 version = 0;
    std::memcpy(&version, bytes.constData() + 6, sizeof version);
    const quint32 layoutSize =
        version >= Kelm5Engine::BundleV2Version ? Kelm5Engine::BundleV2Size : Kelm5Engine::BundleSize;
    if (layoutSize != structureSize)
        return false;
    Kelm5_BUNDLE_INFO info;
    const bool valid = Kelm5Engine::getFirmwareImageInfo(bytes, &info, true) && !info.isEmpty;
    Kelm5Engine::releaseImages(&info);
    return valid;
}

void deleteRecord(Kelm_FILE_VERSION* record)
{
    if (!record)
        return;
    Kelm5Engine::releaseImages(&record->bundle_info);
    delete record->bundle_file;
    delete record;
}

} // namespace

bool VxUtilityMainWindow::monitorReadyForDrop() const
{
    return currentDevice && kelmGroup.deviceCount > 0 && currentDevice->attached &&
           !currentDevice->operationInProgress && !currentDevice->versionBusy;
}

bool VxUtilityMainWindow::dropAllowed(const QString& path) const
{
    if (path.isEmpty())
        return false;
    if (isDiagnosticLogName(path) && diagMode && !operationInProgress)
        return true;
    if (!currentDevice)
        return false;
    if (endsWith(path, ".7z") || endsWith(path, ".s19"))
        return monitorReadyForDrop() && !operationInProgress;
    if (endsWith(path, ".qbk"))
        return !operationInProgress;
    if (endsWith(path, ".bin")) {
        return monitorReadyForDrop() && diagMode && currentDevice->deviceType >= 7 &&
               currentDevice->deviceType <= 23 && !operationInProgress;
    }
    return false;
}

void VxUtilityMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    QLOG_DEBUG() << ",UI-INFO," << urlList(event->mimeData());
    if (dropAllowed(droppedPath(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void VxUtilityMainWindow::dropEvent(QDropEvent* event)
{
    QString path = droppedPath(event->mimeData());
    if (!dropAllowed(path)) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "Drop refused:" << path;
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    kelmUpdate->errorCode = 0;

    if (endsWith(path, ".7z")) {
        dropArchive(path);
    } else if (endsWith(path, ".s19")) {
        if (autoUpdateMode)
            autoUpdateFile = path;
    } else if (endsWith(path, ".bin") && !isDiagnosticLogName(path)) {
        if (autoUpdateMode)
            autoUpdateFile = path;
        programFromLocalBinaryFile(path);
    } else if (isDiagnosticLogName(path)) {
        transferSource = TransferSourceKelm5;
        droppedDiagLogFile = path;
        transferFromFileCommand();
    }
}

void VxUtilityMainWindow::dropArchive(QString& path)
{
    if (autoUpdateMode)
        autoUpdateFile = path;
    const QString name = QFileInfo(path).fileName();
    const bool beta = FirmwareArchiveName::parse(name).minor >= 1;
    const QString cached = kelmUpdate->firmwareFolder + QLatin1Char('/') + name;

    // The catalogue knows an archive by its name in the firmware folder, and the archive's expansion
    // copies it there, so the dropped archive is listed there for the run; the cached archives it
    // replaces, and a cached file of its own name, stay until the run has started from it. What goes
    // into the cache is a copy in a folder of its own, whatever happens to the original (which may
    // itself be one of the cached files).
    QTemporaryDir staging;
    const QString staged = staging.path() + QLatin1Char('/') + name;
    const QString previous = staging.path() + QStringLiteral("/previous");
    const bool wasCached = QFileInfo::exists(cached);
    const bool keptPrevious = wasCached && staging.isValid() && kelmUpdate->copyFile(cached, previous);
    const bool cacheable = FirmwareArchiveName::isArchiveName(name) && staging.isValid() &&
                           (keptPrevious || !wasCached) && kelmUpdate->copyFile(path, staged);
    if (cacheable) {
        kelmUpdate->copyFile(staged, cached);
        kelmUpdate->updateLocalFirmwareInfoFromArchives();
    }

    if (!programFromLocalArchive(path, true, false)) {
        if (keptPrevious)
            kelmUpdate->copyFile(previous, cached);
        else if (!wasCached)
            QFile::remove(cached);
        kelmUpdate->updateLocalFirmwareInfoFromArchives();
        ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
        operationInProgress = false;
        return;
    }

    if (cacheable) {
        deleteFilesOfType(name, beta);
        if (!kelmUpdate->copyFile(staged, cached)) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Unable to keep the dropped archive in the firmware folder:" << name;
        }
        kelmUpdate->updateLocalFirmwareInfoFromArchives();
    }

    QString version = path;
    version.remove(QStringLiteral(".7z"), Qt::CaseInsensitive);
    version.remove(QStringLiteral("_secure"), Qt::CaseInsensitive);
    ui->updateStatusWidget->setCurrentStep(0);
    ui->labelUpdateFirmwareHeader->setText(
        tr("Update to %1 in progress.  Keep your %2 connected to your computer until the update is complete. "
           " "
           "The update will take several minutes.")
            .arg(version.right(8), FirmwarePageTexts::modelName(currentDevice)));
    returnPage = ui->mainMenuPage;
    ui->stackedWidget->setCurrentWidget(ui->updateFirmwareStatusPage);
}

bool VxUtilityMainWindow::programFromLocalBinaryFile(QString& path)
{
    if (isBundlePath(path))
        writeDroppedBundle(path);
    else
        installDroppedImage(path);
    return true;
}

void VxUtilityMainWindow::writeDroppedBundle(const QString& path)
{
    KelmDevice* device = currentDevice;
    if (!QFileInfo(path).isFile() || !device)
        return;
    if (device->runState != KelmDevice::RunStateLoader) {
        Prompt::information(nullptr, tr("Velmarix Zurevid"),
                            tr("You must be running the loader to update the bundle file."));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > KelmUnzip::MaxEntrySize) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "Unable to read bundle file" << path;
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    // The monitor starts from this structure: a file that is not a whole, valid bundle of its layout
    // must never replace the one it has. Nothing is written then, and the loader's "Update in
    // progress" status would speak of an update that is not coming: it goes.
    const quint32 size = device->bundleInfoSize;
    if (!bundleFitsMonitor(bytes, size)) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "Invalid bundle file" << path << "size" << bytes.size() << "monitor's structure"
                     << size;
        statusBar()->clearMessage();
        Prompt::information(nullptr, tr("Velmarix Zurevid"), tr("Invalid Bundle File."));
        return;
    }

    QByteArray data = bytes.left(qsizetype(size));
    QByteArray readBack(data.size(), char(0));
    const quint32 address = device->bundleAddress;
    const bool spi = bundleInSpiFlash(device->deviceType);
    UpdateWidget* const noProgress = nullptr;
    QString message = QStringLiteral("Writing bundle...");
    operationInProgress = true;
    bool written = device->eraseFlashSectors(noProgress, QList<unsigned int>{address});
    if (written) {
        written = spi ? device->writeFlash(noProgress, words(data), address, size / 2, message)
                      : device->KelmDevice::writeFlash(noProgress, words(data), address, size / 2, message);
    }
    if (written) {
        message = QStringLiteral("Checking bundle...");
        written =
            spi ? device->readFlash(noProgress, words(readBack), address, size / 2, message)
                : device->KelmDevice::readFlash(noProgress, words(readBack), address, size / 2, message);
        written = written && readBack == data;
    }
    operationInProgress = false;

    if (!written) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "Writing the bundle file failed" << path << "lastDeviceError =" << device->lastError;
        Prompt::information(
            nullptr, tr("Velmarix Zurevid"),
            tr("Writing the bundle file failed.  Keep the monitor running its loader and drop "
               "the bundle file again."));
        return;
    }
    QLOG_DEBUG() << ",UI-INFO,"
                 << "Wrote bundle file" << path;
    statusBar()->showMessage(tr("Wrote Bundle File"), 5000);
}

void VxUtilityMainWindow::installDroppedImage(QString& path)
{
    Kelm5_AHDR_BUNDLE_STRUCT_T header1;
    Kelm5V2_AHDR_BUNDLE_STRUCT_T header2;
    std::memset(static_cast<void*>(&header1), 0, sizeof header1);
    std::memset(static_cast<void*>(&header2), 0, sizeof header2);
    Kelm5_BUNDLE_INFO info;
    if (!validateBinaryFile(path, currentDevice, &header1, &header2, &info)) {
        Kelm5Engine::releaseImages(&info);
        autoUpdateArmed = false;
        Prompt::information(nullptr, tr("Velmarix Zurevid"), tr("Invalid Binary File."));
        return;
    }
    QLOG_DEBUG() << ",UI-INFO," << path;
    if (!kelmUpdate->saveBinaryFile(path)) {
        Kelm5Engine::releaseImages(&info);
        autoUpdateArmed = false;
        Prompt::information(nullptr, tr("Velmarix Zurevid"), tr("Binary file parse error."));
        return;
    }

    // The one-image bundle is named after the monitor's own family, so that no other family's bundle
    // in the firmware folder is overwritten.
    const UINT8_T type = currentDevice->deviceType;
    const QString family = KelmDevice::getDeviceNameFromType(type);
    const QString bundlePath =
        kelmUpdate->firmwareFolder + QLatin1Char('/') + family + QStringLiteral("_bundle.bin");
    const bool secondLayout = type >= 9 && type <= 23;
    QByteArray bundle = secondLayout ? QByteArray(reinterpret_cast<const char*>(&header2), sizeof header2)
                                     : QByteArray(reinterpret_cast<const char*>(&header1), sizeof header1);
    if (currentDevice->bundleInfoSize > 0 && quint32(bundle.size()) > currentDevice->bundleInfoSize)
        bundle.truncate(qsizetype(currentDevice->bundleInfoSize));
    QSaveFile out(bundlePath);
    if (!out.open(QIODevice::WriteOnly) || out.write(bundle) != bundle.size() || !out.commit()) {
        QLOG_DEBUG() << ",UI-INFO,"
                     << "Unable to write the bundle file" << bundlePath;
    }

    // The run installs from a record of the window's own: the catalogue's records keep the bundles of
    // their archives, and no release of the family needs to be installed for an image to be.
    auto* record = new Kelm_FILE_VERSION;
    record->name = path;
    record->monitor = family;
    record->bundle_file = new KelmFirmware(bundlePath, type);
    record->bundle_file->setMemoryData(bundle);
    record->bundle_info = info;
    record->bundle_info.directProgramming = true;
    record->version = float(info.version) / 1000.0f;
    kelmUpdate->selectedVersion = record;
    droppedImageRecord.reset(record, deleteRecord);
    kelmUpdate->localBinaryUpdate = true;

    holdMonitorForLocalUpdate();
    QLOG_DEBUG() << ",UI-INFO,"
                 << "Starting firmware update (from local binary file)";

    ui->updateStatusWidget->setCurrentStep(0);
    ui->labelUpdateFirmwareHeader->setText(
        tr("Update binary image in progress.  Keep your %1 connected to your computer until the update is "
           "complete.  The update will take several minutes.")
            .arg(FirmwarePageTexts::modelName(currentDevice)));
    returnPage = ui->mainMenuPage;
    ui->stackedWidget->setCurrentWidget(ui->updateFirmwareStatusPage);

    updateRunOpen = true;
    kelmUpdate->updateFirmware(&kelmGroup, currentDevice, record, forceUpdate);
    if (!kelmUpdate->updateKelm3Command(false) && updateRunOpen) {
        // Refused before the run began: no end report will come.
        updateRunOpen = false;
        kelmUpdate->localBinaryUpdate = false;
        operationInProgress = false;
        autoUpdateArmed = false;
        smartCard.enablePolling(true);
        ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
    }
}

bool VxUtilityMainWindow::programFromLocalSRecordFile(QString&)
{
    return true;
}

bool VxUtilityMainWindow::ignoreUSBUpdateFileExists()
{
    const QString root = flashDriveRoot();
    return !root.isEmpty() && QFileInfo(root + QStringLiteral("Velmarix/Firmware/no_ask.txt")).exists();
}

bool VxUtilityMainWindow::deleteFile(QString path)
{
    return path.isEmpty() || QFile::remove(path);
}
