// The reply time-out watch on its own, with replies that never end.
#include "durations.h"
#include "o2reply.h"
#include "o2replylist.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

namespace {
// A reply that stays open until the test ends.
class OpenReply : public QNetworkReply
{
public:
    // Opening the device read-only makes the reply look started, and nothing ever finishes it, so
    // only the time-out watch in the list can end it.
    OpenReply() { open(QIODevice::ReadOnly); }
    void abort() override {}

protected:
    // Returning -1 means the reply never delivers data, so it cannot end on its own.
    qint64 readData(char*, qint64) override { return -1; }
};
} // namespace

class TestO2ReplyList : public QObject
{
    Q_OBJECT
private slots:
    // Each test starts with a 50 ms reply time-out, so waits of a few hundred milliseconds are
    // enough to see it fire.
    void init() { Durations::setOverride("Online logbook reply", 50); }
    void cleanup() { Durations::reset(); }

    void timeOutLengthFromDurations();
    void unansweredReplyTimesOutOnce();
    void removedReplyDoesNotTimeOut();
    void firstWatcherOfAReplyIsTheOneTaken();
};

void TestO2ReplyList::timeOutLengthFromDurations()
{
    // Dropping the 50 ms override from init leaves the default, which the comparison pins at 60000
    // ms.
    Durations::reset();
    QCOMPARE(O2ReplyList::timeOutMs(), 60000);
}

void TestO2ReplyList::unansweredReplyTimesOutOnce()
{
    OpenReply reply;
    QSignalSpy errors(&reply, &QNetworkReply::errorOccurred);
    O2ReplyList list;
    list.add(&reply);
    QVERIFY(errors.wait(2000));
    // 150 ms covers three more 50 ms periods, so a watch that fired again would add errors before
    // the count is checked.
    QTest::qWait(150);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0][0].value<QNetworkReply::NetworkError>(), QNetworkReply::TimeoutError);
    // The timed-out reply is still in the list after its error.
    QVERIFY(list.find(&reply));
}

void TestO2ReplyList::removedReplyDoesNotTimeOut()
{
    OpenReply reply;
    QSignalSpy errors(&reply, &QNetworkReply::errorOccurred);
    O2ReplyList list;
    list.add(&reply);
    list.remove(&reply);
    QVERIFY(!list.find(&reply));
    QTest::qWait(200);
    QCOMPARE(errors.size(), 0);
}

void TestO2ReplyList::firstWatcherOfAReplyIsTheOneTaken()
{
    OpenReply reply;
    QSignalSpy errors(&reply, &QNetworkReply::errorOccurred);
    O2ReplyList list;
    auto* first = new O2Reply(&reply, 60000);
    auto* second = new O2Reply(&reply, 100);
    list.add(first);
    list.add(second);
    QCOMPARE(list.find(&reply), first);
    // One remove by reply takes out the first watcher only, so the second becomes the one found.
    list.remove(&reply);
    QCOMPARE(list.find(&reply), second);
    // The 100 ms watcher fires well within the 2000 ms wait; the 60000 ms one was removed.
    QVERIFY(errors.wait(2000)); // the second still watches
    QCOMPARE(errors.size(), 1);
}

QTEST_GUILESS_MAIN(TestO2ReplyList)
#include "tst_o2replylist.moc"
