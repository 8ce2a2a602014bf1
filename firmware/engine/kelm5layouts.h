#pragma once

// Byte layouts of the newest monitor's firmware: the bundle structure (two sizes), its image
// entries, the 128-byte header inside every image file and the 128-byte update-information
// structure. All fields are little-endian; text fields end at their first NUL byte, or at their
// last byte when they hold none. Every structure starts with a word CRC (Kelm5Engine::calcCrc32)
// over the words that follow it. The fields are naturally aligned, so the records are read and
// written by copying bytes on a little-endian host.

#include <QtGlobal>

#include <bit>
#include <cstddef>

static_assert(std::endian::native == std::endian::little,
              "the firmware layouts are copied as little-endian bytes");

// Image entry of a bundle structure (80 bytes).
// | Offset | Width    | Field                                                     |
// |--------|----------|-----------------------------------------------------------|
// | 0      | u32      | image type code (Kelm5ImageType)                          |
// | 4      | u32      | where the image is stored in the monitor's SPI flash      |
// | 8      | u32      | where the image belongs in the monitor's memory map       |
// | 12     | u32      | position of the image header within the image file        |
// | 16     | u32      | position of the CRC-covered code within the image file    |
// | 20     | 20 bytes | part number text; characters 12 to 14: version digits    |
// | 40     | u32      | build number                                              |
// | 44     | 36 bytes | image file name                                           |
struct Kelm5_AHDR_IMAGE_INFO_STRUCT_T
{
    quint32 type;
    quint32 spiAddress;
    quint32 targetAddress;
    quint32 headerOffset;
    quint32 codeOffset;
    char partNumber[20];
    quint32 build;
    char fileName[36];
};
static_assert(sizeof(Kelm5_AHDR_IMAGE_INFO_STRUCT_T) == 80);
static_assert(offsetof(Kelm5_AHDR_IMAGE_INFO_STRUCT_T, build) == 40);

// Bundle structure, first layout (structure version below 257): 1024 bytes, room for 12 entries,
// CRC over the 255 words from offset 4. The second layout (version 257 and above) has the same
// head, 1664 bytes, room for 20 entries and its CRC over 415 words.
// | Offset | Width    | Field                                                       |
// |--------|----------|-------------------------------------------------------------|
// | 0      | u32      | CRC over the words from offset 4 to the end of the structure |
// | 4      | u16      | empty marker: 0xFFFF means the area holds no bundle          |
// | 6      | u16      | structure version                                            |
// | 8      | 16 bytes | part number text; characters 12 to 14: version digits       |
// | 24     | u32      | build number                                                 |
// | 28     | u32      | a word kept in the parsed record and not interpreted         |
// | 32     | u32      | image count                                                  |
// | 36     | 80 each  | image entries; the bytes after the last one are CRC-covered  |
struct Kelm5_AHDR_BUNDLE_STRUCT_T
{
    quint32 crc;
    quint16 emptyMarker;
    quint16 structureVersion;
    char partNumber[16];
    quint32 build;
    quint32 word7;
    quint32 imageCount;
    Kelm5_AHDR_IMAGE_INFO_STRUCT_T images[12];
    quint8 spare[28];
};
static_assert(sizeof(Kelm5_AHDR_BUNDLE_STRUCT_T) == 1024);
static_assert(offsetof(Kelm5_AHDR_BUNDLE_STRUCT_T, images) == 36);

struct Kelm5V2_AHDR_BUNDLE_STRUCT_T
{
    quint32 crc;
    quint16 emptyMarker;
    quint16 structureVersion;
    char partNumber[16];
    quint32 build;
    quint32 word7;
    quint32 imageCount;
    Kelm5_AHDR_IMAGE_INFO_STRUCT_T images[20];
    quint8 spare[28];
};
static_assert(sizeof(Kelm5V2_AHDR_BUNDLE_STRUCT_T) == 1664);
static_assert(offsetof(Kelm5V2_AHDR_BUNDLE_STRUCT_T, images) == 36);

// Image header, 128 bytes at the header offset of every image file.
// | Offset | Width    | Field                                                              |
// |--------|----------|--------------------------------------------------------------------|
// | 0      | u32      | header CRC over the 31 words at offsets 4 to 127                   |
// | 4      | 36 bytes | not read                                                           |
// | 40     | 20 bytes | part number text                                                   |
// | 60     | u32      | start address of the image code                                    |
// | 64     | u32      | end address of the code (end - start = code length in bytes)       |
// | 68     | u32      | image CRC, used only when the word at 72 is 0xFFFFFFFF             |
// | 72     | u32      | image CRC over code length / 4 words from the entry's code offset  |
// | 76     | u32      | build number                                                       |
// | 80     | 48 bytes | not read                                                           |
struct Kelm5_IMAGE_HEADER_STRUCT_T
{
    quint32 headerCrc;
    quint8 unused1[36];
    char partNumber[20];
    quint32 startAddress;
    quint32 endAddress;
    quint32 alternateImageCrc;
    quint32 imageCrc;
    quint32 build;
    quint8 unused2[48];
};
static_assert(sizeof(Kelm5_IMAGE_HEADER_STRUCT_T) == 128);
static_assert(offsetof(Kelm5_IMAGE_HEADER_STRUCT_T, build) == 76);

// Update-information structure, 128 bytes at the monitor's update-information address. The
// fields the program sets are named; every other byte is written back as it was read.
// | Offset | Width    | Field                                                             |
// |--------|----------|-------------------------------------------------------------------|
// | 0      | u32      | CRC over the 31 words at offsets 4 to 127                         |
// | 4      | u32      | 11                                                                |
// | 8      | u32      | kept when the structure read had a valid CRC, otherwise 0x100     |
// | 12     | u16      | update mask, low 16 bits (device type codes 12 to 17: 0)          |
// | 14     | u16      | 0                                                                 |
// | 16     | u16      | 1                                                                 |
// | 18     | 94 bytes | kept                                                              |
// | 112    | u32      | update mask (device type codes 12 to 17; other codes: 0)          |
// | 116    | 12 bytes | kept                                                              |
struct Kelm5_UPDATE_INFO_STRUCT_T
{
    quint32 crc;
    quint32 infoVersion;
    quint32 word2;
    quint16 mask16;
    quint16 zero;
    quint16 one;
    quint8 kept1[94];
    quint32 mask32;
    quint8 kept2[12];
};
static_assert(sizeof(Kelm5_UPDATE_INFO_STRUCT_T) == 128);
static_assert(offsetof(Kelm5_UPDATE_INFO_STRUCT_T, mask32) == 112);

// Image type codes; the bit with a code's number stands for the image in the update mask and in
// the monitor's images-remaining mask.
enum Kelm5ImageType : quint32
{
    Kelm5FontImage = 0,
    Kelm5LoaderImage = 1,
    Kelm5LoaderUpdateImage = 2,
    Kelm5InternalAppImage = 3,
    Kelm5ExternalAppImage = 4,
    Kelm5ScreenImage = 5,
    Kelm5AntAppImage = 6,
    Kelm5BleAppImage = 7,
    Kelm5AntBleLoaderImage = 8,
    Kelm5AntBleAppImage = 9,
    Kelm5SfeLoaderImage = 10,
    Kelm5SfeLoaderUpdateImage = 11,
    Kelm5SfeAppImage = 12,
    Kelm5BundleImage = 14,
    Kelm5ExternalLoaderImage = 15, // boot supervisor on the hardware outside codes 12 to 14
    Kelm5ExternalLoaderUpdaterImage = 16,
    Kelm5AppRamImage = 17,
    Kelm5BootSupervisorImage = 18,
};
