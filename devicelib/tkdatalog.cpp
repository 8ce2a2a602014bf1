/*
 * Holds the read-only table of memory-card byte sizes by size code.
 */
#include "tkdatalog.h"

const UINT32_T tkdatalog_device_memsize[TKDATALOG_MEMSIZE_COUNT] = {
    128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072, 262144, 524288};
