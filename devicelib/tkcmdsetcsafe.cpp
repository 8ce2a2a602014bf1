/*
 * Turns lists of 32-bit command words into wrapped CSAFE frame contents, using the command table
 * tkcmdset_kelm3_cmd for each command's field types, and decodes replies back into words. exchange
 * chains encoding, tkcmdsetDDI_do_protocol, decoding and a check that the reply belongs to the
 * request. The public helpers build fixed word lists and hold the DDI exchange lock for their
 * whole exchange, because tkframe_state and the decoder's slave_status are shared by all
 * exchanges. Asynchronous requests carry a 16-bit context through the DDI layer; completions are
 * decoded and handed to the callback registered here. Block reads and writes split byte ranges
 * into TKCSAFE_BLOCK-sized exchanges.
 */
#include "tkcmdsetcsafe.h"

#include "tkcmdsetddi.h"
#include "tkframe.h"
#include "tkmessages.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <mutex>

namespace {

// Status byte, the first byte, of the last reply decoded by tkcmdsetCSAFE_decode_rsp_list, whether
// the reply came from a synchronous or an asynchronous exchange.
UINT8_T slave_status = 0;

// The first word of a command list decides its form: one of these wrappers selects the wrapped
// encoding.
bool is_wrapper(UINT32_T word)
{
    return word == 0x75 || word == 0x76 || word == 0x77 || word == 0x7E || word == 0x7F;
}

// The same set as is_wrapper except 0x75. It decides whether a reply is decoded as wrapped and
// whether exchange matches the reply's ids against the request.
bool is_reply_wrapper(UINT8_T byte)
{
    return byte == 0x76 || byte == 0x77 || byte == 0x7E || byte == 0x7F;
}

// Byte width of a numeric field type, or 0 for any other type. Callers test for text before they
// ask.
int field_width(UINT8_T type)
{
    switch (type) {
    case TKCMDSET_TYPE_U8:
        return 1;
    case TKCMDSET_TYPE_U16:
        return 2;
    case TKCMDSET_TYPE_U24:
        return 3;
    case TKCMDSET_TYPE_U32:
    case TKCMDSET_TYPE_U32B:
        return 4;
    default:
        return 0;
    }
}

// Keeps only the first error of a run, so that later errors do not hide its cause.
void keep_first(ERRCODE_T& first, ERRCODE_T code)
{
    if (first == TKERR_SUCCESS)
        first = code;
}

} // namespace

UINT16_T tkcmdsetCSAFE_get_dll_version(void)
{
    return 793;
}

UINT8_T tkcmdsetCSAFE_get_status(void)
{
    return slave_status;
}

ERRCODE_T tkcmdsetCSAFE_init_protocol(UINT16_T timeout)
{
    UINT16_T kelm3 = 0;
    // Counts rows up to the first one with id 0, stopping at TKCMDSET_TABLE_ROWS.
    while (kelm3 < TKCMDSET_TABLE_ROWS && tkcmdset_kelm3_cmd[kelm3].id != 0)
        ++kelm3;
    UINT16_T csafe = 0;
    while (csafe < TKCMDSET_TABLE_ROWS && tkcmdset_csafe_cmd[csafe].id != 0)
        ++csafe;
    // The kelm3 count must fit in a byte. The csafe table must end with a zero-id row inside the
    // table.
    if (kelm3 > 255 || csafe >= TKCMDSET_TABLE_ROWS)
        return TKCSAFE_Kelm3_CMD_CONFIG_ERR;
    num_defined_kelm3_cmds = kelm3;
    num_defined_csafe_cmds = csafe;

    // The frame state is shared with every exchange, so it changes only under the exchange lock.
    tkcmdsetDDI_exchange_lock();
    tkframe_state.extended = 1;
    tkframe_state.destination = TKFRAME_DEFAULT_DESTINATION;
    tkframe_state.source = 0x00;
    // A timeout of 0 selects TKCSAFE_DEFAULT_TIMEOUT.
    const ERRCODE_T result = tkcmdsetDDI_init_protocol(tkframe_build_csafe, tkframe_check_csafe,
                                                       timeout ? timeout : TKCSAFE_DEFAULT_TIMEOUT, 256, 0);
    tkcmdsetDDI_exchange_unlock();
    return result;
}

