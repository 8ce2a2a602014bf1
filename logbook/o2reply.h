#pragma once

#include <QNetworkReply>
#include <QTimer>

// A single-shot timer that watches one network reply: when it runs out, the reply reports
// QNetworkReply::TimeoutError through its own errorOccurred signal, so that its owner's
// ordinary error handling ends the request. The reply is not aborted here.
class O2Reply : public QTimer
{
    Q_OBJECT
public:
    O2Reply(QNetworkReply* reply, int timeOutMs, QObject* parent = nullptr);

    QNetworkReply* reply;

signals:
    void error(QNetworkReply::NetworkError error);

public slots:
    void onTimeOut();
};
