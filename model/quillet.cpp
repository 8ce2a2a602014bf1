/*
 * Holds the model of a card with several user slots and converts it to and from the card image.
 * setData reads the card info, then fills the next model user from each used slot: its static and
 * dynamic records, its custom definitions with their intervals, and its workouts, found by
 * following the link chain from the dynamic record. QuilletUserWorkouts builds one workout object
 * per record, picking a bike, multi-machine or plain subclass. getData writes the valid users back
 * into consecutive slots, relinks custom intervals, packs the non-deleted workouts from the log
 * data offset onward, and refreshes the sums and the three copies of the dynamic and card info
 * records.
 */
#include "quillet.h"

#include "endianswap.h"
#include "imagestore.h"
#include "layoutsums.h"
#include "quilletfixedintervalworkout.h"
#include "quilletfixedworkout.h"
#include "quilletvariableintervalworkout.h"

#include <QSet>
#include <algorithm>
#include <cstring>

using namespace CardLayouts;

// ---------------------------------------------------------------------------------------------
// Per-user workout lists
// ---------------------------------------------------------------------------------------------

bool QuilletUserWorkouts::isBikeWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* header)
{
    // A null header counts as not a bike.
    return header && QuilletWorkout::isBikeMachine(header->machineType);
}

// Steps i whole records from first, so the items must lie packed at their struct size.
template <typename Record> static Record* nth(Record* first, unsigned int i)
{
    return reinterpret_cast<Record*>(reinterpret_cast<unsigned char*>(first) + sizeof(Record) * i);
}

void QuilletUserWorkouts::addFixedWorkout(LOGMAP_LOGHEADER_STRUCT_T* logHeader,
                                          LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T* header,
                                          LOGMAP_LOGSPLITDATA_STRUCT_T* first)
{
    if (!logHeader)
        return;
    auto* workout = new QuilletFixedWorkout(logHeader, header);
    // Items are added only when both pointers are given. The count comes from the workout built
    // from the header.
    for (unsigned int i = 0; first && header && i < workout->splitCount(); ++i)
        workout->addSplit(header, nth(first, i));
    workouts.append(workout);
}

void QuilletUserWorkouts::addFixedIntervalWorkout(LOGMAP_LOGHEADER_STRUCT_T* logHeader,
                                                  LOGMAP_LOGFIXEDINTERVALHEADER_STRUCT_T* header,
                                                  LOGMAP_LOGFIXEDINTERVALDATA_STRUCT_T* first)
{
    if (!logHeader)
        return;
    auto* workout = new QuilletFixedIntervalWorkout(logHeader, header);
    for (unsigned int i = 0; first && header && i < workout->intervalCount(); ++i)
        workout->addInterval(header, nth(first, i));
    workouts.append(workout);
}

void QuilletUserWorkouts::addVariableIntervalWorkout(LOGMAP_LOGHEADER_STRUCT_T* logHeader,
                                                     LOGMAP_LOGVARIABLEINTERVALHEADER_STRUCT_T* header,
                                                     LOGMAP_LOGVARIABLEINTERVALDATA_STRUCT_T* first)
{
    if (!logHeader)
        return;
    auto* workout = new QuilletVariableIntervalWorkout(logHeader, header);
    for (unsigned int i = 0; first && header && i < workout->intervalCount(); ++i)
        workout->addInterval(header, nth(first, i));
    workouts.append(workout);
}

// Keeps the raw entry so getData can write it back, and decodes the status. Bit 7 clear means
// deleted, and each flag is true when its bit is clear: status 0x80 gives a live workout with all
// three flags true.
void QuilletUserWorkouts::takeEntry(QuilletWorkout* workout, LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T* entry)
{
    if (!entry)
        return;
    std::memcpy(workout->accessTableEntry, entry, sizeof workout->accessTableEntry);
    const unsigned char status = entry->status;
    workout->deleted = (status & 0x80) == 0;
    workout->entryFlags[0] = (status & 0x10) == 0;
    workout->entryFlags[1] = (status & 0x40) == 0;
    // The flags take bits 0x10, 0x40 and 0x20 in that order, not in bit order.
    workout->entryFlags[2] = (status & 0x20) == 0;
}

