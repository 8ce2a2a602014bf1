#include "tkusbplatform.h"

#include "tkmessages.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <strings.h>
#include <thread>
#include <unistd.h>

namespace {

const TKUSB_BACKEND* installed_backend = nullptr;
const TKUSB_BACKEND* backend = nullptr; // the one running

std::mutex list_region;
std::vector<std::shared_ptr<usb_device>> devices;
UINT16_T next_port = 0;
std::atomic<UINT16_T> maker_vendor_id{TKUSB_DEFAULT_MAKER_VENDOR_ID};

std::thread event_thread;
std::atomic<bool> running{false};
int wake_pipe[2] = {-1, -1};
int watch_fd = -1;

std::mutex callback_region;
// One slot per generation; at most one holds a callback.
TKUSB_EVENT_PROC device_event_proc = nullptr;
TKUSB_EVENT_PROC2 device_event_proc2 = nullptr;
TKUSB_EVENT_PROC3 device_event_proc3 = nullptr;
TKUSB_ACCESS_PROC access_proc = nullptr;
// The generation whose handlers run for arrivals and removals (0: none). Handlers are
// installed on the event thread, together with the announcement of the devices present, so
// that no device is announced twice.
int handler_generation = 0;
int pending_generation = 0;
std::atomic<bool> install_pending{false};
TKUSB_ASYNCIO_PROC asyncio_complete_proc = nullptr;
UINT16_T asyncio_timeout = 200;

// Copies src cut to size - 1 bytes, always terminated.
void copy_text(char* dest, size_t size, const char* src)
{
    const size_t n = src ? strnlen(src, size - 1) : 0;
    if (n)
        std::memcpy(dest, src, n);
    dest[n] = 0;
}

void wake_thread()
{
    if (wake_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = write(wake_pipe[1], &byte, 1);
    }
}

// The record with this serial number (compared as it is stored), with the list region held.
std::shared_ptr<usb_device> find_by_serial_locked(const char* serial)
{
    for (const auto& d : devices) {
        if (std::strncmp(d->serial_number, serial, TKUSB_SERIAL_MAX) == 0)
            return d;
    }
    return nullptr;
}

// The record of a monitor: found by its serial number (or, without one, by its path), with the
// list region held; null when none is known.
std::shared_ptr<usb_device> find_known_locked(const TKUSB_DEVICE_IDENTITY& id)
{
    if (id.serial[0])
        return find_by_serial_locked(id.serial);
    for (const auto& d : devices) {
        if (d->serial_number[0] == 0 && d->path == id.path)
            return d;
    }
    return nullptr;
}

// The record for a monitor: a known one, else a new record with the next port.
std::shared_ptr<usb_device> load_device(const TKUSB_DEVICE_IDENTITY& id)
{
    std::lock_guard<std::mutex> lock(list_region);
    if (auto known = find_known_locked(id))
        return known;
    auto d = std::make_shared<usb_device>();
    d->port = next_port++;
    copy_text(d->serial_number, sizeof d->serial_number, id.serial);
    d->path = id.path;
    devices.push_back(d);
    return d;
}

// Keeps why a device could not be opened beside the code, and returns the code.
ERRCODE_T open_failed(usb_device& d, ERRCODE_T code, const std::string& what, const char* path,
                      int system_error)
{
    std::string cause = what + " " + path;
    if (system_error)
        cause += std::string(": ") + std::strerror(system_error);
    std::lock_guard<std::mutex> lock(d.region);
    d.cause = cause;
    return code;
}

// Opens a device; on failure *system_error is the system's reason (0 when there is none).
ERRCODE_T open_device(usb_device& d, const char* path, int* system_error)
{
    hid_report_set reports;
    UINT8_T descriptor[4096];
    errno = 0;
    const int n = backend->report_descriptor(backend->context, path, descriptor, sizeof descriptor);
    if (n <= 0) {
        *system_error = errno;
        return open_failed(d, TKUSB_SYSTEM_IO_ERR, "read the report descriptor of", path, *system_error);
    }
    if (hid_report_parse_descriptor(descriptor, size_t(n), &reports) != TKERR_SUCCESS) {
        *system_error = 0;
        return open_failed(d, TKUSB_OPEN_DEVICE_ERR, "understand the report descriptor of", path, 0);
    }
    errno = 0;
    void* handle = backend->open(backend->context, path);
    if (!handle) {
        *system_error = errno;
        return open_failed(d, TKUSB_SYSTEM_IO_ERR, "open", path, *system_error);
    }
    UINT16_T longest = 0;
    hid_report_find_longest(&reports, TKUSB_REPORT_OUTPUT, &longest);
    hid_report_find_longest(&reports, TKUSB_REPORT_FEATURE, &longest);
    UINT16_T longest_input = 0;
    hid_report_find_longest(&reports, TKUSB_REPORT_INPUT, &longest_input);

    std::lock_guard<std::mutex> lock(d.region);
    d.reports = reports;
    d.path = path;
    d.max_report_size = UINT16_T(longest + 1);
    // Room for an identifier byte and the longest report of any kind.
    d.transfer.assign(size_t(std::max(longest, longest_input)) + 1, 0);
    d.handle = handle;
    d.buffer_mode = 2;
    d.open = 1;
    d.cause.clear();
    return TKERR_SUCCESS;
}

// Tells the registered procedure about a monitor that is there but cannot be opened.
void report_access_failure(const char* path, ERRCODE_T code, int system_error)
{
    TKUSB_ACCESS_PROC proc;
    {
        std::lock_guard<std::mutex> lock(callback_region);
        proc = access_proc;
    }
    if (!proc)
        return;
    const std::string message = tkusb_platform_access_message(path, system_error);
    proc(path, code, system_error, message.c_str());
}

void close_device_locked(usb_device& d)
{
    if (d.handle && backend)
        backend->close(backend->context, d.handle);
    d.handle = nullptr;
    d.open = 0;
}

// The installed handlers and the callback slots, as one event sees them.
struct Listener
{
    int generation = 0;
    TKUSB_EVENT_PROC proc = nullptr;
    TKUSB_EVENT_PROC2 proc2 = nullptr;
    TKUSB_EVENT_PROC3 proc3 = nullptr;
};

Listener current_listener()
{
    std::lock_guard<std::mutex> lock(callback_region);
    return {handler_generation, device_event_proc, device_event_proc2, device_event_proc3};
}

// Reports one event to the callback of the installed handlers' generation; the first
// generation hears only of the maker's monitors, by port and event.
void report(const Listener& l, UINT16_T port, UINT8_T event, char* product, char* serial, UINT16_T product_id)
{
    if (l.generation == 1 && l.proc && (event == TKUSB_EVENT_ATTACH || event == TKUSB_EVENT_REMOVE))
        l.proc(port, event);
    else if (l.generation == 2 && l.proc2)
        l.proc2(port, event, product, serial);
    else if (l.generation == 3 && l.proc3)
        l.proc3(port, event, product, serial, product_id);
}

void connection(const TKUSB_DEVICE_IDENTITY& id)
{
    if (id.product[0] == 0)
        return;
    const Listener l = current_listener();
    if (tkusb_platform_is_maker_device(&id)) {
        auto d = load_device(id);
        d->product_id = id.product_id;
        copy_text(d->product_name, sizeof d->product_name, id.product);
        int system_error = 0;
        const bool was_open = d->open;
        if (!was_open) {
            const ERRCODE_T rc = open_device(*d, id.path, &system_error);
            if (rc != TKERR_SUCCESS) {
                report_access_failure(id.path, rc, system_error);
                return;
            }
        }
        // The first generation hears of a monitor only when this arrival opened it.
        if (l.generation == 1 && was_open)
            return;
        report(l, d->port, TKUSB_EVENT_ATTACH, d->product_name, d->serial_number, d->product_id);
        return;
    }
    if (id.built_in != 0)
        return;
    TKUSB_DEVICE_IDENTITY copy = id;
    report(l, 0, TKUSB_EVENT_FOREIGN_ATTACH, copy.product, copy.serial, 0);
}

void removal(const TKUSB_DEVICE_IDENTITY& id)
{
    if (id.product[0] == 0)
        return;
    const Listener l = current_listener();
    if (tkusb_platform_is_maker_device(&id)) {
        std::shared_ptr<usb_device> d;
        if (l.generation != 0) {
            d = load_device(id);
        } else {
            std::lock_guard<std::mutex> lock(list_region);
            d = find_known_locked(id);
            if (!d)
                return;
        }
        d->product_id = id.product_id;
        copy_text(d->product_name, sizeof d->product_name, id.product);
        report(l, d->port, TKUSB_EVENT_REMOVE, d->product_name, d->serial_number, d->product_id);
        // Every generation closes under the device's region: a command may be running on it.
        std::lock_guard<std::mutex> lock(d->region);
        close_device_locked(*d);
        return;
    }
    if (id.built_in != 0)
        return;
    TKUSB_DEVICE_IDENTITY copy = id;
    report(l, 0, TKUSB_EVENT_FOREIGN_REMOVE, copy.product, copy.serial, 0);
}

void announce_present()
{
    backend->enumerate(
        backend->context, [](void*, const TKUSB_DEVICE_IDENTITY* id) { connection(*id); }, nullptr);
}

// Stores a registration's callback in its generation's slot and has the event thread install
// that generation's handlers.
template <typename Proc> ERRCODE_T register_generation(int generation, Proc proc, Proc& slot)
{
    if (!proc)
        return TKUSB_INVALID_PARAMETER;
    if (!running.load())
        return TKUSB_EVENT_REGISTER_ERR;
    {
        std::lock_guard<std::mutex> lock(callback_region);
        if (device_event_proc || device_event_proc2 || device_event_proc3)
            return TKUSB_EVENT_REGISTER_ERR;
        slot = proc;
        pending_generation = generation;
    }
    install_pending = true;
    wake_thread();
    return TKERR_SUCCESS;
}

template <typename Proc> ERRCODE_T unregister_generation(Proc& slot)
{
    std::lock_guard<std::mutex> lock(callback_region);
    const bool had = slot != nullptr;
    slot = nullptr;
    if (!had)
        return TKUSB_EVENT_REGISTER_ERR;
    // The handlers go, whichever generation's they are.
    handler_generation = 0;
    pending_generation = 0;
    return TKERR_SUCCESS;
}

ERRCODE_T setup_generation(int generation)
{
    if (!running.load())
        return TKUSB_EVENT_REGISTER_ERR;
    {
        std::lock_guard<std::mutex> lock(callback_region);
        pending_generation = generation;
    }
    install_pending = true;
    wake_thread();
    return TKERR_SUCCESS;
}

TKUSB_ASYNCIO_PROC current_asyncio_proc()
{
    std::lock_guard<std::mutex> lock(callback_region);
    return asyncio_complete_proc;
}

// The devices with an asynchronous request pending (with hooked, only those whose input the
// event thread reads), taken under the list region, which is left before any device region
// is entered.
std::vector<std::shared_ptr<usb_device>> pending_devices(bool hooked)
{
    std::vector<std::shared_ptr<usb_device>> pending;
    std::lock_guard<std::mutex> lock(list_region);
    for (const auto& d : devices) {
        if (d->async_pending.load() && (!hooked || d->async_hook.load()))
            pending.push_back(d);
    }
    return pending;
}

void event_loop()
{
    while (running.load()) {
        pollfd fds[2] = {{wake_pipe[0], POLLIN, 0}, {watch_fd, POLLIN, 0}};
        const int ready = poll(fds, watch_fd >= 0 ? 2 : 1, TKUSB_STATUS_TICK_MS);
        if (!running.load())
            break;
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            char buffer[64];
            [[maybe_unused]] ssize_t n = read(wake_pipe[0], buffer, sizeof buffer);
        }
        if (install_pending.exchange(false)) {
            int generation = 0;
            {
                std::lock_guard<std::mutex> lock(callback_region);
                generation = pending_generation;
                pending_generation = 0;
                if (generation)
                    handler_generation = generation;
            }
            if (generation)
                announce_present();
        }
        // Events are taken whether or not they were signalled: a backend may queue
        // several behind one wake-up.
        int event = 0;
        TKUSB_DEVICE_IDENTITY id;
        while (running.load() && backend->next_event(backend->context, &event, &id) == 1) {
            // Arrivals wait for a registration, which announces every device present;
            // a removal always closes a monitor the library has open.
            if (event == TKUSB_BACKEND_EVENT_ADD && current_listener().generation != 0)
                connection(id);
            else if (event == TKUSB_BACKEND_EVENT_REMOVE)
                removal(id);
        }
        for (const auto& d : pending_devices(true))
            tkusb_asyncio_receive(d.get());
        statusTimerCallback();
    }
}

