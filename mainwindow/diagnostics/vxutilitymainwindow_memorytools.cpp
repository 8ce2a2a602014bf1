// The advanced diagnostics page's memory tools: raw copies of a monitor's flash, RAM, binary SPI
// and log memories in the diagnostics folder, the erases of a Kelm5's serial flash and the rewrite
// of its log memory from a 4 MiB image. They report in the log only; the erases and the rewrite
// ask first, since what they remove cannot be brought back.

#include "QsLog.h"
#include "apppaths.h"
#include "kelmdevice.h"
#include "kelmdiaglog.h"
#include "kelmupdate.h"
#include "logmemory.h"
#include "prompt.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QSaveFile>
#include <QStatusBar>
#include <QTimer>

#include <memory>
#include <type_traits>

namespace {

// The log memory's start address and byte length come from CardLayouts; every log read, erase and
// rewrite here is placed relative to LogMemoryAddress and checked against LogMemorySize.
constexpr quint32 LogMemoryAddress = CardLayouts::kLogMemoryAddress;
constexpr quint32 LogMemorySize = CardLayouts::kLogMemoryBytes;
// The RAM dump's chunk size of 64 KiB: a region's length splits into length >> 16 whole chunks and
// a remainder of length & 0xFFFF bytes.
constexpr quint32 RamChunk = 0x10000;

// A text the monitor shows on its display while it is read or written.
QString monitorText(const char* text)
{
    // The text is translated under the "KelmDevice" context with its own disambiguation, so these
    // display strings are kept apart from the window's own texts of the same wording.
    return QCoreApplication::translate("KelmDevice", text, "Mac: Do not translate");
}

// Translates under the window's context, since these free functions have no tr() of their own.
QString windowText(const char* text)
{
    return QCoreApplication::translate("VxUtilityMainWindow", text);
}

// A Kelm5 is recognized only by a deviceType in the inclusive range 7 to 23; a null device never
// counts as one.
bool isKelm5(const KelmDevice* device)
{
    return device && device->deviceType >= 7 && device->deviceType <= 23;
}

// Reads a little-endian 32-bit value; the caller must leave four bytes after offset, which the
// 128-byte log header does for every offset read here (up to 0x24).
quint32 word(const QByteArray& bytes, int offset)
{
    // The bytes go through uchar so that a byte of 0x80 or more is not sign-extended before
    // shifting.
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + offset;
    // Example: bytes 10 00 02 00 give 0x00020010.
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// A region the log memory's header names, checked against the log memory in 64-bit arithmetic so
// that an erased header (all 0xFF) cannot wrap around.
bool regionInLogMemory(quint32 offset, quint32 length)
{
    // Example: offset 0xFFFFFFFF with length 0xFFFFFFFF sums to 0x1FFFFFFFE here, which is
    // refused; in 32 bits it would wrap to 0xFFFFFFFE.
    return quint64(offset) + length <= LogMemorySize;
}

} // namespace

// The diagnostics folder, created when missing.
static QString diagDataFolder()
{
    const QString folder = QDir::cleanPath(AppPaths::dataFolder(QStringLiteral("DiagData")));
    // The result of mkpath is not checked; a folder that could not be made shows up later as a
    // failed file open.
    QDir().mkpath(folder);
    return folder;
}

// Whether getUniqueFileName found a free numbered name; path is then that name.
template <typename Result> static bool foundUniqueName(const Result& result, QString& path)
{
    // getUniqueFileName may return either a bool or a QString; with a bool, path stays as the call
    // left it.
    if constexpr (std::is_same_v<Result, bool>) {
        return result;
    } else {
        // An empty name means no free numbered name was found.
        if (result.isEmpty())
            return false;
        path = result;
        return true;
    }
}

// Writes bytes as the first free numbered file of a base name in the diagnostics folder.
static bool writeDumpFile(VxUtilityMainWindow* window, const QString& folder, const QString& base,
                          const QByteArray& bytes)
{
    // Example: base "KelmFlashMem" starts from <folder>/KelmFlashMem.bin before getUniqueFileName
    // picks a free variant.
    QString path = folder + QStringLiteral("/") + base + QStringLiteral(".bin");
    if (!foundUniqueName(window->getUniqueFileName(path), path)) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "No free file name for" << base;
        return false;
    }
    // QSaveFile writes to a temporary file and only commit() puts it in place, so a failed or
    // short write leaves no partial dump under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Unable to write" << path << file.errorString();
        return false;
    }
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "Wrote" << path << bytes.size() << "bytes";
    return true;
}

