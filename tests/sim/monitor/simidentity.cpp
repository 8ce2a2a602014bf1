// The identities of simulated monitors by device type code, their modes and serial
// numbers, and the card slot's state (kept apart from the protocol core in simmonitor.cpp).

#include "simmonitor.h"

#include <cstdio>

namespace sim {

namespace {

// Joins the prefix and a zero-padded six-digit number with a dash, e.g. part("6400", 270) gives
// "6400-000270". snprintf cuts off text longer than the 16-byte buffer instead of writing past it.
std::string part(const char* prefix, int sequence)
{
    char text[16];
    std::snprintf(text, sizeof text, "%s-%06d", prefix, sequence);
    return text;
}

// "5300-000nnn-MMM.mmm"
std::string firmware(int sequence, int major, int minor)
{
    // For example firmware(372, 32, 15) gives "5300-000372-032.015", which is 19 characters plus
    // the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "5300-%06d-%03d.%03d", sequence, major, minor);
    return text;
}

// Sequence numbers of the loader, loader-update and application firmware part numbers, which
// forDeviceType passes to firmware().
struct Parts
{
    int loader, loaderUpdate, application;
};

// The first two tests follow the generation split in forDeviceType: codes 0–2 and 5, then 3, 4 and
// 6. Codes 7, 8 and anything above 23 reach the default.
Parts partsOf(uint8_t code)
{
    if (code <= 2 || code == 5)
        return {25, 92, 22};
    if (code <= 6)
        return {121, 122, 118};
    switch (code) {
    case 9:
        return {370, 371, 372};
    case 10:
        return {370, 371, 373};
    case 11:
        return {321, 371, 368};
    case 12:
        return {405, 407, 409};
    case 13:
        return {405, 407, 410};
    case 14:
        return {406, 408, 411};
    case 15:
        return {441, 443, 445};
    case 16:
        return {441, 443, 446};
    case 17:
        return {442, 444, 447};
    case 18:
        return {453, 455, 457};
    case 19:
        return {453, 455, 458};
    case 20:
        return {454, 456, 459};
    case 21:
        return {464, 466, 468};
    case 22:
        return {464, 466, 469};
    case 23:
        return {465, 467, 470};
    default:
        return {321, 322, 320};
    }
}

// The hardware part number of a code: the two revised older forms carry the numbers the
// program recognises; the newest generation's families carry their own.
int hardwareOf(uint8_t code)
{
    switch (code) {
    case 2:
    case 5:
        return 214;
    case 4:
    case 6:
        return 189;
    case 0:
    case 1:
        return 100;
    case 3:
        return 110;
    default:
        break;
    }
    // Codes 0–6 have returned by here, so 7 and 8 give 270, and every code above 20 (including
    // codes past 23) gives 461.
    if (code <= 8)
        return 270;
    if (code <= 11)
        return 370;
    if (code <= 14)
        return 400;
    if (code <= 17)
        return 440;
    if (code <= 20)
        return 453;
    return 461;
}

} // namespace

// Codes 0–2 and 5 are Kelm3, codes 3, 4 and 6 are Kelm4, and everything from 7 up is Kelm5. For
// example, code 10 gives product ids 15/16/17, parts {370, 371, 373}, fwVersion
// "5300-000373-032.015" and hwVersion "6400-000370-100.000".
Config Config::forDeviceType(uint8_t code, const uint32_t key[4], const std::string& serial)
{
    Config c;
    c.serial = serial;
    // Copies exactly four words, so the caller's key must hold at least four.
    std::copy(key, key + 4, c.key);
    // Ski codes add 700 to the major number: code 5 goes from 62 to 762, giving
    // "5300-000025-762.015".
    const bool ski = code == 5 || code == 6 || code == 8;
    const Parts p = partsOf(code);
    int major = 32;
    if (code <= 2 || code == 5) {
        c.generation = Generation::Kelm3;
        c.product = code == 0 ? "Velmarix II Kelm3" : "Velmarix Kelm Monitor 3 (Kelm3)";
        c.productId = 1;
        c.loaderProductId = 0x101;
        c.loaderUpdateProductId = 0x201;
        c.flashSize = 0x100000;
        c.memoryWordsMsbFirst = code == 2 || code == 5;
        major = 62;
    } else if (code <= 6) {
        c.generation = Generation::Kelm4;
        c.product = "Velmarix Kelm Monitor 4 (Kelm4)";
        c.productId = 2;
        c.loaderProductId = 0x102;
        c.loaderUpdateProductId = 0x202;
        c.memoryWordsMsbFirst = code == 4 || code == 6;
        major = 105;
    } else {
        c.generation = Generation::Kelm5;
        c.product = "Velmarix Kelm Monitor 5 (Kelm5)";
        c.outputSizes = {20, 62, 120, 500};
        c.inputSizes = {20, 62, 120, 500};
        c.flashSize = 0x400000;
        // first[] has one entry per code from 9 to 23, so code - 9 stays within its 15 entries.
        // Codes 7, 8 and anything above 23 take the fixed ids in the else branch.
        if (code >= 9 && code <= 23) {
            c.spiFlashSize = 0x800000;
            // Three ids per rower and bike form, two per ski form: application, loader, update.
            static const uint16_t first[] = {10, 15, 20, 30, 35, 40, 50, 55, 60, 70, 75, 80, 90, 95, 100};
            const uint16_t id = first[code - 9];
            c.productId = id;
            c.loaderProductId = uint16_t(id + 1);
            c.loaderUpdateProductId = uint16_t(id + 2);
        } else {
            c.productId = 3;
            c.loaderProductId = 0x103;
            c.loaderUpdateProductId = 0x203;
        }
    }
    if (code == 2 || (code >= 4 && code <= 6)) {
        // The revised hardware answers its 16-bit flash reads in the long (500-byte) reply.
        c.outputSizes = {20, 62, 120, 500};
        c.inputSizes = {20, 62, 120, 500};
    }
    if (ski)
        major += 700;
    c.fwVersion = firmware(p.application, major, 15);
    c.loaderVersion = firmware(p.loader, 4, 2);
    c.loaderUpdateVersion = firmware(p.loaderUpdate, 4, 3);
    // For example, code 3 gives "6400-000110-100.000".
    c.hwVersion = part("6400", hardwareOf(code)) + "-100.000";
    c.leaveDelayMs = 40;
    return c;
}

Monitor::Mode Monitor::mode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // LoaderUpdate is checked before m_loader because setMode sets both flags for it.
    if (m_loaderUpdate)
        return Mode::LoaderUpdate;
    return m_loader ? Mode::Loader : Mode::Application;
}

