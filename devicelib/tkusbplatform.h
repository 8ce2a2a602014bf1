#pragma once

// The HID platform layer: one record per monitor seen on USB, opened as a HID device, its
// reports learnt from the report descriptor, its USB string descriptors, the one
// synchronous request-and-reply exchange, and the event thread that announces devices
// as they come and go (a backend's watch descriptor polled with a 50 ms status tick).

#include "hidbackend.h"
#include "hidreport.h"
#include "tktypes.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#define TKUSB_NO_PORT 0xFFFF
#define TKUSB_SERIAL_MAX 31
#define TKUSB_PRODUCT_MAX 63
#define TKUSB_STATUS_TICK_MS 50
#define TKUSB_MAKER_NAME "Velmarix"
// Vendor id that a monitor must carry unless configured otherwise (tkusb_set_maker_vendor_id);
// the build sets it from ZUREVID_MAKER_VENDOR_ID, which also makes the udev rule.
#ifndef TKUSB_DEFAULT_MAKER_VENDOR_ID
#define TKUSB_DEFAULT_MAKER_VENDOR_ID 0x3F1C
#endif

#define TKUSB_EVENT_ATTACH 1
#define TKUSB_EVENT_REMOVE 2
#define TKUSB_EVENT_FOREIGN_ATTACH 3
#define TKUSB_EVENT_FOREIGN_REMOVE 4

// The three generations of event callbacks, on the event thread (texts live only during the
// call). Generation 1: (port, event 1 or 2), the maker's monitors only.
typedef void (*TKUSB_EVENT_PROC)(UINT16_T port, UINT8_T event);
// Generation 2: (port, event 1-4, product, serial).
typedef void (*TKUSB_EVENT_PROC2)(UINT16_T port, UINT8_T event, char* product, char* serial);
// Generation 3: (port, event 1-4, product, serial, USB product id).
typedef void (*TKUSB_EVENT_PROC3)(UINT16_T port, UINT8_T event, char* product, char* serial,
                                  UINT16_T product_id);

// The end of an asynchronous request, on the event thread: (port, the reply bytes after the
// report id, their count, 0, the request's context), or (port, null, 0, -10107, context) when
// no reply came in time. The bytes live only during the call.
typedef void (*TKUSB_ASYNCIO_PROC)(UINT16_T port, UINT8_T* data, UINT16_T length, ERRCODE_T result,
                                   void* context);

// One monitor known to the library. Kept (closed) when it is unplugged, so that it gets
// its port back when a device with the same serial number returns.
struct usb_device
{
    hid_report_set reports;
    char serial_number[TKUSB_SERIAL_MAX + 1] = {0};
    char product_name[TKUSB_PRODUCT_MAX + 1] = {0};
    std::string path;
    UINT16_T port = TKUSB_NO_PORT;
    UINT16_T product_id = 0;
    UINT8_T buffer_mode = 2;
    // Written by the event thread under region; read without it by the checks that refuse a
    // request to a closed device before it waits for the region.
    std::atomic<UINT8_T> open{0};
    UINT8_T binary_mode = 0;
    void* handle = nullptr;
    UINT16_T max_report_size = 0; // longest output or feature report + 1
    std::vector<UINT8_T> transfer;
    std::mutex region; // one exchange at a time
    // Why the last open failed, as hidapi keeps it per device ("open /dev/hidraw3: Permission
    // denied"); empty once the device opened. Under region.
    std::string cause;

    // The asynchronous request: at most one at a time, its fields under region. The pending
    // flag is also read without region, so that the event thread waits on no device that has
    // none (a synchronous exchange may hold region for seconds).
    std::atomic<bool> async_pending{false};
    UINT16_T async_timeout = 0; // ms
    void* async_context = nullptr;
    std::chrono::steady_clock::time_point async_start;
    hid_report async_input{};
    // The event thread reads this device's input reports while a request is pending.
    std::atomic<bool> async_hook{false};

