/*
 * Simulates a newest-generation loader that programs itself, on a background thread. The
 * constructor starts run(), which polls the monitor's restart count every 5 ms. When a restart
 * leaves the monitor in Loader mode, programOnce reads the update structure and the SPI bundle
 * copy, then copies the images named by the mask. It reports each step to the monitor and to
 * m_reports, and finally restarts the monitor as the application. m_mutex guards the options,
 * reports, last structure and stop flag. Every wait goes through pause(), which returns false once
 * the destructor sets m_stop; each step uses that result to bail out.
 */
#include "simkelm5selfprogram.h"

#include "simmemory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace sim {

namespace {

// Little-endian read that returns 0 unless all four bytes are present, so a short read parses as
// zero: {0x0B, 0, 0, 0} gives 11.
uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    if (at + 4 > b.size())
        return 0;
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t le16(const std::vector<uint8_t>& b, size_t at)
{
    return at + 2 > b.size() ? 0 : uint16_t(b[at] | b[at + 1] << 8);
}

// Sends an image target to the SPI model if it lies below 0x800000 or in one of the three high
// windows. For example, 0x387F7000 is SPI, while 0x08004000 goes to internal flash.
bool inSpi(uint32_t address)
{
    return address < 0x800000u || (address & 0xFFC00000u) == 0x30000000u ||
           (address & 0xFF800000u) == 0x31000000u || (address & 0xFF800000u) == 0x38000000u;
}

// One 80-byte image record of the bundle: its type (the mask bit), SPI source, target, header and
// code offsets, the build read at +40, and the part text at +20.
struct Entry
{
    uint32_t type, spi, target, headerOffset, codeOffset, build;
    std::string part;
};

} // namespace

Kelm5Map kelm5MapOf(uint8_t code)
{
    Kelm5Map m;
    // Codes 9–23 get the 1664-byte bundle. Every other code, including 7 and 8, gets 1024 bytes
    // and the final branch, with the SPI copy at 0x3F7000.
    const bool first = code < 9 || code > 23;
    m.bundleSize = first ? 1024 : 1664;
    m.wideMask = code >= 12 && code <= 17;
    if (code >= 12 && code <= 14) {
        m.bundleAddress = 0x907C0000;
        m.updateStructureAddress = 0x907A0000;
        m.spiBundleAddress = 0x387F7000;
    } else if (code >= 15 && code <= 17) {
        m.bundleAddress = 0x10004000;
        m.updateStructureAddress = 0x10006000;
        m.spiBundleAddress = 0x7F7000;
    } else if (code >= 21 && code <= 23) {
        m.bundleAddress = 0x4000;
        m.updateStructureAddress = 0x6000;
        m.spiBundleAddress = 0x317F7000;
    } else {
        m.bundleAddress = 0x08004000;
        m.updateStructureAddress = 0x08008000;
        m.spiBundleAddress = first ? 0x3F7000 : 0x7F7000;
    }
    return m;
}

int Monitor::restarts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_restarts;
}

void Monitor::setFirmwareVersion(const std::string& version)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_config.fwVersion = version;
}

Kelm5SelfProgram::Kelm5SelfProgram(Bus& bus, std::shared_ptr<Monitor> monitor, uint8_t deviceType)
    : m_bus(bus), m_monitor(std::move(monitor)), m_code(deviceType), m_map(kelm5MapOf(deviceType))
{
    // Starting the thread in the body means every member, including m_map, is built before run()
    // reads it.
    m_thread = std::thread([this] { run(); });
}

Kelm5SelfProgram::~Kelm5SelfProgram()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Setting the flag under the lock and then notifying makes any pending pause() return
        // false. join() then waits for programOnce to unwind.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void Kelm5SelfProgram::setOptions(const Options& options)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_options = options;
}

std::vector<std::pair<uint32_t, uint16_t>> Kelm5SelfProgram::reports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reports;
}

std::vector<uint8_t> Kelm5SelfProgram::lastUpdateStructure() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastStructure;
}

bool Kelm5SelfProgram::pause(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // wait_for with a predicate returns the predicate's value. pause() is therefore true after the
    // full wait and false as soon as m_stop is set, immediately so if it already is.
    return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop; });
}

void Kelm5SelfProgram::report(uint32_t mask, uint16_t state)
{
    // The monitor's status changes before the report is recorded, and outside m_mutex.
    m_monitor->setUpdateStatus(mask, state);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reports.emplace_back(mask, state);
}

void Kelm5SelfProgram::run()
{
    int seen = m_monitor->restarts();
    while (pause(5)) {
        const int now = m_monitor->restarts();
        if (now == seen)
            continue;
        seen = now;
        // Only a restart into Loader programs; restarts into Application or LoaderUpdate are only
        // noted.
        if (m_monitor->mode() == Monitor::Mode::Loader)
            programOnce();
        // Restarts counted while programOnce ran are absorbed here, so they start no second run.
        seen = m_monitor->restarts();
    }
}

