// The newest monitor's half of the update engine: the bundle checks (kept in Kelm5Engine, which
// needs neither monitor nor network), the version comparison, the erase units and the
// programming of images, bundle and update structure.
#include "kelmupdate.h"

#include "kelm5device.h"
#include "kelm5engine.h"
#include "kelm5memorymap.h"
#include "kelmfirmware.h"
#include "kelmgroup.h"
#include "updatewidget.h"
#include "webupdate.h"

#include "QsLog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

#define UPD_DEBUG() QLOG_DEBUG() << ",UI-DEBUG,"

namespace {

QString tu(const char* text)
{
    return QCoreApplication::translate("KelmUpdate", text);
}

void debugLine(const QString& line)
{
    QLOG_DEBUG() << ",UI-DEBUG," << line;
}

// Texts handed to the monitor operations (shown on the monitor, never translated).
QString deviceText(const char* text)
{
    return QCoreApplication::translate("KelmDevice", text, "Mac: Do not translate");
}

QString hexList(const QList<unsigned int>& list)
{
    QStringList parts;
    for (unsigned int value : list)
        parts << QString::number(value, 16);
    return parts.join(QLatin1Char(' '));
}

// The part numbers against which every image of a bundle is checked: the monitor's own five, and
// for a Kelm5 whose machine a conversion (or a forced firmware type) changed, those of the machine
// it becomes, so that the firmware of another machine of the same hardware is taken and that of
// other hardware still is not.
QStringList monitorPartNumbers(const KelmDevice* monitor)
{
    QStringList numbers{monitor->loaderPartNumber, monitor->loaderUpdatePartNumber, monitor->appPartNumber,
                        monitor->imagePartNumber4, monitor->imagePartNumber5};
    if (qobject_cast<const Kelm5Device*>(monitor)) {
        for (const QString& number : Kelm5Device::partNumbersOfType(monitor->deviceType)) {
            if (!numbers.contains(number))
                numbers << number;
        }
    }
    return numbers;
}

// Where the images of a bundle may be erased: the usual form keeps them inside the monitor's SPI
// flash; neither form may touch the logbook, the favourites and user areas, the bundle copies or
// the update-information structure.
Kelm5Engine::EraseLimits eraseLimits(const KelmDevice* monitor, bool direct)
{
    Kelm5Engine::EraseLimits limits;
    limits.spiOnly = !direct;
    limits.spi = {monitor->spiBase, monitor->spiSize};
    for (const KelmMemoryArea& area :
         {monitor->spiBundleInfoArea, monitor->spiLogArea, monitor->spiConversionArea, monitor->favoritesArea,
          monitor->userStaticArea, monitor->userDynamicArea}) {
        limits.protectedAreas.append({area.address, area.size});
    }
    // On the sixth hardware version the internal flash lies at the addresses the map takes for
    // plain SPI offsets, so its erase units are unknown there: nothing is erased below 8 MiB.
    if (direct && monitor->deviceType >= 21 && monitor->deviceType <= 23)
        limits.protectedAreas.append({0, 0x800000});
    limits.protectedAreas.append({monitor->bundleAddress, monitor->bundleInfoSize});
    limits.protectedAreas.append({monitor->updateStructureAddress, Kelm5Engine::UpdateInfoSize});
    return limits;
}

// The bytes of a buffer as 16-bit words for the monitor's write (an odd byte is padded with 0xFF;
// validation already pads image files).
QByteArray wordAligned(const QByteArray& bytes)
{
    QByteArray out = bytes;
    if (out.size() % 2)
        out.append(char(0xFF));
    return out;
}

ushort* words(QByteArray& bytes)
{
    return reinterpret_cast<ushort*>(bytes.data());
}
} // namespace

bool KelmUpdate::getFirmwareImageInfo(QByteArray& bytes, Kelm5_BUNDLE_INFO* info)
{
    return Kelm5Engine::getFirmwareImageInfo(bytes, info, localBinaryUpdate, debugLine);
}

bool KelmUpdate::validateAndLoadBinaryFiles(Kelm5_BUNDLE_INFO* info)
{
    return Kelm5Engine::validateAndLoadBinaryFiles(info, localBinaryUpdate, debugLine);
}

