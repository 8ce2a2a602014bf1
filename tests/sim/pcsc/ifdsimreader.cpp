// A pcscd reader driver (IFD handler) that emulates card readers of the two supported
// families, each with a memory card whose bytes live in a file. Tests run the real pcscd
// with this driver, so the PC/SC layer is exercised through the real pcsc-lite stack.
//
// Each reader is one reader.conf entry whose DEVICENAME is the reader's state folder:
//
//   family     "1": standard memory-card APDUs, used after the reader's set-up control
//              command; "2": the family's pseudo-APDUs, used after the card-type selection
//   card       the card's bytes; the card is inserted while this file exists
//   unplugged  while this file exists the reader answers as gone (IFD_NO_SUCH_DEVICE)
//   fault      a one-shot fault taken by the next command:
//                "sw XXXX"  answer only this status word
//                "trailer XXXX"  keep the reply but end it with this status word
//                "short"    drop the last byte of the normal reply
//                "refuse"   the reader fails the exchange (IFD_COMMUNICATION_ERROR)
//                "vanish"   the card is pulled out during the command
//   log        one line per command: "control <code> <bytes>" or "transmit <protocol> <bytes>"
//              (hex, upper case, no blanks inside the bytes)
//
// Card commands of family 1 (ISO 7816-4 on a memory card, reply data + SW1 SW2):
//   00 B0 a1 a0 n            READ BINARY, n = 0 means 256
//   00 D6 a1 a0 n data       UPDATE BINARY
// Card commands of family 2 (little-endian 32-bit address and count):
//   FF E6 0B 00 42 40 02 00 80 00 00     card-type selection, answers 90 00
//   FF E7 0B 00 42 addr count            read: exactly count bytes (2 for a count of 1)
//   FF E8 0B 00 42 addr count data 00    write: answers 90 00
// Errors answer a status word alone: 6B 00 outside the card, 67 00 wrong length, 69 85 not
// set up, 6A 86 wrong selection, 6D 00 unknown instruction, 6E 00 unknown class.

// ifdhandler.h declares the driver interface without C linkage of its own.
extern "C" {
#include <ifdhandler.h>
}
#include <reader.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr DWORD kMaxReaders = 16;
constexpr DWORD kSetUpControlCode = SCARD_CTL_CODE(1);
const unsigned char kAtr[] = {0x3B, 0x04, 0xA2, 0x13, 0x10, 0x91}; // synchronous memory card, T=0
const unsigned char kSetUpCommand[] = {0xF0, 0xA0, 0x00, 0x00};
const unsigned char kSelectCardType[] = {0xFF, 0xE6, 0x0B, 0x00, 0x42, 0x40, 0x02, 0x00, 0x80, 0x00, 0x00};
const unsigned char kFamily2Prefix[] = {0x0B, 0x00, 0x42};

struct Reader
{
    bool open = false;
    std::string folder;
    int family = 0;
    bool powered = false;
    bool setUp = false; // family 1: control command seen; family 2: card type selected
    // A command found the card gone. pcscd then takes the reader as empty at once, but its event
    // thread only learns of it from a presence check; a card put back before that check would go
    // unnoticed and the reader would stay empty for good. Like a reader's card switch, the next
    // presence check reports the removal even when the card is back by then.
    bool removalUnseen = false;
    int wakeFd = -1;
    int watchFd = -1;
};

std::mutex readersMutex;
Reader readers[kMaxReaders];

Reader* readerOf(DWORD lun)
{
    DWORD index = lun >> 16;
    return index < kMaxReaders ? &readers[index] : nullptr;
}

std::string pathOf(const Reader& r, const char* name)
{
    return r.folder + "/" + name;
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string readSmallFile(const std::string& path)
{
    std::string text;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[256];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0)
        text.assign(buffer, size_t(n));
    ::close(fd);
    return text;
}

