#pragma once

// CSAFE command lists: encoding into frame contents, decoding of replies, and the monitor
// commands the program uses (card slot, memory, screen, clock, language, update status,
// erg-number and factory resets). A command list is an array of 32-bit words: a wrapper
// (0x75, 0x76, 0x77, 0x7E, 0x7F) or a plain CSAFE byte, then command ids and fields.
// Reply words: wrapper, command id, then the fields.

#include "tkcmdsettables.h"
#include "tktypes.h"

#define TKCSAFE_CONTENTS_LIMIT 123
// Room a caller gives the encoder's contents buffer.
#define TKCSAFE_CONTENTS_CAPACITY 160
#define TKCSAFE_DEFAULT_TIMEOUT 1000
#define TKCSAFE_FACTORY_RESET_TIMEOUT 20000
#define TKCSAFE_EXPECTED_REPLY 100
#define TKCSAFE_QUILLET_SIZE 32768
#define TKCSAFE_BLOCK 64
// The monitor command that asks for the memory card's state (in wrapper 0x7F).
#define CSAFE_Kelm_GET_QUILLETSTATE 0x90

// The reply fields of CSAFE_Kelm_GET_PRODUCTCONFIGURATION, in reply order.
typedef struct
{
    UINT16_T field1;
    UINT16_T field2;
    UINT8_T field3;
    UINT8_T field4;
    UINT16_T field5;
    UINT16_T field6;
} TKKelm3_PRODUCT_CONFIG_STRUCT;

// Counts the tables, sets extended addressing (0xFD, 0x00) and installs the CSAFE frame
// handlers into the dispatch layer with timeout (0 means 1000 ms); -10170 for a broken
// table, else the dispatch layer's result.
ERRCODE_T tkcmdsetCSAFE_init_protocol(UINT16_T timeout);
// 793.
UINT16_T tkcmdsetCSAFE_get_dll_version(void);
// Status byte of the last decoded reply.
UINT8_T tkcmdsetCSAFE_get_status(void);

// Encodes count words into contents (room for TKCSAFE_CONTENTS_CAPACITY); *length out.
// Returns 0, -10171 (unknown command), -10172 (bad field type), -10174 (too long) or
// -10176 (words do not match the fields).
ERRCODE_T tkcmdsetCSAFE_encode_cmd_list(UINT16_T count, const UINT32_T* words, UINT16_T* length,
                                        UINT8_T* contents);
// Decodes length reply contents into words. *count in: the capacity in words; out: the
// words written. Returns 0, -10172, -10173 (unknown reply), -10175 (more words than the
// capacity) or -10177 (length does not match the fields).
ERRCODE_T tkcmdsetCSAFE_decode_rsp_list(UINT16_T length, const UINT8_T* contents, UINT16_T* count,
                                        UINT32_T* words);

// Name, description (copied with terminator, room for 64 bytes) and field types of a
// monitor command; -10171 when the id is not in the table.
ERRCODE_T tkcmdsetCSAFE_get_cmd_name(unsigned char id, char* buffer);
ERRCODE_T tkcmdsetCSAFE_get_cmd_text(unsigned char id, char* buffer);
ERRCODE_T tkcmdsetCSAFE_get_cmd_data_types(unsigned char id, unsigned char* cmd_class,
                                           unsigned char* request_count, unsigned char* request_types,
                                           unsigned char* reply_count, unsigned char* reply_types);

// Sends one command list and decodes the answer. *reply_count in: the expected reply
// length in bytes and the capacity of reply in words; out: the reply word count. A reply
// to another wrapper or command than the one sent gives -10186.
ERRCODE_T tkcmdsetCSAFE_command(UINT16_T unit, UINT16_T count, const UINT32_T* words, UINT16_T* reply_count,
                                UINT32_T* reply);
