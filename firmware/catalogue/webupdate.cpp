/*
 * Runs the firmware downloads, the diagnostic uploads and the report of a completed update over
 * one network manager, keeping track of each request by its reply. A download is refused before
 * anything is sent unless the address is HTTPS, the file name is plain and the folder is absolute.
 * While it runs, its size is capped, and it is written to disk only when its reply finishes
 * without error. Every finished reply comes to replyFinished, which sorts it by the table that
 * holds it, reports the result through downloadReqDone or uploadReqDone, deletes the reply later
 * and emits networkOperationsDone once both tables are empty. When a download is aborted, the
 * reason stored for it in m_refusal replaces the network error text in its report.
 */
#include "webupdate.h"

#include "firmwareaccounts.h"
#include "firmwarelog.h"
#include "progressbar.h"

#include <QAuthenticator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>

namespace {
// Gives the enum key name of a network error for the log, such as "TimeoutError".
QString errorName(QNetworkReply::NetworkError code)
{
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code));
}
} // namespace

// Uses the given manager, or makes one owned by this object. The progress bar exists only when
// there is a status bar.
WebUpdate::WebUpdate(QStatusBar* bar, QNetworkAccessManager* manager, QObject* parent)
    : QObject(parent), networkManager(manager ? manager : new QNetworkAccessManager(this)), statusBar(bar)
{
    // Every reply of the manager reaches replyFinished, including ones started elsewhere on a
    // shared manager; replies that are in none of the tables count as Other.
    connect(networkManager, &QNetworkAccessManager::finished, this, &WebUpdate::replyFinished);
    connect(networkManager, &QNetworkAccessManager::authenticationRequired, this,
            &WebUpdate::onAuthenticationRequired);
    if (bar) {
        progressBar = new ProgressBar(bar);
        connect(progressBar, &ProgressBar::cancel, this, &WebUpdate::cancelDownload);
    }
}

WebUpdate::~WebUpdate()
{
    // Upload files belong to their replies and go with them.
    delete progressBar;
}

// The report post is not counted; only entries in the download and upload tables make the object
// busy.
bool WebUpdate::isNetworkBusy() const
{
    return !downloadTable.isEmpty() || !uploadTable.isEmpty();
}

// Accepts 1 to 255 letters, digits and the characters '_', '.' and '-'. The name may not start
// with '.' or '-' and may not contain "..". For example, "fw_32.015.7z" passes, while ".hidden",
// "a/b" and "a..b" fail.
bool WebUpdate::isPlainFileName(const QString& name)
{
    static const QRegularExpression plain("^[A-Za-z0-9_][A-Za-z0-9_.\\-]*$");
    return name.size() <= 255 && plain.match(name).hasMatch() && !name.contains("..");
}

// The signal carries a null reply, since no request was sent.
void WebUpdate::refuseDownload(const QString& why)
{
    FW_DEBUG() << "Download failed:" << why;
    // Reported after the caller got its answer, like any other finished download.
    QTimer::singleShot(0, this, [this, why] { emit downloadReqDone(nullptr, false, why); });
}

