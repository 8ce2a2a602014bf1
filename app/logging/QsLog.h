#pragma once

// The program's log. Statements are written as stream macros:
//
//     QLOG_DEBUG() << ",UI-DEBUG," << "Card read:" << fileName;
//
// A statement below the logger's threshold costs one comparison: none of its items is
// evaluated. A due statement is formatted on the caller's thread into the line
// "<level text> <yyyy-MM-ddThh:mm:ss.zzz> <message>" and handed to the logger's one writer
// thread, which passes the lines to every destination in the order they were made. Lines still
// queued when the process exits are written before the destinations are released.
//
// Items follow QDebug's rules with spacing and quoting on: a C string is written as it is, a
// QString in double quotes with escapes, and every item is followed by one blank (LogStream).

#include "QsLogDest.h"
#include "QsLogLevel.h"
#include "QsLogStream.h"

#include <QString>

namespace QsLogging {

class LoggerImpl;

class Logger
{
public:
    // The one logger of the process, made on the first call and destroyed at process exit.
    static Logger& instance();

    void setLoggingLevel(Level newLevel);
    Level loggingLevel() const;

    // Appends a destination (not null); lines go to destinations in the order they were added.
    // A destination receives the lines made after it was added, none still queued from before.
    void addDestination(DestinationPtr destination);
    // The same, and at once a statement of that level whose text is firstMessage: it reaches every
    // destination, and is the first line of this one even while other threads log. Below the
    // threshold the statement is dropped.
    void addDestination(DestinationPtr destination, Level level, const QString& firstMessage);
    // Takes out the destination holding the same object, closing it first when it is valid.
    // When this returns no write to it is running and none will start. Unknown ones are ignored.
    void removeDestination(const DestinationPtr& destination);
    // Whether a destination of that type() is installed.
    bool hasDestinationOfType(const char* type) const;
    // Returns once every line made before the call has been written and flushed, so that a
    // destination removed next holds them all.
    void flush();

    // The level whose text starts the line; OffLevel (and *conversionSucceeded false) if none.
    static Level levelFromLogMessage(const QString& logMessage, bool* conversionSucceeded = nullptr);

    // One statement in progress: collects the items and queues the line when destroyed.
    class Helper
    {
    public:
        explicit Helper(Level logLevel);
        ~Helper();
        LogStream& stream() { return items; }

    private:
        void writeToLog();

        Level level;
        // The line itself: room for the level and the time, which are filled in when the
        // statement ends, then the items as the debug stream writes them. The line is made in
        // place and handed to the writer as it is, without a copy.
        QString buffer;
        LogStream items;
    };

    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

private:
    Logger();
    void enqueueWrite(QString&& line, Level level);
    void queueLine(QString&& line, Level level);
    void startWriter();
    // Hands one formatted line to every destination added before it was made. Writer thread only,
    // with the logger mutex held.
    void write(const QString& message, Level level, quint64 sequence);
    void flushDestinations();
    static QString formatLine(Level level, const QString& message);
    void shutDown();

    LoggerImpl* d;
};

// The five-character text of a level ("INFO " and "WARN " end in a blank), empty for OffLevel.
QString levelText(Level level);
// The current local time as "yyyy-MM-ddThh:mm:ss.zzz" (24-hour clock), as lines carry it.
QString timeStamp();

} // namespace QsLogging

// The level test comes first and the stream only exists when the statement is due, so items
// of a statement below the threshold are never evaluated. The if/else form keeps an enclosing
// if/else intact.
#define QLOG_AT_LEVEL(lvl)                                                                                   \
    if (QsLogging::Logger::instance().loggingLevel() > (lvl)) {                                              \
    } else                                                                                                   \
        QsLogging::Logger::Helper(lvl).stream()

#define QLOG_TRACE() QLOG_AT_LEVEL(QsLogging::TraceLevel)
#define QLOG_DEBUG() QLOG_AT_LEVEL(QsLogging::DebugLevel)
#define QLOG_INFO() QLOG_AT_LEVEL(QsLogging::InfoLevel)
#define QLOG_WARN() QLOG_AT_LEVEL(QsLogging::WarnLevel)
#define QLOG_ERROR() QLOG_AT_LEVEL(QsLogging::ErrorLevel)
#define QLOG_FATAL() QLOG_AT_LEVEL(QsLogging::FatalLevel)
