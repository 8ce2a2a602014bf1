#pragma once

// Memory cards in PC/SC smart-card readers, through pcsc-lite.
//
// The layer keeps one PC/SC context and a list of the readers it has seen, each known by a
// port number given when the reader is first listed. Two reader families are supported,
// chosen by the reader's name (tkscard_platform_select_mode): mode 1 readers take standard
// memory-card APDUs after a set-up control command, mode 2 readers take their maker's
// pseudo-APDUs for synchronous cards after a card-type selection. Every reply is judged: a
// read or write whose status word or reply length is wrong fails, and any failed transfer
// drops the card connection so that the next status query or transfer connects again.
//
// Every operation but tkscard_init and tkscard_close returns TKSCARD_NOT_INITIALIZED_ERR
// while the layer is not started. The operations are meant for one calling thread; the
// reader list itself is guarded.

#include "tktypes.h"

// Result codes of this layer. They have no rows in the error table.
#define TKSCARD_INVALID_ARGUMENT_ERR ((ERRCODE_T)(-11100))   // null pointer, count 0
#define TKSCARD_INVALID_PORT_ERR ((ERRCODE_T)(-11101))       // no reader has this port
#define TKSCARD_UNSUPPORTED_READER_ERR ((ERRCODE_T)(-11102)) // neither family by name
#define TKSCARD_CARD_ERR ((ERRCODE_T)(-11103))               // no card, card removed, bad reply
#define TKSCARD_SERVICE_ERR ((ERRCODE_T)(-11104))            // PC/SC service or context problem
#define TKSCARD_NO_READERS_ERR ((ERRCODE_T)(-11105))         // the system lists no reader
#define TKSCARD_READER_BUSY_ERR ((ERRCODE_T)(-11110))        // sharing violation, reader gone
#define TKSCARD_PCSC_ERR ((ERRCODE_T)(-11111))               // any other PC/SC failure
#define TKSCARD_NOT_INITIALIZED_ERR ((ERRCODE_T)(-11113))    // tkscard_init has not succeeded
#define TKSCARD_SETUP_REFUSED_ERR ((ERRCODE_T)(-1))          // a mode 1 reader refused its set-up

// Reader status values of tkscard_get_reader_status.
#define TKSCARD_STATUS_CARD_READY ((UINT8_T)0)
#define TKSCARD_STATUS_NO_CARD ((UINT8_T)1)
#define TKSCARD_STATUS_ERROR ((UINT8_T)2)

// Reader modes of tkscard_platform_select_mode.
#define TKSCARD_MODE_UNSUPPORTED ((UINT8_T)0)
#define TKSCARD_MODE_STANDARD ((UINT8_T)1)    // standard memory-card APDUs
#define TKSCARD_MODE_SYNCHRONOUS ((UINT8_T)2) // the reader maker's synchronous-card pseudo-APDUs

// Starts the layer: closes a running layer, establishes a user-scope PC/SC context and
// restarts the port numbering at 0. TKSCARD_SERVICE_ERR when no context can be established.
ERRCODE_T tkscard_init(void);

// Disconnects every card, forgets every reader and releases the context.
// TKSCARD_SERVICE_ERR when the context could not be released (the layer stays started).
ERRCODE_T tkscard_close(void);

// Lists the readers and writes the ports of the supported readers that take part, in list
// order, into ports: at most capacity entries; count receives the number written.
// TKSCARD_INVALID_ARGUMENT_ERR for a null pointer, TKSCARD_NO_READERS_ERR when the system
// lists no reader, TKSCARD_SERVICE_ERR when no PC/SC context can be established.
ERRCODE_T tkscard_find_readers(UINT32_T* ports, UINT16_T capacity, UINT16_T* count);

// Copies the reader's name: at most *length characters and a terminating zero, so buffer
// must hold *length + 1 bytes; *length receives the number of characters copied.
// TKSCARD_INVALID_ARGUMENT_ERR, TKSCARD_INVALID_PORT_ERR.
ERRCODE_T tkscard_get_reader_name(UINT32_T port, char* buffer, UINT32_T* length);

// Reports the reader's status (TKSCARD_STATUS_...), connecting to the card as needed; the
// operation itself returns 0, or TKSCARD_INVALID_ARGUMENT_ERR, TKSCARD_INVALID_PORT_ERR.
ERRCODE_T tkscard_get_reader_status(UINT32_T port, UINT8_T* status);

// The reader's last error, cleared when clear is non-zero; TKSCARD_INVALID_PORT_ERR.
ERRCODE_T tkscard_get_reader_error(UINT32_T port, UINT8_T clear);

// Reads count (1 to 255) card bytes at address into buffer. 0 only when the reader sent
// exactly the bytes asked for with a success status; the buffer is untouched otherwise.
ERRCODE_T tkscard_read_bytes(UINT32_T port, UINT16_T address, UINT8_T count, UINT8_T* buffer);

// Writes count (1 to 255) bytes from buffer to the card at address. 0 only when the reader
// confirmed the write with a success status.
ERRCODE_T tkscard_write_bytes(UINT32_T port, UINT16_T address, UINT8_T count, const UINT8_T* buffer);

// The reader family of a reader name (TKSCARD_MODE_...): a known family name at the start
// of the name first, then a family word anywhere in it (Linux names begin with the vendor).
UINT8_T tkscard_platform_select_mode(const char* name);

// Maps a PC/SC result other than success to this layer's code.
ERRCODE_T tkscard_platform_handle_error(long pcscResult);