// An application-modal progress dialog of the window with its Cancel button, shown.
static std::unique_ptr<QProgressDialog> openProgress(QWidget* window, const QString& label, int maximum)
{
    // The dialog is owned by the returned pointer and is destroyed when the caller's pointer goes
    // out of scope, which also detaches it from the window.
    auto dialog =
        std::make_unique<QProgressDialog>(label, windowText("Cancel"), 0, maximum, window, Qt::Dialog);
    dialog->hide();
    // Reparented as a top-level window with a title bar; setParent hides the widget, which is why
    // it is shown again through Prompt below.
    dialog->setParent(window, Qt::Window | Qt::WindowTitleHint);
    dialog->setWindowModality(Qt::ApplicationModal);
    // A minimum duration of 0 makes the dialog appear at once rather than after the default delay.
    dialog->setMinimumDuration(0);
    dialog->setValue(0);
    Prompt::instance().showProgress(dialog.get());
    return dialog;
}

// --- The loader re-entry ------------------------------------------------------------------------

bool VxUtilityMainWindow::diagMonitorAttached(DiagSlot slot, bool kelm5Only)
{
    // The monitor counts as attached when the group has a monitor and a current device, and, when
    // kelm5Only is set, only when that device is a Kelm5.
    if (!kelmGroup.monitors.isEmpty() && currentDevice && (!kelm5Only || isKelm5(currentDevice)))
        return true;
    // A run that waited for the loader and lost its monitor ends here, so that the window can be
    // closed and a later run is not taken for this one.
    if (diagWaiting(slot)) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "The monitor is gone: the diagnostics operation is abandoned";
        // Clearing the waiting slot and both busy flags releases the window for the next
        // operation.
        diagEndLoaderWait();
        operationInProgress = false;
        diagnosticsInProcess = false;
    }
    return false;
}

bool VxUtilityMainWindow::diagWaiting(DiagSlot slot) const
{
    // The slot signatures are compared by text, not by pointer, since two SLOT() strings of the
    // same signature need not share an address.
    return diagLoaderWaitSlot && qstrcmp(diagLoaderWaitSlot, slot) == 0;
}

bool VxUtilityMainWindow::diagStartRefused(DiagSlot slot)
{
    // A slot waiting for the loader runs again by its timer; any other start while a monitor
    // operation runs would interleave two operations on one monitor.
    if (!operationInProgress)
        return false;
    // The pass the timer makes is the waiting slot's own; the same button pressed again meanwhile is
    // a second request.
    if (diagWaiting(slot) && !qobject_cast<QAbstractButton*>(sender()))
        return false;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "A monitor operation is in progress: the request is not started";
    return true;
}

bool VxUtilityMainWindow::diagLoaderReady(DiagSlot slot)
{
    // Only a start that is not this slot's own waiting pass resets loaderReentryStartMs to -1; the
    // waiting pass keeps the value it had.
    if (!diagWaiting(slot))
        loaderReentryStartMs = -1;
    // While awaitLoader still waits, the slot is remembered so that its next pass is recognized as
    // its own, and the caller stops for now.
    if (awaitLoader(slot)) {
        diagLoaderWaitSlot = slot;
        return false;
    }
    diagEndLoaderWait();
    // Once the wait is over, the run goes on only if the monitor now reports one of the two loader
    // states.
    if (currentDevice->runState == KelmDevice::RunStateLoader ||
        currentDevice->runState == KelmDevice::RunStateLoaderUpdate)
        return true;
    // The monitor never came back as its loader: the run ends as a failure.
    diagRewriteImage.clear();
    operationInProgress = false;
    diagnosticsInProcess = false;
    return false;
}

void VxUtilityMainWindow::diagEndLoaderWait()
{
    diagLoaderWaitSlot = nullptr;
}

// --- Dumps ----------------------------------------------------------------------------------------

void VxUtilityMainWindow::diagReadLogMemory() {}

void VxUtilityMainWindow::diagReadRegisters() {}

