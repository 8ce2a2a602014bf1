// The diagnostic-log captures of a Kelm5: the whole 4 MiB log memory and the diagnostic area,
// saved in the log folder with a copy in the upload folder, decoded to JSON; in a diagnostics run
// (started by the Diagnose Problems page) also the binary SPI area, the application diagnostics
// file and a notice to the support desk.

#include "QsLog.h"
#include "apppaths.h"
#include "diagnosticsaccounts.h"
#include "emailinfo.h"
#include "kelmdevice.h"
#include "kelmdiaglog.h"
#include "kelmupdate.h"
#include "logbook.h"
#include "logmemory.h"
#include "mailer.h"
#include "prompt.h"
#include "startup.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QProgressDialog>
#include <QSaveFile>
#include <QSettings>

#include <memory>

namespace {

constexpr quint32 LogMemoryAddress = CardLayouts::kLogMemoryAddress;
constexpr qsizetype LogMemorySize = CardLayouts::kLogMemoryBytes;
constexpr qsizetype HeaderBlockSize = 0x1000;

QString monitorText(const char* text)
{
    return QCoreApplication::translate("KelmDevice", text, "Mac: Do not translate");
}

bool isBike(uchar code)
{
    return code == 11 || code == 14 || code == 17 || code == 20 || code == 23;
}

quint32 word(const QByteArray& bytes, int offset)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + offset;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// The region at the header words offsetWord and lengthWord when it lies inside the log memory
// (checked in 64-bit arithmetic, so that an erased header cannot wrap around).
bool logRegion(const QByteArray& header, int offsetWord, int lengthWord, quint32* offset, quint32* length)
{
    *offset = word(header, offsetWord);
    *length = word(header, lengthWord);
    return quint64(*offset) + *length <= quint64(LogMemorySize);
}

std::unique_ptr<QProgressDialog> openProgress(QWidget* window, const QString& label, int maximum)
{
    auto dialog = std::make_unique<QProgressDialog>(
        label, QCoreApplication::translate("VxUtilityMainWindow", "Cancel"), 0, maximum, window, Qt::Dialog);
    dialog->hide();
    dialog->setParent(window, Qt::Window | Qt::WindowTitleHint);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(0);
    dialog->setValue(0);
    Prompt::instance().showProgress(dialog.get());
    return dialog;
}

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "Unable to write" << path << file.errorString();
    return false;
}

// The log folder of the settings, cleaned and created; the upload folder beside it.
QString logFolder()
{
    QSettings settings(QSettings::UserScope, QStringLiteral("Velmarix"), QStringLiteral("Zurevid"));
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(Startup::logFolder(settings)));
    QDir().mkpath(folder);
    return folder;
}

QString uploadFolder()
{
    QSettings settings(QSettings::UserScope, QStringLiteral("Velmarix"), QStringLiteral("Zurevid"));
    return Startup::logFolder(settings) + QStringLiteral("/Upload");
}

} // namespace

// Copies a saved capture into the upload folder. The uploader polls that folder from its own
// thread: the copy is written under a hidden name, which it skips, and renamed when complete.
static bool copyIntoUpload(VxUtilityMainWindow* window, const QString& source, const QString& target)
{
    if (!QFile::exists(source))
        return false;
    const QFileInfo info(target);
    const QString hidden = info.absolutePath() + QStringLiteral("/.") + info.fileName();
    bool ok = window->copyFile(source, hidden);
    if (ok) {
        QFile::remove(target);
        ok = QFile::rename(hidden, target);
    }
    if (!ok) {
        QFile::remove(hidden);
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Unable to copy" << source << "to" << target;
    }
    return ok;
}

// Decodes the diagnostic log and writes its JSON form, with a copy in the upload folder.
static void writeDiagnosticJson(VxUtilityMainWindow* window, QByteArray header, QByteArray table,
                                QByteArray records, const QString& logBin, const QString& uploadBin)
{
    kelmDiagLog log(window);
    log.parse(&header, &table, &records);
    QString json = kelmDiagLog::jsonPathFor(logBin);
    log.saveToJsonFile(json);
    copyIntoUpload(window, json, kelmDiagLog::jsonPathFor(uploadBin));
}

