#pragma once

// Everything the program writes to its logs while a test runs: the lines handed to the
// program log (through a destination of its own, with the logger admitting debug lines) and
// Qt's own messages. Tests use it to show that no secret reaches either log. Header only; a
// test includes it by its path and links `app`.
//
//     auto capture = LogCapture::start();
//     ... exercise the code ...
//     QVERIFY(capture->stop());   // or catchUp() to go on capturing
//     QCOMPARE(capture->lineWithSecret({"pw"}), QString());
//
// The capture ends by itself when the last pointer to it goes (a test that fails or returns before
// stop() leaves neither the destination, nor the debug threshold, nor the message handler behind).

#include "QsLog.h"
#include "QsLogDest.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QSharedPointer>
#include <QStringList>
#include <QThread>
#include <QUuid>

class LogCapture
{
public:
    // Adds a capturing destination to the logger, lowers its threshold to debug and installs a
    // Qt message handler (which hands every message on to the handler it replaces). One capture
    // at a time.
    static QSharedPointer<LogCapture> start()
    {
        QSharedPointer<LogCapture> capture(new LogCapture);
        // The logger holds only the sink, so that the test's pointer decides when the capture ends.
        capture->m_sink = QSharedPointer<Sink>::create(capture.data());
        QsLogging::Logger& logger = QsLogging::Logger::instance();
        capture->m_previousLevel = logger.loggingLevel();
        logger.setLoggingLevel(QsLogging::DebugLevel);
        active() = capture.data();
        capture->m_previousHandler = qInstallMessageHandler(&LogCapture::captureMessage);
        logger.addDestination(capture->m_sink);
        return capture;
    }

    // Waits until every program-log line made on this thread so far has been written: a marker
    // line goes through the writer after them. False when the writer did not catch up within
    // ten seconds.
    bool catchUp()
    {
        const QString marker = QStringLiteral("log-capture-mark-%1").arg(QUuid::createUuid().toString());
        QLOG_FATAL() << qPrintable(marker);
        QDeadlineTimer deadline(10000);
        bool seen = false;
        while (!(seen = hasLine(marker)) && !deadline.hasExpired())
            QThread::msleep(2);
        QMutexLocker lock(&m_mutex);
        m_logLines.removeIf([&](const QString& line) { return line.contains(marker); });
        return seen;
    }

    // catchUp(), then removes the destination and restores the threshold and the message handler.
    bool stop()
    {
        if (m_stopped)
            return true;
        const bool flushed = catchUp();
        release();
        return flushed;
    }

    // Ends the capture without waiting for the writer: once the sink has left the logger (under
    // the logger's mutex, which every write holds), no line reaches this object any more.
    ~LogCapture() { release(); }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The program-log lines as the log file would hold them.
    QStringList logLines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_logLines;
    }
    // The Qt messages.
    QStringList messages() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }
    QStringList lines() const { return logLines() + messages(); }

    // The first captured line that holds one of the secrets, as given or in the escaped form in
    // which the log quotes a text; empty when there is none.
    QString lineWithSecret(const QStringList& secrets) const
    {
        const QStringList all = lines();
        for (const QString& secret : secrets) {
            if (secret.isEmpty())
                continue;
            for (const QString& form : {secret, quotedForm(secret)}) {
                for (const QString& line : all) {
                    if (line.contains(form))
                        return line;
                }
            }
        }
        return QString();
    }

    // A text as the log writes it inside its quotes (with " and \ and unprintable characters
    // escaped).
    static QString quotedForm(const QString& text)
    {
        QString quoted;
        QDebug(&quoted).nospace() << text;
        return quoted.mid(1, quoted.size() - 2);
    }

private:
    // The logger's destination: hands every line to the capture.
    class Sink : public QsLogging::Destination
    {
    public:
        explicit Sink(LogCapture* capture) : m_capture(capture) {}
        void write(const QString& message, QsLogging::Level) override
        {
            QMutexLocker lock(&m_capture->m_mutex);
            m_capture->m_logLines.append(message);
        }
        bool isValid() override { return true; }
        void close() override {}
        QString type() const override { return QStringLiteral("capture"); }

    private:
        LogCapture* m_capture;
    };

    LogCapture() = default;

    void release()
    {
        if (m_stopped)
            return;
        m_stopped = true;
        QsLogging::Logger& logger = QsLogging::Logger::instance();
        logger.removeDestination(m_sink);
        logger.setLoggingLevel(m_previousLevel);
        if (active() == this) {
            qInstallMessageHandler(m_previousHandler);
            active() = nullptr;
        }
    }

    bool hasLine(const QString& text) const
    {
        QMutexLocker lock(&m_mutex);
        for (const QString& line : m_logLines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

    static LogCapture*& active()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }

    static void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        LogCapture* capture = active();
        if (!capture)
            return;
        {
            QMutexLocker lock(&capture->m_mutex);
            capture->m_messages.append(text);
        }
        // A handler that is this one again (a capture started while another ran) would recurse.
        if (capture->m_previousHandler && capture->m_previousHandler != &LogCapture::captureMessage)
            capture->m_previousHandler(type, context, text);
    }

    mutable QMutex m_mutex;
    QStringList m_logLines;
    QStringList m_messages;
    QsLogging::Level m_previousLevel = QsLogging::InfoLevel;
    QtMessageHandler m_previousHandler = nullptr;
    bool m_stopped = false;
    QSharedPointer<Sink> m_sink;
};
