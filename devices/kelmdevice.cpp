/*
 * Holds the state and command sequences shared by every monitor model. getVersion is the poll: it
 * reads the firmware and hardware texts, decides from them and the USB product id whether the
 * loader, the loader-update application or the application runs, corrects the device type code,
 * reads serial and loader versions, and emits deviceStateChanged when the run state moved.
 * Entering the application without a handshake calls reset, which unlocks the monitor through
 * Kelm3Auth_unlock and sets the feature flags from the product configuration. Card reads and
 * writes go in 64-byte blocks and hold operationInProgress, so the card polls return early while
 * they run.
 */
#include "kelmdevice.h"

#include "QsLog.h"
#include "durations.h"
#include "kelm3auth.h"
#include "quilletbinary.h"
#include "tkcmdsetcsafe.h"
#include "tkcmdsetddi.h"
#include "tkdatalog.h"
#include "tkmessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <cstring>
#include <memory>

namespace {

// Version texts are read into 20-byte buffers; bufferText stops at the first NUL or at 20.
constexpr int kVersionBuffer = 20;
constexpr int kSerialBuffer = 16;
// Card transfers move 64 bytes per command; the largest card accepted is 32768 bytes, 512 blocks.
constexpr uint kCardBlock = 64;
constexpr uint kMaxCardSize = 32768;
// The smallest progress range a card read shows a dialog for.
constexpr int kReadDialogMinimum = 6;
// Without a validated header the card's size is unknown; writes stay within the smallest
// card there is, so that a 16 KiB card is never written past its end.
constexpr uint kUnvalidatedWriteLimit = 16384;
// First argument of every set_screen_state call here; the values below are the second.
constexpr UINT8_T kScreenStateType = 1;
constexpr UINT8_T kScreenMainMenu = 6;
constexpr UINT8_T kScreenTransferStarts = 7;
constexpr UINT8_T kScreenWriteEnds = 8;
constexpr UINT8_T kScreenRedraw = 255;

// Product ids a monitor reports while its loader or its loader-update application runs.
constexpr UINT16_T kLoaderProductIds[] = {11, 16, 21, 31, 36, 41, 51, 56, 61, 71, 76, 81, 91, 96, 101};
// Each loader-update id is one more than the loader id at the same position.
constexpr UINT16_T kLoaderUpdateProductIds[] = {12, 17, 22, 32, 37, 42, 52, 57, 62, 72, 77, 82, 92, 97, 102};

template <size_t N> bool contains(const UINT16_T (&list)[N], UINT16_T value)
{
    for (UINT16_T v : list) {
        if (v == value)
            return true;
    }
    return false;
}

// A version string's number at characters first..first+2 (decimal; 0 when not a number).
UINT16_T versionNumber(const QString& text, int first)
{
    bool ok = false;
    // mid clips at the text's end, so a short text gives fewer characters or none and toUInt then
    // fails to 0; "061" gives 61.
    const uint value = text.mid(first, 3).toUInt(&ok);
    return ok ? UINT16_T(value) : 0;
}

QString bufferText(const char* buffer, size_t capacity)
{
    // strnlen bounds the length by capacity, so a buffer filled to the end without a NUL still
    // converts only its capacity bytes.
    return QString::fromLatin1(buffer, qsizetype(strnlen(buffer, capacity)));
}

bool isKelm5Type(UINT8_T type)
{
    // Codes 7 to 23 are the names from kelm5 to kelm5v6bk in getDeviceNameFromType.
    return type >= 7 && type <= 23;
}

// Processes events for at most ms milliseconds.
void processEventsFor(int ms)
{
    // The timeout limits how long this one call spends on pending events.
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
}

} // namespace

KelmDevice::KelmDevice(QObject* parent) : QObject(parent)
{
    // The timer repeats every 200 ms for the object's life; each timeout clears readyWait, which
    // waitForReadyTick waits on.
    readyTimer = new QTimer(this);
    connect(readyTimer, &QTimer::timeout, this, &KelmDevice::readyTimerDone);
    readyTimer->start(200);
}

KelmDevice::~KelmDevice() = default;

// --- Version read ------------------------------------------------------------------------------

bool KelmDevice::getVersion()
{
    // versionBusy is only reported here: a call that finds it set still runs, and clears it when
    // done.
    if (versionBusy) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "--- getVersion BUSY ---";
    }
    versionBusy = true;
    // entryState lets the end of the call tell whether the run state changed and a signal is due.
    const UINT8_T entryState = runState;
    bool result = true;

    char buffer[kVersionBuffer] = {};
    lastError = tkcmdsetDDI_fw_version(unitId, buffer, sizeof buffer);
    if (lastError != 0) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Error with tkcmdsetDDI_fw_version.  Unit" << unitId << "Last Error=" << lastError;
        runState = RunStateNone;
        communicating = false;
        result = false;
        // When the monitor was already out of contact nothing changed, so the call returns without
        // a signal.
        if (entryState == RunStateNone) {
            versionBusy = false;
            return false;
        }
    } else {
        communicating = true;
        // Minors are set again only on the paths that read the loader version; otherwise they stay
        // 0.
        firmwareMinor = 0;
        loaderMinor = 0;
        firmwareVersion = bufferText(buffer, sizeof buffer);
        // The major is the number in characters 12 to 14 of the text.
        firmwareMajor = versionNumber(firmwareVersion, 12);

        char hardware[kVersionBuffer] = {};
        lastError = tkcmdsetDDI_hw_version(unitId, hardware, sizeof hardware);
        if (lastError != 0) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Error with tkcmdsetDDI_hw_version.  Unit" << unitId
                         << "Last Error=" << lastError;
            hardwareVersion.clear();
            hardwareMajor = 0;
            // Returning here leaves runState as it was on entry, so no state change is signalled.
            versionBusy = false;
            return false;
        }
        hardwareVersion = bufferText(hardware, sizeof hardware);
        hardwareMajor = versionNumber(hardwareVersion, 12);
        // Follows the hardwareMajor read because applyHardwarePartNumber checks it for 600.
        applyHardwarePartNumber();

        // The loader test comes first; a text or product id from neither list is taken as the
        // application.
        if (firmwareVersion.contains(loaderPartNumber) || contains(kLoaderProductIds, usbProductId))
            readLoaderState();
        else if (firmwareVersion.contains(loaderUpdatePartNumber) ||
                 contains(kLoaderUpdateProductIds, usbProductId))
            readLoaderUpdateState();
        else
            readApplicationState();

        UINT16_T size = 0;
        // maxReportSize keeps its last value when this query fails; the flash transfers size their
        // blocks from it. In this branch lastError reported below is this query's code.
        lastError = tkcmdsetDDI_max_report_size(unitId, &size);
        if (lastError == 0)
            maxReportSize = size;
    }

    if (runState != entryState) {
        // Entering the application while in contact but before the handshake runs reset first, so
        // its flags are in place when deviceStateChanged goes out.
        if (communicating && runState == RunStateApplication && !authenticated)
            reset();
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Device State Change - Get Version.  Unit" << unitId
                     << "Communicating=" << (communicating ? "true" : "false") << "Last Error=" << lastError;
        emit deviceStateChanged(unitId, communicating, UINT16_T(lastError));
    }
    versionBusy = false;
    return result;
}

