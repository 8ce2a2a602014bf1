#pragma once

// Byte layouts of the Quillet card records and of the Kelm5 logbook files.
//
// Every layout is packed (no padding). Multi-byte fields hold host byte order while the model
// works on them; the card and the logbook's workout, user and favourites records are big-endian
// on the medium and are converted in place by the helpers of endianswap.h. The logbook's device
// log header, pointer record and access table are little-endian and used as stored.

#include <cstddef>
#include <cstdint>

typedef uint8_t UINT8_T;
typedef uint16_t UINT16_T;
typedef uint32_t UINT32_T;

namespace CardLayouts {

// Card map (byte offsets from the first byte of the card).
constexpr unsigned kCardInfoOffset = 0; // three copies of 16 bytes
constexpr unsigned kCardInfoSize = 16;
constexpr unsigned kStaticUserOffset = 48; // slot s at 48 + 58 s
constexpr unsigned kStaticUserSize = 58;
constexpr unsigned kDynamicUserOffset = 338;     // slot s at 338 + 222 s
constexpr unsigned kDynamicUserRecordSize = 222; // three copies of 74 bytes
constexpr unsigned kDynamicUserCopySize = 74;
constexpr unsigned kCustomHeaderOffset = 1448; // user s at 1448 + 80 s, workout j at + 16 j
constexpr unsigned kCustomHeaderUserSize = 80;
constexpr unsigned kCustomHeaderSize = 16;
constexpr unsigned kCustomIntervalOffset = 1848; // user s's area at 1848 + 420 s
constexpr unsigned kCustomIntervalUserSize = 420;
constexpr unsigned kCustomIntervalSize = 14;
constexpr unsigned kCustomIntervalsPerUser = 30;
constexpr unsigned kLogDataOffset = 3948; // 0xF6C: start of the workout records
constexpr unsigned kUserSlots = 5;
constexpr unsigned kCustomWorkoutsPerUser = 5;
constexpr unsigned kErasedCardSize = 32768;

// Links and record pointers are 24-bit addresses in 32-bit fields.
constexpr uint32_t kNoRecord = 0xFFFFFF;
constexpr uint32_t kAddressMask = 0xFFFFFF;
// Every walk along a chain ends after this many links at the latest.
constexpr unsigned kMaxChainLinks = 4096;

// Field offsets the walks read and write in place (checked against the records below).
constexpr unsigned kCardInfoInputPointerOffset = 8;   // in each card information copy
constexpr unsigned kCardInfoOutputPointerOffset = 12; // in each card information copy
constexpr unsigned kLogHeaderLinkOffset = 8;          // a workout record's next-older link
constexpr unsigned kDynamicChainStartOffset = 70;     // a dynamic user record's newest workout

// Interval-count masks of the two record forms.
constexpr uint8_t kCardIntervalCountMask = 31;
constexpr uint8_t kKelm5IntervalCountMask = 63;

// Card record sizes: log header, workout bodies, per-item records.
constexpr unsigned kCardLogHeaderSize = 12;
constexpr unsigned kCardFixedRecordBase = 26;         // + 4 n
constexpr unsigned kCardFixedIntervalRecordBase = 24; // + 6 n
constexpr unsigned kCardVariableRecordBase = 22;      // + 16 n
constexpr unsigned kCardSplitSize = 4;
constexpr unsigned kCardFixedIntervalSize = 6;
constexpr unsigned kCardVariableIntervalSize = 16;

// Kelm5 record sizes.
constexpr unsigned kKelm5LogHeaderSize = 18;
constexpr unsigned kKelm5FixedRecordBase = 50;         // + 32 n
constexpr unsigned kKelm5FixedIntervalRecordBase = 52; // + 32 n
constexpr unsigned kKelm5VariableRecordBase = 52;      // + 48 n
constexpr unsigned kKelm5SplitSize = 32;
constexpr unsigned kKelm5FixedIntervalSize = 32;
constexpr unsigned kKelm5VariableIntervalSize = 48;

// Kelm5 logbook files.
constexpr unsigned kDeviceLogInfoSize = 128; // 32 little-endian words
constexpr unsigned kLogStrokeInfoSize = 48;  // 12 little-endian words
constexpr unsigned kAccessEntrySize = 32;
constexpr unsigned kUserStaticFileSize = 58;
constexpr unsigned kFavoritesSize = 4096;
constexpr unsigned kFavoritesAddress = 0x3000;   // device address of the first byte of "Favorites.bin"
constexpr unsigned kFavoritesHeaderOffset = 128; // five 20-byte custom headers
constexpr unsigned kFavoritesHeaderSize = 20;
constexpr unsigned kFavoritesIntervalOffset = 1024;
constexpr unsigned kFavoritesIntervalSize = 18;
constexpr unsigned kFavoritesMaxIntervals = 150; // offsets 1024 to 3723

// Word indices of "DeviceLogInfo.bin".
constexpr unsigned kDliAccessBase = 4, kDliAccessSize = 5, kDliStrokeTableBase = 6, kDliStrokeTableSize = 7,
                   kDliStorageBase = 8, kDliStorageSize = 9, kDliStrokeStorageBase = 10,
                   kDliStrokeStorageSize = 11;

// Workout type codes and their record kinds.
enum WorkoutKind
{
    FixedKind,
    FixedIntervalKind,
    VariableIntervalKind,
    NoKind
};
// Card records: types 9 and 12 to 15 have no record kind.
constexpr WorkoutKind cardWorkoutKind(unsigned type)
{
    type &= 15;
    if (type <= 5 || type == 10 || type == 11)
        return FixedKind;
    if (type == 6 || type == 7)
        return FixedIntervalKind;
    if (type == 8)
        return VariableIntervalKind;
    return NoKind;
}
// Logbook records: type 12 is a fixed-interval workout, 9 and above 12 have none.
constexpr WorkoutKind kelm5WorkoutKind(unsigned type)
{
    type &= 31;
    if (type <= 5 || type == 10 || type == 11)
        return FixedKind;
    if (type == 6 || type == 7 || type == 12)
        return FixedIntervalKind;
    if (type == 8)
        return VariableIntervalKind;
    return NoKind;
}

} // namespace CardLayouts

