#pragma once

// The reports of a HID device, learnt from its report descriptor.

#include "tktypes.h"

#include <cstddef>
#include <vector>

#define TKUSB_REPORT_OUTPUT 0
#define TKUSB_REPORT_INPUT 1
#define TKUSB_REPORT_FEATURE 2

typedef struct
{
    UINT8_T report_id;
    UINT16_T usage;
    UINT16_T cookie;
    UINT16_T size; // bytes, without the report id
} hid_report;

typedef struct
{
    std::vector<hid_report> reports[3];
} hid_report_set;

// Adds a report of kind (0 output, 1 input, 2 feature): a report of the same usage is
// replaced only by a larger one. -10120 for another kind.
ERRCODE_T hid_report_add(hid_report_set* set, int kind, UINT16_T usage, UINT16_T cookie, UINT8_T report_id,
                         UINT16_T size);
// The smallest report of kind holding length bytes (the first of equal sizes); -10120 when none.
ERRCODE_T hid_report_find_best(const hid_report_set* set, int kind, UINT16_T length, hid_report* out);
// Raises *size to the largest report of kind.
void hid_report_find_longest(const hid_report_set* set, int kind, UINT16_T* size);

// Parses a report descriptor into set (output, input and feature reports with their ids
// and byte sizes); -10120 for a descriptor that cannot be read.
ERRCODE_T hid_report_parse_descriptor(const UINT8_T* descriptor, size_t length, hid_report_set* set);
