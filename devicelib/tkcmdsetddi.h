#pragma once

// The device-independent face of the library: monitors are named by unit identifiers,
// units map to USB ports, CSAFE exchanges run through installed frame handlers and the
// binary commands are forwarded to the USB command set. Hot-plug events of the USB layer
// become unit events for one registered callback.

#include "tktypes.h"

#define TKDDI_MEDIA_USB 1
#define TKDDI_MEDIA_NETWORK 2
#define TKDDI_MEDIA_OTHER 3

#define TKDDI_EVENT_ATTACH 1
#define TKDDI_EVENT_REMOVE 2
#define TKDDI_EVENT_FOREIGN_ATTACH 3
#define TKDDI_EVENT_FOREIGN_REMOVE 4

#define TKDDI_FRAME_BUFFER_SIZE 512

// One unit: its USB port, media, whether it is attached, and its protocol flag.
typedef struct
{
    UINT16_T port;
    UINT16_T media;
    UINT8_T connected;
    UINT8_T binary;
} KelmInfo;

// Builds a frame from *length contents bytes; *length becomes the frame length.
typedef ERRCODE_T (*TKDDI_FRAME_BUILDER)(const UINT8_T* contents, UINT8_T* frame, UINT16_T* length);
// Checks a frame of *length bytes into its contents; *length becomes the contents length.
typedef ERRCODE_T (*TKDDI_FRAME_CHECKER)(const UINT8_T* frame, UINT8_T* contents, UINT16_T* length);

// Unit events: (unit, event 1-4, product name, serial number, USB product id). Runs on
// the library's event thread; the texts live only during the call, so copy them.
typedef void (*TKDDI_EVENT_CALLBACK3)(UINT16_T unit, UINT8_T event, char* product, char* serial,
                                      UINT16_T product_id);
// The two older generations: (unit, event 1 or 2) for the maker's monitors only, and (unit,
// event 1-4, product name, serial number).
typedef void (*TKDDI_EVENT_CALLBACK)(UINT16_T unit, UINT8_T event);
typedef void (*TKDDI_EVENT_CALLBACK2)(UINT16_T unit, UINT8_T event, char* product, char* serial);
// Packet log: direction 0 sent / 1 received, media, port, bytes, length.
typedef void (*TKDDI_PACKET_LOG)(UINT8_T direction, UINT16_T media, UINT16_T port, const UINT8_T* bytes,
                                 UINT16_T length);
// Message log: a code and its text.
typedef void (*TKDDI_MESSAGE_LOG)(ERRCODE_T code, const char* text);

// Empties the unit maps and starts the USB layer; its result.
ERRCODE_T tkcmdsetDDI_init(void);
// Stops the USB layer: joins the event thread and closes every device.
ERRCODE_T tkcmdsetDDI_shutdown_all(void);
// Forgets one unit and closes its port; -10150 for an unknown unit.
ERRCODE_T tkcmdsetDDI_shutdown(UINT16_T unit);

// Installs the frame handlers, answer time-out (ms), maximum frame size and retry count;
// -10153 (and nothing installed) for a null handler or a maximum frame above 512.
ERRCODE_T tkcmdsetDDI_init_protocol(TKDDI_FRAME_BUILDER builder, TKDDI_FRAME_CHECKER checker,
                                    UINT16_T timeout, UINT16_T max_frame, UINT16_T retries);
UINT16_T tkcmdsetDDI_get_protocol_timeout(void);
void tkcmdsetDDI_set_protocol_timeout(UINT16_T timeout);
// Installs the checker for units in binary protocol mode (none by default).
void tkcmdsetDDI_set_frame_checker(TKDDI_FRAME_CHECKER checker);
void tkcmdsetDDI_init_log(TKDDI_MESSAGE_LOG message_log, TKDDI_PACKET_LOG packet_log);
// A monitor that is seen but cannot be opened: (node, code, system error number, message naming
// the node, the cause and the fix). On the event thread, once each time it arrives; the texts
// live only during the call. The message also goes to the message log with the code.
typedef void (*TKDDI_ACCESS_CALLBACK)(const char* node, ERRCODE_T code, int system_error,
                                      const char* message);
void tkcmdsetDDI_register_access_callback(TKDDI_ACCESS_CALLBACK callback);
// 1027.
UINT16_T tkcmdsetDDI_get_dll_version(void);
// The unit's media, 0 for an unknown unit.
UINT16_T tkcmdsetDDI_get_media_type(UINT16_T unit);
ERRCODE_T tkcmdsetDDI_set_binary_protocol(UINT16_T unit, UINT8_T flag);
// The record of unit number, or null.
KelmInfo* getKelmInfoFromPort(UINT16_T number);

// Serialises whole exchanges across threads (build, transfer, check, and the library-wide
// time-out and destination changes of the factory and erg-number resets). Recursive.
void tkcmdsetDDI_exchange_lock(void);
void tkcmdsetDDI_exchange_unlock(void);

