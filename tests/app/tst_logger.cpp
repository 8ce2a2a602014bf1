/*
 * Tests the logger through Qt Test. Statements are made with the QLOG macros and reach
 * destinations from a writer thread, so tests poll a CaptureDestination until the expected line
 * count arrives. The Logger singleton is shared by every test: init() adds a fresh capture
 * destination at trace level and cleanup() removes it, while tests add and remove file, slow and
 * functor destinations around it. The namespace helpers keep shared state: a counter of operand
 * evaluations, and a mutex-guarded record of what a function destination received. main doubles as
 * a child process that logs from three threads and returns, so allLinesFlushedAtExit can count the
 * lines left in its file.
 */
#include "../sim/slowdestination.h"
#include "QsLog.h"
#include "QsLogDestFile.h"
#include "QsLogDestFunctor.h"
#include "capturedestination.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <limits>
#include <mutex>

using namespace QsLogging;

namespace {
// Counts calls to counted(); init() resets it, and levelsAndLaziness uses it to show whether a
// statement's operands were evaluated at all.
int evaluations = 0;
QString counted()
{
    ++evaluations;
    return QStringLiteral("item");
}

// Returns no lines when the file cannot be opened. The piece after the final newline is dropped,
// so "a\nb\n" gives two lines, not three.
QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Within each thread's lines ("t<thread> <n>") the numbers must rise by one from 0.
void checkPerThreadOrder(const QStringList& lines, int threads, int perThread)
{
    QList<int> next(threads, 0);
    // Anchored to the trailing blank after the last item, so only logNumbered's lines such as "...
    // t2 17 " match and other lines are skipped.
    static const QRegularExpression re(QStringLiteral(" t(\\d+) (\\d+) $"));
    for (const QString& line : lines) {
        const auto m = re.match(line);
        if (!m.hasMatch())
            continue;
        const int t = m.captured(1).toInt();
        QCOMPARE(m.captured(2).toInt(), next[t]);
        ++next[t];
    }
    // Each thread must end at exactly perThread, so a lost line shows up as a short count even
    // when the order of the remaining lines is right.
    for (int t = 0; t < threads; ++t)
        QCOMPARE(next[t], perThread);
}

// The items of one statement, written the same way to a log statement's stream and to a QDebug.
template <typename Stream> void writeItems(int which, Stream& s)
{
    switch (which) {
    case 0:
        // Case 0 mixes C strings with integers. Case 1 adds a null const char* and an empty C
        // string.
        s << ",UI-DEBUG,"
          << "Block written:" << 17 << "of" << 64;
        break;
    case 1:
        s << "Gr\xc3\xbc\xc3\x9f"
          << "\xf0\x9f\x9a\xa3" << static_cast<const char*>(nullptr) << "";
        break;
    case 2:
        s << QStringLiteral("plain") << QString() << QStringLiteral("a\"b") << QStringLiteral("c\\d")
          << QStringLiteral("tab\there") << QStringLiteral("line\n");
        break;
    case 3:
        // A lone high surrogate (0xd800) and DEL (0x7f) check how characters that need escaping
        // come out.
        s << QString::fromUtf8("caf\xc3\xa9") << QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac")
          << QString::fromUtf8("\xf0\x9f\x9a\xa3") << QString(QChar(0xd800)) << QString(QChar(0x7f));
        break;
    case 4:
        s << 0 << -1 << std::numeric_limits<int>::min() << std::numeric_limits<qint64>::min()
          << std::numeric_limits<quint64>::max() << short(-5) << static_cast<unsigned short>(65535)
          << 4000000000u << qsizetype(-12) << 123456789012LL;
        break;
    case 5:
        s << true << false << 'a' << static_cast<quint8>(200) << static_cast<qint8>(-3) << QChar(u'x')
          << u'y';
        break;
    case 6:
        s << 1.5 << -0.0 << 1e300 << QByteArray("bytes\"") << QLatin1String("latin") << QStringView(u"view");
        break;
    case 7:
        s << "before" << 1;
        // noquote() switches quoting off for the items that follow it in the same statement only.
        s.noquote() << QStringLiteral("unquoted \"text\"") << 2 << "after";
        break;
    case 8:
        s << "a";
        s.nospace() << "b" << 3 << QStringLiteral("c") << true;
        s.space() << "d" << 4;
        break;
    case 9:
        // Qt::hex stays in effect for the integers after it, so 255 and 16 are both written in
        // hexadecimal.
        s << Qt::hex << 255 << 16 << "x" << QStringLiteral("y") << false;
        break;
    }
}

// Writes count lines "t<thread> <i>" with i from 0. qPrintable makes the tag a C string, which is
// written unquoted; a QString would be quoted and would not match checkPerThreadOrder's pattern.
void logNumbered(int thread, int count)
{
    for (int i = 0; i < count; ++i)
        QLOG_DEBUG() << qPrintable(QStringLiteral("t%1").arg(thread)) << i;
}

// Child mode: logs from three threads to a file and returns from main at once.
int flushChild(const QString& path, int perThread)
{
    Logger& logger = Logger::instance();
    // Trace threshold so the debug statements from logNumbered are written.
    logger.setLoggingLevel(TraceLevel);
    logger.addDestination(DestinationFactory::MakeFileDestination(path));
    QThread* a = QThread::create([=] { logNumbered(1, perThread); });
    QThread* b = QThread::create([=] { logNumbered(2, perThread); });
    a->start();
    b->start();
    logNumbered(0, perThread);
    a->wait();
    b->wait();
    delete a;
    delete b;
    // Returns with no flush and no destination removal. Lines still queued here must be written
    // during process teardown, or the parent test counts fewer than 3 * perThread.
    return 0;
}
// What a function destination was handed, from the writer thread.
std::mutex functorMutex;
// Appended on the writer thread and read on the test thread, so both sides lock functorMutex.
// recordedLines() returns a copy taken under the lock.
QList<QPair<QString, int>> functorLines;
void recordLine(const QString& message, Level level)
{
    std::lock_guard<std::mutex> lock(functorMutex);
    functorLines.append({message, int(level)});
}
QList<QPair<QString, int>> recordedLines()
{
    std::lock_guard<std::mutex> lock(functorMutex);
    return functorLines;
}
} // namespace

