/*
 * Simulates a monitor on the HID link: handleOutput takes an output report, counts the exchange,
 * draws the next injected fault, then passes the payload to the CSAFE parser or to the binary
 * handler, which offers it to the memory model first. Replies go back in the smallest input report
 * that holds them, or are delayed, repeated, cut, corrupted or dropped as the fault says. One
 * mutex guards all state: the public methods take it, while csafe, binary, takeFault and toReports
 * run under the lock already held by handleOutput. Mode flags set by restart, setLoaderMode and
 * the configuration decide the product id, the version string and the feature-report answers.
 */
#include "simmonitor.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

// Appends the low 16 bits of x, high byte first.
void put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

void put32(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x >> 24));
    v.push_back(uint8_t(x >> 16));
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

// Reads n bytes as a big-endian number.
uint32_t be(const uint8_t* p, int n)
{
    uint32_t x = 0;
    for (int i = 0; i < n; ++i)
        x = (x << 8) | p[i];
    return x;
}

// The public XTEA block function, written here apart from the library's.
void xtea(uint32_t v[2], const uint32_t k[4])
{
    // Thirty-two rounds with the sum stepping by delta; the first half uses key word sum & 3 and
    // the second key word (sum >> 11) & 3.
    uint32_t v0 = v[0], v1 = v[1], sum = 0;
    const uint32_t delta = 0x9E3779B9;
    for (int i = 0; i < 32; ++i) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + k[sum & 3]);
        sum += delta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + k[(sum >> 11) & 3]);
    }
    v[0] = v0;
    v[1] = v1;
}

// Status 0 followed by the code as 16 bits, high byte first.
std::vector<uint8_t> binaryError(int16_t code)
{
    return {0, uint8_t(uint16_t(code) >> 8), uint8_t(code)};
}

// Commands whose requests carry fields (and so a length byte).
bool hasRequestFields(uint8_t id)
{
    // Each of these ids is followed by a field length byte and that many field bytes; every other
    // id stands alone.
    switch (id) {
    case 0x68:
    case 0x69:
    case 0x13:
    case 0x22:
    case 0x23:
    case 0x1A:
    case 0x34:
        return true;
    default:
        return false;
    }
}

} // namespace

Config Config::forGeneration(Generation generation, const uint32_t key[4], const std::string& serial)
{
    Config c;
    c.generation = generation;
    c.serial = serial;
    std::copy(key, key + 4, c.key);
    // Kelm4 keeps every default of Config; the other two generations get their own ids, version
    // strings and flash size, and Kelm5 also gets four output and four input report sizes.
    switch (generation) {
    case Generation::Kelm3:
        c.product = "Velmarix Kelm3 Monitor";
        c.productId = 0x0001;
        c.loaderProductId = 0x0101;
        c.fwVersion = "KELM3-000022-062";
        c.loaderVersion = "KELM3-LDR-004";
        c.flashSize = 0x100000;
        break;
    case Generation::Kelm4:
        break;
    case Generation::Kelm5:
        c.product = "Velmarix Kelm5 Monitor";
        c.productId = 0x0003;
        c.loaderProductId = 0x0103;
        c.fwVersion = "KELM5-000445-210";
        c.loaderVersion = "KELM5-LDR-020";
        c.outputSizes = {20, 62, 120, 500};
        c.inputSizes = {20, 62, 120, 500};
        c.flashSize = 0x400000;
        break;
    }
    return c;
}

Monitor::Monitor(const Config& config)
    : m_config(config), m_card(32768, 0),
      m_memory(config.generation == Generation::Kelm5 ? MemoryModel::Layout::Newest
                                                      : MemoryModel::Layout::Older,
               config.spiFlashSize, config.memoryWordsMsbFirst)
{
    // Fills the card with a pattern that varies with each 256-byte page: byte i is the low 8 bits
    // of i*7 + i/256, so byte 0x100 holds 0x01.
    for (size_t i = 0; i < m_card.size(); ++i)
        m_card[i] = uint8_t(i * 7 + (i >> 8));
}

