/*
 * Builds the monitors' binary request frames, sends them through the tkusb layer, and turns their
 * replies into error codes and values. The block memory commands go through block_write and
 * block_read. These size each transfer from tkcmdsetUSB_max_report_size and lay out the command
 * byte, address and count most significant byte first. They then exchange through exchange_mode1,
 * which switches the port to buffer mode 1 for that one transfer and puts the saved mode back. The
 * fixed-size queries share fixed_request the same way, while tkcmdsetUSB_special and
 * tkcmdsetUSB_do_DDIcommand switch the port to buffer mode 2 and leave it there. reply_rule is the
 * common test of a reply's byte 0 and the monitor's code.
 */
#include "tkcmdsetusb.h"

#include "tkmessages.h"
#include "tkusb.h"

#include <algorithm>
#include <cstring>

namespace {

// Size of every local reply buffer and the upper cap on any reply length requested; it is also the
// longest frame tkcmdsetUSB_send_command accepts and the longest echo request.
constexpr UINT16_T kReplyRoom = 512;

// Writes v into p[0..1] most significant byte first; for example 0x1234 gives p[0] = 0x12, p[1] =
// 0x34.
void put16(UINT8_T* p, UINT16_T v)
{
    p[0] = UINT8_T(v >> 8);
    p[1] = UINT8_T(v);
}

// Writes v into p[0..3] most significant byte first, the layout used for 32-bit addresses and
// arguments.
void put32(UINT8_T* p, UINT32_T v)
{
    p[0] = UINT8_T(v >> 24);
    p[1] = UINT8_T(v >> 16);
    p[2] = UINT8_T(v >> 8);
    p[3] = UINT8_T(v);
}

// Inverse of put16: reads p[0..1] most significant byte first.
UINT16_T get16(const UINT8_T* p)
{
    return UINT16_T((p[0] << 8) | p[1]);
}

// Inverse of put32; each byte is widened to 32 bits before shifting, so p[0] = 0x80 gives
// 0x80000000 without sign trouble.
UINT32_T get32(const UINT8_T* p)
{
    return (UINT32_T(p[0]) << 24) | (UINT32_T(p[1]) << 16) | (UINT32_T(p[2]) << 8) | p[3];
}

// The binary reply rule; a reply too short to carry its status is incomplete.
ERRCODE_T reply_rule(const UINT8_T* reply, UINT16_T length)
{
    if (length < 1)
        return TKUSB_READ_INCOMPLETE_ERR;
    // Any nonzero status byte is success without looking further, so even a one-byte reply can
    // succeed.
    if (reply[0] != 0)
        return TKERR_SUCCESS;
    if (length < 3)
        return TKUSB_READ_INCOMPLETE_ERR;
    // The two code bytes become the result, so a status-0 reply whose code bytes are 0 also yields
    // 0.
    return ERRCODE_T(get16(reply + 1));
}

// m receives the usable payload (largest report minus one, at most 500), not the raw report size.
ERRCODE_T max_block(UINT16_T port, UINT16_T* m)
{
    return tkcmdsetUSB_max_report_size(port, m);
}

// One exchange in buffer mode 1, the saved mode restored whatever happens.
ERRCODE_T exchange_mode1(UINT16_T port, const UINT8_T* request, UINT16_T length, UINT8_T* reply,
                         UINT16_T* reply_length, UINT16_T timeout)
{
    UINT8_T saved = 2;
    // If the current mode cannot be read, the call returns before any mode change or transfer.
    ERRCODE_T result = tkusb_get_buffer_mode(port, &saved);
    if (result != TKERR_SUCCESS)
        return result;
    // The result returned is the transfer's, not the mode calls'; the saved mode is set again
    // whether the transfer succeeded or failed.
    tkusb_set_buffer_mode(port, 1);
    result = tkusb_transceive(port, request, length, reply, reply_length, timeout);
    tkusb_set_buffer_mode(port, saved);
    return result;
}

// Sends command, address (2 or 4 bytes), count_field and bytes of data. count_field is what the
// monitor sees as the count (bytes or words), while bytes is the payload size. On entry
// *reply_length is the reply size the caller expects; on return it is the size received.
ERRCODE_T block_write(UINT16_T port, UINT8_T command, UINT32_T address, bool short_address,
                      const UINT8_T* data, UINT32_T bytes, UINT16_T count_field, UINT16_T timeout,
                      UINT16_T* reply_length)
{
    UINT16_T m = 0;
    ERRCODE_T result = max_block(port, &m);
    if (result != TKERR_SUCCESS)
        return result;
    // Room left after the request header, rounded down to even. For example, m = 64 gives 55 and
    // then 54 with a 4-byte address, or 57 and then 56 with a 2-byte address. When m is 0 the
    // limit is negative and every nonzero write is refused.
    int limit = short_address ? int(m) - 7 : int(m) - 9;
    if (limit & 1)
        --limit;
    // Also capping at TKCMDSET_MAX_BLOCK keeps the header plus data within the 508-byte request
    // array.
    if (bytes > TKCMDSET_MAX_BLOCK || int(bytes) > limit)
        return TKUSB_WRITE_FAILED_ERR;
    // A zero-byte write succeeds without contacting the device and leaves *reply_length untouched.
    if (bytes == 0)
        return TKERR_SUCCESS;
    // data is only required once there is something to copy.
    if (!data)
        return TKUSB_INVALID_PARAMETER;
    UINT8_T request[TKCMDSET_MAX_BLOCK + 8];
    UINT16_T n = 0;
    request[n++] = command;
    // A short address keeps only its low 16 bits.
    if (short_address) {
        put16(request + n, UINT16_T(address));
        n += 2;
    } else {
        put32(request + n, address);
        n += 4;
    }
    put16(request + n, count_field);
    n += 2;
    std::memcpy(request + n, data, bytes);
    n = UINT16_T(n + bytes);
    UINT8_T reply[kReplyRoom];
    // The reply asked for is at least 3 bytes, so the status and code fit; a larger caller
    // expectation is honoured up to 512.
    UINT16_T got = std::max<UINT16_T>(reply_length ? *reply_length : 0, 3);
    got = std::min<UINT16_T>(got, kReplyRoom);
    result = exchange_mode1(port, request, n, reply, &got, timeout);
    // The caller learns the real reply length on success and 0 on any transport failure.
    if (reply_length)
        *reply_length = result == TKERR_SUCCESS ? got : 0;
    // reply_rule is only applied once the transfer itself succeeded, so transport errors pass
    // through unchanged.
    return result != TKERR_SUCCESS ? result : reply_rule(reply, got);
}

ERRCODE_T block_read(UINT16_T port, UINT8_T command, UINT32_T address, bool short_address, UINT8_T* buffer,
                     UINT32_T bytes, UINT16_T count_field, UINT16_T timeout, UINT16_T* reply_length)
{
    UINT16_T m = 0;
    ERRCODE_T result = max_block(port, &m);
    if (result != TKERR_SUCCESS)
        return result;
    // A read needs one reply byte for the status plus the data, so for example m = 64 allows up to
    // 63 bytes.
    if (bytes > TKCMDSET_MAX_BLOCK || int(bytes) > int(m) - 1)
        return TKUSB_READ_FAILED_ERR;
    // A zero-byte read succeeds with no exchange and leaves buffer and *reply_length untouched.
    if (bytes == 0)
        return TKERR_SUCCESS;
    if (!buffer)
        return TKUSB_INVALID_PARAMETER;
    UINT8_T request[8];
    UINT16_T n = 0;
    request[n++] = command;
    if (short_address) {
        put16(request + n, UINT16_T(address));
        n += 2;
    } else {
        put32(request + n, address);
        n += 4;
    }
    put16(request + n, count_field);
    n += 2;
    UINT8_T reply[kReplyRoom];
    // At least bytes + 1 is requested (status byte plus data); with bytes at most 500 this never
    // exceeds kReplyRoom.
    UINT16_T got = std::max<UINT16_T>(reply_length ? *reply_length : 0, UINT16_T(bytes + 1));
    got = std::min<UINT16_T>(got, kReplyRoom);
    result = exchange_mode1(port, request, n, reply, &got, timeout);
    if (reply_length)
        *reply_length = result == TKERR_SUCCESS ? got : 0;
    if (result != TKERR_SUCCESS)
        return result;
    // Only a status-0 reply with a nonzero code is an error here; a status-0 reply whose code
    // bytes are 0 goes on to the length check and copy.
    if (got >= 3 && reply[0] == 0 && get16(reply + 1) != 0)
        return ERRCODE_T(get16(reply + 1));
    // Never hand out bytes the monitor did not send.
    if (got < bytes + 1)
        return TKUSB_READ_INCOMPLETE_ERR;
    // The data follows the status byte, so reply byte 1 becomes buffer[0].
    std::memcpy(buffer, reply + 1, bytes);
    return TKERR_SUCCESS;
}

} // namespace

