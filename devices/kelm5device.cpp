/*
 * Configures Kelm5 devices from their device type code. partNumbersFor picks the four firmware
 * sequences of a code and partNumber formats them; the constructor and partNumbersOfType both use
 * that table and add the shared fifth image 330. setMemoryMap sorts codes 9 to 23 into hardware
 * groups of three and fills the bundle, SPI, user-area and flash-region addresses, so it runs
 * before anything that reads those fields. familyBase turns any code of a rower, ski, bike triple
 * into the triple's first code for the type getters.
 */
#include "kelm5device.h"

namespace {

// Part numbers of one device type code: loader, loader-update application, application, fourth image.
struct PartNumbers
{
    int loader, loaderUpdate, application, fourth;
};

PartNumbers partNumbersFor(uchar code)
{
    // Codes 7, 8 and every code outside 9 to 23 take the default row; codes 9 and 10 share loader
    // 370, while 11 shares only the loader-update 371.
    switch (code) {
    case 9:
        return {370, 371, 372, 374};
    case 10:
        return {370, 371, 373, 375};
    case 11:
        return {321, 371, 368, 369};
    case 12:
        return {405, 407, 409, 412};
    case 13:
        return {405, 407, 410, 413};
    case 14:
        return {406, 408, 411, 414};
    case 15:
        return {441, 443, 445, 448};
    case 16:
        return {441, 443, 446, 449};
    case 17:
        return {442, 444, 447, 450};
    case 18:
        return {453, 455, 457, 460};
    case 19:
        return {453, 455, 458, 461};
    case 20:
        return {454, 456, 459, 462};
    case 21:
        return {464, 466, 468, 471};
    case 22:
        return {464, 466, 469, 472};
    case 23:
        return {465, 467, 470, 473};
    default:
        return {321, 322, 320, 329};
    }
}

QString partNumber(int sequence)
{
    // Zero-pads the sequence to six decimal digits: 372 gives "5300-000372", 330 gives
    // "5300-000330".
    return QStringLiteral("5300-%1").arg(sequence, 6, 10, QLatin1Char('0'));
}

// The first code of the code's family of three (rower, ski, bike); 0 for the first hardware.
uchar familyBase(uchar code)
{
    // Example: code 14 gives 9 + (5 / 3) * 3 = 12, as do 12 and 13; codes 7 and 8 give 0.
    return (code >= 9 && code <= 23) ? uchar(9 + (code - 9) / 3 * 3) : 0;
}

} // namespace

QStringList Kelm5Device::partNumbersOfType(uchar code)
{
    const PartNumbers parts = partNumbersFor(code);
    return {partNumber(parts.loader), partNumber(parts.loaderUpdate), partNumber(parts.application),
            partNumber(parts.fourth), partNumber(330)};
}

Kelm5Device::Kelm5Device(uchar code, QObject* parent) : KelmDevice(parent)
{
    flashSize = 0x200000;
    flashSizeIndex = 0;
    setMemoryMap(code);
    const PartNumbers parts = partNumbersFor(code);
    loaderPartNumber = partNumber(parts.loader);
    loaderUpdatePartNumber = partNumber(parts.loaderUpdate);
    appPartNumber = partNumber(parts.application);
    imagePartNumber4 = partNumber(parts.fourth);
    imagePartNumber5 = partNumber(330);
    deviceName = QStringLiteral("Kelm5");
    deviceType = code;
    defaultScreenState = true;
    defaultFirmwareSupported = true;
    defaultScreenCapture = true;
    setFirmwareParams(code);
}

