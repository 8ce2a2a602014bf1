#pragma once

#include "loglayouts.h"

#include <QDate>
#include <QList>
#include <QString>

// The card information record (three identical copies at the start of a card).
class QuilletInformation
{
public:
    QuilletInformation() = default;

    void setData(LOGMAP_CARDINFO_STRUCT_T* record);
    void getData(LOGMAP_CARDINFO_STRUCT_T* record) const;

    // "16KB Memory" ... "256KB Memory", "Unknown Memory Size" (translated in the context "QObject").
    QString CardSizeText() const;
    // "<major>.<minor>".
    QString revisionText() const;
    // Card capacity in bytes, 0 for an unknown size code.
    unsigned int size() const;
    // A card of the skiing machine: revision 1.1, 1.2 or 10.0 to 19.254.
    bool isSkiCard() const;

    unsigned short checksum = 0;
    unsigned char sizeCode = 0;
    unsigned char revisionMajor = 0;
    unsigned char revisionMinor = 0;
    unsigned char byte5 = 0;
    unsigned short word6 = 0;
    unsigned int inputPointer = 0;  // behind the last workout record
    unsigned int outputPointer = 0; // first workout record of the log area
};

// One user's name, ranking identifier and profile values (card or Kelm5 static record).
class QuilletStaticUserInformation
{
public:
    QuilletStaticUserInformation();

    void setData(LOGMAP_STATICUSERINFO_STRUCT_T* record);
    void setData(LOGMAP_STATICUSERINFO_Kelm5_STRUCT_T* record);
    // Also cuts `name` to 20 characters.
    void getData(LOGMAP_STATICUSERINFO_STRUCT_T* record);
    void getData(LOGMAP_STATICUSERINFO_Kelm5_STRUCT_T* record);

    unsigned char status = 0;
    unsigned char status2 = 0;
    QString name;               // at most 20 Latin-1 characters
    unsigned int rankingID = 0; // 0 and 0xFFFFFFFF mean none
    unsigned int deletedMeters = 0;
    unsigned char byte30 = 0;
    unsigned char byte31 = 0;
    unsigned int value32 = 0;       // card: 16 bits at 32; Kelm5: 32 bits at 32
    unsigned char bytes34[2] = {};  // card 34, 35; Kelm5 36, 37
    unsigned char bytes36[4] = {};  // card 36-39; Kelm5 38-41
    unsigned short value40 = 0;     // card u16 at 40; Kelm5 u16 at 42
    unsigned int value42 = 0;       // card u32 at 42; Kelm5 u32 at 44
    unsigned char byte46 = 0;       // card 46; Kelm5 48
    unsigned char byte47 = 0;       // card 47; Kelm5 49
    unsigned int value50 = 0;       // Kelm5 only: u32 at 50
    unsigned char bytes54[2] = {};  // Kelm5 only: 54, 55
    unsigned char bytes48[10] = {}; // card 48-57; Kelm5 the first two at 56, 57
    // The 20-byte name area as read (bytes behind the terminator included), written back as it
    // was while `name` is unchanged.
    char nameArea[20] = {};
    bool nameAreaRead = false;

    static constexpr int kMaxNameLength = 20;
};

// One user's running totals, dates, monthly series and chain start (one 74-byte record copy).
class QuilletDynamicUserInformation
{
public:
    QuilletDynamicUserInformation() = default;

    void setData(LOGMAP_DYNAMICUSERINFO_STRUCT_T* record);
    // Writes the chain start as 0xFFFFFF: the container sets it once the workouts are written.
    void getData(LOGMAP_DYNAMICUSERINFO_STRUCT_T* record) const;

    static QDate getWorkoutDate(unsigned short packed);
    // Packs a date; a null or invalid date packs as 0.
    static unsigned short setWorkoutDate(const QDate& date);

    unsigned short checksum = 0;
    unsigned char status = 0;
    unsigned char byte3 = 0;
    unsigned int meters = 0;
    unsigned int extraMeters = 0;
    unsigned int time = 0; // tenths of a second
    unsigned short workoutCount = 0;
    QDate firstDate;
    QDate secondDate;
    QList<unsigned short> firstSeries;
    QList<unsigned short> secondSeries;
    unsigned int chainStart = 0;
};