void VxUtilityMainWindow::diagReadFlashMemory()
{
    KelmDevice* device = currentDevice;
    // Only a Kelm5 is read; any other device, or a refused start, returns without touching the
    // monitor.
    if (!isKelm5(device) || diagStartRefused(SLOT(diagReadFlashMemory())))
        return;
    struct Part
    {
        const char* base;
        quint32 address;
        quint32 length;
    };
    // The update structure is read as a fixed 128 bytes; every other part takes its length from
    // the device.
    const Part parts[6] = {{"KelmInternalBundle", device->bundleAddress, device->bundleInfoSize},
                           {"KelmUpdateInfo", device->updateStructureAddress, 128},
                           {"KelmFlashMem", device->flashRegion1.address, device->flashRegion1.size},
                           {"KelmScreenFlashMem", device->flashRegion2.address, device->flashRegion2.size},
                           {"KelmFontFlashMem", device->flashRegion3.address, device->flashRegion3.size},
                           {"KelmExtAppFlashMem", device->flashRegion4.address, device->flashRegion4.size}};
    // Each buffer is zero-filled to its part's length before the read.
    QByteArray buffers[6];
    for (int i = 0; i < 6; ++i)
        buffers[i] = QByteArray(qsizetype(parts[i].length), '\0');

    operationInProgress = true;
    bool ok = false;
    if (device->runState == KelmDevice::RunStateLoader ||
        device->runState == KelmDevice::RunStateLoaderUpdate) {
        // The generic loader read of the monitor's own flash, also on a Kelm5, whose own form
        // would read its serial flash.
        auto read = [&](int i, const char* text) {
            QString shown = monitorText(text);
            // readFlash counts 16-bit words, so each length is halved: a 128-byte part is 64
            // words, and an odd length leaves its last byte unread.
            return device->KelmDevice::readFlash(ui->updateStatusWidget,
                                                 reinterpret_cast<ushort*>(buffers[i].data()),
                                                 parts[i].address, parts[i].length / 2, shown);
        };
        // The flash regions are read only after both the bundle and the update structure were
        // read.
        if (read(0, "Reading bundle...") && read(1, "Reading bundle...")) {
            for (int i = 2; i < 6; ++i)
                ok = read(i, "Reading FLASH...");
        }
    } else if (device->runState == KelmDevice::RunStateApplication) {
        auto read = [&](int i, bool progress) {
            // In the application state, readMem takes the byte length and memory kind 2; only the
            // four flash regions show progress.
            return device->readMem(this, reinterpret_cast<uchar*>(buffers[i].data()), 2, parts[i].address,
                                   parts[i].length, progress);
        };
        if (read(0, false) && read(1, false)) {
            for (int i = 2; i < 6; ++i)
                ok = read(i, true);
        }
    }
    // The flag is cleared before the files are written, since writing them no longer touches the
    // monitor.
    operationInProgress = false;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "--> ****Read Bundle from Device****  status =" << (ok ? "true" : "false");
    // A failed read leaves no files at all.
    if (!ok)
        return;
    const QString folder = diagDataFolder();
    // Each part gets its own numbered file; a failed write is logged and the remaining parts are
    // still written.
    for (int i = 0; i < 6; ++i)
        writeDumpFile(this, folder, QLatin1String(parts[i].base), buffers[i]);
}