// Devices arrive through hot-plug events only: finds nothing, returns 0.
ERRCODE_T tkcmdsetDDI_find_devices(char* product_prefix, UINT8_T* count, void* buffer);
// Always -10151.
ERRCODE_T tkcmdsetDDI_discover_kelm3s(char* product, UINT16_T first_unit, UINT16_T* count);

// The end of an asynchronous exchange, on the library's event thread: (unit, the reply's
// contents (checked, or the raw reply for the unchecked handler), their length, result, the
// request's context). The contents live only during the call.
typedef void (*TKDDI_ASYNCIO_CALLBACK)(UINT16_T unit, UINT8_T* contents, UINT16_T length, ERRCODE_T result,
                                       void* context);
// Commands that arrive from a network monitor: (unit, bytes, length).
typedef void (*TKDDI_IP_COMMAND_CALLBACK)(UINT16_T unit, const UINT8_T* bytes, UINT16_T length);

// Empties the unit maps and reports every monitor (already attached or arriving later)
// to callback on the event thread; -10125 for a null callback, -10124 when the events
// cannot be started.
// A refused registration leaves the callback registered before in place.
ERRCODE_T tkcmdsetDDI_register_events3(TKDDI_EVENT_CALLBACK3 callback);
ERRCODE_T tkcmdsetDDI_unregister_events3(void);
// The same for the first and second generations. The USB layer takes one generation at a time:
// registering one while another is registered gives -10124.
ERRCODE_T tkcmdsetDDI_register_events(TKDDI_EVENT_CALLBACK callback);
ERRCODE_T tkcmdsetDDI_unregister_events(void);
ERRCODE_T tkcmdsetDDI_register_events2(TKDDI_EVENT_CALLBACK2 callback);
ERRCODE_T tkcmdsetDDI_unregister_events2(void);
// The USB layer's event handlers of each generation (port to unit); exposed for the layer below.
void tkcmdsetDDI_usb_event(UINT16_T port, UINT8_T event);
void tkcmdsetDDI_usb_event2(UINT16_T port, UINT8_T event, char* product, char* serial);
void tkcmdsetDDI_usb_event3(UINT16_T port, UINT8_T event, char* product, char* serial, UINT16_T product_id);

// One CSAFE exchange: frames length contents bytes, sends them to unit, waits up to the
// protocol time-out and checks the reply into reply_contents (room for 512 bytes).
// *reply_length in: the expected reply length; out: the contents length.
ERRCODE_T tkcmdsetDDI_do_protocol(UINT16_T unit, UINT16_T length, const UINT8_T* contents,
                                  UINT16_T* reply_length, UINT8_T* reply_contents);
// Sends one built frame and receives the raw reply (*reply_length in: expected, out: got).
ERRCODE_T tkcmdsetDDI_do_command(UINT16_T unit, const UINT8_T* frame, UINT16_T length, UINT8_T* reply,
                                 UINT16_T* reply_length, UINT16_T timeout);

// Binary commands and descriptors of a unit: -10150 for an unknown unit, -10151 for a
// network unit, else the USB command set's result (tkcmdsetusb.h).
ERRCODE_T tkcmdsetDDI_echo(UINT16_T unit, const UINT8_T* text, UINT16_T length);
ERRCODE_T tkcmdsetDDI_write_flashblk16(UINT16_T unit, UINT32_T address, const UINT8_T* data, UINT32_T words,
                                       UINT16_T* reply_length);
ERRCODE_T tkcmdsetDDI_read_flashblk16(UINT16_T unit, UINT32_T address, void* buffer, UINT32_T words,
                                      UINT16_T* reply_length);
ERRCODE_T tkcmdsetDDI_write_spiflashblk8(UINT16_T unit, UINT32_T address, const UINT8_T* data, UINT32_T count,
                                         UINT16_T* reply_length);
ERRCODE_T tkcmdsetDDI_read_spiflashblk8(UINT16_T unit, UINT32_T address, void* buffer, UINT32_T count,
                                        UINT16_T* reply_length);
ERRCODE_T tkcmdsetDDI_get_image_crc(UINT16_T unit, UINT32_T address, UINT32_T* crc, UINT32_T length,
                                    UINT16_T* reply_length);
typedef struct
{
    UINT16_T status;
    UINT16_T info;
} TKUSB_UPDATE_STATUS;
typedef struct
{
    UINT32_T status;
    UINT16_T info;
} TKUSB_V3_UPDATE_STATUS;
ERRCODE_T tkcmdsetDDI_get_update_status(UINT16_T unit, TKUSB_UPDATE_STATUS* status, UINT16_T* reply_length);
ERRCODE_T tkcmdsetDDI_get_V3_update_status(UINT16_T unit, TKUSB_V3_UPDATE_STATUS* status,
                                           UINT16_T* reply_length);
