#pragma once

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>

class QTimer;
class S3Client;

// The worker that sends diagnostic files to the support desk's object store. It lives on a
// thread of its own: every 5 seconds it looks into the upload folder and, while the user allows
// uploads, stores each visible file under utility/<yyyy>/<yyyy-MM>/<yyyy-MM-dd>/<name> and
// deletes the local file once the store reports the object with the file's size. Files that
// could not be sent wait for the next poll. Writers put files into the folder under hidden
// names and rename them when complete, so an unfinished file is never listed.
class LogUpload : public QObject
{
    Q_OBJECT
public:
    LogUpload();
    ~LogUpload() override;

    // Uploads one file; true when the store then reports the object with the file's size (the
    // file is deleted then when deleteAfter).
    bool uploadFile(QString path, bool deleteAfter);
    // True for an empty path, else whether the file could be removed.
    bool deleteFile(QString path);
    // Copies source to target (creating the target's folder); whether both files could be used
    // and every byte was written.
    bool copyFile(QString source, QString target);

    // The object key of a file uploaded on `date`: blanks become "_".
    static QString objectKey(const QString& fileName, const QDate& date);
    QString uploadFolder() const { return m_uploadPath; }

public slots:
    // Run once on the worker's thread when it starts: reads the folder, starts the poll.
    void initUpload();

private slots:
    void checkForFileUpload();

private:
    // Makes the store client from the configured account; false (logged once) when none is.
    bool ensureClient();

    std::unique_ptr<S3Client> m_client;
    QString m_uploadPath;
    QTimer* m_timer = nullptr;
    bool m_busy = false;
    bool m_reportedNoAccount = false;
};