QNetworkReply* WebUpdate::downloadFile(const QString& url, const QString& folder, bool showProgress)
{
    const QUrl u(url, QUrl::TolerantMode);
    FW_DEBUG() << FirmwareAccounts::loggable(u);
    // Firmware is run by the monitor: it comes only over a checked TLS connection.
    if (u.scheme() != "https") {
        refuseDownload(tr("Firmware is downloaded over HTTPS only: %1").arg(FirmwareAccounts::loggable(u)));
        return nullptr;
    }
    // The name is the last segment as sent, decoded: a segment such as "..%2F..%2Fevil.7z" names
    // "../../evil.7z", which no folder may take (decoding the whole path first would hide it).
    const QString fileName =
        QUrl::fromPercentEncoding(u.path(QUrl::FullyEncoded).section(QLatin1Char('/'), -1).toUtf8());
    // A relative folder would be resolved against the working directory, so only absolute folders
    // are accepted.
    if (!QDir::isAbsolutePath(folder)) {
        refuseDownload(tr("The folder \"%1\" is not an absolute path").arg(folder));
        return nullptr;
    }
    if (!isPlainFileName(fileName)) {
        refuseDownload(tr("The file name \"%1\" is not a plain file name").arg(fileName));
        return nullptr;
    }
    // The announcement: its answer is not awaited and not recorded. It is made ready first, since
    // the first look at the password may wait for the keyring while events run.
    const QString base = FirmwareAccounts::apiBaseUrl();
    // The file name is percent-encoded again so that it stays a single path segment of the
    // announcement address; for example, "a b.7z" becomes "a%20b.7z".
    QNetworkRequest announce(QUrl(base + FirmwareAccounts::DownloadAnnouncementPath +
                                      QString::fromLatin1(QUrl::toPercentEncoding(fileName)),
                                  QUrl::TolerantMode));
    // Redirects are followed only to the same scheme, host and port, so the credentials added next
    // stay with that server.
    announce.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::SameOriginRedirectPolicy);
    FirmwareAccounts::authorize(announce, QUrl(base), FirmwareAccounts::apiUsername(),
                                FirmwareAccounts::apiPassword());
    QNetworkRequest req(u);
    // A redirect to another origin is not followed, so the download fails.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply = networkManager->get(req);
    connect(reply, &QNetworkReply::downloadProgress, this, &WebUpdate::updateDataTransferProgress);
    // Both progress signals feed the size check, so a server that sends no length is still stopped
    // once the received bytes pass the cap.
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 received, qint64 total) { checkSize(reply, received, total); });
    // The announced length is checked as soon as the headers arrive.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            checkSize(reply, 0, length.toLongLong());
    });
    // Certificate problems are not ignored; sslErrors records them as the reason the download
    // failed.
    connect(reply, &QNetworkReply::sslErrors, this, &WebUpdate::sslErrors);
    // checkSize, sslErrors, cancelDownload and replyFinished act only on replies in this table.
    // The target is the folder and the name joined with '/', so "/home/u/fw" and "a.7z" give
    // "/home/u/fw/a.7z".
    downloadTable.insert(reply, folder + "/" + fileName);

    // The bar runs from 0 to 100 until the first progress report sets the real range.
    if (progressBar && showProgress) {
        if (statusBar)
            statusBar->clearMessage();
        progressBar->show(0, 100, tr("Firmware Download Progress "));
        progressBar->setToolTip(tr("<html><body>Downloading new firmware files for your Kelm.<br>When done, "
                                   "plug in your Kelm to apply any new firmware.</body></html>"));
    }
    FW_DEBUG() << "Started downloading" << fileName;

    FW_DEBUG() << FirmwareAccounts::loggable(announce.url());
    // The reply to this request is not tracked, so when it finishes, replyFinished treats it as
    // Other.
    networkManager->sendCustomRequest(announce, "POST");
    return reply;
}

// Aborts a download once either the bytes received so far or the announced total pass
// MaxDownloadSize. The reason is stored first, so that replyFinished reports it instead of the
// abort's own error. Replies that are not in downloadTable, or that already have a reason, are
// skipped, so the first reason stays.
void WebUpdate::checkSize(QNetworkReply* reply, qint64 received, qint64 total)
{
    if (!downloadTable.contains(reply) || m_refusal.contains(reply))
        return;
    if (received > MaxDownloadSize || total > MaxDownloadSize) {
        m_refusal.insert(reply, tr("The download is larger than %1 bytes").arg(MaxDownloadSize));
        reply->abort();
    }
}

