// The Kelm5 log memory: 4 MiB of the monitor's serial flash at 0x30000000 holding the internal
// logbook (and the diagnostic log), with the user records in three small areas of the same flash.
// The logbook is read in either run state, rewritten and restored through the loader (the
// re-entry protocol below), and erased.
//
// Log memory map (offsets from 0x30000000; header words are little-endian u32):
// | Offset        | Length        | Content                                  |
// | 0x000000      | 128           | header; word 0 = CRC-32 of words 1-31    |
// | word 4        | word 5        | workout access table, 32-byte entries    |
// | word 8        | word 9        | workout record region, a ring            |
// | word 2        | word 3        | stroke information                       |
// The rewrite and the restore write the table at 0x2000 (0x8000 bytes) and the region at 0xE000
// (0x372000 bytes), so they act only on a header that names these places.

#include "QsLog.h"
#include "apppaths.h"
#include "durations.h"
#include "kelmdevice.h"
#include "kelmupdate.h"
#include "layoutsums.h"
#include "logmemory.h"
#include "prompt.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTimer>
#include <QtEndian>

#include <memory>

namespace {

constexpr quint32 kLogBase = CardLayouts::kLogMemoryAddress;
constexpr quint64 kLogSize = CardLayouts::kLogMemoryBytes;
constexpr quint32 kTableOffset = 0x2000u;
constexpr quint32 kTableLimit = 0x8000u;
constexpr quint32 kRegionOffset = 0xE000u;
constexpr quint32 kRegionLimit = 0x372000u;
constexpr int kHeaderBytes = 128;
constexpr int kSlack = 64;
constexpr unsigned kUserRecordBytes = 256;
const char* const kBackupPrefix = "Kelm5Memory_";

quint32 word(const QByteArray& bytes, int index)
{
    return qFromLittleEndian<quint32>(bytes.constData() + 4 * index);
}

bool isKelm5(const KelmDevice* device)
{
    return device && device->deviceType >= 7 && device->deviceType <= 23;
}

// The loader (state 2) and the loader-update application (state 3) both read and write the flash.
bool inLoader(const KelmDevice* device)
{
    return device->runState == KelmDevice::RunStateLoader ||
           device->runState == KelmDevice::RunStateLoaderUpdate;
}

// A region of the header lies inside the log memory (in 64-bit arithmetic, so that no sum wraps).
bool regionInside(const QByteArray& header, int offsetWord)
{
    return quint64(word(header, offsetWord)) + quint64(word(header, offsetWord + 1)) <= kLogSize;
}

// The header's CRC and the fixed places the rewrite and the restore write to.
bool headerNamesFixedPlaces(const QByteArray& header)
{
    return header.size() == kHeaderBytes &&
           word(header, 0) == CardLayouts::crc32OfWords(header.constData() + 4, 31) &&
           word(header, 4) == kTableOffset && word(header, 5) <= kTableLimit &&
           word(header, 8) == kRegionOffset && word(header, 9) <= kRegionLimit;
}

void copyInto(QByteArray& target, quint32 offset, const QByteArray& bytes)
{
    if (quint64(offset) + quint64(bytes.size()) <= quint64(target.size()))
        target.replace(offset, bytes.size(), bytes);
}

} // namespace

// Reads length bytes at the monitor address into data from byte at, with the primitive of the
// monitor's run state. data must hold at + max(length, 64) bytes: the application's memory reads
// come in 64-byte blocks and at least one.
static bool readLogBytes(VxUtilityMainWindow* w, KelmDevice* d, QByteArray& data, int at, quint32 address,
                         quint32 length, bool progress)
{
    if (length == 0)
        return true;
    if (d->runState == KelmDevice::RunStateApplication) {
        const quint32 count = qMax<quint32>(length, kSlack);
        if (quint64(at) + count > quint64(data.size()))
            return false;
        return d->readMem(w, reinterpret_cast<unsigned char*>(data.data() + at), 2, address, count, progress);
    }
    if (inLoader(d)) {
        if (quint64(at) + length > quint64(data.size()))
            return false;
        QString text = QCoreApplication::translate("KelmDevice", "Reading SPI Device Log Memory...",
                                                   "Mac: Do not translate");
        return d->readFlash(w->ui->updateStatusWidget, reinterpret_cast<ushort*>(data.data() + at), address,
                            length / 2, text);
    }
    return false;
}

