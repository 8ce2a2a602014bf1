// Fuzz entry over the nine logbook files. The input is a control byte (bit 0: the files come from
// the monitor's memory, bit 1: distance divisor 100), a little-endian u16 offset of the dynamic
// user record, then the nine files in the image's order, each as a little-endian u16 length and
// its bytes (cut short where the input ends). A read that succeeds is written back and read again.

#include "logbook.h"
#include "logbookbinary.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const bool fromMonitor = data[0] & 1;
    const UINT16_T divisor = (data[0] & 2) ? 100 : 10;
    const unsigned dynamicOffset = unsigned(data[1]) | (unsigned(data[2]) << 8);
    size_t at = 3;

    LogBookBinary image;
    for (const char* name : LogBookBinary::kFileNames) {
        size_t length = 0;
        if (at + 2 <= size) {
            length = size_t(data[at]) | (size_t(data[at + 1]) << 8);
            at += 2;
        } else {
            at = size;
        }
        if (length > size - at)
            length = size - at;
        *image.fileArray(QString::fromLatin1(name)) =
            QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(length));
        at += length;
    }
    image.userDynamicOffset = dynamicOffset;
    image.totalsDivisor = divisor;
    if (!image.expandKelm5Data(fromMonitor))
        return 0;
    if (!image.compressKelm5Data())
        return 0;

    LogBookBinary again;
    for (const char* name : LogBookBinary::kFileNames)
        *again.fileArray(QString::fromLatin1(name)) = *image.fileArray(QString::fromLatin1(name));
    again.userDynamicOffset = dynamicOffset;
    again.totalsDivisor = divisor;
    again.expandKelm5Data(fromMonitor);
    return 0;
}
