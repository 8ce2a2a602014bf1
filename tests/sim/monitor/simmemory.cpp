/*
 * Answers the simulated monitor's memory requests: binary erase, write, read, EEPROM, CRC and
 * special requests, and CSAFE memory reads, over sparse byte stores for flash, SPI flash and RAM
 * plus a 4 KiB EEPROM vector. The log memory's handlers get the first look at every binary request
 * and CSAFE byte, and only what they decline reaches the code here. Erase and the specials 82 and
 * 83 share state with the loader code: erased units are recorded in order, and special 82 rewinds
 * the status script that special 83 steps through. Absent flash and SPI bytes read as 0xFF and
 * absent RAM bytes as 0.
 */
#include "simmemory.h"

#include <algorithm>

namespace sim {

namespace {

// Reads n bytes as one big-endian number, as every address and count field in a request is sent.
uint32_t be(const uint8_t* p, int n)
{
    uint32_t x = 0;
    for (int i = 0; i < n; ++i)
        x = (x << 8) | p[i];
    return x;
}

// Appends x as four bytes, most significant first.
void put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(uint8_t(x >> s));
}

// The monitor's error reply: status byte 0, then the code as a 16-bit two's-complement value, high
// byte first.
std::vector<uint8_t> failure()
{
    const uint16_t code = uint16_t(int16_t(-10134));
    return {0, uint8_t(code >> 8), uint8_t(code)};
}

// The newest monitor's erase unit at an address outside its SPI flash: internal flash of
// 4 x 16 KiB, 64 KiB and 3 x 128 KiB from 0x08000000; NOR flash of 64 KiB units with 8 KiB
// units in its last 64 KiB from 0x68000000. False where nothing is erasable.
bool newestUnit(uint32_t address, uint32_t* start, uint32_t* size)
{
    // Nine boundaries delimit the eight internal sectors, so entry i+1 is the end of sector i; for
    // example 0x08012345 falls in [0x08010000, 0x08020000) and gives start 0x08010000 and size 64
    // KiB.
    static const uint32_t internal[] = {0x08000000u, 0x08004000u, 0x08008000u, 0x0800C000u, 0x08010000u,
                                        0x08020000u, 0x08040000u, 0x08060000u, 0x08080000u};
    for (int i = 0; i < 8; ++i) {
        if (address >= internal[i] && address < internal[i + 1]) {
            *start = internal[i];
            *size = internal[i + 1] - internal[i];
            return true;
        }
    }
    // Only the last 64 KiB use the small unit: 0x683F2345 gives size 0x2000 and start 0x683F2000,
    // while 0x683E1234 gives size 0x10000 and start 0x683E0000.
    if (address >= 0x68000000u && address < 0x68400000u) {
        *size = address < 0x683F0000u ? 0x10000u : 0x2000u;
        *start = address & ~(*size - 1);
        return true;
    }
    // The external flash of the third hardware version (64 KiB units) and the internal flash
    // of the fourth (8 KiB units), which hold their bundle and update-information structure.
    if (address >= 0x90000000u && address < 0x91000000u) {
        *size = 0x10000u;
        *start = address & ~(*size - 1);
        return true;
    }
    if (address >= 0x10000000u && address < 0x10200000u) {
        *size = 0x2000u;
        *start = address & ~(*size - 1);
        return true;
    }
    return false;
}

} // namespace

MemoryModel::MemoryModel(Layout layout, uint32_t spiSize, bool memoryWordsMsbFirst)
    : m_layout(layout), m_spiSize(spiSize), m_msbFirst(memoryWordsMsbFirst), m_eeprom(4096, 0xFF)
{}

// SPI flash is reached by plain offsets below 8 MiB, through a 4 MiB window at 0x30000000, or
// through 8 MiB windows at 0x31000000 and 0x38000000; the older layout has no SPI window at all.
bool MemoryModel::inSpiWindow(uint32_t address) const
{
    if (m_layout != Layout::Newest)
        return false;
    return address < 0x800000u || (address & 0xFFC00000u) == 0x30000000u ||
           (address & 0xFF800000u) == 0x31000000u || (address & 0xFF800000u) == 0x38000000u;
}