void QuilletUserWorkouts::addFixedWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                                          LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T* header,
                                          LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T* first,
                                          LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T* entry)
{
    if (!logHeader)
        return;
    // The machine type picks both the subclass and which item reader is used below.
    const bool bike = isBikeWorkout(logHeader);
    QuilletKelm5FixedWorkout* workout = bike ? new QuilletBikeFixedWorkout(logHeader, header)
                                             : new QuilletKelm5FixedWorkout(logHeader, header);
    // The entry is taken before the items are added.
    takeEntry(workout, entry);
    for (unsigned int i = 0; first && header && i < workout->splitCount(); ++i) {
        if (bike)
            workout->addBikeSplit(header, nth(first, i));
        else
            workout->addSplit(header, nth(first, i));
    }
    workouts.append(workout);
}

void QuilletUserWorkouts::addFixedIntervalWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                                                  LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T* header,
                                                  LOGMAP_LOGFIXEDINTERVALDATA_Kelm5_STRUCT_T* first,
                                                  LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T* entry)
{
    if (!logHeader)
        return;
    const bool bike = isBikeWorkout(logHeader);
    QuilletKelm5FixedIntervalWorkout* workout = bike
                                                    ? new QuilletBikeFixedIntervalWorkout(logHeader, header)
                                                    : new QuilletKelm5FixedIntervalWorkout(logHeader, header);
    takeEntry(workout, entry);
    for (unsigned int i = 0; first && header && i < workout->intervalCount(); ++i) {
        if (bike)
            workout->addBikeInterval(header, nth(first, i));
        else
            workout->addInterval(header, nth(first, i));
    }
    workouts.append(workout);
}

void QuilletUserWorkouts::addVariableIntervalWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                                                     LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T* header,
                                                     LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T* first,
                                                     LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T* entry)
{
    if (!logHeader)
        return;
    const bool bike = isBikeWorkout(logHeader);
    QuilletKelm5VariableIntervalWorkout* workout = nullptr;
    // Bit 3 of userByte picks the multi-machine class even on a bike, but a bike's intervals are
    // still read with the bike reader.
    if (logHeader->userByte & 0x08)
        workout = new QuilletMultiErgWorkout(logHeader, header);
    else if (bike)
        workout = new QuilletBikeVariableIntervalWorkout(logHeader, header);
    else
        workout = new QuilletKelm5VariableIntervalWorkout(logHeader, header);
    takeEntry(workout, entry);
    // Set for every class, from the same bit that chose the multi-machine one.
    workout->multiMachine = (logHeader->userByte & 0x08) != 0;
    for (unsigned int i = 0; first && header && i < workout->intervalCount(); ++i) {
        if (bike)
            workout->addBikeInterval(header, nth(first, i));
        else
            workout->addInterval(header, nth(first, i));
    }
    workouts.append(workout);
}

// ---------------------------------------------------------------------------------------------
// Card container
// ---------------------------------------------------------------------------------------------

Quillet::Quillet() = default;

// The container owns every workout and custom interval, and frees them for all user slots, valid
// or not.
Quillet::~Quillet()
{
    for (int u = 0; u < kUsers; ++u) {
        qDeleteAll(userWorkouts[u].workouts);
        for (int j = 0; j < kCustomWorkouts; ++j)
            qDeleteAll(customWorkouts[u][j].intervals);
    }
}

// No bounds check; the caller keeps offsets inside the image.
template <typename T> static T* at(unsigned char* base, unsigned int offset)
{
    return reinterpret_cast<T*>(base + offset);
}

