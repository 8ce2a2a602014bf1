/*
 * Each call forwards to the state's Qt MD5 hash, which does all the work.
 */
#include "md5.h"

#include <cstring>

void md5_init(md5_state_t* pms)
{
    pms->hash.reset();
}

void md5_append(md5_state_t* pms, const md5_byte_t* data, int nbytes)
{
    if (nbytes <= 0 || !data)
        return;
    pms->hash.addData(QByteArrayView(data, nbytes));
}

void md5_finish(md5_state_t* pms, md5_byte_t digest[16])
{
    const QByteArray result = pms->hash.result();
    // An MD5 result is 16 bytes, so this fills digest exactly.
    std::memcpy(digest, result.constData(), 16);
}
