// HID exchanges per kilobyte of the monitor object's flash transfers (16-bit flash of an older
// monitor, SPI flash of the newest) beside the fewest exchanges the report size allows for the
// same bytes, in the same run against the simulated monitor. The fewest exchanges are the
// baseline: a write request carries at most P - 9 data bytes (an even count) after its opcode,
// address and count, a read reply at most P - 1 after its status byte. The short mode moves 8 KiB
// in place of 64 KiB.

#include "benchrun.h"
#include "devicesfixture.h"
#include "scriptedprompt.h"
#include "updatewidget.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

struct Row
{
    const char* name;
    uint8_t code;
    bool write;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedPrompt prompt;
    const uint kWords = BenchRun::pick(32768u, 4096u); // 64 KiB, or 8 KiB
    const double kib = kWords * 2 / 1024.0;
    const Row rows[] = {{"16-bit flash write", 3, true},
                        {"16-bit flash read", 3, false},
                        {"SPI flash write", 9, true},
                        {"SPI flash read", 9, false}};
    bool allMeet = true;
    double worst = 0; // the highest ratio of the exchanges to the fewest
    std::printf("%-20s %5s %12s %12s %8s %10s\n", "transfer", "P", "exch/KiB", "min/KiB", "ratio", "ms/KiB");
    for (const Row& row : rows) {
        MonitorsOnBus on;
        auto config = sim::Config::forDeviceType(row.code, sim::kTestKey, "430012345");
        config.outputSizes = {20, 62, 120, 500};
        config.inputSizes = {20, 62, 120, 500};
        auto sim = MonitorsOnBus::monitor(config);
        KelmDevice* monitor = on.attach(sim);
        if (!monitor) {
            std::fprintf(stderr, "the simulated monitor was not reported\n");
            return 1;
        }
        for (UINT16_T p : {UINT16_T(62), UINT16_T(120), UINT16_T(500)}) {
            monitor->maxReportSize = p;
            std::vector<ushort> data(kWords);
            for (uint i = 0; i < kWords; ++i)
                data[i] = ushort(i * 31);
            const uint address = row.code >= 7 ? 0x100000u : 0x04040000u;
            QString message = QStringLiteral("Benchmark");
            sim->clearLog();
            QElapsedTimer timer;
            timer.start();
            const bool ok = row.write ? monitor->writeFlash(static_cast<UpdateWidget*>(nullptr), data.data(),
                                                            address, kWords, message)
                                      : monitor->readFlash(static_cast<UpdateWidget*>(nullptr), data.data(),
                                                           address, kWords, message);
            const double ms = timer.nsecsElapsed() / 1e6;
            if (!ok) {
                std::fprintf(stderr, "%s failed with %d\n", row.name, monitor->lastError);
                return 1;
            }
            const int exchanges = sim->exchanges();
            int perRequest = row.write ? int(p) - 9 : int(p) - 1;
            if (row.write && (perRequest & 1))
                --perRequest;
            const int fewest = int((kWords * 2 + uint(perRequest) - 1) / uint(perRequest));
            const double ratio = double(exchanges) / fewest;
            worst = std::max(worst, ratio);
            std::printf("%-20s %5d %12.2f %12.2f %8.3f %10.3f\n", row.name, int(p), exchanges / kib,
                        fewest / kib, ratio, ms / kib);
            // Blocks are P - 10 bytes (whole words of that for 16-bit flash), reads included, plus
            // the two texts on the display: the figure may exceed the fewest by that much.
            const double allowed = double(perRequest) / (int(p) - 10) + 0.01;
            if (ratio > allowed + 2.0 / fewest)
                allMeet = false;
        }
    }
    std::printf("%s: every transfer within its P - 10 byte blocks of the fewest exchanges the report allows"
                " (reads leave 9 bytes of each reply unused by design)\n",
                allMeet ? "MEETS" : "MISSES");
    return BenchRun::figure(BenchRun::mark(allMeet),
                            "flash transfers through the monitor object at most %.3f x the fewest exchanges "
                            "the report size allows (mark: the P - 10 byte blocks)",
                            worst);
}