void Quillet::setData(CardImageStore* image)
{
    if (!image)
        return;
    // Reset so that an early return leaves no user marked valid.
    for (bool& valid : userValid)
        valid = false;
    QByteArray& bytes = image->cardBytes;
    const unsigned int size = static_cast<unsigned int>(bytes.size());
    // The fixed area must be there before anything of it is read.
    if (size < kLogDataOffset)
        return;
    auto* data = reinterpret_cast<unsigned char*>(bytes.data()); // unshares the array
    cardInfo.setData(at<LOGMAP_CARDINFO_STRUCT_T>(data, kCardInfoOffset));
    // On a ski card, every workout read is rewritten below to the ski machine type.
    const bool skiCard = cardInfo.isSkiCard();
    // k is the next model user and s the card slot; with slots 0 and 2 in use they become users 0
    // and 1.
    int k = 0;
    for (unsigned int s = 0; s < kUserSlots; ++s) {
        auto* st = at<LOGMAP_STATICUSERINFO_STRUCT_T>(data, kStaticUserOffset + kStaticUserSize * s);
        // Only slots whose low four status bits equal 1 are in use.
        if ((st->status & 0x0F) != 1)
            continue;
        userValid[k] = true;
        staticInfo[k].setData(st);
        auto* dyn =
            at<LOGMAP_DYNAMICUSERINFO_STRUCT_T>(data, kDynamicUserOffset + kDynamicUserRecordSize * s);
        dynamicInfo[k].setData(dyn);

        // Custom intervals are read only inside the user's own interval area.
        const unsigned int areaStart = kCustomIntervalOffset + kCustomIntervalUserSize * s;
        const unsigned int areaEnd = areaStart + kCustomIntervalUserSize;
        for (unsigned int j = 0; j < kCustomWorkoutsPerUser; ++j) {
            auto* header = at<LOGMAP_CUSTOMWORKOUTDATA_STRUCT_T>(
                data, kCustomHeaderOffset + kCustomHeaderUserSize * s + kCustomHeaderSize * j);
            QuilletCustomWorkoutData& custom = customWorkouts[k][j];
            custom.setData(header);
            if (custom.intervalCount < 2)
                continue;
            // Interval pointers are plain image offsets after masking.
            const unsigned int first = header->intervalPointer & kAddressMask;
            for (unsigned int i = 0; i + 1 < custom.intervalCount; ++i) {
                const unsigned int offset = first + kCustomIntervalSize * i;
                // The first record outside the slot's area ends the list, so the later intervals
                // are dropped.
                if (offset < areaStart || offset + kCustomIntervalSize > areaEnd)
                    break;
                custom.addInterval(at<LOGMAP_CUSTOMWORKOUTINTERVAL_STRUCT_T>(data, offset));
            }
        }

        // The chain walk checks every record against the image, ends after 4096 links and never
        // visits a record twice, so damaged links cannot make it read outside the image or loop.
        QuilletUserWorkouts& list = userWorkouts[k];
        QSet<unsigned int> visited;
        // The walk starts at the record the dynamic record names.
        unsigned int offset = dyn->chainStart & kAddressMask;
        for (unsigned int links = 0; links < kMaxChainLinks; ++links) {
            // An offset of 0, one past the image, one without room for a log header, or one
            // already seen ends the walk.
            if (offset == 0 || offset >= size || offset + kCardLogHeaderSize > size ||
                visited.contains(offset))
                break;
            // A record still in card byte order would show as a workout of nonsense.
            if (!image->recordConverted(offset))
                break;
            visited.insert(offset);
            unsigned char* record = data + offset;
            auto* logHeader = at<LOGMAP_LOGHEADER_STRUCT_T>(record, 0);
            // A zero size marks a record that does not fit in the rest of the image; such a record
            // adds no workout.
            const unsigned int recordSize = cardRecordSize(record, size - offset);
            const bool whole = recordSize != 0;
            switch (cardWorkoutKind(logHeader->workoutType)) {
            case FixedKind:
                if (whole)
                    list.addFixedWorkout(logHeader, at<LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T>(record, 12),
                                         at<LOGMAP_LOGSPLITDATA_STRUCT_T>(record, kCardFixedRecordBase));
                break;
            case FixedIntervalKind:
                if (whole)
                    list.addFixedIntervalWorkout(
                        logHeader, at<LOGMAP_LOGFIXEDINTERVALHEADER_STRUCT_T>(record, 12),
                        at<LOGMAP_LOGFIXEDINTERVALDATA_STRUCT_T>(record, kCardFixedIntervalRecordBase));
                break;
            case VariableIntervalKind:
                if (whole)
                    list.addVariableIntervalWorkout(
                        logHeader, at<LOGMAP_LOGVARIABLEINTERVALHEADER_STRUCT_T>(record, 12),
                        at<LOGMAP_LOGVARIABLEINTERVALDATA_STRUCT_T>(record, kCardVariableRecordBase));
                break;
            case NoKind:
                break;
            }
            // Applies to the list's last workout, which is the one just added when this record was
            // whole.
            if (skiCard && !list.workouts.isEmpty()) {
                QuilletWorkout* last = list.workouts.last();
                last->machineType = 0x80;
                last->machineTypeString = QStringLiteral("nordane");
            }
            // A record that runs past the end of the image ends the walk.
            if (!whole && cardWorkoutKind(logHeader->workoutType) != NoKind)
                break;
            offset = logHeader->link & kAddressMask;
        }
        // k advances only for used slots, so the model users stay packed from 0.
        ++k;
    }
}

