#pragma once

// The monitors' binary commands over USB. Requests and replies are most significant byte
// first. A reply whose byte 0 is 0 carries in bytes 1-2 a signed code of the monitor
// (0 is success), returned unchanged; any other byte 0 is success. Block limits follow
// the largest report M (at most 500): writes carry at most M - 9 bytes (EEPROM M - 7),
// made even, else -10102; reads at most M - 1 bytes, else -10105. A reply shorter than
// the data asked for gives -10106.

#include "tkcmdsetddi.h"
#include "tktypes.h"
#include "tkusbplatform.h"

#define TKCMDSET_DEFAULT_TIMEOUT 1000
#define TKCMDSET_FLASH_WRITE_TIMEOUT 6000
#define TKCMDSET_GANG_FLASH_WRITE_TIMEOUT 60000
#define TKCMDSET_MAX_BLOCK 500
#define TKCMDSET_ECHO_MIN_LENGTH 110
#define TKCMDSET_ASYNC_MIN_LENGTH 100

ERRCODE_T tkcmdsetUSB_init(void);
ERRCODE_T tkcmdsetUSB_shutdown_all(void);
ERRCODE_T tkcmdsetUSB_shutdown(UINT16_T port);
ERRCODE_T tkcmdsetUSB_lock(void);
ERRCODE_T tkcmdsetUSB_unlock(void);
ERRCODE_T tkcmdsetUSB_find_devices(void);
ERRCODE_T tkcmdsetUSB_register_events3(TKUSB_EVENT_PROC3 proc);
ERRCODE_T tkcmdsetUSB_unregister_events3(void);
ERRCODE_T tkcmdsetUSB_register_events(TKUSB_EVENT_PROC proc);
ERRCODE_T tkcmdsetUSB_unregister_events(void);
ERRCODE_T tkcmdsetUSB_register_events2(TKUSB_EVENT_PROC2 proc);
ERRCODE_T tkcmdsetUSB_unregister_events2(void);
// The asynchronous path (tkusb.h): completion and time-outs, and its removal.
ERRCODE_T tkcmdsetUSB_register_asyncio(TKUSB_ASYNCIO_PROC proc, UINT16_T timeout, UINT16_T broadcast_timeout,
                                       UINT16_T multicast_timeout);
ERRCODE_T tkcmdsetUSB_unregister_asyncio(void);
// Sends a frame without waiting, padded with zeros to at least 100 bytes (-10120 for a frame
// above 512 bytes); the reply goes to the registered completion with context (tkusb_send_async).
ERRCODE_T tkcmdsetUSB_send_command(UINT16_T port, const UINT8_T* frame, UINT16_T length,
                                   UINT16_T reply_length, void* context);
// 771.
UINT16_T tkcmdsetUSB_get_dll_version(void);

// The time-out of a CRC over length bytes: 1000 ms + 0.0228 ms per byte, at most 65535.
UINT16_T tkcmdsetUSB_crc_timeout(UINT32_T length);

// Sends a CSAFE frame in buffer mode 2 and receives the reply frame (rule applied).
ERRCODE_T tkcmdsetUSB_do_DDIcommand(UINT16_T port, const UINT8_T* frame, UINT16_T length, UINT8_T* reply,
                                    UINT16_T* reply_length, UINT16_T timeout);
ERRCODE_T tkcmdsetUSB_do_command(UINT16_T port, const UINT8_T* frame, UINT16_T length, UINT8_T* reply,
                                 UINT16_T* reply_length, UINT16_T timeout);