void KelmDevice::applyHardwarePartNumber()
{
    // The first 11 characters are the hardware part number. Two of them fix the device type; the
    // others only mark new hardware and, with hardware major 600, switch to the 4 MiB SPI layout.
    const QString part = hardwareVersion.left(11);
    if (part == QLatin1String("6400-000189")) {
        deviceType = 4;
        newHardware = true;
        // setFirmwareParams takes the code as its argument, so its order against the deviceType
        // assignment does not matter.
        setFirmwareParams(4);
    } else if (part == QLatin1String("6400-000214")) {
        setFirmwareParams(2);
        deviceType = 2;
        newHardware = true;
    } else if (part == QLatin1String("6400-000370") || part == QLatin1String("6400-000453") ||
               part == QLatin1String("6400-000454") || part == QLatin1String("6400-000461") ||
               part == QLatin1String("6400-000458") || part == QLatin1String("6400-000270")) {
        newHardware = true;
        if (hardwareMajor == 600)
            applyFourMiBSpiLayout();
    }
}

void KelmDevice::readLoaderState()
{
    runState = RunStateLoader;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "Loader running";
    // checkUpdateStatus calls the virtual getUpdateStatus, which the base class answers with
    // false.
    if (isKelm5Type(deviceType))
        checkUpdateStatus();
    // The loader cannot tell the machine form; the last application read could.
    if (deviceType == 7 && lastAppDeviceType == 8)
        deviceType = 8;
    else if (deviceType == 4 && lastAppDeviceType == 6)
        deviceType = 6;
    else if (deviceType == 2 && lastAppDeviceType == 5)
        deviceType = 5;
    // Only codes outside 7 to 23 ask special 19; when it fails, flashProbeArgument keeps its
    // previous value for the flash-size query below.
    if (!isKelm5Type(deviceType)) {
        UINT32_T answer = 0;
        if (tkcmdsetDDI_special(unitId, 19, 0, &answer) == 0)
            flashProbeArgument = answer != 0 ? 0x6000000 : 0x4000000;
    }
    // Without a serial number the loader and flash-size reads are skipped; lastError then holds
    // the serial read's code.
    if (!readSerialIntoMember())
        return;
    if ((deviceType >= 2 && deviceType <= 23) || firmwareMajor >= 95) {
        char buffer[kVersionBuffer] = {};
        // With the loader running, its version comes from the same command that filled
        // firmwareVersion, so both hold the running loader's text.
        lastError = tkcmdsetDDI_fw_version(unitId, buffer, sizeof buffer);
        if (lastError != 0) {
            loaderVersion.clear();
            loaderMajor = 0;
        } else {
            loaderVersion = bufferText(buffer, sizeof buffer);
            loaderMajor = versionNumber(loaderVersion, 12);
        }
        firmwareMinor = versionNumber(firmwareVersion, 16);
        loaderMinor = versionNumber(loaderVersion, 16);
    }
    // lastError is 0 here either from the version read above or, when that was skipped, from the
    // serial read.
    if (lastError == 0 &&
        ((deviceType >= 2 && deviceType <= 6) || (firmwareMajor >= 239 && !isKelm5Type(deviceType)))) {
        UINT32_T answer = 0;
        // The answer is stored as flashSize and mapped to an index; on failure both keep their
        // values.
        lastError = tkcmdsetDDI_special(unitId, 84, flashProbeArgument, &answer);
        if (lastError == 0) {
            flashSize = answer;
            setFlashSizeIndex(answer);
        }
    }
}

void KelmDevice::setFlashSizeIndex(UINT32_T answer)
{
    // Codes 2 to 6 use one scheme, all others another: 0x400000 gives 1 or 3; 0x200000 gives 0, or
    // for the others 1 below hardware major 450 and 2 from it; 0x100000 gives 0 for the others;
    // any other answer keeps the current index.
    const bool olderNewHardware = deviceType >= 2 && deviceType <= 6;
    if (answer == 0x400000)
        flashSizeIndex = olderNewHardware ? 1 : 3;
    else if (answer == 0x200000)
        flashSizeIndex = olderNewHardware ? 0 : (hardwareMajor < 450 ? 1 : 2);
    else if (answer == 0x100000 && !olderNewHardware)
        flashSizeIndex = 0;
}