ERRCODE_T tkcmdsetCSAFE_encode_cmd_list(UINT16_T count, const UINT32_T* words, UINT16_T* length,
                                        UINT8_T* contents)
{
    if (!length || !contents || (!words && count))
        return TKCSAFE_INCORRECT_CMD_PARAMS;
    // An empty list, or one whose first word is not a wrapper, goes out as one byte per word, at
    // most 122 bytes.
    if (count == 0 || !is_wrapper(words[0])) {
        // Plain form: each word's low byte.
        if (count > 122)
            return TKCSAFE_CMD_DATA_EXCEEDS_LIMIT;
        for (UINT16_T i = 0; i < count; ++i)
            contents[i] = UINT8_T(words[i]);
        *length = count;
        return TKERR_SUCCESS;
    }

    // Wrapped form: the wrapper byte, then a length byte filled in at the end. Each command
    // follows as its id and, when it has request fields, a field-length byte and the fields.
    contents[0] = UINT8_T(words[0]);
    contents[1] = 0;
    // A lone wrapper encodes as two bytes: the wrapper and length 0.
    if (count < 2) {
        *length = 2;
        return TKERR_SUCCESS;
    }

    ERRCODE_T first = TKERR_SUCCESS;
    bool missing = false;
    UINT16_T pos = 2;
    UINT16_T wi = 1;
    // Stops at the end of the words, at the contents limit, or when a command runs out of words
    // for its fields.
    while (wi < count && pos < TKCSAFE_CONTENTS_LIMIT && !missing) {
        unsigned short index = 0;
        const UINT8_T id = UINT8_T(words[wi]);
        // An unknown id ends encoding. The bytes encoded so far still get their lengths, and the
        // error is returned.
        if (!kelm3csafecmds_get_index(id, &index)) {
            keep_first(first, TKCSAFE_UNDEFINED_Kelm3_CMD_ERR);
            break;
        }
        const TKCMDSET_CMD_STRUCT_T& row = tkcmdset_kelm3_cmd[index];
        contents[pos++] = id;
        ++wi;
        if (row.request_count == 0)
            continue;
        // The field-length byte is reserved here and set after the fields to the number of bytes
        // they took.
        const UINT16_T length_pos = pos++;
        const UINT16_T fields_start = pos;
        for (UINT8_T f = 0; f < row.request_count && pos < TKCSAFE_CONTENTS_LIMIT; ++f) {
            const UINT8_T type = row.request_types[f];
            if (type == TKCMDSET_TYPE_TEXT) {
                if (wi >= count) {
                    missing = true;
                    break;
                }
                // The text lies in the words themselves, in memory order.
                const UINT8_T* text = reinterpret_cast<const UINT8_T*>(words + wi);
                // Text may span every remaining word at 4 bytes each. It is cut at its zero byte
                // or at 16 characters.
                const size_t room = size_t(count - wi) * 4;
                size_t n = 0;
                while (n < room && n < 16 && text[n] != 0)
                    ++n;
                std::memcpy(contents + pos, text, n);
                pos = UINT16_T(pos + n);
                contents[pos++] = 0;
                // Text consumes the words that hold its characters and terminator. "hello" takes 5
                // + 1 bytes, so (5 + 4) / 4 = 2 words; a 4-character text whose zero lies in the
                // next word also takes 2.
                wi = UINT16_T(wi + (n + 4) / 4);
                // Text that reaches past the last word marks the list as short.
                if (wi > count)
                    missing = true;
                continue;
            }
            const int width = field_width(type);
            if (width == 0) {
                // An unknown field type is recorded as an error and skipped without using a word.
                keep_first(first, TKCSAFE_UNDEFINED_DATA_TYPE_ERR);
                continue;
            }
            if (wi >= count) {
                missing = true;
                break;
            }
            // Numeric fields go out most significant byte first, and bytes above the width are
            // dropped: a U16 field from 0x00001234 gives 12 34.
            const UINT32_T value = words[wi++];
            for (int b = width - 1; b >= 0; --b)
                contents[pos++] = UINT8_T(value >> (8 * b));
        }
        // A U8 and a U16 field take 3 bytes, so this length byte becomes 3.
        contents[length_pos] = UINT8_T(pos - fields_start);
    }
    // Reaching the contents limit counts as an overflow, even when it is the only reason the loop
    // stopped.
    if (pos >= TKCSAFE_CONTENTS_LIMIT)
        keep_first(first, TKCSAFE_CMD_DATA_EXCEEDS_LIMIT);
    // The wrapper length counts every byte after the wrapper and its own length byte, and is
    // stored in one byte.
    contents[1] = UINT8_T(pos - 2);
    *length = pos;
    // A recorded error takes precedence over a short list or unused words.
    if (first != TKERR_SUCCESS)
        return first;
    // Every word must be used. Leftover words, such as more values than a command has fields, make
    // the list an error.
    if (missing || wi != count)
        return TKCSAFE_INCORRECT_CMD_PARAMS;
    return TKERR_SUCCESS;
}

