#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>

namespace sim {

// A sparse byte memory: a byte is present once written, and absent again once erased; what an
// absent byte reads as is the caller's (0xFF for flash, 0 for RAM). Bytes are kept in 4 KiB pages,
// so filling megabytes of flash costs a few allocations rather than one per byte.
class ByteStore
{
public:
    const uint8_t* find(uint32_t address) const
    {
        const auto it = m_pages.find(address & ~kPageMask);
        if (it == m_pages.end() || !it->second->present.test(address & kPageMask))
            return nullptr;
        return &it->second->bytes[address & kPageMask];
    }
    uint8_t get(uint32_t address, uint8_t blank) const
    {
        const uint8_t* byte = find(address);
        return byte ? *byte : blank;
    }
    bool contains(uint32_t address) const { return find(address) != nullptr; }

    void set(uint32_t address, uint8_t value)
    {
        std::unique_ptr<Page>& page = m_pages[address & ~kPageMask];
        if (!page)
            page = std::make_unique<Page>();
        page->bytes[address & kPageMask] = value;
        page->present.set(address & kPageMask);
    }
    void erase(uint32_t address)
    {
        const auto it = m_pages.find(address & ~kPageMask);
        if (it == m_pages.end())
            return;
        it->second->present.reset(address & kPageMask);
        if (it->second->present.none())
            m_pages.erase(it);
    }
    // Erases [first, end).
    void eraseRange(uint32_t first, uint64_t end)
    {
        auto it = m_pages.lower_bound(first & ~kPageMask);
        while (it != m_pages.end() && it->first < end) {
            const uint64_t pageEnd = uint64_t(it->first) + kPageSize;
            if (it->first >= first && pageEnd <= end) {
                it = m_pages.erase(it);
                continue;
            }
            for (uint64_t a = std::max<uint64_t>(it->first, first); a < std::min(pageEnd, end); ++a)
                it->second->present.reset(size_t(a & kPageMask));
            it = it->second->present.none() ? m_pages.erase(it) : std::next(it);
        }
    }
    // Calls f(address, byte) for each present byte in [first, end), in address order.
    template <typename F> void forEachIn(uint32_t first, uint64_t end, F f) const
    {
        for (auto it = m_pages.lower_bound(first & ~kPageMask); it != m_pages.end() && it->first < end;
             ++it) {
            for (uint32_t i = 0; i < kPageSize; ++i) {
                const uint64_t a = uint64_t(it->first) + i;
                if (a >= first && a < end && it->second->present.test(i))
                    f(uint32_t(a), it->second->bytes[i]);
            }
        }
    }
    template <typename F> void forEach(F f) const { forEachIn(0, uint64_t(1) << 32, f); }

private:
    static constexpr uint32_t kPageSize = 0x1000;
    static constexpr uint32_t kPageMask = kPageSize - 1;
    struct Page
    {
        std::array<uint8_t, kPageSize> bytes{};
        std::bitset<kPageSize> present;
    };
    std::map<uint32_t, std::unique_ptr<Page>> m_pages;
};

} // namespace sim