bool Monitor::loaderMode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loader;
}

uint16_t Monitor::currentProductId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A loader-update product id is used only when the configuration gives a nonzero one;
    // otherwise the loader-update application reports the loader's id.
    if (m_loaderUpdate && m_config.loaderUpdateProductId)
        return m_config.loaderUpdateProductId;
    return m_loader ? m_config.loaderProductId : m_config.productId;
}

std::vector<uint8_t> Monitor::reportDescriptor() const
{
    std::vector<uint8_t> d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                              0x75, 0x08, 0x15, 0x00, 0x26, 0xFF, 0x00};
    uint8_t id = 1;
    // Each report gets the next id from 1 up, so output reports come first, then input reports,
    // then the optional feature report; toReports relies on this numbering.
    auto add = [&](uint16_t size, uint8_t main) {
        d.insert(d.end(), {0x85, id++, 0x09, 0x01, 0x96, uint8_t(size), uint8_t(size >> 8), main, 0x02});
    };
    for (uint16_t s : m_config.outputSizes)
        add(s, 0x91);
    for (uint16_t s : m_config.inputSizes)
        add(s, 0x81);
    if (m_config.featureSize)
        add(m_config.featureSize, 0xB1);
    d.push_back(0xC0);
    return d;
}

std::vector<uint8_t> Monitor::stringDescriptor(uint8_t index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string text;
    // Index 4 gives the version of whatever runs now; index 6 always gives the loader's.
    switch (index) {
    case 3:
        text = m_config.serial;
        break;
    case 4:
        text = m_loaderUpdate ? m_config.loaderUpdateVersion
                              : (m_loader ? m_config.loaderVersion : m_config.fwVersion);
        break;
    case 5:
        if (!m_config.hasHwVersion)
            return {};
        text = m_config.hwVersion;
        break;
    case 6:
        text = m_config.loaderVersion;
        break;
    default:
        return {};
    }
    // A USB string descriptor: total length, type 3, then each character as two bytes, the low
    // byte being the character and the high byte zero.
    std::vector<uint8_t> d = {uint8_t(2 + 2 * text.size()), 3};
    for (char c : text) {
        d.push_back(uint8_t(c));
        d.push_back(0);
    }
    return d;
}

void Monitor::injectFault(Fault fault, int skip, int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The fault lets skip exchanges pass, then applies to the next count exchanges; (Unplug, 2, 1)
    // lets two exchanges through and unplugs on the third.
    m_faults.push_back({fault, skip, count});
}

Fault Monitor::takeFault()
{
    Fault result = Fault::None;
    // Every entry still skipping is counted down on this exchange; the first entry with nothing
    // left to skip gives the fault, uses one of its count and leaves the list when that reaches
    // zero, and entries after it are not looked at.
    for (auto it = m_faults.begin(); it != m_faults.end();) {
        if (it->skip > 0) {
            --it->skip;
            ++it;
            continue;
        }
        if (result == Fault::None)
            result = it->fault;
        if (--it->count <= 0)
            it = m_faults.erase(it);
        else
            ++it;
        break;
    }
    return result;
}

std::vector<std::vector<uint8_t>> Monitor::toReports(const std::vector<uint8_t>& reply) const
{
    // The smallest input report that holds the reply (the largest when none does).
    const uint8_t firstInput = uint8_t(1 + m_config.outputSizes.size());
    size_t best = 0;
    // With input sizes {20, 62, 120, 500} a 30-byte reply picks 62 (id 6, 63 bytes with the id); a
    // 600-byte reply picks 500 and is cut to it.
    for (size_t i = 1; i < m_config.inputSizes.size(); ++i) {
        const bool fits = m_config.inputSizes[i] >= reply.size();
        const bool bestFits = m_config.inputSizes[best] >= reply.size();
        if ((fits && (!bestFits || m_config.inputSizes[i] < m_config.inputSizes[best])) ||
            (!fits && !bestFits && m_config.inputSizes[i] > m_config.inputSizes[best]))
            best = i;
    }
    std::vector<uint8_t> report(size_t(m_config.inputSizes[best]) + 1, 0);
    report[0] = uint8_t(firstInput + best);
    // The reply is zero-padded to the report's size, or truncated when even the largest is too
    // small.
    std::copy_n(reply.begin(), std::min(reply.size(), report.size() - 1), report.begin() + 1);
    return {report};
}