#pragma pack(push, 1)

// ---------------------------------------------------------------------------------------------
// Card records
// ---------------------------------------------------------------------------------------------

// Card information, 16 bytes, three identical copies at card offsets 0, 16 and 32.
//  0 u16 checksum (byte sum of bytes 2-15) | 2 size code (bits 0-2) | 3 revision major
//  4 revision minor | 5 byte | 6 u16 word | 8 u32 input pointer (24-bit) | 12 u32 output pointer (24-bit)
struct LOGMAP_CARDINFO_STRUCT_T
{
    UINT16_T checksum;
    UINT8_T sizeCode;
    UINT8_T revisionMajor;
    UINT8_T revisionMinor;
    UINT8_T byte5;
    UINT16_T word6;
    UINT32_T inputPointer;
    UINT32_T outputPointer;
};

// Static user record of the card, 58 bytes.
//  0 flags (low nibble 1 = defined) | 1 byte | 2 name[20] Latin-1 | 22 u32 ranking id
//  26 u32 deleted metres | 30, 31 bytes | 32 u16 | 34, 35 bytes | 36-39 bytes | 40 u16 | 42 u32
//  46, 47 bytes | 48-57 bytes
struct LOGMAP_STATICUSERINFO_STRUCT_T
{
    UINT8_T status;
    UINT8_T status2;
    char name[20];
    UINT32_T rankingID;
    UINT32_T deletedMeters;
    UINT8_T byte30;
    UINT8_T byte31;
    UINT16_T word32;
    UINT8_T byte34;
    UINT8_T byte35;
    UINT8_T bytes36[4];
    UINT16_T word40;
    UINT32_T dword42;
    UINT8_T byte46;
    UINT8_T byte47;
    UINT8_T bytes48[10];
};

