#pragma once

// The in-process USB bus of simulated monitors: a backend of the device library's HID
// platform layer. Tests plug monitors (and foreign HID devices) in and out; the library
// sees them through its ordinary hot-plug and report paths.

#include "hidbackend.h"
#include "simmonitor.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace sim {

class Bus
{
public:
    Bus();
    ~Bus();

    // Makes this bus the library's backend from the next tkusb_init on (and undoes it).
    void install();
    static void uninstall();

    // Plugs a monitor in; returns its path. The monitor stays owned by the caller.
    std::string plug(const std::shared_ptr<Monitor>& monitor);
    // Plugs a HID device of another maker in.
    std::string plugForeign(const std::string& product, uint16_t vendorId, uint16_t productId, bool builtIn);
    void unplug(const std::string& path);
    // Reports queued by the device since it was plugged in and written by the host.
    int reportsRead() const { return m_reportsRead; }
    int reportsWritten() const { return m_reportsWritten; }
    void resetCounters() { m_reportsRead = m_reportsWritten = 0; }

    const TKUSB_BACKEND* backend() const { return &m_backend; }

    // A monitor restarts by itself (the newest generation once it has programmed itself): it
    // leaves the bus and comes back in mode after its restart time. False when it is not plugged.
    bool restartMonitor(const std::shared_ptr<Monitor>& monitor, Monitor::Mode mode);

private:
    struct Device
    {
        std::string path;
        TKUSB_DEVICE_IDENTITY identity;
        std::shared_ptr<Monitor> monitor; // null for a foreign device
        bool plugged = true;
        std::deque<std::vector<uint8_t>> input;
        bool leaving = false; // restarting: it hears no further mode switch before it leaves
    };
    struct Handle
    {
        std::shared_ptr<Device> device;
    };
    // An event of the bus itself: a restarting monitor leaves (reported as a removal).
    static constexpr int kLeaveEvent = -1;
    struct PendingEvent
    {
        std::chrono::steady_clock::time_point due;
        int event;
        std::shared_ptr<Device> device;
    };

    TKUSB_DEVICE_IDENTITY identityOf(const Device& d) const;
    void queueEvent(int event, const std::shared_ptr<Device>& d, int delayMs = 0);
    void ring();
    std::shared_ptr<Device> find(const std::string& path);
    void unplugLocked(const std::shared_ptr<Device>& d);

    static int start(void* ctx);
    static void stop(void* ctx);
    static int nextEvent(void* ctx, int* event, TKUSB_DEVICE_IDENTITY* identity);
    static int enumerate(void* ctx, TKUSB_FOUND_PROC found, void* cookie);
    static void* open(void* ctx, const char* path);
    static void close(void* ctx, void* handle);
    static int write(void* ctx, void* handle, const uint8_t* data, size_t length);
    static int readTimeout(void* ctx, void* handle, uint8_t* data, size_t length, int ms);
    static int sendFeature(void* ctx, void* handle, const uint8_t* data, size_t length);
    static int reportDescriptor(void* ctx, const char* path, uint8_t* buffer, size_t capacity);
    static int stringDescriptor(void* ctx, const char* path, uint8_t index, uint8_t* buffer, size_t capacity);

    TKUSB_BACKEND m_backend;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, std::shared_ptr<Device>> m_devices;
    std::deque<PendingEvent> m_events;
    int m_nextNode = 0;
    int m_pipe[2] = {-1, -1};
    int m_reportsRead = 0;
    int m_reportsWritten = 0;
};

} // namespace sim
