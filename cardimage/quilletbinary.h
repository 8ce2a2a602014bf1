#pragma once

// The byte image of one Quillet memory card, with the tables that the reading pass builds over
// it, the findings of its checks, the automatic repair and the conversion between the image and
// the workout model (Quillet) in both directions.
//
// The image lives in cardBytes (CardImageStore). It is in card byte order (big-endian) as read
// from a card or a file; expandKelm3Data() turns the fixed area and every workout record it
// visits into host order and builds the model; compressKelm3Data() rebuilds the image from a
// model and leaves it in card order again.

#include "imagestore.h"
#include "loglayouts.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class Quillet;
class QuilletWorkout;

// One entry of the record table: a workout record met by the reading pass.
struct LOGDATA_MAP_STRUCT
{
    UINT32_T address;      // card address of the record
    UINT32_T link;         // next-older record of the same user (24-bit, 0xFFFFFF none)
    UINT32_T linkedFrom;   // address of the record whose link names this one, 0 when none
    UINT32_T accessOffset; // logbook only: offset of the workout's access-table entry
    UINT16_T size;         // record size in bytes
    UINT8_T type;          // workout type
    UINT32_T sortKey;      // date-time sort key
    UINT8_T deleted;       // identifier bit 6 set
    UINT8_T statusClear;   // identifier bit 7 clear
    UINT8_T claimedTwice;  // reached from two users' chains
    UINT8_T inChain;       // reached along a chain, or its link was found valid
    UINT8_T owner;         // user number 1 to 5, 0 for none
};

// One owner's records, as the sort lists them (references into the sort's working table).
struct USER_WORKOUTS_MAP_STRUCT
{
    LOGDATA_MAP_STRUCT* entries[4096];
    UINT16_T count;
};

class QuilletBinary : public QObject, public CardImageStore
{
    Q_OBJECT

public:
    static constexpr int kRecordTableSize = 4096;
    static constexpr int kChainTailCapacity = 100;
    static constexpr int kDynamicCopySize = 74;

    explicit QuilletBinary(QObject* parent = nullptr);
    ~QuilletBinary() override;

    // The mask of an interval-count byte (31 on a card).
    virtual UINT8_T intervalCountMask() const { return 31; }
    // The user number of a log header's user word (bits 12-15 on a card).
    virtual UINT8_T userFromWord(UINT16_T word) const { return UINT8_T(word >> 12); }

    // --- Files -------------------------------------------------------------------------------
    // Reads a whole file into `bytes`; marks the image as being in card byte order. A failure is
    // shown in a warning box and answers false.
    bool loadBinary(const QString& fileName, QByteArray& bytes);
    // Writes `bytes` as the whole file (atomically); a failure is shown and answers false.
    bool saveBinary(const QString& fileName, const QByteArray& bytes);
    // A time-stamped backup name beside `name`: folder, base name, " yyyy-MM-dd hhmmss", extension.
    static QString createUniqueName(const QString& name, const QString& extension);

    // --- Fixed area --------------------------------------------------------------------------
    bool validateAndRepairCard();
    bool isKelm3CardInfoValid() { return validateAndRepairCard(); }
    QString getCardInfoText();
    // 32768 bytes of 0xFF.
    void erase();
    // The three card information copies from the revision 1.3 (true) or 1.1 template.
    void format(bool revision13);
    bool isEmpty() const;
    bool getUserNames();
    bool setUserNames();
    bool validateAndFixCardInfoData();
    bool verifyAndFixCardInfoDataChecksums();
    // Three-copy vote over `copies` records of `size` bytes that start with a 16-bit sum.
    int tkdatalogStructVerify(UINT8_T* data, UINT16_T size, UINT8_T copies, bool bigEndian);
    bool validateAndFixUserInfoData();
    bool validateAndFixCustomWorkoutInfoData();
    bool cardHasErrors() const;
    bool okToAutoRepair() const;

    // --- Record table and dates --------------------------------------------------------------
    bool log_entry_found(UINT32_T address, UINT16_T* index) const;
    bool addressOverlapError(UINT32_T address, UINT16_T count) const;
    static QDateTime setWorkoutDateTime(UINT16_T date, UINT16_T time);
    static UINT32_T get_workout_date_time(UINT16_T date, UINT16_T time);
    static UINT16_T getWorkoutDate(const QDateTime& dateTime);
    static UINT16_T getWorkoutTime(const QDateTime& dateTime);
    static int calcChecksum(const void* data, unsigned int length, unsigned short* sum);

    // --- Reading -----------------------------------------------------------------------------
    bool expandKelm3Data();
    bool mapQuilletDataKelm3ToPC();
    QString logDataStatusString() const;

    // --- Writing -----------------------------------------------------------------------------
    bool compressKelm3Data(Quillet* quillet);
    bool MapQuilletDataPCToKelm3();
    // Swaps one workout record in place; its size, 0 when it does not fit within the used size,
    // 0xFFFF when its body identifier does not match its type.
    UINT16_T endianSwapLogdataRecord(UINT8_T* record, UINT8_T type, UINT32_T address, bool clearTop);
    // Swaps the fixed area: direction 1 card to host (pointers masked to 24 bits), 0 host to card.
    void endian_swap_logheader_record(UINT8_T* data, int direction);
    // The largest card a rebuilt image may fill: the card's own capacity, at most 32768 bytes.
    static UINT32_T rebuildCapacity(UINT32_T cardSize);

