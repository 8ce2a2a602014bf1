/*
 * Implements the simulated bus as a table of static backend callbacks that all take the Bus as
 * their context and share one mutex. Plugging and unplugging queue timed add or remove events and
 * ring a nonblocking pipe, whose read end start() hands to the library, which then pulls due
 * events through nextEvent(). Reports the host writes go through the monitor, and its replies
 * queue as device input that readTimeout() waits for on a condition variable. A feature report
 * that switches mode retires the device and queues a new device, with a new path, for the
 * monitor's return.
 */
#include "simbus.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sim {

namespace {

void copyText(char* dest, size_t size, const std::string& text)
{
    // Copies at most size - 1 bytes so the terminating zero always fits. For example, size 8 and
    // text "ABCDEFGHIJ" give "ABCDEFG" plus the zero.
    const size_t n = std::min(size - 1, text.size());
    std::memcpy(dest, text.data(), n);
    dest[n] = 0;
}

// A monitor names itself by its mode (product id and string) and by its serial number.
void nameAfterMonitor(TKUSB_DEVICE_IDENTITY& identity, const Monitor& monitor)
{
    identity.product_id = monitor.currentProductId();
    copyText(identity.product, sizeof identity.product, monitor.currentProduct());
    copyText(identity.serial, sizeof identity.serial, monitor.currentSerial());
}

} // namespace

Bus::Bus()
{
    // The order must match TKUSB_BACKEND's fields; this, as the first field, is the context every
    // static callback casts back to a Bus.
    m_backend = {this,  start, stop,        nextEvent,   enumerate,        open,
                 close, write, readTimeout, sendFeature, reportDescriptor, stringDescriptor};
}

Bus::~Bus()
{
    // Both ends are created together by start(), so checking the read end suffices.
    if (m_pipe[0] >= 0) {
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
    }
}

void Bus::install()
{
    tkusb_platform_set_backend(&m_backend);
}

void Bus::uninstall()
{
    tkusb_platform_set_backend(nullptr);
}

TKUSB_DEVICE_IDENTITY Bus::identityOf(const Device& d) const
{
    // A device keeps the identity it arrived with until it leaves.
    return d.identity;
}

void Bus::ring()
{
    if (m_pipe[1] >= 0) {
        const char b = 1;
        // One byte only wakes the reader; a failed write to a full pipe is ignored, since
        // nextEvent drains the pipe and looks at the queue anyway.
        [[maybe_unused]] ssize_t n = ::write(m_pipe[1], &b, 1);
    }
}

void Bus::queueEvent(int event, const std::shared_ptr<Device>& d, int delayMs)
{
    // Events stay in insertion order and nextEvent looks only at the front, so an event due later
    // holds back every event queued behind it.
    m_events.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), event, d});
    ring();
}

std::string Bus::plug(const std::shared_ptr<Monitor>& monitor)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto d = std::make_shared<Device>();
    // Each plug takes a fresh node number, so a path is never reused, even after an unplug.
    d->path = "/sim/hidraw" + std::to_string(m_nextNode++);
    d->monitor = monitor;
    // Zeroing first leaves every identity field not set below at zero.
    std::memset(&d->identity, 0, sizeof d->identity);
    copyText(d->identity.path, sizeof d->identity.path, d->path);
    nameAfterMonitor(d->identity, *monitor);
    d->identity.vendor_id = monitor->config().vendorId;
    d->identity.built_in = 0;
    m_devices[d->path] = d;
    queueEvent(TKUSB_BACKEND_EVENT_ADD, d);
    return d->path;
}

std::string Bus::plugForeign(const std::string& product, uint16_t vendorId, uint16_t productId, bool builtIn)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto d = std::make_shared<Device>();
    d->path = "/sim/hidraw" + std::to_string(m_nextNode++);
    std::memset(&d->identity, 0, sizeof d->identity);
    copyText(d->identity.path, sizeof d->identity.path, d->path);
    copyText(d->identity.product, sizeof d->identity.product, product);
    copyText(d->identity.serial, sizeof d->identity.serial, "F00001");
    d->identity.vendor_id = vendorId;
    d->identity.product_id = productId;
    d->identity.built_in = builtIn ? 1 : 0;
    m_devices[d->path] = d;
    queueEvent(TKUSB_BACKEND_EVENT_ADD, d);
    return d->path;
}

std::shared_ptr<Bus::Device> Bus::find(const std::string& path)
{
    auto it = m_devices.find(path);
    // Removed devices are erased from the map, so after an unplug their path is no longer found
    // either.
    return it == m_devices.end() ? nullptr : it->second;
}

void Bus::unplugLocked(const std::shared_ptr<Device>& d)
{
    // A second unplug of the same device, or an unknown path, does nothing, so each device queues
    // at most one removal.
    if (!d || !d->plugged)
        return;
    d->plugged = false;
    // Dropping queued input and notifying wakes any readTimeout waiting on this device, which then
    // returns -1.
    d->input.clear();
    m_devices.erase(d->path);
    queueEvent(TKUSB_BACKEND_EVENT_REMOVE, d);
    m_changed.notify_all();
}

