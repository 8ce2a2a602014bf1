/*
 * Gates the USB port layer on an initialized flag and a system version check, then hands most
 * operations to the platform layer. Port operations go through withDevice, which resolves the port
 * to a shared device record and runs the platform call on it, while callback registrations check
 * the flag themselves. tkusb_init must succeed before any port call, and tkusb_close clears the
 * flag whatever the platform returns. The asynchronous path also keeps three destination time-outs
 * here, and async_timeout_for picks one for each frame sent.
 */
#include "tkusb.h"

#include "tkmessages.h"

#include <atomic>

namespace {

// Set only by a successful tkusb_init and cleared by tkusb_close; port calls and event
// registrations read it.
std::atomic<bool> initialized{false};
// Time-outs of asynchronous requests by destination, set with the completion.
std::atomic<UINT16_T> async_timeout{200};
std::atomic<UINT16_T> async_broadcast_timeout{200};
std::atomic<UINT16_T> async_multicast_timeout{200};

// The high byte is the major number and the low byte the minor: 0x20B (2, 11) and anything with
// major 3 or more pass, 0x20A (2, 10) and 0x102 (1, 2) are refused, and every code below 0x100
// fails.
bool os_supported(UINT16_T code)
{
    const int major = code >> 8, minor = code & 0xFF;
    if (code < 0x100)
        return false;
    if (major == 1 && (minor == 1 || minor == 2))
        return false;
    if (major == 2 && minor < 11)
        return false;
    return true;
}

// Resolves a port to its record: -10109 before init, -10100 without a record.
ERRCODE_T resolve(UINT16_T port, std::shared_ptr<usb_device>& device)
{
    if (!initialized.load())
        return TKUSB_NO_PORT_INIT_ERR;
    device = tkusb_platform_get_device(port);
    return device ? TKERR_SUCCESS : TKUSB_INVALID_PORT_ERR;
}

// The time-out of an asynchronous request for the frame's destination. In binary mode the
// destination is byte 5, which a 5-byte frame does not have: such a frame gets the time-out
// of a request to one monitor.
UINT16_T async_timeout_for(const UINT8_T* frame, UINT16_T length, bool binary)
{
    const UINT16_T at = binary ? 5 : 1;
    if (length < 5 || at >= length)
        return async_timeout.load();
    const UINT8_T destination = frame[at];
    if (destination == 0xFF)
        return async_broadcast_timeout.load();
    // A non-binary frame with destination 0xE8 gets the single-monitor time-out; in binary mode
    // the same byte lies within 0xE0-0xED and gets the multicast one.
    if (destination >= 0xE0 && destination <= (binary ? 0xED : 0xE7))
        return async_multicast_timeout.load();
    return async_timeout.load();
}

// Runs a call on the port's record once the port resolves; otherwise hands back why it did not.
template <typename Call> ERRCODE_T withDevice(UINT16_T port, Call call)
{
    // The shared pointer keeps the record alive for the whole call, even if the platform drops it
    // from its list meanwhile.
    std::shared_ptr<usb_device> d;
    const ERRCODE_T r = resolve(port, d);
    return r != TKERR_SUCCESS ? r : call(d.get());
}

} // namespace

ERRCODE_T tkusb_init(void)
{
    // A running layer is closed first, so a failed version check or platform start leaves the
    // layer stopped rather than running as before.
    if (initialized.load())
        tkusb_close();
    if (!os_supported(tkusb_platform_version()))
        return TKUSB_OS_UNSUPPORTED;
    const ERRCODE_T result = tkusb_platform_init();
    if (result == TKERR_SUCCESS)
        initialized = true;
    return result;
}

ERRCODE_T tkusb_close(void)
{
    const ERRCODE_T result = tkusb_platform_close();
    // Cleared whatever the platform returned, so even a failing close means tkusb_init is needed
    // before further use.
    initialized = false;
    return result;
}

bool tkusb_is_initialized(void)
{
    return initialized.load();
}

ERRCODE_T tkusb_close_port(UINT16_T port)
{
    return withDevice(port, [&](usb_device* d) { return tkusb_platform_close_device(d); });
}

ERRCODE_T tkusb_reset_port(UINT16_T port)
{
    return withDevice(port, [&](usb_device* d) { return tkusb_platform_reset_device(d); });
}

ERRCODE_T tkusb_transceive(UINT16_T port, const UINT8_T* request, UINT16_T length, UINT8_T* reply,
                           UINT16_T* reply_length, UINT16_T timeout)
{
    return withDevice(port, [&](usb_device* d) {
        return tkusb_platform_transceive(d, request, length, reply, reply_length, timeout);
    });
}

ERRCODE_T tkusb_set_feature(UINT16_T port, const UINT8_T* data, UINT16_T length, UINT16_T timeout)
{
    return withDevice(port,
                      [&](usb_device* d) { return tkusb_platform_set_feature(d, data, length, timeout); });
}

