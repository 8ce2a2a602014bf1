#include "tkscard.h"

#include "tkmessages.h"

#include <reader.h>
#include <winscard.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>
#include <system_error>
#include <vector>

namespace {

// One reader seen by the layer. Records live until tkscard_close, so a pointer to one stays
// valid outside the list region; its handle and flags belong to the calling thread.
struct scard_reader
{
    UINT32_T port = 0;
    SCARDHANDLE handle = 0; // 0 when no card is connected
    std::string name;       // as pcsc-lite names it (at most 127 characters)
    UINT8_T present = 0;    // took part in the last listing, or connected
    UINT8_T cardConnected = 0;
    UINT8_T mode = TKSCARD_MODE_UNSUPPORTED;
    ERRCODE_T lastError = 0;
};

std::vector<std::unique_ptr<scard_reader>> tkscard_devices;
std::recursive_mutex tkscard_critical_section;

SCARDCONTEXT tkscard_context = 0;
bool tkscard_context_valid = false;
UINT32_T tkscard_next_port = 0;
bool tkscard_initialized = false;

// The set-up control command of mode 1 readers; it goes to the reader's vendor escape
// control code, since pcsc-lite needs a code with every control command.
constexpr DWORD kStandardSetUpControlCode = SCARD_CTL_CODE(1);
const BYTE kStandardSetUp[] = {0xF0, 0xA0, 0x00, 0x00};

// Mode 2 pseudo-APDUs start FF, the instruction, then 0B 00 42; numbers that follow are
// 32-bit, least significant byte first.
//   FF E6 0B 00 42 40 02 00 80 00 00          card-type selection (at connect)
//   FF E7 0B 00 42 addr(4) count(4)           read
//   FF E8 0B 00 42 addr(4) count(4) data 00   write
const BYTE kSynchronousSelectCardType[] = {0xFF, 0xE6, 0x0B, 0x00, 0x42, 0x40, 0x02, 0x00, 0x80, 0x00, 0x00};
constexpr BYTE kSynchronousRead = 0xE7;
constexpr BYTE kSynchronousWrite = 0xE8;
constexpr size_t kSynchronousHeaderLength = 13;

constexpr BYTE kStatusOk1 = 0x90;
constexpr BYTE kStatusOk2 = 0x00;

// Runs f under the list region; TKCMDSET_MUTEX_FAILED_ERR when the region cannot be entered.
template <typename F> ERRCODE_T underRegion(F f)
{
    try {
        std::lock_guard<std::recursive_mutex> lock(tkscard_critical_section);
        return f();
    } catch (const std::system_error&) {
        return TKCMDSET_MUTEX_FAILED_ERR;
    }
}

scard_reader* findReaderByPort(UINT32_T port)
{
    scard_reader* found = nullptr;
    underRegion([&] {
        for (auto& r : tkscard_devices)
            if (r->port == port) {
                found = r.get();
                break;
            }
        return ERRCODE_T(0);
    });
    return found;
}

scard_reader* findReaderByName(const std::string& name)
{
    scard_reader* found = nullptr;
    underRegion([&] {
        for (auto& r : tkscard_devices)
            if (r->name == name) {
                found = r.get();
                break;
            }
        return ERRCODE_T(0);
    });
    return found;
}

bool serviceLost(LONG rv)
{
    return rv == LONG(SCARD_E_NO_SERVICE) || rv == LONG(SCARD_E_SERVICE_STOPPED);
}

// The PC/SC service went away: its context and every card handle are dead. Forget them, so
// that the next listing or connection starts over with a fresh context.
void dropContext()
{
    if (tkscard_context_valid)
        SCardReleaseContext(tkscard_context); // fails without the service; nothing to keep
    tkscard_context = 0;
    tkscard_context_valid = false;
    underRegion([] {
        for (auto& r : tkscard_devices) {
            r->handle = 0;
            r->cardConnected = 0;
        }
        return ERRCODE_T(0);
    });
}

// Maps a failed PC/SC call and notes a lost service.
ERRCODE_T failed(LONG rv)
{
    if (serviceLost(rv))
        dropContext();
    return tkscard_platform_handle_error(rv);
}

ERRCODE_T ensureContext()
{
    if (tkscard_context_valid)
        return 0;
    LONG rv = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &tkscard_context);
    if (rv != SCARD_S_SUCCESS) {
        tkscard_context = 0;
        return TKSCARD_SERVICE_ERR;
    }
    tkscard_context_valid = true;
    return 0;
}