ERRCODE_T tkcmdsetCSAFE_decode_rsp_list(UINT16_T length, const UINT8_T* contents, UINT16_T* count,
                                        UINT32_T* words)
{
    // On entry *count is the capacity of words. After the argument check it holds the number of
    // words written, on every return.
    if (!count || (!contents && length) || (!words && *count))
        return TKCSAFE_INCORRECT_RSP_PARAMS;
    const UINT16_T capacity = *count;
    UINT16_T n = 0;
    auto put = [&](UINT32_T word) {
        if (n >= capacity)
            return false;
        words[n++] = word;
        return true;
    };

    // An empty reply decodes to no words and leaves slave_status unchanged.
    if (length == 0) {
        *count = 0;
        return TKERR_SUCCESS;
    }
    // The first byte is always the monitor's status and never becomes a word.
    slave_status = contents[0];
    // Unwrapped reply: every byte after the status becomes one word.
    if (length < 2 || !is_reply_wrapper(contents[1])) {
        // Not a wrapped reply: every byte after the status is one word.
        for (UINT16_T i = 1; i < length; ++i) {
            if (!put(contents[i])) {
                *count = n;
                return TKCSAFE_RSP_DATA_EXCEEDS_LIMIT;
            }
        }
        *count = n;
        return TKERR_SUCCESS;
    }
    // The wrapper byte is the first word, so that exchange can compare it with the request's
    // wrapper.
    if (!put(contents[1])) {
        *count = n;
        return TKCSAFE_RSP_DATA_EXCEEDS_LIMIT;
    }
    if (length < 3) {
        *count = n;
        return TKCSAFE_INCORRECT_RSP_PARAMS;
    }
    // contents[2] claims how many bytes follow. A claim of 0 is valid only when nothing follows.
    const UINT16_T wrapper_length = contents[2];
    if (wrapper_length == 0) {
        *count = n;
        return length == 3 ? TKERR_SUCCESS : TKCSAFE_INCORRECT_RSP_PARAMS;
    }
    // The wrapper length is the monitor's claim: never parse past the bytes received.
    const UINT16_T end = UINT16_T(3 + wrapper_length) < length ? UINT16_T(3 + wrapper_length) : length;
    ERRCODE_T first = TKERR_SUCCESS;
    UINT16_T pos = 3;
    while (pos < end) {
        unsigned short index = 0;
        const UINT8_T id = contents[pos];
        // An unknown id stops decoding; a type error recorded earlier is returned in its place.
        if (!kelm3csafecmds_get_index(id, &index)) {
            *count = n;
            return first != TKERR_SUCCESS ? first : TKCSAFE_UNDEFINED_Kelm3_RSP_ERR;
        }
        ++pos;
        if (!put(id)) {
            *count = n;
            return TKCSAFE_RSP_DATA_EXCEEDS_LIMIT;
        }
        const TKCMDSET_CMD_STRUCT_T& row = tkcmdset_kelm3_cmd[index];
        if (row.reply_count == 0)
            continue;
        ++pos; // the field length byte, not judged
        for (UINT8_T f = 0; f < row.reply_count; ++f) {
            const UINT8_T type = row.reply_types[f];
            if (type == TKCMDSET_TYPE_TEXT) {
                // A text field yields one word per character and a closing 0 word, even when its
                // terminator was not among the received bytes.
                while (pos < end && contents[pos] != 0) {
                    if (!put(contents[pos++])) {
                        *count = n;
                        return TKCSAFE_RSP_DATA_EXCEEDS_LIMIT;
                    }
                }
                if (pos < end)
                    ++pos; // the terminator
                if (!put(0)) {
                    *count = n;
                    return TKCSAFE_RSP_DATA_EXCEEDS_LIMIT;
                }
                continue;
            }
            const int width = field_width(type);
            if (width == 0) {
                keep_first(first, TKCSAFE_UNDEFINED_DATA_TYPE_ERR);
                continue;
            }
            // A numeric field cut off by the end of the data ends decoding with a parameter error.
            if (pos + width > end) {
                *count = n;
                return first != TKERR_SUCCESS ? first : TKCSAFE_INCORRECT_RSP_PARAMS;
            }
            UINT32_T value = 0;
            // Fields arrive most significant byte first: bytes 01 02 of a U16 field give 0x0102.
            for (int b = 0; b < width; ++b)
                value = (value << 8) | contents[pos++];
            if (!put(value)) {
                *count = n;
                return TKCSAFE_RSP_DATA_EXCEEDS_LIMIT;
            }
        }
    }
    *count = n;
    if (first != TKERR_SUCCESS)
        return first;
    // Bytes received after the wrapper's claimed end leave pos short of length, and that is an
    // error.
    return pos == length ? TKERR_SUCCESS : TKCSAFE_INCORRECT_RSP_PARAMS;
}