bool VxUtilityMainWindow::transferFromKelm5(LogBookBinary& image)
{
    image.rewriteNeeded = false;
    if (kelmGroup.monitors.isEmpty() || !isKelm5(currentDevice))
        return false;
    KelmDevice* d = currentDevice;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** Read SPI Log Memory *****";
    image.spiLogCopy = QByteArray(int(kLogSize), '\xFF');

    // Header.
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "        Read Device Log Info, size = " << kHeaderBytes;
    QByteArray header(kHeaderBytes + kSlack, '\xFF');
    if (!readLogBytes(this, d, header, 0, kLogBase, kHeaderBytes, false))
        return false;
    header.truncate(kHeaderBytes);
    image.deviceLogInfo = header;
    copyInto(image.spiLogCopy, 0, header);
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "        End Read Device Log Info";
    // Every region the header names must lie inside the log memory (an erased header names none).
    if (!regionInside(header, 2) || !regionInside(header, 4) || !regionInside(header, 8)) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Device Log Info names regions outside the log memory";
        return false;
    }

    // Access table.
    const quint32 tableOffset = word(header, 4);
    const quint32 tableLength = word(header, 5);
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "        Read Access Table, size = " << tableLength;
    image.logDataAccessTbl = QByteArray(int(tableLength) + kSlack, '\xFF');
    if (!readLogBytes(this, d, image.logDataAccessTbl, 0, kLogBase + tableOffset, tableLength, true))
        return false;
    image.logDataAccessTbl.truncate(int(tableLength));
    copyInto(image.spiLogCopy, tableOffset, image.logDataAccessTbl);
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "        End Read Access Table";

    // The oldest and the newest workout of the ring.
    const auto [oldestSeq, oldestOffset, newestSeq, newestOffset, newestLength] =
        CardLayouts::accessTableEnds(image.logDataAccessTbl);
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "Access table min max seq # and addresses" << QString::number(oldestSeq, 16)
                 << QString::number(newestSeq, 16) << QString::number(oldestOffset, 16)
                 << QString::number(newestOffset, 16);
    if (oldestOffset == 0)
        return false;

    // Record region: from its start to the end of the newest record, and when the ring has wrapped
    // also from the oldest record to the region's end. A record outside the region reads nothing.
    const quint32 start = word(header, 8);
    const quint32 regionLength = word(header, 9);
    const quint64 regionEnd = quint64(start) + regionLength;
    const quint64 newestEnd = quint64(newestOffset) + newestLength;
    if (newestOffset < start || newestEnd > regionEnd || oldestOffset < start || oldestOffset >= regionEnd) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Access table names records outside the record region";
        return false;
    }
    image.logDataStorage = QByteArray(int(regionLength) + kSlack, '\xFF');
    const quint32 firstPart = quint32(newestEnd - start);
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "        Read Log Data, size = " << firstPart;
    if (!readLogBytes(this, d, image.logDataStorage, 0, kLogBase + start, firstPart, true))
        return false;
    if (newestOffset < oldestOffset && oldestOffset > start) {
        const quint32 secondPart = quint32(regionEnd - oldestOffset);
        if (!readLogBytes(this, d, image.logDataStorage, int(oldestOffset - start), kLogBase + oldestOffset,
                          secondPart, true))
            return false;
    }
    image.logDataStorage.truncate(int(regionLength));
    copyInto(image.spiLogCopy, start, image.logDataStorage);
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "        End Read Log Data";

    // Stroke information, user-dynamic and favourites areas: the first failure skips the rest.
    bool ok = true;
    const quint32 strokeOffset = word(header, 2);
    const quint32 strokeLength = word(header, 3);
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "        Read Log Stroke Info, size = " << strokeLength;
    image.logStrokeInfo = QByteArray(int(strokeLength) + kSlack, '\xFF');
    ok = readLogBytes(this, d, image.logStrokeInfo, 0, kLogBase + strokeOffset, strokeLength, false);
    image.logStrokeInfo.truncate(int(strokeLength));
    if (ok) {
        copyInto(image.spiLogCopy, strokeOffset, image.logStrokeInfo);
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "        End Read Log Stroke Info";
        image.userDynamic = QByteArray(int(d->userDynamicArea.size) + kSlack, '\xFF');
        ok = readLogBytes(this, d, image.userDynamic, 0, d->userDynamicArea.address, d->userDynamicArea.size,
                          false);
        image.userDynamic.truncate(int(d->userDynamicArea.size));
        if (ok)
            getMostRecentLogUserDynamicInfoData(&image.userDynamicOffset);
    }
    if (ok) {
        image.favorites = QByteArray(int(d->favoritesArea.size) + kSlack, '\xFF');
        ok =
            readLogBytes(this, d, image.favorites, 0, d->favoritesArea.address, d->favoritesArea.size, false);
        image.favorites.truncate(int(d->favoritesArea.size));
    }

    // The internal logbook shows as one user, whatever the monitor's user-static area holds.
    QByteArray fixedUser(58, '\0');
    fixedUser[0] = '\x11';
    const QByteArray name("Kelm5 Memory");
    fixedUser.replace(2, name.size(), name);
    image.userStatic = fixedUser;
    image.strokeDataAccessTbl.clear();
    image.strokeDataStorage.clear();
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** END Read SPI Log Data *****";
    return ok;
}

