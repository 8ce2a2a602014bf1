// A full Kelm5 log memory rewritten through the window (erase, then the access table, the record
// region and the user-dynamic area written through the loader) against the simulated monitor:
// erase commands and write exchanges beside the fewest the memory map and the report size allow,
// which are the baseline. A write request carries at most P - 9 data bytes (an even count) after
// its opcode, address and count; an erase command clears one 4 KiB unit. One rewrite is already a
// short run: the short mode measures the same.

#include "../../tests/mainwindow/results/resultsrig.h"
#include "benchrun.h"
#include "kelmdevice.h"
#include "layoutsums.h"
#include "scriptedprompt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>

namespace {

// A consistent header naming the fixed places, a full access table and a full record region.
std::vector<uint8_t> fullLogMemory()
{
    std::vector<uint8_t> memory(0x400000, 0xFF);
    const quint32 words[12] = {0,      0,      0x1000, 0x1000,   0x2000,   0x8000,
                               0xA000, 0x4000, 0xE000, 0x372000, 0x380000, 0x80000};
    for (int i = 0; i < 12; ++i)
        qToLittleEndian(words[i], memory.data() + 4 * i);
    for (int i = 12; i < 32; ++i)
        qToLittleEndian(quint32(0), memory.data() + 4 * i);
    qToLittleEndian(CardLayouts::crc32OfWords(memory.data() + 4, 31), memory.data());
    const quint32 recordLength = 0x372000 / 1024 & ~3u;
    for (quint32 e = 0; e < 1024; ++e) {
        uint8_t* entry = memory.data() + 0x2000 + 32 * e;
        std::fill(entry, entry + 32, uint8_t(e));
        entry[0] = 0x80;
        qToLittleEndian(quint32(0xE000 + e * recordLength), entry + 16);
        qToLittleEndian(quint16(recordLength), entry + 24);
        qToLittleEndian(quint16(e + 1), entry + 26);
    }
    for (quint32 i = 0xE000; i < 0x380000; ++i)
        memory[i] = uint8_t(i * 31 + (i >> 11));
    return memory;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedPrompt prompt;
    ResultsRig rig(9, true);
    rig.monitor->withMemory([](sim::MemoryModel& m) {
        m.setLogMemory(0, fullLogMemory());
        m.setSpi(0x7FC000, std::vector<uint8_t>(0x2000, 0x42));
    });
    if (!rig.attach()) {
        std::fprintf(stderr, "the simulated monitor was not reported\n");
        return 1;
    }
    VxUtilityMainWindow& w = *rig.window;
    if (!w.transferFromKelm5(w.usbLogBookImage)) {
        std::fprintf(stderr, "reading the log memory failed\n");
        return 1;
    }
    rig.monitor->withMemory([](sim::MemoryModel& m) { m.clearCommands(); });
    rig.monitor->setEveryReturn(sim::Monitor::Return::Loader); // stays in its loader after the work
    QElapsedTimer timer;
    timer.start();
    w.transferToKelm5();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!w.repairSucceeded) {
        std::fprintf(stderr, "the rewrite failed\n");
        return 1;
    }
    int erases = 0, writes = 0;
    rig.monitor->withMemory([&](sim::MemoryModel& m) {
        for (const auto& c : m.commands()) {
            erases += c.kind == 'E';
            writes += c.kind == 'W';
        }
    });
    const auto& sizes = rig.monitor->config().outputSizes;
    const int report = int(*std::max_element(sizes.begin(), sizes.end()));
    const int perWrite = (report - 9) & ~1;
    const quint64 bytes = quint64(w.usbLogBookImage.logDataAccessTbl.size()) +
                          quint64(w.usbLogBookImage.logDataStorage.size()) + 0x2000;
    const int minimumErases = (0x8000 + 0x372000 + 0x2000) / 0x1000;
    const quint64 minimumWrites =
        (quint64(w.usbLogBookImage.logDataAccessTbl.size()) + perWrite - 1) / perWrite +
        (quint64(w.usbLogBookImage.logDataStorage.size()) + perWrite - 1) / perWrite +
        (0x2000 + perWrite - 1) / perWrite;
    std::printf("Kelm5 log memory rewrite (%llu bytes, report %d bytes):\n", (unsigned long long)bytes,
                report);
    std::printf("  erase commands  %6d, fewest %6d: ratio %.3f\n", erases, minimumErases,
                double(erases) / minimumErases);
    std::printf("  write exchanges %6d, fewest %6llu: ratio %.3f\n", writes,
                (unsigned long long)minimumWrites, double(writes) / double(minimumWrites));
    std::printf("  time %.0f ms (%.1f us per exchange)\n", ms, 1000.0 * ms / double(erases + writes));
    const bool fewest = erases <= minimumErases && quint64(writes) <= minimumWrites;
    if (!fewest)
        std::printf("  MISSES the fewest exchanges the report size allows\n");
    if (!prompt.messages.isEmpty()) {
        std::fprintf(stderr, "the window asked: %s\n", qPrintable(prompt.messageTexts().join(" | ")));
        return 1;
    }
    return BenchRun::figure(BenchRun::mark(fewest),
                            "Kelm5 log memory rewritten in %.3f x the fewest erase commands and %.3f x the "
                            "fewest write exchanges (mark: 1)",
                            double(erases) / minimumErases, double(writes) / double(minimumWrites));
}