void Bus::unplug(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    unplugLocked(find(path));
}

int Bus::start(void* ctx)
{
    auto* bus = static_cast<Bus*>(ctx);
    std::lock_guard<std::mutex> lock(bus->m_mutex);
    // The pipe is created once and kept across restarts of the layer; only the destructor closes
    // it.
    if (bus->m_pipe[0] < 0) {
        if (pipe(bus->m_pipe) != 0)
            return -1;
        // Nonblocking ends let nextEvent drain the pipe without waiting and keep ring from
        // blocking on a full pipe.
        fcntl(bus->m_pipe[0], F_SETFL, O_NONBLOCK);
        fcntl(bus->m_pipe[1], F_SETFL, O_NONBLOCK);
    }
    // Events from before the start were never seen by a running layer.
    bus->m_events.clear();
    return bus->m_pipe[0];
}

void Bus::stop(void*) {}

int Bus::nextEvent(void* ctx, int* event, TKUSB_DEVICE_IDENTITY* identity)
{
    auto* bus = static_cast<Bus*>(ctx);
    std::lock_guard<std::mutex> lock(bus->m_mutex);
    char drain[64];
    // Emptying the pipe on each call keeps the read end from staying readable after its events are
    // taken.
    while (::read(bus->m_pipe[0], drain, sizeof drain) > 0) {
    }
    // Nothing due yields 0. A delayed event rang the pipe when it was queued, not when it comes
    // due.
    if (bus->m_events.empty() || bus->m_events.front().due > std::chrono::steady_clock::now())
        return 0;
    const PendingEvent e = bus->m_events.front();
    bus->m_events.pop_front();
    if (e.event == kLeaveEvent) {
        // A restarting monitor leaves now: reported as its removal, ahead of its return.
        if (!e.device->plugged)
            return 0;
        e.device->plugged = false;
        e.device->input.clear();
        bus->m_devices.erase(e.device->path);
        bus->m_changed.notify_all();
        *event = TKUSB_BACKEND_EVENT_REMOVE;
        *identity = bus->identityOf(*e.device);
        return 1;
    }
    *event = e.event;
    *identity = bus->identityOf(*e.device);
    return 1;
}

int Bus::enumerate(void* ctx, TKUSB_FOUND_PROC found, void* cookie)
{
    auto* bus = static_cast<Bus*>(ctx);
    std::vector<TKUSB_DEVICE_IDENTITY> present;
    {
        std::lock_guard<std::mutex> lock(bus->m_mutex);
        for (const auto& [path, d] : bus->m_devices) {
            // Identities are copied under the lock so found() runs without holding the mutex.
            if (d->plugged)
                present.push_back(bus->identityOf(*d));
        }
        // Whatever is present now is announced here; queued arrivals of the same devices
        // would announce them twice.
        bus->m_events.erase(std::remove_if(bus->m_events.begin(), bus->m_events.end(),
                                           [](const PendingEvent& e) {
                                               // A returning monitor's device is plugged from
                                               // creation, so an enumerate during its restart time
                                               // lists it at once and drops its delayed arrival.
                                               return e.event == TKUSB_BACKEND_EVENT_ADD && e.device->plugged;
                                           }),
                            bus->m_events.end());
    }
    for (const auto& id : present)
        found(cookie, &id);
    return 0;
}

void* Bus::open(void* ctx, const char* path)
{
    auto* bus = static_cast<Bus*>(ctx);
    std::lock_guard<std::mutex> lock(bus->m_mutex);
    auto d = bus->find(path);
    // The handle holds a shared pointer, so the Device outlives its removal from the map while it
    // is open.
    if (!d || !d->plugged)
        return nullptr;
    return new Handle{d};
}

void Bus::close(void*, void* handle)
{
    delete static_cast<Handle*>(handle);
}

int Bus::write(void* ctx, void* handle, const uint8_t* data, size_t length)
{
    auto* bus = static_cast<Bus*>(ctx);
    auto d = static_cast<Handle*>(handle)->device;
    std::unique_lock<std::mutex> lock(bus->m_mutex);
    // A restarting monitor no longer answers on its old connection.
    if (!d->plugged || !d->monitor || d->leaving)
        return -1;
    ++bus->m_reportsWritten;
    bool unplug = false;
    // The monitor may ask to be unplugged in answer to the report. Its replies are then discarded,
    // and the write still reports the full length.
    const auto reports = d->monitor->handleOutput(data, length, &unplug);
    if (unplug) {
        bus->unplugLocked(d);
        return int(length);
    }
    for (const auto& r : reports)
        d->input.push_back(r);
    bus->m_changed.notify_all();
    return int(length);
}