ERRCODE_T tkusb_get_string(UINT16_T port, UINT8_T index, char* buffer, UINT16_T length)
{
    return withDevice(port,
                      [&](usb_device* d) { return tkusb_platform_getstring(d, index, buffer, length); });
}

ERRCODE_T tkusb_get_max_report_size(UINT16_T port, UINT16_T* size)
{
    return withDevice(port, [&](usb_device* d) { return tkusb_platform_get_max_report_size(d, size); });
}

ERRCODE_T tkusb_set_buffer_mode(UINT16_T port, UINT8_T mode)
{
    return withDevice(port, [&](usb_device* d) { return tkusb_platform_set_buffer_mode(d, mode); });
}

ERRCODE_T tkusb_get_buffer_mode(UINT16_T port, UINT8_T* mode)
{
    return withDevice(port, [&](usb_device* d) { return tkusb_platform_get_buffer_mode(d, mode); });
}

ERRCODE_T tkusb_set_binary_mode(UINT16_T port, UINT8_T flag)
{
    return withDevice(port, [&](usb_device* d) {
        // Any nonzero flag counts as binary when tkusb_send_async picks a time-out; the record
        // need not be open, and no device region is taken.
        d->binary_mode = flag;
        return ERRCODE_T(TKERR_SUCCESS);
    });
}

ERRCODE_T tkusb_register_device_events3(TKUSB_EVENT_PROC3 proc)
{
    // The null check comes first, so a null callback gives TKUSB_INVALID_PARAMETER even before
    // tkusb_init.
    if (!proc)
        return TKUSB_INVALID_PARAMETER;
    if (!initialized.load())
        return TKUSB_NO_PORT_INIT_ERR;
    return tkusb_platform_register_events3(proc);
}

ERRCODE_T tkusb_unregister_device_events3(void)
{
    // No initialized check: it forwards even while the layer is stopped.
    return tkusb_platform_unregister_events3();
}

ERRCODE_T tkusb_register_device_events(TKUSB_EVENT_PROC proc)
{
    if (!proc)
        return TKUSB_INVALID_PARAMETER;
    if (!initialized.load())
        return TKUSB_NO_PORT_INIT_ERR;
    return tkusb_monitor_register(proc);
}

ERRCODE_T tkusb_unregister_device_events(void)
{
    return tkusb_monitor_unregister();
}

ERRCODE_T tkusb_register_device_events2(TKUSB_EVENT_PROC2 proc)
{
    if (!proc)
        return TKUSB_INVALID_PARAMETER;
    if (!initialized.load())
        return TKUSB_NO_PORT_INIT_ERR;
    return tkusb_monitor_register2(proc);
}

ERRCODE_T tkusb_unregister_device_events2(void)
{
    return tkusb_monitor_unregister2();
}

ERRCODE_T tkusb_load_devices(void)
{
    return initialized.load() ? tkusb_platform_find() : TKUSB_NO_PORT_INIT_ERR;
}

ERRCODE_T tkusb_lock(void)
{
    // This is the platform's list region, a plain std::mutex, so tkusb_unlock must come on the
    // same thread, and no port call may be made while holding it, since port resolution takes the
    // same mutex.
    return tkusb_platform_lock();
}

ERRCODE_T tkusb_unlock(void)
{
    return tkusb_platform_unlock();
}

ERRCODE_T tkusb_register_asyncio(TKUSB_ASYNCIO_PROC proc, UINT16_T timeout, UINT16_T broadcast_timeout,
                                 UINT16_T multicast_timeout)
{
    if (!proc)
        return TKUSB_INVALID_PARAMETER;
    // Time-outs are stored only once the platform accepts the completion, so a refused second
    // registration keeps the earlier ones; timeout also becomes the platform's fallback for a zero
    // time-out.
    const ERRCODE_T result = tkusb_platform_asyncio_register(proc, timeout);
    if (result == TKERR_SUCCESS) {
        async_timeout = timeout;
        async_broadcast_timeout = broadcast_timeout;
        async_multicast_timeout = multicast_timeout;
    }
    return result;
}

ERRCODE_T tkusb_unregister_asyncio(void)
{
    return tkusb_platform_asyncio_unregister();
}

ERRCODE_T tkusb_send_async(UINT16_T port, const UINT8_T* frame, UINT16_T length, UINT16_T reply_length,
                           void* context)
{
    return withDevice(port, [&](usb_device* d) {
        // Checks run in this order: port, registered completion, then frame. A null frame of
        // length 0 passes, and async_timeout_for never reads it because its length is below 5.
        const ERRCODE_T registered = tkusb_platform_check_async();
        if (registered != TKERR_SUCCESS)
            return registered;
        if (!frame && length)
            return ERRCODE_T(TKUSB_INVALID_PARAMETER);
        // A zero here, for example a broadcast_timeout registered as 0, makes the platform fall
        // back to the timeout given at registration.
        const UINT16_T timeout = async_timeout_for(frame, length, d->binary_mode != 0);
        return tkusb_platform_async_request(d, frame, length, reply_length, timeout, context);
    });
}
