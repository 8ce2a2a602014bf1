#pragma once

// Small rules the firmware pages share: which device type codes are the newest monitor, and how a
// version number is written on the pages. The pages write versions differently on purpose (a whole
// major on the release page, three decimals on the choice page), so each rule has its own name.

#include "kelm5bundleinfo.h"
#include "kelmdevice.h"
#include "kelmfileversion.h"

#include <QString>

namespace FirmwarePageTexts {

inline bool isNewestMonitor(unsigned int deviceType)
{
    return deviceType >= 7 && deviceType <= 23;
}

// The monitor's model name in the pages' texts ("Kelm3", "Kelm4" or "Kelm5"), from its device type
// code: the monitor object's own name follows the USB product string once it has come back.
inline QString modelName(const KelmDevice* device)
{
    if (!device)
        return {};
    const unsigned int t = device->deviceType;
    if (isNewestMonitor(t))
        return QStringLiteral("Kelm5");
    if (t == 3 || t == 4 || t == 6)
        return QStringLiteral("Kelm4");
    return QStringLiteral("Kelm3");
}

// A combined version number (major × 1000 + build) with three decimals: 32012 gives "32.012".
inline QString threeDecimals(unsigned int combined)
{
    return QStringLiteral("%1").arg(double(float(combined) / 1000.0f), 0, 'f', 3);
}

// The version a monitor runs now: the bare major when its build (minor) number is 0, otherwise
// three decimals. The newest monitor's comes from the bundle it reported.
inline QString currentVersionText(const KelmDevice* device)
{
    if (isNewestMonitor(device->deviceType) && device->bundleInfo) {
        const Kelm5_BUNDLE_INFO& info = *device->bundleInfo;
        if (info.build == 0)
            return QString::number(info.versionDigits);
        return threeDecimals(info.version);
    }
    if (device->firmwareMinor == 0)
        return QString::number(device->firmwareMajor);
    return QStringLiteral("%1").arg(
        double(float(device->firmwareMajor) + float(device->firmwareMinor) / 1000.0f), 0, 'f', 3);
}

// A catalogue record's version with three decimals (the status page, the beta choice).
inline QString recordThreeDecimals(const Kelm_FILE_VERSION* record, bool newestMonitor)
{
    if (newestMonitor)
        return threeDecimals(record->bundle_info.version);
    return QStringLiteral("%1").arg(double(record->version), 0, 'f', 3);
}

// A catalogue record's whole major version (the release page's install button and status header).
inline QString recordWholeMajor(const Kelm_FILE_VERSION* record, bool newestMonitor)
{
    if (newestMonitor)
        return QString::number(record->bundle_info.version / 1000);
    return QString::number(int(record->version));
}

} // namespace FirmwarePageTexts
