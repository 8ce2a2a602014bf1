// Prints how long it takes to check and decode a full card image (expandKelm3Data: checks, walks,
// repair, model) and to write it back (compressKelm3Data), for a clean card and damaged ones.
// The images come from the test fixture script, so the bench needs Python 3. Every question is
// answered as a user who cancels. The short mode reads and writes each image once.
//   bench_cardimage [repetitions=50]

#include "benchrun.h"
#include "quillet.h"
#include "quilletbinary.h"
#include "scriptedprompt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <memory>

namespace {

struct Timing
{
    double readMs = 0, writeMs = 0;
    bool read = false, written = false;
    int workouts = 0;
};

Timing measure(const QByteArray& bytes, int repetitions)
{
    Timing t;
    QElapsedTimer clock;
    qint64 readNs = 0, writeNs = 0;
    for (int i = 0; i < repetitions; ++i) {
        auto image = std::make_unique<QuilletBinary>();
        image->cardBytes = bytes;
        clock.start();
        t.read = image->expandKelm3Data();
        readNs += clock.nsecsElapsed();
        t.workouts = image->totalWorkouts;
        clock.start();
        t.written = image->compressKelm3Data(image->quillet);
        writeNs += clock.nsecsElapsed();
    }
    t.readMs = readNs / 1e6 / repetitions;
    t.writeMs = writeNs / 1e6 / repetitions;
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : BenchRun::pick(50, 1);
    ScriptedPrompt prompt;

    QTemporaryDir dir;
    QProcess script;
    const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    script.start(python,
                 {ZUREVID_SOURCE_DIR "/tests/cardimage/image/make_card_images.py", "generate", dir.path()});
    if (!script.waitForFinished(120000) || script.exitCode() != 0) {
        std::fprintf(stderr, "the fixture script failed: %s\n", script.readAllStandardError().constData());
        return 1;
    }
    auto load = [&](const char* name) {
        QFile f(dir.filePath(QString(name) + ".bin"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // The full card with Anna's chain cut loose: every one of her records is an orphan (the
    // manual repair is cancelled, so nothing is written back).
    QByteArray orphaned = load("full_card");
    qToBigEndian<quint32>(0xFFFFFF, reinterpret_cast<uchar*>(orphaned.data()) + 338 + 70);

    struct Case
    {
        const char* label;
        QByteArray bytes;
    } cases[] = {
        {"full 32 KB card, clean", load("full_card")},
        {"full 32 KB card, pointers and dynamic records wrong (automatic repair)", load("full_damaged")},
        {"full 32 KB card, one user's chain cut loose (orphans, repair cancelled)", orphaned},
        {"128 KB card, 4200 records (more than the record table)", load("too_many_records")},
    };
    std::printf("card image check and decode, %d repetitions each\n", repetitions);
    std::printf("%-75s %8s %10s %10s\n", "image", "records", "read ms", "write ms");
    Timing clean;
    for (const Case& c : cases) {
        const Timing t = measure(c.bytes, repetitions);
        std::printf("%-75s %8d %10.3f %10s\n", c.label, t.workouts, t.readMs,
                    t.written ? qPrintable(QString::number(t.writeMs, 'f', 3)) : "refused");
        if (&c == &cases[0])
            clean = t;
    }
    if (!clean.read || !clean.written) {
        std::fprintf(stderr, "the clean card did not read and write back\n");
        return 1;
    }
    return BenchRun::figure(BenchRun::Mark::None,
                            "full 32 KB card read and checked in %.3f ms, written in %.3f ms (no baseline)",
                            clean.readMs, clean.writeMs);
}