void disconnect(scard_reader& r)
{
    if (r.handle)
        SCardDisconnect(r.handle, SCARD_LEAVE_CARD);
    r.handle = 0;
    r.cardConnected = 0;
}

bool endsWithSuccessStatus(const BYTE* reply, DWORD length)
{
    return length >= 2 && reply[length - 2] == kStatusOk1 && reply[length - 1] == kStatusOk2;
}

// One exchange with the card; a failed exchange drops the card connection.
ERRCODE_T transmit(scard_reader& r, const SCARD_IO_REQUEST* pci, const BYTE* command, DWORD commandLength,
                   BYTE* reply, DWORD* replyLength)
{
    LONG rv = SCardTransmit(r.handle, pci, command, commandLength, nullptr, reply, replyLength);
    if (rv != SCARD_S_SUCCESS) {
        *replyLength = 0;
        disconnect(r);
        return failed(rv);
    }
    return 0;
}

// A reply that the reader delivered but that does not confirm the command: the transfer
// failed, and like a failed exchange it drops the card connection.
ERRCODE_T refused(scard_reader& r)
{
    disconnect(r);
    return TKSCARD_CARD_ERR;
}

// Whether the connected card is ready: 0 when PC/SC reports it negotiable or specific,
// else the connection is dropped and 1 is returned.
ERRCODE_T checkDevice(scard_reader& r)
{
    char name[128];
    BYTE atr[128];
    DWORD nameLength = sizeof name, atrLength = sizeof atr, state = 0, protocol = 0;
    LONG rv = SCardStatus(r.handle, name, &nameLength, &state, &protocol, atr, &atrLength);
    if (rv == SCARD_S_SUCCESS && (state & (SCARD_NEGOTIABLE | SCARD_SPECIFIC)))
        return 0;
    disconnect(r);
    if (serviceLost(rv))
        dropContext();
    return 1;
}

ERRCODE_T standardSetUp(scard_reader& r)
{
    BYTE reply[4];
    DWORD replyLength = 0;
    LONG rv = SCardControl(r.handle, kStandardSetUpControlCode, kStandardSetUp, sizeof kStandardSetUp, reply,
                           sizeof reply, &replyLength);
    if (rv != SCARD_S_SUCCESS) {
        disconnect(r);
        if (serviceLost(rv))
            dropContext();
        return TKSCARD_SETUP_REFUSED_ERR;
    }
    return 0;
}

ERRCODE_T synchronousSetUp(scard_reader& r)
{
    BYTE reply[11];
    DWORD replyLength = sizeof reply;
    ERRCODE_T rc = transmit(r, SCARD_PCI_T0, kSynchronousSelectCardType, sizeof kSynchronousSelectCardType,
                            reply, &replyLength);
    if (rc == 0 && !endsWithSuccessStatus(reply, replyLength))
        rc = refused(r);
    return rc;
}