// Checks that every file exists before any is sent. Then, for each file, it opens the file, builds
// the remote name and sends a PUT to the same host. remoteNames[i], when present, is a prefix
// placed directly in front of the file name, so "logs/" and "a.txt" give "logs/a.txt". The method
// returns false at the first failure; the requests already sent by then stay in flight and are
// reported as usual.
bool WebUpdate::uploadFile(const QString& url, QList<QString>& files, bool showProgress,
                           QList<QString>& remoteNames, bool diagnosticsAccount)
{
    QUrl u(url, QUrl::TolerantMode);
    qDebug() << "----------------------------------------------------";
    // The upload folder speaks HTTPS (a PUT per file); files and accounts never go in clear.
    if (u.scheme() != "https") {
        FW_DEBUG() << "Upload refused, not an HTTPS address:" << FirmwareAccounts::loggable(u);
        return false;
    }
    // No credentials travel in the address; the account is added only through
    // FirmwareAccounts::authorize.
    u.setUserInfo(QString());
    if (!files.isEmpty()) {
        for (const QString& path : std::as_const(files)) {
            if (!QFileInfo::exists(path)) {
                FW_DEBUG() << "Can't find file" << path;
                return false;
            }
        }
        for (int i = 0; i < files.size(); ++i) {
            auto* file = new QFile(files.at(i));
            if (!file->open(QIODevice::ReadOnly)) {
                FW_DEBUG() << "***Unable to open file " << files.at(i);
                delete file;
                return false;
            }
            FW_DEBUG() << "***Opened " << files.at(i) << " for upload";
            const QString fileName = QFileInfo(files.at(i)).fileName();
            const QString remote = i < remoteNames.size() ? remoteNames.at(i) + fileName : fileName;
            // A remote name with a ".." segment or a backslash is refused, so the PUT path cannot
            // climb above the root: "x/../y.txt" fails, while "x..y.txt" passes.
            const bool escapes = remote.split('/').contains("..") || remote.contains('\\');
            if (escapes) {
                FW_DEBUG() << "***Refused remote name " << remote;
                delete file;
                return false;
            }
            QUrl target = u;
            // The path is given in decoded form, so QUrl encodes characters such as spaces once,
            // and the path always starts at the root.
            target.setPath("/" + remote, QUrl::DecodedMode);
            QNetworkRequest req(target);
            req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::SameOriginRedirectPolicy);
            req.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
            FirmwareAccounts::authorize(req, FirmwareAccounts::uploadBaseUrl(),
                                        FirmwareAccounts::uploadUsername(diagnosticsAccount),
                                        FirmwareAccounts::uploadPassword(diagnosticsAccount));
            QNetworkReply* reply = networkManager->put(req, file);
            file->setParent(reply); // the body lives exactly as long as its request
            FW_DEBUG() << "File put ID = " << reply << " for file " << remote;
            connect(reply, &QNetworkReply::uploadProgress, this, &WebUpdate::updateDataTransferProgress);
            connect(reply, &QNetworkReply::finished, this, &WebUpdate::reqDone);
            connect(reply, &QNetworkReply::errorOccurred, this, &WebUpdate::uploadError);
            connect(reply, &QNetworkReply::sslErrors, this, &WebUpdate::sslErrors);
            // uploadTable holds the open body, which replyFinished closes; uploadPathTable holds
            // the local path.
            uploadTable.insert(reply, file);
            uploadPathTable.insert(reply, files.at(i));
        }
    }
    // The bar is not shown here; the tooltip takes effect only if a download has already shown the
    // bar.
    if (progressBar && showProgress) {
        if (statusBar)
            statusBar->clearMessage();
        progressBar->setToolTip(
            tr("<html><body>Uploading diagnostic information to Velmarix.</body></html>"));
    }
    return true;
}