ERRCODE_T tkcmdsetCSAFE_get_cmd_name(unsigned char id, char* buffer)
{
    unsigned short index = 0;
    if (!buffer || !kelm3csafecmds_get_index(id, &index))
        return TKCSAFE_UNDEFINED_Kelm3_CMD_ERR;
    // strcpy copies the whole table string, so buffer must hold the name and its terminator.
    std::strcpy(buffer, tkcmdset_kelm3_cmd[index].name);
    return TKERR_SUCCESS;
}

ERRCODE_T tkcmdsetCSAFE_get_cmd_text(unsigned char id, char* buffer)
{
    unsigned short index = 0;
    if (!buffer || !kelm3csafecmds_get_index(id, &index))
        return TKCSAFE_UNDEFINED_Kelm3_CMD_ERR;
    // As with the name, buffer must hold the whole description and its terminator.
    std::strcpy(buffer, tkcmdset_kelm3_cmd[index].description);
    return TKERR_SUCCESS;
}

ERRCODE_T tkcmdsetCSAFE_get_cmd_data_types(unsigned char id, unsigned char* cmd_class,
                                           unsigned char* request_count, unsigned char* request_types,
                                           unsigned char* reply_count, unsigned char* reply_types)
{
    unsigned short index = 0;
    // Any out pointer may be null to skip it. The type arrays receive exactly request_count and
    // reply_count bytes.
    if (!kelm3csafecmds_get_index(id, &index))
        return TKCSAFE_UNDEFINED_Kelm3_CMD_ERR;
    const TKCMDSET_CMD_STRUCT_T& row = tkcmdset_kelm3_cmd[index];
    if (cmd_class)
        *cmd_class = row.cmd_class;
    if (request_count)
        *request_count = row.request_count;
    if (reply_count)
        *reply_count = row.reply_count;
    if (request_types)
        std::memcpy(request_types, row.request_types, row.request_count);
    if (reply_types)
        std::memcpy(reply_types, row.reply_types, row.reply_count);
    return TKERR_SUCCESS;
}

