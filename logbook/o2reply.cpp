#include "o2reply.h"

O2Reply::O2Reply(QNetworkReply* r, int timeOutMs, QObject* parent) : QTimer(parent), reply(r)
{
    setSingleShot(true);
    // Queued, so the reply's error signal never runs inside the timer's own emission.
    connect(this, &O2Reply::error, reply, &QNetworkReply::errorOccurred, Qt::QueuedConnection);
    connect(this, &QTimer::timeout, this, &O2Reply::onTimeOut, Qt::QueuedConnection);
    start(timeOutMs);
}

void O2Reply::onTimeOut()
{
    emit error(QNetworkReply::TimeoutError);
}
