#pragma once

#include <QString>

namespace FormPatterns {

// What the contact fields of the feedback and problem-report pages accept (case-insensitive, the
// whole text): a plain e-mail address. Top-level domains run from 2 to 63 letters, so addresses
// such as name@museum.travel are accepted too.
inline QString emailPattern()
{
    return QStringLiteral("\\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,63}\\b");
}

// The machine radio button of convertMonitorPage that matches a newest-generation monitor (device
// type codes 7 to 23), so that the conversion page opens on the monitor's present machine: the ski
// codes (8, 10, 13, 16, 19, 22) check the Nordane, the bike codes (11, 14, 17, 20, 23) the bike, and
// the rower codes the model given by the rower model type (0 Series 4, 1 Series 3, 2 Series 1).
// An empty name means that no button is to be checked: an older monitor or an unknown model type.
inline QString machineRadioForMonitor(int deviceTypeCode, int rowerModelType)
{
    if (deviceTypeCode < 7 || deviceTypeCode > 23)
        return {};
    switch (deviceTypeCode) {
    case 8:
    case 10:
    case 13:
    case 16:
    case 19:
    case 22:
        return QStringLiteral("radioButtonConvertToNordane");
    case 11:
    case 14:
    case 17:
    case 20:
    case 23:
        return QStringLiteral("radioButtonConvertToBike");
    default:
        break;
    }
    switch (rowerModelType) {
    case 0:
        return QStringLiteral("radioButtonConvertToSeries4");
    case 1:
        return QStringLiteral("radioButtonConvertToSeries3");
    case 2:
        return QStringLiteral("radioButtonConvertToSeries1");
    default:
        return {};
    }
}

} // namespace FormPatterns
