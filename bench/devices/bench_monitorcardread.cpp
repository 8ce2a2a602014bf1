// Exchanges and time of a 32 KiB card read through KelmDevice::readCard (ready wait, probe,
// progress dialog, screen states) beside the device library's raw card read of the same
// card, in the same run against the simulated monitor. The raw read is the baseline. The short
// mode reads once of each in place of five times.

#include "benchrun.h"
#include "devicesfixture.h"
#include "scriptedprompt.h"
#include "tkcmdsetcsafe.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedPrompt prompt;
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(3);
    const auto card = cardImage(1, 32768);
    sim->insertCard(card);
    KelmDevice* monitor = on.attach(sim);
    if (!monitor) {
        std::fprintf(stderr, "the simulated monitor was not reported\n");
        return 1;
    }
    const int runs = BenchRun::pick(5, 1);
    double rawMs = 0, objectMs = 0;
    int rawExchanges = 0, objectExchanges = 0;
    for (int run = 0; run < runs; ++run) {
        std::vector<UINT8_T> buffer(32768);
        UINT32_T read = 0;
        sim->clearLog();
        QElapsedTimer timer;
        timer.start();
        if (tkcmdsetCSAFE_read_logblk8(monitor->unitId, 0, 32768, buffer.data(), &read) != 0 ||
            buffer != card) {
            std::fprintf(stderr, "raw card read failed\n");
            return 1;
        }
        rawMs += timer.nsecsElapsed() / 1e6;
        rawExchanges += int(sim->log().size());

        QByteArray data;
        sim->clearLog();
        timer.restart();
        if (!monitor->readCard(nullptr, data, 0) ||
            data != QByteArray(reinterpret_cast<const char*>(card.data()), qsizetype(card.size()))) {
            std::fprintf(stderr, "monitor card read failed\n");
            return 1;
        }
        objectMs += timer.nsecsElapsed() / 1e6;
        objectExchanges += int(sim->log().size());
    }
    rawMs /= runs;
    objectMs /= runs;
    rawExchanges /= runs;
    objectExchanges /= runs;
    // The object's read waits for its 200 ms ready tick before it starts.
    const double readyWaitMs = 200.0;
    std::printf("raw library card read (baseline)   %4d exchanges %9.1f ms\n", rawExchanges, rawMs);
    std::printf("KelmDevice::readCard               %4d exchanges %9.1f ms\n", objectExchanges, objectMs);
    std::printf("ratio to baseline                  %9.3f x exchanges %6.2f x time\n",
                double(objectExchanges) / rawExchanges, objectMs / rawMs);
    std::printf("ratio without the 200 ms ready wait %24.2f x time\n",
                std::max(0.0, objectMs - readyWaitMs) / rawMs);
    // The object adds the probe (state query, two 64-byte reads) and the screen-state
    // commands: a handful of exchanges over the 512 of the card itself.
    const bool withinExchanges = objectExchanges <= rawExchanges + 8;
    std::printf("%s: the object's extra exchanges are %d (expected at most 8)\n",
                withinExchanges ? "MEETS" : "MISSES", objectExchanges - rawExchanges);
    return BenchRun::figure(BenchRun::mark(withinExchanges),
                            "card read through the monitor object %.3f x the exchanges of the raw read "
                            "(mark: at most 8 more), %.2f x its time with the 200 ms ready wait",
                            double(objectExchanges) / rawExchanges, objectMs / rawMs);
}