// Receives the log through a slot, and notes the thread it ran on.
class LineReceiver : public QObject
{
    Q_OBJECT
public:
    // Appended in the same slot call as threads, so entry i of each list belongs to the same call.
    QList<QPair<QString, int>> lines;
    QList<QThread*> threads;
public slots:
    void take(const QString& message, int level)
    {
        lines.append({message, level});
        threads.append(QThread::currentThread());
    }
};

class TestLogger : public QObject
{
    Q_OBJECT
private:
    QSharedPointer<CaptureDestination> capture;

    // Polls every 2 ms for up to 10 s and reports whether at least that many lines arrived, so a
    // test can QVERIFY it instead of hanging. It does not prove that no further lines come.
    bool waitFor(qsizetype lines)
    {
        QDeadlineTimer deadline(10000);
        while (capture->count() < lines && !deadline.hasExpired())
            QThread::msleep(2);
        return capture->count() >= lines;
    }

private slots:
    void init()
    {
        // A new capture for each test, so counts and line indexes start at zero.
        capture.reset(new CaptureDestination);
        Logger::instance().addDestination(capture);
        // Tests lower the threshold, so it is put back to trace for the next one.
        Logger::instance().setLoggingLevel(TraceLevel);
        evaluations = 0;
    }
    // Without this removal, the next test's capture would sit beside this one and both would
    // receive lines.
    void cleanup() { Logger::instance().removeDestination(capture); }