void VxUtilityMainWindow::diagReadInternalMemory()
{
    KelmDevice* device = currentDevice;
    // Devices with a deviceType from 12 to 20 inclusive are not read, nor is any run with no
    // monitor.
    if (kelmGroup.monitors.isEmpty() || !device || (device->deviceType >= 12 && device->deviceType <= 20) ||
        diagStartRefused(SLOT(diagReadInternalMemory())))
        return;
    const QString folder = diagDataFolder();
    const KelmMemoryArea regions[4] = {device->diagRegion1, device->diagRegion2, device->diagRegion3,
                                       device->diagRegion4};
    // A Kelm5 gets one file per region for all four regions; any other device gets one file
    // holding regions 0 and 1.
    const bool fourRegions = isKelm5(device);
    bool ok = true;
    // The buffer is a full chunk plus 64 spare bytes; no single read into it is longer than
    // RamChunk.
    QByteArray chunk(RamChunk + 64, '\0');

    // Reads one region in 64 KiB chunks, each appended to the file at once, so that the buffer
    // never holds more than one chunk whatever the region's length.
    auto dumpRegion = [&](const KelmMemoryArea& region, QSaveFile& file) {
        quint32 address = region.address;
        // Example: a region of 0x2A000 bytes is read as two 64 KiB chunks and then a remainder of
        // 0xA000 bytes.
        for (quint32 i = 0; i < (region.size >> 16); ++i) {
            if (!device->readMem(this, reinterpret_cast<uchar*>(chunk.data()), device->ramMemoryKind, address,
                                 RamChunk, true) ||
                file.write(chunk.constData(), RamChunk) != RamChunk) {
                ok = false;
                return;
            }
            address += RamChunk;
        }
        const quint32 rest = region.size & 0xFFFF;
        // ok is shared across the regions, so on a Kelm5 a failure in one region also skips the
        // remainder of every later region; on other devices the remainder is always tried.
        if (rest && (ok || !fourRegions)) {
            if (!device->readMem(this, reinterpret_cast<uchar*>(chunk.data()), device->ramMemoryKind, address,
                                 rest, true) ||
                file.write(chunk.constData(), rest) != rest)
                ok = false;
        }
    };

    operationInProgress = true;
    if (fourRegions) {
        for (int r = 0; r < 4; ++r) {
            // The four files are named from KelmInternalMemType0-.bin up to
            // KelmInternalMemType3-.bin before numbering.
            QString path = folder + QStringLiteral("/KelmInternalMemType%1-.bin").arg(r);
            const bool named = foundUniqueName(getUniqueFileName(path), path);
            QSaveFile file(path);
            if (!named || !file.open(QIODevice::WriteOnly)) {
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "Unable to open a file for RAM region" << r;
                // A region without a file is skipped; the other regions are still dumped.
                continue;
            }
            dumpRegion(regions[r], file);
            // What was read stays: the file holds the region as far as it was read.
            file.commit();
        }
    } else {
        QString path = folder + QStringLiteral("/KelmInternalMem.bin");
        const bool named = foundUniqueName(getUniqueFileName(path), path);
        QSaveFile file(path);
        if (named && file.open(QIODevice::WriteOnly)) {
            dumpRegion(regions[0], file);
            if (regions[1].size) {
                QByteArray second(qsizetype(regions[1].size) + 64, '\0');
                // The second region is read whole in one buffer with memory kind 6; a failed read
                // leaves only the first region in the file and does not change ok.
                if (device->readMem(this, reinterpret_cast<uchar*>(second.data()), 6, regions[1].address,
                                    regions[1].size, true))
                    file.write(second.constData(), regions[1].size);
            }
            file.commit();
        }
    }
    operationInProgress = false;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** END Read Internal RAM *****" << (ok ? "true" : "false");
}

void VxUtilityMainWindow::diagReadSPIBinaryAllMemory()
{
    // The slot's signature text identifies this function to the loader re-entry helpers.
    const DiagSlot self = SLOT(diagReadSPIBinaryAllMemory());
    // The order matters: attachment is checked first, then a concurrent operation, and only then
    // may the monitor be sent to its loader.
    if (!diagMonitorAttached(self, true) || diagStartRefused(self) || !diagLoaderReady(self))
        return;
    KelmDevice* device = currentDevice;
    // The buffer spans the whole binary area, prefilled with 0xFF.
    QByteArray buffer(qsizetype(device->spiSize), '\xFF');
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** Read SPI Binary Memory *****";
    operationInProgress = true;
    // The progress maximum is in words, matching the word count handed to readFlash.
    auto dialog = openProgress(this, tr("Reading SPI Binary Data..."), int(device->spiSize / 2));
    QString shown = monitorText("Reading SPI Binary Data...");
    if (device->readFlash(dialog.get(), reinterpret_cast<ushort*>(buffer.data()), device->spiBase,
                          device->spiSize / 2, shown)) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "***** Saving SPI Binary Data to File *****";
        writeDumpFile(this, diagDataFolder(), QStringLiteral("KelmSPIBinaryMem"), buffer);
    }
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** END Read SPI Binary Data to File *****";
    dialog->hide();
    operationInProgress = false;
    // The monitor is restarted into its application whether the read succeeded or not.
    device->startApp();
}