std::string hex(const unsigned char* data, DWORD length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (DWORD i = 0; i < length; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

void logCommand(const Reader& r, const std::string& line)
{
    int fd = ::open(pathOf(r, "log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    std::string text = line + "\n";
    ssize_t written = ::write(fd, text.data(), text.size());
    (void)written;
    ::close(fd);
}

// Takes the one-shot fault, if any.
std::string takeFault(const Reader& r)
{
    std::string path = pathOf(r, "fault");
    std::string fault = readSmallFile(path);
    if (!fault.empty())
        ::unlink(path.c_str());
    while (!fault.empty() && (fault.back() == '\n' || fault.back() == ' '))
        fault.pop_back();
    return fault;
}

bool cardInserted(const Reader& r)
{
    return exists(pathOf(r, "card"));
}

bool unplugged(const Reader& r)
{
    return exists(pathOf(r, "unplugged"));
}

// Makes the event thread's wait for a change (pollReader) return at once.
void wakePoller(const Reader& r)
{
    uint64_t one = 1;
    ssize_t ignored = ::write(r.wakeFd, &one, sizeof one);
    (void)ignored;
}

// A command found no card: pcscd hears of it as IFD_ICC_NOT_PRESENT.
RESPONSECODE cardGone(Reader& r)
{
    r.powered = false;
    r.setUp = false;
    r.removalUnseen = true;
    return IFD_ICC_NOT_PRESENT;
}

Bytes status(unsigned char sw1, unsigned char sw2)
{
    return Bytes{sw1, sw2};
}

// Reads count card bytes at address; false when the range leaves the card.
bool readCard(const Reader& r, unsigned long address, unsigned long count, Bytes& out)
{
    int fd = ::open(pathOf(r, "card").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && address + count <= (unsigned long)st.st_size;
    if (ok) {
        out.resize(count);
        ok = ::pread(fd, out.data(), count, off_t(address)) == ssize_t(count);
    }
    ::close(fd);
    return ok;
}

bool writeCard(const Reader& r, unsigned long address, const unsigned char* data, unsigned long count)
{
    int fd = ::open(pathOf(r, "card").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && address + count <= (unsigned long)st.st_size;
    if (ok)
        ok = ::pwrite(fd, data, count, off_t(address)) == ssize_t(count);
    ::close(fd);
    return ok;
}

unsigned long littleEndian32(const unsigned char* p)
{
    return (unsigned long)p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 |
           (unsigned long)p[3] << 24;
}

Bytes family1Command(Reader& r, const unsigned char* c, DWORD length)
{
    if (length < 5)
        return status(0x67, 0x00);
    if (c[0] != 0x00)
        return status(0x6E, 0x00);
    if (!r.setUp)
        return status(0x69, 0x85);
    unsigned long address = (unsigned long)c[2] << 8 | c[3];
    if (c[1] == 0xB0) {
        if (length != 5)
            return status(0x67, 0x00);
        unsigned long count = c[4] ? c[4] : 256;
        Bytes reply;
        if (!readCard(r, address, count, reply))
            return status(0x6B, 0x00);
        reply.push_back(0x90);
        reply.push_back(0x00);
        return reply;
    }
    if (c[1] == 0xD6) {
        if (c[4] == 0 || length != 5u + c[4])
            return status(0x67, 0x00);
        if (!writeCard(r, address, c + 5, c[4]))
            return status(0x6B, 0x00);
        return status(0x90, 0x00);
    }
    return status(0x6D, 0x00);
}

Bytes family2Command(Reader& r, const unsigned char* c, DWORD length)
{
    if (length < 5)
        return status(0x67, 0x00);
    if (c[0] != 0xFF)
        return status(0x6E, 0x00);
    if (std::memcmp(c + 2, kFamily2Prefix, sizeof kFamily2Prefix) != 0)
        return status(0x6A, 0x86);
    if (c[1] == 0xE6) {
        if (length != sizeof kSelectCardType || std::memcmp(c, kSelectCardType, length) != 0)
            return status(0x6A, 0x86);
        r.setUp = true;
        return status(0x90, 0x00);
    }
    if (c[1] != 0xE7 && c[1] != 0xE8)
        return status(0x6D, 0x00);
    if (length < 13)
        return status(0x67, 0x00);
    if (!r.setUp)
        return status(0x69, 0x85);
    unsigned long address = littleEndian32(c + 5);
    unsigned long count = littleEndian32(c + 9);
    if (count == 0 || count > 0x10000)
        return status(0x67, 0x00);
    if (c[1] == 0xE7) {
        if (length != 13)
            return status(0x67, 0x00);
        Bytes reply;
        if (!readCard(r, address, count, reply))
            return status(0x6B, 0x00);
        if (count == 1) {
            // The reader never answers fewer than two bytes; the second is the next card
            // byte, or zero at the card's end.
            Bytes next;
            reply.push_back(readCard(r, address + 1, 1, next) ? next[0] : 0x00);
        }
        return reply;
    }
    if (length != 14 + count || c[length - 1] != 0x00)
        return status(0x67, 0x00);
    if (!writeCard(r, address, c + 13, count))
        return status(0x6B, 0x00);
    return status(0x90, 0x00);
}

// Applies a one-shot fault to a reply; returns a response code other than IFD_SUCCESS when
// the fault fails the exchange itself.
RESPONSECODE applyFault(Reader& r, const std::string& fault, Bytes& reply)
{
    if (fault == "refuse")
        return IFD_COMMUNICATION_ERROR;
    if (fault == "vanish") {
        ::unlink(pathOf(r, "card").c_str());
        return cardGone(r);
    }
    if (fault == "short" && !reply.empty())
        reply.pop_back();
    unsigned int sw = 0;
    if (std::sscanf(fault.c_str(), "sw %4x", &sw) == 1)
        reply = status((unsigned char)(sw >> 8), (unsigned char)sw);
    if (std::sscanf(fault.c_str(), "trailer %4x", &sw) == 1 && reply.size() >= 2) {
        reply[reply.size() - 2] = (unsigned char)(sw >> 8);
        reply[reply.size() - 1] = (unsigned char)sw;
    }
    return IFD_SUCCESS;
}

RESPONSECODE pollReader(DWORD lun, int timeout)
{
    int watchFd, wakeFd;
    {
        std::lock_guard<std::mutex> lock(readersMutex);
        Reader* r = readerOf(lun);
        if (!r || !r->open)
            return IFD_COMMUNICATION_ERROR;
        watchFd = r->watchFd;
        wakeFd = r->wakeFd;
    }
    struct pollfd fds[2] = {{watchFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int n = ::poll(fds, 2, timeout);
    if (n > 0 && (fds[0].revents & POLLIN)) {
        char events[4096];
        ssize_t ignored = ::read(watchFd, events, sizeof events);
        (void)ignored;
    }
    // A wake-up is taken once: left set, every later wait would return at once and the event
    // thread would spin.
    if (n > 0 && (fds[1].revents & POLLIN)) {
        uint64_t count = 0;
        ssize_t ignored = ::read(wakeFd, &count, sizeof count);
        (void)ignored;
    }
    return IFD_SUCCESS;
}

RESPONSECODE stopPolling(DWORD lun)
{
    std::lock_guard<std::mutex> lock(readersMutex);
    Reader* r = readerOf(lun);
    if (r && r->open)
        wakePoller(*r);
    return IFD_SUCCESS;
}

} // namespace

extern "C" {

RESPONSECODE IFDHCreateChannelByName(DWORD Lun, LPSTR DeviceName)
{
    std::lock_guard<std::mutex> lock(readersMutex);
    Reader* r = readerOf(Lun);
    if (!r || !DeviceName)
        return IFD_COMMUNICATION_ERROR;
    *r = Reader();
    r->folder = DeviceName;
    std::string family = readSmallFile(pathOf(*r, "family"));
    r->family = family.empty() ? 0 : family[0] - '0';
    if (r->family != 1 && r->family != 2)
        return IFD_COMMUNICATION_ERROR;
    r->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    r->watchFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (r->wakeFd < 0 || r->watchFd < 0 ||
        ::inotify_add_watch(r->watchFd, r->folder.c_str(),
                            IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM) < 0) {
        if (r->wakeFd >= 0)
            ::close(r->wakeFd);
        if (r->watchFd >= 0)
            ::close(r->watchFd);
        *r = Reader();
        return IFD_COMMUNICATION_ERROR;
    }
    r->open = true;
    return IFD_SUCCESS;
}

RESPONSECODE IFDHCreateChannel(DWORD, DWORD)
{
    return IFD_COMMUNICATION_ERROR; // every reader names its state folder
}

RESPONSECODE IFDHCloseChannel(DWORD Lun)
{
    std::lock_guard<std::mutex> lock(readersMutex);
    Reader* r = readerOf(Lun);
    if (!r || !r->open)
        return IFD_COMMUNICATION_ERROR;
    ::close(r->wakeFd);
    ::close(r->watchFd);
    *r = Reader();
    return IFD_SUCCESS;
}

RESPONSECODE IFDHGetCapabilities(DWORD Lun, DWORD Tag, PDWORD Length, PUCHAR Value)
{
    std::lock_guard<std::mutex> lock(readersMutex);
    Reader* r = readerOf(Lun);
    if (!r || !r->open || !Length || !Value)
        return IFD_COMMUNICATION_ERROR;
    auto put = [&](const void* data, DWORD size) {
        if (*Length < size)
            return IFD_ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(Value, data, size);
        *Length = size;
        return IFD_SUCCESS;
    };
    switch (Tag) {
    case TAG_IFD_ATR:
        if (!r->powered) {
            *Length = 0;
            return IFD_SUCCESS;
        }
        return put(kAtr, sizeof kAtr);
    case TAG_IFD_SIMULTANEOUS_ACCESS: {
        unsigned char n = kMaxReaders;
        return put(&n, 1);
    }
    case TAG_IFD_THREAD_SAFE: {
        unsigned char yes = 1;
        return put(&yes, 1);
    }
    case TAG_IFD_SLOTS_NUMBER: {
        unsigned char one = 1;
        return put(&one, 1);
    }
    case TAG_IFD_SLOT_THREAD_SAFE: {
        unsigned char no = 0;
        return put(&no, 1);
    }
    case TAG_IFD_POLLING_THREAD_WITH_TIMEOUT: {
        RESPONSECODE (*fn)(DWORD, int) = pollReader;
        return put(&fn, sizeof fn);
    }
    case TAG_IFD_STOP_POLLING_THREAD: {
        RESPONSECODE (*fn)(DWORD) = stopPolling;
        return put(&fn, sizeof fn);
    }
    default:
        return IFD_ERROR_TAG;
    }
}

RESPONSECODE IFDHSetCapabilities(DWORD, DWORD, DWORD, PUCHAR)
{
    return IFD_NOT_SUPPORTED;
}

RESPONSECODE IFDHSetProtocolParameters(DWORD Lun, DWORD Protocol, UCHAR, UCHAR, UCHAR, UCHAR)
{
    std::lock_guard<std::mutex> lock(readersMutex);
    Reader* r = readerOf(Lun);
    if (!r || !r->open)
        return IFD_COMMUNICATION_ERROR;
    return Protocol == SCARD_PROTOCOL_T0 ? IFD_SUCCESS : IFD_PROTOCOL_NOT_SUPPORTED;
}

RESPONSECODE IFDHPowerICC(DWORD Lun, DWORD Action, PUCHAR Atr, PDWORD AtrLength)
{
    std::lock_guard<std::mutex> lock(readersMutex);
    Reader* r = readerOf(Lun);
    if (AtrLength)
        *AtrLength = 0;
    if (!r || !r->open)
        return IFD_COMMUNICATION_ERROR;
    if (unplugged(*r))
        return IFD_NO_SUCH_DEVICE;
    r->setUp = false;
    if (Action == IFD_POWER_DOWN) {
        r->powered = false;
        return IFD_SUCCESS;
    }
    if (Action != IFD_POWER_UP && Action != IFD_RESET)
        return IFD_NOT_SUPPORTED;
    if (!cardInserted(*r)) {
        r->powered = false;
        return IFD_ERROR_POWER_ACTION;
    }
    r->powered = true;
    if (Atr && AtrLength) {
        std::memcpy(Atr, kAtr, sizeof kAtr);
        *AtrLength = sizeof kAtr;
    }
    return IFD_SUCCESS;
}

RESPONSECODE IFDHTransmitToICC(DWORD Lun, SCARD_IO_HEADER SendPci, PUCHAR TxBuffer, DWORD TxLength,
                               PUCHAR RxBuffer, PDWORD RxLength, PSCARD_IO_HEADER RecvPci)
{
    std::lock_guard<std::mutex> lock(readersMutex);
    Reader* r = readerOf(Lun);
    DWORD capacity = RxLength ? *RxLength : 0;
    if (RxLength)
        *RxLength = 0;
    if (!r || !r->open || !TxBuffer || !RxBuffer || !RxLength)
        return IFD_COMMUNICATION_ERROR;
    logCommand(*r, "transmit " + std::to_string(SendPci.Protocol) + " " + hex(TxBuffer, TxLength));
    if (unplugged(*r))
        return IFD_NO_SUCH_DEVICE;
    if (!cardInserted(*r))
        return cardGone(*r);
    Bytes reply =
        r->family == 1 ? family1Command(*r, TxBuffer, TxLength) : family2Command(*r, TxBuffer, TxLength);
    RESPONSECODE rc = applyFault(*r, takeFault(*r), reply);
    if (rc != IFD_SUCCESS)
        return rc;
    if (reply.size() > capacity)
        return IFD_ERROR_INSUFFICIENT_BUFFER;
    std::memcpy(RxBuffer, reply.data(), reply.size());
    *RxLength = DWORD(reply.size());
    if (RecvPci)
        RecvPci->Protocol = SendPci.Protocol;
    return IFD_SUCCESS;
}

RESPONSECODE IFDHControl(DWORD Lun, DWORD dwControlCode, PUCHAR TxBuffer, DWORD TxLength, PUCHAR RxBuffer,
                         DWORD RxLength, LPDWORD pdwBytesReturned)
{
    std::lock_guard<std::mutex> lock(readersMutex);
    Reader* r = readerOf(Lun);
    if (pdwBytesReturned)
        *pdwBytesReturned = 0;
    if (!r || !r->open || !pdwBytesReturned)
        return IFD_COMMUNICATION_ERROR;
    char code[16];
    std::snprintf(code, sizeof code, "%08lX", (unsigned long)dwControlCode);
    logCommand(*r,
               std::string("control ") + code + " " + (TxBuffer ? hex(TxBuffer, TxLength) : std::string()));
    if (unplugged(*r))
        return IFD_NO_SUCH_DEVICE;
    // Only family 1 has a set-up command; it answers 90 00.
    if (r->family != 1 || dwControlCode != kSetUpControlCode || !TxBuffer ||
        TxLength != sizeof kSetUpCommand || std::memcmp(TxBuffer, kSetUpCommand, TxLength) != 0)
        return IFD_NOT_SUPPORTED;
    Bytes reply = status(0x90, 0x00);
    RESPONSECODE rc = applyFault(*r, takeFault(*r), reply);
    if (rc != IFD_SUCCESS)
        return rc;
    if (reply.size() > RxLength || (RxLength && !RxBuffer))
        return IFD_ERROR_INSUFFICIENT_BUFFER;
    r->setUp = true;
    std::memcpy(RxBuffer, reply.data(), reply.size());
    *pdwBytesReturned = DWORD(reply.size());
    return IFD_SUCCESS;
}

RESPONSECODE IFDHICCPresence(DWORD Lun)
{
    std::lock_guard<std::mutex> lock(readersMutex);
    Reader* r = readerOf(Lun);
    if (!r || !r->open)
        return IFD_COMMUNICATION_ERROR;
    if (unplugged(*r))
        return IFD_NO_SUCH_DEVICE;
    if (r->removalUnseen) {
        r->removalUnseen = false;
        r->powered = false;
        r->setUp = false;
        // Looked at again at once, so that a card already back is seen coming in.
        wakePoller(*r);
        return IFD_ICC_NOT_PRESENT;
    }
    if (cardInserted(*r))
        return IFD_ICC_PRESENT;
    r->powered = false;
    r->setUp = false;
    return IFD_ICC_NOT_PRESENT;
}

} // extern "C"