void VxUtilityMainWindow::diagReadSPILogAllMemory()
{
    const DiagSlot self = SLOT(diagReadSPILogAllMemory());
    if (!diagMonitorAttached(self, false))
        return;
    if (currentDevice->deviceType < 7 || currentDevice->deviceType > 23) {
        if (diagnosticsInProcess)
            sendSupportNotice();
        return;
    }
    if (diagStartRefused(self) || !diagLoaderReady(self))
        return;
    KelmDevice* device = currentDevice;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** Read SPI Log Memory *****";
    operationInProgress = true;
    auto p1 = openProgress(this, tr("Reading SPI Log Memory..."), int(LogMemorySize));
    QLOG_DEBUG() << ",UI-INFO,"
                 << "Reading SPI Log Data";
    QByteArray image(LogMemorySize, '\xFF');
    QString shown = monitorText("Reading SPI Log Data...");
    if (device->readFlash(p1.get(), reinterpret_cast<ushort*>(image.data()), LogMemoryAddress,
                          quint32(LogMemorySize / 2), shown)) {
        p1->hide();
        QLOG_DEBUG() << ",UI-DEBUG,***** Saving SPI Log Data to File *****";
        const QString logs = logFolder();
        const QString uploads = uploadFolder();
        const unsigned int rankingId =
            usbLogBookImage.logBook ? usbLogBookImage.logBook->staticInfo[0].rankingID : 0;
        const QString prefix = QStringLiteral("ID%1-").arg(rankingId);
        QString logName = logs + QStringLiteral("/") + prefix + QStringLiteral("KelmSPILogMem");
        QString uploadName = uploads + QStringLiteral("/") + prefix + QStringLiteral("KelmSPILogMem");
        const QString logImage = createUniqueName(logName, QStringLiteral(".bin"));
        const QString uploadImage = createUniqueName(uploadName, QStringLiteral(".bin"));
        const bool saved = writeWhole(logImage, image);
        copyIntoUpload(this, logImage, uploadImage);

        // The bike forms keep their diagnostic log in the regions the header names.
        quint32 tableOffset = 0, tableLength = 0, regionOffset = 0, regionLength = 0;
        if (isBike(device->deviceType) && logRegion(image, 0x18, 0x1C, &tableOffset, &tableLength) &&
            logRegion(image, 0x28, 0x2C, &regionOffset, &regionLength)) {
            writeDiagnosticJson(this, image.left(HeaderBlockSize), image.mid(tableOffset, tableLength),
                                image.mid(regionOffset, regionLength), logImage, uploadImage);
        }

        if (saved && diagnosticsInProcess) {
            auto p2 = openProgress(this, tr("Reading External Binary SPI Data..."), int(device->spiSize));
            QByteArray binary(qsizetype(device->spiSize), '\xFF');
            QString binaryText = monitorText("Reading External Binary SPI Data...");
            device->readFlash(p2.get(), reinterpret_cast<ushort*>(binary.data()), device->spiBase,
                              device->spiSize / 2, binaryText);
            p2->hide();
            QString logBinary = logs + QStringLiteral("/") + prefix + QStringLiteral("KelmSPIBinaryMem");
            QString uploadBinary =
                uploads + QStringLiteral("/") + prefix + QStringLiteral("KelmSPIBinaryMem");
            const QString logBinaryName = createUniqueName(logBinary, QStringLiteral(".bin"));
            const QString uploadBinaryName = createUniqueName(uploadBinary, QStringLiteral(".bin"));
            if (writeWhole(logBinaryName, binary))
                copyIntoUpload(this, logBinaryName, uploadBinaryName);
        }
    }
    p1->hide();
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** END Read SPI Log Data to File *****";
    // The diagnostic area is read while the monitor is still in its loader; that capture starts the
    // monitor's application again.
    diagReadDiagArea();
    operationInProgress = false;
    if (diagnosticsInProcess)
        sendSupportNotice();
}

void VxUtilityMainWindow::diagReadSPILogDiagMemory()
{
    const DiagSlot self = SLOT(diagReadSPILogDiagMemory());
    if (!diagMonitorAttached(self, false))
        return;
    KelmDevice* device = currentDevice;
    if (device->deviceType < 7 || device->deviceType > 23) {
        if (diagnosticsInProcess)
            sendSupportNotice();
        return;
    }
    if (diagStartRefused(self))
        return;
    const bool inLoader = device->runState == KelmDevice::RunStateLoader;
    const bool logKnown =
        device->getCombinedVersion(device->firmwareMajor, device->firmwareMinor) >= device->diagLogMinVersion;
    if (!inLoader && !logKnown && !diagWaiting(self)) {
        // Firmware older than the decoder knows keeps no log it can read.
        if (diagnosticsInProcess)
            sendSupportNotice();
        return;
    }
    if (!diagLoaderReady(self))
        return;
    diagReadDiagArea();
}