void VxUtilityMainWindow::diagReadSPILogMemory()
{
    KelmDevice* device = currentDevice;
    if (kelmGroup.monitors.isEmpty() || !isKelm5(device) || diagStartRefused(SLOT(diagReadSPILogMemory())))
        return;
    operationInProgress = true;
    // Every log read uses memory kind 2 at an offset from the log memory's start.
    auto read = [&](QByteArray& into, quint32 offset, quint32 length) {
        return device->readMem(this, reinterpret_cast<uchar*>(into.data()), 2, LogMemoryAddress + offset,
                               length, true);
    };
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** Read SPI Log Memory *****";
    // The lambda is run at once so that each early return still reaches the flag reset and the
    // closing log line.
    [&] {
        // 192 bytes are allocated but only 128 are read, and the buffer is cut to those 128 before
        // it is saved.
        QByteArray header(192, '\xFF');
        if (!read(header, 0, 128))
            return;
        header.truncate(128);
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "***** Saving SPI Device Log Header Data to File *****";
        const QString folder = diagDataFolder();
        if (!writeDumpFile(this, folder, QStringLiteral("KelmSPIMemDeviceLogInfo"), header))
            return;

        // The header gives the access table and the record region as offset and length pairs
        // relative to the log memory, at 0x10, 0x14, 0x20 and 0x24.
        const quint32 tableOffset = word(header, 0x10);
        const quint32 tableLength = word(header, 0x14);
        const quint32 regionOffset = word(header, 0x20);
        const quint32 regionLength = word(header, 0x24);
        if (!regionInLogMemory(tableOffset, tableLength) || !regionInLogMemory(regionOffset, regionLength)) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "The log header names regions outside the log memory";
            return;
        }
        // The table buffer has 64 spare bytes beyond the read and is cut to the table's length
        // before it is saved.
        QByteArray table(qsizetype(tableLength) + 64, '\xFF');
        if (!read(table, tableOffset, tableLength))
            return;
        table.truncate(tableLength);
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "***** Saving SPI Log Data Access Table to File *****";
        writeDumpFile(this, folder, QStringLiteral("KelmSPIMemLogDataAccessTbl"), table);

        // The oldest and newest sequence numbers, their offsets and the newest record's size come
        // from CardLayouts::accessTableEnds.
        const auto [oldestSeq, oldestOffset, newestSeq, newestOffset, newestSize] =
            CardLayouts::accessTableEnds(table);
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Access table min max seq # and addresses" << QString::number(oldestSeq, 16)
                     << QString::number(newestSeq, 16) << QString::number(oldestOffset, 16)
                     << QString::number(newestOffset, 16);

        // The records buffer maps the whole record region, index 0 being regionOffset; parts that
        // are not read stay 0xFF.
        QByteArray records(qsizetype(regionLength), '\xFF');
        // A zero oldest offset, or a newest offset before the region, leaves nothing to copy and
        // no records file is written.
        if (oldestOffset == 0 || newestOffset < regionOffset)
            return;
        // Every part read must lie inside the record region, so that it lands inside the buffer.
        const quint64 regionEnd = quint64(regionOffset) + regionLength;
        // firstEnd is the end of the newest record.
        const quint64 firstEnd = quint64(newestOffset) + newestSize;
        if (firstEnd > regionEnd || oldestOffset > regionEnd) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "An access table entry names a record outside the record region";
            return;
        }
        // Reads from the region's start up to the end of the newest record; example: regionOffset
        // 0x1000, newestOffset 0x3000 and newestSize 0x200 read 0x2200 bytes into
        // records[0..0x2200).
        if (firstEnd > regionOffset && !read(records, regionOffset, quint32(firstEnd - regionOffset)))
            return;
        // A newest offset below the oldest means the records wrapped; the span from the oldest
        // record to the region's end is then read separately.
        if (newestOffset < oldestOffset) {
            if (oldestOffset <= regionOffset)
                return;
            QByteArray wrapped(qsizetype(regionEnd - oldestOffset) + 64, '\xFF');
            if (regionEnd > oldestOffset && !read(wrapped, oldestOffset, quint32(regionEnd - oldestOffset)))
                return;
            // Continuing the example with oldestOffset 0x8000 and regionLength 0x10000: regionEnd
            // is 0x11000, so 0x9000 bytes land at index 0x7000.
            records.replace(qsizetype(oldestOffset - regionOffset), qsizetype(regionEnd - oldestOffset),
                            wrapped.left(qsizetype(regionEnd - oldestOffset)));
        }
        // The bytes between the newest record's end and the oldest record stay 0xFF in the saved
        // file.
        writeDumpFile(this, folder, QStringLiteral("KelmSPIMemLogData"), records);
    }();
    operationInProgress = false;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** END Read SPI Log Data to Files *****";
}

