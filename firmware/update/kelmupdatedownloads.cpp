// The download half of the firmware update object: firmware archives fetched from the download
// site, archives expanded into memory (with retries) or into a folder, user files copied into
// the firmware folder, and diagnostic files sent to the upload folder.
#include "kelmupdate.h"

#include "apppaths.h"
#include "durations.h"
#include "firmwareaccounts.h"
#include "firmwarearchivename.h"
#include "firmwareinfojson.h"
#include "kelmunzip.h"
#include "prompt.h"
#include "webupdate.h"

#include "QsLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#define DL_DEBUG() QLOG_DEBUG() << ",UI-DEBUG,"

namespace {

QString tu(const char* text)
{
    return QCoreApplication::translate("KelmUpdate", text);
}

// The program's own page, named in the last message of a failed expansion.
const char* const ProgramPage = "https://www.velmarix.com/zurevid";

// One expansion at a time; an expansion makes three attempts (the counter starts at 2).
bool expansionBusy = false;
int expansionAttempts = 2;

// Waits, keeping the window alive: events are handled in slices of at most 100 ms.
void waitProcessingEvents(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(int(qMin<qint64>(100, qMax<qint64>(1, deadline.remainingTime()))), &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
}

// The same file: equal paths, or two names of one existing file. Copying a file onto itself
// would empty it.
bool samePath(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath()))
        return true;
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

// A bare file name: something in the firmware folder itself, never beside or above it.
bool isBareName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

// --- Downloads ---------------------------------------------------------------------------------------

void KelmUpdate::startDownload(QString name)
{
    // The name comes from the server: only an archive name of our own pattern becomes a file
    // in the firmware folder (and may later be deleted there).
    if (!FirmwareArchiveName::isArchiveName(name)) {
        DL_DEBUG() << "Refused to download a file that is not a firmware archive:" << name;
        downloadPending = false;
        downloadReply = nullptr;
        const QString error = tu("The server named an invalid firmware archive \"%1\"").arg(name);
        QTimer::singleShot(0, this, [this, error] {
            Prompt::information(mainForm.centralwidget, AppPaths::programTitle(),
                                QCoreApplication::translate("VxUtilityMainWindow", "Download failed: %1.")
                                    .arg(error.toHtmlEscaped()));
            emit downloadFail(error);
        });
        return;
    }
    downloadFileName = name;
    QString base = firmwareBaseUrl.isEmpty() ? FirmwareAccounts::downloadBaseUrl() : firmwareBaseUrl;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // Shown on the status bar's progress, where the user can also cancel it.
    downloadReply = webUpdate->downloadFile(base + QString::fromLatin1(QUrl::toPercentEncoding(name)),
                                            firmwareFolder, true);
    downloadPending = downloadReply != nullptr;
    // A download the client refused ends with a null reply; it is still this download's end.
    downloadRefusalAwaited = downloadReply == nullptr;
}

void KelmUpdate::downloadDone(QNetworkReply* reply, bool ok, QString error)
{
    const auto failed = [this](const QString& why) {
        DL_DEBUG() << "Failed while downloading the archive";
        Prompt::information(mainForm.centralwidget, AppPaths::programTitle(),
                            QCoreApplication::translate("VxUtilityMainWindow", "Download failed: %1.")
                                .arg(why.toHtmlEscaped()));
        emit downloadFail(why);
    };

    if (!reply && downloadRefusalAwaited) {
        downloadRefusalAwaited = false;
        failed(error);
    } else if (utilityCheckPending && reply && reply == utilityReply) {
        utilityCheckPending = false;
        utilityReply = nullptr;
        webCheckDone = true;
        emit qxuVersionDownloadDone(ok);
    } else if (downloadPending && reply && reply == downloadReply) {
        downloadPending = false;
        downloadReply = nullptr;
        if (ok) {
            emit downloadSuccess();
            expandArchive();
        } else {
            failed(error);
        }
    } else if (firmwareCheckPending) {
        firmwareCheckPending = false;
    }
}

// --- Expansion -----------------------------------------------------------------------------------------

void KelmUpdate::expandArchive()
{
    // Downloads are the program's own files.
    expandArchiveFile(true);
}

bool KelmUpdate::expandArchiveFile(bool ownCopy)
{
    const QString path = firmwareFolder + QLatin1Char('/') + downloadFileName;
    if (expansionBusy) {
        qDebug() << "Busy expanding archive. Unable to process" << path;
        return false;
    }
    if (!isBareName(downloadFileName)) {
        DL_DEBUG() << "Refused to expand an archive outside the firmware folder:" << downloadFileName;
        return false;
    }
    expansionBusy = true;
    expandingOwnCopy = ownCopy;
    // The notes file of an archive ("<name>.txt") lies beside it.
    const QString notes =
        firmwareFolder + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral(".txt");

    QString error;
    for (;;) {
        bool expanded = false;
        QFile file(path);
        if (!file.exists()) {
            error = tu("Unable to locate archive file.");
            DL_DEBUG() << "Unable to locate archive file";
        } else {
            if (!file.open(QIODevice::ReadOnly)) {
                error = tu("Error opening archive file.");
                DL_DEBUG() << "Error opening archive file";
            } else {
                const QByteArray head = file.read(16);
                file.close();
                if (head.size() < 16) {
                    error = tu("Invalid Archive file.");
                    DL_DEBUG() << "Invalid archive file";
                } else if (QByteArray(head.constData()).contains("<html>")) {
                    // The site answered with a page instead of the archive.
                    Prompt::critical(mainForm.centralwidget, tu("Firmware Update"),
                                     tu("Archive file not found on web site."));
                    DL_DEBUG() << "Archive file not found on web site";
                } else {
                    unzip->setName(path);
                    if (unzip->unzipToMemory()) {
                        expanded = true;
                    } else {
                        error = tu("Error extracting files from archive.") +
                                tu(" #%1").arg(unsigned(static_cast<unsigned short>(unzip->errorCode())));
                        DL_DEBUG() << "Error extracting files from archive";
                        // A damaged download is fetched again; the user's own file is never removed.
                        if (expandingOwnCopy)
                            QFile::remove(path);
                    }
                }
            }
            QFile::remove(notes);
        }

        if (expanded) {
            expansionBusy = false;
            emit extractArchiveDone();
            expansionAttempts = 2;
            return true;
        }

        DL_DEBUG() << "Error extracting archive. Downloading from cloud again...";
        firmwareCheckDue = true;
        checkForUpdates();
        waitProcessingEvents(Durations::get(QLatin1String(ExpansionRetryWait), ExpansionRetryMs));
        if (expansionAttempts == 0)
            break;
        --expansionAttempts;
    }

    expansionBusy = false;
    error += tu("<br>Cannot update Kelm Monitor.<br>Please check for a new version of the program at<br>") +
             QStringLiteral("<a href=\"%1\">%1</a>").arg(QLatin1String(ProgramPage));
    Prompt::critical(mainForm.centralwidget, tu("Firmware Update"), error);
    expansionAttempts = 2;
    return false;
}

bool KelmUpdate::expandArchive(QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const QString destination = firmwareFolder + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path) || !copyFile(path, destination))
        return false;
    downloadFileName = name;
    // An archive already in the firmware folder is the user's own file, not a copy of ours.
    const bool expanded = expandArchiveFile(!samePath(path, destination));
    qDebug() << "Expanded archive" << path;
    return expanded;
}