// Strips the window base to get the SPI offset (0x31001234 gives 0x1234, a plain offset stays as
// it is) and refuses any range that runs past the SPI flash size.
bool MemoryModel::spiOffset(uint32_t address, uint32_t count, uint32_t* offset) const
{
    uint32_t o = address;
    if ((address & 0xFFC00000u) == 0x30000000u)
        o = address - 0x30000000u;
    else if ((address & 0xFF800000u) == 0x31000000u || (address & 0xFF800000u) == 0x38000000u)
        o = address & 0x007FFFFFu;
    if (uint64_t(o) + count > m_spiSize)
        return false;
    *offset = o;
    return true;
}

bool MemoryModel::erase(uint32_t address)
{
    uint32_t start = 0;
    uint32_t size = 0;
    ByteStore* store = &m_flash;
    uint32_t base = 0;
    // The older layout erases a 64 KiB sector of its 16-bit flash whatever the address.
    if (m_layout == Layout::Older) {
        size = 0x10000u;
        start = address & ~(size - 1);
    } else if (inSpiWindow(address)) {
        uint32_t offset = 0;
        if (!spiOffset(address, 1, &offset))
            return false;
        size = 0x1000u;
        start = address & ~(size - 1);
        // base is the gap between the window address and the SPI offset, so start - base is the
        // unit's offset; for 0x38005123, start is 0x38005000, the offset unit is 0x5000, base is
        // 0x38000000 and the erase covers offsets 0x5000 to 0x5FFF.
        base = start - (offset & ~(size - 1));
        store = &m_spi;
    } else if (!newestUnit(address, &start, &size)) {
        return false;
    }
    const uint32_t first = start - base;
    store->eraseRange(first, uint64_t(first) + size);
    // The unit is recorded by its address as the monitor was given it, not by its SPI offset.
    m_erased.push_back(start);
    return true;
}