void KelmDevice::readLoaderUpdateState()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "Loader update running";
    runState = RunStateLoaderUpdate;
    // The serial read's result is not checked; the update status is read either way.
    readSerialIntoMember();
    if (isKelm5Type(deviceType))
        checkUpdateStatus();
}

void KelmDevice::readApplicationState()
{
    loaderMajor = 0;
    loaderMinor = 0;
    runState = RunStateApplication;
    // Ski firmware is numbered 700 and up.
    if (firmwareMajor > 699) {
        // Example: major 712 on code 2 gives 5, major 650 on code 5 gives 2; codes from 9 up are
        // left as they are.
        if (deviceType == 2)
            deviceType = 5;
        else if (deviceType == 4)
            deviceType = 6;
        else if (deviceType == 7)
            deviceType = 8;
    } else {
        if (deviceType == 5)
            deviceType = 2;
        else if (deviceType == 6)
            deviceType = 4;
        else if (deviceType == 8)
            deviceType = 7;
    }
    // Kept so that a later loader, which cannot tell the form, restores this code.
    lastAppDeviceType = deviceType;
    if (readSerialIntoMember() && ((deviceType >= 2 && deviceType <= 23) || firmwareMajor >= 95)) {
        char buffer[kVersionBuffer] = {};
        // The application reports the loader's version through its own command; a failure clears
        // it.
        lastError = tkcmdsetDDI_loader_fw_version(unitId, buffer, sizeof buffer);
        if (lastError != 0) {
            loaderVersion.clear();
            loaderMajor = 0;
        } else {
            loaderVersion = bufferText(buffer, sizeof buffer);
            loaderMajor = versionNumber(loaderVersion, 12);
        }
        firmwareMinor = versionNumber(firmwareVersion, 16);
        loaderMinor = versionNumber(loaderVersion, 16);
    }
    if (isKelm5Type(deviceType))
        checkUpdateStatus();
}

void KelmDevice::checkUpdateStatus()
{
    const UINT32_T oldType = updateType;
    const UINT16_T oldInfo = updateInfo;
    // getUpdateStatus starts from the current values; on failure the stored ones stay untouched.
    uint type = updateType;
    ushort info = updateInfo;
    if (!getUpdateStatus(&type, &info)) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "FAILED getUpdateStatus";
        return;
    }
    updateType = type;
    // Only the low byte of info is kept; a change in either value emits deviceUpdateStateChanged
    // once.
    updateInfo = UINT16_T(info & 0xFF);
    if (updateType != oldType || updateInfo != oldInfo) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "UpdateType=" << QString::number(updateType, 16) << "UpdateInfo=" << updateInfo;
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Update status changed";
        emit deviceUpdateStateChanged(updateType, updateInfo);
    }
}

bool KelmDevice::readSerialIntoMember()
{
    // 17 bytes with 16 asked for leave a terminator after a full 16-character serial.
    char buffer[kSerialBuffer + 1] = {};
    lastError = tkcmdsetDDI_serial_number(unitId, buffer, kSerialBuffer);
    if (lastError != 0)
        return false;
    const QString text = bufferText(buffer, kSerialBuffer).trimmed();
    // An empty or all-blank serial keeps the previous serialNumber yet still counts as success.
    if (text.isEmpty()) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "***Read of Serial Number returned NULL";
    } else
        serialNumber = text;
    return true;
}

// --- Handshake ------------------------------------------------------------------------------------

bool KelmDevice::reset()
{
    // A transfer that sets the monitor up first keeps its own guard when the handshake ends.
    const bool wasInProgress = operationInProgress;
    // The guard keeps the card polls from sending commands during the handshake.
    operationInProgress = true;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "****Authenticating Kelm***";
    // Kelm3Auth_unlock leaves productConfig as it was when the firmware has no configuration or
    // its read fails.
    lastError = Kelm3Auth_unlock(unitId, &productConfig);
    if (lastError != 0) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "****FAILED Kelm Authentication***" << lastError;
        communicating = false;
        screenStateSupported = false;
        authenticated = false;
        operationInProgress = wasInProgress;
        return false;
    }
    authenticated = true;
    communicating = true;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "****PASSED Kelm Authentication***" << lastError;
    const UINT16_T revision = productConfig.field2;
    const UINT16_T hardware = productConfig.field6;
    const UINT8_T type = deviceType;
    // Example: revision 88 enables the screen state but not firmwareSupported, which needs more
    // than 88; hardware 64, codes 2 and 5, or the defaults enable both.
    screenStateSupported = revision >= 88 || hardware >= 64 || type == 2 || type == 5 || defaultScreenState;
    firmwareSupported = revision > 88 || hardware >= 64 || type == 2 || type == 5 || defaultFirmwareSupported;
    // Capture needs revision 100 on code 1, 19 on codes 3, 5 and 6, 303 on codes 2 and 4; code 5
    // with revision 18 gets it only from defaultScreenCapture.
    screenCaptureSupported = (type == 1 && revision >= 100) ||
                             ((type == 3 || type == 5 || type == 6) && revision >= 19) ||
                             ((type == 2 || type == 4) && revision >= 303) || defaultScreenCapture;
    // A pending clock setting is sent once, after a good handshake; the main menu is requested
    // only when screen states work.
    if (dateTimePending) {
        setDateTime(QDateTime::currentDateTime());
        dateTimePending = false;
        if (screenStateSupported)
            tkcmdsetCSAFE_set_screen_state(unitId, kScreenStateType, kScreenMainMenu);
    }
    operationInProgress = wasInProgress;
    return true;
}

// --- Clock, language, modes, serial, errors -----------------------------------------------------

