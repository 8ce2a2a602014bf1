#pragma once

// The frame every block transfer with a monitor shares: the short text on the monitor's
// display while it runs, the cut into blocks as large as one report allows, progress and
// cancel every few blocks, and the text cleared after a clean run.

#include "tktypes.h"

#include <QString>

#include <functional>

class KelmDevice;

class KelmTransfer
{
public:
    // Moves one block: address, the bytes, their count; the library code.
    using Mover = std::function<INT16_T(UINT32_T address, UINT8_T* data, UINT32_T bytes)>;
    // Called after each full block (number from 0); false means the user cancelled.
    using AfterBlock = std::function<bool(UINT32_T block)>;
    // Called once the block count is known, before the first block.
    using Start = std::function<void(UINT32_T fullBlocks)>;

    // Runs a transfer of `bytes` bytes at `address` in blocks of `blockBytes` bytes (0 or
    // less: the report is too small, an error). The caller has set nothing yet.
    static bool run(KelmDevice* device, QString& message, bool write, UINT32_T address, UINT8_T* data,
                    UINT32_T bytes, int blockBytes, const Mover& move, const Start& start,
                    const AfterBlock& afterBlock, const char* emptyLog, const char* blockLog,
                    const char* remainderLog);

    // The monitor's text: the message cut to its first 17 characters (in place), in Latin-1.
    static QByteArray displayText(QString& message);
    // Shows text on the monitor (the library's echo with its terminating NUL); the code.
    static INT16_T echo(KelmDevice* device, const QByteArray& text);
    // Clears the monitor's text.
    static INT16_T clearText(KelmDevice* device);
    // Processes events for at most ms milliseconds.
    static void processEvents(int ms = 100);
    // The blocks of a 16-bit transfer (the integer part of (P + 1) / 2, minus 5 words) and of a
    // byte transfer (P - 10 bytes), in bytes; 0 or less when the report is too small.
    static int wordBlockBytes(UINT16_T maxReportSize) { return ((int(maxReportSize) + 1) / 2 - 5) * 2; }
    // Whether an image range read from the monitor is a real range (start before end) inside the
    // flash that holds its header: the monitor's flash region with that address, or the flash
    // from the header's 16 MiB page on.
    static bool imageRangeValid(const KelmDevice* device, UINT32_T headerAddress, UINT32_T start,
                                UINT32_T end);
    static int byteBlockBytes(UINT16_T maxReportSize) { return int(maxReportSize) - 10; }
};