// The input report that holds a reply of reply_length bytes and the output report for a request
// of length bytes (chosen by the reply's length unless the monitor takes requests by their own).
// With the device's region held.
bool choose_reports(usb_device* d, UINT16_T length, UINT16_T reply_length, hid_report* input,
                    hid_report* output)
{
    return hid_report_find_best(&d->reports, TKUSB_REPORT_INPUT, reply_length, input) == TKERR_SUCCESS &&
           hid_report_find_best(&d->reports, TKUSB_REPORT_OUTPUT, d->buffer_mode == 1 ? length : reply_length,
                                output) == TKERR_SUCCESS &&
           output->size >= length;
}

// What refuses a request before it waits for the device's region: no device, no request bytes, or
// a closed device (looked at again under the region).
ERRCODE_T check_request(const usb_device* d, const UINT8_T* request, UINT16_T length)
{
    if (!d)
        return TKUSB_INVALID_PORT_ERR;
    if (!request && length)
        return TKUSB_INVALID_PARAMETER;
    return d->open ? TKERR_SUCCESS : TKUSB_DEVICE_CLOSED_ERR;
}

// What refuses a request once it holds the device's region: a device closed meanwhile, or one
// with an asynchronous request pending, whose reply must not be taken for another's.
ERRCODE_T check_locked(const usb_device* d)
{
    if (!d->open || !d->handle || !backend)
        return TKUSB_DEVICE_CLOSED_ERR;
    return d->async_pending.load() ? TKUSB_ASYNC_INPROGRESS_ERR : TKERR_SUCCESS;
}