bool KelmDevice::setDateTime(QDateTime dateTime)
{
    // Converts to a 12-hour form: hour 0 becomes 12 with afternoon 0, 12 stays 12 with afternoon
    // 1, 23 becomes 11 with afternoon 1.
    const int hour24 = dateTime.time().hour();
    UINT8_T hour = UINT8_T(hour24);
    UINT8_T afternoon = 0;
    if (hour24 == 0) {
        hour = 12;
    } else if (hour24 == 12) {
        afternoon = 1;
    } else if (hour24 > 12) {
        hour = UINT8_T(hour24 - 12);
        afternoon = 1;
    }
    const QDate date = dateTime.date();
    lastError = tkcmdsetCSAFE_set_datetime(unitId, hour, UINT8_T(dateTime.time().minute()), afternoon,
                                           UINT8_T(date.month()), UINT8_T(date.day()), UINT16_T(date.year()));
    return lastError == 0;
}

bool KelmDevice::getLanguage(uchar* language)
{
    lastError = tkcmdsetCSAFE_get_language_type(unitId, language);
    return lastError == 0;
}

bool KelmDevice::setLanguage(uchar language)
{
    // Codes above 19 are refused without a command, leaving lastError as it was.
    if (language > 19)
        return false;
    lastError = tkcmdsetCSAFE_set_language_type(unitId, language);
    if (lastError != 0)
        return false;
    // After a good change the screen goes to the main menu, and refreshDisplay requests a redraw
    // after the monitorDisplayRefresh duration.
    tkcmdsetCSAFE_set_screen_state(unitId, kScreenStateType, kScreenMainMenu);
    QTimer::singleShot(Durations::get(QStringLiteral("monitorDisplayRefresh"), 1000), this,
                       &KelmDevice::refreshDisplay);
    return true;
}

bool KelmDevice::startApp()
{
    // modeSwitchRequested is set before the request, whatever its result.
    modeSwitchRequested = true;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "----JUMP TO APP----";
    lastError = tkcmdsetDDI_set_feature(unitId, 2);
    return lastError == 0;
}

bool KelmDevice::startLoader()
{
    modeSwitchRequested = true;
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "----JUMP TO LOADER----";
    // From the loader-update application the jump is refused unless the loader image passes
    // isImageValid.
    if (runState == RunStateLoaderUpdate && !isImageValid(false))
        return false;
    if (newHardware) {
        lastError = tkcmdsetDDI_set_feature(unitId, 4);
        // Firmware 300.000 and older may miss the first request.
        const double version = (double(firmwareMajor) + double(firmwareMinor) / 1000.0) * 1000.0;
        if (version <= 300000.0)
            tkcmdsetDDI_set_feature(unitId, 4);
    } else {
        lastError = tkcmdsetDDI_set_feature(unitId, 1);
    }
    return lastError == 0;
}

bool KelmDevice::getSerialNumber(QString& serial)
{
    char buffer[kSerialBuffer + 1] = {};
    lastError = tkcmdsetDDI_serial_number(unitId, buffer, kSerialBuffer);
    if (lastError != 0) {
        serial.clear();
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "**KelmDevice::getSerialNumber - Unable to get Serial #. Error= " << lastError;
        return false;
    }
    // left(16) then trimmed drops padding on both ends; the buffer's 17th byte is its terminator.
    serial = bufferText(buffer, kSerialBuffer).left(16).trimmed();
    return true;
}

QString KelmDevice::errorText()
{
    char buffer[256] = {};
    tkcmdsetDDI_get_error_text(lastError, buffer, sizeof buffer);
    // Decoded as UTF-8, bounded by the 256-byte buffer even without a NUL.
    return QString::fromUtf8(buffer, qsizetype(strnlen(buffer, sizeof buffer)));
}

uint KelmDevice::getCombinedVersion(ushort major, ushort minor)
{
    // Major fills the high 16 bits and only minor's low byte is kept: getCombinedVersion(27, 2) is
    // 0x1B0002, and minor 0x102 counts as 2.
    return (uint(major) << 16) | (minor & 0xFFu);
}

bool KelmDevice::resetFactoryDefaults()
{
    lastError = tkcmdsetCSAFE_set_factory_defaults(unitId);
    return lastError == 0;
}

// --- Device type codes ---------------------------------------------------------------------------

QString KelmDevice::getDeviceNameFromType(uchar code)
{
    static const char* const names[] = {"kelm3",      "kelm3",      "kelm3a",     "kelm4",      "kelm4a",
                                        "kelm3aski",  "kelm4aski",  "kelm5",      "kelm5ski",   "kelm5v2",
                                        "kelm5v2ski", "kelm5v2bk",  "kelm5v3",    "kelm5v3ski", "kelm5v3bk",
                                        "kelm5v4",    "kelm5v4ski", "kelm5v4bk",  "kelm5v5",    "kelm5v5ski",
                                        "kelm5v5bk",  "kelm5v6",    "kelm5v6ski", "kelm5v6bk"};
    // Codes past the 24-entry table fall back to the first name, which codes 0 and 1 also share.
    return QString::fromLatin1(code < std::size(names) ? names[code] : names[0]);
}

void KelmDevice::setRowDeviceType()
{
    // Maps a ski or bike code to the row code of its family; row codes and codes outside the
    // families stay.
    switch (deviceType) {
    case 5:
        deviceType = 2;
        break;
    case 6:
        deviceType = 4;
        break;
    case 8:
        deviceType = 7;
        break;
    case 10:
    case 11:
        deviceType = 9;
        break;
    case 13:
    case 14:
        deviceType = 12;
        break;
    case 16:
    case 17:
        deviceType = 15;
        break;
    case 19:
    case 20:
        deviceType = 18;
        break;
    case 22:
    case 23:
        deviceType = 21;
        break;
    default:
        break;
    }
}