    void lineFormat_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("expected");
        // "%1 " marks where the time stamp goes. The level word is padded to five characters and
        // followed by a blank ("INFO" gives two blanks). Each item is followed by one blank, and
        // QString items are quoted and escaped.
        QTest::newRow("category and text")
            << 0 << "DEBUG %1 ,UI-MESSAGE, Transfer from Kelm5 memory pressed ";
        QTest::newRow("info has two blanks") << 1 << "INFO  %1 ,SYSTEM, ***Program started: \"V7.14.0\" *** ";
        QTest::newRow("QString is quoted and escaped") << 2 << "WARN  %1 a\"b \"a\\\"b\\\\c\" ";
        QTest::newRow("percent sequences stay") << 3 << "ERROR %1 %1 \"%2\" 5 ";
        QTest::newRow("literal ending in a blank") << 4 << "FATAL %1 Translation file path1:  \"/x\" ";
        QTest::newRow("trace") << 5 << "TRACE %1 true ";
    }
    void lineFormat()
    {
        QFETCH(int, which);
        QFETCH(QString, expected);
        switch (which) {
        case 0:
            QLOG_DEBUG() << ",UI-MESSAGE,"
                         << "Transfer from Kelm5 memory pressed";
            break;
        case 1:
            QLOG_INFO() << ",SYSTEM,"
                        << "***Program started:" << QStringLiteral("V7.14.0") << "***";
            break;
        case 2:
            QLOG_WARN() << "a\"b" << QStringLiteral("a\"b\\c");
            break;
        case 3:
            QLOG_ERROR() << "%1" << QStringLiteral("%2") << 5;
            break;
        case 4:
            QLOG_FATAL() << "Translation file path1: " << QStringLiteral("/x");
            break;
        case 5:
            QLOG_TRACE() << true;
            break;
        }
        QVERIFY(waitFor(1));
        const QString line = capture->lines().first();
        // The level field takes 6 characters (five plus a blank). The stamp takes 23: a
        // 10-character date, 'T', and 12 for hh:mm:ss.zzz.
        const QString stamp = line.mid(6, 23);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                     .match(stamp)
                     .hasMatch(),
                 qPrintable(line));
        // Only the first "%1 " is replaced, and only its two characters, keeping the blank. The
        // "percent sequences stay" row therefore keeps its literal %1, which follows the stamp.
        expected.replace(expected.indexOf(QLatin1String("%1 ")), 2, stamp);
        QCOMPARE(line, expected);
    }

    // A statement's items are written as Qt's debug stream itself writes them, whichever way the
    // logger takes to write them.
    void itemsAsTheDebugStreamWritesThem_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("category, C strings and integers") << 0;
        QTest::newRow("C strings in UTF-8, null and empty") << 1;
        QTest::newRow("QStrings with quotes, backslashes and control characters") << 2;
        QTest::newRow("QStrings beyond ASCII and a lone surrogate") << 3;
        QTest::newRow("integers of every width and their limits") << 4;
        QTest::newRow("booleans and characters") << 5;
        QTest::newRow("floating point and other Qt types") << 6;
        QTest::newRow("noquote in the middle") << 7;
        QTest::newRow("nospace and space") << 8;
        QTest::newRow("a manipulator") << 9;
    }
    void itemsAsTheDebugStreamWritesThem()
    {
        QFETCH(int, which);
        QString viaLog;
        {
            // LogStream writes into viaLog here, not into the logger. finish() ends the statement
            // before its text is compared.
            LogStream stream(&viaLog);
            writeItems(which, stream);
            stream.finish();
        }
        QString viaDebug;
        {
            // The QDebug is destroyed at the closing brace, so its text is complete in viaDebug
            // before the comparison.
            QDebug debug(&viaDebug);
            writeItems(which, debug);
        }
        QCOMPARE(viaLog, viaDebug);
    }

    // The time of a line is the local time of the statement, to the millisecond.
    void timeStampIsLocalTime()
    {
        const QString format = QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz");
        for (int i = 0; i < 3; ++i) {
            const QDateTime before = QDateTime::currentDateTime();
            const QString stamp = timeStamp();
            const QDateTime after = QDateTime::currentDateTime();
            const QDateTime parsed = QDateTime::fromString(stamp, format);
            QVERIFY2(parsed.isValid(), qPrintable(stamp));
            // One millisecond of slack below the earlier reading. The stamp must not be later than
            // the reading taken after it.
            QVERIFY2(parsed >= before.addMSecs(-1) && parsed <= after, qPrintable(stamp));
            // The wait puts the three samples at different milliseconds.
            QTest::qWait(7);
        }
    }

    void levelsAndLaziness_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("statement");
        QTest::addColumn<bool>("written");
        // Levels as integers: 0 trace, 1 debug, 2 info, 4 error, 5 fatal, 6 off, as the row names
        // show.
        QTest::newRow("info threshold skips debug") << 2 << 1 << false;
        QTest::newRow("info threshold writes info") << 2 << 2 << true;
        QTest::newRow("info threshold writes error") << 2 << 4 << true;
        QTest::newRow("trace threshold writes trace") << 0 << 0 << true;
        QTest::newRow("off skips fatal") << 6 << 5 << false;
        QTest::newRow("off skips trace") << 6 << 0 << false;
    }
    void levelsAndLaziness()
    {
        QFETCH(int, threshold);
        QFETCH(int, statement);
        QFETCH(bool, written);
        Logger::instance().setLoggingLevel(Level(threshold));
        switch (statement) {
        case 0:
            QLOG_TRACE() << counted();
            break;
        case 1:
            QLOG_DEBUG() << counted();
            break;
        case 2:
            QLOG_INFO() << counted();
            break;
        case 4:
            QLOG_ERROR() << counted();
            break;
        case 5:
            QLOG_FATAL() << counted();
            break;
        }
        // A marker at the highest level shows the writer has passed the statement.
        Logger::instance().setLoggingLevel(TraceLevel);
        // The marker is made after the statement under test, so once it arrives the writer has
        // already handled that statement.
        QLOG_FATAL() << "marker";
        QVERIFY(waitFor(1));
        // A written statement plus the marker make 2 lines; a skipped one leaves only the marker.
        QVERIFY(waitFor(written ? 2 : 1));
        // Gives a stray extra line time to arrive, so the exact count check below can catch it.
        QTest::qWait(20);
        // Zero evaluations for a skipped statement: below the threshold, the operands of the
        // stream expression are never run.
        QCOMPARE(evaluations, written ? 1 : 0);
        QCOMPARE(capture->count(), written ? 2 : 1);
    }

    void levelFromLogMessage_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("ok");
        QTest::newRow("info") << "INFO  2026-01-01T00:00:00.000 x " << 2 << true;
        QTest::newRow("fatal") << "FATAL x" << 5 << true;
        // Lower-case "info" is not recognised. The result is 6, the value past fatal, with the
        // flag cleared.
        QTest::newRow("none") << "info x" << 6 << false;
    }
    void levelFromLogMessage()
    {
        QFETCH(QString, line);
        QFETCH(int, level);
        QFETCH(bool, ok);
        // Preset to the opposite of the expected value, so the test shows the function really sets
        // the flag.
        bool converted = !ok;
        QCOMPARE(int(Logger::levelFromLogMessage(line, &converted)), level);
        QCOMPARE(converted, ok);
    }

    // Lines from several threads keep each thread's order in the file and in every destination.
    void orderingFromSeveralThreads()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("order.csv"));
        DestinationPtr file = DestinationFactory::MakeFileDestination(path);
        // The file destination is added alongside the capture, and both must end up with the same
        // lines.
        Logger::instance().addDestination(file);

        // A statement completed on this thread before another thread's comes first.
        QLOG_DEBUG() << "gui first";
        // The worker starts only after the gui statement has returned, so "gui first" must precede
        // "worker after".
        QThread* later = QThread::create([] { QLOG_DEBUG() << "worker after"; });
        later->start();
        later->wait();
        delete later;

        const int threads = 4;
        const int perThread = 2500;
        QList<QThread*> workers;
        for (int t = 0; t < threads; ++t)
            workers << QThread::create([t] { logNumbered(t, perThread); });
        for (QThread* w : workers)
            w->start();
        for (QThread* w : workers) {
            w->wait();
            delete w;
        }
        // 2 + 4 * 2500 = 10002 lines.
        QVERIFY(waitFor(2 + threads * perThread));
        // Removed before reading, which closes the file so its content is complete.
        Logger::instance().removeDestination(file);

        const QStringList inCapture = capture->lines();
        const QStringList inFile = readLines(path);
        QVERIFY(inCapture.at(0).endsWith(QLatin1String(" gui first ")));
        QVERIFY(inCapture.at(1).endsWith(QLatin1String(" worker after ")));
        // Same lines in the same order in both destinations, not just the same set.
        QCOMPARE(inFile, inCapture);
        checkPerThreadOrder(inCapture, threads, perThread);
    }

    void removeNeverAddedDestination()
    {
        QSharedPointer<CaptureDestination> stranger(new CaptureDestination);
        // Removing a destination that was never added does nothing, not even calling its close.
        Logger::instance().removeDestination(stranger);
        QCOMPARE(stranger->closeCount.load(), 0);
        // Destinations are matched by their type string; the capture reports "capture".
        QVERIFY(!Logger::instance().hasDestinationOfType("none"));
        QVERIFY(Logger::instance().hasDestinationOfType("capture"));
        QLOG_DEBUG() << "still here";
        QVERIFY(waitFor(1));
    }

    // Removing a destination while lines are queued: the lines still waiting reach only the
    // remaining destinations, the removed file is closed, and nothing recreates it.
    void removeDestinationWhileQueued()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("removed.csv"));
        DestinationPtr file = DestinationFactory::MakeFileDestination(path);
        Logger::instance().addDestination(file);

        const int threads = 4;
        const int perThread = 3000;
        QList<QThread*> workers;
        for (int t = 0; t < threads; ++t)
            workers << QThread::create([t] { logNumbered(t, perThread); });
        for (QThread* w : workers)
            w->start();
        // Gives the workers time to queue some lines before the file is removed mid-stream.
        QThread::msleep(2);
        Logger::instance().removeDestination(file);
        // Once removeDestination has returned, the file destination is already closed.
        QVERIFY(!file->isValid());
        QVERIFY(QFile::remove(path)); // the caller may now move or delete the log
        for (QThread* w : workers) {
            w->wait();
            delete w;
        }
        // The capture still receives all 4 * 3000 = 12000 lines after the file leaves.
        QVERIFY(waitFor(threads * perThread));
        // Lines written after the removal did not reopen or recreate the file.
        QVERIFY(!QFile::exists(path));
        checkPerThreadOrder(capture->lines(), threads, perThread);
    }

    // A destination added while lines are still queued receives none of them, and its opening
    // line comes first even when other threads log meanwhile; flush() returns only when every
    // line made before it has been written, so a destination removed next holds them all.
    void addedDestinationStartsWithItsOpeningLine()
    {
        QSharedPointer<SlowDestination> slow(new SlowDestination);
        Logger::instance().addDestination(slow);
        // These 5000 lines are made before opened is added, so none of them may reach it.
        const int queued = 5000;
        for (int i = 0; i < queued; ++i)
            QLOG_DEBUG() << "queued before" << i;
        QThread* other = QThread::create([] { logNumbered(7, 200); });
        other->start();

        QSharedPointer<CaptureDestination> opened(new CaptureDestination);
        // Adds opened together with an opening line at InfoLevel whose text is "opening ". The
        // line is written only when that level passes the threshold.
        Logger::instance().addDestination(opened, InfoLevel, QStringLiteral("opening "));
        QLOG_INFO() << "made after";
        other->wait();
        delete other;
        Logger::instance().flush();
        // Everything made before flush() is there without waiting.
        QCOMPARE(capture->count(), qsizetype(queued + 200 + 2));
        Logger::instance().removeDestination(opened);
        Logger::instance().removeDestination(slow);

        const QStringList lines = opened->lines();
        QVERIFY(!lines.isEmpty());
        // The opening line is a normal log line: level field, stamp, text, trailing blank.
        QVERIFY2(lines.first().startsWith(QLatin1String("INFO  ")) &&
                     lines.first().endsWith(QLatin1String(" opening ")),
                 qPrintable(lines.first()));
        QVERIFY(lines.filter(QStringLiteral("queued before")).isEmpty());
        QCOMPARE(lines.filter(QStringLiteral("made after")).size(), 1);
        // The opening line is a statement like any other for the destinations already there.
        QCOMPARE(capture->lines().filter(QStringLiteral(" opening ")).size(), 1);

        // Below the threshold the destination is added without the opening line.
        Logger::instance().setLoggingLevel(WarnLevel);
        QSharedPointer<CaptureDestination> quiet(new CaptureDestination);
        Logger::instance().addDestination(quiet, InfoLevel, QStringLiteral("not shown"));
        QLOG_WARN() << "warned";
        Logger::instance().flush();
        QCOMPARE(quiet->lines().size(), 1);
        QVERIFY(quiet->lines().first().endsWith(QLatin1String(" warned ")));
        Logger::instance().removeDestination(quiet);
    }

    // A function destination is handed every line with its level; a receiver's slot gets the
    // lines above trace level, queued into its own thread rather than run on the writer's.
    void functorDestinations()
    {
        // A plain function destination, called from the writer thread with each line and its
        // level.
        DestinationPtr function = DestinationFactory::MakeFunctorDestination(&recordLine);
        LineReceiver receiver;
        // The slot destination targets receiver, which lives on this thread, so its calls are
        // queued rather than run on the writer's thread.
        DestinationPtr slot = DestinationFactory::MakeFunctorDestination(&receiver, SLOT(take(QString, int)));
        for (const DestinationPtr& d : {function, slot}) {
            QCOMPARE(d->type(), QStringLiteral("functor"));
            QVERIFY(d->isValid());
            Logger::instance().addDestination(d);
        }
        // At trace threshold all three statements reach the capture and the function destination.
        QLOG_TRACE() << "traced";
        QLOG_DEBUG() << "debugged";
        // Closing changes nothing: a functor destination has no output of its own to release.
        function->close();
        slot->close();
        QVERIFY(function->isValid() && slot->isValid());
        QLOG_WARN() << "warned";
        // After flush(), recordLine has been called for every statement above, so the record can
        // be read at once.
        Logger::instance().flush();
        Logger::instance().removeDestination(function);
        Logger::instance().removeDestination(slot);

        const QStringList written = capture->lines();
        QCOMPARE(written.size(), 3);
        const QList<QPair<QString, int>> handed = recordedLines();
        QCOMPARE(handed.size(), 3);
        const QList<int> levels{int(TraceLevel), int(DebugLevel), int(WarnLevel)};
        for (int i = 0; i < 3; ++i) {
            // The function destination gets the same formatted line as the capture, stamp
            // included.
            QCOMPARE(handed.at(i).first, written.at(i));
            QCOMPARE(handed.at(i).second, levels.at(i));
        }
        // Nothing has reached the slot yet: its calls wait for this thread's event loop.
        QVERIFY(receiver.lines.isEmpty());
        // Spins this thread's event loop until both queued calls arrive. The trace line never
        // reaches the slot.
        QTRY_COMPARE(receiver.lines.size(), 2);
        QCOMPARE(receiver.lines.at(0), qMakePair(written.at(1), int(DebugLevel)));
        QCOMPARE(receiver.lines.at(1), qMakePair(written.at(2), int(WarnLevel)));
        // Both calls ran on the test thread, where receiver lives.
        QCOMPARE(receiver.threads, (QList<QThread*>{QThread::currentThread(), QThread::currentThread()}));
    }

    // Every queued line is written before the process ends, even when main returns at once.
    void allLinesFlushedAtExit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("exit.csv"));
        const int perThread = 5000;
        QProcess child;
        // Runs this same test binary in child mode with the file path and the per-thread count.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--flush-child"), path, QString::number(perThread)});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QStringList lines = readLines(path);
        // 3 threads * 5000 = 15000 lines.
        QCOMPARE(lines.size(), 3 * perThread);
        checkPerThreadOrder(lines, 3, perThread);
    }
};

int main(int argc, char** argv)
{
    // Checked before any QCoreApplication or test object exists, so the child logs without an
    // application object and returns straight from flushChild.
    if (argc == 4 && qstrcmp(argv[1], "--flush-child") == 0)
        return flushChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    QCoreApplication app(argc, argv);
    TestLogger test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logger.moc"