    // Stores the pending flag; true.
    bool set_async_pending(bool value)
    {
        async_pending = value;
        return true;
    }
};

// A maker's monitor that is seen on USB but cannot be opened: its node, the library's code, the
// system's error number (0 when there is none) and a message for the user that names the node,
// the cause and the fix. Runs on the event thread, once each time such a monitor arrives (no
// attach event follows); the texts live only during the call.
typedef void (*TKUSB_ACCESS_PROC)(const char* node, ERRCODE_T code, int system_error, const char* message);
void tkusb_platform_set_access_proc(TKUSB_ACCESS_PROC proc);
// The cause of the port's last failure to open, cut to length - 1 bytes and terminated; empty
// when the device opened. -10100 for an unknown port, -10125 for no buffer.
ERRCODE_T tkusb_platform_last_cause(UINT16_T port, char* buffer, UINT16_T length);
// The message for the user about a node that cannot be opened for the system error given.
std::string tkusb_platform_access_message(const char* node, int system_error);

// Configured vendor id of the maker's monitors.
void tkusb_set_maker_vendor_id(UINT16_T vendor_id);
UINT16_T tkusb_get_maker_vendor_id(void);
// Whether a device with this identity is one of the maker's monitors: the configured
// vendor id and a product string that begins with the whole maker name (any case).
bool tkusb_platform_is_maker_device(const TKUSB_DEVICE_IDENTITY* identity);

// Starts the backend's watch and the event thread; -10115 when the backend cannot start,
// -10124 when the thread cannot.
ERRCODE_T tkusb_platform_init(void);
// Joins the event thread, closes and forgets every device, restarts the port numbering.
ERRCODE_T tkusb_platform_close(void);
// The list region (device list, and the dispatch layer's maps).
ERRCODE_T tkusb_platform_lock(void);
ERRCODE_T tkusb_platform_unlock(void);

// Announces present devices and every later arrival and removal to proc on the event
// thread; -10124 when a callback is registered already or the layer is not running.
ERRCODE_T tkusb_platform_register_events3(TKUSB_EVENT_PROC3 proc);
// -10124 when none is registered; the slot is cleared in any case.
ERRCODE_T tkusb_platform_unregister_events3(void);

// Event registrations by generation. At most one generation holds a callback at a time: a
// registration gives -10124 while a callback of any generation is registered (or the layer
// is not running), -10125 for a null callback; otherwise it stores the callback and installs
// its generation's handlers, which announce every device present and then each arrival and
// removal. An unregistration gives -10124 when its generation holds no callback, otherwise
// removes the handlers; its slot is cleared in both cases.
ERRCODE_T tkusb_monitor_register(TKUSB_EVENT_PROC proc);
ERRCODE_T tkusb_monitor_register2(TKUSB_EVENT_PROC2 proc);
ERRCODE_T tkusb_monitor_register3(TKUSB_EVENT_PROC3 proc);
ERRCODE_T tkusb_monitor_unregister(void);
ERRCODE_T tkusb_monitor_unregister2(void);
ERRCODE_T tkusb_monitor_unregister3(void);
// Installs the generation's handlers again (announcing the devices present) without touching
// any callback slot; -10124 when the layer is not running.
ERRCODE_T tkusb_monitor_setup_events(void);
ERRCODE_T tkusb_monitor_setup_events2(void);
ERRCODE_T tkusb_monitor_setup_events3(void);

// The asynchronous path. Registers the completion and the time-out of requests that name
// none (200 ms until then); -10124 when one is registered.
ERRCODE_T tkusb_platform_asyncio_register(TKUSB_ASYNCIO_PROC proc, UINT16_T timeout);
// -10124 when none is registered.
ERRCODE_T tkusb_platform_asyncio_unregister(void);
// 0 with a completion registered, else -10129.
ERRCODE_T tkusb_platform_check_async(void);
// Sends one request without waiting: -10100 no device, -10123 closed, -10128 a request is
// pending, -10120 no report fits, -10102 write failed. The reports are chosen as the
// synchronous exchange chooses them; the reply (or, after timeout ms (0: the registered
// time-out), -10107) goes to the completion with context.
ERRCODE_T tkusb_platform_async_request(usb_device* device, const UINT8_T* request, UINT16_T length,
                                       UINT16_T reply_length, UINT16_T timeout, void* context);