// Writes the request in the output report, zero-filled after it. With the device's region held.
bool write_report(usb_device* d, const hid_report& output, const UINT8_T* request, UINT16_T length)
{
    UINT8_T* buffer = d->transfer.data();
    const size_t room = d->transfer.size();
    std::memset(buffer, 0, room);
    buffer[0] = output.report_id;
    if (length)
        std::memcpy(buffer + 1, request, length);
    return backend->write(backend->context, d->handle, buffer, size_t(output.size) + 1) >= 0;
}

// Drops replies still waiting from an earlier request that timed out, so that none answers this
// one, then writes the request. With the device's region held.
bool write_request(usb_device* d, const hid_report& output, const UINT8_T* request, UINT16_T length)
{
    UINT8_T* buffer = d->transfer.data();
    const size_t room = d->transfer.size();
    for (int i = 0; i < 64 && backend->read_timeout(backend->context, d->handle, buffer, room, 0) > 0; ++i) {
    }
    return write_report(d, output, request, length);
}

} // namespace

void tkusb_platform_set_backend(const TKUSB_BACKEND* b)
{
    installed_backend = b;
}

void tkusb_set_maker_vendor_id(UINT16_T vendor_id)
{
    maker_vendor_id = vendor_id;
}

UINT16_T tkusb_get_maker_vendor_id(void)
{
    return maker_vendor_id;
}

