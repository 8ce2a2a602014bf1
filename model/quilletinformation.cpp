/*
 * Converts the card information record and each user's static and dynamic records between their
 * packed structs and plain member fields. setData copies a record into the object and getData
 * writes the object back into a record; every one of them returns at once on a null record. The
 * static user form handles both the card and the Kelm5 layout through shared head helpers and
 * keeps the unnamed bytes, and the name area as read, so that a record read and then written
 * unchanged comes back byte for byte. The dynamic form unpacks and packs the 16-bit dates and
 * copies the two 12-entry series.
 */
#include "quilletinformation.h"

#include "layoutsums.h"

#include <QCoreApplication>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// Card information
// ---------------------------------------------------------------------------------------------

void QuilletInformation::setData(LOGMAP_CARDINFO_STRUCT_T* r)
{
    if (!r)
        return;
    checksum = r->checksum;
    sizeCode = r->sizeCode;
    revisionMajor = r->revisionMajor;
    revisionMinor = r->revisionMinor;
    byte5 = r->byte5;
    word6 = r->word6;
    inputPointer = r->inputPointer;
    outputPointer = r->outputPointer;
}

void QuilletInformation::getData(LOGMAP_CARDINFO_STRUCT_T* r) const
{
    if (!r)
        return;
    r->checksum = checksum;
    r->sizeCode = sizeCode;
    r->revisionMajor = revisionMajor;
    r->revisionMinor = revisionMinor;
    r->byte5 = byte5;
    r->word6 = word6;
    r->inputPointer = inputPointer;
    r->outputPointer = outputPointer;
}

unsigned int QuilletInformation::size() const
{
    // Only the low three bits count. Codes 0 to 4 shift 16384 left, so code 2 gives 16384 << 2 =
    // 65536 bytes; codes 5 to 7 give 0. These match the cases in CardSizeText.
    const unsigned code = sizeCode & 7;
    return code <= 4 ? 16384u << code : 0;
}

QString QuilletInformation::CardSizeText() const
{
    switch (sizeCode & 7) {
    case 0:
        return QCoreApplication::translate("QObject", "16KB Memory");
    case 1:
        return QCoreApplication::translate("QObject", "32KB Memory");
    case 2:
        return QCoreApplication::translate("QObject", "64KB Memory");
    case 3:
        return QCoreApplication::translate("QObject", "128KB Memory");
    case 4:
        return QCoreApplication::translate("QObject", "256KB Memory");
    default:
        return QCoreApplication::translate("QObject", "Unknown Memory Size");
    }
}

QString QuilletInformation::revisionText() const
{
    return QString::number(revisionMajor) + QLatin1Char('.') + QString::number(revisionMinor);
}

bool QuilletInformation::isSkiCard() const
{
    // Joins major and minor into one 16-bit value so that a single range test covers both parts.
    // For example, revision 10.0 gives 0x0A00 and 19.254 gives 0x13FE, while 19.255 (0x13FF) falls
    // outside the range.
    const unsigned int w = revisionMajor * 256u + revisionMinor;
    return w == 0x0101 || w == 0x0102 || (w >= 0x0A00 && w <= 0x13FE);
}

// ---------------------------------------------------------------------------------------------
// Static user information
// ---------------------------------------------------------------------------------------------

QuilletStaticUserInformation::QuilletStaticUserInformation() : name(QLatin1String("")) {}

// The name area holds Latin-1 text up to the first NUL or to its end.
static QString readName(const char* area)
{
    // Stops at 20 bytes even when no NUL is found, so a name that fills the whole area still reads
    // in full.
    int length = 0;
    while (length < QuilletStaticUserInformation::kMaxNameLength && area[length] != 0)
        ++length;
    return QString::fromLatin1(area, length);
}