ERRCODE_T tkcmdsetDDI_write_memblk16(UINT16_T unit, UINT32_T address, const UINT16_T* data, UINT32_T words,
                                     UINT16_T* reply_length);
ERRCODE_T tkcmdsetDDI_write_memblk8(UINT16_T unit, UINT32_T address, const UINT8_T* data, UINT16_T count,
                                    UINT16_T* reply_length);
ERRCODE_T tkcmdsetDDI_read_memblk8(UINT16_T unit, UINT32_T address, UINT8_T* buffer, UINT16_T count,
                                   UINT16_T* reply_length);
ERRCODE_T tkcmdsetDDI_write_eeblk8(UINT16_T unit, UINT16_T address, const UINT8_T* data, UINT16_T count,
                                   UINT16_T* reply_length);
ERRCODE_T tkcmdsetDDI_read_eeblk8(UINT16_T unit, UINT16_T address, UINT8_T* buffer, UINT16_T count,
                                  UINT16_T* reply_length);
ERRCODE_T tkcmdsetDDI_fw_version(UINT16_T unit, char* buffer, UINT16_T length);
ERRCODE_T tkcmdsetDDI_hw_version(UINT16_T unit, char* buffer, UINT16_T length);
ERRCODE_T tkcmdsetDDI_loader_fw_version(UINT16_T unit, char* buffer, UINT16_T length);
ERRCODE_T tkcmdsetDDI_serial_number(UINT16_T unit, char* buffer, UINT16_T length);
ERRCODE_T tkcmdsetDDI_status(UINT16_T unit, UINT32_T* status);
ERRCODE_T tkcmdsetDDI_special(UINT16_T unit, UINT16_T subcommand, UINT32_T argument, UINT32_T* result);
// A 2-byte feature report, value most significant byte first, within the protocol time-out.
ERRCODE_T tkcmdsetDDI_set_feature(UINT16_T unit, UINT16_T value);
ERRCODE_T tkcmdsetDDI_max_report_size(UINT16_T unit, UINT16_T* size);
ERRCODE_T tkcmdsetDDI_get_buffer_mode(UINT16_T unit, UINT8_T* mode);
ERRCODE_T tkcmdsetDDI_reset_port(UINT16_T unit);

// The asynchronous path. The registrations only fill and empty the callback slots (the
// completion slot is shared by the three); the USB layer's completion is registered apart
// (tkcmdsetUSB_register_asyncio with tkcmdsetDDI_usb_asyncio or its unchecked form).
ERRCODE_T tkcmdsetDDI_register_asyncio(TKDDI_ASYNCIO_CALLBACK callback);
ERRCODE_T tkcmdsetDDI_register_asyncio_no_unstuff(TKDDI_ASYNCIO_CALLBACK callback);
ERRCODE_T tkcmdsetDDI_register_network_asyncio(TKDDI_ASYNCIO_CALLBACK callback);
ERRCODE_T tkcmdsetDDI_unregister_asyncio(void);
ERRCODE_T tkcmdsetDDI_register_ip_commands(TKDDI_IP_COMMAND_CALLBACK callback);
ERRCODE_T tkcmdsetDDI_unregister_ip_commands(void);
// Frames length contents bytes and sends them to unit without waiting: -10154 without a
// protocol, the builder's error, else tkcmdsetDDI_do_command_async's result.
ERRCODE_T tkcmdsetDDI_do_protocol_async(UINT16_T unit, UINT16_T length, const UINT8_T* contents,
                                        UINT16_T reply_length, void* context);
// Sends one built frame to unit without waiting (padded to at least 100 bytes; reply_length
// chooses the reports): -10150 unknown unit, -10151 network unit, else the USB layer's result
// (-10129 with no completion registered there).
ERRCODE_T tkcmdsetDDI_do_command_async(UINT16_T unit, const UINT8_T* frame, UINT16_T length,
                                       UINT16_T reply_length, void* context);
// The USB layer's completions: the port becomes its unit (a port without one is dropped), a
// received frame is logged and checked with the unit's checker (or, unchecked, passed on as
// it came), then the registered completion runs.
void tkcmdsetDDI_usb_asyncio(UINT16_T port, UINT8_T* data, UINT16_T length, ERRCODE_T result, void* context);
void tkcmdsetDDI_usb_asyncio_no_unstuff(UINT16_T port, UINT8_T* data, UINT16_T length, ERRCODE_T result,
                                        void* context);
// The same for a network port.
void tkcmdsetDDI_network_asyncio(UINT16_T port, UINT8_T* data, UINT16_T length, ERRCODE_T result,
                                 void* context);
// Hot-plug translation for a network port: as tkcmdsetDDI_usb_event3, with network units.
void tkcmdsetDDI_network_event(UINT16_T port, UINT8_T event, char* product, char* serial,
                               UINT16_T product_id);
