// The older monitors' loader and loader-update applications: where a restart lands, and the
// loader-update application's copy of the image buffer over the loader.
#include "simmemory.h"
#include "simmonitor.h"

namespace sim {

namespace {

// The image buffer the monitor names with specials 80 and 81.
constexpr uint32_t kImageBufferAddress = 0x20000000;
constexpr uint32_t kImageBufferSize = 0x10000;

// Where the application area starts on the older monitors' flash (the loader holds the first
// 64 KiB), and where a header keeps its part-number text.
constexpr uint32_t kApplicationAreas[] = {0x04010000, 0x10010000};
constexpr uint32_t kHeaderTextOffset = 0x26;

} // namespace

void MemoryModel::copyImageBuffer(uint32_t address)
{
    // The loader's 64 KiB are erased, then programmed from what the host wrote into the buffer.
    const uint32_t sector = address & ~0xFFFFu;
    m_flash.eraseRange(sector, uint64_t(sector) + 0x10000u);
    m_ram.forEachIn(
        kImageBufferAddress, uint64_t(kImageBufferAddress) + kImageBufferSize,
        [&](uint32_t at, uint8_t byte) { m_flash.set(address + (at - kImageBufferAddress), byte); });
}

void Monitor::setNextReturn(Return how)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nextReturn = how;
}

void Monitor::setEveryReturn(Return how)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_everyReturn = how;
}

bool Monitor::restart(int modeSwitch)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Return how = m_nextReturn != Return::Normal ? m_nextReturn : m_everyReturn;
    m_nextReturn = Return::Normal;
    ++m_restarts;
    switch (how) {
    case Return::Never:
        return false;
    case Return::Application:
        m_loader = false;
        m_loaderUpdate = false;
        return true;
    case Return::Loader:
        m_loader = true;
        m_loaderUpdate = false;
        return true;
    case Return::LoaderUpdate:
        m_loader = true;
        m_loaderUpdate = true;
        return true;
    case Return::Normal:
        break;
    }
    if (modeSwitch == 1) {
        m_loader = true;
        m_loaderUpdate = false;
        return true;
    }
    // The loader starts whatever its application area holds.
    const std::string part = m_config.loaderUpdateVersion.substr(0, 11);
    bool updater = false;
    if (m_config.generation != Generation::Kelm5 && !part.empty()) {
        for (uint32_t area : kApplicationAreas) {
            const std::vector<uint8_t> text = m_memory.flash(area + kHeaderTextOffset, uint32_t(part.size()));
            if (std::string(text.begin(), text.end()) == part)
                updater = true;
        }
    }
    m_loader = updater;
    m_loaderUpdate = updater;
    return true;
}

} // namespace sim
