/*
 * Sets up a Kelm3 device: 1 MiB flash, fixed part numbers, all three default feature flags off,
 * then setFirmwareParams for the given code.
 */
#include "kelm3device.h"

Kelm3Device::Kelm3Device(uchar code, QObject* parent) : KelmDevice(parent)
{
    flashSize = 0x100000;
    flashSizeIndex = 0;
    loaderPartNumber = QStringLiteral("5300-000025");
    loaderUpdatePartNumber = QStringLiteral("5300-000092");
    appPartNumber = QStringLiteral("5300-000022");
    imagePartNumber5 = QStringLiteral("5300-000039");
    deviceName = QStringLiteral("Kelm3");
    deviceType = code;
    defaultScreenState = false;
    defaultFirmwareSupported = false;
    defaultScreenCapture = false;
    setFirmwareParams(code);
}

// Codes 2 and 5, kelm3a and kelm3aski in getDeviceNameFromType, give ski 5 and row 2; code 0 gives
// 0; any other code gives 1.
uchar Kelm3Device::getSkiDeviceType()
{
    switch (deviceType) {
    case 0:
        return 0;
    case 2:
    case 5:
        return 5;
    default:
        return 1;
    }
}

uchar Kelm3Device::getRowDeviceType()
{
    switch (deviceType) {
    case 0:
        return 0;
    case 2:
    case 5:
        return 2;
    default:
        return 1;
    }
}