bool tkusb_platform_is_maker_device(const TKUSB_DEVICE_IDENTITY* id)
{
    if (!id || id->vendor_id != maker_vendor_id.load())
        return false;
    const size_t n = std::strlen(TKUSB_MAKER_NAME);
    return std::strlen(id->product) >= n && strncasecmp(id->product, TKUSB_MAKER_NAME, n) == 0;
}

ERRCODE_T tkusb_platform_init(void)
{
    if (running.load())
        tkusb_platform_close();
    backend = installed_backend ? installed_backend : tkusb_linux_backend();
    if (pipe(wake_pipe) != 0)
        return TKUSB_EVENT_REGISTER_ERR;
    watch_fd = backend->start(backend->context);
    if (watch_fd < 0) {
        close(wake_pipe[0]);
        close(wake_pipe[1]);
        wake_pipe[0] = wake_pipe[1] = -1;
        backend = nullptr;
        return TKUSB_SYSTEM_IO_ERR;
    }
    running = true;
    try {
        event_thread = std::thread(event_loop);
    } catch (...) {
        running = false;
        backend->stop(backend->context);
        backend = nullptr;
        return TKUSB_EVENT_REGISTER_ERR;
    }
    return TKERR_SUCCESS;
}

ERRCODE_T tkusb_platform_close(void)
{
    if (!running.load() && !event_thread.joinable())
        return TKERR_SUCCESS;
    running = false;
    wake_thread();
    ERRCODE_T result = TKERR_SUCCESS;
    if (event_thread.joinable()) {
        try {
            event_thread.join();
        } catch (...) {
            result = TKUSB_EVENT_REGISTER_ERR;
        }
    }
    {
        std::lock_guard<std::mutex> lock(list_region);
        for (const auto& d : devices) {
            std::lock_guard<std::mutex> device_lock(d->region);
            close_device_locked(*d);
        }
        devices.clear();
        next_port = 0;
    }
    {
        std::lock_guard<std::mutex> lock(callback_region);
        device_event_proc = nullptr;
        device_event_proc2 = nullptr;
        device_event_proc3 = nullptr;
        handler_generation = 0;
        pending_generation = 0;
        asyncio_complete_proc = nullptr;
        asyncio_timeout = 200;
    }
    install_pending = false;
    if (backend)
        backend->stop(backend->context);
    backend = nullptr;
    watch_fd = -1;
    close(wake_pipe[0]);
    close(wake_pipe[1]);
    wake_pipe[0] = wake_pipe[1] = -1;
    return result;
}