bool KelmUpdate::expandArchiveToPath(QString& archive, QString& destination)
{
    if (!QFileInfo::exists(archive) || !copyFile(archive, destination))
        return false;
    KelmUnzip reader(destination);
    return reader.unzipToFile();
}

// --- Copies ------------------------------------------------------------------------------------------------

bool KelmUpdate::copyFile(QString source, QString destination)
{
    if (samePath(source, destination))
        return true;
    const QFileInfo target(destination);
    if (!target.absoluteDir().exists())
        QDir().mkpath(target.absolutePath());

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Written whole or not at all: a short write (a full disk) leaves the old file in place.
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (;;) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError || !in.atEnd()) {
                out.cancelWriting();
                DL_DEBUG() << "Copy failed while reading" << source << in.errorString();
                return false;
            }
            break;
        }
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            DL_DEBUG() << "Copy failed while writing" << destination << out.errorString();
            return false;
        }
    }
    if (!out.commit()) {
        DL_DEBUG() << "Copy failed while saving" << destination << out.errorString();
        return false;
    }
    return true;
}

bool KelmUpdate::saveSRecordFile(QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (!QFileInfo::exists(path) || !copyFile(path, firmwareFolder + QLatin1Char('/') + name))
        return false;
    downloadFileName = name;
    return true;
}

bool KelmUpdate::saveBinaryFile(QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    return copyFile(path, firmwareFolder + QLatin1Char('/') + QFileInfo(path).fileName());
}

// --- Uploads and web replies
// ---------------------------------------------------------------------------------

bool KelmUpdate::startUpload(QList<QString>& files, bool showProgress)
{
    Q_UNUSED(files);
    Q_UNUSED(showProgress);
    return true;
}

bool KelmUpdate::startDiagLogUpload(QList<QString>& files, QList<QString>& remoteNames)
{
    // Every file goes into the diagnostics folder of the upload site, with the caller's prefix.
    QList<QString> remote;
    for (int i = 0; i < files.size(); ++i)
        remote << QStringLiteral("usbdiag/") + (i < remoteNames.size() ? remoteNames.at(i) : QString());
    const QString url =
        FirmwareAccounts::uploadBaseUrl().resolved(QUrl(QStringLiteral("usbdiag"))).toString();
    const bool ok = webUpdate->uploadFile(url, files, true, remote, true);
    if (ok) {
        uploadPending = true;
        files.clear();
        remoteNames.clear();
    }
    return ok;
}

void KelmUpdate::uploadDone(QNetworkReply* uploadId, bool status, QString errorString)
{
    Q_UNUSED(uploadId);
    uploadPending = false;
    if (status) {
        emit uploadComplete(true, QString());
        return;
    }
    Prompt::information(mainForm.centralwidget, AppPaths::programTitle(),
                        QCoreApplication::translate("VxUtilityMainWindow", "Upload failed: %1.")
                            .arg(errorString.toHtmlEscaped()));
    emit uploadComplete(false, errorString);
}

void KelmUpdate::firmwareInfoDone(QNetworkReply* uploadId, bool status, QString errorString)
{
    Q_UNUSED(status);
    Q_UNUSED(errorString);
    if (uploadId == firmwareListReply)
        firmwareListReply = nullptr;
    webCheckDone = true;
    firmwareCheckPending = false;
    emit firmwareInfoCheckDone();
}

void KelmUpdate::utilityInfoDone(QNetworkReply* replyId, bool status, QString errorString)
{
    Q_UNUSED(status);
    Q_UNUSED(errorString);
    // The request is no longer outstanding; the window reads the versions itself.
    if (replyId && replyId == utilityReply) {
        utilityReply = nullptr;
        utilityCheckPending = false;
    }
}

void KelmUpdate::delay(int seconds)
{
    waitProcessingEvents(seconds * 1000);
}
