#pragma once

// MD5 message digest (RFC 1321) in three calls: start a digest, feed it the message in as many
// pieces as wanted, and take the 16-byte result. Qt's hash does the block transform.

#include <QCryptographicHash>

typedef unsigned char md5_byte_t;

// The digest of one message while its bytes arrive.
struct md5_state_t
{
    QCryptographicHash hash{QCryptographicHash::Md5};
};

// Starts a new message in pms, dropping whatever it held.
void md5_init(md5_state_t* pms);

// Appends nbytes bytes from data to the message; nothing is appended when nbytes is 0 or less.
void md5_append(md5_state_t* pms, const md5_byte_t* data, int nbytes);

// Writes the digest of the message appended since md5_init into digest; pms must be started again
// with md5_init before it takes another message.
void md5_finish(md5_state_t* pms, md5_byte_t digest[16]);