ERRCODE_T connectToCard(scard_reader& r)
{
    UINT8_T mode = tkscard_platform_select_mode(r.name.c_str());
    if (mode == TKSCARD_MODE_UNSUPPORTED) {
        r.handle = 0;
        r.present = 0;
        r.cardConnected = 0;
        r.mode = TKSCARD_MODE_UNSUPPORTED;
        return TKSCARD_UNSUPPORTED_READER_ERR;
    }
    ERRCODE_T rc = ensureContext();
    if (rc != 0)
        return rc;
    SCARDHANDLE handle = 0;
    DWORD protocol = 0;
    LONG rv = SCardConnect(tkscard_context, r.name.c_str(), SCARD_SHARE_EXCLUSIVE,
                           mode == TKSCARD_MODE_STANDARD ? SCARD_PROTOCOL_RAW : SCARD_PROTOCOL_T0, &handle,
                           &protocol);
    if (rv != SCARD_S_SUCCESS) {
        if (rv == LONG(SCARD_E_UNKNOWN_READER) || rv == LONG(SCARD_E_READER_UNAVAILABLE))
            r.present = 0;
        return failed(rv);
    }
    r.handle = handle;
    r.present = 1;
    r.cardConnected = 1;
    r.mode = mode;
    rc = mode == TKSCARD_MODE_STANDARD ? standardSetUp(r) : synchronousSetUp(r);
    if (rc != 0) {
        r.lastError = rc;
        return rc;
    }
    // The error of the last transfer stays until a transfer succeeds, so that a poll keeps
    // reporting it. Only the second family's card-type selection is an exchange with the card
    // itself, and its success clears the error.
    if (mode == TKSCARD_MODE_SYNCHRONOUS)
        r.lastError = 0;
    return r.cardConnected ? checkDevice(r) : 0;
}

// Connects when the reader has no card connection; a card that is not ready is a card error.
ERRCODE_T connectIfNeeded(scard_reader& r)
{
    if (r.handle && r.cardConnected)
        return 0;
    ERRCODE_T rc = connectToCard(r);
    return rc > 0 ? TKSCARD_CARD_ERR : rc;
}

// Mode 1: READ BINARY 00 B0 a1 a0 n; the reply is the n bytes and 90 00.
ERRCODE_T standardRead(scard_reader& r, UINT16_T address, UINT8_T count, UINT8_T* buffer)
{
    const BYTE command[5] = {0x00, 0xB0, BYTE(address >> 8), BYTE(address), count};
    BYTE reply[255 + 2];
    DWORD replyLength = DWORD(count) + 2;
    ERRCODE_T rc = transmit(r, SCARD_PCI_RAW, command, sizeof command, reply, &replyLength);
    if (rc != 0)
        return rc;
    if (replyLength != DWORD(count) + 2 || !endsWithSuccessStatus(reply, replyLength))
        return refused(r);
    std::memcpy(buffer, reply, count);
    return 0;
}

// Mode 1: UPDATE BINARY 00 D6 a1 a0 n data; the reply is 90 00.
ERRCODE_T standardWrite(scard_reader& r, UINT16_T address, UINT8_T count, const UINT8_T* buffer)
{
    BYTE command[5 + 255] = {0x00, 0xD6, BYTE(address >> 8), BYTE(address), count};
    std::memcpy(command + 5, buffer, count);
    BYTE reply[2];
    DWORD replyLength = sizeof reply;
    ERRCODE_T rc = transmit(r, SCARD_PCI_RAW, command, 5 + DWORD(count), reply, &replyLength);
    if (rc != 0)
        return rc;
    if (replyLength != 2 || !endsWithSuccessStatus(reply, replyLength))
        return refused(r);
    return 0;
}

void putLittleEndian32(BYTE* p, UINT32_T value)
{
    p[0] = BYTE(value);
    p[1] = BYTE(value >> 8);
    p[2] = BYTE(value >> 16);
    p[3] = BYTE(value >> 24);
}

void synchronousHeader(BYTE* command, BYTE instruction, UINT16_T address, UINT8_T count)
{
    const BYTE start[5] = {0xFF, instruction, 0x0B, 0x00, 0x42};
    std::memcpy(command, start, sizeof start);
    putLittleEndian32(command + 5, address);
    putLittleEndian32(command + 9, count);
}

