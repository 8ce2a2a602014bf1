/*
 * Runs the monitor handshake as a chain of command exchanges. Each step sends a short word list
 * through command(), checks the returned code and the reply word count, and reads its values from
 * reply word 2 on. Kelm3Auth_unlock calls the steps in a fixed order: it reads the firmware
 * version text and stops on firmware outside the accepted set, reads the serial number, enciphers
 * it with tkcipher_encode, sends the result as the password, and only then reads the product
 * configuration into the caller's structure. Any nonzero code from a step ends the chain and is
 * returned unchanged.
 */
#include "kelm3auth.h"

#include "tkcipher.h"
#include "tkcmdsetcsafe.h"
#include "tkmessages.h"

#include <cstring>

namespace {

// Every reply buffer here holds this many words; command() hands the capacity to the device
// library as the count, and the steps read the count back as the number of reply words.
constexpr UINT16_T kReplyCapacity = 32;

// The firmware part-number sequences whose monitors take the handshake.
constexpr int kHandshakeFirmware[] = {23,  118, 320, 337, 368, 372, 373, 409, 410, 411,
                                      445, 446, 447, 457, 458, 459, 468, 469, 470};

// Linear scan of the 19 listed sequences; sequence 22 is not listed and is handled separately in
// Kelm3Auth_unlock.
bool listedFirmware(int sequence)
{
    for (int s : kHandshakeFirmware) {
        if (s == sequence)
            return true;
    }
    return false;
}

// The decimal number in text[first .. first + count - 1]; 0 when it is not one.
int decimal(const char* text, int first, int count)
{
    int value = 0;
    for (int i = first; i < first + count; ++i) {
        // Any non-digit makes the whole field 0, not a partial value: "000372" gives 372, "00037x"
        // gives 0.
        if (text[i] < '0' || text[i] > '9')
            return 0;
        // Callers here read at most six digits, so value stays below 1000000 and fits an int.
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

INT16_T command(ushort unit, std::initializer_list<UINT32_T> words, UINT32_T* reply, UINT16_T* count)
{
    *count = kReplyCapacity;
    return tkcmdsetCSAFE_command(unit, UINT16_T(words.size()), words.begin(), count, reply);
}

} // namespace

INT16_T Kelm3Auth_CSAFE_get_fw_version(ushort unit, char* text)
{
    UINT32_T reply[kReplyCapacity];
    UINT16_T count = 0;
    const INT16_T result = command(unit, {0x7E, 0x80}, reply, &count);
    if (result != 0)
        return result;
    // Two leading reply words precede the 16 text characters, so 18 words are needed; each reply
    // word is narrowed to one char and no terminator is added.
    if (count < 2 + 16)
        return TKCSAFE_INCORRECT_RSP_PARAMS;
    for (int i = 0; i < 16; ++i)
        text[i] = char(reply[2 + i]);
    return 0;
}

INT16_T Kelm3Auth_CSAFE_get_serial_num(ushort unit, uint* serial)
{
    UINT32_T reply[kReplyCapacity];
    UINT16_T count = 0;
    const INT16_T result = command(unit, {0x7E, 0x82}, reply, &count);
    if (result != 0)
        return result;
    if (count < 3)
        return TKCSAFE_INCORRECT_RSP_PARAMS;
    *serial = reply[2];
    return 0;
}

INT16_T Kelm3Auth_CSAFE_set_authen_password(ushort unit, uint* serial, uint* answer)
{
    UINT32_T reply[kReplyCapacity];
    UINT16_T count = 0;
    // The serial and both answer words follow the two command words in the request.
    const INT16_T result = command(unit, {0x76, 0x1A, *serial, answer[0], answer[1]}, reply, &count);
    if (result != 0)
        return result;
    if (count < 3)
        return TKCSAFE_INCORRECT_RSP_PARAMS;
    // A zero in reply word 2 means the monitor refused the answer; any nonzero value counts as
    // acceptance.
    return reply[2] == 0 ? TKCSAFE_AUTHENTICATION_FAILED : INT16_T(0);
}

INT16_T Kelm3Auth_CSAFE_get_product_configuration(ushort unit, ushort* field1, ushort* field2, uchar* field3,
                                                  uchar* field4, ushort* field5, ushort* field6)
{
    UINT32_T reply[kReplyCapacity];
    UINT16_T count = 0;
    const INT16_T result = command(unit, {0x7E, 0x9A}, reply, &count);
    if (result != 0)
        return result;
    if (count < 2 + 6)
        return TKCSAFE_INCORRECT_RSP_PARAMS;
    *field1 = ushort(reply[2]);
    *field2 = ushort(reply[3]);
    *field3 = uchar(reply[4]);
    *field4 = uchar(reply[5]);
    *field5 = ushort(reply[6]);
    *field6 = ushort(reply[7]);
    return 0;
}

INT16_T Kelm3Auth_unlock(ushort unit, TKKelm3_PRODUCT_CONFIG_STRUCT* config)
{
    (void)tkcmdsetCSAFE_reset_erg_num(unit);

    // The erg-number reset before this runs whatever its result; its failure does not stop the
    // handshake.
    char text[16] = {};
    INT16_T result = Kelm3Auth_CSAFE_get_fw_version(unit, text);
    if (result != 0)
        return result;
    // Characters 5 to 10: the sequence of the firmware part number; 12 to 14: its version.
    const int sequence = decimal(text, 5, 6) & 0xFFFF;
    const int version = decimal(text, 12, 3);
    const bool listed = listedFirmware(sequence);
    // Example: sequence 372 passes through the list; sequence 22 with version 61 passes (61 >=
    // 60), with version 59 it is refused; any other unlisted sequence, including 0 from an
    // unreadable field, returns TKCOM_DEVICE_NOT_FOUND_ERR.
    if (!listed && !(sequence == 22 && version >= 60))
        return TKCOM_DEVICE_NOT_FOUND_ERR;

    uint serial = 0;
    result = Kelm3Auth_CSAFE_get_serial_num(unit, &serial);
    if (result != 0)
        return result;

    // The 8-byte plaintext is the serial twice; length starts as that 8-byte size and sealed
    // receives the enciphered words.
    UINT32_T block[2] = {serial, serial};
    UINT32_T sealed[2] = {};
    UINT32_T length = sizeof block;
    result = tkcipher_encode(reinterpret_cast<UINT8_T*>(sealed), reinterpret_cast<const UINT8_T*>(block),
                             apcomm_authenkey1, &length);
    if (result != 0)
        return result;
    uint answer[2] = {sealed[0], sealed[1]};
    result = Kelm3Auth_CSAFE_set_authen_password(unit, &serial, answer);
    if (result != 0)
        return result;

    // Firmware 22 before version 062 has no product configuration to read.
    if (!listed && version < 62)
        return 0;
    // Reading into a copy means *config changes only when the read succeeds; on failure it keeps
    // the caller's values and the error code is returned.
    TKKelm3_PRODUCT_CONFIG_STRUCT read = *config;
    result = Kelm3Auth_CSAFE_get_product_configuration(unit, &read.field1, &read.field2, &read.field3,
                                                       &read.field4, &read.field5, &read.field6);
    if (result == 0)
        *config = read;
    return result;
}