ERRCODE_T tkusb_platform_lock(void)
{
    list_region.lock();
    return TKERR_SUCCESS;
}

ERRCODE_T tkusb_platform_unlock(void)
{
    list_region.unlock();
    return TKERR_SUCCESS;
}

ERRCODE_T tkusb_platform_register_events3(TKUSB_EVENT_PROC3 proc)
{
    return tkusb_monitor_register3(proc);
}

ERRCODE_T tkusb_platform_unregister_events3(void)
{
    return tkusb_monitor_unregister3();
}

ERRCODE_T tkusb_monitor_register(TKUSB_EVENT_PROC proc)
{
    return register_generation(1, proc, device_event_proc);
}

ERRCODE_T tkusb_monitor_register2(TKUSB_EVENT_PROC2 proc)
{
    return register_generation(2, proc, device_event_proc2);
}

ERRCODE_T tkusb_monitor_register3(TKUSB_EVENT_PROC3 proc)
{
    return register_generation(3, proc, device_event_proc3);
}

ERRCODE_T tkusb_monitor_unregister(void)
{
    return unregister_generation(device_event_proc);
}

ERRCODE_T tkusb_monitor_unregister2(void)
{
    return unregister_generation(device_event_proc2);
}

ERRCODE_T tkusb_monitor_unregister3(void)
{
    return unregister_generation(device_event_proc3);
}

ERRCODE_T tkusb_monitor_setup_events(void)
{
    return setup_generation(1);
}

ERRCODE_T tkusb_monitor_setup_events2(void)
{
    return setup_generation(2);
}

ERRCODE_T tkusb_monitor_setup_events3(void)
{
    return setup_generation(3);
}

ERRCODE_T tkusb_platform_asyncio_register(TKUSB_ASYNCIO_PROC proc, UINT16_T timeout)
{
    std::lock_guard<std::mutex> lock(callback_region);
    if (asyncio_complete_proc)
        return TKUSB_EVENT_REGISTER_ERR;
    asyncio_complete_proc = proc;
    asyncio_timeout = timeout;
    return TKERR_SUCCESS;
}

ERRCODE_T tkusb_platform_asyncio_unregister(void)
{
    std::lock_guard<std::mutex> lock(callback_region);
    const bool had = asyncio_complete_proc != nullptr;
    asyncio_complete_proc = nullptr;
    return had ? TKERR_SUCCESS : TKUSB_EVENT_REGISTER_ERR;
}

ERRCODE_T tkusb_platform_check_async(void)
{
    return current_asyncio_proc() ? TKERR_SUCCESS : TKUSB_ASYNC_UNREGISTERED;
}

ERRCODE_T tkusb_asyncio_setup_async_event(usb_device* d)
{
    if (!d)
        return TKUSB_INVALID_PORT_ERR;
    d->async_hook = true;
    return TKERR_SUCCESS;
}

ERRCODE_T tkusb_platform_async_request(usb_device* d, const UINT8_T* request, UINT16_T length,
                                       UINT16_T reply_length, UINT16_T timeout, void* context)
{
    if (const ERRCODE_T refused = check_request(d, request, length))
        return refused;
    tkusb_asyncio_setup_async_event(d);
    if (!timeout) {
        std::lock_guard<std::mutex> lock(callback_region);
        timeout = asyncio_timeout;
    }
    std::lock_guard<std::mutex> lock(d->region);
    if (const ERRCODE_T refused = check_locked(d))
        return refused;
    hid_report input, output;
    if (!choose_reports(d, length, reply_length, &input, &output))
        return TKUSB_TOOLONG_REPORT_ERR;
    // Pending before the request leaves, so that the input hook takes a reply however fast it comes.
    d->async_input = input;
    d->async_timeout = timeout;
    d->async_context = context;
    d->async_start = std::chrono::steady_clock::now();
    d->set_async_pending(true);
    if (!write_request(d, output, request, length)) {
        d->set_async_pending(false);
        return TKUSB_WRITE_FAILED_ERR;
    }
    return TKERR_SUCCESS;
}

