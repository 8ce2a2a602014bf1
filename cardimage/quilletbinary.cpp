/*
 * Keeps a raw card image in cardBytes and checks, repairs and describes its fixed area. That area
 * holds three checksummed copies of the card information, five user slots with static and dynamic
 * records, and each user's five custom workout headers with their chained interval records. Reads
 * and writes pick their byte order from bigEndian and inCardByteOrder, which loadBinary sets when
 * a file arrives. Repairs work on the image in place and raise flags such as rewriteNeeded and
 * cardInfoError; cardHasErrors and okToAutoRepair read these flags and clearFindings resets them.
 * validateAndRepairCard checks the card information before the users, and getCardInfoText runs it
 * on demand while cardInfoValid is false.
 */
#include "quilletbinary.h"

#include "apppaths.h"
#include "cardbytes.h"
#include "cardlog.h"
#include "clock.h"
#include "endianswap.h"
#include "layoutsums.h"
#include "quillet.h"
#include "quilletinformation.h"
#include "quilletworkout.h"
#include "uibridge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

using namespace CardBytes;
using namespace CardLayouts;

namespace {

// Card information templates in card byte order: revision 1.3 and revision 1.1.
const UINT8_T kTemplate13[16] = {0x00, 0xFC, 0x01, 0x01, 0x03, 0x00, 0x00, 0x01,
                                 0x00, 0x00, 0x0F, 0x6C, 0x00, 0x00, 0x0F, 0x6C};
const UINT8_T kTemplate11[16] = {0x00, 0xFA, 0x01, 0x01, 0x01, 0x00, 0x00, 0x01,
                                 0x00, 0x00, 0x0F, 0x6C, 0x00, 0x00, 0x0F, 0x6C};

// The default static user record, in host order of its fields (swapped when the card wants it).
void writeDefaultStatic(UINT8_T* r, bool bigEndian)
{
    // Zeroes 58 bytes, then writes the rest of the default record. Byte 0 becomes 0x81, whose low
    // nibble 1 is what slotDefined takes for a defined user. The name USER1 goes at byte 2 and 175
    // at byte 40, the same value validateAndFixUserInfoData looks for to spot a partial slot.
    std::fill(r, r + 58, 0);
    r[0] = 0x81;
    std::memcpy(r + 2, "USER1", 5);
    // Callers pass whether the image is in swapped order, so 175 lands in the byte order the rest
    // of the record uses.
    if (bigEndian)
        setBE16(r + 40, 175);
    else
        set16(r + 40, 175);
}

// Default custom workouts (host order): bytes 0-3, u32 at 4, u16 at 8, u16 at 10, u32 at 12.
struct CustomDefault
{
    UINT8_T head[4];
    UINT32_T work;
    UINT16_T v8, v10;
    UINT32_T pointer;
};
// There is one default per header position k, and only entries 1 to 3 carry intervals. With a mask
// of 63, their head[2] values 0x07, 0x84 and 0x09 give counts 7, 4 and 9, that is 6, 3 and 8
// interval records. These match the ranges of kIntervalDefaults. Their kNoRecord pointer is
// replaced when the intervals are written.
const CustomDefault kCustomDefaults[5] = {
    {{0x83, 0x06, 0x00, 0x06}, 30, 0, 0, 0},           {{0x83, 0x08, 0x07, 0x0C}, 60, 0, 0, kNoRecord},
    {{0x83, 0x08, 0x84, 0x24}, 2000, 0, 0, kNoRecord}, {{0x83, 0x08, 0x09, 0x04}, 100, 0, 0, kNoRecord},
    {{0x83, 0x03, 0x80, 0x00}, 42195, 0, 2000, 0},
};
// Default custom intervals: kind byte, work, rest; records 1-6 belong to default workout 2,
// 7-9 to workout 3, 10-17 to workout 4.
struct IntervalDefault
{
    UINT8_T kind;
    UINT32_T work;
    UINT8_T rest;
};
const IntervalDefault kIntervalDefaults[17] = {
    {0x00, 120, 24},  {0x00, 180, 36},  {0x00, 240, 48}, {0x00, 180, 36}, {0x00, 120, 24}, {0x00, 60, 12},
    {0x80, 1500, 36}, {0x80, 1000, 36}, {0x80, 500, 36}, {0x00, 100, 4},  {0x00, 100, 4},  {0x00, 100, 4},
    {0x00, 100, 4},   {0x00, 100, 4},   {0x00, 100, 4},  {0x00, 100, 4},  {0x00, 100, 4},
};
// Gives the index in kIntervalDefaults of a default workout's first interval: 0, 6 or 9 for
// workouts 1, 2 and 3. Any other workout gives -1, but it is never asked for, since only those
// three carry intervals.
int firstDefaultInterval(int workout) // 0-based workout index
{
    return workout == 1 ? 0 : workout == 2 ? 6 : workout == 3 ? 9 : -1;
}

bool slotDefined(const UINT8_T* image, unsigned slot)
{
    // A slot is defined when the low nibble of the first byte of its static record is 1.
    return (image[staticOffset(slot)] & 0x0F) == 1;
}

} // namespace