void KelmUpdate::calcCrc32(unsigned int* words, unsigned int count, unsigned int* crc)
{
    Kelm5Engine::calcCrc32(words, count, crc);
}

unsigned int KelmUpdate::getMatchingImageIndex(Kelm5_AHDR_IMAGE_INFO_STRUCT_T* entries, unsigned int count,
                                               unsigned int type)
{
    return Kelm5Engine::getMatchingImageIndex(entries, count, type);
}

bool KelmUpdate::CheckKelm5FWVersionUpgrade(Kelm5_BUNDLE_INFO* fileBundle, Kelm5_BUNDLE_INFO* deviceBundle)
{
    // Without the monitor's bundle nothing can be compared, and nothing is marked.
    if (!fileBundle || !deviceBundle)
        return false;
    return Kelm5Engine::CheckKelm5FWVersionUpgrade(fileBundle, deviceBundle, updateAllImages, debugLine);
}

bool KelmUpdate::CheckKelm5LoaderUpgrade(Kelm5_BUNDLE_INFO* fileBundle, Kelm5_BUNDLE_INFO* deviceBundle)
{
    if (!fileBundle || !deviceBundle)
        return false;
    return Kelm5Engine::CheckKelm5LoaderUpgrade(*fileBundle, *deviceBundle);
}

bool KelmUpdate::get_flash_sector(unsigned int address, unsigned char* sector, unsigned char* subsector)
{
    return Kelm5MemoryMap::get_flash_sector(address, sector, subsector);
}

bool KelmUpdate::get_flash_erase_address(unsigned int address, unsigned int* start, unsigned int* end)
{
    return Kelm5MemoryMap::get_flash_erase_address(address, start, end);
}

QList<unsigned int> KelmUpdate::getSectorEraseList(unsigned int start, unsigned int length)
{
    return Kelm5MemoryMap::getSectorEraseList(start, length);
}

// --- Programming ------------------------------------------------------------------------------------