namespace {

// One exchange: encode, transfer, check, decode, and match the reply to the request.
ERRCODE_T exchange(UINT16_T unit, UINT16_T count, const UINT32_T* words, UINT16_T expected,
                   UINT16_T* reply_count, UINT32_T* reply)
{
    UINT8_T contents[TKCSAFE_CONTENTS_CAPACITY];
    UINT16_T length = 0;
    ERRCODE_T result = tkcmdsetCSAFE_encode_cmd_list(count, words, &length, contents);
    if (result != TKERR_SUCCESS)
        return result;
    UINT8_T reply_contents[TKDDI_FRAME_BUFFER_SIZE];
    // reply_length goes in as the expected reply length and comes back as the number of bytes
    // received.
    UINT16_T reply_length = expected;
    result = tkcmdsetDDI_do_protocol(unit, length, contents, &reply_length, reply_contents);
    if (result != TKERR_SUCCESS)
        return result;
    // reply_count carries the reply capacity in and the number of decoded words out.
    result = tkcmdsetCSAFE_decode_rsp_list(reply_length, reply_contents, reply_count, reply);
    if (result != TKERR_SUCCESS)
        return result;
    // A late answer to an earlier request must not pass for this one.
    if (count >= 1 && is_reply_wrapper(UINT8_T(words[0]))) {
        // The reply must start with the request's wrapper. When both lists are long enough, the
        // second word must equal the low byte of the first command id. Lists wrapped with 0x75 are
        // not matched.
        if (*reply_count < 1 || reply[0] != words[0])
            return TKCSAFE_INVALID_ID_IN_RSP_ERR;
        if (count >= 2 && *reply_count >= 2 && reply[1] != (words[1] & 0xFF))
            return TKCSAFE_INVALID_ID_IN_RSP_ERR;
    }
    return TKERR_SUCCESS;
}

// Holds the DDI exchange lock for one scope, so the lock is released on every return path.
struct ExchangeGuard
{
    ExchangeGuard() { tkcmdsetDDI_exchange_lock(); }
    ~ExchangeGuard() { tkcmdsetDDI_exchange_unlock(); }
};

// Locks around one exchange of a fixed list; *reply_count is the reply capacity and
// TKCSAFE_EXPECTED_REPLY the expected reply length.
ERRCODE_T simple(UINT16_T unit, std::initializer_list<UINT32_T> list, UINT32_T* reply, UINT16_T* reply_count)
{
    ExchangeGuard guard;
    return exchange(unit, UINT16_T(list.size()), list.begin(), TKCSAFE_EXPECTED_REPLY, reply_count, reply);
}

// Reply words of a read: wrapper, id, byte count, then 16 data words.
constexpr UINT16_T kReadReplyWords = 20;

} // namespace

// *reply_count is used twice, as the expected reply length for the transfer and as the capacity
// for decoding. Afterwards it holds the decoded word count.
ERRCODE_T tkcmdsetCSAFE_command(UINT16_T unit, UINT16_T count, const UINT32_T* words, UINT16_T* reply_count,
                                UINT32_T* reply)
{
    if (!words || !reply_count || !reply)
        return TKCSAFE_INCORRECT_CMD_PARAMS;
    ExchangeGuard guard;
    return exchange(unit, count, words, *reply_count, reply_count, reply);
}

// Encodes without the exchange lock and returns once the DDI layer has the request. The context
// value comes back with the completion.
ERRCODE_T tkcmdsetCSAFE_async_command(UINT16_T unit, UINT16_T count, const UINT32_T* words, UINT16_T context)
{
    if (!words && count)
        return TKCSAFE_INCORRECT_CMD_PARAMS;
    UINT8_T contents[TKCSAFE_CONTENTS_CAPACITY];
    UINT16_T length = 0;
    const ERRCODE_T result = tkcmdsetCSAFE_encode_cmd_list(count, words, &length, contents);
    if (result != TKERR_SUCCESS)
        return result;
    // The caller's value rides along as the request's context and comes back with the completion.
    return tkcmdsetDDI_do_protocol_async(unit, length, contents, TKCSAFE_EXPECTED_REPLY,
                                         reinterpret_cast<void*>(static_cast<std::uintptr_t>(context)));
}

namespace {
std::mutex asyncio_region;
TKCSAFE_ASYNCIO_CALLBACK csafe_asyncio_callback = nullptr;
} // namespace

// The callback is stored before the DDI hook is installed, so a completion arriving right after
// registration finds it.
ERRCODE_T tkcmdsetCSAFE_register_asyncio(TKCSAFE_ASYNCIO_CALLBACK callback)
{
    {
        std::lock_guard<std::mutex> lock(asyncio_region);
        csafe_asyncio_callback = callback;
    }
    return tkcmdsetDDI_register_asyncio(tkcmdsetCSAFE_usb_asyncio);
}