// Sends one command list without waiting for the answer (tkcmdsetDDI_do_protocol_async): the
// encoder's error, -10129 while no completion is registered with the USB layer, -10128 while the
// monitor has a request pending. The answer, decoded, goes to the callback registered with
// tkcmdsetCSAFE_register_asyncio together with context.
ERRCODE_T tkcmdsetCSAFE_async_command(UINT16_T unit, UINT16_T count, const UINT32_T* words, UINT16_T context);
// The end of an asynchronous command, on the library's event thread: (unit, the reply words, their
// count, result, the context given with the command). No words (null, 0) when the result is an
// error. The words live only during the call.
typedef void (*TKCSAFE_ASYNCIO_CALLBACK)(UINT16_T unit, UINT32_T* words, UINT16_T count, ERRCODE_T result,
                                         UINT16_T context);
// Fills and empties the callback slot, and registers tkcmdsetCSAFE_usb_asyncio as the dispatch
// layer's completion (which the USB layer's completion, tkcmdsetDDI_usb_asyncio, feeds).
ERRCODE_T tkcmdsetCSAFE_register_asyncio(TKCSAFE_ASYNCIO_CALLBACK callback);
ERRCODE_T tkcmdsetCSAFE_unregister_asyncio(void);
// The dispatch layer's completion: decodes the checked reply contents and calls the callback.
void tkcmdsetCSAFE_usb_asyncio(UINT16_T unit, UINT8_T* contents, UINT16_T length, ERRCODE_T result,
                               void* context);

ERRCODE_T tkcmdsetCSAFE_get_quillet_state(UINT16_T unit, UINT8_T* state);
ERRCODE_T tkcmdsetCSAFE_get_quillet_status(UINT16_T unit, UINT8_T* status);
ERRCODE_T tkcmdsetCSAFE_set_screen_state(UINT16_T unit, UINT8_T type, UINT8_T value);
ERRCODE_T tkcmdsetCSAFE_set_datetime(UINT16_T unit, UINT8_T hour, UINT8_T minute, UINT8_T meridiem,
                                     UINT8_T month, UINT8_T day, UINT16_T year);
// Sent to the broadcast destination 0xFF; later frames go to 0xFD again.
ERRCODE_T tkcmdsetCSAFE_reset_erg_num(UINT16_T unit);
ERRCODE_T tkcmdsetCSAFE_set_language_type(UINT16_T unit, UINT8_T language);
ERRCODE_T tkcmdsetCSAFE_get_language_type(UINT16_T unit, UINT8_T* language);
ERRCODE_T tkcmdsetCSAFE_get_update_status(UINT16_T unit, UINT16_T* status, UINT16_T* info);
ERRCODE_T tkcmdsetCSAFE_get_V3_update_status(UINT16_T unit, UINT32_T* status, UINT16_T* info);

// Reads count bytes of monitor memory of kind at address in 64-byte blocks into buffer
// (count bytes); *read = bytes stored, also when a later block fails. -10187 for count 0
// or a block the monitor answers short.
ERRCODE_T tkcmdsetCSAFE_read_memblk8(UINT16_T unit, UINT16_T kind, UINT32_T address, UINT32_T count,
                                     UINT8_T* buffer, UINT32_T* read);
// Reads count card bytes at address (below 32768) in 64-byte blocks into buffer (count
// bytes); *read = count on success, 0 on error. -10179 bad address, -10183 short block.
ERRCODE_T tkcmdsetCSAFE_read_logblk8(UINT16_T unit, UINT32_T address, UINT32_T count, UINT8_T* buffer,
                                     UINT32_T* read);
// Writes count card bytes at address in 64-byte blocks; -10179 when address + count
// passes 32768, -10192 when the monitor refuses any block (writing stops there).
ERRCODE_T tkcmdsetCSAFE_write_logblk8(UINT16_T unit, UINT32_T address, const UINT8_T* data, UINT32_T count);
// Factory reset under a 20 s time-out, then the screen-state command whose result it returns.
ERRCODE_T tkcmdsetCSAFE_set_factory_defaults(UINT16_T unit);
