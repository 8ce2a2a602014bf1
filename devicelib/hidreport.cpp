/*
 * Keeps a HID device's output, input and feature reports in three lists indexed by kind, and picks
 * among them by size. The parser walks a report descriptor item by item and sums the bits each
 * main item adds to its (kind, report id) pair. It then appends one report per pair in first-seen
 * order, with cookies numbered from 1. hid_report_add merges reports by usage instead, and both
 * finders read whatever either of them put in the lists.
 */
#include "hidreport.h"

#include "tkmessages.h"

#include <map>

ERRCODE_T hid_report_add(hid_report_set* set, int kind, UINT16_T usage, UINT16_T cookie, UINT8_T report_id,
                         UINT16_T size)
{
    // A null set or a kind outside 0 to 2 gets the same error code the finders use.
    if (!set || kind < 0 || kind > 2)
        return TKUSB_TOOLONG_REPORT_ERR;
    for (hid_report& r : set->reports[kind]) {
        // A zero-size report never matches, so it is always appended; a report of equal or smaller
        // size leaves the stored one in place.
        if (size != 0 && r.usage == usage) {
            if (size > r.size)
                r = hid_report{report_id, usage, cookie, size};
            return TKERR_SUCCESS;
        }
    }
    set->reports[kind].push_back(hid_report{report_id, usage, cookie, size});
    return TKERR_SUCCESS;
}

ERRCODE_T hid_report_find_best(const hid_report_set* set, int kind, UINT16_T length, hid_report* out)
{
    if (!set || kind < 0 || kind > 2)
        return TKUSB_TOOLONG_REPORT_ERR;
    const hid_report* best = nullptr;
    for (const hid_report& r : set->reports[kind]) {
        // Strict less-than keeps the first of equal sizes; with sizes 64, 32, 32 and length 20,
        // the first 32 wins.
        if (r.size >= length && (!best || r.size < best->size))
            best = &r;
    }
    if (!best)
        return TKUSB_TOOLONG_REPORT_ERR;
    if (out)
        *out = *best;
    return TKERR_SUCCESS;
}

void hid_report_find_longest(const hid_report_set* set, int kind, UINT16_T* size)
{
    if (!set || !size || kind < 0 || kind > 2)
        return;
    for (const hid_report& r : set->reports[kind]) {
        // *size is never lowered, so the caller's starting value acts as a floor.
        if (r.size > *size)
            *size = r.size;
    }
}

ERRCODE_T hid_report_parse_descriptor(const UINT8_T* d, size_t length, hid_report_set* set)
{
    if (!d || !set)
        return TKUSB_TOOLONG_REPORT_ERR;
    struct Globals
    {
        UINT32_T report_size = 0;
        UINT32_T report_count = 0;
        UINT8_T report_id = 0;
    };
    Globals g;
    std::vector<Globals> stack;
    UINT16_T usage = 0;
    bool have_usage = false;
    // Bits per (kind, report id), and the first usage seen for each.
    std::map<std::pair<int, UINT8_T>, std::pair<UINT32_T, UINT16_T>> bits;
    std::vector<std::pair<int, UINT8_T>> order;

    size_t pos = 0;
    while (pos < length) {
        const UINT8_T prefix = d[pos++];
        // The byte after the prefix gives the data size; that byte, the one after it and the data
        // are all skipped.
        if (prefix == 0xFE) { // long item: skip
            if (pos + 2 > length)
                return TKUSB_TOOLONG_REPORT_ERR;
            const size_t size = d[pos];
            pos += 2 + size;
            continue;
        }
        static const size_t kSizes[4] = {0, 1, 2, 4};
        // The low two bits code the data size as 0, 1, 2 or 4 bytes, which are read little-endian
        // below.
        const size_t size = kSizes[prefix & 3];
        if (pos + size > length)
            return TKUSB_TOOLONG_REPORT_ERR;
        UINT32_T value = 0;
        for (size_t i = 0; i < size; ++i)
            value |= UINT32_T(d[pos + i]) << (8 * i);
        pos += size;
        // The tag drops the size bits. The cases below set the report size, count or id, save and
        // restore those on the stack, remember a usage, or end a main item.
        const UINT8_T tag = prefix & 0xFC;
        switch (tag) {
        case 0x74:
            g.report_size = value;
            break;
        case 0x94:
            g.report_count = value;
            break;
        case 0x84:
            g.report_id = UINT8_T(value);
            break;
        case 0xA4:
            stack.push_back(g);
            break;
        case 0xB4:
            // A restore with an empty stack is ignored.
            if (!stack.empty()) {
                g = stack.back();
                stack.pop_back();
            }
            break;
        case 0x08:
            // Only the first usage after the last main or collection item is kept.
            if (!have_usage) {
                usage = UINT16_T(value);
                have_usage = true;
            }
            break;
        case 0x80:   // input
        case 0x90:   // output
        case 0xB0: { // feature
            const int kind = tag == 0x80   ? TKUSB_REPORT_INPUT
                             : tag == 0x90 ? TKUSB_REPORT_OUTPUT
                                           : TKUSB_REPORT_FEATURE;
            const auto key = std::make_pair(kind, g.report_id);
            auto it = bits.find(key);
            if (it == bits.end()) {
                it = bits.emplace(key, std::make_pair(0u, usage)).first;
                order.push_back(key);
            }
            // For example, size 8 with count 64 adds 512 bits. The 64-bit product cannot wrap, and
            // totals above 8 * 0xFFFF bits are refused so that the byte count fits in UINT16_T.
            const uint64_t added = UINT64_T(g.report_size) * g.report_count;
            if (it->second.first + added > 8 * 0xFFFFu)
                return TKUSB_TOOLONG_REPORT_ERR;
            it->second.first += UINT32_T(added);
            have_usage = false;
            break;
        }
        case 0xA0: // collection
        case 0xC0: // end collection
            have_usage = false;
            break;
        default:
            break;
        }
    }
    UINT16_T cookie = 1;
    for (const auto& key : order) {
        const auto& entry = bits[key];
        // Rounded up to whole bytes, so 12 bits give 2 bytes; pairs with no bits are skipped and
        // use up no cookie.
        const UINT16_T bytes = UINT16_T((entry.first + 7) / 8);
        if (bytes == 0)
            continue;
        // Each report id is its own usage here, so reports of equal usage stay apart.
        set->reports[key.first].push_back(hid_report{key.second, entry.second, cookie++, bytes});
    }
    return TKERR_SUCCESS;
}
