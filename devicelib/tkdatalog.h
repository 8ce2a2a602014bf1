#pragma once

// Sizes of the memory cards, by size code: 128 bytes doubled per entry (128 .. 524288).
// The card operations index it with the card type plus 7.

#include "tktypes.h"

#define TKDATALOG_MEMSIZE_COUNT 13

extern const UINT32_T tkdatalog_device_memsize[TKDATALOG_MEMSIZE_COUNT];