ERRCODE_T tkcmdsetCSAFE_unregister_asyncio(void)
{
    {
        // The callback is cleared before the DDI hook is removed, so a completion arriving
        // meanwhile finds no callback and calls nothing.
        std::lock_guard<std::mutex> lock(asyncio_region);
        csafe_asyncio_callback = nullptr;
    }
    return tkcmdsetDDI_unregister_asyncio();
}

void tkcmdsetCSAFE_usb_asyncio(UINT16_T unit, UINT8_T* contents, UINT16_T length, ERRCODE_T result,
                               void* context)
{
    TKCSAFE_ASYNCIO_CALLBACK callback;
    {
        std::lock_guard<std::mutex> lock(asyncio_region);
        // The callback is copied under its mutex and called after the mutex is released.
        callback = csafe_asyncio_callback;
    }
    UINT32_T words[TKDDI_FRAME_BUFFER_SIZE];
    UINT16_T count = 0;
    // A failed transfer reaches the callback with its error and no words.
    if (result == TKERR_SUCCESS) {
        // The decoder keeps the status of the last reply: one decoding at a time.
        ExchangeGuard guard;
        count = TKDDI_FRAME_BUFFER_SIZE;
        result = contents ? tkcmdsetCSAFE_decode_rsp_list(length, contents, &count, words)
                          : TKCSAFE_INCORRECT_RSP_PARAMS;
        // A decoding error also yields no words, even when some words were decoded.
        if (result != TKERR_SUCCESS)
            count = 0;
    }
    // The context pointer converts back to the 16-bit value that was given to async_command.
    if (callback)
        callback(unit, count ? words : nullptr, count, result,
                 static_cast<UINT16_T>(reinterpret_cast<std::uintptr_t>(context)));
}

namespace {

// Sends a wrapper and an id and returns the third reply word, the first field after the wrapper
// and the id, cut to a byte.
ERRCODE_T get_u8(UINT16_T unit, UINT32_T wrapper, UINT32_T id, UINT8_T* out)
{
    if (!out)
        return TKCSAFE_NULL_POINTER_TO_STRING_ERR;
    UINT32_T reply[8];
    UINT16_T n = 8;
    const ERRCODE_T result = simple(unit, {wrapper, id}, reply, &n);
    if (result != TKERR_SUCCESS)
        return result;
    if (n < 3)
        return TKCSAFE_INCORRECT_RSP_PARAMS;
    *out = UINT8_T(reply[2]);
    return TKERR_SUCCESS;
}

} // namespace

ERRCODE_T tkcmdsetCSAFE_get_quillet_state(UINT16_T unit, UINT8_T* state)
{
    return get_u8(unit, 0x7F, 0x90, state);
}

ERRCODE_T tkcmdsetCSAFE_get_quillet_status(UINT16_T unit, UINT8_T* status)
{
    return get_u8(unit, 0x7F, 0x91, status);
}

ERRCODE_T tkcmdsetCSAFE_get_language_type(UINT16_T unit, UINT8_T* language)
{
    return get_u8(unit, 0x7F, 0x8C, language);
}

ERRCODE_T tkcmdsetCSAFE_set_screen_state(UINT16_T unit, UINT8_T type, UINT8_T value)
{
    UINT32_T reply[8];
    UINT16_T n = 8;
    // The reply is only matched against the request; its words are discarded.
    return simple(unit, {0x76, 0x13, type, value}, reply, &n);
}

ERRCODE_T tkcmdsetCSAFE_set_datetime(UINT16_T unit, UINT8_T hour, UINT8_T minute, UINT8_T meridiem,
                                     UINT8_T month, UINT8_T day, UINT16_T year)
{
    UINT32_T reply[8];
    UINT16_T n = 8;
    // year goes as one word; the table row for 0x22 decides how many bytes each value takes.
    return simple(unit, {0x76, 0x22, hour, minute, meridiem, month, day, year}, reply, &n);
}

// The broadcast destination lasts only for this exchange. The default is restored while the lock
// is still held, so no other exchange sees the change.
ERRCODE_T tkcmdsetCSAFE_reset_erg_num(UINT16_T unit)
{
    ExchangeGuard guard;
    tkframe_state.destination = TKFRAME_BROADCAST_DESTINATION;
    UINT32_T reply[8];
    UINT16_T n = 8;
    const UINT32_T list[] = {0x76, 0xE1};
    const ERRCODE_T result = exchange(unit, 2, list, TKCSAFE_EXPECTED_REPLY, &n, reply);
    tkframe_state.destination = TKFRAME_DEFAULT_DESTINATION;
    return result;
}

