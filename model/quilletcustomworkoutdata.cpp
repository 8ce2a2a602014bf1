/*
 * Converts custom workout definitions between the card and Kelm5 record layouts and the in-memory
 * objects, and builds their short display names. readHead and writeHead copy the header fields
 * that both layouts share. The setData and getData overloads add the fields that differ and write
 * the interval pointer as kNoRecord. addInterval allocates one interval object per further
 * interval record and appends it to the definition's list. getInterval writes an interval back
 * into a record. name chooses the text by workoutType and scales rest into tenths of a second
 * according to the form.
 */
#include "quilletcustomworkoutdata.h"

#include "quilletworkouttime.h"

#include <QCoreApplication>

QuilletCustomWorkoutInterval::QuilletCustomWorkoutInterval() = default;

QuilletCustomWorkoutInterval::QuilletCustomWorkoutInterval(LOGMAP_CUSTOMWORKOUTINTERVAL_STRUCT_T* r)
{
    if (!r)
        return;
    identifier = r->identifier;
    kindByte = r->kindByte;
    workSize = r->workSize;
    rest = r->rest;
    value = r->value;
    // On the card, the top two bits of kindByte decide the kind: 0x80 gives 0 and any other value
    // gives 1. For example, kindByte 0x85 masks to 0x80 and gives kind 0, while 0x45 masks to 0x40
    // and gives kind 1.
    kind = (r->kindByte & 0xC0) != 0x80 ? 1 : 0;
}

QuilletCustomWorkoutInterval::QuilletCustomWorkoutInterval(LOGMAP_CUSTOMWORKOUTINTERVAL_Kelm5_STRUCT_T* r)
{
    if (!r)
        return;
    identifier = r->identifier;
    kindByte = r->kindByte;
    workSize = r->workSize;
    rest = r->rest;
    value = r->value;
    byte10 = r->kind;
    byte11 = r->byte11;
    word12 = r->word12;
    // On Kelm5 the kind comes from the top two bits of byte 10, with all four values mapped: 0x40
    // gives 2, 0x80 gives 0, 0x00 gives 1 and 0xC0 gives 3.
    switch (r->kind & 0xC0) {
    case 0x40:
        kind = 2;
        break;
    case 0x80:
        kind = 0;
        break;
    case 0x00:
        kind = 1;
        break;
    default:
        kind = 3;
        break;
    }
}

// Keeping the low five bits allows counts from 0 to 31. The function is virtual, and readHead
// calls it through the object.
unsigned char QuilletCustomWorkoutData::intervalCountMask() const
{
    return 31;
}

// The card and Kelm5 definitions agree up to the split size; only what follows it differs.
template <typename Record> static void readHead(QuilletCustomWorkoutData& data, const Record* r)
{
    data.identifier = r->identifier;
    data.typeByte = r->workoutType;
    // Only the low nibble is the type. typeByte keeps the whole byte so that writeHead can restore
    // the high nibble. For example, 0x37 gives workoutType 7 and is written back as 0x30 | 7,
    // which is 0x37 again.
    data.workoutType = r->workoutType & 15;
    data.countByte = r->countByte;
    data.intervalCount = data.intervalCountMask() & r->countByte;
    data.rest = r->rest;
    data.workSize = r->workSize;
    data.value = r->value;
    data.splitSize = r->splitSize;
}

template <typename Record> static void writeHead(Record* r, const QuilletCustomWorkoutData& data)
{
    r->identifier = data.identifier;
    r->workoutType = (data.typeByte & 0xF0) | (data.workoutType & 15);
    r->countByte = data.countByte;
    r->rest = data.rest;
    r->workSize = data.workSize;
    r->value = data.value;
    r->splitSize = data.splitSize;
}

void QuilletCustomWorkoutData::setData(LOGMAP_CUSTOMWORKOUTDATA_STRUCT_T* r)
{
    if (!r)
        return;
    readHead(*this, r);
    // The card form has no time-flag byte, so the flag is taken from the top bits of countByte.
    // For example, countByte 0x83 gives intervalCount 3 and timeFlag 0, while 0x43 gives timeFlag
    // 1.
    timeFlag = (r->countByte & 0xC0) != 0x80 ? 1 : 0;
}

void QuilletCustomWorkoutData::setData(LOGMAP_CUSTOMWORKOUTDATA_Kelm5_STRUCT_T* r)
{
    if (!r)
        return;
    readHead(*this, r);
    timeFlag = r->timeFlag;
    byte13 = r->byte13;
    word14 = r->word14;
}

void QuilletCustomWorkoutData::getData(LOGMAP_CUSTOMWORKOUTDATA_STRUCT_T* r) const
{
    if (!r)
        return;
    writeHead(r, *this);
    r->intervalPointer = CardLayouts::kNoRecord;
}

