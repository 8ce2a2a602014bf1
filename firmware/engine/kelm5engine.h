#pragma once

// The newest monitor's firmware bundle, worked on without the monitor or the network: parsing
// and checking a bundle and its image files, choosing the images a monitor needs, the part
// numbers an update may carry, the update-information structure, the patch of the monitor's
// internal bundle, and the erase lists an image may use. What the update object reads from the
// monitor (its part numbers, device type code, bundle, memory areas) and its own flags come in
// as parameters; log lines go to the sink given (the update object hands its program log).

#include "kelm5bundleinfo.h"
#include "kelm5layouts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace Kelm5Engine {

// Receives one finished log line (without its category item).
using Log = std::function<void(const QString&)>;

constexpr unsigned int BundleSize = 1024;   // first layout
constexpr unsigned int BundleV2Size = 1664; // second layout
constexpr unsigned int BundleV2Version = 257;
constexpr unsigned int MaxImages = 12;
constexpr unsigned int MaxImagesV2 = 20;
constexpr unsigned int ImageHeaderSize = 128;
constexpr unsigned int UpdateInfoSize = 128;

// The word CRC: CRC-32 with polynomial 0x04C11DB7, initial value 0xFFFFFFFF, no reflection and
// no final XOR, over 32-bit words shifted in from their most significant bit. *crc is set to
// 0xFFFFFFFF first, so a count of 0 leaves 0xFFFFFFFF.
void calcCrc32(const unsigned int* words, unsigned int count, unsigned int* crc);
// The same over `count` little-endian words at `offset` of `bytes`; the words must lie inside.
unsigned int wordCrc(const QByteArray& bytes, qsizetype offset, unsigned int count);

// A text field: its 8-bit characters up to the first NUL, or all of them.
QString fieldText(const char* field, int width);
// Characters 12 to 14 of a part number as an unsigned decimal number (fewer when the text ends
// earlier); 0 when they are missing or are not all digits.
unsigned int versionDigits(const QString& partNumber);

// Parses a bundle structure (a bundle file, or a monitor's bundle area) into `info`; true when
// it is valid or marked empty. `localBinaryUpdate`: the bundle was dropped by the user, so it is
// programmed straight to its targets. An image count above the room of the layout is refused.
// Images of an earlier parse are forgotten, not deleted (see releaseImages).
bool getFirmwareImageInfo(const QByteArray& bytes, Kelm5_BUNDLE_INFO* info, bool localBinaryUpdate,
                          const Log& log = {});

// Checks every image (its data filled from the image file) against its header: header inside
// the data, header CRC, code range inside the data, image CRC and, unless `localBinaryUpdate`,
// the version of the header against the entry. Completes the CRC fields and pads an odd-sized
// image with one 0xFF byte so that it is written whole in 16-bit words. Stops at the first
// failure; true when all images pass (also when there are none).
bool validateAndLoadBinaryFiles(Kelm5_BUNDLE_INFO* info, bool localBinaryUpdate, const Log& log = {});

// True when the part number (characters 0 to 10) of every image entry is one of the monitor's
// part numbers; an image for another hardware variant must never be erased over or written,
// whether the bundle came from the catalogue or was dropped by the user.
bool checkPartNumbers(const Kelm5_BUNDLE_INFO& info, const QStringList& monitorPartNumbers,
                      const Log& log = {});

// The first image of the bundle with the type code, or null.
Kelm5_IMAGE_INFO* getImageOfType(const Kelm5_BUNDLE_INFO& bundle, unsigned int type);

// The index of the first of `count` entries whose type code is `type`; 0xFFFFFFFF when none
// matches, when `count` is 0 or when there are no entries.
unsigned int getMatchingImageIndex(const Kelm5_AHDR_IMAGE_INFO_STRUCT_T* entries, unsigned int count,
                                   unsigned int type);

// Whether the loader image (the first of its type in the file bundle) differs from the monitor's:
// false when the file bundle has no loader, true when the monitor has none or when the two
// versions differ either way (an older file loader counts too).
bool CheckKelm5LoaderUpgrade(const Kelm5_BUNDLE_INFO& fileBundle, const Kelm5_BUNDLE_INFO& deviceBundle);

// Marks (needsUpdate) each image of the file bundle that the monitor must be given: missing on
// the monitor, older there, or any it has when `updateAllImages`; the internal and external
// applications always together. True when at least one image is marked.
bool CheckKelm5FWVersionUpgrade(Kelm5_BUNDLE_INFO* fileBundle, Kelm5_BUNDLE_INFO* deviceBundle,
                                bool updateAllImages, const Log& log = {});

// Deletes the image records of the bundle and their data buffers, and empties its list.
void releaseImages(Kelm5_BUNDLE_INFO* info);

// Turns the update-information structure read from the monitor into the one to write back for
// the update mask: 11 at 4, 0x100 at 8 unless the structure read had a valid CRC, the mask in the
// u16 at 12 or (device type codes 12 to 17) the u32 at 112, 0 and 1 at 14 and 16, a fresh CRC;
// every other byte kept. A shorter read counts as erased bytes (0xFF).
void fillUpdateStructure(QByteArray* structure, unsigned char deviceType, quint32 mask);

// Rewrites the monitor's internal bundle for images programmed straight to their targets: each
// image's entry (the first of its type code) gets the image's build and part number, and the CRC
// is recomputed over the structure's own layout. False, with `bundle` unchanged, when the bytes
// are not a valid, non-empty bundle or when an image's type has no entry.
bool patchInternalBundle(QByteArray* bundle, const QList<Kelm5_IMAGE_INFO*>& images, const Log& log = {});

// An address range of the monitor.
struct Area
{
    quint32 address = 0;
    quint32 size = 0;
};

// Where the erase list of an image may reach.
struct EraseLimits
{
    // Usual form: images go into SPI flash, so every unit must lie inside the monitor's SPI
    // window. Direct form (images to their targets): no such bound.
    bool spiOnly = true;
    Area spi;
    // The logbook, favourites (conversion) area and the external and internal bundles.
    QList<Area> protectedAreas;
};

// The erase units for writing `length` bytes at `start` (Kelm5MemoryMap::getSectorEraseList),
// into *units. False, with *units empty, when the units do not cover the whole range (it leaves
// its memory window or lies outside the map), leave the SPI window when they must stay inside it,
// or touch a protected area. The bundle's own write is not an image and is not checked here.
bool imageEraseList(quint32 start, quint64 length, const EraseLimits& limits, QList<unsigned int>* units,
                    const Log& log = {});

} // namespace Kelm5Engine