bool KelmUpdate::programKelm5App(unsigned short unit)
{
    errorCode = 0;
    KelmDevice* monitor = monitorForUnit(unit);
    if (!monitor || !selectedVersion || !selectedVersion->bundle_file)
        return false;
    Kelm5_BUNDLE_INFO& bundle = selectedVersion->bundle_info;
    const bool direct = bundle.directProgramming;
    UpdateWidget* widget = mainForm.updateStatusWidget;
    stepStatus("<h3>Erasing the previous application.</h3>  \n <h2>Please wait...</h2>");

    // Nothing is erased for a bundle whose images belong to another hardware variant, whether it
    // came from the catalogue or was dropped by the user.
    if (!Kelm5Engine::checkPartNumbers(bundle, monitorPartNumbers(monitor), debugLine)) {
        UPD_DEBUG() << "The firmware bundle does not belong to this monitor";
        return false;
    }

    // The internal bundle: read in both forms, used (patched and rewritten) only in the direct one.
    const quint32 bundleSize = monitor->bundleInfoSize;
    QByteArray internal(qsizetype(bundleSize), char(0xFF));
    QString message = deviceText("Reading bundle...");
    const bool internalRead =
        bundleSize > 0 && monitor->KelmDevice::readFlash(widget, words(internal), monitor->bundleAddress,
                                                         bundleSize / 2, message);

    QList<Kelm5_IMAGE_INFO*> images;
    for (Kelm5_IMAGE_INFO* image : std::as_const(bundle.images)) {
        if (image->needsUpdate)
            images.append(image);
    }

    QList<unsigned int> eraseList;
    quint32 mask = 0;
    const Kelm5Engine::EraseLimits limits = eraseLimits(monitor, direct);
    for (Kelm5_IMAGE_INFO* image : std::as_const(images)) {
        const quint32 start = direct ? image->targetAddress : image->spiAddress;
        const quint64 length = image->data ? quint64(image->data->size()) : 0;
        QList<unsigned int> units;
        if (!Kelm5Engine::imageEraseList(start, length, limits, &units, debugLine)) {
            UPD_DEBUG() << "Refused to erase for" << image->fileName;
            return false;
        }
        eraseList += units;
        UPD_DEBUG() << "Erase sectors for " << image->fileName << hexList(units);
        if (image->type < 32)
            mask |= 1u << image->type;
    }

    if (direct) {
        // The monitor's internal bundle must be a valid bundle that lists every image, or the
        // monitor could not find what is written; checked before anything is erased.
        if (!internalRead || !Kelm5Engine::patchInternalBundle(&internal, images, debugLine)) {
            UPD_DEBUG() << "The monitor's internal bundle cannot describe the new images";
            return false;
        }
    } else {
        const QList<unsigned int> bundleUnits =
            getSectorEraseList(monitor->spiBundleInfoArea.address, bundleSize);
        eraseList += bundleUnits;
        UPD_DEBUG() << "Erase FLASH sectors for external FLASH bundle" << hexList(bundleUnits);
    }

    // Progress: every erase unit and every block written counts one step, twice over.
    unsigned int steps = unsigned(eraseList.size());
    const int perBlock = int(monitor->maxReportSize) - 5;
    if (perBlock > 0) {
        for (const Kelm5_IMAGE_INFO* image : std::as_const(images))
            steps += unsigned(image->data ? image->data->size() : 0) / unsigned(perBlock);
    }
    totalSteps = UINT16_T(steps);
    if (widget) {
        widget->setCurrentStep(0);
        widget->setNumSteps(2 * totalSteps);
        widget->progressEnabled = true;
    }

    if (!monitor->eraseFlashSectors(widget, eraseList)) {
        UPD_DEBUG() << "Error erasing flash sectors";
        return false;
    }

    stepStatus("<h3>Programming Application Images.</h3>  \n <h2>Please wait...</h2>");
    for (Kelm5_IMAGE_INFO* image : std::as_const(images)) {
        const QString label = QStringLiteral("%1").arg(image->fileName);
        UPD_DEBUG() << label;
        if (!programKelm5Image(unit, image, label, direct))
            return false;
    }

    if (!direct) {
        QByteArray bundleBytes = selectedVersion->bundle_file->memoryData();
        if (!programKelm5Bundle(unit, bundleBytes, deviceText("Prog Bundle")))
            return false;
        const bool written = programKelm5UpdateStructure(unit, mask);
        if (widget) {
            widget->setNumSteps(2 * int(images.size()));
            widget->setCurrentStep(int(images.size()));
            widget->progressEnabled = false;
        }
        return written;
    }

    const QList<unsigned int> bundleUnit{monitor->bundleAddress};
    UPD_DEBUG() << "Erase FLASH sectors for internal FLASH bundle" << hexList(bundleUnit);
    if (!monitor->eraseFlashSectors(widget, bundleUnit))
        return false;
    message = deviceText("Writing bundle...");
    if (!monitor->KelmDevice::writeFlash(widget, words(internal), monitor->bundleAddress, bundleSize / 2,
                                         message))
        return false;
    QByteArray readBack(internal.size(), char(0));
    message = deviceText("Checking bundle...");
    if (!monitor->KelmDevice::readFlash(widget, words(readBack), monitor->bundleAddress, bundleSize / 2,
                                        message))
        return false;
    // Every byte must read back as written; the structure's CRC is checked as the monitor will.
    if (readBack != internal) {
        UPD_DEBUG() << "The internal bundle read back differs from what was written";
        return false;
    }
    unsigned int crc = 0;
    calcCrc32(reinterpret_cast<unsigned int*>(readBack.data()) + 1, (bundleSize - 4) / 4, &crc);
    return crc == *reinterpret_cast<const unsigned int*>(readBack.constData());
}