// Posts the file name, the client name and the serial number as JSON to the completed-update
// endpoint. The reply is kept in reportReply so that replyFinished can log the outcome. A second
// call before the first reply finishes replaces it, and the first reply then counts as Other.
QNetworkReply* WebUpdate::sendFirmwareUpdateInfo(const QString& file, const QString& serial)
{
    const QString base = FirmwareAccounts::apiBaseUrl();
    QNetworkRequest req(QUrl(base + FirmwareAccounts::UpdateCompletedPath, QUrl::TolerantMode));
    req.setHeader(QNetworkRequest::ContentTypeHeader, FirmwareAccounts::ContentTypeJSON);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    FirmwareAccounts::authorize(req, QUrl(base), FirmwareAccounts::apiUsername(),
                                FirmwareAccounts::apiPassword());
    const QJsonObject body{
        {"file", file}, {"client", FirmwareAccounts::ClientName}, {"serial_number", serial}};
    reportReply = networkManager->post(req, QJsonDocument(body).toJson(QJsonDocument::Indented));
    FW_INFO() << "Sending firmware update info: id=" << reportReply << " Json: " << body;
    return reportReply;
}

void WebUpdate::replyFinished(QNetworkReply* reply)
{
    enum
    {
        Download,
        Upload,
        Report,
        Other
    } kind = Other;
    // An upload's file is closed, and both of its table entries are dropped, before the error is
    // looked at.
    if (downloadTable.contains(reply)) {
        kind = Download;
    } else if (uploadTable.contains(reply)) {
        kind = Upload;
        uploadTable.take(reply)->close();
        uploadPathTable.remove(reply);
    } else if (reply == reportReply) {
        kind = Report;
    }
    const QString url = FirmwareAccounts::loggable(reply->url());

    if (reply->error() != QNetworkReply::NoError) {
        switch (kind) {
        case Upload:
            FW_DEBUG() << "Upload failed:" << url << reply->errorString();
            emit uploadReqDone(reply, false, reply->errorString());
            break;
        case Download: {
            if (progressBar)
                progressBar->hide();
            // A stored refusal replaces the network text; for example, "Download cancelled" is
            // reported instead of the abort message.
            const QString error = m_refusal.value(reply, reply->errorString());
            m_refusal.remove(reply);
            FW_DEBUG() << "Download failed:" << url << error;
            downloadTable.remove(reply);
            emit downloadReqDone(reply, false, error);
            break;
        }
        case Report:
            FW_DEBUG() << "Post firmware update info failed:" << url << reply->errorString();
            break;
        case Other:
            break;
        }
    } else {
        switch (kind) {
        case Download: {
            if (progressBar)
                progressBar->hide();
            // The body is read only here, once the reply is complete. If the save fails, the
            // download is reported as failed with the save error.
            const QString path = downloadTable.value(reply);
            QString error;
            // A download counts only once its bytes are safely on disk.
            const bool saved = saveToDisk(path, reply, &error);
            if (saved) {
                FW_DEBUG() << "Download succeeded:" << url << " saved to:" << path;
            }
            downloadTable.remove(reply);
            emit downloadReqDone(reply, saved, saved ? reply->errorString() : error);
            break;
        }
        case Upload:
            FW_DEBUG() << "Upload succeeded:" << url;
            emit uploadReqDone(reply, true, reply->errorString());
            break;
        case Report:
            FW_DEBUG() << "Post firmware update info succeeded:" << url;
            break;
        case Other:
            break;
        }
    }
    // reportReply is cleared here, so that a later reply is never compared against a reply that is
    // being deleted.
    if (reply == reportReply)
        reportReply = nullptr;
    reply->deleteLater();
    // Checked after every reply, including a report or an Other reply.
    if (downloadTable.isEmpty() && uploadTable.isEmpty())
        emit networkOperationsDone();
}

// Creates the whole folder chain, then writes all of the device's bytes through QSaveFile, which
// replaces the file only on commit. On any failure it fills *error and returns false, so error
// must point to a string.
bool WebUpdate::saveToDisk(const QString& path, QIODevice* device, QString* error)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        *error = tr("Could not create the folder %1").arg(info.absolutePath());
        FW_DEBUG() << "Could not open file for writing" << path << *error;
        return false;
    }
    // Written whole or not at all: an existing file stays until the new one is complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        FW_DEBUG() << "Could not open file for writing" << path << *error;
        return false;
    }
    const QByteArray bytes = device->readAll();
    // After a short write or a failed commit, the temporary file is discarded and the old file is
    // left as it was.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        FW_DEBUG() << "Could not write file" << path << *error;
        file.cancelWriting();
        return false;
    }
    return true;
}

