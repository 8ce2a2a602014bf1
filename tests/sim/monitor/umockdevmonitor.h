#pragma once

// Glue between an emulated hidraw node and a simulated monitor: the monitor answers what
// the host writes and the string descriptors the host asks the USB device for.

#include "simmonitor.h"
#include "umockdevhid.h"

#include <algorithm>
#include <cstring>

namespace sim {

// umd_output_proc: forwards an output report to the monitor (the context) and queues its answers.
inline void umdAnswerFromMonitor(void* context, UmdDevice* device, const uint8_t* data, size_t length)
{
    auto* monitor = static_cast<Monitor*>(context);
    bool unplug = false;
    for (const auto& report : monitor->handleOutput(data, length, &unplug))
        umd_push_report(device, report.data(), report.size());
}

// umd_string_proc: the monitor's (the context's) raw string descriptor.
inline size_t umdStringsFromMonitor(void* context, uint8_t index, uint8_t* buffer, size_t capacity)
{
    const auto descriptor = static_cast<Monitor*>(context)->stringDescriptor(index);
    const size_t n = std::min(capacity, descriptor.size());
    std::memcpy(buffer, descriptor.data(), n);
    return n;
}

} // namespace sim
