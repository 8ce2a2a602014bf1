#pragma once

// Block cipher of the monitor handshake: 64-bit blocks, 128-bit key, 32 rounds (XTEA).
// The handshake key is not part of the program: the caller installs it from its
// configuration with tkcipher_set_authenkey; until then it is all zero.

#include "tktypes.h"

// The handshake key as four words; set by tkcipher_set_authenkey, zero by default.
extern UINT32_T apcomm_authenkey1[4];

// Installs the handshake key (four words); a null key clears it. Never logged.
void tkcipher_set_authenkey(const UINT32_T* key);

// No state to set up; returns 0.
ERRCODE_T tkcipher_init(void);
// Returns 0.
ERRCODE_T tkcipher_shutdown(void);

// Enciphers *length bytes of input into output in 8-byte blocks (words in host order).
// *length is first rounded up to a multiple of 8 and written back; a last partial block
// is completed with zero bytes. output must hold the rounded length. Returns 0.
ERRCODE_T tkcipher_encode(UINT8_T* output, const UINT8_T* input, const UINT32_T* key, UINT32_T* length);

// Deciphers length bytes block by block; -10400 when length is not a multiple of 8.
ERRCODE_T tkcipher_decode(UINT8_T* output, const UINT8_T* input, const UINT32_T* key, UINT32_T length);