ERRCODE_T tkcmdsetCSAFE_set_language_type(UINT16_T unit, UINT8_T language)
{
    UINT32_T reply[8];
    UINT16_T n = 8;
    return simple(unit, {0x76, 0x23, language}, reply, &n);
}

namespace {

// Both update-status questions answer in the same reply places; only the command and the width of the
// status differ.
template <typename Status>
ERRCODE_T updateStatus(UINT16_T unit, UINT8_T command, Status* status, UINT16_T* info)
{
    // The reply is wrapper, id, status, info: status and info are the third and fourth words, each
    // cast to the caller's width.
    if (!status || !info)
        return TKCSAFE_NULL_POINTER_TO_STRING_ERR;
    UINT32_T reply[8];
    UINT16_T n = 8;
    const ERRCODE_T result = simple(unit, {0x7F, command}, reply, &n);
    if (result != TKERR_SUCCESS)
        return result;
    if (n < 4)
        return TKCSAFE_INCORRECT_RSP_PARAMS;
    *status = Status(reply[2]);
    *info = UINT16_T(reply[3]);
    return TKERR_SUCCESS;
}

} // namespace

ERRCODE_T tkcmdsetCSAFE_get_update_status(UINT16_T unit, UINT16_T* status, UINT16_T* info)
{
    return updateStatus(unit, 0xEF, status, info);
}

ERRCODE_T tkcmdsetCSAFE_get_V3_update_status(UINT16_T unit, UINT32_T* status, UINT16_T* info)
{
    return updateStatus(unit, 0xF5, status, info);
}

namespace {

// Reads one block of n bytes (1..64) with the given list and stores exactly n bytes at
// out. short_error is the code of a block the monitor answers with fewer bytes.
ERRCODE_T read_block(UINT16_T unit, const UINT32_T* list, UINT16_T list_count, UINT32_T n, UINT8_T* out,
                     ERRCODE_T short_error)
{
    // The reply array has four words more than the capacity given to the decoder.
    UINT32_T reply[kReadReplyWords + 4];
    UINT16_T reply_count = kReadReplyWords;
    const ERRCODE_T result = exchange(unit, list_count, list, TKCSAFE_EXPECTED_REPLY, &reply_count, reply);
    if (result != TKERR_SUCCESS)
        return result;
    // reply[2] is the byte count the monitor reports. Fewer than n bytes makes the block short.
    if (reply_count < 3 || reply[2] < n)
        return short_error;
    // Data words hold four bytes each, most significant first. For n = 6, two words are needed:
    // bytes 0 to 3 come from reply[3], bytes 4 and 5 from the top of reply[4].
    const UINT32_T words_needed = (n + 3) / 4;
    if (UINT32_T(reply_count - 3) < words_needed)
        return short_error;
    for (UINT32_T i = 0; i < n; ++i)
        out[i] = UINT8_T(reply[3 + i / 4] >> (8 * (3 - i % 4)));
    return TKERR_SUCCESS;
}

} // namespace

ERRCODE_T tkcmdsetCSAFE_read_memblk8(UINT16_T unit, UINT16_T kind, UINT32_T address, UINT32_T count,
                                     UINT8_T* buffer, UINT32_T* read)
{
    if (read)
        *read = 0;
    // A zero count is reported as no memory returned, before the pointer checks; *read is already
    // 0 if given.
    if (count == 0)
        return TKCSAFE_NO_MEMORY_RETURNED;
    if (!buffer || !read)
        return TKCSAFE_NULL_POINTER_TO_STRING_ERR;
    ExchangeGuard guard;
    UINT32_T done = 0;
    // The lock is held across all blocks. *read grows after each block, so after a failure it
    // shows how many bytes were already stored.
    while (done < count) {
        // Each block is TKCSAFE_BLOCK bytes except the last, which takes the rest.
        const UINT32_T n = count - done < TKCSAFE_BLOCK ? count - done : TKCSAFE_BLOCK;
        const UINT32_T list[] = {0x7F, 0x68, kind, address + done, n};
        const ERRCODE_T result = read_block(unit, list, 5, n, buffer + done, TKCSAFE_NO_MEMORY_RETURNED);
        if (result != TKERR_SUCCESS)
            return result;
        done += n;
        *read = done;
    }
    return TKERR_SUCCESS;
}

