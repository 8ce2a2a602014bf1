#pragma once

// The memory regions of a monitor as its device type code names them: the newest generation's
// bundle, update structure, flash regions, binary SPI area and SPI bundle block, and the RAM map
// of every generation. One table, written from the monitors' documented map apart from the
// program's own; tests compare the program's fields with it and fill the regions with patterns
// through it.

#include "simmonitor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct Area
{
    uint32_t address = 0;
    uint32_t length = 0;
};

struct RegionMap
{
    // Newest generation only (all zero for the older ones).
    Area bundle;
    uint32_t updateStructure = 0; // 128 bytes
    Area flash, screen, font, externalApplication;
    Area spiArea;
    Area spiBundleBlock;
    // Every generation: RAM regions 0 to 3 (length 0: none) and the RAM memory-type code.
    Area ram[4];
    uint16_t ramKind = 0;
};

RegionMap regionMap(uint8_t code);

// The byte a region pattern puts at an address: the address mixed with the seed, so that a read
// from the wrong place or in the wrong order shows.
uint8_t patternByte(uint32_t address, uint32_t seed);

// Writes the pattern into the monitor's memories over every region of its map: the flash regions
// into its flash, the binary SPI area into its SPI flash, the RAM regions into its RAM. Regions of
// up to 8 KiB are filled whole; larger ones at their first and last 4 KiB and 64 bytes every
// 64 KiB, the rest staying as it was, which keeps the model small while every read is checked.
void fillRegions(Monitor& monitor, uint8_t code, uint32_t seed);

} // namespace sim