int Bus::readTimeout(void* ctx, void* handle, uint8_t* data, size_t length, int ms)
{
    auto* bus = static_cast<Bus*>(ctx);
    auto d = static_cast<Handle*>(handle)->device;
    std::unique_lock<std::mutex> lock(bus->m_mutex);
    // A read that must not wait (as before each command, to drain stale reports) only looks.
    if (ms > 0)
        bus->m_changed.wait_for(lock, std::chrono::milliseconds(ms),
                                [&] { return !d->plugged || !d->input.empty(); });
    if (!d->plugged)
        return -1;
    if (d->input.empty()) {
        // Late replies are moved into the queue while this read still returns 0, so they come out
        // only on the following read.
        if (d->monitor) {
            for (auto& late : d->monitor->takeLateReplies())
                d->input.push_back(late);
        }
        return 0;
    }
    const std::vector<uint8_t> report = d->input.front();
    d->input.pop_front();
    ++bus->m_reportsRead;
    // A report longer than the buffer is cut short; the rest is dropped, not kept for the next
    // read.
    const size_t n = std::min(length, report.size());
    std::memcpy(data, report.data(), n);
    return int(n);
}

int Bus::sendFeature(void* ctx, void* handle, const uint8_t* data, size_t length)
{
    auto* bus = static_cast<Bus*>(ctx);
    auto d = static_cast<Handle*>(handle)->device;
    std::lock_guard<std::mutex> lock(bus->m_mutex);
    if (!d->plugged || !d->monitor)
        return -1;
    // A restarting monitor hears a repeated mode switch but does not restart twice.
    const int sw = d->monitor->handleFeature(data, length);
    // Any nonzero result of handleFeature counts as a mode switch and is passed on to restart().
    if (sw != 0 && !d->leaving) {
        // The monitor restarts in the other mode: it leaves the bus and comes back with
        // the other product id after its restart time.
        auto monitor = d->monitor;
        const int leaveDelay = monitor->config().leaveDelayMs;
        d->leaving = true;
        // With a positive leave delay, the old device stays plugged but marked as leaving until
        // nextEvent reports its removal. Otherwise it is removed at once.
        if (leaveDelay > 0)
            bus->queueEvent(kLeaveEvent, d, leaveDelay);
        else
            bus->unplugLocked(d);
        // When restart() refuses, the monitor has left, but no return is queued.
        if (!monitor->restart(sw))
            return int(length);
        auto back = std::make_shared<Device>();
        back->path = "/sim/hidraw" + std::to_string(bus->m_nextNode++);
        back->monitor = monitor;
        // The returning device copies the old identity, then takes a new path and the monitor's
        // new name.
        back->identity = d->identity;
        copyText(back->identity.path, sizeof back->identity.path, back->path);
        nameAfterMonitor(back->identity, *monitor);
        bus->m_devices[back->path] = back;
        // The return falls due after both delays, so a leave delay of 100 ms and a mode switch
        // delay of 500 ms give 600 ms, and it follows the removal.
        bus->queueEvent(TKUSB_BACKEND_EVENT_ADD, back, leaveDelay + monitor->config().modeSwitchDelayMs);
    }
    return int(length);
}

int Bus::reportDescriptor(void* ctx, const char* path, uint8_t* buffer, size_t capacity)
{
    auto* bus = static_cast<Bus*>(ctx);
    std::lock_guard<std::mutex> lock(bus->m_mutex);
    auto d = bus->find(path);
    // Foreign devices have no descriptors. A leaving monitor still gives its report descriptor,
    // unlike stringDescriptor.
    if (!d || !d->monitor)
        return -1;
    const auto desc = d->monitor->reportDescriptor();
    const size_t n = std::min(capacity, desc.size());
    std::memcpy(buffer, desc.data(), n);
    return int(n);
}

int Bus::stringDescriptor(void* ctx, const char* path, uint8_t index, uint8_t* buffer, size_t capacity)
{
    auto* bus = static_cast<Bus*>(ctx);
    std::lock_guard<std::mutex> lock(bus->m_mutex);
    auto d = bus->find(path);
    if (!d || !d->monitor || d->leaving)
        return -1;
    const auto desc = d->monitor->stringDescriptor(index);
    // An empty descriptor means there is no string at that index and is reported as -1.
    if (desc.empty())
        return -1;
    const size_t n = std::min(capacity, desc.size());
    std::memcpy(buffer, desc.data(), n);
    return int(n);
}

bool Bus::restartMonitor(const std::shared_ptr<Monitor>& monitor, Monitor::Mode mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::shared_ptr<Device> d;
    for (const auto& [path, device] : m_devices) {
        // If several devices of this monitor are plugged, the last one in the map's path order is
        // taken.
        if (device->monitor == monitor && device->plugged)
            d = device;
    }
    if (!d)
        return false;
    unplugLocked(d);
    // setMode must come before nameAfterMonitor so the returning device carries the new mode's
    // product id and name. Unlike sendFeature, the removal is queued at once and the return waits
    // only modeSwitchDelayMs.
    monitor->setMode(mode);
    auto back = std::make_shared<Device>();
    back->path = "/sim/hidraw" + std::to_string(m_nextNode++);
    back->monitor = monitor;
    back->identity = d->identity;
    copyText(back->identity.path, sizeof back->identity.path, back->path);
    nameAfterMonitor(back->identity, *monitor);
    m_devices[back->path] = back;
    queueEvent(TKUSB_BACKEND_EVENT_ADD, back, monitor->config().modeSwitchDelayMs);
    return true;
}

} // namespace sim