// One 74-byte copy of the dynamic user record (card slot and "UserDynamic.bin" alike; a record
// holds three copies at +0, +74 and +148).
//  0 u16 checksum (byte sum of bytes 2-73) | 2 status (low nibble 2) | 3 byte | 4 u32 metres
//  8 u32 extra metres | 12 u32 time (tenths) | 16 u16 workouts | 18 u16 first date | 20 u16 second date
//  22 12 x u16 first series | 46 12 x u16 second series | 70 u32 chain start (24-bit)
struct LOGMAP_DYNAMICUSERINFO_STRUCT_T
{
    UINT16_T checksum;
    UINT8_T status;
    UINT8_T byte3;
    UINT32_T meters;
    UINT32_T extraMeters;
    UINT32_T time;
    UINT16_T workoutCount;
    UINT16_T firstDate;
    UINT16_T secondDate;
    UINT16_T firstSeries[12];
    UINT16_T secondSeries[12];
    UINT32_T chainStart;
};

// Custom workout header of the card, 16 bytes, five per user.
//  0 identifier | 1 type (low nibble) | 2 count byte (bits 6-7 kind, 0x80 distance) | 3 rest (5 s units)
//  4 u32 work size | 8 u16 value | 10 u16 split size | 12 u32 first interval record (24-bit)
struct LOGMAP_CUSTOMWORKOUTDATA_STRUCT_T
{
    UINT8_T identifier;
    UINT8_T workoutType;
    UINT8_T countByte;
    UINT8_T rest;
    UINT32_T workSize;
    UINT16_T value;
    UINT16_T splitSize;
    UINT32_T intervalPointer;
};

// Custom workout interval of the card, 14 bytes, thirty per user.
//  0 identifier | 1 kind byte | 2 u32 work size | 6 rest (5 s units) | 7 byte | 8 u16 value | 10 u32 next
struct LOGMAP_CUSTOMWORKOUTINTERVAL_STRUCT_T
{
    UINT8_T identifier;
    UINT8_T kindByte;
    UINT32_T workSize;
    UINT8_T rest;
    UINT8_T byte7;
    UINT16_T value;
    UINT32_T next;
};

// Card log header, 12 bytes, the start of every workout record.
//  0 identifier (low nibble 5, bit 6 deleted, bit 7 status) | 1 type | 2 u16 date | 4 u16 time
//  6 u16 user word (bits 12-15 user) | 8 u32 link to the next older record (24-bit)
struct LOGMAP_LOGHEADER_STRUCT_T
{
    UINT8_T identifier;
    UINT8_T workoutType;
    UINT16_T date;
    UINT16_T time;
    UINT16_T userWord;
    UINT32_T link;
};

// Fixed workout header of the card, 14 bytes at record offset 12.
//  0 identifier (6) | 1 byte | 2 u32 total time | 6 u16 total distance | 8 avg stroke rate
//  9 count byte (bits 0-4 count, 6-7 kind) | 10 u16 split size | 12 avg heart rate | 13 byte
struct LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T
{
    UINT8_T identifier;
    UINT8_T byte1;
    UINT32_T totalTime;
    UINT16_T totalDistance;
    UINT8_T strokeRate;
    UINT8_T countByte;
    UINT16_T splitSize;
    UINT8_T heartRate;
    UINT8_T byte13;
};

// Card split, 4 bytes: u16 time or distance | heart rate | stroke rate.
struct LOGMAP_LOGSPLITDATA_STRUCT_T
{
    UINT16_T value;
    UINT8_T heartRate;
    UINT8_T strokeRate;
};

// Fixed-interval header of the card, 12 bytes at record offset 12.
//  0 identifier (8) | 1 count byte (kind in bits 6-7) | 2 u16 interval size | 4 u16 rest (5 s units)
//  6 u32 total of the other quantity | 10 u16 total rest distance
struct LOGMAP_LOGFIXEDINTERVALHEADER_STRUCT_T
{
    UINT8_T identifier;
    UINT8_T countByte;
    UINT16_T intervalSize;
    UINT16_T restPerInterval;
    UINT32_T total;
    UINT16_T restDistance;
};

// Card fixed interval, 6 bytes: u16 value | work HR | rest HR | stroke rate | byte 5.
struct LOGMAP_LOGFIXEDINTERVALDATA_STRUCT_T
{
    UINT16_T value;
    UINT8_T workHeartRate;
    UINT8_T restHeartRate;
    UINT8_T strokeRate;
    UINT8_T byte5;
};