// Mode 2 read: the reply is exactly the bytes asked for; a single byte comes as two.
ERRCODE_T synchronousRead(scard_reader& r, UINT16_T address, UINT8_T count, UINT8_T* buffer)
{
    BYTE command[kSynchronousHeaderLength];
    synchronousHeader(command, kSynchronousRead, address, count);
    const DWORD expected = count >= 2 ? count : 2;
    BYTE reply[255];
    DWORD replyLength = expected;
    ERRCODE_T rc = transmit(r, SCARD_PCI_T0, command, sizeof command, reply, &replyLength);
    if (rc != 0)
        return rc;
    if (replyLength != expected)
        return refused(r);
    std::memcpy(buffer, reply, count);
    return 0;
}

// Mode 2 write: the data follows the header, then one zero byte; the reply ends with 90 00.
ERRCODE_T synchronousWrite(scard_reader& r, UINT16_T address, UINT8_T count, const UINT8_T* buffer)
{
    BYTE command[kSynchronousHeaderLength + 255 + 1];
    synchronousHeader(command, kSynchronousWrite, address, count);
    std::memcpy(command + kSynchronousHeaderLength, buffer, count);
    command[kSynchronousHeaderLength + count] = 0x00;
    BYTE reply[11];
    DWORD replyLength = sizeof reply;
    ERRCODE_T rc =
        transmit(r, SCARD_PCI_T0, command, DWORD(kSynchronousHeaderLength) + count + 1, reply, &replyLength);
    if (rc != 0)
        return rc;
    if (!endsWithSuccessStatus(reply, replyLength))
        return refused(r);
    return 0;
}

bool startsWithNoCase(const std::string& text, const char* word)
{
    size_t n = std::strlen(word);
    return text.size() >= n && strncasecmp(text.c_str(), word, n) == 0;
}

struct FamilyWord
{
    const char* word;
    UINT8_T mode;
};

const FamilyWord kFamilyWords[] = {
    {"athena", TKSCARD_MODE_STANDARD},
    {"AseIIIeUSB", TKSCARD_MODE_STANDARD},
    {"omnikey", TKSCARD_MODE_SYNCHRONOUS},
    {"cherry", TKSCARD_MODE_SYNCHRONOUS},
};

// Releases the context and every card; shared by tkscard_close and tkscard_init.
ERRCODE_T closeLayer()
{
    ERRCODE_T rc = underRegion([] {
        for (auto& r : tkscard_devices)
            disconnect(*r);
        tkscard_devices.clear();
        tkscard_next_port = 0;
        return ERRCODE_T(0);
    });
    if (rc != 0)
        return rc;
    if (tkscard_context_valid) {
        LONG rv = SCardReleaseContext(tkscard_context);
        tkscard_context = 0;
        tkscard_context_valid = false;
        if (rv != SCARD_S_SUCCESS)
            return TKSCARD_SERVICE_ERR;
    }
    return 0;
}

} // namespace

UINT8_T tkscard_platform_select_mode(const char* name)
{
    if (!name)
        return TKSCARD_MODE_UNSUPPORTED;
    const std::string text(name);
    if (text.size() < 6)
        return TKSCARD_MODE_UNSUPPORTED;
    for (const FamilyWord& f : kFamilyWords)
        if (startsWithNoCase(text, f.word))
            return f.mode;
    // Linux reader names begin with the vendor's name: take the family word found first.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    size_t best = std::string::npos;
    UINT8_T mode = TKSCARD_MODE_UNSUPPORTED;
    for (const FamilyWord& f : kFamilyWords) {
        std::string word(f.word);
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        size_t at = lower.find(word);
        if (at < best) {
            best = at;
            mode = f.mode;
        }
    }
    return mode;
}

