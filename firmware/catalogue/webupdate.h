#pragma once

#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>

#include <memory>

class ProgressBar;
class QAuthenticator;
class QFile;
class QIODevice;
class QNetworkAccessManager;
class QStatusBar;
class QTimer;

// Moves whole files between the program and the maker's servers: firmware downloads (each
// announced to the firmware web API), the report of a finished monitor update, and uploads
// of local files. Everything goes over HTTPS with the normal certificate checks.
class WebUpdate : public QObject
{
    Q_OBJECT

public:
    // A firmware archive is small; a larger body is refused.
    static constexpr qint64 MaxDownloadSize = 64ll * 1024 * 1024;

    WebUpdate(QStatusBar* statusBar = nullptr, QNetworkAccessManager* manager = nullptr,
              QObject* parent = nullptr);
    ~WebUpdate() override;

    bool isNetworkBusy() const;
    // Starts one download into folder/<last path segment>. Null when refused (not HTTPS, a
    // folder that is not absolute, or a file name that is not a plain name); the refusal still
    // arrives as downloadReqDone, with a null reply.
    QNetworkReply* downloadFile(const QString& url, const QString& folder, bool showProgress);
    bool uploadFile(const QString& url, QList<QString>& files, bool showProgress, QList<QString>& remoteNames,
                    bool diagnosticsAccount);
    QNetworkReply* sendFirmwareUpdateInfo(const QString& file, const QString& serial);

    QNetworkAccessManager* manager() const { return networkManager; }
    ProgressBar* progress() const { return progressBar; }
    // A file name a server may choose for a file in our folders: no separators, no "..".
    static bool isPlainFileName(const QString& name);

signals:
    void uploadReqDone(QNetworkReply* reply, bool ok, QString error);
    void downloadReqDone(QNetworkReply* reply, bool ok, QString error);
    void networkOperationsDone();

public slots:
    void cancelDownload();
    void sslErrors(const QList<QSslError>& errors);

private slots:
    void updateDataTransferProgress(qlonglong done, qlonglong total);
    void replyFinished(QNetworkReply* reply);
    void updateDataReadProgress(qlonglong bytesRead, qlonglong totalBytes);
    void reqDone();
    void requestError(QNetworkReply::NetworkError code);
    void networkTimeout();
    void onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    void uploadError(QNetworkReply::NetworkError code);

private:
    bool saveToDisk(const QString& path, QIODevice* device, QString* error);
    void refuseDownload(const QString& why);
    void checkSize(QNetworkReply* reply, qint64 received, qint64 total);

    QMap<QNetworkReply*, QString> downloadTable;
    QNetworkAccessManager* networkManager = nullptr;
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
    QTimer* requestTimer = nullptr;
    QMap<QNetworkReply*, QFile*> uploadTable;
    QMap<QNetworkReply*, QString> uploadPathTable;
    ProgressBar* progressBar = nullptr;
    QPointer<QStatusBar> statusBar;
    QNetworkReply* reportReply = nullptr;
    QMap<QNetworkReply*, QString> m_refusal; // downloads stopped by us, with the reason
};
