#include "o2requestor.h"

#include "o2.h"

#include <QTimer>
#include <QtDebug>

namespace {
// One counter for every requestor of the process: ids never repeat within a run.
int g_nextId = 0;
} // namespace

O2Requestor::O2Requestor(QNetworkAccessManager* manager, O2* authenticator, QObject* parent)
    : QObject(parent), m_manager(manager), m_authenticator(authenticator)
{
    qRegisterMetaType<QNetworkReply::NetworkError>("QNetworkReply::NetworkError");
    if (m_authenticator)
        connect(m_authenticator, &O2::refreshFinished, this, &O2Requestor::onRefreshFinished,
                Qt::QueuedConnection);
}

// The manager owns the replies; a request still running when the requestor goes is left to it.
O2Requestor::~O2Requestor() = default;

int O2Requestor::get(const QNetworkRequest& req)
{
    return setup(req, QNetworkAccessManager::GetOperation);
}

int O2Requestor::post(const QNetworkRequest& req, const QByteArray& data)
{
    return setup(req, QNetworkAccessManager::PostOperation, data);
}

int O2Requestor::put(const QNetworkRequest& req, const QByteArray& data)
{
    return setup(req, QNetworkAccessManager::PutOperation, data);
}

int O2Requestor::setup(const QNetworkRequest& req, QNetworkAccessManager::Operation operation,
                       const QByteArray& data)
{
    if (m_status != Idle) {
        qWarning() << "O2Requestor::setup: Another request pending";
        return -1;
    }
    m_request = req;
    // The token must not follow a redirect to another origin.
    m_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                           QNetworkRequest::SameOriginRedirectPolicy);
    m_operation = operation;
    m_id = g_nextId++;
    m_url = req.url();
    m_status = Requesting;
    m_error = QNetworkReply::NoError;
    m_data = data;
    send();
    return m_id;
}

void O2Requestor::send()
{
    // The current token on every attempt, so that the retry after a refresh carries the new one.
    const QString token = m_authenticator ? m_authenticator->token() : QString();
    m_request.setUrl(m_url);
    m_request.setRawHeader("Authorization", "Bearer " + token.toUtf8());

    switch (m_operation) {
    case QNetworkAccessManager::GetOperation:
        m_reply = m_manager->get(m_request);
        break;
    case QNetworkAccessManager::PostOperation:
        m_reply = m_manager->post(m_request, m_data);
        break;
    default:
        m_reply = m_manager->put(m_request, m_data);
        break;
    }
    m_replyEnded = false;
    m_timedReplies.add(m_reply);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &O2Requestor::onRequestError, Qt::QueuedConnection);
    connect(m_reply, &QNetworkReply::finished, this, &O2Requestor::onRequestFinished, Qt::QueuedConnection);
    if (m_operation != QNetworkAccessManager::GetOperation)
        connect(m_reply, &QNetworkReply::uploadProgress, this, &O2Requestor::onUploadProgress);
}

void O2Requestor::onRequestFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (m_status == Idle || reply != m_reply || m_replyEnded || reply->error() != QNetworkReply::NoError)
        return;
    m_replyEnded = true;
    finishSoon();
}

void O2Requestor::onRequestError(QNetworkReply::NetworkError error)
{
    qWarning() << "O2Requestor::onRequestError: Error" << static_cast<int>(error);
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (m_status == Idle || reply != m_reply || m_replyEnded)
        return;
    m_replyEnded = true;
    m_timedReplies.remove(reply);

    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    qWarning() << "O2Requestor::onRequestError: HTTP status" << httpStatus
               << reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // The body may hold personal data: its size is enough for the log.
    qDebug() << "O2Requestor::onRequestError: reply body of" << reply->readAll().size() << "bytes";

    if (m_status == Requesting && httpStatus == 401) {
        if (QMetaObject::invokeMethod(m_authenticator, "refresh"))
            return;
        qCritical() << "O2Requestor::onRequestError: Invoking remote refresh failed";
    }
    // A time-out is reported by the watch alone; the reply itself knows no error then.
    m_error = reply->error() != QNetworkReply::NoError ? reply->error() : error;
    finishSoon();
}

void O2Requestor::onRefreshFinished(QNetworkReply::NetworkError error)
{
    if (m_status != Requesting) {
        qWarning() << "O2Requestor::onRefreshFinished: No pending request";
        return;
    }
    if (error != QNetworkReply::NoError) {
        m_error = error;
        finishSoon();
        return;
    }
    const int id = m_id;
    QTimer::singleShot(100, this, [this, id] {
        if (m_id == id)
            retry();
    });
}

void O2Requestor::retry()
{
    if (m_status != Requesting) {
        qWarning() << "O2Requestor::retry: No pending request";
        return;
    }
    dropReply();
    m_status = ReRequesting;
    send();
}

void O2Requestor::finishSoon()
{
    // Tied to this request: a late timer must never end the request that follows it.
    const int id = m_id;
    QTimer::singleShot(10, this, [this, id] {
        if (m_id == id)
            finish();
    });
}

void O2Requestor::finish()
{
    if (m_status == Idle) {
        qWarning() << "O2Requestor::finish: No pending request";
        return;
    }
    const QByteArray data = m_reply ? m_reply->readAll() : QByteArray();
    m_status = Idle;
    dropReply();
    emit finished(m_id, m_error, data);
}

void O2Requestor::dropReply()
{
    if (!m_reply)
        return;
    m_timedReplies.remove(m_reply);
    disconnect(m_reply, nullptr, this, nullptr);
    // A reply that ran out of time is still open: close it now rather than when it is freed.
    if (m_reply->error() == QNetworkReply::NoError && m_reply->isRunning())
        m_reply->abort();
    m_reply->deleteLater();
    m_reply = nullptr;
}

void O2Requestor::onUploadProgress(qint64 uploaded, qint64 total)
{
    if (m_status == Idle) {
        qWarning() << "O2Requestor::onUploadProgress: No pending request";
        return;
    }
    if (sender() == m_reply)
        emit uploadProgress(m_id, uploaded, total);
}