// Writes the name as Latin-1, NUL-terminated when shorter than the area. A name that is still
// the one read goes back with its area exactly as read, so that an unchanged card or logbook is
// written back byte for byte (a monitor leaves zeros or 0xFF behind the terminator). A changed
// name fills the rest of the area with what followed the old terminator (zero when unknown).
static void writeName(char* area, QuilletStaticUserInformation& info)
{
    constexpr int n = QuilletStaticUserInformation::kMaxNameLength;
    // The cut changes info.name itself, so the caller's object keeps the shortened name after
    // getData.
    if (info.name.size() > n)
        info.name.truncate(n);
    // Compares against a fresh read of the stored area rather than keeping a changed flag, so a
    // name that is edited and then set back still counts as unchanged.
    if (info.nameAreaRead && readName(info.nameArea) == info.name) {
        std::memcpy(area, info.nameArea, n);
        return;
    }
    // The fill byte is the one just behind the old terminator. For example, an old name "ANNA" has
    // strnlen 4, so the fill is nameArea[5]. An old name of 19 or 20 characters leaves old + 1 at
    // 20 or more, so the fill stays 0.
    char fill = 0;
    if (info.nameAreaRead) {
        const int old = int(strnlen(info.nameArea, n));
        if (old + 1 < n)
            fill = info.nameArea[old + 1];
    }
    const QByteArray latin1 = info.name.toLatin1();
    // The fill goes over the whole area first and the name then overwrites the front. A terminator
    // is written only when there is room, so a 20-character name fills the area with no NUL.
    std::memset(area, fill, n);
    std::memcpy(area, latin1.constData(), static_cast<size_t>(latin1.size()));
    if (latin1.size() < n)
        area[latin1.size()] = 0;
}

// The card and Kelm5 records agree up to byte 31: status bytes, name, ranking id, deleted metres.
template <typename Record> static void readHead(QuilletStaticUserInformation& info, const Record* r)
{
    // Both record types share these member names, so one template serves both. The raw area is
    // copied and nameAreaRead is set so that writeName can restore the area exactly.
    info.status = r->status;
    info.status2 = r->status2;
    info.name = readName(r->name);
    std::memcpy(info.nameArea, r->name, sizeof info.nameArea);
    info.nameAreaRead = true;
    info.rankingID = r->rankingID;
    info.deletedMeters = r->deletedMeters;
    info.byte30 = r->byte30;
    info.byte31 = r->byte31;
}

template <typename Record> static void writeHead(Record* r, QuilletStaticUserInformation& info)
{
    r->status = info.status;
    r->status2 = info.status2;
    writeName(r->name, info);
    r->rankingID = info.rankingID;
    r->deletedMeters = info.deletedMeters;
    r->byte30 = info.byte30;
    r->byte31 = info.byte31;
}

void QuilletStaticUserInformation::setData(LOGMAP_STATICUSERINFO_STRUCT_T* r)
{
    if (!r)
        return;
    readHead(*this, r);
    value32 = r->word32;
    bytes34[0] = r->byte34;
    bytes34[1] = r->byte35;
    std::memcpy(bytes36, r->bytes36, sizeof bytes36);
    value40 = r->word40;
    value42 = r->dword42;
    byte46 = r->byte46;
    byte47 = r->byte47;
    std::memcpy(bytes48, r->bytes48, sizeof bytes48);
}

void QuilletStaticUserInformation::setData(LOGMAP_STATICUSERINFO_Kelm5_STRUCT_T* r)
{
    if (!r)
        return;
    // After the head, Kelm5 fields sit two or more bytes later than in the card form. Only the
    // first two of bytes48 are set here, so the other eight keep what the object held before.
    readHead(*this, r);
    value32 = r->dword32;
    bytes34[0] = r->byte36;
    bytes34[1] = r->byte37;
    std::memcpy(bytes36, r->bytes38, sizeof bytes36);
    value40 = r->word42;
    value42 = r->dword44;
    byte46 = r->byte48;
    byte47 = r->byte49;
    value50 = r->dword50;
    bytes54[0] = r->byte54;
    bytes54[1] = r->byte55;
    bytes48[0] = r->bytes56[0];
    bytes48[1] = r->bytes56[1];
}