// 0x0A: the monitor shows length bytes of text (sent from a zeroed copy, at least 110 bytes).
ERRCODE_T tkcmdsetUSB_echo(UINT16_T port, const UINT8_T* text, UINT16_T length);
// 0x0C: reply bytes 0-3.
ERRCODE_T tkcmdsetUSB_status(UINT16_T port, UINT32_T* status);
// 0x0D sub-command (2) argument (4): result from reply bytes 1-4; leaves buffer mode 2.
ERRCODE_T tkcmdsetUSB_special(UINT16_T port, UINT16_T subcommand, UINT32_T argument, UINT32_T* result);
ERRCODE_T tkcmdsetUSB_write_memblk16(UINT16_T port, UINT32_T address, const UINT16_T* data, UINT32_T words,
                                     UINT16_T* reply_length);
ERRCODE_T tkcmdsetUSB_write_memblk8(UINT16_T port, UINT32_T address, const UINT8_T* data, UINT16_T count,
                                    UINT16_T* reply_length);
ERRCODE_T tkcmdsetUSB_read_memblk8(UINT16_T port, UINT32_T address, UINT8_T* buffer, UINT16_T count,
                                   UINT16_T* reply_length);
ERRCODE_T tkcmdsetUSB_write_flashblk16(UINT16_T port, UINT32_T address, const UINT8_T* data, UINT32_T words,
                                       UINT16_T* reply_length);
ERRCODE_T tkcmdsetUSB_read_flashblk16(UINT16_T port, UINT32_T address, void* buffer, UINT32_T words,
                                      UINT16_T* reply_length);
ERRCODE_T tkcmdsetUSB_write_eeblk8(UINT16_T port, UINT16_T address, const UINT8_T* data, UINT16_T count,
                                   UINT16_T* reply_length);
ERRCODE_T tkcmdsetUSB_read_eeblk8(UINT16_T port, UINT16_T address, UINT8_T* buffer, UINT16_T count,
                                  UINT16_T* reply_length);
ERRCODE_T tkcmdsetUSB_write_spiflashblk8(UINT16_T port, UINT32_T address, const UINT8_T* data, UINT32_T count,
                                         UINT16_T* reply_length);
ERRCODE_T tkcmdsetUSB_read_spiflashblk8(UINT16_T port, UINT32_T address, void* buffer, UINT32_T count,
                                        UINT16_T* reply_length);
// 0x2C: CRC of length flash bytes at address, reply bytes 1-4.
ERRCODE_T tkcmdsetUSB_get_image_crc(UINT16_T port, UINT32_T address, UINT32_T* crc, UINT32_T length,
                                    UINT16_T* reply_length);
ERRCODE_T tkcmdsetUSB_get_update_status(UINT16_T port, TKUSB_UPDATE_STATUS* status, UINT16_T* reply_length);
ERRCODE_T tkcmdsetUSB_get_V3_update_status(UINT16_T port, TKUSB_V3_UPDATE_STATUS* status,
                                           UINT16_T* reply_length);

// USB string descriptors 4 (firmware), 5 (hardware), 6 (loader), 3 (serial number).
ERRCODE_T tkcmdsetUSB_fw_version(UINT16_T port, char* buffer, UINT8_T length);
ERRCODE_T tkcmdsetUSB_hw_version(UINT16_T port, char* buffer, UINT8_T length);
ERRCODE_T tkcmdsetUSB_loader_fw_version(UINT16_T port, char* buffer, UINT8_T length);
ERRCODE_T tkcmdsetUSB_serial_number(UINT16_T port, char* buffer, UINT8_T length);
// A 2-byte feature report, value most significant byte first.
ERRCODE_T tkcmdsetUSB_set_feature(UINT16_T port, UINT16_T value, UINT16_T timeout);
// Largest usable payload: the largest output or feature report, at most 500.
ERRCODE_T tkcmdsetUSB_max_report_size(UINT16_T port, UINT16_T* size);
ERRCODE_T tkcmdsetUSB_get_buffer_mode(UINT16_T port, UINT8_T* mode);
ERRCODE_T tkcmdsetUSB_set_binary_mode(UINT16_T port, UINT8_T flag);
ERRCODE_T tkcmdsetUSB_reset_port(UINT16_T port);