void VxUtilityMainWindow::diagReadDiagArea()
{
    KelmDevice* device = currentDevice;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** Read SPI Log Memory *****";
    operationInProgress = true;
    auto p3 = openProgress(this, tr("Reading SPI Log Diag Memory..."), int(LogMemorySize));
    QLOG_DEBUG() << ",UI-INFO,"
                 << "Reading SPI Log Data";
    const QString logs = logFolder();
    const QString uploads = uploadFolder();
    QString logName = logs + QStringLiteral("/KelmSPILogMem");
    QString uploadName = uploads + QStringLiteral("/KelmSPILogMem");
    const QString logBin = createUniqueName(logName, QStringLiteral(".bin"));
    const QString uploadBin = createUniqueName(uploadName, QStringLiteral(".bin"));

    auto read = [&](QByteArray& into, quint32 offset, quint32 length) {
        QString shown = monitorText("Reading SPI Log Diag Data...");
        return device->readFlash(p3.get(), reinterpret_cast<ushort*>(into.data()), LogMemoryAddress + offset,
                                 length / 2, shown);
    };
    QByteArray header(192, '\xFF');
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** Reading Diag Log Device Info *****";
    if (read(header, 0, 128)) {
        quint32 tableOffset = 0, tableLength = 0, regionOffset = 0, regionLength = 0;
        if (!logRegion(header, 0x18, 0x1C, &tableOffset, &tableLength) ||
            !logRegion(header, 0x28, 0x2C, &regionOffset, &regionLength)) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "The log header names regions outside the log memory";
        } else {
            QByteArray table(qsizetype(tableLength) + 64, '\xFF');
            QByteArray records(qsizetype(regionLength) + 64, '\xFF');
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "***** Reading Diag Log Access Table *****";
            if (read(table, tableOffset, tableLength)) {
                QLOG_DEBUG() << ",UI-DEBUG,"
                             << "***** Reading Diag Log Data *****";
                // The decoder gets the table and the region as the header names them, so that a
                // record is bounded by the region and not by the slack of the buffer.
                if (read(records, regionOffset, regionLength))
                    writeDiagnosticJson(this, header, table.left(tableLength), records.left(regionLength),
                                        logBin, uploadBin);
            }
        }
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "***** Saving SPI Log Data to File *****";
    }
    p3->hide();
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** END Read SPI Diag Log Data to File *****";
    operationInProgress = false;
    device->startApp();
}

void VxUtilityMainWindow::on_readSPIDataLog_clicked()
{
    diagReadSPILogDiagMemory();
}

// Files reach the support desk through the upload worker only.
void VxUtilityMainWindow::uploadFinished(bool, QString) {}

// Diagnostic files on a flash drive are not collected from here; the upload worker sends what the
// captures put into the upload folder.
void VxUtilityMainWindow::uploadUSBDiagFiles() {}

void VxUtilityMainWindow::sendSupportNotice()
{
    const QString diagFile = saveAppDiagFile();
    const QString contact = ui->diagnoseProblemsEmailLineEdit->text();
    EmailInfo info;
    info.to = DiagnosticsAccounts::mailToAddress();
    info.from = DiagnosticsAccounts::mailFromAddress();
    info.program = QStringLiteral("Velmarix Zurevid %1").arg(QCoreApplication::applicationVersion());
    info.subject = QStringLiteral("Velmarix Zurevid Diagnostics");
    info.body = tr("Customer contact: %1\n").arg(contact);
    // The desk is told of a file only when it is on its way: with uploads off it waits here.
    if (!diagFile.isEmpty() && uploadDiagnostics)
        info.body += tr("We've uploaded diagnostic file %1\n\n").arg(diagFile);
    info.body += ui->diagnoseProblemsCommentsText->toPlainText();
    info.replyTo = contact;
    // The client lives until its reply has been handled, then goes.
    auto* mailer = new Mailer(this, kelmUpdate ? kelmUpdate->networkAccessManager : nullptr);
    connect(mailer, &Mailer::sendMailDone, mailer, &QObject::deleteLater);
    mailer->sendEmail(&info);
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
    diagnosticsInProcess = false;
}