void QuilletStaticUserInformation::getData(LOGMAP_STATICUSERINFO_STRUCT_T* r)
{
    if (!r)
        return;
    writeHead(r, *this);
    // Only the low 16 bits of value32 fit the card record, so a larger value taken from a Kelm5
    // record is cut here.
    r->word32 = static_cast<UINT16_T>(value32);
    r->byte34 = bytes34[0];
    r->byte35 = bytes34[1];
    std::memcpy(r->bytes36, bytes36, sizeof bytes36);
    r->word40 = value40;
    r->dword42 = value42;
    r->byte46 = byte46;
    r->byte47 = byte47;
    std::memcpy(r->bytes48, bytes48, sizeof bytes48);
}

void QuilletStaticUserInformation::getData(LOGMAP_STATICUSERINFO_Kelm5_STRUCT_T* r)
{
    if (!r)
        return;
    writeHead(r, *this);
    r->dword32 = value32;
    r->byte36 = bytes34[0];
    r->byte37 = bytes34[1];
    std::memcpy(r->bytes38, bytes36, sizeof bytes36);
    r->word42 = value40;
    r->dword44 = value42;
    r->byte48 = byte46;
    r->byte49 = byte47;
    r->dword50 = value50;
    r->byte54 = bytes54[0];
    r->byte55 = bytes54[1];
    r->bytes56[0] = bytes48[0];
    r->bytes56[1] = bytes48[1];
}

// ---------------------------------------------------------------------------------------------
// Dynamic user information
// ---------------------------------------------------------------------------------------------

QDate QuilletDynamicUserInformation::getWorkoutDate(unsigned short packed)
{
    return CardLayouts::unpackDate(packed);
}

unsigned short QuilletDynamicUserInformation::setWorkoutDate(const QDate& date)
{
    // A null date would otherwise pack as 1 January 2048.
    if (!date.isValid())
        return 0;
    // The year minus 2000 goes above bit 9, the day into bits 4 to 8 and the month into the low
    // four bits. For example, 15 March 2023 gives 23*512 + 15*16 + 3 = 12019.
    const unsigned int value = static_cast<unsigned int>(date.year() - 2000) * 512u +
                               (static_cast<unsigned int>(date.day()) & 31) * 16u +
                               (static_cast<unsigned int>(date.month()) & 15);
    return static_cast<unsigned short>(value & 0xFFFF);
}

void QuilletDynamicUserInformation::setData(LOGMAP_DYNAMICUSERINFO_STRUCT_T* r)
{
    if (!r)
        return;
    checksum = r->checksum;
    status = r->status;
    byte3 = r->byte3;
    meters = r->meters;
    extraMeters = r->extraMeters;
    time = r->time;
    workoutCount = r->workoutCount;
    firstDate = getWorkoutDate(r->firstDate);
    secondDate = getWorkoutDate(r->secondDate);
    // The lists are cleared first so that a repeated setData still holds 12 entries instead of
    // appending past them.
    firstSeries.clear();
    secondSeries.clear();
    for (int i = 0; i < 12; ++i) {
        firstSeries.append(r->firstSeries[i]);
        secondSeries.append(r->secondSeries[i]);
    }
    chainStart = r->chainStart;
}

void QuilletDynamicUserInformation::getData(LOGMAP_DYNAMICUSERINFO_STRUCT_T* r) const
{
    if (!r)
        return;
    r->checksum = checksum;
    r->status = status;
    r->byte3 = byte3;
    r->meters = meters;
    r->extraMeters = extraMeters;
    r->time = time;
    r->workoutCount = workoutCount;
    r->firstDate = setWorkoutDate(firstDate);
    r->secondDate = setWorkoutDate(secondDate);
    for (int i = 0; i < 12; ++i) {
        // Missing entries are written as 0, and entries beyond the twelfth are not written.
        r->firstSeries[i] = i < firstSeries.size() ? firstSeries.at(i) : 0;
        r->secondSeries[i] = i < secondSeries.size() ? secondSeries.at(i) : 0;
    }
    r->chainStart = CardLayouts::kNoRecord;
}
