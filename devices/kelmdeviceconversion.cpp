// Machine-type conversion: whether a monitor may become another rower model or machine form,
// the model type written into its non-volatile memory from its loader, and the model type
// read back.

#include "QsLog.h"
#include "kelm3device.h"
#include "kelm4device.h"
#include "kelm5device.h"
#include "kelm5memorymap.h"
#include "tkcmdsetcsafe.h"
#include "tkcmdsetddi.h"

#include <cstring>

namespace {

// EEPROM address of the 64-byte block that the older generations' model-type write reads, patches
// and writes back whole.
constexpr UINT16_T kOlderBlockAddress = 2048;
constexpr UINT16_T kBlockBytes = 64;
constexpr UINT16_T kNewestAreaAddress = 128;
// Address and memory kind that getErgModelType passes to readMem to read 128 bytes back. The write
// path uses EEPROM block reads at kNewestAreaAddress instead.
constexpr UINT32_T kNewestAreaMirror = 0x40000080;
constexpr UINT16_T kMirrorKind = 2;
// Size of the block read and rewritten at nvDataAddress. Only bytes 0 to 3 and 34 to 37 of it are
// changed.
constexpr UINT16_T kNvBlockBytes = 66;
// Starting reply length for each DDI call. The calls receive it by pointer, so it is set again
// before every reuse.
constexpr UINT16_T kReplyLength = 20;

// The model-type byte the newest monitor keeps for each model type code.
constexpr uchar kModelBytes[3] = {0x44, 0x43, 0x41};

// Text handed back whenever a conversion is not allowed, replacing any warning that was built.
QString refused()
{
    return QStringLiteral("Unable to convert this monitor.");
}
QString batteryWarning()
{
    return QStringLiteral(
        "Please note that if the monitor is Factory Reset or loses battery power for more than "
        "30 seconds the monitor will return to being set for a Series 4/5.");
}
QString resetWarning()
{
    return QStringLiteral("Please note that if the monitor is Factory Reset the monitor will return to being "
                          "set for a Series 4/5.");
}
QString slowPaceWarning()
{
    return QStringLiteral(" It may not work properly at a slow pace on Series 1 setting.");
}

// The message of an allowed conversion of the newest generation.
QString newestMessage(uchar model)
{
    // Model 2 gets both the reset warning and the slow-pace sentence, which begins with a space so
    // the two read as separate sentences. Model 1 gets only the reset warning, and any other model
    // gets an empty message.
    if (model == 2)
        return resetWarning() + slowPaceWarning();
    return model == 1 ? resetWarning() : QString();
}

bool olderConversion(uchar model, bool allowed, QString& message)
{
    // Cleared first, so an allowed conversion of a model other than 1 or 2 returns an empty
    // message.
    message.clear();
    if (!allowed) {
        message = refused();
        return false;
    }
    if (model == 1 || model == 2)
        message = batteryWarning();
    return true;
}

} // namespace

bool Kelm3Device::isConversionOk(uchar modelType, uchar target, QString& message)
{
    // Device types 2 and 5 may go to targets 1, 2 or 5, and every other type only to 1. Example:
    // deviceType 3 with target 2 is refused.
    const bool allowed =
        (deviceType == 2 || deviceType == 5) ? (target == 1 || target == 2 || target == 5) : target == 1;
    return olderConversion(modelType, allowed, message);
}

bool Kelm4Device::isConversionOk(uchar modelType, uchar target, QString& message)
{
    // Target 3 is open to every device type. Targets 4 and 6 are allowed only when the device type
    // is itself 4 or 6. Example: deviceType 5 with target 4 is refused.
    const bool allowed =
        ((deviceType == 4 || deviceType == 6) && (target == 4 || target == 6)) || target == 3;
    return olderConversion(modelType, allowed, message);
}

bool Kelm5Device::isConversionOk(uchar modelType, uchar target, QString& message)
{
    message.clear();
    const uchar t = deviceType;
    bool allowed = false;
    QString text;
    // There are three families: types 9 to 11 and 18 to 23; types 12 to 17; and all others, which
    // may go only to 7 or 8, depending on firmware.
    if ((t >= 9 && t <= 11) || (t >= 18 && t <= 23)) {
        if (target == 9 || target == 10 || (target >= 18 && target <= 23)) {
            allowed = true;
            text = newestMessage(modelType);
        } else if (target == 11 && (hardwareMajor == 612 || hardwareMajor > 620)) {
            allowed = true;
        }
    } else if (t >= 12 && t <= 17) {
        allowed = target >= 12 && target <= 23;
        text = newestMessage(modelType);
    } else if (target == 7 || target == 8) {
        // Firmware from 1 to 150 gets the newest-generation message. Firmware from 700 to 850 gets
        // the reset warning without the slow-pace sentence. Any other firmware is refused.
        if (firmwareMajor >= 1 && firmwareMajor <= 150) {
            allowed = true;
            text = newestMessage(modelType);
        } else if (firmwareMajor >= 700 && firmwareMajor <= 850) {
            allowed = true;
            text = (modelType == 1 || modelType == 2) ? resetWarning() : QString();
        }
    }
    message = allowed ? text : refused();
    return allowed;
}