// Sets the checksum over the copy from byte 2, then repeats the copy twice. It must run after the
// record's fields are written, or the sum misses them.
static void finishDynamicRecord(unsigned char* record)
{
    auto* dyn = reinterpret_cast<LOGMAP_DYNAMICUSERINFO_STRUCT_T*>(record);
    dyn->checksum = byteSum(record + 2, kDynamicUserCopySize - 2);
    std::memcpy(record + kDynamicUserCopySize, record, kDynamicUserCopySize);
    std::memcpy(record + 2 * kDynamicUserCopySize, record, kDynamicUserCopySize);
}

bool Quillet::getData(CardImageStore* image)
{
    if (!image)
        return false;
    QByteArray& bytes = image->cardBytes;
    const unsigned int size = static_cast<unsigned int>(bytes.size());
    if (size < kLogDataOffset)
        return false;
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    // Set before the card info is written, so the written record carries it.
    cardInfo.outputPointer = kLogDataOffset;
    auto* info = at<LOGMAP_CARDINFO_STRUCT_T>(data, kCardInfoOffset);
    cardInfo.getData(info);
    // Shared across users, so the workouts of all users are packed one after another.
    unsigned int offset = kLogDataOffset;
    // Valid users go to slots 0, 1, … in model order, wherever they were read from; a deleted user
    // moves the later ones down a slot.
    unsigned int s = 0;
    for (int u = 0; u < kUsers; ++u) {
        if (!userValid[u])
            continue;
        staticInfo[u].getData(
            at<LOGMAP_STATICUSERINFO_STRUCT_T>(data, kStaticUserOffset + kStaticUserSize * s));
        unsigned char* dynRecord = data + kDynamicUserOffset + kDynamicUserRecordSize * s;
        auto* dyn = reinterpret_cast<LOGMAP_DYNAMICUSERINFO_STRUCT_T*>(dynRecord);
        dynamicInfo[u].getData(dyn);

        // At most the thirty interval records of the slot's own area are written.
        unsigned int run = kCustomIntervalOffset + kCustomIntervalUserSize * s;
        const unsigned int areaEnd = run + kCustomIntervalUserSize;
        for (unsigned int j = 0; j < kCustomWorkoutsPerUser; ++j) {
            auto* header = at<LOGMAP_CUSTOMWORKOUTDATA_STRUCT_T>(
                data, kCustomHeaderOffset + kCustomHeaderUserSize * s + kCustomHeaderSize * j);
            const QuilletCustomWorkoutData& custom = customWorkouts[u][j];
            custom.getData(header);
            if (custom.intervalCount < 2)
                continue;
            // Writes no more than the count minus one and no more than the model holds.
            const int count =
                std::min<int>(custom.intervalCount - 1, static_cast<int>(custom.intervals.size()));
            LOGMAP_CUSTOMWORKOUTINTERVAL_STRUCT_T* previous = nullptr;
            for (int i = 0; i < count && run + kCustomIntervalSize <= areaEnd; ++i) {
                auto* record = at<LOGMAP_CUSTOMWORKOUTINTERVAL_STRUCT_T>(data, run);
                custom.getInterval(record, custom.intervals.at(i));
                record->next = kNoRecord;
                // Links here are plain image offsets, matching how setData reads them.
                if (previous)
                    previous->next = run;
                else
                    header->intervalPointer = run;
                previous = record;
                run += kCustomIntervalSize;
            }
        }

        // Returns false after this user's records are written but before the card info is updated.
        if (offset > size)
            return false;
        const QList<QuilletWorkout*>& list = userWorkouts[u].workouts;
        unsigned int previous = kNoRecord;
        // Walked backwards, so with the back links the chain setData follows yields the list in
        // its present order.
        for (int i = static_cast<int>(list.size()) - 1; i >= 0 && offset < size; --i) {
            QuilletWorkout* workout = list.at(i);
            if (workout->deleted)
                continue;
            // Numbered from 1 by the slot the user is written to.
            workout->userNumber = static_cast<unsigned char>(s + 1);
            const unsigned int next =
                workout->getData(at<LOGMAP_LOGHEADER_STRUCT_T>(data, offset), image, offset);
            // This workout and every older one of the user are dropped, and the next user starts
            // at the same offset.
            if (next == offset)
                break; // the record does not fit behind the others
            // The link points to the record written before, so chainStart ends up naming the last
            // one written.
            at<LOGMAP_LOGHEADER_STRUCT_T>(data, offset)->link = previous;
            previous = offset;
            offset = next;
        }
        // With no workout written, chainStart keeps the value the dynamic model wrote.
        if (previous != kNoRecord)
            dyn->chainStart = previous;
        finishDynamicRecord(dynRecord);
        ++s;
    }
    // The end of the packed workouts becomes the card's input pointer before the sum and the
    // copies are made.
    info->inputPointer = offset;
    info->checksum = byteSum(data + kCardInfoOffset + 2, kCardInfoSize - 2);
    std::memcpy(data + kCardInfoOffset + kCardInfoSize, info, kCardInfoSize);
    std::memcpy(data + kCardInfoOffset + 2 * kCardInfoSize, info, kCardInfoSize);
    return true;
}