void KelmDevice::setSkiDeviceType()
{
    // Maps a row or bike code to the ski code of its family; ski codes, 0, 1, 3 and codes above 23
    // stay.
    switch (deviceType) {
    case 2:
        deviceType = 5;
        break;
    case 4:
        deviceType = 6;
        break;
    case 7:
        deviceType = 8;
        break;
    case 9:
    case 11:
        deviceType = 10;
        break;
    case 12:
    case 14:
        deviceType = 13;
        break;
    case 15:
    case 17:
        deviceType = 16;
        break;
    case 18:
    case 20:
        deviceType = 19;
        break;
    case 21:
    case 23:
        deviceType = 22;
        break;
    default:
        break;
    }
}

void KelmDevice::setBikeDeviceType()
{
    // Only the families from code 9 have a bike form; every earlier code stays unchanged.
    switch (deviceType) {
    case 9:
    case 10:
        deviceType = 11;
        break;
    case 12:
    case 13:
        deviceType = 14;
        break;
    case 15:
    case 16:
        deviceType = 17;
        break;
    case 18:
    case 19:
        deviceType = 20;
        break;
    case 21:
    case 22:
        deviceType = 23;
        break;
    default:
        break;
    }
}

void KelmDevice::setFirmwareParams(uchar code)
{
    enum Column
    {
        Oldest,      // 0, 1, 3 and codes above 23
        NewHardware, // 2, 4, 5, 6
        Kelm5,       // 7 to 11, 18 to 23
        Kelm5v3,     // 12 to 14
        Kelm5v4      // 15 to 17
    };
    Column column = Oldest;
    // Example: code 13 falls in Kelm5v3, code 19 in Kelm5, code 3 in Oldest.
    if (code == 2 || (code >= 4 && code <= 6))
        column = NewHardware;
    else if ((code >= 7 && code <= 11) || (code >= 18 && code <= 23))
        column = Kelm5;
    else if (code >= 12 && code <= 14)
        column = Kelm5v3;
    else if (code >= 15 && code <= 17)
        column = Kelm5v4;

    // These values are the same for every column; the switch below sets the rest.
    pointerMemoryKind = 5;
    ramMemoryKind = 0;
    screenSize = 3200;
    screenWidth = 160;
    screenHeight = 160;
    screenDepth = 1;
    flashWriteReplyLength = 20;
    flashReadReplyLength = 120;
    memWriteReplyLength = 20;
    spiReadReplyLength = column == Oldest ? 0 : 500;
    deviceByteOrder = column == Oldest ? 0 : 1;
    // Oldest and NewHardware leave diagRegion4, nvDataAddress and modelFlashArea as they were.
    switch (column) {
    case Oldest:
        screenAddress = 0xFFFE0800;
        diagRegion1 = {0x480, 0x18B80};
        diagRegion2 = {0, 0};
        diagRegion3 = {0, 0};
        break;
    case NewHardware:
        screenAddress = 0x600000;
        diagRegion1 = {0x200000, 0x10000};
        diagRegion2 = {0x301000, 0x4000};
        diagRegion3 = {0, 0};
        break;
    case Kelm5:
        screenAddress = 0x20001500;
        diagRegion1 = {0x20000000, 0x20000};
        diagRegion2 = {0x40024000, 0x1000};
        diagRegion3 = {0x10000000, 0x10000};
        diagRegion4 = {0xE000ED00, 0x8C};
        nvDataAddress = 0x40024010;
        // 0x3FE000 and 0x7FE000 are the last 0x2000 bytes below 4 MiB and 8 MiB, the SPI sizes
        // setMemoryMap gives codes 7 and 8 and the later groups.
        modelFlashArea = {(code == 7 || code == 8) ? 0x3FE000u : 0x7FE000u, 0x2000};
        break;
    case Kelm5v3:
        screenAddress = 0x20000000;
        diagRegion1 = {0x20000000, 0x40000};
        diagRegion2 = {0x40024000, 0x1000};
        diagRegion3 = {0, 0x40000};
        diagRegion4 = {0xE000ED00, 0x2AC};
        nvDataAddress = 0x40024018;
        modelFlashArea = {0x7FE000, 0x2000};
        break;
    case Kelm5v4:
        screenAddress = 0x20000000;
        diagRegion1 = {0x20000000, 0x8C000};
        diagRegion2 = {0x40024000, 0x1000};
        diagRegion3 = {0, 0x40000};
        diagRegion4 = {0xE000ED00, 0x2AC};
        nvDataAddress = 0x20000018;
        modelFlashArea = {0x7FE000, 0x2000};
        break;
    }

    // Where the application and loader images keep their headers in flash.
    if (code == 3) {
        appImageHeaderAddress = 0x04050000;
        loaderImageHeaderAddress = 0x04000400;
    } else if (column == NewHardware) {
        appImageHeaderAddress = 0x10050000;
        loaderImageHeaderAddress = 0x10000400;
    } else if (code >= 7 && code <= 23) {
        appImageHeaderAddress = 0x08020000;
        loaderImageHeaderAddress = 0x08010000;
    } else {
        appImageHeaderAddress = 0x04030000;
        loaderImageHeaderAddress = 0x04000400;
    }

    // The oldest firmware whose diagnostic log the decoder understands.
    switch (code) {
    case 7:
        diagLogMinVersion = 0x1B0002;
        break;
    case 8:
        diagLogMinVersion = 0x2D70002;
        break;
    case 9:
        diagLogMinVersion = 0xA40002;
        break;
    case 10:
        diagLogMinVersion = 0x3600002;
        break;
    case 11:
        diagLogMinVersion = 0;
        break;
    default:
        break;
    }
}

void KelmDevice::applyFourMiBSpiLayout()
{
    // Same offsets as setMemoryMap with a zero base: 0x400000 - 0x9000 = 0x3F7000, - 0x4000 =
    // 0x3FC000, - 0x8000 = 0x3F8000; the area sizes stay as they were.
    spiSize = 0x400000;
    spiBundleInfoArea.address = 0x3F7000;
    spiLogArea.address = 0x3FC000;
    spiConversionArea.address = 0x3F8000;
    // setUserAreas reads the new spiSize, so it runs after it.
    setUserAreas();
}

