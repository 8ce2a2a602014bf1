// Fuzz target for the device library's parsers of monitor bytes: the CSAFE frame checker,
// the reply decoder and the HID report descriptor parser. Built as a libFuzzer target with
// clang (ZUREVID_LIBFUZZER); otherwise its own main feeds it seeded random inputs, so that
// the sanitizer build runs it as a test.

#include "hidreport.h"
#include "tkcmdsetcsafe.h"
#include "tkframe.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The frame checker reads at most the bytes received (a reply frame buffer is 512).
    std::vector<UINT8_T> frame(data, data + std::min<size_t>(size, 512));
    UINT8_T contents[512];
    UINT16_T length = UINT16_T(frame.size());
    tkframe_state = {1, TKFRAME_DEFAULT_DESTINATION, 0};
    if (tkframe_check_csafe(frame.data(), contents, &length) == TKERR_SUCCESS && length > 120)
        __builtin_trap();

    // The decoder never writes more words than the capacity it is given.
    std::vector<UINT32_T> words(24 + 1, 0xA5A5A5A5u);
    UINT16_T count = 24;
    tkcmdsetCSAFE_decode_rsp_list(UINT16_T(std::min<size_t>(size, 512)), data, &count, words.data());
    if (count > 24 || words[24] != 0xA5A5A5A5u)
        __builtin_trap();

    hid_report_set set;
    hid_report_parse_descriptor(data, size, &set);
    return 0;
}

#ifndef ZUREVID_LIBFUZZER
int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20000;
    std::mt19937 rng(12345);
    std::vector<uint8_t> input;
    for (int i = 0; i < runs; ++i) {
        input.resize(rng() % 200);
        for (auto& b : input) {
            // Bias towards the bytes that steer the parsers.
            const uint32_t pick = rng() % 8;
            b = pick == 0 ? uint8_t(0xF0 + rng() % 4) : pick == 1 ? uint8_t(0x7F) : uint8_t(rng());
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    return 0;
}
#endif
