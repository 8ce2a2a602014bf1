#include "QsLog.h"

#include <QDateTime>
#include <QList>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace QsLogging {

namespace {
const char* const kLevelTexts[] = {"TRACE", "DEBUG", "INFO ", "WARN ", "ERROR", "FATAL", ""};
const QString kSecondFormat = QStringLiteral("yyyy-MM-ddThh:mm:ss.");

bool isValidLevel(int level)
{
    return level >= TraceLevel && level <= OffLevel;
}

struct QueuedLine
{
    QString line;
    Level level;
    quint64 sequence;
};

struct Installed
{
    DestinationPtr destination;
    // The sequence number of the first line it receives.
    quint64 firstSequence;
};
} // namespace

// The logger's state. The queue has its own small lock so that a statement never waits for a
// write in progress; the logger mutex guards the destination list and every write to it. Where
// both are taken, the logger mutex comes first.
class LoggerImpl
{
public:
    LoggerImpl() { destList.reserve(2); }

    // Queue of formatted lines and the one writer thread that empties it, in order. Lines are
    // numbered as they are queued; `written` counts those written and flushed.
    std::mutex queueMutex;
    std::condition_variable queueReady;
    std::condition_variable lineWritten;
    std::deque<QueuedLine> queue;
    std::thread writer;
    bool stopping = false;
    quint64 nextSequence = 0;
    quint64 written = 0;
    int flushWaiters = 0;

    std::mutex logMutex;
    std::atomic<int> level{InfoLevel};
    QList<Installed> destList;
};

QString levelText(Level level)
{
    if (!isValidLevel(level))
        qFatal("bad log level");
    return QString::fromLatin1(kLevelTexts[level]);
}

QString timeStamp()
{
    // Turning a time into local calendar fields is the dear part of a line, and it changes only
    // once a second (a change of the UTC offset happens on a whole second too): each thread keeps
    // the text of its last second and adds the milliseconds.
    thread_local qint64 cachedSecond = -1;
    thread_local QString cachedPrefix;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (second != cachedSecond) {
        cachedPrefix = QDateTime::fromSecsSinceEpoch(second).toString(kSecondFormat);
        cachedSecond = second;
    }
    const int milli = int(ms - second * 1000);
    QString stamp = cachedPrefix;
    stamp += QLatin1Char(char('0' + milli / 100));
    stamp += QLatin1Char(char('0' + milli / 10 % 10));
    stamp += QLatin1Char(char('0' + milli % 10));
    return stamp;
}

Logger& Logger::instance()
{
    // The logger itself is never destroyed: threads that still run while the process exits may
    // go on making statements. At exit it writes what is queued and releases its destinations;
    // later statements are dropped.
    static Logger* const logger = [] {
        Logger* made = new Logger;
        std::atexit([] { Logger::instance().shutDown(); });
        return made;
    }();
    return *logger;
}

Logger::Logger() : d(new LoggerImpl) {}

Logger::~Logger()
{
    shutDown();
    delete d;
}

void Logger::shutDown()
{
    // Statements made from now on end at the level test, without formatting anything.
    setLoggingLevel(OffLevel);
    // Every line queued so far is written before the destinations are released.
    {
        std::lock_guard<std::mutex> lock(d->queueMutex);
        d->stopping = true;
    }
    d->queueReady.notify_all();
    if (d->writer.joinable())
        d->writer.join();
    QList<Installed> released;
    {
        std::lock_guard<std::mutex> lock(d->logMutex);
        released.swap(d->destList);
    }
    // The destinations close their files as the last references go.
}

void Logger::setLoggingLevel(Level newLevel)
{
    d->level.store(newLevel, std::memory_order_relaxed);
}

Level Logger::loggingLevel() const
{
    return static_cast<Level>(d->level.load(std::memory_order_relaxed));
}

void Logger::addDestination(DestinationPtr destination)
{
    addDestination(std::move(destination), OffLevel, QString());
}

void Logger::addDestination(DestinationPtr destination, Level level, const QString& firstMessage)
{
    Q_ASSERT(destination.data());
    if (!destination)
        return;
    const bool withFirstLine = level != OffLevel && loggingLevel() <= level;
    const QString firstLine = withFirstLine ? formatLine(level, firstMessage) : QString();
    // The writer cannot write while the logger mutex is held, and no line can be queued while the
    // queue's lock is: the destination starts with the next number, which the first line takes.
    std::lock_guard<std::mutex> lock(d->logMutex);
    std::lock_guard<std::mutex> queueLock(d->queueMutex);
    d->destList.append(Installed{destination, d->nextSequence});
    if (withFirstLine)
        queueLine(firstLine, level);
}

