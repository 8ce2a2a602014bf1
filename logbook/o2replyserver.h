#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTcpServer>

// The small HTTP server that the service's authorization page redirects the browser to. It
// listens on the loopback address only, and only while an authorization-code sign-in waits
// for its redirect: it stops listening as soon as that redirect has arrived.
class O2ReplyServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit O2ReplyServer(QObject* parent = nullptr);

    // The page the browser shows after the redirect.
    QByteArray replyContent() const { return m_replyContent; }
    void setReplyContent(const QByteArray& value) { m_replyContent = value; }

    // Listens on 127.0.0.1 at port (0: a free port the system chooses); false when it cannot.
    bool listenOnLoopback(quint16 port);

    // The longest request line taken; a longer one closes its connection unanswered.
    static constexpr int kMaxRequestLine = 8192;

signals:
    // The query items of the redirect: "code", or "error" when the user or the service refused.
    void verificationReceived(QMap<QString, QString> parameters);

public slots:
    void onIncomingConnection();
    void onBytesReady();
    // The query items of the request line at the start of data, each name and value trimmed
    // and percent-decoded.
    QMap<QString, QString> parseQueryParams(QByteArray* data);

private:
    QByteArray m_replyContent = QByteArrayLiteral("<HTML></HTML>");
};