    // --- Automatic repair --------------------------------------------------------------------
    bool fix_quillet_data();
    bool sort_workouts(LOGDATA_MAP_STRUCT* table, UINT16_T count, UINT32_T start,
                       USER_WORKOUTS_MAP_STRUCT* users, bool relink);
    static void selection_sort(UINT32_T* keys, LOGDATA_MAP_STRUCT** refs, UINT16_T first, UINT16_T last,
                               UINT8_T descending);
    // `end` is how far links may reach and must not exceed the bytes `image` holds.
    bool validate_dynamic_user_info(UINT8_T* image, UINT32_T end);
    void fix_dynamic_user_info(UINT8_T* image, UINT32_T end);
    UINT16_T DeleteWorkoutChain(UINT16_T index);

    // --- State -------------------------------------------------------------------------------
    Quillet* quillet = nullptr; // the model of the last read (owned)
    QByteArray imageBytes;      // a copy of cardBytes the window takes after a card read
    std::array<LOGDATA_MAP_STRUCT, kRecordTableSize> recordTable{};
    std::array<UINT16_T, kChainTailCapacity> chainTails{};
    UINT16_T chainTailCount = 0;
    QString userNames[5];
    UINT8_T userCount = 0;
    UINT16_T totalWorkouts = 0;
    UINT16_T deletedWorkoutCount = 0;
    // Entries of the record table that describe records: the reading pass's count, and after a
    // repair the records it placed.
    UINT16_T tableEntries = 0;
    // Address lookups need look no further than this: the passes keep it at the last entry they
    // wrote. Code that fills the table itself leaves it at the whole table.
    int tableUsed = kRecordTableSize;

    // Findings of the checks (cleared by every read).
    bool cardInfoError = false;
    bool corruptedRecords = false;
    bool orphanRecords = false;
    bool dynamicInfoError = false;
    bool customWorkoutError = false;
    bool claimedByAnotherUser = false;
    bool namelessUserFound = false;
    bool workoutsOutOfOrder = false;
    bool invalidWorkoutDates = false;
    bool dateInFuture = false;
    bool corruptedRecordIdentifier = false;
    UINT16_T lastForwardIndex = 0;
    // The card holds more records than the record table: it is read, but never repaired or rewritten.
    bool tableOverflow = false;
    // Records of users' chains that the read converted to host order without a record-table entry
    // (only when the table overflowed).
    QSet<UINT32_T> convertedBeyondTable;
    // A record-table entry or a record converted beyond the table.
    bool recordConverted(unsigned int address) const override;

    bool bigEndian = true;       // the card's fields are big-endian: reading and writing swap
    bool inCardByteOrder = true; // what cardBytes holds now
    UINT32_T usedSize = 0;       // bytes the walks may touch
    bool rewriteNeeded = false;  // a check or a repair changed the image
    bool cardInfoValid = false;
    bool lifetimeMetersLost = false; // a user's deleted-workout metres could not be restored
    UINT32_T logDataEnd = 0;
    std::unique_ptr<QuilletWorkout> corruptedWorkout;

    // Used by the logbook image only.
    UINT16_T totalsDivisor = 10;
    UINT8_T deviceOrder = 0;
    std::array<UINT8_T, kDynamicCopySize> calculatedDynamic{};

    // The dynamic records computed by the last check, one per defined user.
    UINT8_T computedDynamic[5][kDynamicCopySize]{};

private:
    void clearFindings();
    bool tableFull(UINT16_T count);
    void swapLogHeader(UINT8_T* record);
    void convertChainsBeyondTable();

    // The reading pass (mapQuilletDataKelm3ToPC), phase by phase; each phase answers whether it
    // found the image clean.
    struct ReadWalk
    {
        UINT8_T* image = nullptr;
        UINT32_T used = 0;
        UINT16_T count = 0;        // record-table entries so far
        UINT16_T forwardCount = 0; // the entries the forward walk made
        int definedUsers = 0;
    };
    bool prepareWalk(ReadWalk& walk);
    bool walkForward(ReadWalk& walk);
    bool walkUserChains(ReadWalk& walk);
    bool walkUserChain(ReadWalk& walk, UINT8_T* dynamic, UINT8_T user);
    bool countRecords(const ReadWalk& walk);
    bool checkLinksAndOrphans(ReadWalk& walk);
    void dropDeletedOrphanChains();
    bool checkRecordPointers(const ReadWalk& walk, UINT16_T highest);
    bool checkDynamicUserRecords(const ReadWalk& walk);
    void sumTotals(const ReadWalk& walk);
    void deleteQuillet();

    // The sort's working copy of the record table; the lists that a sort fills point into it.
    std::vector<LOGDATA_MAP_STRUCT> sortCopy;
};