// --- Erases and the rewrite ----------------------------------------------------------------------

bool VxUtilityMainWindow::diagEraseSpi(unsigned int start, unsigned int length, const char* firstLine,
                                       const QString& label, const char* successLine, const char* failLine)
{
    QLOG_DEBUG() << ",UI-DEBUG," << firstLine;
    // The dialog's maximum is the number of erase units in the range.
    const QList<unsigned int> units = KelmUpdate::getSectorEraseList(start, length);
    auto dialog = openProgress(this, label, int(units.size()));
    // The flag is left set on return; each caller must clear it after diagEraseSpi.
    operationInProgress = true;
    // An empty unit list counts as a failure, and no erase is sent.
    const bool ok = !units.isEmpty() && currentDevice->eraseFlashSectors(dialog.get(), units);
    QLOG_DEBUG() << ",UI-DEBUG," << (ok ? successLine : failLine);
    dialog->hide();
    return ok;
}

// Asks before an erase; No is the default and Escape answers No.
static bool confirmErase(QWidget* window, const QString& text)
{
    // True only when the user agrees; any other answer is logged as declined.
    if (Prompt::confirmDestructive(window, AppPaths::programTitle(), text))
        return true;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** Erase declined by the user *****";
    return false;
}

void VxUtilityMainWindow::diagClearSPILogAllMemory()
{
    const DiagSlot self = SLOT(diagClearSPILogAllMemory());
    if (!diagMonitorAttached(self, true) || diagStartRefused(self))
        return;
    // The question is asked only on the first pass; the pass after the loader wait relies on the
    // answer already given.
    if (!diagWaiting(self) &&
        !confirmErase(this, tr("Erase the Kelm's log memory? Every workout stored in the monitor and its "
                               "diagnostic log will be lost.")))
        return;
    if (!diagLoaderReady(self))
        return;
    // The erase's result only goes to the log; the monitor is restarted into its application
    // either way.
    diagEraseSpi(LogMemoryAddress, LogMemorySize, "***** Erase SPI Log Memory *****",
                 tr("Erasing Log Memory..."), "***** END Erasing SPI Log Memory - Success *****",
                 "***** END Erasing SPI Log Memory - FAIL *****");
    operationInProgress = false;
    currentDevice->startApp();
}

void VxUtilityMainWindow::on_clearSPIProgramOnlyButton_clicked()
{
    const DiagSlot self = SLOT(on_clearSPIProgramOnlyButton_clicked());
    if (!diagMonitorAttached(self, true) || diagStartRefused(self))
        return;
    if (!diagWaiting(self) &&
        !confirmErase(this, tr("Erase the firmware the Kelm keeps in its serial flash? The monitor needs a "
                               "firmware update afterwards.")))
        return;
    if (!diagLoaderReady(self))
        return;
    KelmDevice* device = currentDevice;
    const quint64 end = quint64(device->spiBundleInfoArea.address) + device->spiBundleInfoArea.size;
    // The length runs from spiBase to the end of the bundle info area, in 64-bit arithmetic;
    // example: spiBase 0x100000 with an area at 0x1F0000 of 0x10000 bytes gives 0x100000. An area
    // ending at or before spiBase gives 0.
    const quint32 length = end > device->spiBase ? quint32(end - device->spiBase) : 0;
    QString units;
    // The units are logged in hex, separated by spaces.
    for (unsigned int unit : KelmUpdate::getSectorEraseList(device->spiBase, length))
        units += QString::number(unit, 16) + QLatin1Char(' ');
    qDebug().noquote() << "SPI program erase units:" << units.trimmed();
    diagEraseSpi(device->spiBase, length, "***** Erase SPI Program Memory *****",
                 tr("Erasing SPI Program Memory..."), "***** END Erasing SPI Program Memory - Success *****",
                 "***** END Erasing SPI Program Memory - FAIL *****");
    operationInProgress = false;
    device->startApp();
}