uint32_t MemoryModel::wordCrc(const uint8_t* data, size_t words)
{
    // Starts at all ones, shifts most significant bit first with no reflection and applies no
    // final XOR; each word is assembled from four bytes, least significant first.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t w = 0; w < words; ++w) {
        const uint32_t word = uint32_t(data[4 * w]) | uint32_t(data[4 * w + 1]) << 8 |
                              uint32_t(data[4 * w + 2]) << 16 | uint32_t(data[4 * w + 3]) << 24;
        crc ^= word;
        for (int b = 0; b < 32; ++b)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

bool MemoryModel::binary(const uint8_t* q, size_t n, std::vector<uint8_t>& r)
{
    // The log memory takes log-window reads, writes and erases and logs every erase, write and
    // read command before anything below runs.
    if (logBinary(q, n, r))
        return true;
    const uint8_t op = q[0];
    switch (op) {
    case 0x0A: {
        // The text runs up to the first zero byte, or to the end of the request when there is
        // none.
        const size_t end = std::find(q + 1, q + n, 0) - q;
        m_echo.emplace_back(reinterpret_cast<const char*>(q + 1), end - 1);
        r = {1};
        return true;
    }
    case 0x0D: {
        if (n < 7)
            return false;
        const uint16_t sub = uint16_t(be(q + 1, 2));
        const uint32_t arg = be(q + 3, 4);
        uint32_t value = 0;
        if (sub == 64) {
            if (!erase(arg)) {
                r = failure();
                return true;
            }
        } else if (sub == 82) {
            if (m_refuseStart) {
                r = failure();
                return true;
            }
            m_scriptPosition = 0;
            copyImageBuffer(arg);
        } else if (sub == 83) {
            // The script is never empty because setImageBufferScript replaces an empty list with
            // {1}, so once the position passes the end the last status repeats.
            value = m_script[std::min(m_scriptPosition, m_script.size() - 1)];
            ++m_scriptPosition;
        } else {
            return false;
        }
        // Every special handled here replies status 1 and a 32-bit value, which stays 0 for erase
        // and start.
        r = {1};
        put32(r, value);
        return true;
    }
    // Writes: 0x1A and 0x1E to RAM, 0x22 to flash and 0x29 to SPI flash; 0x1A and 0x22 count
    // 16-bit words, so 0x22 with count 3 writes 6 bytes and needs at least 13 request bytes.
    case 0x1A:
    case 0x1E:
    case 0x22:
    case 0x29: {
        // Unlike an unknown special, a short or truncated write is answered with the error rather
        // than declined.
        if (n < 7) {
            r = failure();
            return true;
        }
        const uint32_t address = be(q + 1, 4);
        uint32_t count = be(q + 5, 2);
        if (op == 0x1A || op == 0x22)
            count *= 2;
        if (n < 7 + count) {
            r = failure();
            return true;
        }
        r = {1};
        if (op == 0x29) {
            uint32_t offset = 0;
            if (!spiOffset(address, count, &offset)) {
                r = failure();
                return true;
            }
            for (uint32_t i = 0; i < count; ++i) // programming only clears bits
                m_spi.set(offset + i, uint8_t(m_spi.get(offset + i, 0xFF) & q[7 + i]));
        } else if (op == 0x22) {
            for (uint32_t i = 0; i < count; ++i)
                m_flash.set(address + i, uint8_t(m_flash.get(address + i, 0xFF) & q[7 + i]));
        } else {
            for (uint32_t i = 0; i < count; ++i)
                m_ram.set(address + i, q[7 + i]);
        }
        return true;
    }
    // Reads: 0x1F from RAM, 0x23 from flash with a count in 16-bit words, and 0x2A from SPI flash,
    // checked against its size before reading.
    case 0x1F:
    case 0x23:
    case 0x2A: {
        if (n < 7) {
            r = failure();
            return true;
        }
        const uint32_t address = be(q + 1, 4);
        uint32_t count = be(q + 5, 2);
        if (op == 0x23)
            count *= 2;
        if (op == 0x2A) {
            uint32_t offset = 0;
            if (!spiOffset(address, count, &offset)) {
                r = failure();
                return true;
            }
            r = {1};
            const auto bytes = spi(address, count);
            r.insert(r.end(), bytes.begin(), bytes.end());
        } else {
            r = {1};
            const auto bytes = op == 0x23 ? flash(address, count) : ram(address, count);
            r.insert(r.end(), bytes.begin(), bytes.end());
        }
        return true;
    }
    case 0x24:
    case 0x25: {
        // EEPROM requests carry a 16-bit address and count: 0x24 writes the bytes that follow and
        // 0x25 reads, and any range past the 4096 bytes fails.
        if (n < 5) {
            r = failure();
            return true;
        }
        const uint32_t address = be(q + 1, 2);
        const uint32_t count = be(q + 3, 2);
        if ((op == 0x24 && n < 5 + count) || address + count > m_eeprom.size()) {
            r = failure();
            return true;
        }
        r = {1};
        if (op == 0x24)
            std::copy_n(q + 5, count, m_eeprom.begin() + address);
        else
            r.insert(r.end(), m_eeprom.begin() + address, m_eeprom.begin() + address + count);
        return true;
    }
    case 0x2C: {
        if (n < 9) {
            r = failure();
            return true;
        }
        const uint32_t address = be(q + 1, 4);
        const uint32_t words = be(q + 5, 4);
        // The limit of 0x400000 words (16 MiB) keeps words * 4 inside 32 bits.
        if (words > 0x400000u) {
            r = failure();
            return true;
        }
        const auto bytes = inSpiWindow(address) ? spi(address, words * 4) : flash(address, words * 4);
        // spi() returns nothing for a range past the SPI flash, so a short result means the range
        // was out of bounds.
        if (bytes.size() != size_t(words) * 4) {
            r = failure();
            return true;
        }
        r = {1};
        put32(r, wordCrc(bytes.data(), words));
        return true;
    }
    default:
        // Declined requests go on to the monitor's own handling.
        return false;
    }
}

std::vector<uint8_t> MemoryModel::csafeRead(uint8_t kind, uint32_t address, uint32_t count) const
{
    std::vector<uint8_t> out(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        // An older little-endian monitor sends each 32-bit word most significant byte first.
        const uint32_t at = m_msbFirst ? address + (i & ~3u) + (3 - (i & 3u)) : address + i;
        // Order of lookup: log memory and user areas, then the EEPROM mirror at 0x40000000, then
        // mapped flash, and last RAM, which reads 0 where nothing was set.
        if (logCsafeByte(kind, at, &out[i]))
            continue;
        if (kind == 2 && at >= 0x40000000u && at < 0x40000000u + m_eeprom.size())
            out[i] = m_eeprom[at - 0x40000000u];
        else if (kind == 2 && mappedFlashByte(at, &out[i]))
            continue;
        else
            out[i] = m_ram.get(at, 0);
    }
    return out;
}

std::vector<uint8_t> MemoryModel::flash(uint32_t address, uint32_t length) const
{
    std::vector<uint8_t> out(length);
    for (uint32_t i = 0; i < length; ++i)
        out[i] = m_flash.get(address + i, 0xFF);
    return out;
}

void MemoryModel::setFlash(uint32_t address, const std::vector<uint8_t>& bytes)
{
    // Sets bytes as given, with no bit clearing, so tests can lay out flash contents freely.
    for (size_t i = 0; i < bytes.size(); ++i)
        m_flash.set(address + uint32_t(i), bytes[i]);
}

std::vector<uint8_t> MemoryModel::spi(uint32_t address, uint32_t length) const
{
    // Only a range lying wholly in the log window reads the log memory; one that crosses its end
    // falls through to the SPI flash window.
    if (m_layout == Layout::Newest && inLogWindow(address, length)) {
        std::vector<uint8_t> out(length);
        for (uint32_t i = 0; i < length; ++i)
            out[i] = m_log.get(address - kLogBase + i, 0xFF);
        return out;
    }
    uint32_t offset = 0;
    if (!spiOffset(address, length, &offset))
        return {};
    std::vector<uint8_t> out(length);
    for (uint32_t i = 0; i < length; ++i)
        out[i] = m_spi.get(offset + i, 0xFF);
    return out;
}

void MemoryModel::setSpi(uint32_t address, const std::vector<uint8_t>& bytes)
{
    // A fill wholly in the log window goes to the log store, where 0xFF bytes are removed rather
    // than stored.
    if (m_layout == Layout::Newest && inLogWindow(address, uint32_t(bytes.size())))
        return setLogMemory(address - kLogBase, bytes);
    uint32_t offset = 0;
    if (!spiOffset(address, uint32_t(bytes.size()), &offset))
        return;
    for (size_t i = 0; i < bytes.size(); ++i)
        m_spi.set(offset + uint32_t(i), bytes[i]);
}

std::vector<uint8_t> MemoryModel::ram(uint32_t address, uint32_t length) const
{
    std::vector<uint8_t> out(length);
    for (uint32_t i = 0; i < length; ++i)
        out[i] = m_ram.get(address + i, 0);
    return out;
}

void MemoryModel::setRam(uint32_t address, const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        m_ram.set(address + uint32_t(i), bytes[i]);
}

void MemoryModel::setImageBufferScript(const std::vector<uint32_t>& statuses, bool refuseStart)
{
    // An empty list becomes {1} so that special 83 always has a status to answer.
    m_script = statuses.empty() ? std::vector<uint32_t>{1} : statuses;
    m_refuseStart = refuseStart;
    m_scriptPosition = 0;
}

bool MemoryModel::mappedFlashByte(uint32_t address, uint8_t* out) const
{
    // The newest monitors' application shows its flash in memory kind 2: SPI flash through its
    // window, internal and parallel flash at their own addresses. What a test put into RAM there
    // stays what is read.
    if (m_layout != Layout::Newest || m_ram.contains(address))
        return false;
    uint32_t offset = 0;
    if (inSpiWindow(address) && spiOffset(address, 1, &offset)) {
        *out = m_spi.get(offset, 0xFF);
        return true;
    }
    // Only flash bytes that were set are found; elsewhere the read falls back to RAM and yields 0
    // rather than 0xFF.
    const uint8_t* byte = m_flash.find(address);
    if (!byte)
        return false;
    *out = *byte;
    return true;
}

} // namespace sim
