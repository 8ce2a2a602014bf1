// The log capture ends by itself: a test that fails before stop() must leave the program log and
// Qt's message handler as they were, or the next capture chains onto the dead one.

#include "logcapture.h"

#include <QTest>

namespace {

QStringList probed; // Qt messages that reached the handler installed before any capture
void probe(QtMsgType, const QMessageLogContext&, const QString& text)
{
    probed << text;
}

} // namespace

class TestLogCapture : public QObject
{
    Q_OBJECT

private slots:
    void droppedCaptureRestoresTheLog()
    {
        QsLogging::Logger& logger = QsLogging::Logger::instance();
        logger.setLoggingLevel(QsLogging::WarnLevel);
        const QtMessageHandler before = qInstallMessageHandler(probe);
        {
            auto dropped = LogCapture::start();
            QLOG_DEBUG() << "seen by the first capture";
            QVERIFY(dropped->catchUp());
            // The scope ends as a failed check would end a test: without stop().
        }
        QCOMPARE(logger.loggingLevel(), QsLogging::WarnLevel);
        QVERIFY(!logger.hasDestinationOfType("capture"));
        probed.clear();
        qDebug("after the first capture");
        QCOMPARE(probed, QStringList{"after the first capture"});

        // A second capture sees lines and messages once each, and hands messages on.
        auto second = LogCapture::start();
        QLOG_DEBUG() << "seen by the second capture";
        qDebug("message to the second capture");
        QVERIFY(second->stop());
        QCOMPARE(second->logLines().size(), 1);
        QVERIFY(second->logLines().first().contains("seen by the second capture"));
        QCOMPARE(second->messages(), QStringList{"message to the second capture"});
        QCOMPARE(probed.last(), QString("message to the second capture"));
        qInstallMessageHandler(before);
    }
};

QTEST_GUILESS_MAIN(TestLogCapture)
#include "tst_logcapture.moc"
