// A diagnostics capture of a Kelm5's 4 MiB log memory from the simulated monitor: the HID
// exchanges of the read beside the fewest the report size allows (a read reply carries at most
// P - 1 data bytes after its status byte), and the time to decode the diagnostic log and write
// its JSON beside the time to write the same 4 MiB raw, both measured in this run. The image is
// the one make_diaglog.py builds (one record of every type and the bad entries). The short mode
// captures once in place of three times.

#include "benchrun.h"
#include "devicesfixture.h"
#include "kelmdiaglog.h"
#include "scriptedprompt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr quint32 LogMemory = 0x30000000;
constexpr int LogMemorySize = 0x400000;

quint32 word(const QByteArray& b, int at)
{
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedPrompt prompt;
    QTemporaryDir dir;
    QProcess make;
    make.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ZUREVID_DIAGLOG_SCRIPT), dir.path()});
    if (!make.waitForFinished(60000) || make.exitCode() != 0) {
        std::fprintf(stderr, "make_diaglog.py failed\n");
        return 1;
    }
    QFile file(dir.filePath(QStringLiteral("all_types.bin")));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray image = file.readAll();

    MonitorsOnBus on;
    auto config = sim::Config::forDeviceType(11, sim::kTestKey, "430012345");
    config.outputSizes = {20, 62, 120, 500};
    config.inputSizes = {20, 62, 120, 500};
    auto sim = MonitorsOnBus::monitor(config);
    sim->setLoaderMode(true);
    sim->withMemory(
        [&](sim::MemoryModel& m) { m.setLogMemory(0, std::vector<uint8_t>(image.begin(), image.end())); });
    KelmDevice* monitor = on.attach(sim);
    if (!monitor) {
        std::fprintf(stderr, "the simulated monitor was not reported\n");
        return 1;
    }

    const int runs = BenchRun::pick(3, 1);
    const int p = monitor->maxReportSize;
    const int fewest = (LogMemorySize + (p - 1) - 1) / (p - 1);
    double readMs = 0, decodeMs = 0, rawMs = 0;
    int exchanges = 0;
    for (int run = 0; run < runs; ++run) {
        QByteArray captured(LogMemorySize, '\xFF');
        QProgressDialog dialog;
        QString text = QStringLiteral("Reading SPI Log Data...");
        sim->clearLog();
        QElapsedTimer timer;
        timer.start();
        if (!monitor->readFlash(&dialog, reinterpret_cast<ushort*>(captured.data()), LogMemory,
                                LogMemorySize / 2, text) ||
            captured != image) {
            std::fprintf(stderr, "the capture did not read the log memory\n");
            return 1;
        }
        readMs += timer.nsecsElapsed() / 1e6;
        exchanges += int(sim->log().size());

        // Baseline of the writing: the same 4 MiB written raw.
        timer.restart();
        QSaveFile raw(dir.filePath(QStringLiteral("raw.bin")));
        if (!raw.open(QIODevice::WriteOnly) || raw.write(captured) != captured.size() || !raw.commit())
            return 1;
        rawMs += timer.nsecsElapsed() / 1e6;

        timer.restart();
        QByteArray header = captured.left(0x1000);
        QByteArray table = captured.mid(word(captured, 0x18), word(captured, 0x1C));
        QByteArray records = captured.mid(word(captured, 0x28), word(captured, 0x2C));
        kelmDiagLog log;
        log.parse(&header, &table, &records);
        QString json = dir.filePath(QStringLiteral("capture.json"));
        if (!log.saveToJsonFile(json))
            return 1;
        decodeMs += timer.nsecsElapsed() / 1e6;
    }
    readMs /= runs;
    decodeMs /= runs;
    rawMs /= runs;
    exchanges /= runs;
    std::printf("4 MiB log memory read, report size %d bytes\n", p);
    std::printf("fewest exchanges the report allows (baseline) %6d\n", fewest);
    std::printf("exchanges of the capture                       %6d   %.3f x baseline   %8.1f ms\n",
                exchanges, double(exchanges) / fewest, readMs);
    std::printf("4 MiB written raw (baseline)                   %8.1f ms\n", rawMs);
    std::printf("decode and write JSON                          %8.1f ms   %.2f x baseline\n", decodeMs,
                decodeMs / rawMs);
    // Each block read asks for P - 10 bytes (the loader's reply framing), so a few percent more
    // exchanges than the fewest are expected; more than 5 % would mean wasted exchanges.
    const bool meets = exchanges <= fewest * 105 / 100;
    std::printf("%s: the capture takes %.1f %% more exchanges than the fewest (expected at most 5 %%)\n",
                meets ? "MEETS" : "MISSES", 100.0 * (exchanges - fewest) / fewest);
    return BenchRun::figure(BenchRun::mark(meets),
                            "4 MiB log memory captured in %.3f x the fewest exchanges the report allows "
                            "(mark: 1.05), decoded to JSON in %.2f x the time of a raw write",
                            double(exchanges) / fewest, decodeMs / rawMs);
}