std::vector<std::vector<uint8_t>> Monitor::handleOutput(const uint8_t* data, size_t length, bool* unplug)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    *unplug = false;
    // The first byte is the report id; at least one payload byte must follow it.
    if (length < 2)
        return {};
    ++m_exchanges;
    const Fault fault = takeFault();
    const uint8_t* payload = data + 1;
    const size_t n = length - 1;
    std::vector<uint8_t> reply;
    // Both CSAFE start flags route to the CSAFE parser; anything else is a binary request.
    if (payload[0] == 0xF0 || payload[0] == 0xF1)
        reply = csafe(payload, n, fault);
    else
        reply = binary(payload, n, fault);
    // The request has already been handled and logged when the unplug takes effect, so memory
    // changes stay.
    if (fault == Fault::Unplug) {
        *unplug = true;
        return {};
    }
    // Records the payload size on the entry csafe or binary just logged.
    if (!m_log.empty())
        m_log.back().reportSize = n;
    if (fault == Fault::NoReply || reply.empty())
        return {};
    if (fault == Fault::LateReply) {
        // The reply is held back for takeLateReplies instead of being sent now.
        m_late = toReports(reply);
        return {};
    }
    std::vector<std::vector<uint8_t>> reports;
    if (fault == Fault::StaleReply)
        reports = m_lastReports;
    auto fresh = toReports(reply);
    if (fault == Fault::ShortBinaryReply)
        fresh[0].resize(1 + reply.size()); // answered in a report shorter than asked for
    reports.insert(reports.end(), fresh.begin(), fresh.end());
    // Only the fresh reports are kept as the last ones, so repeated stale faults never pile up.
    m_lastReports = fresh;
    return reports;
}

int Monitor::handleFeature(const uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (length < 3)
        return 0;
    m_log.push_back({LogEntry::Feature, std::vector<uint8_t>(data + 1, data + length)});
    // The feature value is the two bytes after the report id, high byte first; anything shorter
    // than three bytes is ignored without logging.
    const uint16_t value = uint16_t((data[1] << 8) | data[2]);
    // The newest generation's loader restarts on a loader start too: it then programs itself
    // when its update-information structure asks for it.
    if (value == 1 || value == 4)
        return (m_loader && !m_loaderUpdate && m_config.generation != Generation::Kelm5) ? 0 : 1;
    // Answers 2 in the loader or the loader-update application, and 0 in the application.
    if (value == 2)
        return (m_loader || m_loaderUpdate) ? 2 : 0;
    return 0;
}

void Monitor::setLoaderMode(bool loader)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loader = loader;
    // Leaving loader mode through here also clears loader-update mode.
    m_loaderUpdate = false;
}

