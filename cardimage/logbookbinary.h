#pragma once

// The nine logbook files of a Kelm5, with the checks that validate them, the repairs of the access
// table, the storage, the dynamic user record and the favourites, and the conversion between the
// files and the workout model (LogBook) in both directions.
//
// The results workflows fill the file arrays (LogBookFileStore) in file byte order, set the offset
// of the dynamic user record and the distance divisor, and call expandKelm5Data(). To write back they
// call compressKelm5Data() and send or save the arrays, which are then in file byte order again.

#include "imagestore.h"
#include "quilletbinary.h"

#include <memory>

class LogBook;

class LogBookBinary : public QuilletBinary, public LogBookFileStore
{
    Q_OBJECT

public:
    // The nine files, in the order the image keeps its arrays.
    static const char* const kFileNames[9];
    static constexpr unsigned kDynamicRecordSize = 222;

    explicit LogBookBinary(QObject* parent = nullptr);
    ~LogBookBinary() override;

    UINT8_T intervalCountMask() const override { return 63; }
    UINT8_T userFromWord(UINT16_T word) const override { return UINT8_T(word & 15); }

    // The array that holds the file of this name ("DeviceLogInfo.bin" ...), null for another name.
    QByteArray* fileArray(const QString& fileName);

    // --- CRC-32 of the logbook files -----------------------------------------------------------
    static void calcCrc32(unsigned int* words, unsigned int count, unsigned int* crc);

    // --- Reading ---------------------------------------------------------------------------------
    // The whole read: true when a LogBook was built. A read that had to stop before it had seen the
    // whole access table is a failure that leaves the image unmarked, so it is never written back.
    bool expandKelm5Data(bool fromMonitorMemory);
    // The checks and the conversion to host order; true only when the logbook is entirely sound.
    bool mapQuilletDataKelm5ToPC(bool fromMonitorMemory);
    // A record's size from its headers; 0 when it is invalid or does not fit within the used size.
    unsigned short getKelm5LogDataRecordSize(const UINT8_T* record, unsigned char workoutType,
                                             unsigned int offset) const;
    bool isKelm5DeviceLogHeaderValid();

    // --- Repair ----------------------------------------------------------------------------------
    bool fix_kelm5_logbook_data();
    bool validate_Kelm5_dynamic_user_info();
    void fix_Kelm5_dynamic_user_info();
    bool validateAndFixKelm5CustomWorkoutInfoData();
    bool fixKelm5WorkoutTime(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* record,
                             LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T* entry);

    // --- Writing ---------------------------------------------------------------------------------
    bool compressKelm5Data();
    bool MapQuilletDataPCToKelm5();
    // Converts the user records and the favourites in place, in either direction. False (nothing
    // converted) when one of the arrays is too short to hold what would be converted.
    bool endian_swap_kelm5_logheader_record(unsigned char direction = 0);
    unsigned short endianSwapKelm5LogdataRecord(UINT8_T* record, unsigned char workoutType,
                                                unsigned int offset, unsigned char direction = 0);
    static void endianSwapStaticUserInfo(LOGMAP_STATICUSERINFO_Kelm5_STRUCT_T* record);
    // Converts 25 units of two 18-byte favourite interval records.
    static void endianSwapCustomWorkoutIntervalRecords(LOGMAP_CUSTOMWORKOUTINTERVAL_Kelm5_STRUCT_T* records);

    // --- State -----------------------------------------------------------------------------------
    LogBook* logBook = nullptr; // the model of the last read (owned)
    QByteArray spiLogCopy;      // the monitor's raw log memory, kept for the results workflows
    // The last read stopped before it had walked the whole access table (or never started it).
    bool readStoppedEarly = false;

private:
    bool arraysHoldRecords() const;
    bool storageFits(unsigned int offset, unsigned int length) const;
    // Size of the record at `offset` when it lies whole inside the storage array, else 0.
    unsigned short recordSizeWithinStorage(unsigned int offset, unsigned char type) const;
    UINT32_T headerWord(unsigned index) const;
    void clearReadState();

    // The reading pass (mapQuilletDataKelm5ToPC), phase by phase.
    struct Kelm5Walk
    {
        quint64 storageBase = 0;
        quint64 storageEnd = 0;
        QDateTime now;
        unsigned entries = 0;   // access-table entries
        unsigned count = 0;     // record-table entries so far
        unsigned deleted = 0;   // deleted entries and duplicates
        unsigned corrupted = 0; // entries discarded
        UINT32_T nextNewer = 0; // the record of the entry walked before (the next newer one)
        bool ok = true;
    };
    // Logs the text, marks the read as stopped early and answers false.
    bool stopEarly(const QString& text);
    bool checkFileSizes();
    bool checkStrokeInfoAndFavorites();
    void checkStaticUser();
    bool walkAccessTable(Kelm5Walk& walk);
    void readWorkoutEntry(Kelm5Walk& walk, UINT8_T* entry, unsigned offset, LOGDATA_MAP_STRUCT& slot);
};