// Variable-interval header of the card, 10 bytes at record offset 12.
//  0 identifier (10) | 1 count byte | 2 u32 total work time | 6 u32 total work distance
struct LOGMAP_LOGVARIABLEINTERVALHEADER_STRUCT_T
{
    UINT8_T identifier;
    UINT8_T countByte;
    UINT32_T totalTime;
    UINT32_T totalDistance;
};

// Card variable interval, 16 bytes.
//  0 kind byte | 1 stroke rate | 2 u32 time | 6 u32 distance | 10 work HR | 11 rest HR
//  12 u16 rest time (5 s units) | 14 u16 rest distance
struct LOGMAP_LOGVARIABLEINTERVALDATA_STRUCT_T
{
    UINT8_T kindByte;
    UINT8_T strokeRate;
    UINT32_T time;
    UINT32_T distance;
    UINT8_T workHeartRate;
    UINT8_T restHeartRate;
    UINT16_T restTime;
    UINT16_T restDistance;
};

// ---------------------------------------------------------------------------------------------
// Kelm5 logbook records
// ---------------------------------------------------------------------------------------------

// Access-table entry of "LogDataAccessTbl.bin", 32 bytes, little-endian, used as stored.
//  0 status | 1 type (bits 0-4) | 2 u16 | 4 u32 value | 8 8 bytes | 16 u32 device address
//  20 4 bytes | 24 u16 record size | 26 u16 sequence | 28 u32 CRC-32 of bytes 0-27 (status as 0xFF)
struct LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T
{
    UINT8_T status;
    UINT8_T workoutType;
    UINT16_T word2;
    UINT32_T value4;
    UINT8_T bytes8[8];
    UINT32_T address;
    UINT8_T bytes20[4];
    UINT16_T recordSize;
    UINT16_T sequence;
    UINT32_T crc;
};

// Static user record of "UserStatic.bin", 58 bytes.
//  0 status (bits 0-4 = 17 defined) | 1 byte | 2 name[20] | 22 u32 ranking id | 26 u32 deleted metres
//  30, 31 bytes | 32 u32 | 36, 37 bytes | 38-41 bytes | 42 u16 | 44 u32 | 48, 49 bytes | 50 u32
//  54, 55 bytes | 56, 57 bytes
struct LOGMAP_STATICUSERINFO_Kelm5_STRUCT_T
{
    UINT8_T status;
    UINT8_T status2;
    char name[20];
    UINT32_T rankingID;
    UINT32_T deletedMeters;
    UINT8_T byte30;
    UINT8_T byte31;
    UINT32_T dword32;
    UINT8_T byte36;
    UINT8_T byte37;
    UINT8_T bytes38[4];
    UINT16_T word42;
    UINT32_T dword44;
    UINT8_T byte48;
    UINT8_T byte49;
    UINT32_T dword50;
    UINT8_T byte54;
    UINT8_T byte55;
    UINT8_T bytes56[2];
};

// Custom workout header of "Favorites.bin", 20 bytes at 128 + 20 j.
//  0 identifier | 1 type | 2 count byte | 3 rest (s) | 4 u32 work size | 8 u16 value | 10 u16 split size
//  12 time flag | 13 byte | 14 u16 stored as is | 16 u32 first interval address (24-bit)
struct LOGMAP_CUSTOMWORKOUTDATA_Kelm5_STRUCT_T
{
    UINT8_T identifier;
    UINT8_T workoutType;
    UINT8_T countByte;
    UINT8_T rest;
    UINT32_T workSize;
    UINT16_T value;
    UINT16_T splitSize;
    UINT8_T timeFlag;
    UINT8_T byte13;
    UINT16_T word14;
    UINT32_T intervalPointer;
};

// Custom workout interval of "Favorites.bin", 18 bytes from offset 1024.
//  0 identifier | 1 kind byte | 2 u32 work size | 6 rest (s) | 7 byte | 8 u16 value | 10 kind (bits 6-7)
//  11 byte | 12 u16 stored as is | 14 u32 next interval address (24-bit)
struct LOGMAP_CUSTOMWORKOUTINTERVAL_Kelm5_STRUCT_T
{
    UINT8_T identifier;
    UINT8_T kindByte;
    UINT32_T workSize;
    UINT8_T rest;
    UINT8_T byte7;
    UINT16_T value;
    UINT8_T kind;
    UINT8_T byte11;
    UINT16_T word12;
    UINT32_T next;
};