void KelmDevice::setUserAreas()
{
    // The logbook's user areas sit at the same offsets from the end of the SPI flash.
    const UINT32_T end = spiBase + spiSize;
    // Example with spiBase 0 and spiSize 0x800000: favorites at 0x7F8000, static area at 0x7FA000,
    // dynamic area at 0x7FC000.
    favoritesArea = {end - 0x8000, 0x1000};
    userStaticArea = {end - 0x6000, 0x2000};
    userDynamicArea = {end - 0x4000, 0x2000};
}

// --- Memory card in the slot -------------------------------------------------------------------

bool KelmDevice::cardQueryState(UINT8_T* state)
{
    lastError = tkcmdsetCSAFE_get_quillet_state(unitId, state);
    return lastError == 0;
}

void KelmDevice::reportCommunicatingChange(bool before, const char* where)
{
    // Emits deviceStateChanged only when communicating differs from the value the caller saved
    // before its command.
    if (communicating == before)
        return;
    QLOG_DEBUG() << ",UI-DEBUG," << where << unitId << "Communicating=" << (communicating ? "true" : "false")
                 << "Last Error=" << lastError;
    emit deviceStateChanged(unitId, communicating, UINT16_T(lastError));
}

bool KelmDevice::isCardInserted()
{
    // During a transfer or outside the application the cached answer is returned without a
    // command.
    if (operationInProgress || runState != RunStateApplication)
        return cardInserted;
    const UINT8_T oldState = cardState;
    const bool oldInserted = cardInserted;
    const bool oldCommunicating = communicating;
    // The handshake's result is not checked; the queries below set communicating either way.
    if (!authenticated)
        reset();
    cardInserted = false;
    // Only the first query runs under the guard; the second runs only when the first succeeded and
    // gives the stored state.
    operationInProgress = true;
    bool ok = cardQueryState(&cardState);
    operationInProgress = false;
    if (ok)
        ok = cardQueryState(&cardState);
    if (!ok) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Error with tkcmdsetCSAFE_get_quillet_state.  Unit" << unitId
                     << "Last Error=" << lastError;
        cardInserted = false;
        communicating = false;
    } else {
        communicating = true;
        // States 1, 252, 253, 254 and 255 count as inserted; any other value as empty.
        cardInserted =
            cardState == 1 || cardState == 254 || cardState == 252 || cardState == 253 || cardState == 255;
    }
    reportCommunicatingChange(oldCommunicating, "Device State Change - isCardInserted.  Unit");
    // cardStateChanged goes out only while in contact and only when the state or the inserted flag
    // changed.
    if ((cardState != oldState || cardInserted != oldInserted) && communicating)
        emit cardStateChanged(unitId, cardInserted, cardState);
    return cardInserted;
}

ERRCODE_T KelmDevice::asyncCSafeGetQuilletState()
{
    const UINT32_T words[] = {0x7F, CSAFE_Kelm_GET_QUILLETSTATE};
    return tkcmdsetCSAFE_async_command(unitId, 2, words, 55);
}

bool KelmDevice::isCardAccessible()
{
    // 129 bytes meet the 128-byte minimum of checkCardAccessible; the bytes read are discarded.
    QByteArray scratch(129, 0);
    return checkCardAccessible(scratch);
}

bool KelmDevice::checkCardAccessible(QByteArray& buffer)
{
    // probing is static, so it is shared by every KelmDevice object; a call made while a probe
    // runs returns false at once.
    static bool probing = false;
    // Also refused during another transfer, before the handshake, or with a buffer under 128
    // bytes.
    if (probing || operationInProgress || !authenticated || buffer.size() < 128)
        return false;
    probing = true;
    const bool oldCommunicating = communicating;
    operationInProgress = true;
    bool result = false;
    UINT8_T state = 0;
    if (!cardQueryState(&state)) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Error with tkcmdsetCSAFE_get_quillet_state.  Unit" << unitId
                     << "Last Error=" << lastError;
        communicating = false;
    } else {
        communicating = true;
        // Only states 1 and 254 are read, a narrower set than isCardInserted accepts.
        if (state == 1 || state == 254) {
            auto* bytes = reinterpret_cast<UINT8_T*>(buffer.data());
            UINT32_T read = 0;
            // Bytes 64 to 127 are read first, then bytes 0 to 63; only the second read decides the
            // result, which needs all 64 bytes.
            lastError = tkcmdsetCSAFE_read_logblk8(unitId, 64, kCardBlock, bytes + 64, &read);
            read = 0;
            lastError = tkcmdsetCSAFE_read_logblk8(unitId, 0, kCardBlock, bytes, &read);
            result = lastError == 0 && read == kCardBlock;
        }
    }
    operationInProgress = false;
    reportCommunicatingChange(oldCommunicating, "Device State Change - checkCardAccessible.  Unit");
    probing = false;
    return result;
}

bool KelmDevice::isCardValid(QByteArray& buffer)
{
    if (!checkCardAccessible(buffer))
        return false;
    QuilletBinary image;
    image.cardBytes = buffer;
    return image.validateAndRepairCard();
}

uint KelmDevice::getQuilletSpecs(uchar* header, uchar* cardType, char*, ushort)
{
    // The low three bits of header byte 2 give the card type 0 to 7, looked up at index type + 7:
    // 0x0B gives type 3 and index 10; an index past TKDATALOG_MEMSIZE_COUNT gives 0.
    const UINT8_T type = header[2] & 7;
    if (cardType)
        *cardType = type;
    const uint index = uint(type) + 7;
    return index < TKDATALOG_MEMSIZE_COUNT ? tkdatalog_device_memsize[index] : 0;
}