void Monitor::setMode(Mode mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // LoaderUpdate sets both flags, Loader sets only m_loader, and Application clears both.
    m_loader = mode != Mode::Application;
    m_loaderUpdate = mode == Mode::LoaderUpdate;
}

std::string Monitor::currentProduct() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty loader or update product string falls back to the application product, whatever the
    // mode.
    if (m_loaderUpdate && !m_config.loaderUpdateProduct.empty())
        return m_config.loaderUpdateProduct;
    if (m_loader && !m_loaderUpdate && !m_config.loaderProduct.empty())
        return m_config.loaderProduct;
    return m_config.product;
}

std::string Monitor::currentSerial() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_config.serial;
}

void Monitor::setSerial(const std::string& serial)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_config.serial = serial;
}

// Replaces the card bytes whole and marks the card present. The card state stays as it was and is
// set separately through setCardState.
void Monitor::insertCard(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_card = bytes;
    m_cardPresent = true;
}

void Monitor::setCardState(uint8_t state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cardState = state;
}

// Returns the field bytes of every command matching id in matching Csafe entries, in log order. A
// command without fields gives an empty vector. Example: {wrapper, 5, 0x1A, 2, 1, 2, 0x85} yields
// end 7, then 0x1A with fields {1, 2}, then 0x85 with none; id 0x1A returns {{1, 2}}.
std::vector<std::vector<uint8_t>> csafeCommands(const std::vector<LogEntry>& log, uint8_t wrapper, uint8_t id)
{
    std::vector<std::vector<uint8_t>> found;
    for (const LogEntry& e : log) {
        if (e.kind != LogEntry::Csafe || e.request.size() < 3 || e.request[0] != wrapper)
            continue;
        // Contents: wrapper, length, then commands (id, and for commands with fields, a
        // length byte and the fields).
        const size_t end = std::min(e.request.size(), size_t(2) + e.request[1]);
        size_t pos = 2;
        while (pos < end) {
            const uint8_t cmd = e.request[pos++];
            std::vector<uint8_t> fields;
            // Commands from 0x80 up carry no length byte. The field copy is clamped to end, and
            // pos may jump past end, which ends the loop.
            if (pos < end && cmd < 0x80 && e.request.size() > pos) {
                const size_t n = e.request[pos++];
                fields.assign(e.request.begin() + long(pos),
                              e.request.begin() + long(std::min(end, pos + n)));
                pos += n;
            }
            if (cmd == id)
                found.push_back(fields);
        }
    }
    return found;
}

// Each Feature entry of at least two bytes yields its first two bytes high byte first: {0x12,
// 0x34} gives 0x1234. Shorter entries are skipped.
std::vector<uint16_t> featureReports(const std::vector<LogEntry>& log)
{
    std::vector<uint16_t> values;
    for (const LogEntry& e : log) {
        if (e.kind == LogEntry::Feature && e.request.size() >= 2)
            values.push_back(uint16_t((e.request[0] << 8) | e.request[1]));
    }
    return values;
}

} // namespace sim