// Kelm5 log header, 18 bytes.
//  0 identifier (bits 0-4 = 21) | 1 type | 2 machine type | 3 user, multi-machine, verified
//  4 u32 header word | 8 u16 date | 10 u16 time | 12 u16 user word | 14 u32 previous record address
struct LOGMAP_LOGHEADER_Kelm5_STRUCT_T
{
    UINT8_T identifier;
    UINT8_T workoutType;
    UINT8_T machineType;
    UINT8_T userByte;
    UINT32_T headerWord;
    UINT16_T date;
    UINT16_T time;
    UINT16_T userWord;
    UINT32_T previous;
};

// Kelm5 fixed workout header, 32 bytes at record offset 18.
//  0 identifier (22) | 1 byte | 2 u32 total time | 6 u32 total distance | 10 avg stroke rate
//  11 count byte | 12 u16 split size | 14 u16 | 16 avg heart rate | 17 byte | 18 u32 calories
//  22 u16 watt-minutes | 24 8 bytes stored as is
struct LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T
{
    UINT8_T identifier;
    UINT8_T byte1;
    UINT32_T totalTime;
    UINT32_T totalDistance;
    UINT8_T strokeRate;
    UINT8_T countByte;
    UINT16_T splitSize;
    UINT16_T word14;
    UINT8_T heartRate;
    UINT8_T byte17;
    UINT32_T calories;
    UINT16_T wattMinutes;
    UINT8_T raw24[8];
};

// Kelm5 split, 32 bytes from record offset 50.
//  0 u16 value | 2 heart rate | 3 stroke rate | 4 drag factor | 5-9 bytes | 10 6 x u16 (20 = calories)
//  22 u32 third-kind distance | 26 6 bytes stored as is
struct LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T
{
    UINT16_T value;
    UINT8_T heartRate;
    UINT8_T strokeRate;
    UINT8_T dragFactor;
    UINT8_T bytes5[5];
    UINT16_T words10[6];
    UINT32_T distance22;
    UINT8_T raw26[6];
};

// Kelm5 fixed-interval header, 34 bytes at record offset 18.
//  0 identifier (24) | 1 count byte | 2 u16 interval size | 4 u16 rest (s) | 6 u32 total | 10 u16 rest
//  distance 12 interval type byte | 13 avg work HR | 14 avg rest HR | 15 byte | 16 u16 | 18 u32 calories 22
//  u16 watt-minutes | 24 u32 distance of calorie intervals | 28 6 bytes stored as is
struct LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T
{
    UINT8_T identifier;
    UINT8_T countByte;
    UINT16_T intervalSize;
    UINT16_T restPerInterval;
    UINT32_T total;
    UINT16_T restDistance;
    UINT8_T intervalType;
    UINT8_T workHeartRate;
    UINT8_T restHeartRate;
    UINT8_T byte15;
    UINT16_T word16;
    UINT32_T calories;
    UINT16_T wattMinutes;
    UINT32_T calorieDistance;
    UINT8_T raw28[6];
};

// Kelm5 fixed interval, 32 bytes from record offset 52.
//  0 u16 value | 2 work HR | 3 rest HR | 4 stroke rate | 5 byte | 6-11 bytes (6 = drag factor)
//  12 6 x u16 (22 = calories) | 24 u32 distance of a calorie interval | 28 4 bytes stored as is
struct LOGMAP_LOGFIXEDINTERVALDATA_Kelm5_STRUCT_T
{
    UINT16_T value;
    UINT8_T workHeartRate;
    UINT8_T restHeartRate;
    UINT8_T strokeRate;
    UINT8_T byte5;
    UINT8_T bytes6[6];
    UINT16_T words12[6];
    UINT32_T distance24;
    UINT8_T raw28[4];
};