ERRCODE_T tkscard_platform_handle_error(long pcscResult)
{
    switch ((unsigned long)pcscResult & 0xFFFFFFFFul) {
    case SCARD_F_INTERNAL_ERROR:
    case SCARD_E_NOT_READY:
    case SCARD_F_UNKNOWN_ERROR:
    case SCARD_E_READER_UNSUPPORTED:
    case SCARD_E_NO_SERVICE:
    case SCARD_E_SERVICE_STOPPED:
        return TKSCARD_SERVICE_ERR;
    case SCARD_E_SHARING_VIOLATION:
    case SCARD_E_READER_UNAVAILABLE:
        return TKSCARD_READER_BUSY_ERR;
    case SCARD_E_NO_SMARTCARD:
    case SCARD_E_UNKNOWN_CARD:
    case SCARD_E_PROTO_MISMATCH:
    case SCARD_E_CARD_UNSUPPORTED:
    case SCARD_W_UNSUPPORTED_CARD:
    case SCARD_W_REMOVED_CARD:
        return TKSCARD_CARD_ERR;
    default:
        return TKSCARD_PCSC_ERR;
    }
}

ERRCODE_T tkscard_init(void)
{
    if (tkscard_initialized && closeLayer() == 0)
        tkscard_initialized = false;
    if (tkscard_context_valid)
        SCardReleaseContext(tkscard_context);
    tkscard_context = 0;
    tkscard_context_valid = false;
    ERRCODE_T rc = underRegion([] {
        tkscard_devices.clear();
        tkscard_next_port = 0;
        return ERRCODE_T(0);
    });
    if (rc != 0)
        return rc;
    rc = ensureContext();
    if (rc != 0)
        return rc;
    tkscard_initialized = true;
    return 0;
}

ERRCODE_T tkscard_close(void)
{
    ERRCODE_T rc = closeLayer();
    if (rc == 0)
        tkscard_initialized = false;
    return rc;
}

ERRCODE_T tkscard_find_readers(UINT32_T* ports, UINT16_T capacity, UINT16_T* count)
{
    if (!tkscard_initialized)
        return TKSCARD_NOT_INITIALIZED_ERR;
    if (!ports || !count)
        return TKSCARD_INVALID_ARGUMENT_ERR;
    *count = 0;
    ERRCODE_T rc = ensureContext();
    if (rc != 0)
        return rc;

    DWORD size = 0;
    LONG rv = SCardListReaders(tkscard_context, nullptr, nullptr, &size);
    if (rv != SCARD_S_SUCCESS || size == 0) {
        if (serviceLost(rv))
            dropContext();
        return TKSCARD_NO_READERS_ERR;
    }
    std::vector<char> list(size);
    rv = SCardListReaders(tkscard_context, nullptr, list.data(), &size);
    if (rv != SCARD_S_SUCCESS) {
        if (serviceLost(rv))
            dropContext();
        return TKSCARD_NO_READERS_ERR;
    }
    list.resize(size);
    list.push_back('\0'); // the list always ends with an empty name, even if cut short

    std::vector<std::string> names;
    for (const char* p = list.data(); *p; p += std::strlen(p) + 1)
        names.emplace_back(p);
    if (names.empty())
        return TKSCARD_NO_READERS_ERR;

    for (const std::string& name : names) {
        scard_reader* r = findReaderByName(name);
        if (!r) {
            rc = underRegion([&] {
                auto record = std::make_unique<scard_reader>();
                record->port = tkscard_next_port++;
                record->name = name;
                r = record.get();
                tkscard_devices.push_back(std::move(record));
                return ERRCODE_T(0);
            });
            if (rc != 0)
                return rc;
        }
        if (!r->handle) {
            r->present = 1;
            r->lastError = connectToCard(*r);
        }
    }

    return underRegion([&] {
        UINT16_T n = 0;
        for (auto& r : tkscard_devices) {
            // A reader that left the system's list no longer takes part.
            if (std::find(names.begin(), names.end(), r->name) == names.end()) {
                disconnect(*r);
                r->present = 0;
            }
            if (r->present && n < capacity)
                ports[n++] = r->port;
        }
        *count = n;
        return ERRCODE_T(0);
    });
}