bool KelmDevice::waitForReadyTick()
{
    // readyWait is set, then the repeating timer restarts its 200 ms interval; events are
    // processed until its timeout clears the flag.
    readyWait = true;
    readyTimer->start();
    // The QPointer turns null if the object is deleted during event processing; the loop then
    // stops and false is returned.
    QPointer<KelmDevice> self(this);
    while (self && readyWait)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
    return self;
}

bool KelmDevice::sendScreenState(UINT8_T value)
{
    lastError = tkcmdsetCSAFE_set_screen_state(unitId, kScreenStateType, value);
    return lastError == 0;
}

// The size of the card whose probe is in probe[0..128], or 0 when it is not a valid card.
static uint validatedCardSize(KelmDevice* device, QByteArray& probe, bool* valid)
{
    *valid = false;
    // valid becomes true for any card that passes the check, even when the size lookup then gives
    // 0; callers treat that as failure.
    QuilletBinary image;
    image.cardBytes = probe;
    if (!image.validateAndRepairCard())
        return 0;
    *valid = true;
    return device->getQuilletSpecs(reinterpret_cast<uchar*>(probe.data()), nullptr, nullptr, 0);
}

bool KelmDevice::readCard(QWidget* parent, QByteArray& data, uint size)
{
    bytesRead = 0;
    lastError = 0;
    cardSize = size;
    // data first holds the 129-byte probe; the later resize to cardSize keeps those bytes.
    data.resize(129);
    data.fill(0);
    // False when the object went away during the wait.
    if (!waitForReadyTick())
        return false;

    bool valid = false;
    uint probedSize = 0;
    if (checkCardAccessible(data))
        probedSize = validatedCardSize(this, data, &valid);
    // A size of 0 means the card's header decides; a card that fails the check is then read as
    // 32768 bytes.
    if (cardSize == 0) {
        if (valid) {
            cardSize = probedSize;
            if (cardSize == 0)
                return false;
        } else {
            cardSize = kMaxCardSize;
        }
    }

    operationInProgress = true;
    if (screenStateSupported)
        sendScreenState(kScreenTransferStarts);
    // The transfer screen is already set, so a size outside 65 to 32768 restores the main menu
    // before returning.
    if (cardSize < 65 || cardSize > kMaxCardSize) {
        lastError = TKQUILLET_INVALID_READER_ADDRESS;
        if (screenStateSupported)
            tkcmdsetCSAFE_set_screen_state(unitId, kScreenStateType, kScreenMainMenu);
        operationInProgress = false;
        return false;
    }

    // A read of a few blocks is over before anyone could follow a dialog, so it gets none: one
    // that was only left hidden would still show itself on its first value.
    const int blocks = int(cardSize / kCardBlock);
    std::unique_ptr<QProgressDialog> dialog;
    // Example: a 16384-byte card has 256 blocks and a dialog ranging 0 to 255; a card under 448
    // bytes has fewer than 7 blocks and gets no dialog.
    if (blocks - 1 >= kReadDialogMinimum) {
        dialog =
            std::make_unique<QProgressDialog>(tr("Reading Quillet..."), tr("Cancel"), 0, blocks - 1, parent);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setMinimumDuration(0);
        dialog->setAutoReset(false);
        dialog->setAutoClose(false);
        dialog->show();
        dialog->setValue(0);
    }
    data.resize(int(cardSize));

    bool result = true;
    auto* bytes = reinterpret_cast<UINT8_T*>(data.data());
    int done = 1; // bytes 0 to 63 came with the probe
    // Full blocks from address 64 to the last whole block: for 1000 bytes that is 64 to 896,
    // leaving 40 bytes at 960 for the tail read.
    for (uint address = kCardBlock; address + kCardBlock <= cardSize; address += kCardBlock) {
        UINT32_T read = 0;
        lastError = tkcmdsetCSAFE_read_logblk8(unitId, address, kCardBlock, bytes + address, &read);
        if (dialog)
            dialog->setValue(done);
        ++done;
        if (lastError != 0) {
            if (dialog)
                dialog->cancel();
            result = false;
            break;
        }
        // bytesRead is the end address of the last good block, so it counts the probe's first
        // block.
        bytesRead = address + kCardBlock;
        // Events are processed for up to 100 ms after every eighth block so the dialog can repaint
        // and take a cancel.
        if (done % 8 == 0)
            processEventsFor(100);
        if (dialog && dialog->wasCanceled()) {
            lastError = kCancelled;
            result = false;
            break;
        }
    }
    const uint remainder = cardSize % kCardBlock;
    if (result && remainder != 0) {
        const uint address = cardSize - remainder;
        UINT32_T read = 0;
        lastError = tkcmdsetCSAFE_read_logblk8(unitId, address, remainder, bytes + address, &read);
        if (lastError == 0)
            bytesRead += remainder;
        result = lastError == 0;
    }
    // The main menu is requested whether the read succeeded or not.
    if (screenStateSupported)
        tkcmdsetCSAFE_set_screen_state(unitId, kScreenStateType, kScreenMainMenu);
    operationInProgress = false;
    return result;
}

