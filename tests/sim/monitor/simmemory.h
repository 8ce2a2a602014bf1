#pragma once

#include "simbytestore.h"

// The simulated monitor's memories: 16-bit flash and SPI flash that behave as NOR flash
// (programming only clears bits, erasing sets whole units back to 0xFF in the units the
// monitor erases), RAM, the EEPROM with its mirror in memory kind 2, the screen, the loader
// image buffer whose programming follows a script, and the texts the monitor was told to
// show. Written apart from the program's own memory map.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

class MemoryModel
{
public:
    enum class Layout
    {
        Older, // 16-bit flash in 64 KiB sectors
        Newest // SPI flash, internal flash and NOR flash in their own units
    };
    MemoryModel(Layout layout, uint32_t spiSize, bool memoryWordsMsbFirst);

    // A binary request (opcode first) that touches memory: true when handled, with the reply
    // (status byte first, or the monitor's error) in reply.
    bool binary(const uint8_t* request, size_t length, std::vector<uint8_t>& reply);
    // Bytes of a CSAFE memory read (count at most 64) as the monitor sends them.
    std::vector<uint8_t> csafeRead(uint8_t kind, uint32_t address, uint32_t count) const;

    std::vector<uint8_t> flash(uint32_t address, uint32_t length) const;
    void setFlash(uint32_t address, const std::vector<uint8_t>& bytes);
    // SPI flash at an offset or at an address in one of its windows.
    std::vector<uint8_t> spi(uint32_t address, uint32_t length) const;
    void setSpi(uint32_t address, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> ram(uint32_t address, uint32_t length) const;
    void setRam(uint32_t address, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t>& eeprom() { return m_eeprom; }
    const std::vector<uint8_t>& eeprom() const { return m_eeprom; }
    // The erase units the monitor erased, in order (their first addresses).
    const std::vector<uint32_t>& erasedUnits() const { return m_erased; }
    // Every text shown with the echo command, in order.
    const std::vector<std::string>& echoTexts() const { return m_echo; }
    // Statuses special 83 answers one after the other (the last repeats); refuseStart makes
    // special 82 fail.
    void setImageBufferScript(const std::vector<uint32_t>& statuses, bool refuseStart = false);

    // The loader-update application copies the image buffer (what the host wrote into it) over
    // the loader at `address` once special 82 starts it (simloader.cpp).
    void copyImageBuffer(uint32_t address);

    // The word CRC: CRC-32/MPEG-2 fed one little-endian 32-bit word at a time.
    static uint32_t wordCrc(const uint8_t* data, size_t words);

    // --- The newest monitor's log memory and command log (simlogmemory.cpp) -----------------------
    // 4 MiB of NOR flash at 0x30000000 of its own, apart from the SPI flash whose program area and
    // user areas lie below 0x800000; erased in 4 KiB units.
    static constexpr uint32_t kLogBase = 0x30000000u;
    static constexpr uint32_t kLogSize = 0x400000u;
    static bool inLogWindow(uint32_t address, uint32_t count = 1);
    // The whole log memory (0xFF where erased) and a fill at an offset in it.
    std::vector<uint8_t> logMemory() const;
    void setLogMemory(uint32_t offset, const std::vector<uint8_t>& bytes);
    // Every erase ('E', one unit), flash write ('W') and flash read ('R') the monitor was asked
    // for, in order, with address and byte count; failed ones are marked.
    struct Command
    {
        char kind;
        uint32_t address;
        uint32_t length;
        bool failed;
    };
    const std::vector<Command>& commands() const { return m_commands; }
    void clearCommands() { m_commands.clear(); }
    // The next erase or write (kind 'E' or 'W') whose range holds address fails once.
    void failNext(char kind, uint32_t address);

private:
    bool erase(uint32_t address);
    bool spiOffset(uint32_t address, uint32_t count, uint32_t* offset) const;
    bool inSpiWindow(uint32_t address) const;

    Layout m_layout;
    uint32_t m_spiSize;
    bool m_msbFirst;
    ByteStore m_flash; // absent bytes are erased (0xFF)
    ByteStore m_spi;
    ByteStore m_ram; // absent bytes are 0
    std::vector<uint8_t> m_eeprom;
    std::vector<uint32_t> m_erased;
    std::vector<std::string> m_echo;
    std::vector<uint32_t> m_script = {1};
    bool m_refuseStart = false;
    size_t m_scriptPosition = 0;
    // The log memory's side of a binary request and of a CSAFE read (simlogmemory.cpp).
    bool logBinary(const uint8_t* request, size_t length, std::vector<uint8_t>& reply);
    bool logCsafeByte(uint8_t kind, uint32_t address, uint8_t* out) const;
    bool takeFailure(char kind, uint32_t address, uint32_t length);
    ByteStore m_log; // absent bytes are erased (0xFF)
    std::vector<Command> m_commands;
    std::vector<std::pair<char, uint32_t>> m_failures;
    // A memory-kind-2 read of flash that the newest monitors' application maps into memory.
    bool mappedFlashByte(uint32_t address, uint8_t* out) const;
};

} // namespace sim
