// Fuzz entry over a bundle structure and its images: the whole input is parsed as a bundle, and
// when that succeeds every image is checked with the whole input as its file (so header and code
// offsets in the entries reach into the same bytes), once as a catalogue bundle and once as a
// dropped one. The marking of the bundle against itself and the internal-bundle patch follow.

#include "kelm5engine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (bool local : {false, true}) {
        Kelm5_BUNDLE_INFO info;
        if (!Kelm5Engine::getFirmwareImageInfo(bytes, &info, local)) {
            Kelm5Engine::releaseImages(&info);
            continue;
        }
        for (Kelm5_IMAGE_INFO* image : info.images)
            *image->data = bytes;
        Kelm5Engine::validateAndLoadBinaryFiles(&info, local);
        Kelm5Engine::checkPartNumbers(info, {QStringLiteral("5300-000372")});
        Kelm5Engine::CheckKelm5FWVersionUpgrade(&info, &info, local);
        QByteArray internal = bytes;
        Kelm5Engine::patchInternalBundle(&internal, info.images);
        Kelm5Engine::releaseImages(&info);
    }
    return 0;
}