void tkusb_asyncio_receive(usb_device* d)
{
    if (!d || !d->async_pending.load())
        return;
    std::vector<UINT8_T> reply;
    UINT16_T port = 0;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(d->region);
        if (!d->async_pending.load() || !d->open || !d->handle || !backend)
            return;
        // The whole input report the request chose, as the synchronous exchange reads it.
        UINT8_T* buffer = d->transfer.data();
        const size_t want = std::min(d->transfer.size(), size_t(d->async_input.size) + 1);
        const int got = backend->read_timeout(backend->context, d->handle, buffer, want, 0);
        // Nothing yet, or a read error: the status tick ends the request when its time is up.
        if (got <= 0)
            return;
        // Numbered reports arrive with their identifier first; unnumbered ones without.
        const size_t skip = d->async_input.report_id != 0 ? 1 : 0;
        if (size_t(got) > skip)
            reply.assign(buffer + skip, buffer + got);
        d->set_async_pending(false);
        port = d->port;
        context = d->async_context;
    }
    // Called outside every region: the receiver may look the port up under the list region.
    if (const TKUSB_ASYNCIO_PROC proc = current_asyncio_proc())
        proc(port, reply.data(), UINT16_T(reply.size()), TKERR_SUCCESS, context);
}

void statusTimerCallback(void)
{
    const auto pending = pending_devices(false);
    if (pending.empty())
        return;
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::pair<UINT16_T, void*>> expired;
    for (const auto& d : pending) {
        std::lock_guard<std::mutex> lock(d->region);
        if (!d->async_pending.load())
            continue;
        // Each request waits its own time-out, which follows its destination: a broadcast or
        // multicast request may be given longer than the others.
        if (now - d->async_start > std::chrono::milliseconds(d->async_timeout)) {
            d->set_async_pending(false);
            expired.push_back({d->port, d->async_context});
        }
    }
    const TKUSB_ASYNCIO_PROC proc = current_asyncio_proc();
    for (const auto& [port, context] : expired) {
        if (proc)
            proc(port, nullptr, 0, TKUSB_READ_TIMEOUT_ERR, context);
    }
}

ERRCODE_T tkusb_platform_async_cancel(usb_device*)
{
    return TKUSB_ASYNC_UNREGISTERED;
}

ERRCODE_T tkusb_platform_async_recv_complete(usb_device*)
{
    return TKUSB_ASYNC_UNREGISTERED;
}

ERRCODE_T tkusb_platform_async_send_issue(usb_device*)
{
    return TKUSB_UNSUPPORTED;
}

ERRCODE_T tkusb_platform_async_recv_issue(usb_device*)
{
    return TKUSB_UNSUPPORTED;
}

void tkusb_platform_asyncio_rescan(void) {}

UINT16_T tkusb_platform_version_code(const char* release)
{
    short major = 0, minor = 0, patch = 0;
    if (!release || std::sscanf(release, "%hd.%hd.%hd", &major, &minor, &patch) < 1)
        return 0;
    static const UINT16_T table[10] = {0x207, 0x208, 0x209, 0x20A, 0x20B, 0x20C, 0x20D, 0x20E, 0x20F, 0x211};
    if (major > 19)
        return 0x212;
    if (major >= 10)
        return table[major - 10];
    return 0;
}

UINT16_T tkusb_platform_version(void)
{
    // Every Linux kernel with hidraw and udev is supported.
    return 0x212;
}

std::shared_ptr<usb_device> tkusb_platform_get_device(UINT16_T port)
{
    std::lock_guard<std::mutex> lock(list_region);
    for (const auto& d : devices) {
        if (d->port == port)
            return d;
    }
    return nullptr;
}

std::shared_ptr<usb_device> tkusb_platform_get_device_by_serial(const char* serial)
{
    if (!serial)
        return nullptr;
    std::lock_guard<std::mutex> lock(list_region);
    return find_by_serial_locked(serial);
}

ERRCODE_T tkusb_platform_find(void)
{
    return TKERR_SUCCESS;
}

ERRCODE_T tkusb_platform_flush(usb_device*)
{
    return TKERR_SUCCESS;
}