// The part every generation shares: remember the target and the language, and in application
// mode arm the conversion and send the monitor to its loader. True when that was done (the
// caller's work is over); false when the monitor is in its loader and the write is due.
static bool armConversion(KelmDevice* d, uchar modelType, bool eraseArea, bool* armed)
{
    // Stored before either branch, so the write made in the loader pass uses it. The language is
    // saved only when it is read back, otherwise the earlier savedLanguage stays for
    // restoreErgAfterModelTypeUpdate.
    d->pendingModelType = modelType;
    uchar language = 0;
    if (d->getLanguage(&language))
        d->savedLanguage = language;
    // In application mode, the step and erase flag are recorded and the monitor is restarted into
    // its loader. A later call made while in the loader takes the other branch and does the write.
    if (d->runState != KelmDevice::RunStateLoader) {
        d->conversionStep = 1;
        // Keeps eraseArea across the restart. The older generations always pass false.
        d->conversionFlag = eraseArea;
        d->startLoader();
        *armed = true;
        return true;
    }
    *armed = false;
    return false;
}

// The older generations' write: the 64-byte EEPROM block at 2048 with the model type at byte
// 35, the CRC-16 of bytes 32 to 45 at 30 and the CRC-16 of bytes 2 to 63 at 0, little-endian.
static void writeOlderModelType(KelmDevice* d)
{
    UINT8_T block[kBlockBytes];
    UINT16_T reply = kReplyLength;
    ERRCODE_T code = tkcmdsetDDI_read_eeblk8(d->unitId, kOlderBlockAddress, block, kBlockBytes, &reply);
    // The block is patched and written only when the read succeeded. Either failure is only
    // logged.
    if (code == 0) {
        // The inner CRC is computed and stored first, because bytes 30 and 31 lie inside the range
        // 2 to 63 that the outer CRC covers.
        block[35] = d->pendingModelType;
        unsigned short crc = 0;
        d->calcCrc16(block + 32, 14, &crc);
        block[30] = UINT8_T(crc);
        block[31] = UINT8_T(crc >> 8);
        d->calcCrc16(block + 2, kBlockBytes - 2, &crc);
        block[0] = UINT8_T(crc);
        block[1] = UINT8_T(crc >> 8);
        reply = kReplyLength;
        code = tkcmdsetDDI_write_eeblk8(d->unitId, kOlderBlockAddress, block, kBlockBytes, &reply);
    }
    if (code == 0) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "***** Successfully updated the EEPROM *****";
    } else {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "*Error" << code;
    }
}

static bool setOlderModelType(KelmDevice* d, bool typeAccepted, uchar modelType)
{
    // A device type that does not accept conversion returns false without touching the device.
    if (!typeAccepted)
        return false;
    bool armed = false;
    if (armConversion(d, modelType, false, &armed))
        return true;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** Setting Erg Model Type *****";
    writeOlderModelType(d);
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** END Setting Erg Model Type *****";
    // Runs whether or not the EEPROM write succeeded, and returns false either way. The return
    // value therefore says only whether the loader was started.
    d->conversionStep = 2;
    d->startApp();
    return false;
}

bool Kelm3Device::setModelType(uchar modelType, bool)
{
    // Only device types 2 and 5 accept the write. The erase flag is ignored.
    return setOlderModelType(this, deviceType == 2 || deviceType == 5, modelType);
}

bool Kelm4Device::setModelType(uchar modelType, bool)
{
    return setOlderModelType(this, deviceType == 4 || deviceType == 6, modelType);
}