bool KelmUpdate::programKelm5Image(unsigned short unit, Kelm5_IMAGE_INFO* image, QString message, bool direct)
{
    KelmDevice* monitor = monitorForUnit(unit);
    if (!monitor || !image || !image->data)
        return false;
    monitor->displayMessage(message);
    QByteArray data = wordAligned(*image->data);
    const uint count = uint(data.size() / 2);
    UPD_DEBUG() << "Writing" << count << "words";
    UpdateWidget* widget = mainForm.updateStatusWidget;
    const bool written =
        direct ? monitor->KelmDevice::writeFlash(widget, words(data), image->targetAddress, count, message)
               : monitor->writeFlash(widget, words(data), image->spiAddress, count, message);
    if (!written) {
        UPD_DEBUG() << "Failed writing to flash";
        UPD_DEBUG() << "Failed writing to flash for image" << image->fileName;
        return false;
    }

    const unsigned int headerAt = direct ? image->targetHeaderCrcAddress : image->spiHeaderCrcAddress;
    unsigned int crc = 0;
    if (!monitor->getCalculatedCRC(headerAt, image->headerCrcWords, &crc)) {
        UPD_DEBUG() << "ERROR in getCalculatedCRC() for header";
        UPD_DEBUG() << "ERROR in getCalculatedCRC() for header" << image->fileName;
        return false;
    }
    if (crc != image->headerCrc) {
        UPD_DEBUG() << "Failed header CRC check " << QString::number(headerAt, 16)
                    << QString::number(image->headerCrcWords, 16);
        UPD_DEBUG() << "Failed header CRC check for image" << image->fileName;
        return false;
    }

    const unsigned int codeAt = direct ? image->targetCodeAddress : image->spiCodeAddress;
    if (!monitor->getCalculatedCRC(codeAt, image->imageCrcWords, &crc)) {
        UPD_DEBUG() << "ERROR in getCalculatedCRC() for image";
        UPD_DEBUG() << "ERROR in getCalculatedCRC() for image" << image->fileName;
        return false;
    }
    if (crc != image->imageCrc) {
        UPD_DEBUG() << "Failed image CRC check";
        if (direct)
            UPD_DEBUG() << "Failed image CRC check" << image->fileName;
        else
            UPD_DEBUG() << "Failed image CRC check for image" << image->fileName;
        return false;
    }
    return true;
}

bool KelmUpdate::programKelm5Bundle(unsigned short unit, QByteArray& bundle, QString message)
{
    KelmDevice* monitor = monitorForUnit(unit);
    if (!monitor)
        return false;
    monitor->displayMessage(message);
    const quint32 size = monitor->bundleInfoSize;
    if (size < 8 || quint32(bundle.size()) < size) {
        UPD_DEBUG() << "Failed writing to bundle flash: the bundle is shorter than the monitor's";
        return false;
    }
    QByteArray data = bundle.left(qsizetype(size));
    const quint32 address = monitor->spiBundleInfoArea.address;
    if (!monitor->writeFlash(mainForm.updateStatusWidget, words(data), address, size / 2, message)) {
        UPD_DEBUG() << "Failed writing to flash";
        UPD_DEBUG() << "Failed writing to bundle flash";
        return false;
    }
    unsigned int crc = 0;
    if (!monitor->getCalculatedCRC(address + 4, (size - 4) / 4, &crc)) {
        UPD_DEBUG() << "ERROR in getCalculatedCRC() for header";
        UPD_DEBUG() << "ERROR in getCalculatedCRC() for bundle header";
        return false;
    }
    if (crc == *reinterpret_cast<const unsigned int*>(data.constData()))
        return true;
    UPD_DEBUG() << "Failed bundle CRC check";
    UPD_DEBUG() << "Failed bundle CRC check";
    return false;
}

bool KelmUpdate::programKelm5UpdateStructure(unsigned short unit, unsigned int mask)
{
    KelmDevice* monitor = monitorForUnit(unit);
    if (!monitor)
        return false;
    const QList<unsigned int> eraseList{monitor->updateStructureAddress};
    UPD_DEBUG() << "Erase sector for update info structure is " << hexList(eraseList);
    UpdateWidget* widget = mainForm.updateStatusWidget;
    const uint count = Kelm5Engine::UpdateInfoSize / 2;
    QByteArray structure(Kelm5Engine::UpdateInfoSize, char(0xFF));
    QString message = deviceText("Writing info...");
    if (!monitor->KelmDevice::readFlash(widget, words(structure), monitor->updateStructureAddress, count,
                                        message))
        return false;
    Kelm5Engine::fillUpdateStructure(&structure, monitor->deviceType, mask);
    if (!monitor->eraseFlashSectors(widget, eraseList))
        return false;
    if (!monitor->KelmDevice::writeFlash(widget, words(structure), monitor->updateStructureAddress, count,
                                         message))
        return false;
    QByteArray readBack(structure.size(), char(0));
    message = deviceText("Checking info...");
    if (!monitor->KelmDevice::readFlash(widget, words(readBack), monitor->updateStructureAddress, count,
                                        message))
        return false;
    // The monitor programs itself from this structure: it must hold exactly what was written.
    if (readBack != structure) {
        UPD_DEBUG() << "The update information read back differs from what was written";
        return false;
    }
    return true;
}