// Lets the event thread read the device's input reports while a request is pending (once per
// device; later calls change nothing).
ERRCODE_T tkusb_asyncio_setup_async_event(usb_device* device);
// The input hook (event thread): takes a waiting report of a pending request without waiting
// and completes the request with it.
void tkusb_asyncio_receive(usb_device* device);
// The status tick (event thread, every 50 ms): completes with -10107 each pending request
// older than its time-out.
void statusTimerCallback(void);
// Not offered: -10129.
ERRCODE_T tkusb_platform_async_cancel(usb_device* device);
ERRCODE_T tkusb_platform_async_recv_complete(usb_device* device);
// Not offered: -10130.
ERRCODE_T tkusb_platform_async_send_issue(usb_device* device);
ERRCODE_T tkusb_platform_async_recv_issue(usb_device* device);
// Does nothing.
void tkusb_platform_asyncio_rescan(void);

// Version code of the system for the gate of tkusb_init: on Linux a supported code.
UINT16_T tkusb_platform_version(void);
// Version code of a kernel release text of the maker's original platform ("19.6.0" ->
// 0x211, above 19 -> 0x212, below 10 -> 0).
UINT16_T tkusb_platform_version_code(const char* release);

// The record with port, or null.
std::shared_ptr<usb_device> tkusb_platform_get_device(UINT16_T port);
// The record with this serial number (as stored: at most 31 characters), or null.
std::shared_ptr<usb_device> tkusb_platform_get_device_by_serial(const char* serial);
// Devices arrive by hot-plug events: a search finds nothing and returns 0.
ERRCODE_T tkusb_platform_find(void);
// Nothing is buffered on the way out: 0.
ERRCODE_T tkusb_platform_flush(usb_device* device);
// Writes length bytes as one output report (the smallest that holds them, zero-filled after the
// request) without waiting for a reply: -10100 no device, -10123 closed, -10128 an asynchronous
// request is pending, -10120 no report fits, -10102 write failed.
ERRCODE_T tkusb_platform_send(usb_device* device, const UINT8_T* request, UINT16_T length);

// One request and reply: -10100 no device, -10123 closed, -10128 an asynchronous request is
// pending, -10120 no report fits, -10102 write failed, -10107 no reply in time, -10105 read
// failed, -10205 a second report came for the one request (the reply cannot be trusted).
// Reports waiting from an earlier request are drained first. *reply_length in: expected (and
// room in reply); out: got.
ERRCODE_T tkusb_platform_transceive(usb_device* device, const UINT8_T* request, UINT16_T length,
                                    UINT8_T* reply, UINT16_T* reply_length, UINT16_T timeout);
// Sends length bytes as the smallest fitting feature report; -10123, -10120, -10111.
ERRCODE_T tkusb_platform_set_feature(usb_device* device, const UINT8_T* data, UINT16_T length,
                                     UINT16_T timeout);
// USB string descriptor index as text of at most length - 1 bytes, always terminated;
// -10119 when it cannot be read.
ERRCODE_T tkusb_platform_getstring(usb_device* device, UINT8_T index, char* buffer, UINT16_T length);
ERRCODE_T tkusb_platform_get_max_report_size(usb_device* device, UINT16_T* size);
ERRCODE_T tkusb_platform_set_buffer_mode(usb_device* device, UINT8_T mode);
ERRCODE_T tkusb_platform_get_buffer_mode(usb_device* device, UINT8_T* mode);
// Closes the device; its record stays.
ERRCODE_T tkusb_platform_close_device(usb_device* device);
// Re-enumeration is not offered on Linux: -10130.
ERRCODE_T tkusb_platform_reset_device(usb_device* device);