ERRCODE_T tkusb_platform_send(usb_device* d, const UINT8_T* request, UINT16_T length)
{
    if (const ERRCODE_T refused = check_request(d, request, length))
        return refused;
    std::lock_guard<std::mutex> lock(d->region);
    if (const ERRCODE_T refused = check_locked(d))
        return refused;
    hid_report output;
    if (hid_report_find_best(&d->reports, TKUSB_REPORT_OUTPUT, length, &output) != TKERR_SUCCESS)
        return TKUSB_TOOLONG_REPORT_ERR;
    return write_report(d, output, request, length) ? TKERR_SUCCESS : TKUSB_WRITE_FAILED_ERR;
}

ERRCODE_T tkusb_platform_transceive(usb_device* d, const UINT8_T* request, UINT16_T length, UINT8_T* reply,
                                    UINT16_T* reply_length, UINT16_T timeout)
{
    if (!d)
        return TKUSB_INVALID_PORT_ERR;
    if (!reply_length || (!reply && *reply_length))
        return TKUSB_INVALID_PARAMETER;
    if (const ERRCODE_T refused = check_request(d, request, length))
        return refused;
    // The reply of a pending asynchronous request must not be taken for this one's.
    if (d->async_pending.load())
        return TKUSB_ASYNC_INPROGRESS_ERR;
    std::lock_guard<std::mutex> lock(d->region);
    if (const ERRCODE_T refused = check_locked(d))
        return refused;
    hid_report input, output;
    if (!choose_reports(d, length, *reply_length, &input, &output))
        return TKUSB_TOOLONG_REPORT_ERR;
    if (!write_request(d, output, request, length))
        return TKUSB_WRITE_FAILED_ERR;

    UINT8_T* buffer = d->transfer.data();
    const size_t room = d->transfer.size();

    const size_t want = std::min(room, size_t(input.size) + 1);
    const int got = backend->read_timeout(backend->context, d->handle, buffer, want, timeout);
    if (got == 0)
        return TKUSB_READ_TIMEOUT_ERR;
    if (got < 0)
        return TKUSB_READ_FAILED_ERR;
    // Numbered reports arrive with their identifier first; unnumbered ones without.
    const size_t skip = input.report_id != 0 ? 1 : 0;
    const size_t bytes = size_t(got) > skip ? size_t(got) - skip : 0;
    const size_t copied = std::min<size_t>(bytes, *reply_length);
    if (copied)
        std::memcpy(reply, buffer + skip, copied);
    *reply_length = UINT16_T(copied);

    // One request has one reply. A second report already waiting means the first was an older
    // reply delivered twice (or late), so the bytes read may belong to another request: the
    // exchange fails rather than hand them on, and the extra reports leave the queue.
    if (backend->read_timeout(backend->context, d->handle, buffer, room, 0) > 0) {
        for (int i = 0; i < 64 && backend->read_timeout(backend->context, d->handle, buffer, room, 0) > 0;
             ++i) {
        }
        *reply_length = 0;
        return TKCMDSET_UNEXPECTED_RESPONSE_ERR;
    }
    return TKERR_SUCCESS;
}

ERRCODE_T tkusb_platform_set_feature(usb_device* d, const UINT8_T* data, UINT16_T length, UINT16_T)
{
    if (!d)
        return TKUSB_INVALID_PORT_ERR;
    if (!d->open)
        return TKUSB_DEVICE_CLOSED_ERR;
    hid_report feature;
    if (hid_report_find_best(&d->reports, TKUSB_REPORT_FEATURE, length, &feature) != TKERR_SUCCESS)
        return TKUSB_TOOLONG_REPORT_ERR;
    std::lock_guard<std::mutex> lock(d->region);
    if (!d->open || !d->handle || !backend)
        return TKUSB_DEVICE_CLOSED_ERR;
    UINT8_T* buffer = d->transfer.data();
    std::memset(buffer, 0, d->transfer.size());
    buffer[0] = feature.report_id;
    std::memcpy(buffer + 1, data, length);
    if (backend->send_feature(backend->context, d->handle, buffer, size_t(length) + 1) < 0)
        return TKUSB_SET_FEATURE_ERR;
    return TKERR_SUCCESS;
}