// Kelm5 variable-interval header, 34 bytes at record offset 18.
//  0 identifier (26) | 1 count byte | 2 u32 total time | 6 u32 total distance | 10 avg heart rate
//  11-13 bytes | 14 u16 | 16 u32 calories | 20 u16 watt-minutes | 22 12 bytes stored as is
struct LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T
{
    UINT8_T identifier;
    UINT8_T countByte;
    UINT32_T totalTime;
    UINT32_T totalDistance;
    UINT8_T heartRate;
    UINT8_T bytes11[3];
    UINT16_T word14;
    UINT32_T calories;
    UINT16_T wattMinutes;
    UINT8_T raw22[12];
};

// Kelm5 variable interval, 48 bytes from record offset 52.
//  0 kind byte | 1 stroke rate | 2 u32 time | 6 u32 distance | 10 work HR | 11 rest HR | 12 u16 rest (s)
//  14 u16 rest distance | 16 type byte (bits 6-7) | 17-23 bytes (17 = drag factor)
//  24 6 x u16 (34 = calories) | 36 11 bytes stored as is | 47 machine type
struct LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T
{
    UINT8_T kindByte;
    UINT8_T strokeRate;
    UINT32_T time;
    UINT32_T distance;
    UINT8_T workHeartRate;
    UINT8_T restHeartRate;
    UINT16_T restTime;
    UINT16_T restDistance;
    UINT8_T typeByte;
    UINT8_T bytes17[7];
    UINT16_T words24[6];
    UINT8_T raw36[11];
    UINT8_T machineType;
};

#pragma pack(pop)

static_assert(sizeof(LOGMAP_CARDINFO_STRUCT_T) == 16);
static_assert(offsetof(LOGMAP_CARDINFO_STRUCT_T, inputPointer) == CardLayouts::kCardInfoInputPointerOffset);
static_assert(offsetof(LOGMAP_CARDINFO_STRUCT_T, outputPointer) == CardLayouts::kCardInfoOutputPointerOffset);
static_assert(offsetof(LOGMAP_LOGHEADER_STRUCT_T, link) == CardLayouts::kLogHeaderLinkOffset);
static_assert(offsetof(LOGMAP_DYNAMICUSERINFO_STRUCT_T, chainStart) == CardLayouts::kDynamicChainStartOffset);
static_assert(sizeof(LOGMAP_STATICUSERINFO_STRUCT_T) == 58);
static_assert(sizeof(LOGMAP_DYNAMICUSERINFO_STRUCT_T) == 74);
static_assert(sizeof(LOGMAP_CUSTOMWORKOUTDATA_STRUCT_T) == 16);
static_assert(sizeof(LOGMAP_CUSTOMWORKOUTINTERVAL_STRUCT_T) == 14);
static_assert(sizeof(LOGMAP_LOGHEADER_STRUCT_T) == 12);
static_assert(sizeof(LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T) == 14);
static_assert(sizeof(LOGMAP_LOGSPLITDATA_STRUCT_T) == 4);
static_assert(sizeof(LOGMAP_LOGFIXEDINTERVALHEADER_STRUCT_T) == 12);
static_assert(sizeof(LOGMAP_LOGFIXEDINTERVALDATA_STRUCT_T) == 6);
static_assert(sizeof(LOGMAP_LOGVARIABLEINTERVALHEADER_STRUCT_T) == 10);
static_assert(sizeof(LOGMAP_LOGVARIABLEINTERVALDATA_STRUCT_T) == 16);
static_assert(sizeof(LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T) == 32);
static_assert(sizeof(LOGMAP_STATICUSERINFO_Kelm5_STRUCT_T) == 58);
static_assert(sizeof(LOGMAP_CUSTOMWORKOUTDATA_Kelm5_STRUCT_T) == 20);
static_assert(sizeof(LOGMAP_CUSTOMWORKOUTINTERVAL_Kelm5_STRUCT_T) == 18);
static_assert(sizeof(LOGMAP_LOGHEADER_Kelm5_STRUCT_T) == 18);
static_assert(sizeof(LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T) == 32);
static_assert(sizeof(LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T) == 32);
static_assert(sizeof(LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T) == 34);
static_assert(sizeof(LOGMAP_LOGFIXEDINTERVALDATA_Kelm5_STRUCT_T) == 32);
static_assert(sizeof(LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T) == 34);
static_assert(sizeof(LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T) == 48);