void Kelm5SelfProgram::programOnce()
{
    Options o;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        o = m_options;
    }
    if (!pause(o.startMs))
        return;

    // The update-information structure decides whether there is anything to do.
    std::vector<uint8_t> info;
    std::vector<uint8_t> bundle;
    m_monitor->withMemory([&](MemoryModel& m) {
        info = m.flash(m_map.updateStructureAddress, 128);
        bundle = m.spi(m_map.spiBundleAddress, m_map.bundleSize);
    });
    // The structure must carry a matching wordCrc over 31 words from offset 4 and the value 11 at
    // offset 4. Otherwise nothing is copied and the run is not counted as started.
    if (MemoryModel::wordCrc(info.data() + 4, 31) != le32(info, 0) || le32(info, 4) != 11)
        return;
    const uint32_t mask = m_map.wideMask ? le32(info, 112) : le16(info, 12);
    if (mask == 0)
        return;
    ++m_started;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastStructure = info;
    }

    // The images the SPI bundle lists.
    std::vector<Entry> entries;
    // A u16 at 6 below 257 allows 12 records, otherwise 20. The loop also stops at the last whole
    // 80-byte record: 36 + 80·12 = 996 fits 1024, and 36 + 80·20 = 1636 fits 1664.
    const uint32_t room = le16(bundle, 6) < 257 ? 12 : 20;
    const uint32_t count = std::min(le32(bundle, 32), room);
    for (uint32_t i = 0; i < count && 36 + 80 * (i + 1) <= bundle.size(); ++i) {
        const size_t at = 36 + 80 * i;
        Entry e{le32(bundle, at),
                le32(bundle, at + 4),
                le32(bundle, at + 8),
                le32(bundle, at + 12),
                le32(bundle, at + 16),
                le32(bundle, at + 40),
                {}};
        for (size_t c = 0; c < 20 && bundle[at + 20 + c]; ++c)
            e.part.push_back(char(bundle[at + 20 + c]));
        entries.push_back(e);
    }

    // Every image but those of the SFE part first, then the SFE images (types 10 to 12).
    std::vector<uint32_t> order;
    for (uint32_t bit = 0; bit < 32; ++bit) {
        if (bit < 10 || bit > 12)
            order.push_back(bit);
    }
    order.insert(order.end(), {10, 11, 12});

    uint32_t remaining = mask;
    report(remaining, 1);
    if (!pause(o.stepMs))
        return;
    int programmed = 0;
    for (uint32_t bit : order) {
        if (!(remaining & (1u << bit)))
            continue;
        // Returns before reporting this bit, so the last report stands, no restart follows and
        // m_finished stays put. With stallAfter 0 it stalls before the first image.
        if (o.failure == Failure::Stall && programmed == o.stallAfter)
            return; // silent from now on, and never back
        // Each bit reports 8 twice, before and after clearing it. Mask 0x9 gives (9,1), (9,8),
        // (8,8), (8,8), (0,8), (0,16), (0,32).
        report(remaining, 8);
        if (!pause(o.stepMs))
            return;
        if (o.failure != Failure::SkipCopies) {
            m_monitor->withMemory([&](MemoryModel& m) {
                for (const Entry& e : entries) {
                    // Every entry of this type is copied. A bit with no entry is still cleared and
                    // reported.
                    if (e.type != bit)
                        continue;
                    const std::vector<uint8_t> header = m.spi(e.spi + e.headerOffset, 128);
                    const uint32_t codeLength = le32(header, 64) - le32(header, 60);
                    // The copy runs to whichever ends later, the 128-byte header or the code. For
                    // example, header offset 0, code offset 0x200 and header words 0x1000 and
                    // 0x3000 give a length of 0x2200.
                    const uint32_t length = std::max(e.headerOffset + 128, e.codeOffset + codeLength);
                    const std::vector<uint8_t> bytes = m.spi(e.spi, length);
                    if (inSpi(e.target))
                        m.setSpi(e.target, bytes);
                    else
                        m.setFlash(e.target, bytes);
                }
            });
        }
        remaining &= ~(1u << bit);
        ++programmed;
        report(remaining, 8);
        if (!pause(o.stepMs))
            return;
    }
    report(0, 16);
    if (!pause(o.stepMs))
        return;

    std::string version;
    // The structure is used up whatever happened to the images.
    m_monitor->withMemory(
        [&](MemoryModel& m) { m.setFlash(m_map.updateStructureAddress, std::vector<uint8_t>(128, 0xFF)); });
    if (o.failure != Failure::SkipCopies) {
        // Makes the internal bundle match the SPI copy.
        m_monitor->withMemory([&](MemoryModel& m) { m.setFlash(m_map.bundleAddress, bundle); });
        // The application's version string: its part number with the build as the minor number.
        for (const Entry& e : entries) {
            // A later type-3 entry overrides an earlier one. For example, part "5300-000372-032"
            // with build 1015 gives "5300-000372-032.015".
            if (e.type == 3 && e.part.size() >= 15) {
                char minor[8];
                std::snprintf(minor, sizeof minor, ".%03u", unsigned(e.build % 1000));
                version = e.part.substr(0, 15) + minor;
            }
        }
    }
    report(0, 32);
    if (!pause(o.doneMs))
        return;
    // The version changes only after the done wait, and never under SkipCopies, which leaves
    // version empty.
    if (!version.empty())
        m_monitor->setFirmwareVersion(version);
    m_bus.restartMonitor(m_monitor, Monitor::Mode::Application);
    ++m_finished;
}

} // namespace sim
