/*
 * Tests FileDestination with size-based rotation. Each test writes through a FileDestination into
 * a temporary directory shared by the test object, then reads back the current log and the old
 * files, which are named by inserting "(n)" before the extension. Rotation moves the current log
 * to (1) and shifts the numbered files up. A strategy subclass refuses chosen renames to show that
 * a failed rotation keeps every line. init() empties the directory, so each test starts with no
 * files.
 */
#include "QsLogDestFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace QsLogging;

namespace {
QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as "<missing>", which never equals any expected content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// Fails the renames the test names, as a full or read-only disk would.
class FailingRenameStrategy : public SizeRotationStrategy
{
public:
    // Bare file names, not paths; compared against QFileInfo(from).fileName().
    QStringList failFrom;

protected:
    bool renameFileFromTo(const QString& from, const QString& to) override
    {
        if (failFrom.contains(QFileInfo(from).fileName()))
            return false;
        return SizeRotationStrategy::renameFileFromTo(from, to);
    }
};

// The limit is in bytes; backups is how many numbered old files are kept.
QSharedPointer<SizeRotationStrategy> sizeStrategy(qint64 limit, int backups)
{
    QSharedPointer<SizeRotationStrategy> s(new SizeRotationStrategy);
    s->setMaximumSizeInBytes(limit);
    s->setBackupCount(backups);
    return s;
}
} // namespace

class TestLogRotation : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    QString logPath() const { return dir.filePath(QStringLiteral("VxUtilityLog.csv")); }
    QString oldPath(int n) const { return dir.filePath(QStringLiteral("VxUtilityLog(%1).csv").arg(n)); }

    QStringList oldFiles() const
    {
        // Sorted as strings, so "(10)" comes before "(2)"; rotation() sorts numerically again.
        QStringList names = QDir(dir.path()).entryList({QStringLiteral("VxUtilityLog(*")}, QDir::Files);
        names.sort();
        return names;
    }

