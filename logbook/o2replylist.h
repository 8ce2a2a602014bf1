#pragma once

#include <QList>

class O2Reply;
class QNetworkReply;

// The replies that one owner has sent and watches for a time-out. TLS certificate errors
// are never ignored for them.
class O2ReplyList
{
public:
    O2ReplyList() = default;
    virtual ~O2ReplyList();
    O2ReplyList(const O2ReplyList&) = delete;
    O2ReplyList& operator=(const O2ReplyList&) = delete;

    // Watches reply with the reply time-out ("Online logbook reply", 60000 ms).
    void add(QNetworkReply* reply);
    // Appends a watcher made elsewhere; the list owns it from now on.
    void add(O2Reply* watcher);
    // Stops and frees the first watcher of reply, if there is one.
    void remove(QNetworkReply* reply);
    // The first watcher of reply, or null.
    O2Reply* find(QNetworkReply* reply) const;

    static int timeOutMs();

private:
    QList<O2Reply*> m_replies;
};
