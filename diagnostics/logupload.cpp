/*
 * Polls an upload folder on a timer and sends each visible regular file to the object store,
 * deleting it only after a HEAD request reports the stored object at the file's byte size.
 * initUpload works out the folder and starts the timer. Each tick runs checkForFileUpload, which
 * guards against re-entry with m_busy, honours the user's upload setting and calls uploadFile for
 * each file. The store client is built from the configured account on first need and then kept.
 */
#include "logupload.h"

#include "apppaths.h"
#include "clock.h"
#include "diagnosticsaccounts.h"
#include "diagnosticslog.h"
#include "durations.h"
#include "s3client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>

LogUpload::LogUpload() : QObject(nullptr) {}

LogUpload::~LogUpload() = default;

QString LogUpload::objectKey(const QString& fileName, const QDate& date)
{
    // The blank-to-underscore replace runs on the whole key, but only the file name can hold
    // blanks; "my log.txt" ends the key as ".../<yyyy-MM-dd>/my_log.txt".
    QString key =
        QStringLiteral("utility/%1/%2/%3/%4")
            .arg(date.toString("yyyy"), date.toString("yyyy-MM"), date.toString("yyyy-MM-dd"), fileName);
    return key.replace(QLatin1Char(' '), QLatin1Char('_'));
}

namespace {
// The program log's folder, by the rule the log itself follows: the setting, else Documents +
// "/Velmarix/VxUtility/Log"; a relative value is taken below the home folder.
QString logFolder()
{
    const QString fallback = AppPaths::documentsFolder() + QStringLiteral("/Velmarix/VxUtility/Log");
    QString folder =
        QSettings("Velmarix", "Zurevid").value(QStringLiteral("Log Files Path"), fallback).toString();
    // A stored empty value is returned as is rather than replaced by the default, so it is mapped
    // to the fallback here.
    if (folder.isEmpty())
        folder = fallback;
    if (QDir::isRelativePath(folder))
        folder = QDir::home().filePath(folder);
    return folder;
}
} // namespace

void LogUpload::initUpload()
{
    m_uploadPath = QDir::toNativeSeparators(QDir::cleanPath(logFolder() + "/Upload"));
    // The timer is made and connected only once, so calling initUpload again does not double the
    // polls; the interval is read again on every call.
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &LogUpload::checkForFileUpload);
    }
    // The interval is looked up under "Diagnostics upload poll", with 5000 ms given as its
    // default.
    m_timer->setInterval(Durations::get(QStringLiteral("Diagnostics upload poll"), 5000));
    m_timer->start();
}

bool LogUpload::ensureClient()
{
    // Once a client exists it is kept, so account changes made later are not picked up by this
    // worker.
    if (m_client)
        return true;
    const S3Client::Account account = DiagnosticsAccounts::storageAccount();
    if (account.accessKeyId.isEmpty() || account.secretAccessKey.isEmpty()) {
        if (!m_reportedNoAccount) {
            DIAG_DEBUG() << "No diagnostics storage account is configured: files wait in" << m_uploadPath;
        }
        // The flag is never reset, so the missing-account message appears once per worker
        // lifetime.
        m_reportedNoAccount = true;
        return false;
    }
    m_client = std::make_unique<S3Client>(account);
    return true;
}

void LogUpload::checkForFileUpload()
{
    // A nested wait for the store lets the timer fire again; one poll at a time.
    if (m_busy)
        return;
    m_busy = true;
    // The user's choice holds: with uploads off, files stay where they are.
    if (DiagnosticsAccounts::uploadDiagnosticFiles()) {
        const QDir folder(m_uploadPath);
        if (folder.exists()) {
            // Return values are ignored; a file that fails stays in the folder and is tried again
            // on the next tick.
            const QStringList names = folder.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
            for (const QString& name : names)
                uploadFile(folder.filePath(name), true);
        }
    }
    m_busy = false;
}

bool LogUpload::uploadFile(QString path, bool deleteAfter)
{
    const QFileInfo info(path);
    // Missing paths, folders and hidden files are refused, matching the hidden-name convention
    // writers use for unfinished files.
    if (!info.exists() || !info.isFile() || info.isHidden())
        return false;
    if (!ensureClient())
        return false;
    // The date in the key is the upload day, not the file's own date.
    const QString key = objectKey(info.fileName(), Clock::now().date());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        DIAG_DEBUG() << "Cannot read file for upload" << path << file.errorString();
        return false;
    }
    const QByteArray content = file.readAll();
    // A short read, or an error during readAll, stops the upload before anything is sent.
    const bool complete = file.error() == QFileDevice::NoError && content.size() == file.size();
    file.close();
    if (!complete) {
        DIAG_DEBUG() << "Cannot read file for upload" << path;
        return false;
    }

    const QString bucket = DiagnosticsAccounts::storageBucket();
    DIAG_DEBUG() << "Uploading file " << info.fileName();
    const S3Client::Reply put = m_client->put(bucket, key, content);
    if (!put.isSuccess()) {
        DIAG_DEBUG() << "S3 put error" << put.anyErrorString();
        return false;
    }
    DIAG_DEBUG() << "Checking object size";
    const S3Client::Reply size = m_client->size(bucket, key);
    if (!size.isSuccess()) {
        DIAG_DEBUG() << "S3 size error:" << size.anyErrorString();
        return false;
    }
    DIAG_DEBUG() << "Successful upload. Object size is:" << size.value();
    // Only an object of the file's own size proves the file arrived whole.
    if (size.value() != content.size()) {
        DIAG_DEBUG() << "Stored object size differs from the file's" << content.size()
                     << "; the file is kept";
        return false;
    }
    // A stored file that cannot be deleted still counts as uploaded, but it stays in the folder
    // and is sent again on the next poll.
    if (deleteAfter && !deleteFile(path)) {
        DIAG_DEBUG() << "Failed to delete file" << path;
    }
    return true;
}

bool LogUpload::deleteFile(QString path)
{
    return path.isEmpty() || QFile::remove(path);
}

bool LogUpload::copyFile(QString source, QString target)
{
    // The same file under two names would be truncated by writing onto itself. When neither file
    // exists, both canonical paths are empty and the copy is refused here.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // copy leaves any earlier target intact.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = in.readAll();
    // commit runs only after a clean read and a complete write; an uncommitted QSaveFile is
    // discarded when it goes out of scope.
    return in.error() == QFileDevice::NoError && out.write(bytes) == bytes.size() && out.commit();
}