std::vector<uint8_t> Monitor::csafe(const uint8_t* frame, size_t length, Fault fault)
{
    // Deframe: start flag, optional addresses, stuffed contents and checksum, stop flag.
    size_t stop = 0;
    // A frame without the stop flag is ignored.
    while (stop < length && frame[stop] != 0xF2)
        ++stop;
    if (stop == length)
        return {};
    const bool extended = frame[0] == 0xF0;
    // An extended frame carries two address bytes after its start flag, which the contents skip.
    const size_t start = extended ? 3 : 1;
    if (stop < start + 1)
        return {};
    std::vector<uint8_t> body;
    for (size_t i = start; i < stop; ++i) {
        if (frame[i] == 0xF3) {
            // An escape needs a following byte of 0 to 3, which stands for 0xF0 to 0xF3; any other
            // value drops the whole frame.
            if (i + 1 >= stop || frame[i + 1] > 3)
                return {};
            body.push_back(uint8_t(0xF0 + frame[++i]));
        } else {
            body.push_back(frame[i]);
        }
    }
    uint8_t x = 0;
    for (uint8_t b : body)
        x ^= b;
    // Because the checksum is the XOR of the contents, XORing it in as well gives zero for an
    // intact frame.
    if (x != 0 || body.size() < 2) // contents XOR checksum is zero for a sound frame
        return {};
    body.pop_back();
    // The logged body has its checksum removed; for an extended frame the first address byte is
    // logged too.
    m_log.push_back({LogEntry::Csafe, body, extended ? frame[1] : uint8_t(0), extended});

    std::vector<uint8_t> contents = {0x01};
    const uint8_t wrapper = body[0];
    if (wrapper == 0x75) {
        // Wrapper 0x75 is answered with 0x75, length 1 and its first data byte, and it clears the
        // card to zeros and resets the language.
        contents.insert(contents.end(), {0x75, 0x01, body.size() > 2 ? body[2] : uint8_t(0)});
        m_card.assign(m_card.size(), 0);
        m_language = 0;
    } else {
        contents.push_back(wrapper);
        contents.push_back(0);
        // body[1] is the wrapper's data length, and parsing stops there or at the end of the body,
        // whichever comes first.
        const size_t end = std::min<size_t>(body.size(), size_t(2) + (body.size() > 1 ? body[1] : 0));
        size_t pos = 2;
        while (pos < end) {
            const uint8_t id = body[pos++];
            const uint8_t* f = nullptr;
            size_t fl = 0;
            if (hasRequestFields(id)) {
                // A field-carrying command whose length byte or fields run past the wrapper drops
                // the whole reply.
                if (pos >= end)
                    return {};
                fl = body[pos++];
                if (pos + fl > end)
                    return {};
                f = body.data() + pos;
                pos += fl;
            }
            std::vector<uint8_t> r;
            bool known = true;
            switch (id) {
            case 0x80: {
                std::string t = m_config.fwVersion;
                // The version text is padded with spaces or cut to 16 characters, then given a
                // terminating zero.
                t.resize(16, ' ');
                r.assign(t.begin(), t.end());
                r.push_back(0);
                break;
            }
            case 0x82:
                put32(r, m_config.hardwareAddress);
                break;
            case 0x9A:
                // Without a product configuration the command counts as unknown, which drops the
                // whole reply.
                if (!m_config.hasProductConfig) {
                    known = false;
                    break;
                }
                put16(r, m_config.productConfig[0]);
                put16(r, m_config.productConfig[1]);
                r.push_back(uint8_t(m_config.productConfig[2]));
                r.push_back(uint8_t(m_config.productConfig[3]));
                put16(r, m_config.productConfig[4]);
                put16(r, m_config.productConfig[5]);
                break;
            case 0x90:
                r.push_back(m_cardPresent ? m_cardState : 0);
                break;
            case 0x91:
                r.push_back(m_cardPresent ? 0x10 : 0);
                break;
            case 0x8C:
                r.push_back(m_language);
                break;
            case 0xEF:
                put16(r, m_updateStatus);
                put16(r, m_updateInfo);
                break;
            case 0xF5:
                put32(r, m_updateStatus);
                put16(r, m_updateInfo);
                break;
            case 0x68:
            case 0x69: {
                const bool cardRead = id == 0x69;
                if (fl < (cardRead ? 5u : 6u))
                    return {};
                // A memory read's fields are the kind byte, a 32-bit address and a count; a card
                // read has no kind byte; either count is capped at 64.
                const uint32_t address = cardRead ? be(f, 4) : be(f + 1, 4);
                uint32_t count = cardRead ? f[4] : f[5];
                count = std::min<uint32_t>(count, 64);
                uint32_t reported = count;
                // A card read with no card or past the card's end reports 0 bytes and sends no
                // data.
                if (cardRead && (!m_cardPresent || address + count > m_card.size()))
                    reported = 0;
                if (fault == Fault::ZeroCount)
                    reported = 0;
                if (fault == Fault::ShortCount)
                    reported = count / 2;
                r.push_back(uint8_t(reported));
                // The data block is always 64 bytes, zero beyond the reported count, whatever was
                // asked for.
                std::vector<uint8_t> block(64, 0);
                if (cardRead)
                    std::copy_n(m_card.begin() + address, reported, block.begin());
                else
                    std::copy_n(m_memory.csafeRead(f[0], address, reported).begin(), reported, block.begin());
                r.insert(r.end(), block.begin(), block.end());
                break;
            }
            case 0x34: {
                if (fl < 5)
                    return {};
                const uint32_t address = be(f, 4);
                const uint32_t count = std::min<uint32_t>(f[4], 64);
                // A card write needs the whole 64-byte block in its fields even when its count is
                // smaller; only count bytes are copied.
                bool ok = m_cardPresent && address + count <= m_card.size() && fl >= 5 + 64 &&
                          fault != Fault::RefuseWrite;
                if (ok)
                    std::copy_n(f + 5, count, m_card.begin() + address);
                r.push_back(ok ? 1 : 0);
                break;
            }
            case 0x1A: {
                if (fl < 12)
                    return {};
                // Both halves of the block are the 32-bit value sent first; encrypted with the
                // configured key they must match the next eight bytes, and the value must equal
                // the hardware address.
                uint32_t block[2] = {be(f, 4), be(f, 4)};
                xtea(block, m_config.key);
                m_authenticated = block[0] == be(f + 4, 4) && block[1] == be(f + 8, 4) &&
                                  be(f, 4) == m_config.hardwareAddress;
                r.push_back(m_authenticated ? 1 : 0);
                break;
            }
            case 0x13:
                // The screen and language commands store what they are given and answer with
                // nothing.
                if (fl >= 2) {
                    m_screenType = f[0];
                    m_screenValue = f[1];
                }
                break;
            case 0x23:
                if (fl >= 1)
                    m_language = f[0];
                break;
            case 0x22:
            case 0xE1:
                break;
            default:
                known = false;
            }
            if (!known)
                return {};
            // Commands with an empty answer are echoed by id alone, without a length byte.
            contents.push_back(fault == Fault::WrongCommandId ? uint8_t(id ^ 0x01) : id);
            if (!r.empty()) {
                contents.push_back(uint8_t(r.size()));
                contents.insert(contents.end(), r.begin(), r.end());
            }
        }
        // contents is 0x01, the wrapper id and its length, then the answers, so the length is
        // everything after the first three bytes.
        contents[2] = uint8_t(contents.size() - 3);
    }

    // Frame the reply.
    std::vector<uint8_t> out;
    if (extended) {
        // The request's second address byte becomes the reply's first address; the second is 0xFD,
        // or 0xFE with the WrongSource fault.
        out = {0xF0, frame[2], uint8_t(fault == Fault::WrongSource ? 0xFE : 0xFD)};
    } else {
        out = {0xF1};
    }
    uint8_t checksum = 0;
    for (uint8_t b : contents)
        checksum ^= b;
    if (fault == Fault::BadChecksum)
        checksum ^= 0x5A;
    auto stuffed = [&](uint8_t b) {
        // Bytes 0xF0 to 0xF3 are sent as 0xF3 followed by their offset from 0xF0, the inverse of
        // the deframing above.
        if (b >= 0xF0 && b <= 0xF3) {
            out.push_back(0xF3);
            out.push_back(uint8_t(b - 0xF0));
        } else {
            out.push_back(b);
        }
    };
    for (uint8_t b : contents)
        stuffed(b);
    stuffed(checksum);
    if (fault == Fault::BadStuffing) {
        // Inserts an escape with offset 4 just before the last byte, which a deframer that accepts
        // only offsets 0 to 3 must reject.
        out.insert(out.end() - 1, {0xF3, 0x04});
    }
    if (fault != Fault::NoStopByte)
        out.push_back(0xF2);
    else
        out.resize(std::max<size_t>(out.size(), 125), 0x00);
    return out;
}