// The functions from here down to tkcmdsetUSB_unregister_asyncio pass straight to the tkusb layer
// and return its code unchanged.
ERRCODE_T tkcmdsetUSB_init(void)
{
    return tkusb_init();
}

ERRCODE_T tkcmdsetUSB_shutdown_all(void)
{
    return tkusb_close();
}

ERRCODE_T tkcmdsetUSB_shutdown(UINT16_T port)
{
    return tkusb_close_port(port);
}

ERRCODE_T tkcmdsetUSB_lock(void)
{
    return tkusb_lock();
}

ERRCODE_T tkcmdsetUSB_unlock(void)
{
    return tkusb_unlock();
}

ERRCODE_T tkcmdsetUSB_find_devices(void)
{
    return tkusb_load_devices();
}

ERRCODE_T tkcmdsetUSB_register_events3(TKUSB_EVENT_PROC3 proc)
{
    return tkusb_register_device_events3(proc);
}

ERRCODE_T tkcmdsetUSB_unregister_events3(void)
{
    return tkusb_unregister_device_events3();
}

ERRCODE_T tkcmdsetUSB_register_events(TKUSB_EVENT_PROC proc)
{
    return tkusb_register_device_events(proc);
}

ERRCODE_T tkcmdsetUSB_unregister_events(void)
{
    return tkusb_unregister_device_events();
}