ERRCODE_T tkcmdsetCSAFE_read_logblk8(UINT16_T unit, UINT32_T address, UINT32_T count, UINT8_T* buffer,
                                     UINT32_T* read)
{
    if (read)
        *read = 0;
    // Only the start address is checked. A zero count succeeds with *read 0, and *read is set only
    // once every block has been read.
    if (address >= TKCSAFE_QUILLET_SIZE)
        return TKCSAFE_QUILLET_INVALID_ADDRESS;
    if (!buffer || !read)
        return TKCSAFE_NULL_POINTER_TO_STRING_ERR;
    ExchangeGuard guard;
    UINT32_T done = 0;
    while (done < count) {
        const UINT32_T n = count - done < TKCSAFE_BLOCK ? count - done : TKCSAFE_BLOCK;
        const UINT32_T list[] = {0x7F, 0x69, address + done, n};
        const ERRCODE_T result = read_block(unit, list, 4, n, buffer + done, TKCSAFE_QUILLET_READ_ERROR);
        if (result != TKERR_SUCCESS)
            return result;
        done += n;
    }
    *read = done;
    return TKERR_SUCCESS;
}

ERRCODE_T tkcmdsetCSAFE_write_logblk8(UINT16_T unit, UINT32_T address, const UINT8_T* data, UINT32_T count)
{
    // The sum is done in 64 bits so that address + count cannot wrap past the check. The whole
    // range must lie within TKCSAFE_QUILLET_SIZE.
    if (UINT64_C(0) + address + count > TKCSAFE_QUILLET_SIZE)
        return TKCSAFE_QUILLET_INVALID_ADDRESS;
    if (!data && count)
        return TKCSAFE_NULL_POINTER_TO_STRING_ERR;
    ExchangeGuard guard;
    UINT32_T done = 0;
    while (done < count) {
        const UINT32_T n = count - done < TKCSAFE_BLOCK ? count - done : TKCSAFE_BLOCK;
        // Twenty words are sent: wrapper, id, address and length, then up to 16 data words packed
        // four bytes each, most significant first. Unused bytes stay zero.
        UINT32_T list[20] = {0x77, 0x34, address + done, n};
        for (UINT32_T i = 0; i < n; ++i)
            list[4 + i / 4] |= UINT32_T(data[done + i]) << (8 * (3 - i % 4));
        UINT32_T reply[8];
        UINT16_T reply_count = 8;
        const ERRCODE_T result = exchange(unit, 20, list, TKCSAFE_EXPECTED_REPLY, &reply_count, reply);
        if (result != TKERR_SUCCESS)
            return result;
        // Every block is judged: a refused block must never pass as a written card.
        if (reply_count < 3 || reply[2] == 0)
            return TKCSAFE_QUILLET_WRITE_ERROR;
        done += n;
    }
    return TKERR_SUCCESS;
}

ERRCODE_T tkcmdsetCSAFE_set_factory_defaults(UINT16_T unit)
{
    ExchangeGuard guard;
    // The factory reset runs under TKCSAFE_FACTORY_RESET_TIMEOUT; the saved timeout is restored
    // right after it.
    const UINT16_T saved = tkcmdsetDDI_get_protocol_timeout();
    tkcmdsetDDI_set_protocol_timeout(TKCSAFE_FACTORY_RESET_TIMEOUT);
    {
        UINT32_T reply[8];
        UINT16_T n = 8;
        const UINT32_T list[] = {0x75, 0xC0};
        (void)exchange(unit, 2, list, TKCSAFE_EXPECTED_REPLY, &n, reply);
    }
    // The reset's own result is discarded. The returned result is that of the following command,
    // which set_screen_state would send for type 2.
    tkcmdsetDDI_set_protocol_timeout(saved);
    UINT32_T reply[8];
    UINT16_T n = 8;
    const UINT32_T list[] = {0x76, 0x13, 2, 0x16};
    return exchange(unit, 4, list, TKCSAFE_EXPECTED_REPLY, &n, reply);
}