bool VxUtilityMainWindow::getMostRecentLogUserDynamicInfoData(unsigned int* offset)
{
    const unsigned length = currentDevice ? currentDevice->userDynamicArea.size : 0;
    if (length == 0) {
        *offset = 0;
        return false;
    }
    const QByteArray& bytes = usbLogBookImage.userDynamic;
    unsigned previous = 0;
    for (unsigned record = 0; record < length; record += kUserRecordBytes) {
        // A record beyond the bytes read counts as erased.
        const bool erased = quint64(record) + 2 > quint64(bytes.size()) ||
                            qFromLittleEndian<quint16>(bytes.constData() + record) == 0xFFFF;
        if (erased) {
            *offset = previous;
            return record != 0;
        }
        previous = record;
    }
    *offset = previous;
    return false;
}

bool VxUtilityMainWindow::awaitLoader(const char* slot)
{
    KelmDevice* d = currentDevice;
    if (d->attached && inLoader(d)) {
        loaderReentryStartMs = -1;
        return false;
    }
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    const qint64 now = clock.elapsed();
    if (loaderReentryStartMs < 0)
        loaderReentryStartMs = now;
    // A monitor that does not come back as its loader within the mode-switch time is given up on:
    // the operation fails and the window is free again.
    if (now - loaderReentryStartMs >= Durations::get(QStringLiteral("Kelm5 loader re-entry limit"), 90000)) {
        loaderReentryStartMs = -1;
        operationInProgress = false;
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "***** Kelm did not enter loader mode *****";
        statusBar()->showMessage(tr("Unable to put Kelm in loader mode"), 5000);
        return false;
    }
    operationInProgress = true;
    statusBar()->showMessage(tr("Putting Kelm in loader mode.  Please wait...."), 5000);
    // While the monitor is away re-enumerating, the pass only waits for it.
    if (d->attached)
        d->startLoader();
    QTimer::singleShot(Durations::get(QStringLiteral("Kelm5 loader re-entry"), 5000), this, slot);
    return true;
}

// A progress dialog of the loader-mode work, set up as the window's application-modal child.
static std::unique_ptr<QProgressDialog> workDialog(QWidget* window, const QString& label, int steps)
{
    auto dialog =
        std::make_unique<QProgressDialog>(label, QObject::tr("Cancel"), 0, steps, window, Qt::Dialog);
    dialog->hide();
    dialog->setParent(window, Qt::Window | Qt::WindowTitleHint);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->setValue(0);
    Prompt::instance().showProgress(dialog.get());
    return dialog;
}

