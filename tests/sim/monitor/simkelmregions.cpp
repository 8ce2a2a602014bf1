#include "simkelmregions.h"

namespace sim {

namespace {

// | Codes  | bundle            | update     | flash                | screen                | font | ext.
// application      | binary SPI area        | SPI bundle block      |
// |--------|-------------------|------------|----------------------|-----------------------|-----------------------|-----------------------|------------------------|-----------------------|
// | 7, 8   | 0x8004000, 0x400  | 0x8008000  | 0x8000000, 0x80000   | 0x68000000, 0x200000  | 0x68200000,
// 0x10000   | 0x68210000, 0x100000  | 0x0, 0x400000          | 0x3F7000, 0x1000      | | 9-11   | 0x8004000,
// 0x680  | 0x8008000  | 0x8000000, 0x80000   | 0x68000000, 0x200000  | 0x68200000, 0x10000   | 0x68210000,
// 0x100000  | 0x0, 0x800000          | 0x7F7000, 0x1000      | | 12-14  | 0x907C0000, 0x680 | 0x907A0000 |
// 0x8000000, 0x40000   | 0x90000000, 0x300000  | 0x90300000, 0x20000   | 0x903E0000, 0x120000  | 0x38000000,
// 0x800000   | 0x387F7000, 0x1000    | | 15-17  | 0x10004000, 0x680 | 0x10006000 | 0x10000000, 0x100000 |
// 0x8000000, 0x300000   | 0x8300000, 0x20000    | 0x68210000, 0x100000  | 0x0, 0x800000          | 0x7F7000,
// 0x1000      | | 18-20  | 0x8004000, 0x680  | 0x8008000  | 0x8000000, 0x100000  | 0x8100000, 0x200000   |
// 0x80F0000, 0xC0000    | 0x68210000, 0x100000  | 0x0, 0x800000          | 0x7F7000, 0x1000      | | 21-23  |
// 0x4000, 0x680     | 0x6000     | 0x0, 0x100000        | 0x8100000, 0x200000   | 0x80F0000, 0xC0000    |
// 0x68210000, 0x100000  | 0x31000000, 0x800000   | 0x317F7000, 0x1000    |
struct NewestRow
{
    uint8_t first, last;
    Area bundle;
    uint32_t update;
    Area flash, screen, font, extApp, spi, spiBundle;
};
const NewestRow newest[] = {
    {7,
     8,
     {0x8004000, 0x400},
     0x8008000,
     {0x8000000, 0x80000},
     {0x68000000, 0x200000},
     {0x68200000, 0x10000},
     {0x68210000, 0x100000},
     {0x0, 0x400000},
     {0x3F7000, 0x1000}},
    {9,
     11,
     {0x8004000, 0x680},
     0x8008000,
     {0x8000000, 0x80000},
     {0x68000000, 0x200000},
     {0x68200000, 0x10000},
     {0x68210000, 0x100000},
     {0x0, 0x800000},
     {0x7F7000, 0x1000}},
    {12,
     14,
     {0x907C0000, 0x680},
     0x907A0000,
     {0x8000000, 0x40000},
     {0x90000000, 0x300000},
     {0x90300000, 0x20000},
     {0x903E0000, 0x120000},
     {0x38000000, 0x800000},
     {0x387F7000, 0x1000}},
    {15,
     17,
     {0x10004000, 0x680},
     0x10006000,
     {0x10000000, 0x100000},
     {0x8000000, 0x300000},
     {0x8300000, 0x20000},
     {0x68210000, 0x100000},
     {0x0, 0x800000},
     {0x7F7000, 0x1000}},
    {18,
     20,
     {0x8004000, 0x680},
     0x8008000,
     {0x8000000, 0x100000},
     {0x8100000, 0x200000},
     {0x80F0000, 0xC0000},
     {0x68210000, 0x100000},
     {0x0, 0x800000},
     {0x7F7000, 0x1000}},
    {21,
     23,
     {0x4000, 0x680},
     0x6000,
     {0x0, 0x100000},
     {0x8100000, 0x200000},
     {0x80F0000, 0xC0000},
     {0x68210000, 0x100000},
     {0x31000000, 0x800000},
     {0x317F7000, 0x1000}},
};

// | Codes                     | region 0              | region 1            | region 2            | region 3
// |
// |---------------------------|-----------------------|---------------------|---------------------|----------------------|
// | 0, 1, 3 and above 23      | 0x480, 0x18B80        | 0x0, 0              | none                | none | |
// 2, 4, 5, 6                | 0x200000, 0x10000     | 0x301000, 0x4000    | none                | none | |
// 7-11, 18-23               | 0x20000000, 0x20000   | 0x40024000, 0x1000  | 0x10000000, 0x10000 | 0xE000ED00,
// 0x8C     | | 12-14                     | 0x20000000, 0x40000   | 0x40024000, 0x1000  | 0x0, 0x40000 |
// 0xE000ED00, 0x2AC    | | 15-17                     | 0x20000000, 0x8C000   | 0x40024000, 0x1000  | 0x0,
// 0x40000        | 0xE000ED00, 0x2AC    |
void ramOf(uint8_t code, Area ram[4])
{
    if (code == 2 || (code >= 4 && code <= 6)) {
        ram[0] = {0x200000, 0x10000};
        ram[1] = {0x301000, 0x4000};
    } else if ((code >= 7 && code <= 11) || (code >= 18 && code <= 23)) {
        ram[0] = {0x20000000, 0x20000};
        ram[1] = {0x40024000, 0x1000};
        ram[2] = {0x10000000, 0x10000};
        ram[3] = {0xE000ED00, 0x8C};
    } else if (code >= 12 && code <= 17) {
        ram[0] = {0x20000000, code <= 14 ? 0x40000u : 0x8C000u};
        ram[1] = {0x40024000, 0x1000};
        ram[2] = {0x0, 0x40000};
        ram[3] = {0xE000ED00, 0x2AC};
    } else {
        ram[0] = {0x480, 0x18B80};
    }
}

// The stretches of a region the pattern covers.
template <typename Write> void eachPatternedStretch(const Area& area, Write write)
{
    if (area.length == 0)
        return;
    if (area.length <= 0x2000) {
        write(area.address, area.length);
        return;
    }
    write(area.address, 0x1000);
    for (uint32_t at = 0x10000; at + 64 <= area.length - 0x1000; at += 0x10000)
        write(area.address + at, 64);
    write(area.address + area.length - 0x1000, 0x1000);
}

} // namespace

RegionMap regionMap(uint8_t code)
{
    RegionMap map;
    for (const NewestRow& row : newest) {
        if (code < row.first || code > row.last)
            continue;
        map.bundle = row.bundle;
        map.updateStructure = row.update;
        map.flash = row.flash;
        map.screen = row.screen;
        map.font = row.font;
        map.externalApplication = row.extApp;
        map.spiArea = row.spi;
        map.spiBundleBlock = row.spiBundle;
    }
    ramOf(code, map.ram);
    return map;
}

uint8_t patternByte(uint32_t address, uint32_t seed)
{
    uint32_t x = address * 2654435761u ^ seed;
    x ^= x >> 15;
    return uint8_t(x ^ (x >> 8));
}

void fillRegions(Monitor& monitor, uint8_t code, uint32_t seed)
{
    const RegionMap map = regionMap(code);
    auto bytes = [seed](uint32_t address, uint32_t length) {
        std::vector<uint8_t> out(length);
        for (uint32_t i = 0; i < length; ++i)
            out[i] = patternByte(address + i, seed);
        return out;
    };
    monitor.withMemory([&](MemoryModel& memory) {
        const Area flash[] = {map.bundle, {map.updateStructure, map.updateStructure ? 128u : 0u},
                              map.flash,  map.screen,
                              map.font,   map.externalApplication};
        for (const Area& area : flash)
            eachPatternedStretch(area, [&](uint32_t a, uint32_t n) { memory.setFlash(a, bytes(a, n)); });
        eachPatternedStretch(map.spiArea, [&](uint32_t a, uint32_t n) { memory.setSpi(a, bytes(a, n)); });
        for (const Area& area : map.ram)
            eachPatternedStretch(area, [&](uint32_t a, uint32_t n) { memory.setRam(a, bytes(a, n)); });
    });
}

} // namespace sim