std::vector<uint8_t> Monitor::binary(const uint8_t* q, size_t n, Fault fault)
{
    m_log.push_back({LogEntry::Binary, std::vector<uint8_t>(q, q + n)});
    const uint8_t op = q[0];
    std::vector<uint8_t> r = {1};
    if (m_memory.binary(q, n, r)) {
        const bool read = op == 0x1F || op == 0x23 || op == 0x2A;
        // Only successful reads are cut, keeping the status byte and half the data bytes.
        if (read && fault == Fault::ShortBinaryReply && r.size() > 1 && r[0] == 1)
            r.resize(1 + (r.size() - 1) / 2);
        return r;
    }
    // Resets the reply because the memory model may have written into it before declining.
    r = {1};
    switch (op) {
    case 0x0C:
        r = {0x01, 0x02, 0x03, 0x04};
        break;
    case 0x0D: {
        if (n < 7)
            return binaryError(-10134);
        const uint16_t sub = uint16_t(be(q + 1, 2));
        uint32_t value = 0;
        switch (sub) {
        case 19:
            // The specials answered here: 19 tells whether this is the newest generation, 84 gives
            // the flash size, and 80 and 81 give the image buffer's address and size, which match
            // the buffer the loader code copies from.
            value = m_config.generation == Generation::Kelm5 ? 1 : 0;
            break;
        case 84:
            value = m_config.flashSize;
            break;
        case 80:
            value = 0x20000000;
            break;
        case 81:
            value = 0x10000;
            break;
        default:
            return binaryError(-10133);
        }
        put32(r, value);
        break;
    }
    // Both requests report the update status and information; 0x2D sends the status in 16 bits and
    // 0x2E in 32 bits.
    case 0x2D:
        put16(r, m_updateStatus);
        put16(r, m_updateInfo);
        break;
    case 0x2E:
        put32(r, m_updateStatus);
        put16(r, m_updateInfo);
        break;
    default:
        return binaryError(-10133);
    }
    return r;
}