void QuilletCustomWorkoutData::getData(LOGMAP_CUSTOMWORKOUTDATA_Kelm5_STRUCT_T* r) const
{
    if (!r)
        return;
    writeHead(r, *this);
    r->timeFlag = timeFlag;
    r->byte13 = byte13;
    r->word14 = word14;
    r->intervalPointer = CardLayouts::kNoRecord;
}

void QuilletCustomWorkoutData::addInterval(LOGMAP_CUSTOMWORKOUTINTERVAL_STRUCT_T* r)
{
    if (!r)
        return;
    auto* interval = new QuilletCustomWorkoutInterval(r);
    interval->byte7 = r->byte7;
    intervals.append(interval);
}

void QuilletCustomWorkoutData::addInterval(LOGMAP_CUSTOMWORKOUTINTERVAL_Kelm5_STRUCT_T* r)
{
    if (!r)
        return;
    auto* interval = new QuilletCustomWorkoutInterval(r);
    interval->byte7 = r->byte7;
    // This replaces the kind that the constructor mapped with the raw top bits of byte 10 (0x00 to
    // 0xC0), which is the form that the Kelm5 getInterval merges back into byte 10.
    interval->kind = r->kind & 0xC0;
    intervals.append(interval);
}

void QuilletCustomWorkoutData::getInterval(LOGMAP_CUSTOMWORKOUTINTERVAL_STRUCT_T* r,
                                           QuilletCustomWorkoutInterval* i) const
{
    if (!r || !i)
        return;
    r->identifier = i->identifier;
    r->kindByte = i->kindByte;
    r->workSize = i->workSize;
    r->rest = i->rest;
    r->byte7 = i->byte7;
    r->value = i->value;
}

void QuilletCustomWorkoutData::getInterval(LOGMAP_CUSTOMWORKOUTINTERVAL_Kelm5_STRUCT_T* r,
                                           QuilletCustomWorkoutInterval* i) const
{
    if (!r || !i)
        return;
    r->identifier = i->identifier;
    r->kindByte = i->kindByte;
    r->workSize = i->workSize;
    r->rest = i->rest;
    r->byte7 = i->byte7;
    r->value = i->value;
    // The byte as read keeps its other bits; the kind bits follow the interval's kind.
    r->kind = static_cast<UINT8_T>((i->byte10 & 0x3F) | (i->kind & 0xC0));
    r->byte11 = i->byte11;
    r->word12 = i->word12;
}

static QString tq(const char* text, const char* comment)
{
    return QCoreApplication::translate("Quillet", text, comment);
}

// rest is multiplied into tenths: the card stores 5-second units, so workoutName passes 50, and
// Kelm5 stores seconds, so workoutNameKelm5 passes 10. For example, rest 6 gives 300 tenths on the
// card and 60 tenths on Kelm5. Time-based workSize is likewise multiplied by 10 into tenths.
QString QuilletCustomWorkoutData::name(unsigned int restTenthsPerUnit) const
{
    const QString restText =
        rest != 0 ? QuilletWorkoutTime(rest * restTenthsPerUnit).getRestTimeDisplayString() : QString();
    switch (workoutType) {
    case 0:
    case 1:
    case 4:
    case 5:
        return QuilletWorkoutTime(workSize * 10u).getFixedTimeWorkoutDisplayString();
    case 2:
    case 3:
        return QString::number(workSize) + tq("m", "meters in workout name string");
    case 10:
        return QString::number(workSize) + tq("c", "calories in workout name string");
    case 6:
    case 12:
        return QuilletWorkoutTime(workSize * 10u).getTimeIntervalSizeDisplayString() + restText;
    case 7:
        return QString::number(workSize) + tq("m", "meters in workout name string") + restText;
    // A variable workout with no further intervals is just "v". Otherwise the first interval's
    // size and rest follow. If the text has reached 60 characters, the last five are cut off, and
    // "..." plus the interval count is appended.
    case 8: {
        QString text = tq("v", "v in variable interval workout name string");
        if (intervals.isEmpty())
            return text;
        if (timeFlag)
            text += QuilletWorkoutTime(workSize * 10u).getTimeIntervalSizeDisplayString();
        else
            text += QString::number(workSize) + tq("m", "meters in workout name string");
        text += restText;
        if (text.size() >= 60)
            text.chop(5);
        return text + QStringLiteral("...") + QString::number(intervalCount);
    }
    default:
        return QStringLiteral("?");
    }
}

QString QuilletCustomWorkoutData::workoutName() const
{
    return name(50);
}

QString QuilletCustomWorkoutData::workoutNameKelm5() const
{
    return name(10);
}