void Kelm5Device::setMemoryMap(uchar code)
{
    enum Group
    {
        First, // 7, 8 and any code outside 9 to 23
        V2,    // 9 to 11
        V3,    // 12 to 14
        V4,    // 15 to 17
        V5,    // 18 to 20
        V6     // 21 to 23
    };
    // Groups of three from code 9: code 16 gives 1 + 7 / 3 = 3, which is V4.
    const Group group = (code >= 9 && code <= 23) ? Group(1 + (code - 9) / 3) : First;
    bundleInfoSize = group == First ? 1024 : 1664;
    switch (group) {
    case First:
    case V2:
    case V5:
        bundleAddress = 0x08004000;
        updateStructureAddress = 0x08008000;
        break;
    case V3:
        bundleAddress = 0x907C0000;
        updateStructureAddress = 0x907A0000;
        break;
    case V4:
        bundleAddress = 0x10004000;
        updateStructureAddress = 0x10006000;
        break;
    case V6:
        bundleAddress = 0x00004000;
        updateStructureAddress = 0x00006000;
        break;
    }
    // Only V3 and V6 have a nonzero SPI base; setUserAreas below reads spiBase and spiSize, so
    // both are set before it runs.
    spiBase = group == V3 ? 0x38000000 : (group == V6 ? 0x31000000 : 0);
    spiSize = group == First ? 0x400000 : 0x800000;
    // The SPI areas sit at fixed offsets from the end of the SPI flash.
    const UINT32_T end = spiBase + spiSize;
    // Example for V3: end is 0x38000000 + 0x800000 = 0x38800000, putting the bundle info at
    // 0x387F7000 and the log at 0x387FC000.
    spiBundleInfoArea = {end - 0x9000, 0x1000};
    spiLogArea = {end - 0x4000, 0x2000};
    spiConversionArea = {end - 0x8000, 0x1000};
    setUserAreas();

    switch (group) {
    case First:
    case V2:
        flashRegion1 = {0x08000000, 0x80000};
        flashRegion2 = {0x68000000, 0x200000};
        flashRegion3 = {0x68200000, 0x10000};
        flashRegion4 = {0x68210000, 0x100000};
        break;
    case V3:
        flashRegion1 = {0x08000000, 0x40000};
        flashRegion2 = {0x90000000, 0x300000};
        flashRegion3 = {0x90300000, 0x20000};
        flashRegion4 = {0x903E0000, 0x120000};
        break;
    case V4:
        flashRegion1 = {0x10000000, 0x100000};
        flashRegion2 = {0x08000000, 0x300000};
        flashRegion3 = {0x08300000, 0x20000};
        flashRegion4 = {0x68210000, 0x100000};
        break;
    case V5:
        flashRegion1 = {0x08000000, 0x100000};
        flashRegion2 = {0x08100000, 0x200000};
        flashRegion3 = {0x080F0000, 0xC0000};
        flashRegion4 = {0x68210000, 0x100000};
        break;
    case V6:
        flashRegion1 = {0x00000000, 0x100000};
        flashRegion2 = {0x08100000, 0x200000};
        flashRegion3 = {0x080F0000, 0xC0000};
        flashRegion4 = {0x68210000, 0x100000};
        break;
    }
}

uchar Kelm5Device::getRowDeviceType()
{
    // The family base, or 7 for the first hardware (codes 7, 8 and anything outside 9 to 23).
    const uchar base = familyBase(deviceType);
    return base ? base : 7;
}

uchar Kelm5Device::getSkiDeviceType()
{
    const uchar base = familyBase(deviceType);
    return base ? uchar(base + 1) : 8;
}

uchar Kelm5Device::getBikeDeviceType()
{
    // The first hardware has no bike form, so 0 comes back there; code 19 gives 18 + 2 = 20.
    const uchar base = familyBase(deviceType);
    return base ? uchar(base + 2) : 0;
}

bool Kelm5Device::isCardInserted()
{
    return false;
}

void Kelm5Device::calcCrc32(unsigned int* words, unsigned int count, unsigned int* crc)
{
    // MSB-first CRC over whole 32-bit words: each word is XORed into the register, then 32 shifts
    // apply polynomial 0x04C11DB7; there is no final inversion.
    unsigned int value = 0xFFFFFFFFu;
    for (unsigned int i = 0; i < count; ++i) {
        value ^= words[i];
        for (int bit = 0; bit < 32; ++bit)
            value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
    }
    *crc = value;
}