ERRCODE_T tkcmdsetUSB_register_events2(TKUSB_EVENT_PROC2 proc)
{
    return tkusb_register_device_events2(proc);
}

ERRCODE_T tkcmdsetUSB_unregister_events2(void)
{
    return tkusb_unregister_device_events2();
}

ERRCODE_T tkcmdsetUSB_register_asyncio(TKUSB_ASYNCIO_PROC proc, UINT16_T timeout, UINT16_T broadcast_timeout,
                                       UINT16_T multicast_timeout)
{
    return tkusb_register_asyncio(proc, timeout, broadcast_timeout, multicast_timeout);
}

ERRCODE_T tkcmdsetUSB_unregister_asyncio(void)
{
    return tkusb_unregister_asyncio();
}

ERRCODE_T tkcmdsetUSB_send_command(UINT16_T port, const UINT8_T* frame, UINT16_T length,
                                   UINT16_T reply_length, void* context)
{
    // The request is built in a kReplyRoom array, so anything longer is refused before copying.
    if (length > kReplyRoom)
        return TKUSB_TOOLONG_REPORT_ERR;
    // A null frame is accepted only with length 0, which sends a frame of zeros.
    if (!frame && length)
        return TKUSB_INVALID_PARAMETER;
    UINT8_T request[kReplyRoom] = {0};
    if (length)
        std::memcpy(request, frame, length);
    // Short frames go out padded from the zeroed array; for example, length 10 sends 100 bytes, of
    // which the last 90 are 0.
    const UINT16_T n = std::max<UINT16_T>(length, TKCMDSET_ASYNC_MIN_LENGTH);
    return tkusb_send_async(port, request, n, reply_length, context);
}