// Writes bytes at the monitor address as 16-bit words with the flash primitive.
static bool writeLogBytes(KelmDevice* d, QProgressDialog* dialog, QByteArray bytes, quint32 address)
{
    if (bytes.isEmpty())
        return true;
    QString text = QObject::tr("Programming Log Memory...");
    return d->writeFlash(dialog, reinterpret_cast<ushort*>(bytes.data()), address, uint(bytes.size()) / 2,
                         text);
}

void VxUtilityMainWindow::transferToKelm5()
{
    if (kelmGroup.monitors.isEmpty() || !isKelm5(currentDevice)) {
        // Nothing can run: a caller waiting for the rewrite must not wait on.
        operationInProgress = false;
        loaderReentryStartMs = -1;
        return;
    }
    if (awaitLoader(SLOT(transferToKelm5())))
        return;
    KelmDevice* d = currentDevice;
    bool ok = false;
    if (d->attached && inLoader(d)) {
        ok = true;
        // Nothing is erased unless what would be written fits the places it is written to.
        const QByteArray userDynamic = usbLogBookImage.userDynamic.left(int(d->userDynamicArea.size));
        if (!headerNamesFixedPlaces(usbLogBookImage.deviceLogInfo) ||
            usbLogBookImage.logDataAccessTbl.size() > qsizetype(kTableLimit) ||
            usbLogBookImage.logDataStorage.size() > qsizetype(kRegionLimit) ||
            userDynamic.size() != qsizetype(d->userDynamicArea.size)) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "***** Logbook does not fit the log memory: not written *****";
            ok = false;
        }
        std::unique_ptr<QProgressDialog> dialog;
        if (ok) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "***** Erase SPI Log Memory *****";
            QList<unsigned int> units = KelmUpdate::getSectorEraseList(kLogBase + kTableOffset, kTableLimit);
            units += KelmUpdate::getSectorEraseList(kLogBase + kRegionOffset, kRegionLimit);
            units += KelmUpdate::getSectorEraseList(d->userDynamicArea.address, d->userDynamicArea.size);
            dialog = workDialog(this, tr("Erasing Log Memory..."), int(units.size()));
            operationInProgress = true;
            logMemoryErased = true;
            ok = d->eraseFlashSectors(dialog.get(), units);
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << (ok ? "***** END Erasing SPI Log Memory - Success *****"
                                : "***** END Erasing SPI Log Memory - FAIL *****");
        }
        if (ok) {
            dialog->setLabelText(tr("Programming..."));
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "***** Writing SPI Log Data Access Table *****";
            ok = writeLogBytes(d, dialog.get(), usbLogBookImage.logDataAccessTbl, kLogBase + kTableOffset);
            if (!ok) {
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "***** FAILED Write of SPI Log Data Access Table *****";
            }
        }
        if (ok) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "***** Writing SPI Log Data *****";
            ok = writeLogBytes(d, dialog.get(), usbLogBookImage.logDataStorage, kLogBase + kRegionOffset);
            if (!ok) {
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "***** FAILED Write of SPI Log Data *****";
            }
        }
        if (ok) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "***** Writing Binary SPI Rorudur User Data *****";
            ok = writeLogBytes(d, dialog.get(), userDynamic, d->userDynamicArea.address);
            if (!ok) {
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "***** FAILED Write of Binary SPI Rorudur User Data *****";
            }
        }
        if (ok) {
            repairSucceeded = true;
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "***** END Write SPI Log Data *****";
        }
        if (dialog)
            dialog->hide();
        d->startApp();
    }
    operationInProgress = false;
    if (deleteCompletePending) {
        deleteCompletePending = false;
        QTimer::singleShot(Durations::get(QStringLiteral("Completion message"), 1000), this,
                           &VxUtilityMainWindow::deleteCompleteDialog);
    }
    Q_UNUSED(ok);
}

