#include "o2replyserver.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <QtDebug>

namespace {
// The request read so far on a connection, kept on the socket until its first line is complete.
const char* const kRequestProperty = "o2ReplyRequest";
} // namespace

O2ReplyServer::O2ReplyServer(QObject* parent) : QTcpServer(parent)
{
    connect(this, &QTcpServer::newConnection, this, &O2ReplyServer::onIncomingConnection);
}

bool O2ReplyServer::listenOnLoopback(quint16 port)
{
    if (isListening())
        close();
    // Never on all interfaces: the redirect carries the authorization code, which only the
    // browser on this computer may hand over.
    return listen(QHostAddress::LocalHost, port);
}

void O2ReplyServer::onIncomingConnection()
{
    while (QTcpSocket* socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, &O2ReplyServer::onBytesReady, Qt::UniqueConnection);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void O2ReplyServer::onBytesReady()
{
    qDebug() << "O2ReplyServer::onBytesReady";
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket)
        return;
    // A connection made while a sign-in waited may still speak after it ended: nobody waits now.
    if (!isListening()) {
        socket->abort();
        return;
    }
    QByteArray request = socket->property(kRequestProperty).toByteArray() + socket->readAll();
    const qsizetype lineEnd = request.indexOf("\r\n");
    if (lineEnd < 0) {
        // The request line may come in pieces; wait for the rest, within bounds.
        if (request.size() > kMaxRequestLine)
            socket->abort();
        else
            socket->setProperty(kRequestProperty, request);
        return;
    }
    if (lineEnd > kMaxRequestLine) {
        socket->abort();
        return;
    }
    socket->setProperty(kRequestProperty, QVariant());

    QByteArray reply("HTTP/1.0 200 OK \r\n"
                     "Content-Type: text/html; charset=\"utf-8\"\r\n");
    reply.append("Content-Length: " + QByteArray::number(m_replyContent.size()) + "\r\n\r\n");
    reply.append(m_replyContent);
    socket->write(reply);

    const QMap<QString, QString> parameters = parseQueryParams(&request);
    socket->disconnectFromHost();
    // Anything else the browser asks for (an icon, a reload without the query) is answered the
    // same way but is not the redirect: the sign-in goes on waiting for that.
    if (!parameters.contains(QStringLiteral("code")) && !parameters.contains(QStringLiteral("error")))
        return;
    close();
    emit verificationReceived(parameters);
}

QMap<QString, QString> O2ReplyServer::parseQueryParams(QByteArray* data)
{
    qDebug() << "O2ReplyServer::parseQueryParams";
    QMap<QString, QString> result;
    if (!data)
        return result;
    const qsizetype lineEnd = data->indexOf("\r\n");
    QString line = QString::fromUtf8(lineEnd < 0 ? *data : data->left(lineEnd));
    line.remove(QStringLiteral("GET "));
    line.remove(QStringLiteral("HTTP/1.1"));
    line.remove(QStringLiteral("\r\n"));
    const QUrl url(QStringLiteral("http://localhost") + line.trimmed());
    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto& [name, value] : items)
        result.insert(name.trimmed(), value.trimmed());
    return result;
}