// Shared by downloads and uploads, so with several transfers the bar shows whichever transfer
// reported last. Below 32768 bytes the bar counts bytes; from there on it counts thousands of
// bytes, clipped to INT_MAX. For example, 5,000,000 bytes show as a range of 0 to 5000. An unknown
// total of -1 takes the byte branch.
void WebUpdate::updateDataTransferProgress(qlonglong done, qlonglong total)
{
    bytesDone = done;
    bytesTotal = total;
    qDebug() << "Timeout Timer STOPPED";
    if (total < 32768) {
        FW_DEBUG() << "Transferred" << done << " of total bytes =" << total;
        if (progressBar) {
            progressBar->setRange(0, int(total));
            progressBar->setValue(int(done));
        }
    } else {
        const qlonglong t = total / 1000;
        const qlonglong d = done / 1000;
        FW_DEBUG() << "Transferred " << d << "K of" << t << "Kbytes";
        if (progressBar) {
            progressBar->setRange(0, int(qMin<qlonglong>(t, INT_MAX)));
            progressBar->setValue(int(qMin<qlonglong>(d, INT_MAX)));
        }
    }
}

// Passes the byte counts directly to the bar, clipped to INT_MAX.
void WebUpdate::updateDataReadProgress(qlonglong bytesRead, qlonglong totalBytes)
{
    bytesDone = bytesRead;
    bytesTotal = totalBytes;
    FW_DEBUG() << "Received" << bytesRead << "of total bytes =" << totalBytes;
    if (progressBar) {
        progressBar->setRange(0, int(qMin<qlonglong>(totalBytes, INT_MAX)));
        progressBar->setValue(int(qMin<qlonglong>(bytesRead, INT_MAX)));
    }
}

// Joins the certificate error texts into one reason. The reason is recorded only for a tracked
// download that has none yet, so an earlier cancel or size refusal keeps its message.
void WebUpdate::sslErrors(const QList<QSslError>& errors)
{
    // Not ignored: the request fails through its normal error path, which names the cause.
    QStringList texts;
    for (const QSslError& e : errors)
        texts << e.errorString();
    const QString reason = tr("the server's certificate was not accepted") + QStringLiteral(" (") +
                           texts.join(QStringLiteral("; ")) + QLatin1Char(')');
    FW_DEBUG() << "sslErrors:" << reason;
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply && downloadTable.contains(reply) && !m_refusal.contains(reply))
        m_refusal.insert(reply, reason);
}

// Only logs the challenge; no credentials are supplied here.
void WebUpdate::onAuthenticationRequired(QNetworkReply*, QAuthenticator*)
{
    FW_DEBUG() << "Authentication required";
}

void WebUpdate::requestError(QNetworkReply::NetworkError code)
{
    FW_DEBUG() << "QNetworkReply Error" << errorName(code);
}

void WebUpdate::uploadError(QNetworkReply::NetworkError code)
{
    FW_DEBUG() << "Upload Error = " << errorName(code);
}

void WebUpdate::reqDone() {}

void WebUpdate::networkTimeout() {}

void WebUpdate::cancelDownload()
{
    if (requestTimer)
        requestTimer->stop();
    // The progress bar's Cancel stops the running downloads; each then ends as a failure
    // and leaves no file.
    const QList<QNetworkReply*> running = downloadTable.keys();
    for (QNetworkReply* reply : running) {
        // A reason that is already stored, such as a size refusal, is kept.
        if (!m_refusal.contains(reply))
            m_refusal.insert(reply, tr("Download cancelled"));
        reply->abort();
    }
}