bool Kelm5Device::writeModelType(bool eraseArea)
{
    // The 128-byte area of the two EEPROM blocks at 128 and 192.
    UINT8_T area[2 * kBlockBytes];
    // Both halves are read before anything is written, so a read failure leaves the EEPROM
    // untouched.
    for (int half = 0; half < 2; ++half) {
        UINT16_T reply = kReplyLength;
        const ERRCODE_T code =
            tkcmdsetDDI_read_eeblk8(unitId, UINT16_T(kNewestAreaAddress + half * kBlockBytes),
                                    area + half * kBlockBytes, kBlockBytes, &reply);
        if (code != 0) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "*Error" << code;
            return false;
        }
    }
    // Only codes 0 to 2 have a byte. Any other code leaves byte 9 as read, but the CRC is still
    // rewritten.
    if (pendingModelType < 3)
        area[9] = kModelBytes[pendingModelType];
    // 31 four-byte words starting at byte 4 cover bytes 4 to 127. Their CRC-32 goes into bytes 0
    // to 3 in host byte order.
    unsigned int words[31];
    std::memcpy(words, area + 4, sizeof words);
    unsigned int crc = 0;
    calcCrc32(words, 31, &crc);
    std::memcpy(area, &crc, 4);
    // A failure on the second half returns false after the first half is already written.
    for (int half = 0; half < 2; ++half) {
        UINT16_T reply = kReplyLength;
        const ERRCODE_T code =
            tkcmdsetDDI_write_eeblk8(unitId, UINT16_T(kNewestAreaAddress + half * kBlockBytes),
                                     area + half * kBlockBytes, kBlockBytes, &reply);
        if (code != 0) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "*Error" << code;
            return false;
        }
    }
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** Successfully updated the EEPROM *****";

    // The non-volatile data block loses the words the old model left there.
    UINT8_T nv[kNvBlockBytes];
    UINT16_T reply = kReplyLength;
    // A failure here returns false after the EEPROM area has already been updated.
    ERRCODE_T code = tkcmdsetDDI_read_memblk8(unitId, nvDataAddress, nv, kNvBlockBytes, &reply);
    if (code != 0) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "*Error" << code;
        return false;
    }
    std::memset(nv, 0, 4);
    std::memset(nv + 34, 0, 4);
    reply = kReplyLength;
    // The result of this write is not checked. The code still holds the read's zero.
    tkcmdsetDDI_write_memblk8(unitId, nvDataAddress, nv, kNvBlockBytes, &reply);

    // Eight bytes of 0xFF at the start of the backup RAM the code's map names.
    const UINT8_T blank[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    reply = kReplyLength;
    // Skipped, and counted as success, when diagRegion2 has no size.
    code = diagRegion2.size ? tkcmdsetDDI_write_memblk8(unitId, diagRegion2.address, blank, 8, &reply) : 0;

    // The model flash area is erased whatever the earlier steps gave, and its outcome is the
    // result. A later successful conversion-area erase sets the result to true, and a failed one
    // leaves it unchanged.
    bool result =
        eraseFlashSectors(static_cast<UpdateWidget*>(nullptr),
                          Kelm5MemoryMap::getSectorEraseList(modelFlashArea.address, modelFlashArea.size));
    if (code == 0) {
        // The conversion area is erased only when eraseArea is set and the backup-RAM write
        // succeeded or was skipped.
        if (eraseArea && eraseFlashSectors(static_cast<UpdateWidget*>(nullptr),
                                           Kelm5MemoryMap::getSectorEraseList(spiConversionArea.address,
                                                                              spiConversionArea.size)))
            result = true;
    } else {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "*Error" << code;
    }
    return result;
}

bool Kelm5Device::setModelType(uchar modelType, bool eraseArea)
{
    bool armed = false;
    if (armConversion(this, modelType, eraseArea, &armed))
        return true;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** Setting Erg Model Type *****";
    // Unlike the older generations, the outcome of the write is returned after the monitor is sent
    // back to its application.
    const bool result = writeModelType(eraseArea);
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "***** END Setting Erg Model Type *****";
    conversionStep = 2;
    startApp();
    return result;
}

bool Kelm5Device::getErgModelType(uchar* modelType)
{
    UINT8_T area[2 * kBlockBytes];
    // Read with no parent and no progress dialog.
    if (!readMem(nullptr, area, kMirrorKind, kNewestAreaMirror, sizeof area, false))
        return false;
    for (uchar code = 0; code < 3; ++code) {
        // Byte 9 is compared with each of the three model bytes. If none matches, *modelType keeps
        // whatever the caller put there, yet true is still returned.
        if (area[9] == kModelBytes[code])
            *modelType = code;
    }
    return true;
}

void Kelm5Device::restoreErgAfterModelTypeUpdate()
{
    setDateTime(QDateTime::currentDateTime());
    // A saved language of 20 or above is not sent back to the monitor.
    if (savedLanguage < 20)
        setLanguage(savedLanguage);
}