bool Quillet::isLogBook()
{
    return false;
}

bool Quillet::isUserValid(unsigned char user) const
{
    // Out-of-range users read as invalid rather than indexing past the array.
    return user < kUsers && userValid[user];
}

// Only the flag is cleared; the user's data stays in the model, and getData skips the user.
void Quillet::deleteUser(unsigned char user)
{
    if (user < kUsers)
        userValid[user] = false;
}

// Every workout not yet marked is marked, also behind one that the monitor already deleted, so that
// "delete all" leaves nothing behind.
void Quillet::deleteWorkouts(unsigned char user)
{
    if (user >= kUsers)
        return;
    for (QuilletWorkout* workout : userWorkouts[user].workouts) {
        if (workout->deleted)
            continue;
        workout->deleted = true;
        // The marked distance goes into deletedMeters so lifetime meters still count it.
        staticInfo[user].deletedMeters += workout->workRestDistance();
    }
}

void Quillet::deleteWorkouts(unsigned char user, const QDate& before)
{
    if (user >= kUsers)
        return;
    for (QuilletWorkout* workout : userWorkouts[user].workouts) {
        // Strictly before: workouts on the given date itself are kept.
        if (workout->deleted || !(workout->dateTime.date() < before))
            continue;
        workout->deleted = true;
        staticInfo[user].deletedMeters += workout->workRestDistance();
    }
}