void Logger::removeDestination(const DestinationPtr& destination)
{
    std::lock_guard<std::mutex> lock(d->logMutex);
    for (qsizetype i = 0; i < d->destList.size(); ++i) {
        const DestinationPtr& installed = d->destList.at(i).destination;
        if (installed.data() != destination.data())
            continue;
        if (installed->isValid())
            installed->close();
        d->destList.removeAt(i);
        return;
    }
}

void Logger::flush()
{
    std::unique_lock<std::mutex> lock(d->queueMutex);
    // While the process exits the writer empties the queue on its own. Without a writer nothing
    // was ever queued.
    if (d->stopping || !d->writer.joinable() || d->writer.get_id() == std::this_thread::get_id())
        return;
    const quint64 made = d->nextSequence;
    ++d->flushWaiters;
    d->lineWritten.wait(lock, [this, made] { return d->written >= made; });
    --d->flushWaiters;
}

bool Logger::hasDestinationOfType(const char* type) const
{
    const QString wanted = QString::fromLatin1(type);
    std::lock_guard<std::mutex> lock(d->logMutex);
    for (const Installed& installed : std::as_const(d->destList)) {
        if (installed.destination->type() == wanted)
            return true;
    }
    return false;
}

Level Logger::levelFromLogMessage(const QString& logMessage, bool* conversionSucceeded)
{
    if (conversionSucceeded)
        *conversionSucceeded = true;
    for (int level = TraceLevel; level <= FatalLevel; ++level) {
        if (logMessage.startsWith(QLatin1String(kLevelTexts[level])))
            return static_cast<Level>(level);
    }
    if (conversionSucceeded)
        *conversionSucceeded = false;
    return OffLevel;
}

void Logger::write(const QString& message, Level level, quint64 sequence)
{
    std::lock_guard<std::mutex> lock(d->logMutex);
    for (const Installed& installed : std::as_const(d->destList)) {
        if (sequence >= installed.firstSequence)
            installed.destination->write(message, level);
    }
}

void Logger::flushDestinations()
{
    std::lock_guard<std::mutex> lock(d->logMutex);
    for (const Installed& installed : std::as_const(d->destList))
        installed.destination->flush();
}

// Called with the queue's lock held.
void Logger::startWriter()
{
    if (d->writer.joinable())
        return;
    // The writer starts with the first line and stays until the logger is destroyed.
    d->writer = std::thread([this] {
        std::unique_lock<std::mutex> guard(d->queueMutex);
        std::deque<QueuedLine> batch;
        for (;;) {
            d->queueReady.wait(guard, [this] { return d->stopping || !d->queue.empty(); });
            if (d->queue.empty())
                break; // stopping, and everything written
            batch.swap(d->queue);
            guard.unlock();
            for (const QueuedLine& item : batch)
                write(item.line, item.level, item.sequence);
            const quint64 last = batch.back().sequence;
            batch.clear();
            guard.lock();
            // Buffered output is pushed out when the queue runs empty, or at once for a caller
            // of flush() while lines keep coming.
            if (d->queue.empty() || d->flushWaiters > 0) {
                guard.unlock();
                flushDestinations();
                guard.lock();
            }
            d->written = last + 1;
            if (d->flushWaiters > 0)
                d->lineWritten.notify_all();
        }
        d->written = d->nextSequence;
        d->lineWritten.notify_all();
    });
}

// Called with the queue's lock held.
void Logger::queueLine(const QString& line, Level level)
{
    if (d->stopping)
        return; // the process is exiting and the destinations are gone
    startWriter();
    // The writer waits only on an empty queue; woken now, it takes the line once the lock is let go.
    if (d->queue.empty())
        d->queueReady.notify_one();
    d->queue.push_back(QueuedLine{line, level, d->nextSequence++});
}

void Logger::enqueueWrite(const QString& message, Level level)
{
    std::lock_guard<std::mutex> lock(d->queueMutex);
    queueLine(message, level);
}

QString Logger::formatLine(Level level, const QString& message)
{
    // Concatenated rather than filled with arg(), so that a "%1" in the message stays as it is.
    return levelText(level) + QLatin1Char(' ') + timeStamp() + QLatin1Char(' ') + message;
}

Logger::Helper::~Helper()
{
    writeToLog();
}

void Logger::Helper::writeToLog()
{
    Logger::instance().enqueueWrite(formatLine(level, buffer), level);
}

} // namespace QsLogging
