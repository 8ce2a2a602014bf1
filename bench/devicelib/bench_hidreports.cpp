// Counts the HID reports that card and memory reads take against the simulated monitor,
// per kilobyte, beside the fewest that the monitor's report size allows. One read of each kind is
// already a short run: the short mode measures the same.

#include "benchrun.h"
#include "simbus.h"
#include "testkey.h"
#include "tkcmdsetcsafe.h"
#include "tkcmdsetddi.h"
#include "tkcmdsetusb.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

std::atomic<int> attached{0};

void onEvent(UINT16_T, UINT8_T event, char*, char*, UINT16_T)
{
    if (event == 1)
        ++attached;
}

// Prints one read's figures; gives its reports beside the fewest.
double report(const char* what, int reports, double kilobytes, double minimum, double ms)
{
    std::printf("%-34s %8.2f reports/KB   minimum %6.2f reports/KB   %8.1f ms\n", what,
                2 * reports / kilobytes, minimum, ms);
    return 2 * reports / kilobytes / minimum;
}

} // namespace

int main()
{
    sim::Bus bus;
    bus.install();
    sim::Config config;
    std::copy(std::begin(sim::kTestKey), std::end(sim::kTestKey), config.key);
    auto monitor = std::make_shared<sim::Monitor>(config);
    bus.plug(monitor);
    tkcmdsetDDI_init();
    tkcmdsetCSAFE_init_protocol(1000);
    tkcmdsetDDI_register_events3(onEvent);
    for (int i = 0; i < 200 && attached.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (attached.load() == 0) {
        std::fprintf(stderr, "the simulated monitor was not announced\n");
        return 1;
    }
    UINT16_T payload = 0;
    tkcmdsetDDI_max_report_size(0, &payload);
    const double kb = 32.0;
    std::vector<UINT8_T> buffer(32768);
    UINT32_T read = 0;

    // One exchange is one output and one input report; "reports" counts both.
    bus.resetCounters();
    auto t0 = std::chrono::steady_clock::now();
    tkcmdsetCSAFE_read_logblk8(0, 0, 32768, buffer.data(), &read);
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // A CSAFE read carries 64 data bytes per exchange by its command layout; the report
    // itself could carry the payload less the frame and reply header.
    const int csafeOverhead =
        3 + 1 + 3 + 2 + 1 + 1; // frame header, status, wrapper, id, len, count, checksum, stop
    const double cardRatio =
        report("card read (CSAFE, 64 B blocks)", (bus.reportsRead() + bus.reportsWritten()) / 2, kb,
               2 * 1024.0 / (payload - csafeOverhead), ms);

    bus.resetCounters();
    t0 = std::chrono::steady_clock::now();
    tkcmdsetCSAFE_read_memblk8(0, 1, 0, 32768, buffer.data(), &read);
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    report("memory read (CSAFE, 64 B blocks)", (bus.reportsRead() + bus.reportsWritten()) / 2, kb,
           2 * 1024.0 / (payload - csafeOverhead), ms);

    bus.resetCounters();
    t0 = std::chrono::steady_clock::now();
    const UINT16_T block = UINT16_T(payload - 1);
    for (UINT32_T address = 0; address < 32768; address += block) {
        UINT16_T replyLength = 0;
        const UINT16_T n = UINT16_T(std::min<UINT32_T>(block, 32768 - address));
        tkcmdsetDDI_read_memblk8(0, address, buffer.data() + address, n, &replyLength);
    }
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const double binaryRatio =
        report("memory read (binary, M-1 B blocks)", (bus.reportsRead() + bus.reportsWritten()) / 2, kb,
               2 * 1024.0 / (payload - 1), ms);
    std::printf("(largest report payload M = %u bytes; reports counted in both directions)\n",
                unsigned(payload));

    tkcmdsetDDI_shutdown_all();
    sim::Bus::uninstall();
    return BenchRun::figure(BenchRun::Mark::None,
                            "HID reports of a card read (CSAFE) %.2f x the fewest the report size allows, "
                            "of a binary memory read %.2f x",
                            cardRatio, binaryRatio);
}
