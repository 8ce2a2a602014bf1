#pragma once

// CSAFE frames as they travel inside the HID reports.
//
//   extended:  F0 dst src <stuffed contents> <stuffed checksum> F2
//   standard:  F1 <stuffed contents> <stuffed checksum> F2
//
// The checksum is the XOR of the contents. A contents or checksum byte F0..F3 travels as
// F3 00..03. A frame is at most 121 bytes with its stop byte.

#include "tktypes.h"

#define TKFRAME_START_EXTENDED 0xF0
#define TKFRAME_START_STANDARD 0xF1
#define TKFRAME_STOP 0xF2
#define TKFRAME_STUFF 0xF3
#define TKFRAME_MAX_LENGTH 121
#define TKFRAME_DEFAULT_DESTINATION 0xFD
#define TKFRAME_BROADCAST_DESTINATION 0xFF

// Addressing of the frames the host builds: extended until the first standard reply.
typedef struct
{
    UINT8_T extended;
    UINT8_T destination;
    UINT8_T source;
} TKFRAME_STATE;

extern TKFRAME_STATE tkframe_state;

// Builds a frame from *length contents bytes into frame (room for 121 bytes, nothing is
// written beyond them); *length becomes the frame length. -10184 when the frame would pass
// 121 bytes with its stop byte.
ERRCODE_T tkframe_build_csafe(const UINT8_T* contents, UINT8_T* frame, UINT16_T* length);

// Checks a received frame of *length bytes and writes its unstuffed contents (status
// byte included, checksum excluded) into contents (room for 120 bytes); *length becomes
// the contents length. A standard reply clears tkframe_state.extended before the checksum
// test. An extended reply must come from the destination it was sent to (unless that was
// the broadcast address). Returns 0, -160 (stuffing), -161 (checksum, or no checksum
// byte), -166 (no stop byte within the first 119 bytes) or -10185 (wrong source).
ERRCODE_T tkframe_check_csafe(const UINT8_T* frame, UINT8_T* contents, UINT16_T* length);
