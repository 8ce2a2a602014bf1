#pragma once

// The newest monitor generation's loader programming itself: once the host has written images
// into SPI flash with the bundle and the update-information structure and restarted the
// loader, the loader reads the structure, copies each image named by its mask from SPI flash to
// its target, reports (images remaining, state) through its update-status commands, copies the
// bundle over its internal bundle and comes back as the application with the new version. It
// can stall or fail on demand. Written apart from the program's own memory map.

#include "simbus.h"
#include "simmonitor.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace sim {

// Where the newest generation keeps its bundle copies and update structure, by device type code.
struct Kelm5Map
{
    uint32_t bundleAddress = 0;          // internal bundle
    uint32_t updateStructureAddress = 0; // update-information structure (128 bytes)
    uint32_t bundleSize = 0;             // bundle structure size
    uint32_t spiBundleAddress = 0;       // the bundle copy in SPI flash
    bool wideMask = false;               // the mask is the u32 at 112 (else the u16 at 12)
};
Kelm5Map kelm5MapOf(uint8_t code);

class Kelm5SelfProgram
{
public:
    enum class Failure
    {
        None,
        Stall,     // after `stallAfter` images it stops reporting and never comes back
        SkipCopies // it reports every image done, but copies nothing and keeps its old bundle
    };
    struct Options
    {
        int startMs = 150; // after its restart, before it starts (the host sees the loader first)
        int stepMs = 60;   // per reported state
        int doneMs = 400;  // how long it reports "done" (32) before it restarts
        Failure failure = Failure::None;
        int stallAfter = 1;
    };

    Kelm5SelfProgram(Bus& bus, std::shared_ptr<Monitor> monitor, uint8_t deviceType);
    ~Kelm5SelfProgram();

    void setOptions(const Options& options);
    // Self-programming runs started (a valid structure with a mask) and finished (back as the
    // application).
    int started() const { return m_started; }
    int finished() const { return m_finished; }
    // Every (mask, state) reported, in order.
    std::vector<std::pair<uint32_t, uint16_t>> reports() const;
    // The update-information structure as the last run found it.
    std::vector<uint8_t> lastUpdateStructure() const;

private:
    void run();
    void programOnce();
    bool pause(int ms);
    void report(uint32_t mask, uint16_t state);

    Bus& m_bus;
    std::shared_ptr<Monitor> m_monitor;
    uint8_t m_code;
    Kelm5Map m_map;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    Options m_options;
    bool m_stop = false;
    std::atomic<int> m_started{0};
    std::atomic<int> m_finished{0};
    std::vector<std::pair<uint32_t, uint16_t>> m_reports;
    std::vector<uint8_t> m_lastStructure;
    std::thread m_thread;
};

} // namespace sim
