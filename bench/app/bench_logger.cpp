// Logger throughput: one million statements from four threads through the logger to a
// rotating log file, against the same lines written with a plain buffered file write, and the
// cost of a statement below the level. The marks: the logger writes at least half the lines per
// second of the plain write, and a statement below the level costs under 5 ns. The short mode
// logs a hundredth of the lines.
//
// Where a statement's time goes (callgrind, instructions per line): before the logger wrote the
// common items itself, about 9,700 on the statement's thread, half of it in Qt's debug stream
// (its text stream made anew for each statement, integers formatted through the locale) and a
// third in putting the level and time before the message, and about 1,700 on the writer (each
// line encoded twice, the mutex taken for each); now about 2,000 and 800, against about 5,600
// for the plain write. What is left of the gap is the lines waiting in memory while four threads
// outrun the one writer.

#include "QsLog.h"
#include "benchrun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

using namespace QsLogging;

namespace {
const int kThreads = 4;
const int kPerThread = BenchRun::pick(250000, 2500);
const int kTotal = kThreads * kPerThread;

// Counts the lines the writer has handed out, so the run ends when the last one is written.
class CountingDestination : public Destination
{
public:
    void write(const QString&, Level) override
    {
        if (++count == target) {
            std::lock_guard<std::mutex> lock(mutex);
            done.notify_all();
        }
    }
    bool isValid() override { return true; }
    void close() override {}
    QString type() const override { return QStringLiteral("counter"); }

    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [this] { return count.load() >= target; });
    }

    std::atomic<int> count{0};
    int target = kTotal;

private:
    std::mutex mutex;
    std::condition_variable done;
};

void statements(int thread)
{
    for (int i = 0; i < kPerThread; ++i)
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Block written:" << i << "thread" << thread;
}

double loggerRun(const QString& folder)
{
    Logger& logger = Logger::instance();
    logger.setLoggingLevel(TraceLevel);
    DestinationPtr file =
        DestinationFactory::MakeFileDestination(folder + QStringLiteral("/VxUtilityLog.csv"),
                                                EnableLogRotation, MaxSizeBytes(1000000), MaxOldLogCount(50));
    QSharedPointer<CountingDestination> counter(new CountingDestination);
    logger.addDestination(file);
    logger.addDestination(counter);

    QElapsedTimer timer;
    timer.start();
    QList<QThread*> threads;
    for (int t = 0; t < kThreads; ++t)
        threads << QThread::create(statements, t);
    for (QThread* t : threads)
        t->start();
    for (QThread* t : threads) {
        t->wait();
        delete t;
    }
    counter->wait();
    const double seconds = timer.nsecsElapsed() / 1e9;
    logger.removeDestination(file);
    logger.removeDestination(counter);
    return seconds;
}

// The same lines, formatted the same way, written by one thread through a buffered stdio file.
double plainRun(const QString& folder)
{
    const QByteArray path = (folder + QStringLiteral("/plain.csv")).toLocal8Bit();
    std::FILE* out = std::fopen(path.constData(), "w");
    if (!out)
        return -1;
    QElapsedTimer timer;
    timer.start();
    for (int thread = 0; thread < kThreads; ++thread) {
        for (int i = 0; i < kPerThread; ++i) {
            const QString line =
                QStringLiteral("DEBUG ") + timeStamp() +
                QStringLiteral(" ,UI-DEBUG, Block written: %1 thread %2 \n").arg(i).arg(thread);
            const QByteArray bytes = line.toUtf8();
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
        }
    }
    std::fclose(out);
    return timer.nsecsElapsed() / 1e9;
}

std::atomic<int> sideEffects{0};
int expensive()
{
    return ++sideEffects;
}

double belowLevelNanoseconds()
{
    Logger::instance().setLoggingLevel(InfoLevel);
    const int n = BenchRun::pick(20000000, 200000);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < n; ++i)
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "never written" << expensive();
    const double ns = double(timer.nsecsElapsed()) / n;
    if (sideEffects != 0)
        std::printf("error: items of a statement below the level were evaluated\n");
    return ns;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    const double logged = loggerRun(dir.path());
    const double plain = plainRun(dir.path());
    const double loggedRate = kTotal / logged;
    const double plainRate = kTotal / plain;
    std::printf("logger, %d threads, rotating file: %d lines in %.3f s = %.0f lines/s\n", kThreads, kTotal,
                logged, loggedRate);
    std::printf("plain buffered write, 1 thread:    %d lines in %.3f s = %.0f lines/s\n", kTotal, plain,
                plainRate);
    std::printf("ratio plain/logger: %.2f\n", plainRate / loggedRate);
    const double belowLevel = belowLevelNanoseconds();
    std::printf("statement below the level: %.2f ns\n", belowLevel);
    const double ratio = loggedRate / plainRate;
    return BenchRun::figure(BenchRun::mark(ratio >= 0.5 && belowLevel < 5),
                            "%d lines from %d threads through the logger at %.2f x the lines per second of a "
                            "plain write (mark: 0.5), %.2f ns for a statement below the level (mark: 5)",
                            kTotal, kThreads, ratio, belowLevel);
}