UINT16_T tkcmdsetUSB_get_dll_version(void)
{
    return 771;
}

UINT16_T tkcmdsetUSB_crc_timeout(UINT32_T length)
{
    // Computed in 64 bits because length * 228 can pass 32 bits. For example, length 100000 gives
    // 1000 + 2280 = 3280 ms, while length 3000000 gives 69400 and is clamped to 65535.
    const UINT64_T ms = 1000 + UINT64_T(length) * 228 / 10000;
    return ms > 0xFFFF ? UINT16_T(0xFFFF) : UINT16_T(ms);
}

ERRCODE_T tkcmdsetUSB_do_command(UINT16_T port, const UINT8_T* frame, UINT16_T length, UINT8_T* reply,
                                 UINT16_T* reply_length, UINT16_T timeout)
{
    // *reply_length carries the expected size in and the received size out; the reply is sent in
    // whatever buffer mode the port is in.
    const ERRCODE_T result = tkusb_transceive(port, frame, length, reply, reply_length, timeout);
    return result != TKERR_SUCCESS ? result : reply_rule(reply, *reply_length);
}

ERRCODE_T tkcmdsetUSB_do_DDIcommand(UINT16_T port, const UINT8_T* frame, UINT16_T length, UINT8_T* reply,
                                    UINT16_T* reply_length, UINT16_T timeout)
{
    // Mode 2 is not restored afterwards, so later calls on this port see mode 2 until something
    // changes it.
    const ERRCODE_T result = tkusb_set_buffer_mode(port, 2);
    if (result != TKERR_SUCCESS)
        return result;
    return tkcmdsetUSB_do_command(port, frame, length, reply, reply_length, timeout);
}

ERRCODE_T tkcmdsetUSB_echo(UINT16_T port, const UINT8_T* text, UINT16_T length)
{
    UINT8_T request[kReplyRoom] = {0};
    // The length is command byte plus text, capped at 512 and raised to at least 110. For example,
    // length 5 sends 110 bytes, while length 600 is capped at 512, of which 511 are text.
    const UINT16_T n = std::max<UINT16_T>(UINT16_T(std::min<UINT32_T>(UINT32_T(length) + 1, kReplyRoom)),
                                          TKCMDSET_ECHO_MIN_LENGTH);
    request[0] = 0x0A;
    // A null text sends the command byte followed only by zeros.
    if (text)
        std::memcpy(request + 1, text, std::min<UINT32_T>(length, n - 1));
    UINT8_T reply[kReplyRoom];
    // The reply asked for is as long as the request.
    UINT16_T got = n;
    const ERRCODE_T result = tkusb_transceive(port, request, n, reply, &got, TKCMDSET_DEFAULT_TIMEOUT);
    return result != TKERR_SUCCESS ? result : reply_rule(reply, got);
}

ERRCODE_T tkcmdsetUSB_status(UINT16_T port, UINT32_T* status)
{
    const UINT8_T request[1] = {0x0C};
    UINT8_T reply[kReplyRoom];
    // reply_rule is not applied: all four reply bytes, the status byte included, form the value.
    UINT16_T got = 4;
    const ERRCODE_T result = tkusb_transceive(port, request, 1, reply, &got, TKCMDSET_DEFAULT_TIMEOUT);
    if (result != TKERR_SUCCESS)
        return result;
    if (got < 4)
        return TKUSB_READ_INCOMPLETE_ERR;
    if (status)
        *status = get32(reply);
    return TKERR_SUCCESS;
}