ERRCODE_T tkusb_platform_getstring(usb_device* d, UINT8_T index, char* buffer, UINT16_T length)
{
    if (!d)
        return TKUSB_INVALID_PORT_ERR;
    if (!buffer || length == 0)
        return TKUSB_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(d->region);
    if (!d->open || !backend)
        return TKUSB_DEVICE_CLOSED_ERR;
    if (index == 2)
        std::snprintf(buffer, length, "%.8s", d->product_name);
    else if (index == 3)
        std::snprintf(buffer, length, "%.8s", d->serial_number);
    UINT8_T raw[256];
    const int n = backend->string_descriptor(backend->context, d->path.c_str(), index, raw, sizeof raw);
    ERRCODE_T result = TKERR_SUCCESS;
    if (n < 2 || raw[1] != 3 || raw[0] > n) {
        result = TKUSB_IOREGISTRY_ERR;
    } else {
        // UTF-16LE code units to UTF-8, cut to the buffer.
        size_t out = 0;
        const int units = (raw[0] - 2) / 2;
        for (int i = 0; i < units; ++i) {
            UINT32_T c = UINT32_T(raw[2 + 2 * i]) | (UINT32_T(raw[3 + 2 * i]) << 8);
            char encoded[3];
            size_t k = 0;
            if (c < 0x80) {
                encoded[k++] = char(c);
            } else if (c < 0x800) {
                encoded[k++] = char(0xC0 | (c >> 6));
                encoded[k++] = char(0x80 | (c & 0x3F));
            } else {
                encoded[k++] = char(0xE0 | (c >> 12));
                encoded[k++] = char(0x80 | ((c >> 6) & 0x3F));
                encoded[k++] = char(0x80 | (c & 0x3F));
            }
            if (out + k > size_t(length) - 1)
                break;
            std::memcpy(buffer + out, encoded, k);
            out += k;
        }
        std::memset(buffer + out, 0, length - out);
    }
    buffer[length - 1] = 0;
    return result;
}

void tkusb_platform_set_access_proc(TKUSB_ACCESS_PROC proc)
{
    std::lock_guard<std::mutex> lock(callback_region);
    access_proc = proc;
}

ERRCODE_T tkusb_platform_last_cause(UINT16_T port, char* buffer, UINT16_T length)
{
    if (!buffer || length == 0)
        return TKUSB_INVALID_PARAMETER;
    const std::shared_ptr<usb_device> d = tkusb_platform_get_device(port);
    if (!d)
        return TKUSB_INVALID_PORT_ERR;
    std::lock_guard<std::mutex> lock(d->region);
    copy_text(buffer, length, d->cause.c_str());
    return TKERR_SUCCESS;
}

std::string tkusb_platform_access_message(const char* node, int system_error)
{
    std::string message = std::string("The monitor at ") + (node ? node : "?") + " cannot be opened";
    message += system_error ? std::string(": ") + std::strerror(system_error) + "." : std::string(".");
    if (system_error == EACCES || system_error == EPERM)
        message += " This user may not use it yet: install the monitors' udev rule (bash "
                   "scripts/install-udev-rule.sh, or cmake --install as root), then unplug the monitor "
                   "and plug it in again.";
    else if (system_error == EBUSY)
        message += " Another program is using it: close that program, then unplug the monitor and plug "
                   "it in again.";
    else
        message += " Unplug the monitor and plug it in again.";
    return message;
}

ERRCODE_T tkusb_platform_get_max_report_size(usb_device* d, UINT16_T* size)
{
    if (!d)
        return TKUSB_INVALID_PORT_ERR;
    if (!d->open)
        return TKUSB_DEVICE_CLOSED_ERR;
    if (!size)
        return TKUSB_INVALID_PARAMETER;
    *size = d->max_report_size;
    return TKERR_SUCCESS;
}

ERRCODE_T tkusb_platform_set_buffer_mode(usb_device* d, UINT8_T mode)
{
    if (!d)
        return TKUSB_INVALID_PORT_ERR;
    if (!d->open)
        return TKUSB_DEVICE_CLOSED_ERR;
    d->buffer_mode = mode;
    return TKERR_SUCCESS;
}

ERRCODE_T tkusb_platform_get_buffer_mode(usb_device* d, UINT8_T* mode)
{
    if (!d)
        return TKUSB_INVALID_PORT_ERR;
    if (!d->open)
        return TKUSB_DEVICE_CLOSED_ERR;
    if (mode)
        *mode = d->buffer_mode;
    return TKERR_SUCCESS;
}

ERRCODE_T tkusb_platform_close_device(usb_device* d)
{
    if (!d)
        return TKUSB_INVALID_PORT_ERR;
    std::lock_guard<std::mutex> lock(d->region);
    close_device_locked(*d);
    return TKERR_SUCCESS;
}

ERRCODE_T tkusb_platform_reset_device(usb_device* d)
{
    if (!d)
        return TKUSB_INVALID_PORT_ERR;
    if (!d->open)
        return TKUSB_DEVICE_CLOSED_ERR;
    return TKUSB_UNSUPPORTED;
}