unsigned short Quillet::getWorkoutCount(unsigned char user) const
{
    if (user >= kUsers)
        return 0;
    unsigned int count = 0;
    for (QuilletWorkout* workout : userWorkouts[user].workouts)
        count += workout->deleted ? 0 : 1;
    // Clamped so a count above 65535 does not wrap.
    return static_cast<unsigned short>(std::min(count, 0xFFFFu));
}

unsigned short Quillet::getWorkoutCount(unsigned char user, const QDate& before) const
{
    if (user >= kUsers)
        return 0;
    unsigned int count = 0;
    for (QuilletWorkout* workout : userWorkouts[user].workouts)
        count += (!workout->deleted && workout->dateTime.date() < before) ? 1 : 0;
    return static_cast<unsigned short>(std::min(count, 0xFFFFu));
}

unsigned int Quillet::getLifeTimeMeters(unsigned char user) const
{
    if (user >= kUsers)
        return 0;
    // Adds the meters of deleted workouts to the dynamic record's totals.
    return dynamicInfo[user].meters + dynamicInfo[user].extraMeters + staticInfo[user].deletedMeters;
}

unsigned int Quillet::getLogDataUsed()
{
    unsigned int used = 0;
    for (int u = 0; u < kUsers; ++u) {
        if (!userValid[u])
            continue;
        for (QuilletWorkout* workout : userWorkouts[u].workouts)
            used += workout->deleted ? 0 : workout->getWorkoutSize();
    }
    return used;
}

unsigned int Quillet::getTotalBytesUsed()
{
    return getLogDataUsed() + kLogDataOffset;
}

unsigned int Quillet::percentOf(unsigned int used)
{
    // Adding half the divisor rounds to the nearest percent: 144 gives 28810 / 28820 = 0, and 145
    // gives 28910 / 28820 = 1.
    return (used * 100u + 14410u) / 28820u;
}

unsigned int Quillet::getLogDataPercentUsed()
{
    return percentOf(getLogDataUsed());
}

QString Quillet::getDynamicInfoString() const
{
    QString text = QStringLiteral("\nDynamic Information Data\n");
    for (unsigned char u = 0; u < kUsers; ++u) {
        // Users are listed when they have a name, not by their valid flag.
        if (staticInfo[u].name.isEmpty())
            continue;
        text += QStringLiteral("\nUser: ") + staticInfo[u].name;
        text += QStringLiteral("\n  Lifetime Meters: ") + QString::number(getLifeTimeMeters(u));
        text += QStringLiteral("\n  Meters: ") + QString::number(dynamicInfo[u].meters);
        text += QStringLiteral("\n  Time: ") +
                QuilletWorkoutTime(dynamicInfo[u].time).getFixedTimeWorkoutDisplayString();
        text += QStringLiteral("\n  Number of workouts: ") + QString::number(dynamicInfo[u].workoutCount) +
                QLatin1Char('\n');
    }
    return text;
}

QString Quillet::getNumWorkoutsString() const
{
    QString text = QStringLiteral("\nNumber of Workouts\n");
    for (int u = 0; u < kUsers; ++u) {
        if (staticInfo[u].name.isEmpty())
            continue;
        text += QStringLiteral("\nUser: ") + staticInfo[u].name;
        text += QStringLiteral("\n  Number of workouts: ") +
                QString::number(userWorkouts[u].workouts.size()) + QLatin1Char('\n');
    }
    return text;
}

QString Quillet::getCustomInfoString()
{
    QString text = QStringLiteral("\nCustom Workout Definition Data\n");
    for (int u = 0; u < kUsers; ++u) {
        if (staticInfo[u].name.isEmpty())
            continue;
        text += QStringLiteral("\nUser: ") + staticInfo[u].name;
        for (int k = 0; k < kCustomWorkouts; ++k)
            text += QStringLiteral("\n  Workout# ") + QString::number(k + 1) + QStringLiteral(" - ") +
                    customWorkouts[u][k].workoutName();
    }
    return text;
}