ERRCODE_T tkcmdsetUSB_special(UINT16_T port, UINT16_T subcommand, UINT32_T argument, UINT32_T* value)
{
    // Zeroing first means *value reads 0 after any failure.
    if (value)
        *value = 0;
    UINT8_T request[7] = {0x0D};
    put16(request + 1, subcommand);
    put32(request + 3, argument);
    // The port is left in buffer mode 2, and a failure here returns before anything is sent.
    ERRCODE_T result = tkusb_set_buffer_mode(port, 2);
    if (result != TKERR_SUCCESS)
        return result;
    UINT8_T reply[kReplyRoom];
    // Up to 8 reply bytes are asked for; the value needs 5 (status plus four bytes).
    UINT16_T got = 8;
    result = tkusb_transceive(port, request, 7, reply, &got, TKCMDSET_FLASH_WRITE_TIMEOUT);
    if (result != TKERR_SUCCESS)
        return result;
    result = reply_rule(reply, got);
    // A null value skips the length check, so a short reply that passes reply_rule still succeeds.
    if (result != TKERR_SUCCESS || !value)
        return result;
    if (got < 5)
        return TKUSB_READ_INCOMPLETE_ERR;
    *value = get32(reply + 1);
    return TKERR_SUCCESS;
}

ERRCODE_T tkcmdsetUSB_write_memblk16(UINT16_T port, UINT32_T address, const UINT16_T* data, UINT32_T words,
                                     UINT16_T* reply_length)
{
    // Checked before words * 2 so the product and the 16-bit count field stay small; block_write
    // then applies the report limit to the byte count.
    if (words > TKCMDSET_MAX_BLOCK)
        return TKUSB_WRITE_FAILED_ERR;
    // The words are copied in host memory order, unlike the header fields, which put16/put32 lay
    // out most significant byte first.
    return block_write(port, 0x1A, address, false, reinterpret_cast<const UINT8_T*>(data), words * 2,
                       UINT16_T(words), TKCMDSET_DEFAULT_TIMEOUT, reply_length);
}

ERRCODE_T tkcmdsetUSB_write_memblk8(UINT16_T port, UINT32_T address, const UINT8_T* data, UINT16_T count,
                                    UINT16_T* reply_length)
{
    // A 4-byte address and byte count equal to the count field; block_write refuses more than the
    // report limit.
    return block_write(port, 0x1E, address, false, data, count, count, TKCMDSET_FLASH_WRITE_TIMEOUT,
                       reply_length);
}

ERRCODE_T tkcmdsetUSB_read_memblk8(UINT16_T port, UINT32_T address, UINT8_T* buffer, UINT16_T count,
                                   UINT16_T* reply_length)
{
    // count bytes come back after the status byte of the reply.
    return block_read(port, 0x1F, address, false, buffer, count, count, TKCMDSET_FLASH_WRITE_TIMEOUT,
                      reply_length);
}

ERRCODE_T tkcmdsetUSB_write_flashblk16(UINT16_T port, UINT32_T address, const UINT8_T* data, UINT32_T words,
                                       UINT16_T* reply_length)
{
    // Same word-count check as the 16-bit memory write; data is already bytes, 2 per word.
    if (words > TKCMDSET_MAX_BLOCK)
        return TKUSB_WRITE_FAILED_ERR;
    return block_write(port, 0x22, address, false, data, words * 2, UINT16_T(words),
                       TKCMDSET_FLASH_WRITE_TIMEOUT, reply_length);
}

ERRCODE_T tkcmdsetUSB_read_flashblk16(UINT16_T port, UINT32_T address, void* buffer, UINT32_T words,
                                      UINT16_T* reply_length)
{
    // The buffer needs room for words * 2 bytes.
    if (words > TKCMDSET_MAX_BLOCK)
        return TKUSB_READ_FAILED_ERR;
    return block_read(port, 0x23, address, false, static_cast<UINT8_T*>(buffer), words * 2, UINT16_T(words),
                      TKCMDSET_FLASH_WRITE_TIMEOUT, reply_length);
}

