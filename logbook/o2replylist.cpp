#include "o2replylist.h"

#include "durations.h"
#include "o2reply.h"

O2ReplyList::~O2ReplyList()
{
    qDeleteAll(m_replies);
}

int O2ReplyList::timeOutMs()
{
    return Durations::get(QStringLiteral("Online logbook reply"), 60000);
}

void O2ReplyList::add(QNetworkReply* reply)
{
    if (!reply)
        return;
    add(new O2Reply(reply, timeOutMs()));
}

void O2ReplyList::add(O2Reply* watcher)
{
    if (watcher)
        m_replies.append(watcher);
}

void O2ReplyList::remove(QNetworkReply* reply)
{
    O2Reply* watcher = find(reply);
    if (!watcher)
        return;
    watcher->stop();
    m_replies.removeOne(watcher);
    // The watcher's time-out runs only from queued calls, so none of its code is running
    // now. A time-out already passed on to the reply may still arrive there: owners ignore
    // errors of a reply they have finished with.
    delete watcher;
}

O2Reply* O2ReplyList::find(QNetworkReply* reply) const
{
    for (O2Reply* watcher : m_replies) {
        if (watcher->reply == reply)
            return watcher;
    }
    return nullptr;
}
