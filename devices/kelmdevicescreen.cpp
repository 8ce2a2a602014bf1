// Screen capture: the monitor's 160 x 160 one-bit screen copied into rows of 20 bytes with the
// leftmost pixel in bit 7, whatever the generation keeps in its memory.

#include "QsLog.h"
#include "kelm5device.h"
#include "kelmdevice.h"
#include "tkcmdsetcsafe.h"

#include <array>
#include <vector>

namespace {

// One capture at a time per family: the events a capture processes must not start another.
bool olderCaptureRunning = false;
bool newestCaptureRunning = false;

constexpr int kRows = 160;
constexpr int kColumns = 160;
constexpr int kRowBytes = 20;

// The newest monitor's page layout per row y: offset of the row's page, the pixel's mask and
// its bit position.
constexpr std::array<ushort, kRows> makeOffsets()
{
    std::array<ushort, kRows> a{};
    for (int y = 0; y < kRows; ++y)
        a[size_t(y)] = ushort((y / 8) * kColumns);
    return a;
}
constexpr std::array<uchar, kRows> makeMasks()
{
    std::array<uchar, kRows> a{};
    for (int y = 0; y < kRows; ++y)
        a[size_t(y)] = uchar(1u << (y % 8));
    return a;
}
constexpr std::array<uchar, kRows> makeBitPositions()
{
    std::array<uchar, kRows> a{};
    for (int y = 0; y < kRows; ++y)
        a[size_t(y)] = uchar(y % 8);
    return a;
}
constexpr auto tkdisp_ypos_addr_offset = makeOffsets();
constexpr auto tkdisp_ypos_pixel_mask_1bpp = makeMasks();
constexpr auto tkdisp_ypos_pixel_bitpos_1bpp = makeBitPositions();

} // namespace

bool KelmDevice::getScreenShot(QByteArray& image)
{
    if (olderCaptureRunning || !screenCaptureSupported)
        return false;
    image.resize(qsizetype(screenSize) + 1);
    image.fill(0);
    olderCaptureRunning = true;
    if (operationInProgress) {
        olderCaptureRunning = false;
        return false;
    }
    const bool wasCommunicating = communicating;
    operationInProgress = true;
    auto* bytes = reinterpret_cast<UINT8_T*>(image.data());
    UINT32_T read = 0;
    bool result = false;
    lastError = tkcmdsetCSAFE_read_memblk8(unitId, pointerMemoryKind, screenAddress, 4, bytes, &read);
    if (lastError != 0) {
        communicating = false;
    } else {
        communicating = true;
        // The memory read delivers each 32-bit word most significant byte first, so the
        // pointer reads the same way on monitors of either byte order.
        const UINT32_T buffer =
            UINT32_T(bytes[0]) << 24 | UINT32_T(bytes[1]) << 16 | UINT32_T(bytes[2]) << 8 | bytes[3];
        lastError = tkcmdsetCSAFE_read_memblk8(unitId, ramMemoryKind, buffer, screenSize, bytes, &read);
        result = lastError == 0 && read > 0;
        if (result && deviceByteOrder == 1) {
            for (UINT32_T i = 0; i + 4 <= read; i += 4) {
                std::swap(bytes[i], bytes[i + 3]);
                std::swap(bytes[i + 1], bytes[i + 2]);
            }
        }
    }
    operationInProgress = false;
    if (communicating != wasCommunicating)
        emit deviceStateChanged(unitId, communicating, UINT16_T(lastError));
    olderCaptureRunning = false;
    return result;
}

bool Kelm5Device::getScreenShot(QByteArray& image)
{
    if (newestCaptureRunning || !screenCaptureSupported)
        return false;
    image.resize(qsizetype(screenSize) + 1);
    image.fill(0);
    std::vector<uchar> scratch(screenSize + 1, 0);
    newestCaptureRunning = true;
    if (operationInProgress) {
        newestCaptureRunning = false;
        return false;
    }
    const bool wasCommunicating = communicating;
    operationInProgress = true;
    communicating = true;
    UINT32_T read = 0;
    lastError =
        tkcmdsetCSAFE_read_memblk8(unitId, ramMemoryKind, screenAddress, screenSize, scratch.data(), &read);
    const bool result = lastError == 0 && read > 0;
    if (result) {
        for (ushort y = 0; y < kRows; ++y) {
            for (ushort x = 0; x < kColumns; ++x) {
                ushort v = 0;
                tkdisp_get_pixel(x, y, &v, scratch.data());
                if (v)
                    image[y * kRowBytes + x / 8] =
                        char(uchar(image[y * kRowBytes + x / 8]) | (0x80 >> (x % 8)));
            }
        }
    }
    operationInProgress = false;
    if (communicating != wasCommunicating)
        emit deviceStateChanged(unitId, communicating, UINT16_T(lastError));
    newestCaptureRunning = false;
    return result;
}

void Kelm5Device::tkdisp_get_pixel(ushort x, ushort y, ushort* value, uchar* image)
{
    const ushort offset = ushort(tkdisp_ypos_addr_offset[y] + x);
    *value = ushort((image[offset] & tkdisp_ypos_pixel_mask_1bpp[y]) >> tkdisp_ypos_pixel_bitpos_1bpp[y]);
}

void Kelm5Device::tkdisp_put_pixel(ushort x, ushort y, ushort value, uchar* image)
{
    const ushort offset = ushort(tkdisp_ypos_addr_offset[y] + x);
    if (value)
        image[offset] |= tkdisp_ypos_pixel_mask_1bpp[y];
    else
        image[offset] &= uchar(~tkdisp_ypos_pixel_mask_1bpp[y]);
}
