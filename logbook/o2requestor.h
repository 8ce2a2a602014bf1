#pragma once

#include "o2replylist.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>

class O2;

// Sends the online logbook's REST requests one at a time with the current access token,
// watches each reply for its time-out, and after an HTTP 401 on the first attempt refreshes
// the token and sends the request once more with the new token. Each accepted request ends
// in exactly one finished() signal.
//
// The token travels only in the Authorization header (never in the URL, where server and
// proxy logs would keep it).
class O2Requestor : public QObject
{
    Q_OBJECT
public:
    O2Requestor(QNetworkAccessManager* manager, O2* authenticator, QObject* parent = nullptr);
    ~O2Requestor() override;

public slots:
    // Each returns the request's id, or -1 when another request is still running.
    int get(const QNetworkRequest& req);
    int post(const QNetworkRequest& req, const QByteArray& data);
    int put(const QNetworkRequest& req, const QByteArray& data);

signals:
    void finished(int id, QNetworkReply::NetworkError error, QByteArray data);
    void uploadProgress(int id, qlonglong bytesSent, qlonglong bytesTotal);

protected slots:
    void onRequestFinished();
    void onRequestError(QNetworkReply::NetworkError error);
    void onRefreshFinished(QNetworkReply::NetworkError error);
    void retry();
    void finish();
    void onUploadProgress(qint64 uploaded, qint64 total);

private:
    enum Status
    {
        Idle = 0,
        Requesting = 1,
        ReRequesting = 2
    };

    int setup(const QNetworkRequest& req, QNetworkAccessManager::Operation operation,
              const QByteArray& data = QByteArray());
    void send();
    void dropReply();
    void finishSoon();

    QNetworkAccessManager* m_manager;
    O2* m_authenticator;
    QNetworkRequest m_request;
    QByteArray m_data;
    QNetworkReply* m_reply = nullptr;
    Status m_status = Idle;
    int m_id = 0;
    QNetworkAccessManager::Operation m_operation = QNetworkAccessManager::GetOperation;
    QUrl m_url;
    O2ReplyList m_timedReplies;
    QNetworkReply::NetworkError m_error = QNetworkReply::NoError;
    // The current attempt's reply has ended (error or time-out): later signals of it are stale.
    bool m_replyEnded = false;
};