void VxUtilityMainWindow::diagClearSPIProgramMemory()
{
    const DiagSlot self = SLOT(diagClearSPIProgramMemory());
    if (!diagMonitorAttached(self, true) || diagStartRefused(self))
        return;
    if (!diagWaiting(self) &&
        !confirmErase(this, tr("Erase the whole binary area of the Kelm's serial flash? The monitor needs a "
                               "firmware update afterwards.")))
        return;
    if (!diagLoaderReady(self))
        return;
    KelmDevice* device = currentDevice;
    // The whole binary area from spiBase over spiSize bytes is erased.
    diagEraseSpi(device->spiBase, device->spiSize, "***** Erase ALL SPI Memory *****",
                 tr("Erasing all SPI Memory..."), "***** END Erasing SPI Program Memory - Success *****",
                 "***** END Erasing SPI Program Memory - FAIL *****");
    operationInProgress = false;
    device->startApp();
}

void VxUtilityMainWindow::diagWriteSPILogAllMemory()
{
    const DiagSlot self = SLOT(diagWriteSPILogAllMemory());
    if (!diagMonitorAttached(self, true) || diagStartRefused(self))
        return;
    // The image is chosen and checked only on the first pass; the pass after the loader wait uses
    // diagRewriteImage.
    if (!diagWaiting(self)) {
        // The image is chosen and checked before the monitor is touched. A results workflow that
        // erased the log memory hands its backup over in kelm5RestoreFile; the user then agreed to
        // the restore already.
        QString path = kelm5RestoreFile;
        const bool handedOver = !path.isEmpty();
        // The handed-over name is cleared at once, so that a later run never reuses it, even when
        // this one stops early.
        kelm5RestoreFile.clear();
        if (!handedOver) {
            path = QDir::toNativeSeparators(diagDataFolder());
            QString filter = QStringLiteral("Binary files (*.bin *.bak *.qbk);;");
            QString caption = tr("Choose a binary file to read from");
            if (!browseToFile(path, filter, caption, QFileDialog::ExistingFile)) {
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "***** Canceled browse to BIN file *****";
                return;
            }
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "***** Error opening SPI log file *****";
            return;
        }
        // One byte more than the log memory is read so that a larger file is caught: a file of
        // exactly LogMemorySize bytes passes, while any other size, larger or smaller, is refused.
        const QByteArray image = file.read(qint64(LogMemorySize) + 1);
        if (image.size() != qsizetype(LogMemorySize)) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "***** SPI Log file not the right size *****";
            return;
        }
        // An image whose header does not check would leave the monitor with a log memory it cannot
        // read: it is refused before anything is erased.
        if (!kelmDiagLog::headerCrcMatches(image.left(128))) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "***** SPI Log file header CRC does not match *****";
            return;
        }
        // A handed-over backup skips this question; a file the user picked is confirmed here.
        if (!handedOver &&
            !confirmErase(this, tr("Replace the Kelm's log memory with the chosen image? Every workout "
                                   "stored in the monitor now and its diagnostic log will be lost.")))
            return;
        // The image is kept in a member so that it survives the loader wait between passes.
        diagRewriteImage = image;
    }
    if (!diagLoaderReady(self))
        return;
    // The image is written only if the erase succeeded.
    if (diagEraseSpi(LogMemoryAddress, LogMemorySize, "***** Erase SPI Log Memory *****",
                     tr("Erasing Log Memory..."), "***** END Erasing SPI Log Memory - Success *****",
                     "***** END Erasing SPI Log Memory - FAIL *****")) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "***** Write SPI Log Memory *****";
        // The progress maximum is the image's length in words, as writeFlash counts them.
        auto dialog = openProgress(this, tr("Writing SPI Log Data..."), int(LogMemorySize / 2));
        operationInProgress = true;
        QString shown = monitorText("Writing SPI Log Data...");
        if (currentDevice->writeFlash(dialog.get(), reinterpret_cast<ushort*>(diagRewriteImage.data()),
                                      LogMemoryAddress, LogMemorySize / 2, shown)) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "***** Wrote SPI Log Data *****";
        }
        dialog->hide();
    }
    // Once the loader was reached, every path clears the image and the flag and restarts the
    // monitor into its application, whether the write succeeded or not.
    diagRewriteImage.clear();
    operationInProgress = false;
    currentDevice->startApp();
}
