// The newest monitor's 4 MiB log memory at 0x30000000: NOR flash of its own (erasing sets 4 KiB
// units to 0xFF, programming only clears bits), read by the application through CSAFE memory reads
// of kind 2 and by the loader through SPI flash reads; the user areas at the end of the SPI flash
// are read the same way. Every flash command is logged, and a test may make one fail.

#include "simmemory.h"

#include <algorithm>

namespace sim {

namespace {

uint32_t be(const uint8_t* p, int n)
{
    uint32_t x = 0;
    for (int i = 0; i < n; ++i)
        x = (x << 8) | p[i];
    return x;
}

std::vector<uint8_t> failure()
{
    const uint16_t code = uint16_t(int16_t(-10134));
    return {0, uint8_t(code >> 8), uint8_t(code)};
}

} // namespace

bool MemoryModel::inLogWindow(uint32_t address, uint32_t count)
{
    return address >= kLogBase && uint64_t(address) + count <= uint64_t(kLogBase) + kLogSize;
}

std::vector<uint8_t> MemoryModel::logMemory() const
{
    std::vector<uint8_t> out(kLogSize, 0xFF);
    m_log.forEach([&out](uint32_t offset, uint8_t byte) { out[offset] = byte; });
    return out;
}

void MemoryModel::setLogMemory(uint32_t offset, const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i < bytes.size() && offset + i < kLogSize; ++i) {
        if (bytes[i] == 0xFF)
            m_log.erase(offset + uint32_t(i));
        else
            m_log.set(offset + uint32_t(i), bytes[i]);
    }
}

void MemoryModel::failNext(char kind, uint32_t address)
{
    m_failures.emplace_back(kind, address);
}

bool MemoryModel::takeFailure(char kind, uint32_t address, uint32_t length)
{
    for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
        if (it->first == kind && it->second >= address && uint64_t(it->second) < uint64_t(address) + length) {
            m_failures.erase(it);
            return true;
        }
    }
    return false;
}

bool MemoryModel::logCsafeByte(uint8_t kind, uint32_t address, uint8_t* out) const
{
    if (m_layout != Layout::Newest || kind != 2)
        return false;
    if (inLogWindow(address)) {
        *out = m_log.get(address - kLogBase, 0xFF);
        return true;
    }
    // The favourites, user-static and user-dynamic areas: the last 0x8000 bytes of the SPI flash.
    if (address < m_spiSize && address >= m_spiSize - 0x8000u) {
        *out = m_spi.get(address, 0xFF);
        return true;
    }
    return false;
}

bool MemoryModel::logBinary(const uint8_t* q, size_t n, std::vector<uint8_t>& r)
{
    if (m_layout != Layout::Newest || n < 7)
        return false;
    const uint8_t op = q[0];
    if (op == 0x0D && be(q + 1, 2) == 64) {
        const uint32_t unit = be(q + 3, 4) & ~0xFFFu;
        const bool fail = takeFailure('E', unit, 0x1000);
        m_commands.push_back({'E', unit, 0x1000, fail});
        if (fail) {
            r = failure();
            return true;
        }
        if (!inLogWindow(unit))
            return false; // the SPI flash and the other flashes erase as before
        m_log.eraseRange(unit - kLogBase, uint64_t(unit - kLogBase) + 0x1000);
        m_erased.push_back(unit);
        r = {1, 0, 0, 0, 0};
        return true;
    }
    if (op != 0x29 && op != 0x2A)
        return false;
    const uint32_t address = be(q + 1, 4);
    const uint32_t count = be(q + 5, 2);
    const char kind = op == 0x29 ? 'W' : 'R';
    const bool fail = kind == 'W' && takeFailure('W', address, count);
    m_commands.push_back({kind, address, count, fail});
    if (fail) {
        r = failure();
        return true;
    }
    if (!inLogWindow(address))
        return false;
    if (!inLogWindow(address, count) || (op == 0x29 && n < 7 + count)) {
        r = failure();
        return true;
    }
    r = {1};
    const uint32_t offset = address - kLogBase;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t old = m_log.get(offset + i, 0xFF);
        if (op == 0x2A) {
            r.push_back(old);
        } else {
            const uint8_t now = uint8_t(old & q[7 + i]); // programming only clears bits
            if (now == 0xFF)
                m_log.erase(offset + i);
            else
                m_log.set(offset + i, now);
        }
    }
    return true;
}

} // namespace sim