QuilletBinary::QuilletBinary(QObject* parent) : QObject(parent) {}

QuilletBinary::~QuilletBinary()
{
    deleteQuillet();
}

void QuilletBinary::deleteQuillet()
{
    // Nulled after deletion, so a later call, such as the destructor's, deletes nothing a second
    // time.
    delete quillet;
    quillet = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Files

bool QuilletBinary::loadBinary(const QString& fileName, QByteArray& bytes)
{
    // Cleared before the file is opened, so a failed load also leaves both false.
    cardInfoValid = false;
    rewriteNeeded = false;
    QFile file(fileName);
    const QString shownName = QDir::toNativeSeparators(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        UiBridge::instance().warning(
            nullptr, AppPaths::programTitle(),
            tr("Cannot open file %1 for reading: %2").arg(shownName, file.errorString()));
        return false;
    }
    bytes = file.readAll();
    // A read error fails the load even though bytes may already hold part of the file.
    if (file.error() != QFileDevice::NoError) {
        UiBridge::instance().warning(nullptr, AppPaths::programTitle(),
                                     tr("Error reading from file %1: %2").arg(shownName, file.errorString()));
        return false;
    }
    // A loaded image is in card byte order until something converts it.
    inCardByteOrder = true;
    return true;
}

bool QuilletBinary::saveBinary(const QString& fileName, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file in place.
    QSaveFile file(fileName);
    const QString shownName = QDir::toNativeSeparators(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        UiBridge::instance().warning(
            nullptr, AppPaths::programTitle(),
            tr("Cannot open file %1 for writing: %2").arg(shownName, file.errorString()));
        return false;
    }
    // An empty array counts as a failure, so an existing file is never replaced by an empty one.
    if (file.write(bytes) != bytes.size() || bytes.isEmpty() || !file.commit()) {
        UiBridge::instance().warning(nullptr, AppPaths::programTitle(),
                                     tr("Error writing to file %1: %2").arg(shownName, file.errorString()));
        file.cancelWriting();
        return false;
    }
    return true;
}

QString QuilletBinary::createUniqueName(const QString& name, const QString& extension)
{
    // The folder ends at the last '/', or at the last ':' when there is no '/'. With neither, cut
    // is -1 and the folder is empty.
    int cut = name.lastIndexOf('/');
    if (cut < 0)
        cut = name.lastIndexOf(':');
    const QString folder = name.left(cut + 1);
    QString base = name.mid(cut + 1);
    const int dot = base.lastIndexOf('.');
    // The extension is dropped only when the dot is past the first character, so a name such as
    // '.cfg' keeps it. For example, 'a/log.bin' with '.bin' gives 'a/log', a space, the current
    // time as yyyy-MM-dd hhmmss, and then '.bin'.
    if (dot > 0)
        base = base.left(dot);
    return folder + base + Clock::now().toString(" yyyy-MM-dd hhmmss") + extension;
}

// ---------------------------------------------------------------------------------------------
// Fixed area

void QuilletBinary::erase()
{
    // A fresh 32 KiB image of 0xFF bytes, which isEmpty reports as empty.
    cardBytes = QByteArray(32768, char(0xFF));
}

void QuilletBinary::format(bool revision13)
{
    // Three 16-byte copies need 48 bytes; a shorter image is left unchanged.
    if (cardBytes.size() < 48)
        return;
    UINT8_T* img = reinterpret_cast<UINT8_T*>(cardBytes.data());
    const UINT8_T* t = revision13 ? kTemplate13 : kTemplate11;
    for (int c = 0; c < 3; ++c) {
        std::memcpy(img + 16 * c, t, 16);
        // The templates are in card byte order, so on a little-endian card each copy is passed
        // through swapCardInfo.
        if (!bigEndian)
            CardLayouts::swapCardInfo(reinterpret_cast<LOGMAP_CARDINFO_STRUCT_T*>(img + 16 * c), true);
    }
}

bool QuilletBinary::isEmpty() const
{
    // An image shorter than 384 bytes counts as empty; otherwise all of its first 384 bytes must
    // be 0xFF.
    if (cardBytes.size() < 384)
        return true;
    return std::all_of(cardBytes.constBegin(), cardBytes.constBegin() + 384,
                       [](char c) { return UINT8_T(c) == 0xFF; });
}

bool QuilletBinary::getUserNames()
{
    // A shorter image reports failure and leaves the names untouched.
    if (cardBytes.size() < 338)
        return false;
    const UINT8_T* img = reinterpret_cast<const UINT8_T*>(cardBytes.constData());
    for (auto& n : userNames)
        n.clear();
    userCount = 0;
    for (unsigned slot = 1; slot <= 5; ++slot) {
        if (!slotDefined(img, slot))
            continue;
        const char* name = reinterpret_cast<const char*>(img + staticOffset(slot) + 2);
        // Names are packed in slot order, so with slots 1 and 3 defined, userNames[1] holds slot
        // 3's name. A name stops at its first NUL or after 20 bytes.
        userNames[userCount++] = QString::fromLatin1(name, int(qstrnlen(name, 20)));
    }
    return true;
}

bool QuilletBinary::setUserNames()
{
    if (cardBytes.size() < 338)
        return false;
    UINT8_T* img = reinterpret_cast<UINT8_T*>(cardBytes.data());
    // Name i-1 goes to slot i, for at most userCount and five slots. An empty name leaves its
    // slot's name as it is.
    for (unsigned i = 1; i <= userCount && i <= 5; ++i) {
        if (userNames[i - 1].isEmpty())
            continue;
        const QByteArray raw = userNames[i - 1].left(20).toLatin1();
        UINT8_T* field = img + staticOffset(i) + 2;
        std::memcpy(field, raw.constData(), size_t(raw.size()));
        // A 20-byte name fills the field with no terminator, which qstrnlen(name, 20) allows when
        // reading.
        if (raw.size() < 20)
            field[raw.size()] = 0;
    }
    return true;
}

// Checks `copies` records of `size` bytes placed back to back, each opening with a 16-bit stored
// sum of its remaining bytes. It returns -134 when no copy matches its sum, and 0 otherwise. When
// all three copies are good but their stored sums differ, two matching sums decide which copy is
// kept.
int QuilletBinary::tkdatalogStructVerify(UINT8_T* data, UINT16_T size, UINT8_T copies, bool bigEndianSums)
{
    // Zero copies are treated as one.
    if (copies < 2)
        copies = 1;
    auto stored = [&](int k) {
        const UINT8_T* p = data + k * size;
        return bigEndianSums ? getBE16(p) : get16(p);
    };
    auto computed = [&](int k) { return size > 2 ? CardLayouts::byteSum(data + k * size + 2, size - 2) : 0; };
    auto copy = [&](int from, int to) { std::memmove(data + to * size, data + from * size, size); };

    unsigned good = 0;
    // Bit k of good is set when copy k matches its sum. For example, 5 means copies 0 and 2 are
    // good, so copy 0 is written over copy 1.
    for (int k = 0; k < copies; ++k)
        if (stored(k) == computed(k))
            good |= 1u << k;
    if (!good) {
        cardInfoError = true;
        return -134;
    }
    // With one or two copies, nothing is repaired.
    if (copies < 3)
        return 0;
    if (good != 7) {
        rewriteNeeded = true;
        cardInfoError = true;
        switch (good) {
        case 1:
            copy(0, 1);
            copy(0, 2);
            break;
        case 2:
            copy(1, 0);
            copy(1, 2);
            break;
        case 4:
            copy(2, 0);
            copy(2, 1);
            break;
        case 3:
            copy(0, 2);
            break;
        case 5:
            copy(0, 1);
            break;
        case 6:
            copy(1, 0);
            break;
        }
        return 0;
    }
    // All three copies are sound here. If two stored sums agree, the third copy is overwritten. If
    // all three differ, nothing is copied, but the image is still marked for rewriting.
    const bool e12 = stored(0) == stored(1), e13 = stored(0) == stored(2), e23 = stored(1) == stored(2);
    if (e12 && e13)
        return 0;
    rewriteNeeded = true;
    cardInfoError = true;
    if (e12)
        copy(0, 2);
    else if (e13)
        copy(0, 1);
    else if (e23)
        copy(1, 0);
    return 0;
}

bool QuilletBinary::verifyAndFixCardInfoDataChecksums()
{
    if (cardBytes.size() < 48)
        return false;
    UINT8_T* img = reinterpret_cast<UINT8_T*>(cardBytes.data());
    // The sums are read big-endian only while a big-endian card's image is still in card byte
    // order.
    if (tkdatalogStructVerify(img, 16, 3, bigEndian && inCardByteOrder) != 0)
        return false;
    for (int c = 0; c < 3; ++c) {
        // Bytes 3 and 4 of each copy must be neither 0x00 nor 0xFF.
        const UINT8_T major = img[16 * c + 3], minor = img[16 * c + 4];
        if (major == 0x00 || major == 0xFF || minor == 0x00 || minor == 0xFF)
            return false;
    }
    cardInfoValid = true;
    return true;
}

bool QuilletBinary::validateAndFixCardInfoData()
{
    if (verifyAndFixCardInfoDataChecksums())
        return true;
    if (cardBytes.size() < 48)
        return false;
    // Any failure on an image of at least 48 bytes resets all three copies to the revision 1.3
    // template, and the check still returns false.
    CardLog::line("** Card info corrupted - all data set to defaults");
    format(true);
    rewriteNeeded = true;
    return false;
}

bool QuilletBinary::validateAndRepairCard()
{
    CardLog::line("------ Validating Card Info ------");
    const bool infoOk = validateAndFixCardInfoData();
    UINT32_T link = 0;
    if (cardBytes.size() >= 48) {
        const UINT8_T* img = reinterpret_cast<const UINT8_T*>(cardBytes.constData());
        // The pointer, and the link read where it points, come from the image after the card
        // information was checked or reset. link stays 0 when the image is too short.
        const UINT32_T p = (inCardByteOrder ? getBE32(img + kCardInfoOutputPointerOffset)
                                            : get32(img + kCardInfoOutputPointerOffset)) &
                           kAddressMask;
        if (UINT32_T(cardBytes.size()) > p + 12)
            link = (inCardByteOrder ? getBE32(img + p + kLogHeaderLinkOffset)
                                    : get32(img + p + kLogHeaderLinkOffset)) &
                   kAddressMask;
    }
    CardLog::line("------ Validating User Info ------");
    const bool usersOk = validateAndFixUserInfoData();
    if (infoOk)
        return true;
    // Sound card information is enough. Otherwise the users must be sound or the link must be
    // kNoRecord.
    return usersOk || link == kNoRecord;
}

QString QuilletBinary::getCardInfoText()
{
    // Validates on demand; if the check fails, cardInfoValid stays false and the not-valid text is
    // returned.
    if (!cardInfoValid)
        validateAndRepairCard();
    if (!cardInfoValid)
        return tr("Not a valid Kelm3 Quillet");
    LOGMAP_CARDINFO_STRUCT_T record;
    std::memcpy(&record, cardBytes.constData(), sizeof record);
    // Only the local copy is converted; the image keeps its byte order.
    if (inCardByteOrder && bigEndian)
        CardLayouts::swapCardInfo(&record, true);
    QuilletInformation info;
    info.setData(&record);
    return tr("Version ") + info.revisionText() + tr(" Card Size ") + info.CardSizeText();
}

bool QuilletBinary::validateAndFixUserInfoData()
{
    // The second pass reads the dynamic records of every empty slot, which end at 1448.
    if (cardBytes.size() < 1448)
        return false;
    UINT8_T* img = reinterpret_cast<UINT8_T*>(cardBytes.data());
    const bool swapped = bigEndian && inCardByteOrder;
    auto rd32 = [&](const UINT8_T* p) { return swapped ? getBE32(p) : get32(p); };
    auto wr32 = [&](UINT8_T* p, UINT32_T v) { swapped ? setBE32(p, v) : set32(p, v); };
    auto rd16 = [&](const UINT8_T* p) { return swapped ? getBE16(p) : get16(p); };

    // The first pass counts defined slots, flags a defined slot that follows an undefined one, and
    // clears repeated user IDs. With slots 1 and 3 defined, slot 3 meets count 1 instead of 2, so
    // error is set and count ends at 3.
    bool error = false;
    int count = 0;
    UINT32_T seen[5];
    int seenCount = 0;
    for (unsigned slot = 1; slot <= 5; ++slot) {
        UINT8_T* s = img + staticOffset(slot);
        if ((s[0] & 0x0F) == 1) {
            if (count != int(slot) - 1) {
                CardLog::line("** Found an invalid user out of sequence");
                error = true;
                ++count;
            }
            ++count;
        }
        const UINT32_T id = rd32(s + 22);
        // IDs 0 and 0xFFFFFFFF are ignored. A later slot that repeats an earlier ID has its ID set
        // to 0xFFFFFFFF.
        if (id != 0 && id != 0xFFFFFFFF) {
            if (std::find(seen, seen + seenCount, id) != seen + seenCount)
                wr32(s + 22, 0xFFFFFFFF);
            else
                seen[seenCount++] = id;
        }
    }
    // Done when the users are in sequence and at least one exists; otherwise the undefined slots
    // are searched for partial users.
    if (!error && count > 0)
        return true;

    bool repaired = false;
    for (unsigned slot = 1; slot <= 5; ++slot) {
        UINT8_T* s = img + staticOffset(slot);
        if ((s[0] & 0x0F) == 1)
            continue;
        // An undefined slot counts as a partial user when its static value at 40 is 175, or when
        // byte 2 of its dynamic record has low nibble 2.
        const bool partial = rd16(s + 40) == 175 || (img[dynamicOffset(slot) + 2] & 0x0F) == 2;
        if (!partial)
            continue;
        CardLog::line(QString("** Found a partially corrupted user #%1").arg(slot));
        char name[20];
        std::memcpy(name, s + 2, sizeof name);
        const UINT32_T id = rd32(s + 22);
        const UINT32_T deletedMeters = rd32(s + 26);
        // The slot is rebuilt from the default record, which marks it defined. Its name, ID and
        // the value at 26 are then restored where they look usable.
        writeDefaultStatic(s, swapped);
        rewriteNeeded = true;
        // The default name is cleared, so a slot whose saved name was empty ends with an all-zero
        // name, not USER1.
        std::memset(s + 2, 0, 20);
        const int len = int(qstrnlen(name, sizeof name));
        if (len == 0)
            CardLog::line("**   User's name was corrupted");
        else
            std::memcpy(s + 2, name, size_t(len));
        if (id == 0xFFFFFFFF)
            CardLog::line("**   User's ID was corrupted");
        else if (id == 0)
            CardLog::line("**   User's ID is 0");
        else
            wr32(s + 22, id);
        if (deletedMeters == 0xFFFFFFFF) {
            CardLog::line("**   User's previous total distance was corrupted");
            lifetimeMetersLost = true;
        } else if (deletedMeters == 0) {
            CardLog::line("**   User's previous total distance is 0");
        } else {
            wr32(s + 26, deletedMeters);
        }
        repaired = true;
    }
    // True only when some slot was repaired, so an image with no users and no partial slot fails.
    return repaired;
}

bool QuilletBinary::validateAndFixCustomWorkoutInfoData()
{
    if (cardBytes.size() < qsizetype(kLogDataOffset))
        return false;
    UINT8_T* img = reinterpret_cast<UINT8_T*>(cardBytes.data());
    CardLog::line("------ Custom Workout Data ------");
    int rebuilt = 0;
    const UINT8_T mask = intervalCountMask();
    for (unsigned slot = 1; slot <= 5; ++slot) {
        if (!slotDefined(img, slot))
            continue;
        const unsigned headers = customOffset(slot);
        // Each defined user has five 16-byte headers and a 420-byte area of thirty 14-byte
        // interval records. Chain addresses are read with get32 whatever the byte order flags say.
        const unsigned area = intervalArea(slot);
        CardLog::line(QString("User %1 - Workout data at 0x%2").arg(rebuilt + 1).arg(hex(headers)));

        UINT8_T saved[5][16];
        bool kept[5];
        UINT8_T savedIntervals[5][30][14];
        int savedCount[5] = {};
        int freeSlots = 30, used = 0;
        bool error = false;
        for (int k = 0; k < 5; ++k) {
            UINT8_T* h = img + headers + 16 * k;
            std::memcpy(saved[k], h, 16);
            kept[k] = true;
            // A header is kept only when byte 0 masked with 0x4F is 3; when bit 0x40 is also
            // clear, the identifier is logged.
            if ((h[0] & 0x4F) != 3) {
                if (!(h[0] & 0x40))
                    CardLog::line("invalid record identifier = " + hex(h[0] & 0x0F));
                error = true;
                kept[k] = false;
                continue;
            }
            // Only headers with (byte 1 & 0x0E) == 8 have intervals. Their count n in byte 2
            // chains n - 1 records, so n = 7 walks six.
            if ((h[1] & 0x0E) != 8)
                continue;
            const int n = h[2] & mask;
            // A count above the free slots drops the header. This also keeps every saved chain
            // within the thirty records the area holds.
            if (n > freeSlots) {
                CardLog::line(QString("** Too many intervals to fit.  Only have space for %1 intervals")
                                  .arg(freeSlots));
                error = true;
                kept[k] = false;
                continue;
            }
            if (n < 2)
                continue;
            UINT32_T a = get32(h + 12);
            bool inside = true;
            // Each address must start a whole record inside the area, at most area + 406. The next
            // address is the link at byte 10 of that record.
            for (int i = 0; i < n - 1; ++i) {
                // Written so that no address read from the card can wrap the sum.
                if (a < area || a > area + 420 - 14) {
                    inside = false;
                    break;
                }
                std::memcpy(savedIntervals[k][i], img + a, 14);
                a = get32(img + a + 10);
            }
            if (!inside) {
                CardLog::line("**Interval address invalid");
                error = true;
                kept[k] = false;
                continue;
            }
            savedCount[k] = n - 1;
            used += n - 1;
            freeSlots -= n - 1;
        }
        int found = 0;
        // Records in use are counted from the start of the area until one lacks identifier 4 under
        // mask 0x4F. The count must equal the number of records the chains claim.
        while (found < 30 && (img[area + 14 * found] & 0x4F) == 4)
            ++found;
        if (found != used) {
            CardLog::line(QString("** Definition record interval count incorrect.  Record = %1, Found %2")
                              .arg(used)
                              .arg(found));
            error = true;
        }
        if (!error)
            continue;

        // Rebuild this user's headers and intervals.
        UINT32_T pos = area;
        // Intervals are written back to back from the start of the area. Each one links to the
        // next, and the last links to kNoRecord.
        auto writeInterval = [&](const UINT8_T* rec, bool last) {
            std::memcpy(img + pos, rec, 14);
            set32(img + pos + 10, last ? kNoRecord : pos + 14);
            pos += 14;
        };
        for (int k = 0; k < 5; ++k) {
            UINT8_T* h = img + headers + 16 * k;
            // Kept headers are restored, and their saved records are moved into the new chain. A
            // kept header with fewer than two intervals points at kNoRecord.
            if (kept[k]) {
                std::memcpy(h, saved[k], 16);
                if ((h[1] & 0x0E) == 8 && (h[2] & mask) >= 2) {
                    set32(h + 12, pos);
                    for (int i = 0; i < savedCount[k]; ++i)
                        writeInterval(savedIntervals[k][i], i + 1 == savedCount[k]);
                } else {
                    set32(h + 12, kNoRecord);
                }
                continue;
            }
            // A dropped header takes the default for its position. If the remaining free slots
            // cannot hold that default's records, it takes default 0 without intervals instead;
            // with mask 63, position 1 needs six free slots.
            int d = k;
            int n = kCustomDefaults[d].head[2] & mask;
            if (kCustomDefaults[d].head[1] == 8 && n >= 2 && freeSlots < n - 1) {
                d = 0;
                n = 0;
            }
            const CustomDefault& def = kCustomDefaults[d];
            std::memcpy(h, def.head, 4);
            set32(h + 4, def.work);
            set16(h + 8, def.v8);
            set16(h + 10, def.v10);
            set32(h + 12, def.pointer);
            if (def.head[1] == 8 && n >= 2) {
                set32(h + 12, pos);
                const int first = firstDefaultInterval(d);
                for (int i = 0; i < n - 1; ++i) {
                    UINT8_T rec[14] = {};
                    const IntervalDefault& iv = kIntervalDefaults[first + i];
                    rec[0] = 0x84;
                    rec[1] = iv.kind;
                    set32(rec + 2, iv.work);
                    rec[6] = iv.rest;
                    writeInterval(rec, i + 1 == n - 1);
                }
                freeSlots -= n - 1;
            }
        }
        // Everything past the last written record is reset to 0xFF, so the in-use count scan stops
        // there next time.
        std::fill(img + pos, img + area + 420, UINT8_T(0xFF));
        ++rebuilt;
    }
    // True when any user's custom workouts were rebuilt.
    return rebuilt > 0;
}

bool QuilletBinary::cardHasErrors() const
{
    // Any one of these findings counts as an error; dateInFuture, workoutsOutOfOrder and
    // invalidWorkoutDates do not.
    return cardInfoError || corruptedRecords || corruptedRecordIdentifier || customWorkoutError ||
           dynamicInfoError || orphanRecords || namelessUserFound || claimedByAnotherUser;
}

bool QuilletBinary::okToAutoRepair() const
{
    // Orphan records, a nameless user or invalid workout dates rule out automatic repair.
    return !orphanRecords && !namelessUserFound && !invalidWorkoutDates;
}

// ---------------------------------------------------------------------------------------------
// Record table and dates

bool QuilletBinary::log_entry_found(UINT32_T address, UINT16_T* index) const
{
    // Address 0 never matches, so the zeroed slots a walk leaves behind are never found. Only the
    // first tableUsed slots, clamped to the table size, are searched.
    if (address == 0)
        return false;
    const int used = std::clamp(tableUsed, 0, int(kRecordTableSize));
    for (int i = 0; i < used; ++i) {
        if (recordTable[size_t(i)].address == address) {
            if (index)
                *index = UINT16_T(i);
            return true;
        }
    }
    return false;
}

bool QuilletBinary::addressOverlapError(UINT32_T address, UINT16_T count) const
{
    for (int i = 0; i < count && i < kRecordTableSize; ++i) {
        const LOGDATA_MAP_STRUCT& e = recordTable[size_t(i)];
        // An overlap means the address falls inside [address, address + size) of one of the first
        // count entries. Zeroed entries have size 0 and match nothing.
        if (address >= e.address && address < e.address + e.size)
            return true;
    }
    return false;
}

QDateTime QuilletBinary::setWorkoutDateTime(UINT16_T date, UINT16_T time)
{
    return CardLayouts::unpackDateTime(date, time);
}

UINT32_T QuilletBinary::get_workout_date_time(UINT16_T date, UINT16_T time)
{
    return CardLayouts::sortKey(date, time);
}

UINT16_T QuilletBinary::getWorkoutDate(const QDateTime& dateTime)
{
    return CardLayouts::packDate(dateTime.date());
}

UINT16_T QuilletBinary::getWorkoutTime(const QDateTime& dateTime)
{
    return CardLayouts::packTime(dateTime.time());
}

int QuilletBinary::calcChecksum(const void* data, unsigned int length, unsigned short* sum)
{
    return CardLayouts::calcChecksum(data, length, sum);
}

void QuilletBinary::clearFindings()
{
    // Resets the findings and lastForwardIndex, but leaves rewriteNeeded, cardInfoValid and
    // lifetimeMetersLost as they are.
    cardInfoError = corruptedRecords = orphanRecords = dynamicInfoError = customWorkoutError = false;
    claimedByAnotherUser = namelessUserFound = workoutsOutOfOrder = invalidWorkoutDates = false;
    dateInFuture = corruptedRecordIdentifier = false;
    lastForwardIndex = 0;
}