ERRCODE_T tkscard_get_reader_name(UINT32_T port, char* buffer, UINT32_T* length)
{
    if (!tkscard_initialized)
        return TKSCARD_NOT_INITIALIZED_ERR;
    if (!buffer || !length)
        return TKSCARD_INVALID_ARGUMENT_ERR;
    scard_reader* r = findReaderByPort(port);
    if (!r)
        return TKSCARD_INVALID_PORT_ERR;
    UINT32_T n = UINT32_T(std::min<size_t>(*length, r->name.size()));
    std::memcpy(buffer, r->name.data(), n);
    buffer[n] = '\0';
    *length = n;
    return 0;
}

ERRCODE_T tkscard_get_reader_status(UINT32_T port, UINT8_T* status)
{
    if (!tkscard_initialized)
        return TKSCARD_NOT_INITIALIZED_ERR;
    if (!status)
        return TKSCARD_INVALID_ARGUMENT_ERR;
    scard_reader* r = findReaderByPort(port);
    if (!r)
        return TKSCARD_INVALID_PORT_ERR;
    *status = TKSCARD_STATUS_CARD_READY;

    if (!r->present) {
        connectToCard(*r);
        *status = r->present && r->lastError == 0 ? TKSCARD_STATUS_CARD_READY : TKSCARD_STATUS_ERROR;
    } else if (!r->cardConnected || !r->handle) {
        connectToCard(*r);
        if (r->cardConnected && r->handle)
            *status = r->lastError == 0 ? TKSCARD_STATUS_CARD_READY : TKSCARD_STATUS_ERROR;
        else
            *status = TKSCARD_STATUS_NO_CARD;
    } else if (checkDevice(*r) == 0) {
        *status = r->lastError == 0 ? TKSCARD_STATUS_CARD_READY : TKSCARD_STATUS_ERROR;
    } else {
        *status = TKSCARD_STATUS_NO_CARD;
    }
    return 0;
}

ERRCODE_T tkscard_get_reader_error(UINT32_T port, UINT8_T clear)
{
    if (!tkscard_initialized)
        return TKSCARD_NOT_INITIALIZED_ERR;
    scard_reader* r = findReaderByPort(port);
    if (!r)
        return TKSCARD_INVALID_PORT_ERR;
    ERRCODE_T error = r->lastError;
    if (clear)
        r->lastError = 0;
    return error;
}

namespace {

// Reading and writing share the checks, the connection and the error bookkeeping; only the mode's own
// transfer differs.
template <typename Buffer>
ERRCODE_T transferBytes(UINT32_T port, UINT16_T address, UINT8_T count, Buffer* buffer,
                        ERRCODE_T (*standard)(scard_reader&, UINT16_T, UINT8_T, Buffer*),
                        ERRCODE_T (*synchronous)(scard_reader&, UINT16_T, UINT8_T, Buffer*))
{
    if (!tkscard_initialized)
        return TKSCARD_NOT_INITIALIZED_ERR;
    if (count == 0 || !buffer)
        return TKSCARD_INVALID_ARGUMENT_ERR;
    scard_reader* r = findReaderByPort(port);
    if (!r)
        return TKSCARD_INVALID_PORT_ERR;
    ERRCODE_T rc = connectIfNeeded(*r);
    if (rc == 0) {
        switch (r->mode) {
        case TKSCARD_MODE_STANDARD:
            rc = standard(*r, address, count, buffer);
            break;
        case TKSCARD_MODE_SYNCHRONOUS:
            rc = synchronous(*r, address, count, buffer);
            break;
        default:
            rc = TKSCARD_UNSUPPORTED_READER_ERR;
        }
    }
    r->lastError = rc;
    return rc;
}

} // namespace

ERRCODE_T tkscard_read_bytes(UINT32_T port, UINT16_T address, UINT8_T count, UINT8_T* buffer)
{
    return transferBytes(port, address, count, buffer, standardRead, synchronousRead);
}

ERRCODE_T tkscard_write_bytes(UINT32_T port, UINT16_T address, UINT8_T count, const UINT8_T* buffer)
{
    return transferBytes(port, address, count, buffer, standardWrite, synchronousWrite);
}
