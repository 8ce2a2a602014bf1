#pragma once

// The USB port layer: checks that the layer runs, gates on the system version, maps a port
// to its device record and forwards to the HID platform layer. Every operation on a port
// gives -10109 before tkusb_init and -10100 for a port without a device.

#include "tktypes.h"
#include "tkusbplatform.h"

// Starts the layer (closing a running one first): version gate (-10114), then the
// platform (its result).
ERRCODE_T tkusb_init(void);
// Stops the platform; the layer must be started again before use.
ERRCODE_T tkusb_close(void);
bool tkusb_is_initialized(void);
ERRCODE_T tkusb_close_port(UINT16_T port);
ERRCODE_T tkusb_reset_port(UINT16_T port);
// One request and reply (*reply_length in: expected; out: received).
ERRCODE_T tkusb_transceive(UINT16_T port, const UINT8_T* request, UINT16_T length, UINT8_T* reply,
                           UINT16_T* reply_length, UINT16_T timeout);
ERRCODE_T tkusb_set_feature(UINT16_T port, const UINT8_T* data, UINT16_T length, UINT16_T timeout);
ERRCODE_T tkusb_get_string(UINT16_T port, UINT8_T index, char* buffer, UINT16_T length);
ERRCODE_T tkusb_get_max_report_size(UINT16_T port, UINT16_T* size);
ERRCODE_T tkusb_set_buffer_mode(UINT16_T port, UINT8_T mode);
ERRCODE_T tkusb_get_buffer_mode(UINT16_T port, UINT8_T* mode);
ERRCODE_T tkusb_set_binary_mode(UINT16_T port, UINT8_T flag);
// -10125 for a null callback; else the platform's registration of that generation (one
// generation at a time: -10124 while another holds the slot).
ERRCODE_T tkusb_register_device_events3(TKUSB_EVENT_PROC3 proc);
ERRCODE_T tkusb_unregister_device_events3(void);
ERRCODE_T tkusb_register_device_events(TKUSB_EVENT_PROC proc);
ERRCODE_T tkusb_unregister_device_events(void);
ERRCODE_T tkusb_register_device_events2(TKUSB_EVENT_PROC2 proc);
ERRCODE_T tkusb_unregister_device_events2(void);
// Devices arrive by hot-plug events: finds nothing, returns 0 (-10109 before init).
ERRCODE_T tkusb_load_devices(void);
// The list region, also guarding the dispatch layer's maps.
ERRCODE_T tkusb_lock(void);
ERRCODE_T tkusb_unlock(void);

// The asynchronous path. Registers the completion (-10125 for none, -10124 when one is
// registered) and the time-outs (ms) of requests to one monitor, to every monitor (destination
// 0xFF) and to a group of monitors.
ERRCODE_T tkusb_register_asyncio(TKUSB_ASYNCIO_PROC proc, UINT16_T timeout, UINT16_T broadcast_timeout,
                                 UINT16_T multicast_timeout);
// -10124 when none is registered.
ERRCODE_T tkusb_unregister_asyncio(void);
// Sends a frame without waiting for its reply (reply_length chooses the input report, and in
// buffer mode 2 the output report); the reply or -10107 goes to the completion with context.
// -10129 with no completion registered; else tkusb_platform_async_request's result. The
// time-out follows the frame's destination: byte 1 (byte 5 in binary mode) of a frame of at
// least 5 bytes; 0xFF broadcast, 0xE0-0xE7 (0xE0-0xED in binary mode) multicast.
ERRCODE_T tkusb_send_async(UINT16_T port, const UINT8_T* frame, UINT16_T length, UINT16_T reply_length,
                           void* context);