std::vector<std::vector<uint8_t>> Monitor::takeLateReplies()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::vector<uint8_t>> out;
    // Swapping empties the stored late replies, so each one is delivered once.
    out.swap(m_late);
    return out;
}

std::vector<uint8_t> Monitor::card() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_card;
}

void Monitor::setCard(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_card = bytes;
    // The card stays at 32768 bytes, zero-padded or truncated, which the card-read bounds checks
    // depend on.
    m_card.resize(32768, 0);
}

void Monitor::setCardPresent(bool present)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cardPresent = present;
}

uint8_t Monitor::language() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_language;
}

std::vector<LogEntry> Monitor::log() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

void Monitor::clearLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.clear();
    // Clearing the log also resets the exchange count.
    m_exchanges = 0;
}

int Monitor::exchanges() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_exchanges;
}

uint8_t Monitor::screenType() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_screenType;
}

uint8_t Monitor::screenValue() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_screenValue;
}

bool Monitor::authenticated() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_authenticated;
}

void Monitor::setUpdateStatus(uint32_t status, uint16_t info)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_updateStatus = status;
    m_updateInfo = info;
}

std::vector<uint8_t> Monitor::memory(uint32_t address, uint32_t length) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reads the RAM store only; flash and SPI flash are reached through withMemory.
    return m_memory.ram(address, length);
}

void Monitor::setMemory(uint32_t address, const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_memory.setRam(address, bytes);
}

std::vector<uint8_t> Monitor::eeprom() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_memory.eeprom();
}

void Monitor::withMemory(const std::function<void(MemoryModel&)>& use)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The callback runs with the monitor's lock held, so it must not call back into locking
    // Monitor methods.
    use(m_memory);
}

} // namespace sim