ERRCODE_T tkcmdsetUSB_write_eeblk8(UINT16_T port, UINT16_T address, const UINT8_T* data, UINT16_T count,
                                   UINT16_T* reply_length)
{
    // With a 2-byte address the write limit is m - 7 instead of m - 9, made even.
    return block_write(port, 0x24, address, true, data, count, count, TKCMDSET_FLASH_WRITE_TIMEOUT,
                       reply_length);
}

ERRCODE_T tkcmdsetUSB_read_eeblk8(UINT16_T port, UINT16_T address, UINT8_T* buffer, UINT16_T count,
                                  UINT16_T* reply_length)
{
    return block_read(port, 0x25, address, true, buffer, count, count, TKCMDSET_FLASH_WRITE_TIMEOUT,
                      reply_length);
}

ERRCODE_T tkcmdsetUSB_write_spiflashblk8(UINT16_T port, UINT32_T address, const UINT8_T* data, UINT32_T count,
                                         UINT16_T* reply_length)
{
    // Checked before the narrowing to a 16-bit count field.
    if (count > TKCMDSET_MAX_BLOCK)
        return TKUSB_WRITE_FAILED_ERR;
    return block_write(port, 0x29, address, false, data, count, UINT16_T(count), TKCMDSET_FLASH_WRITE_TIMEOUT,
                       reply_length);
}

ERRCODE_T tkcmdsetUSB_read_spiflashblk8(UINT16_T port, UINT32_T address, void* buffer, UINT32_T count,
                                        UINT16_T* reply_length)
{
    // Checked before the narrowing to a 16-bit count field; buffer needs count bytes.
    if (count > TKCMDSET_MAX_BLOCK)
        return TKUSB_READ_FAILED_ERR;
    return block_read(port, 0x2A, address, false, static_cast<UINT8_T*>(buffer), count, UINT16_T(count),
                      TKCMDSET_FLASH_WRITE_TIMEOUT, reply_length);
}

namespace {

// A fixed request in buffer mode 1 whose reply must carry at least need bytes.
ERRCODE_T fixed_request(UINT16_T port, const UINT8_T* request, UINT16_T length, UINT8_T* reply, UINT16_T need,
                        UINT16_T timeout, UINT16_T* reply_length)
{
    // The reply asked for is the caller's expectation raised to need and capped at 512; a null
    // reply_length asks for exactly need.
    UINT16_T got = std::min<UINT16_T>(std::max<UINT16_T>(reply_length ? *reply_length : 0, need), kReplyRoom);
    ERRCODE_T result = exchange_mode1(port, request, length, reply, &got, timeout);
    if (reply_length)
        *reply_length = result == TKERR_SUCCESS ? got : 0;
    if (result != TKERR_SUCCESS)
        return result;
    result = reply_rule(reply, got);
    if (result != TKERR_SUCCESS)
        return result;
    // A reply that passes reply_rule but is shorter than need is still incomplete, so callers can
    // read need bytes safely.
    return got < need ? TKUSB_READ_INCOMPLETE_ERR : TKERR_SUCCESS;
}

} // namespace

ERRCODE_T tkcmdsetUSB_get_image_crc(UINT16_T port, UINT32_T address, UINT32_T* crc, UINT32_T length,
                                    UINT16_T* reply_length)
{
    // Request layout: 0x2C, address in bytes 1-4, length in bytes 5-8.
    UINT8_T request[9] = {0x2C};
    put32(request + 1, address);
    put32(request + 5, length);
    UINT8_T reply[kReplyRoom];
    const ERRCODE_T result =
        fixed_request(port, request, 9, reply, 5, tkcmdsetUSB_crc_timeout(length), reply_length);
    // *crc is written only on success and when crc is non-null.
    if (result == TKERR_SUCCESS && crc)
        *crc = get32(reply + 1);
    return result;
}

