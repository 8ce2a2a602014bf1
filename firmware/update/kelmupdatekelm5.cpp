// The newest monitor's half of the update engine: the bundle checks (kept in Kelm5Engine, which
// needs neither monitor nor network), the version comparison, the erase units and the
// programming of images, bundle and update structure.
#include "kelmupdate.h"

#include "kelm5engine.h"
#include "kelm5memorymap.h"

#include "QsLog.h"

namespace {
void debugLine(const QString& line)
{
    QLOG_DEBUG() << ",UI-DEBUG," << line;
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

unsigned int KelmUpdate::getMatchingImageIndex(Kelm5_AHDR_IMAGE_INFO_STRUCT_T* entries, unsigned int count,
                                               unsigned int type)
{
    for (unsigned int i = 0; entries && i < count; ++i) {
        if (entries[i].type == type)
            return i;
    }
    return 0xFFFFFFFF;
}

void KelmUpdate::calcCrc32(unsigned int* words, unsigned int count, unsigned int* crc)
{
    Kelm5Engine::calcCrc32(words, count, crc);
}

bool KelmUpdate::CheckKelm5FWVersionUpgrade(Kelm5_BUNDLE_INFO* fileBundle, Kelm5_BUNDLE_INFO* deviceBundle)
{
    return Kelm5Engine::CheckKelm5FWVersionUpgrade(fileBundle, deviceBundle, updateAllImages, debugLine);
}

bool KelmUpdate::CheckKelm5LoaderUpgrade(Kelm5_BUNDLE_INFO* fileBundle, Kelm5_BUNDLE_INFO* deviceBundle)
{
    if (!fileBundle)
        return false;
    Kelm5_IMAGE_INFO* fileLoader = Kelm5Engine::getImageOfType(*fileBundle, 1);
    if (!fileLoader)
        return false;
    Kelm5_IMAGE_INFO* deviceLoader = deviceBundle ? Kelm5Engine::getImageOfType(*deviceBundle, 1) : nullptr;
    return !deviceLoader || deviceLoader->version != fileLoader->version;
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

// The programming of the newest monitors is the next step of this engine; until it is built a
// run of such a monitor ends at its first programming step with one failure.
bool KelmUpdate::programKelm5App(unsigned short unit)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "programKelm5App: not available for unit" << unit;
    return false;
}

bool KelmUpdate::programKelm5Image(unsigned short unit, Kelm5_IMAGE_INFO* image, QString message, bool direct)
{
    Q_UNUSED(image);
    Q_UNUSED(direct);
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "programKelm5Image: not available for unit" << unit << message;
    return false;
}

bool KelmUpdate::programKelm5Bundle(unsigned short unit, QByteArray& bundle, QString message)
{
    Q_UNUSED(bundle);
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "programKelm5Bundle: not available for unit" << unit << message;
    return false;
}

bool KelmUpdate::programKelm5UpdateStructure(unsigned short unit, unsigned int mask)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "programKelm5UpdateStructure: not available for unit" << unit << mask;
    return false;
}

void KelmUpdate::kelmFirmwareUpdateStatusChanged(UINT32_T status, UINT16_T state)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "kelmFirmwareUpdateStatusChanged: not followed yet" << status << state;
}