bool KelmDevice::writeCard(QWidget* parent, QByteArray& data, uint startAddress, uint length)
{
    lastError = 0;
    // A length of 0 writes the whole of data from startAddress.
    if (length == 0)
        length = uint(data.size());
    bytesWritten = 0;

    QByteArray probe(129, 0);
    bool valid = false;
    uint probedSize = 0;
    if (checkCardAccessible(probe))
        probedSize = validatedCardSize(this, probe, &valid);
    // A valid card decides the size from its own header; a size of 0 from the lookup ends the
    // write.
    if (valid) {
        cardSize = probedSize;
        if (cardSize == 0) {
            operationInProgress = false;
            return false;
        }
    } else {
        // The card's own header does not tell its size: an image written from address 0
        // that carries a valid header may tell it; else only the smallest card size is safe.
        cardSize = kUnvalidatedWriteLimit;
        if (startAddress == 0 && data.size() >= 129) {
            QByteArray header = data.left(129);
            bool imageValid = false;
            const uint imageSize = validatedCardSize(this, header, &imageValid);
            if (imageValid && imageSize != 0)
                cardSize = imageSize;
        }
    }

    operationInProgress = true;
    // Writes of 1001 bytes or more get the transfer screen; the end screen follows them, and also
    // writes of exactly 128 bytes.
    const bool large = length >= 1001;
    if (screenStateSupported && large)
        sendScreenState(kScreenTransferStarts);

    // Example: startAddress 16000 with length 500 on a 16384-byte card reaches 16500 and is
    // refused; the sum is taken in 64 bits so it cannot wrap.
    bool result = true;
    // The whole range must lie on the card: start and length, not length alone.
    if (cardSize < 65 || cardSize > kMaxCardSize || length == 0 || length > uint(data.size()) ||
        quint64(startAddress) + length > cardSize) {
        lastError = TKQUILLET_INVALID_READER_ADDRESS;
        result = false;
    } else {
        const int blocks = int(length / kCardBlock);
        // An empty cancel text leaves the dialog without a Cancel button; the range counts full
        // blocks only.
        QProgressDialog dialog(tr("Writing Quillet..."), QString(), 0, blocks, parent);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setMinimumDuration(0);
        dialog.setAutoReset(false);
        dialog.setAutoClose(false);
        dialog.show();
        dialog.setValue(0);
        const auto* bytes = reinterpret_cast<const UINT8_T*>(data.constData());
        for (int k = 0; k < blocks; ++k) {
            lastError = tkcmdsetCSAFE_write_logblk8(unitId, startAddress + kCardBlock * uint(k),
                                                    bytes + kCardBlock * uint(k), kCardBlock);
            dialog.setValue(k + 1);
            if (lastError != 0) {
                dialog.cancel();
                result = false;
                break;
            }
            // bytesWritten is the card address reached, startAddress included, not a count of
            // bytes written by this call.
            bytesWritten = startAddress + kCardBlock * uint(k + 1);
            if ((k + 1) % 8 == 0)
                processEventsFor(100);
            if (dialog.wasCanceled()) {
                lastError = kCancelled;
                result = false;
                break;
            }
        }
        const uint remainder = length % kCardBlock;
        if (result && remainder != 0) {
            const uint offset = length - remainder;
            // The part after the last full block goes in one shorter command, e.g. 40 bytes at
            // offset 960 for a length of 1000.
            lastError = tkcmdsetCSAFE_write_logblk8(unitId, startAddress + offset, bytes + offset, remainder);
            if (lastError == 0)
                bytesWritten += remainder;
            result = lastError == 0;
        }
    }
    if (screenStateSupported && (large || length == 128)) {
        // The screen command's code is kept only after a good write: a failed write keeps
        // the code that tells why.
        const INT16_T screen = tkcmdsetCSAFE_set_screen_state(unitId, kScreenStateType, kScreenWriteEnds);
        if (result)
            lastError = screen;
    }
    operationInProgress = false;
    return result;
}

// --- Operations of later stages: the base behaviour ----------------------------------------------

bool KelmDevice::isLoaderValid()
{
    return isImageValid(false);
}
bool KelmDevice::isAppValid()
{
    return isImageValid(true);
}
void KelmDevice::calcCrc16(unsigned char* data, unsigned int length, unsigned short* crc)
{
    // Reflected CRC-16 with polynomial 0xA001, starting from 0, low bit first and with no final
    // XOR; a length of 0 gives 0.
    unsigned short value = 0;
    for (unsigned int i = 0; i < length; ++i) {
        value ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0xA001 : value >> 1;
    }
    *crc = value;
}

// The base behaviours below report failure, 0 or nothing; model classes such as Kelm5Device
// override them.
bool KelmDevice::isCurrentRevision(QList<Kelm_FILE_VERSION*>*, bool*)
{
    return false;
}
bool KelmDevice::getCalculatedCRC(uint, uint, uint*)
{
    return false;
}
bool KelmDevice::getUpdateStatus(uint*, ushort*)
{
    return false;
}
void KelmDevice::tkdisp_put_pixel(ushort, ushort, ushort, uchar*) {}
void KelmDevice::tkdisp_get_pixel(ushort, ushort, ushort*, uchar*) {}
bool KelmDevice::isConversionOk(uchar, uchar, QString&)
{
    return false;
}
uchar KelmDevice::getSkiDeviceType()
{
    return 0;
}
uchar KelmDevice::getRowDeviceType()
{
    return 0;
}
uchar KelmDevice::getBikeDeviceType()
{
    return 0;
}
bool KelmDevice::getErgModelType(uchar*)
{
    return false;
}
bool KelmDevice::setModelType(uchar, bool)
{
    return false;
}
bool KelmDevice::writeFlash(QProgressDialog*, ushort*, uint, uint, QString&)
{
    return false;
}
bool KelmDevice::readFlash(QProgressDialog*, ushort*, uint, uint, QString&)
{
    return false;
}
void KelmDevice::restoreErgAfterModelTypeUpdate()
{
    // The base restore only sets the monitor's clock to the current time.
    setDateTime(QDateTime::currentDateTime());
}

void KelmDevice::readyTimerDone()
{
    // Ends waitForReadyTick's loop at the next timeout.
    readyWait = false;
}

void KelmDevice::refreshDisplay()
{
    // Sent after the setLanguage delay to ask the monitor for a redraw.
    tkcmdsetCSAFE_set_screen_state(unitId, kScreenStateType, kScreenRedraw);
}
