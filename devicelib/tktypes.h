#pragma once

// Fixed-width types of the device library. Every operation returns an ERRCODE_T:
// 0 for success, a negative library code (tkmessages.h) or a code a monitor reported.

#include <cstdint>

typedef uint8_t UINT8_T;
typedef uint16_t UINT16_T;
typedef uint32_t UINT32_T;
typedef int8_t INT8_T;
typedef int16_t INT16_T;
typedef int32_t INT32_T;
typedef uint64_t UINT64_T;

// Signed 16-bit result code; callers that widen it sign-extend it.
typedef int16_t ERRCODE_T;

// The code of a successful operation.
#define TKERR_SUCCESS ((ERRCODE_T)0)
