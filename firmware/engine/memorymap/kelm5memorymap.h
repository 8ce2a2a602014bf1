#pragma once

// The newest monitor's address space as its erase command sees it: memory windows, each with
// its own erase unit, and the lists of units that cover an address range. Header only (Qt Core),
// so that the monitor objects and the update engine both use the one map.
//
// | Window                  | Base       | Size    | Erase unit                        |
// |-------------------------|------------|---------|-----------------------------------|
// | SPI flash, plain offset | 0          | 8 MiB   | 4 KiB subsector                   |
// | SPI flash               | 0x30000000 | 4 MiB   | 4 KiB subsector                   |
// | SPI flash               | 0x31000000 | 8 MiB   | 4 KiB subsector                   |
// | SPI flash               | 0x38000000 | 8 MiB   | 4 KiB subsector                   |
// | internal flash          | 0x08000000 | 512 KiB | 4 x 16 KiB, 64 KiB, 3 x 128 KiB   |
// | NOR flash               | 0x68000000 | 4 MiB   | 63 x 64 KiB, then 8 x 8 KiB       |
//
// In the SPI windows the sector is the 64 KiB block (0 to 127) and the subsector the 4 KiB unit
// within it (0 to 15); in the other windows the subsector is always 0. Every other address lies
// outside the map. The map has no window for the 0x90000000 and 0x10000000 flash of some
// hardware versions: ranges there have no erase units, and callers must refuse to write them.

#include <QList>

class Kelm5MemoryMap
{
public:
    enum class Window
    {
        None,
        Spi,
        Internal,
        Nor
    };

    static constexpr unsigned int SpiSector = 0x10000;
    static constexpr unsigned int SpiSubsector = 0x1000;
    static constexpr unsigned int InternalBase = 0x08000000;
    static constexpr unsigned int NorBase = 0x68000000;
    static constexpr unsigned int NorLargeSectors = 63;
    static constexpr unsigned int NorSectors = 71;

    // The window that holds the address; for the SPI windows also its base.
    static constexpr Window windowOf(unsigned int address, unsigned int* base = nullptr)
    {
        unsigned int b = 0;
        Window w = Window::None;
        if (address < 0x800000) {
            w = Window::Spi;
        } else if ((address & 0xFFC00000u) == 0x30000000u) {
            w = Window::Spi;
            b = 0x30000000u;
        } else if ((address & 0xFF800000u) == 0x31000000u || (address & 0xFF800000u) == 0x38000000u) {
            w = Window::Spi;
            b = address & 0xFF800000u;
        } else if ((address & 0xFFF80000u) == InternalBase) {
            w = Window::Internal;
            b = InternalBase;
        } else if ((address & 0xFFC00000u) == NorBase) {
            w = Window::Nor;
            b = NorBase;
        }
        if (base)
            *base = b;
        return w;
    }

    // Start and size of an internal-flash sector (0 to 7).
    static constexpr unsigned int internalSectorStart(unsigned int sector)
    {
        constexpr unsigned int starts[8] = {0x08000000, 0x08004000, 0x08008000, 0x0800C000,
                                            0x08010000, 0x08020000, 0x08040000, 0x08060000};
        return starts[sector];
    }
    static constexpr unsigned int internalSectorSize(unsigned int sector)
    {
        return sector < 4 ? 0x4000u : sector == 4 ? 0x10000u : 0x20000u;
    }

    // Start and size of a NOR sector (0 to 70).
    static constexpr unsigned int norSectorStart(unsigned int sector)
    {
        return sector < NorLargeSectors
                   ? NorBase + sector * 0x10000u
                   : NorBase + NorLargeSectors * 0x10000u + (sector - NorLargeSectors) * 0x2000u;
    }
    static constexpr unsigned int norSectorSize(unsigned int sector)
    {
        return sector < NorLargeSectors ? 0x10000u : 0x2000u;
    }

    // Sector and subsector numbers of an address; false (outputs untouched) outside every window.
    static constexpr bool get_flash_sector(unsigned int address, unsigned char* sector,
                                           unsigned char* subsector)
    {
        unsigned int base = 0;
        unsigned int s = 0;
        unsigned int sub = 0;
        switch (windowOf(address, &base)) {
        case Window::None:
            return false;
        case Window::Spi: {
            const unsigned int offset = address - base;
            s = offset / SpiSector;
            sub = (offset - s * SpiSector) / SpiSubsector;
            break;
        }
        case Window::Internal:
            while (s < 7 && internalSectorStart(s + 1) <= address)
                ++s;
            break;
        case Window::Nor:
            while (s < NorSectors - 1 && norSectorStart(s + 1) <= address)
                ++s;
            break;
        }
        if (sector)
            *sector = static_cast<unsigned char>(s);
        if (subsector)
            *subsector = static_cast<unsigned char>(sub);
        return true;
    }

    // The erase unit that holds the address: its first address and the first address after it;
    // false (outputs untouched) outside every window.
    static constexpr bool get_flash_erase_address(unsigned int address, unsigned int* start,
                                                  unsigned int* end)
    {
        unsigned char sector = 0;
        unsigned char subsector = 0;
        if (!get_flash_sector(address, &sector, &subsector))
            return false;
        unsigned int base = 0;
        unsigned int s = 0;
        unsigned int size = 0;
        switch (windowOf(address, &base)) {
        case Window::Spi:
            s = base + sector * SpiSector + subsector * SpiSubsector;
            size = SpiSubsector;
            break;
        case Window::Internal:
            s = internalSectorStart(sector);
            size = internalSectorSize(sector);
            break;
        case Window::Nor:
            s = norSectorStart(sector);
            size = norSectorSize(sector);
            break;
        case Window::None:
            return false;
        }
        if (start)
            *start = s;
        if (end)
            *end = s + size;
        return true;
    }

    // Start addresses of the erase units that cover [start, start + length), ascending. The list
    // stops at the end of the window that holds `start`; its first unit may begin below `start`.
    // The end of the range is the 32-bit sum: a range that runs past 4 GiB wraps to an end below
    // its start, so it erases nothing (or, when that end still lies inside the first unit, only
    // that unit) rather than everything up to the window's end.
    static QList<unsigned int> getSectorEraseList(unsigned int start, unsigned int length)
    {
        QList<unsigned int> units;
        const unsigned int rangeEnd = start + length;
        unsigned int unitStart = 0;
        unsigned int unitEnd = 0;
        if (!get_flash_erase_address(start, &unitStart, &unitEnd))
            return units;
        while (unitStart < rangeEnd) {
            units.append(unitStart);
            if (!get_flash_erase_address(unitEnd, &unitStart, &unitEnd))
                break;
        }
        return units;
    }
};
