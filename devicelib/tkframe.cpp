#include "tkframe.h"

#include "tkmessages.h"

TKFRAME_STATE tkframe_state = {1, TKFRAME_DEFAULT_DESTINATION, 0x00};

namespace {

// Appends one byte, stuffed when it is a flag. False, with nothing written, when the byte (or
// its stuffed pair) would take the frame past 120 bytes: the stop byte needs the last place of
// the caller's 121.
bool put_stuffed(UINT8_T byte, UINT8_T* frame, UINT16_T& pos)
{
    const bool flag = byte >= TKFRAME_START_EXTENDED && byte <= TKFRAME_STUFF;
    if (pos + (flag ? 2 : 1) > TKFRAME_MAX_LENGTH - 1)
        return false;
    if (flag) {
        frame[pos++] = TKFRAME_STUFF;
        frame[pos++] = UINT8_T(byte - TKFRAME_START_EXTENDED);
    } else {
        frame[pos++] = byte;
    }
    return true;
}

} // namespace

ERRCODE_T tkframe_build_csafe(const UINT8_T* contents, UINT8_T* frame, UINT16_T* length)
{
    if (!frame || !length || (!contents && *length))
        return TKDDI_PROTOCOL_INIT_ERR;
    UINT16_T pos = 0;
    if (tkframe_state.extended) {
        frame[pos++] = TKFRAME_START_EXTENDED;
        frame[pos++] = tkframe_state.destination;
        frame[pos++] = tkframe_state.source;
    } else {
        frame[pos++] = TKFRAME_START_STANDARD;
    }
    UINT8_T checksum = 0;
    for (UINT16_T i = 0; i < *length; ++i) {
        checksum ^= contents[i];
        if (!put_stuffed(contents[i], frame, pos))
            return TKCSAFE_CSAFE_FRAME_TOO_LONG_ERR;
    }
    if (!put_stuffed(checksum, frame, pos))
        return TKCSAFE_CSAFE_FRAME_TOO_LONG_ERR;
    frame[pos++] = TKFRAME_STOP;
    *length = pos;
    return TKERR_SUCCESS;
}

ERRCODE_T tkframe_check_csafe(const UINT8_T* frame, UINT8_T* contents, UINT16_T* length)
{
    if (!frame || !contents || !length)
        return TKDDI_PROTOCOL_INIT_ERR;
    const UINT16_T received = *length < 120 ? *length : 120;
    int stop = -1;
    for (UINT16_T i = 0; i < received; ++i) {
        if (frame[i] == TKFRAME_STOP) {
            stop = i;
            break;
        }
    }
    if (stop < 0 || stop >= 119)
        return TKFRAME_CSAFE_NO_END_CHAR_ERR;

    int start = 1;
    if (frame[0] == TKFRAME_START_STANDARD) {
        tkframe_state.extended = 0;
    } else {
        if (stop < 3)
            return TKFRAME_CSAFE_NO_END_CHAR_ERR;
        // The reply names its sender in byte 2: it must be the unit we addressed.
        if (tkframe_state.destination != TKFRAME_BROADCAST_DESTINATION &&
            frame[2] != tkframe_state.destination)
            return TKCSAFE_INVALID_ADDRESS_IN_RSP_ERR;
        start = 3;
    }

    UINT16_T n = 0;
    for (int i = start; i < stop; ++i) {
        UINT8_T byte = frame[i];
        if (byte == TKFRAME_STUFF) {
            if (i + 1 >= stop || frame[i + 1] > 3)
                return TKFRAME_CSAFE_FRAME_STUFF_ERR;
            byte = UINT8_T(TKFRAME_START_EXTENDED + frame[++i]);
        }
        contents[n++] = byte;
    }
    // A frame without even a checksum byte carries nothing to trust.
    if (n == 0)
        return TKFRAME_CSAFE_FRAME_CHKSM_ERR;
    UINT8_T checksum = 0;
    for (UINT16_T i = 0; i + 1 < n; ++i)
        checksum ^= contents[i];
    if (checksum != contents[n - 1])
        return TKFRAME_CSAFE_FRAME_CHKSM_ERR;
    *length = UINT16_T(n - 1);
    return TKERR_SUCCESS;
}
