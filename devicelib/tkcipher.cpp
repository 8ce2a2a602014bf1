/*
 * Enciphers and deciphers buffers in 8-byte blocks with a 32-round cipher keyed by four 32-bit
 * words. tkcipher_encode pads the last block with zero bytes and writes back the rounded length;
 * tkcipher_decode accepts only whole blocks. apcomm_authenkey1 holds the key installed by
 * tkcipher_set_authenkey, while both transforms take their key as an argument.
 */
#include "tkcipher.h"

#include "tkmessages.h"

#include <cstring>

UINT32_T apcomm_authenkey1[4] = {0, 0, 0, 0};

namespace {

constexpr UINT32_T kDelta = 0x9E3779B9u;
constexpr int kRounds = 32;

// Each round first mixes v1 into v0 with the key word picked by the low two bits of sum. It then
// advances sum and mixes v0 into v1 with the word picked by bits 11 and 12 of sum.
void encipher(UINT32_T v[2], const UINT32_T* k)
{
    UINT32_T v0 = v[0], v1 = v[1], sum = 0;
    for (int i = 0; i < kRounds; ++i) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + k[sum & 3]);
        sum += kDelta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + k[(sum >> 11) & 3]);
    }
    v[0] = v0;
    v[1] = v1;
}

void decipher(UINT32_T v[2], const UINT32_T* k)
{
    // Runs encipher's rounds backwards: sum starts at kDelta * kRounds, wrapping modulo 2^32, and
    // each step undoes the matching encipher step in reverse order, so decipher(encipher(v)) gives
    // v back.
    UINT32_T v0 = v[0], v1 = v[1], sum = kDelta * kRounds;
    for (int i = 0; i < kRounds; ++i) {
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + k[(sum >> 11) & 3]);
        sum -= kDelta;
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + k[sum & 3]);
    }
    v[0] = v0;
    v[1] = v1;
}

} // namespace

void tkcipher_set_authenkey(const UINT32_T* key)
{
    // A null key sets all four words to 0.
    for (int i = 0; i < 4; ++i)
        apcomm_authenkey1[i] = key ? key[i] : 0;
}

ERRCODE_T tkcipher_init(void)
{
    return TKERR_SUCCESS;
}

ERRCODE_T tkcipher_shutdown(void)
{
    return TKERR_SUCCESS;
}

ERRCODE_T tkcipher_encode(UINT8_T* output, const UINT8_T* input, const UINT32_T* key, UINT32_T* length)
{
    if (!output || !input || !key || !length)
        return TKUSB_INVALID_PARAMETER;
    const UINT32_T in_length = *length;
    // Rounds up to a multiple of 8: 13 becomes 16, 16 stays 16, and 0 stays 0, so nothing is
    // written.
    const UINT32_T rounded = (in_length + 7u) & ~7u;
    *length = rounded;
    for (UINT32_T pos = 0; pos < rounded; pos += 8) {
        UINT8_T block[8] = {0};
        // Only the last block can be partial. For 13 bytes the second block takes 5 input bytes
        // and its last 3 stay zero.
        const UINT32_T take = in_length - pos < 8 ? in_length - pos : 8;
        std::memcpy(block, input + pos, take);
        UINT32_T v[2];
        // The block is read as two words in host byte order, so the ciphertext bytes depend on the
        // machine's endianness.
        std::memcpy(v, block, 8);
        encipher(v, key);
        std::memcpy(output + pos, v, 8);
    }
    return TKERR_SUCCESS;
}

ERRCODE_T tkcipher_decode(UINT8_T* output, const UINT8_T* input, const UINT32_T* key, UINT32_T length)
{
    // The length check comes before the pointer checks, so a bad length is reported even when the
    // pointers are null.
    if (length % 8 != 0)
        return TKCIPHER_NOT_BLOCK_MULT_ERR;
    if (!output || !input || !key)
        return TKUSB_INVALID_PARAMETER;
    for (UINT32_T pos = 0; pos < length; pos += 8) {
        UINT32_T v[2];
        std::memcpy(v, input + pos, 8);
        decipher(v, key);
        std::memcpy(output + pos, v, 8);
    }
    return TKERR_SUCCESS;
}