private slots:
    void init()
    {
        // The directory object lives as long as the test object, so files left by an earlier test
        // are removed here.
        QDir d(dir.path());
        for (const QString& name : d.entryList(QDir::Files))
            d.remove(name);
    }

    // Limit 1000 and an existing log of 995 bytes, then one 20-byte line (or as given). The
    // old files present before hold "old<N>"; the expected list names what each old file
    // holds afterwards ("cur" is the former current log).
    void rotation_data()
    {
        QTest::addColumn<int>("backups");
        QTest::addColumn<int>("existingSize");
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("rotated");

        // after50 is "1:cur", "2:old1" up to "50:old49": old file 50 is dropped, and each other
        // file moves up by one.
        QList<int> all50;
        QStringList after50{QStringLiteral("1:cur")};
        for (int n = 1; n <= 50; ++n) {
            all50 << n;
            if (n < 50)
                after50 << QStringLiteral("%1:old%2").arg(n + 1).arg(n);
        }
        // The existing size counts toward the limit and the line's newline does not: 995 + 20 =
        // 1015 exceeds 1000, so the log rotates and the new log holds only the line.
        QTest::newRow("limit crossed by one line")
            << 50 << 995 << QList<int>{} << QStringList{"1:cur"} << true;
        // 980 + 20 = 1000 equals the limit without exceeding it, so nothing rotates.
        QTest::newRow("limit reached, not crossed") << 50 << 980 << QList<int>{} << QStringList{} << false;
        QTest::newRow("gap in the numbers stops the shift")
            << 50 << 995 << QList<int>{1, 2, 4} << QStringList{"1:cur", "2:old1", "3:old2", "4:old4"} << true;
        QTest::newRow("50 kept, the oldest dropped") << 50 << 995 << all50 << after50 << true;
        QTest::newRow("more than 50 asked keeps 50") << 70 << 995 << all50 << after50 << true;
        QTest::newRow("one kept") << 1 << 995 << QList<int>{1} << QStringList{"1:cur"} << true;
        // With no old files kept, the former log is deleted and the new one holds just the line.
        QTest::newRow("count 0 deletes the log") << 0 << 995 << QList<int>{} << QStringList{} << true;
    }
    void rotation()
    {
        QFETCH(int, backups);
        QFETCH(int, existingSize);
        QFETCH(QList<int>, present);
        QFETCH(QStringList, expected);
        QFETCH(bool, rotated);

        const QByteArray existing(existingSize, 'x');
        writeFile(logPath(), existing);
        for (int n : present)
            writeFile(oldPath(n), "old" + QByteArray::number(n));

        const QString line(20, QLatin1Char('L'));
        {
            // The destination is destroyed at the closing brace, closing its file before the files
            // are read.
            FileDestination dest(logPath(), sizeStrategy(1000, backups));
            dest.write(line, InfoLevel);
        }

        QStringList got;
        for (const QString& name : oldFiles()) {
            // 13 is the length of the base name plus "(", so this extracts the number between the
            // parentheses.
            const int n = name.mid(13, name.indexOf(QLatin1Char(')')) - 13).toInt();
            const QByteArray content = readAll(dir.filePath(name));
            // Content equal to the former log is shown as "cur"; any other content is shown as it
            // stands.
            got << QStringLiteral("%1:%2").arg(n).arg(content == existing ? QStringLiteral("cur")
                                                                          : QString::fromLatin1(content));
        }
        std::sort(got.begin(), got.end(), [](const QString& a, const QString& b) {
            return a.section(QLatin1Char(':'), 0, 0).toInt() < b.section(QLatin1Char(':'), 0, 0).toInt();
        });
        QCOMPARE(got, expected);
        QCOMPARE(readAll(logPath()), rotated ? line.toUtf8() + '\n' : existing + line.toUtf8() + '\n');
    }

    // The new file counts from zero: it rotates again only after another limit's worth.
    void countRestartsAfterRotation()
    {
        FileDestination dest(logPath(), sizeStrategy(100, 5));
        const QString line(30, QLatin1Char('a'));
        for (int i = 0; i < 8; ++i)
            dest.write(line, InfoLevel);
        dest.flush();
        // Counts 30, 60, 90, 120: rotate, line 4 opens the new file uncounted; lines 5-7 count
        // 30, 60, 90 and line 8 (120) rotates again.
        QCOMPARE(oldFiles().size(), 2);
        // 31 bytes per line: 30 characters plus the newline.
        QCOMPARE(readAll(oldPath(2)).size(), 3 * 31);
        QCOMPARE(readAll(oldPath(1)).size(), 4 * 31);
        QCOMPARE(readAll(logPath()).size(), 1 * 31);
    }

    void namesWithSeveralOrNoDots_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("oldName");
        QTest::newRow("two dots") << "a.b.csv"
                                  << "a(1).csv";
        QTest::newRow("no dot") << "plainlog"
                                << "plainlog(1).";
    }
    void namesWithSeveralOrNoDots()
    {
        QFETCH(QString, name);
        QFETCH(QString, oldName);
        // A 10-character line exceeds the 5-byte limit, so the very first write already rotates.
        FileDestination dest(dir.filePath(name), sizeStrategy(5, 3));
        dest.write(QStringLiteral("first line"), InfoLevel);
        QVERIFY(QFile::exists(dir.filePath(oldName)));
    }

    void rotationOffTruncates()
    {
        writeFile(logPath(), "earlier run\n");
        // Without rotation, an existing log is truncated on open and no old file is made.
        FileDestination dest(logPath(), RotationStrategyPtr(new NullRotationStrategy));
        dest.write(QStringLiteral("now"), InfoLevel);
        dest.flush();
        QCOMPARE(readAll(logPath()), QByteArray("now\n"));
        QVERIFY(oldFiles().isEmpty());
    }

    void unopenableFileWritesNothing()
    {
        const QString path = dir.filePath(QStringLiteral("missing/folder/log.csv"));
        FileDestination dest(path, sizeStrategy(1000, 3));
        QVERIFY(!dest.isValid());
        dest.write(QStringLiteral("lost"), InfoLevel);
        // The destination does not retry opening once the folder exists.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("missing/folder"))));
        dest.write(QStringLiteral("still lost"), InfoLevel);
        QVERIFY(!QFile::exists(path));
    }

    void closeIsFinal()
    {
        FileDestination dest(logPath(), sizeStrategy(1000, 3));
        dest.write(QStringLiteral("one"), InfoLevel);
        QVERIFY(dest.isValid());
        // After close() the destination stays invalid, and later writes are dropped.
        dest.close();
        QVERIFY(!dest.isValid());
        dest.write(QStringLiteral("two"), InfoLevel);
        QCOMPARE(readAll(logPath()), QByteArray("one\n"));
        QCOMPARE(dest.type(), QStringLiteral("file"));
    }

    // A failed rename never costs log lines: the current log and every old file are kept and
    // the log goes on growing in place.
    void failedRotationLosesNothing_data()
    {
        QTest::addColumn<QString>("failingName");
        QTest::addColumn<int>("oldOneAt");
        QTest::newRow("current log cannot become old file 1") << "VxUtilityLog.csv" << 2;
        QTest::newRow("old file 1 cannot be shifted") << "VxUtilityLog(1).csv" << 1;
    }
    void failedRotationLosesNothing()
    {
        QFETCH(QString, failingName);
        QFETCH(int, oldOneAt);
        // 95 + 10 = 105 exceeds 100, so the first write attempts a rotation.
        writeFile(logPath(), QByteArray(95, 'x'));
        writeFile(oldPath(1), "old1");
        QSharedPointer<FailingRenameStrategy> strategy(new FailingRenameStrategy);
        strategy->failFrom << failingName;
        strategy->setMaximumSizeInBytes(100);
        strategy->setBackupCount(5);
        {
            FileDestination dest(logPath(), strategy);
            dest.write(QStringLiteral("0123456789"), InfoLevel);
            dest.write(QStringLiteral("after"), InfoLevel);
        }
        // Both lines are appended to the same log: the failed rotation neither truncates it nor
        // loses the later line.
        QCOMPARE(readAll(logPath()), QByteArray(95, 'x') + "0123456789\nafter\n");
        // When the current log cannot be renamed, old file 1 has already moved to 2. When old file
        // 1 cannot move, it stays at 1.
        QCOMPARE(readAll(oldPath(oldOneAt)), QByteArray("old1"));
        QCOMPARE(oldFiles().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLogRotation)
#include "tst_logrotation.moc"