void VxUtilityMainWindow::restoreSPILogFromBackup()
{
    if (kelmGroup.monitors.isEmpty() || !isKelm5(currentDevice)) {
        operationInProgress = false;
        loaderReentryStartMs = -1;
        return;
    }
    if (awaitLoader(SLOT(restoreSPILogFromBackup()))) {
        return;
    }
    KelmDevice* d = currentDevice;
    bool ok = d->attached && inLoader(d);
    const QString prefix = kelm5FolderOpenPath + QStringLiteral("/") + QLatin1String(kBackupPrefix);

    // Every file is read and checked before anything is erased: a missing, unreadable or oversized
    // file leaves the monitor's logbook as it is.
    QByteArray files[4];
    const char* const names[4] = {"DeviceLogInfo.bin", "LogDataAccessTbl.bin", "LogDataStorage.bin",
                                  "UserDynamic.bin"};
    for (int i = 0; ok && i < 4; ++i) {
        QFile file(prefix + QLatin1String(names[i]));
        ok = readLogBookFile(file, files[i]);
    }
    if (ok && (!headerNamesFixedPlaces(files[0]) || files[1].size() > qsizetype(kTableLimit) ||
               files[2].size() > qsizetype(kRegionLimit) ||
               files[3].size() != qsizetype(d->userDynamicArea.size))) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "***** Backup files do not fit the log memory: not restored *****";
        ok = false;
    }
    if (ok) {
        usbLogBookImage.deviceLogInfo = files[0];
        usbLogBookImage.logDataAccessTbl = files[1];
        usbLogBookImage.logDataStorage = files[2];
        usbLogBookImage.userDynamic = files[3];
        ok = clearSPILog();
    }
    if (ok) {
        auto dialog = workDialog(this, tr("Programming..."), 0);
        operationInProgress = true;
        const quint32 addresses[4] = {kLogBase, kLogBase + kTableOffset, kLogBase + kRegionOffset,
                                      d->userDynamicArea.address};
        const char* const logLines[4] = {
            "***** Writing SPI Device Log Info *****", "***** Writing SPI Log Data Access Table *****",
            "***** Writing SPI Log Data *****", "***** Writing SPI Log Data *****"};
        for (int i = 0; ok && i < 4; ++i) {
            QLOG_DEBUG() << ",UI-DEBUG," << logLines[i];
            ok = writeLogBytes(d, dialog.get(), files[i], addresses[i]);
        }
        dialog->hide();
    }
    operationInProgress = false;
    if (d->attached && inLoader(d))
        d->startApp();
    const int delay = Durations::get(QStringLiteral("Completion message"), 1000);
    if (ok)
        QTimer::singleShot(delay, this, &VxUtilityMainWindow::restoreSPILogSuccessDialog);
    else
        QTimer::singleShot(delay, this, &VxUtilityMainWindow::restoreSPILogFailDialog);
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}

bool VxUtilityMainWindow::clearSPILog()
{
    if (!isKelm5(currentDevice) || !inLoader(currentDevice))
        return true;
    KelmDevice* d = currentDevice;
    QList<unsigned int> units = KelmUpdate::getSectorEraseList(kLogBase, quint32(kLogSize));
    units += KelmUpdate::getSectorEraseList(d->userDynamicArea.address, d->userDynamicArea.size);
    auto dialog = workDialog(this, tr("Erasing Log Memory..."), int(units.size()));
    const bool ok = d->eraseFlashSectors(dialog.get(), units);
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << (ok ? "***** END Erasing SPI Log Memory - Success *****"
                        : "***** END Erasing SPI Log Memory - FAIL *****");
    dialog->hide();
    return ok;
}

void VxUtilityMainWindow::restoreSPILogSuccessDialog()
{
    Prompt::information(this, AppPaths::programTitle(), tr("Done restoring workouts."));
}

void VxUtilityMainWindow::restoreSPILogFailDialog()
{
    Prompt::warning(this, AppPaths::programTitle(), tr("Error restoring workouts."));
}

void VxUtilityMainWindow::deleteCompleteDialog()
{
    Prompt::information(this, AppPaths::programTitle(), tr("Done deleting workouts."));
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}