ERRCODE_T tkcmdsetUSB_get_update_status(UINT16_T port, TKUSB_UPDATE_STATUS* status, UINT16_T* reply_length)
{
    const UINT8_T request[1] = {0x2D};
    UINT8_T reply[kReplyRoom];
    const ERRCODE_T result =
        fixed_request(port, request, 1, reply, 5, TKCMDSET_FLASH_WRITE_TIMEOUT, reply_length);
    // On success, reply bytes 1-2 become status and 3-4 become info.
    if (result == TKERR_SUCCESS && status) {
        status->status = get16(reply + 1);
        status->info = get16(reply + 3);
    }
    return result;
}

ERRCODE_T tkcmdsetUSB_get_V3_update_status(UINT16_T port, TKUSB_V3_UPDATE_STATUS* status,
                                           UINT16_T* reply_length)
{
    const UINT8_T request[1] = {0x2E};
    UINT8_T reply[kReplyRoom];
    const ERRCODE_T result =
        fixed_request(port, request, 1, reply, 7, TKCMDSET_FLASH_WRITE_TIMEOUT, reply_length);
    // On success, reply bytes 1-4 become the 32-bit status and 5-6 the info.
    if (result == TKERR_SUCCESS && status) {
        status->status = get32(reply + 1);
        status->info = get16(reply + 5);
    }
    return result;
}

ERRCODE_T tkcmdsetUSB_fw_version(UINT16_T port, char* buffer, UINT8_T length)
{
    return tkusb_get_string(port, 4, buffer, length);
}

ERRCODE_T tkcmdsetUSB_hw_version(UINT16_T port, char* buffer, UINT8_T length)
{
    return tkusb_get_string(port, 5, buffer, length);
}

ERRCODE_T tkcmdsetUSB_loader_fw_version(UINT16_T port, char* buffer, UINT8_T length)
{
    return tkusb_get_string(port, 6, buffer, length);
}

ERRCODE_T tkcmdsetUSB_serial_number(UINT16_T port, char* buffer, UINT8_T length)
{
    return tkusb_get_string(port, 3, buffer, length);
}

ERRCODE_T tkcmdsetUSB_set_feature(UINT16_T port, UINT16_T value, UINT16_T timeout)
{
    UINT8_T data[2];
    put16(data, value);
    return tkusb_set_feature(port, data, 2, timeout);
}

ERRCODE_T tkcmdsetUSB_max_report_size(UINT16_T port, UINT16_T* size)
{
    UINT16_T m = 0;
    // The device is queried before size is checked, so a null size still costs a query and then
    // gives TKUSB_INVALID_PARAMETER.
    const ERRCODE_T result = tkusb_get_max_report_size(port, &m);
    if (result != TKERR_SUCCESS)
        return result;
    if (!size)
        return TKUSB_INVALID_PARAMETER;
    // One report byte is reserved; for example, a 65-byte report gives 64, a 1024-byte report is
    // capped at 500, and 0 stays 0.
    const UINT16_T payload = m > 0 ? UINT16_T(m - 1) : 0;
    *size = std::min<UINT16_T>(payload, TKCMDSET_MAX_BLOCK);
    return TKERR_SUCCESS;
}

ERRCODE_T tkcmdsetUSB_get_buffer_mode(UINT16_T port, UINT8_T* mode)
{
    return tkusb_get_buffer_mode(port, mode);
}

ERRCODE_T tkcmdsetUSB_set_binary_mode(UINT16_T port, UINT8_T flag)
{
    return tkusb_set_binary_mode(port, flag);
}

ERRCODE_T tkcmdsetUSB_reset_port(UINT16_T port)
{
    return tkusb_reset_port(port);
}
