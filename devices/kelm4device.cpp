/*
 * Sets up a Kelm4 device with 2 MiB flash, its five part numbers and all three default feature
 * flags on, then applies setFirmwareParams for the code.
 */
#include "kelm4device.h"

Kelm4Device::Kelm4Device(uchar code, QObject* parent) : KelmDevice(parent)
{
    flashSize = 0x200000;
    flashSizeIndex = 0;
    loaderPartNumber = QStringLiteral("5300-000121");
    loaderUpdatePartNumber = QStringLiteral("5300-000122");
    appPartNumber = QStringLiteral("5300-000118");
    imagePartNumber4 = QStringLiteral("5300-000119");
    imagePartNumber5 = QStringLiteral("5300-000120");
    deviceName = QStringLiteral("Kelm4");
    deviceType = code;
    defaultScreenState = true;
    defaultFirmwareSupported = true;
    defaultScreenCapture = true;
    setFirmwareParams(code);
}

// The first hardware of this generation has no ski form.
uchar Kelm4Device::getSkiDeviceType()
{
    // Only codes 4 and 6 have a ski form, 6; every other code, such as 3, gets 3 for both ski and
    // row.
    return (deviceType == 4 || deviceType == 6) ? 6 : 3;
}

uchar Kelm4Device::getRowDeviceType()
{
    return (deviceType == 4 || deviceType == 6) ? 4 : 3;
}