// --- Self-programming progress --------------------------------------------------------------------------

void KelmUpdate::kelmFirmwareUpdateStatusChanged(UINT32_T status, UINT16_T state)
{
    if (modeSwitchTimer->isActive()) {
        UPD_DEBUG() << "Resetting the Mode Switch Timer to 2 minutes";
        startModeSwitchTimer(SelfProgrammingWait, SelfProgrammingMs);
    } else {
        UPD_DEBUG() << "Mode switch timer is inactive";
    }

    const unsigned int deviceType = selectedDevice ? selectedDevice->deviceType : 0;
    const bool v3 = deviceType >= 12 && deviceType <= 14;
    struct Bit
    {
        unsigned int bit;
        const char* text;
        bool sfe;
    };
    // In the order the monitor's list shows them.
    const Bit bits[] = {
        {3, " Internal Application<br>", false},
        {4, " External Application<br>", false},
        {0, " Font File<br>", false},
        {1, " Loader File<br>", false},
        {2, " Loader Update File<br>", false},
        {5, " Screen File<br>", false},
        {6, " ANT Application File<br>", false},
        {7, " BLE Application File<br>", false},
        {14, " Bundle File<br>", false},
        {8, " ANT BLE Loader File<br>", false},
        {9, " ANT BLE Application File<br>", false},
        {10, " SFE Loader File<br>", true},
        {11, " SFE Loader Update File<br>", true},
        {12, " SFE Application File<br>", true},
        {15, v3 ? " Loader External File<br>" : " Boot Supervisor File<br>", false},
        {16, v3 ? " Loader Updater External File<br>" : nullptr, false},
        {17, v3 ? " App RAM File<br>" : nullptr, false},
        {18, v3 ? " Boot Supervisor File<br>" : nullptr, false},
    };
    QString list = tu("<h2>Kelm is Programming.  Images Remaining:</h2>");
    int remaining = 0;
    int sfe = 0;
    for (const Bit& b : bits) {
        if (!b.text || !(status & (1u << b.bit)))
            continue;
        list += tu(b.text);
        if (b.sfe)
            ++sfe;
        else
            ++remaining;
    }
    const QString count = tu("<h3>Kelm is Programming.  Images Remaining: %1</h3>").arg(remaining);
    UPD_DEBUG() << "Kelm is Programming.  Images Remaining: " << list;

    QLabel* label = mainForm.updateKelmStatusTextLabel;
    UpdateWidget* widget = mainForm.updateStatusWidget;
    switch (state) {
    case 4:
    case 16:
        stepStatus("<h3>Kelm is Verifying.</h3>  \n <h2>Please wait...</h2>");
        UPD_DEBUG() << "Kelm is Verifying";
        UPD_DEBUG() << "Kelm is verifying";
        break;
    case 8:
        if (label)
            label->setText(count);
        if (widget) {
            widget->progressEnabled = true;
            widget->setCurrentStep(qMax(0, widget->numSteps - remaining));
            widget->progressEnabled = false;
        }
        UPD_DEBUG() << count;
        break;
    case 32:
        UPD_DEBUG() << "Kelm is Done Updating";
        UPD_DEBUG() << "KelmUpdate::kelmFirmwareUpdateStatusChanged -- Kelm says it is done updating";
        UPD_DEBUG() << "Kelm is done updating";
        stepStatus("<h3>Kelm is Done Updating.</h3>");
        break;
    default:
        stepStatus("<h3>Kelm is updating the firmware. Please wait...</h3>");
        break;
    }

    // Only images of the SFE part are left: the update counts as done although the monitor still
    // programs them. The run ends here once: the guard stops, the update is reported, and the
    // monitor's later return finds no run waiting for it.
    if (sfe != 0 && remaining == 0) {
        if (!runActive || updateState != ToApplication) {
            UPD_DEBUG() << "Only SFE images remain, outside a run waiting for the monitor";
            return;
        }
        modeSwitchTimer->stop();
        switchRequested = false;
        setUpdateState(StartOfUpdate);
        if (webUpdate)
            webUpdate->sendFirmwareUpdateInfo(updateFileName,
                                              selectedDevice ? selectedDevice->serialNumber : QString());
        finishRun(true);
    }
}
