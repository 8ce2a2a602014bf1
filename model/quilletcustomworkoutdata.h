#pragma once

#include "loglayouts.h"

#include <QList>
#include <QObject>
#include <QString>

// One further interval of a custom (favourite) workout definition.
class QuilletCustomWorkoutInterval : public QObject
{
public:
    QuilletCustomWorkoutInterval();
    explicit QuilletCustomWorkoutInterval(LOGMAP_CUSTOMWORKOUTINTERVAL_STRUCT_T* record);
    explicit QuilletCustomWorkoutInterval(LOGMAP_CUSTOMWORKOUTINTERVAL_Kelm5_STRUCT_T* record);

    unsigned char identifier = 0;
    unsigned char kindByte = 0; // record byte 1
    unsigned int workSize = 0;
    unsigned char rest = 0;    // card: units of 5 seconds; Kelm5: seconds
    unsigned short value = 0;  // record u16 at 8
    unsigned char kind = 0;    // card: 1 time, 0 distance; Kelm5: byte 10 AND 0xC0
    unsigned char byte7 = 0;   // record byte 7, written back as read
    unsigned char byte10 = 0;  // Kelm5 record byte 10 as read
    unsigned char byte11 = 0;  // Kelm5 record byte 11
    unsigned short word12 = 0; // Kelm5 record u16 at 12, stored as is
};

// One custom workout definition: its header (which describes the first interval) and the further
// intervals. The container that holds the definition owns the interval objects.
class QuilletCustomWorkoutData
{
public:
    QuilletCustomWorkoutData() = default;
    virtual ~QuilletCustomWorkoutData() = default;

    virtual unsigned char intervalCountMask() const;

    void setData(LOGMAP_CUSTOMWORKOUTDATA_STRUCT_T* record);
    void setData(LOGMAP_CUSTOMWORKOUTDATA_Kelm5_STRUCT_T* record);
    // Writes the interval pointer as 0xFFFFFF: the container links the interval records.
    void getData(LOGMAP_CUSTOMWORKOUTDATA_STRUCT_T* record) const;
    void getData(LOGMAP_CUSTOMWORKOUTDATA_Kelm5_STRUCT_T* record) const;
    void addInterval(LOGMAP_CUSTOMWORKOUTINTERVAL_STRUCT_T* record);
    void addInterval(LOGMAP_CUSTOMWORKOUTINTERVAL_Kelm5_STRUCT_T* record);
    // Writes the interval's fields into the record; the link is left to the container.
    void getInterval(LOGMAP_CUSTOMWORKOUTINTERVAL_STRUCT_T* record,
                     QuilletCustomWorkoutInterval* interval) const;
    void getInterval(LOGMAP_CUSTOMWORKOUTINTERVAL_Kelm5_STRUCT_T* record,
                     QuilletCustomWorkoutInterval* interval) const;

    // Short display names of card and logbook definitions (rest in 5-second units or seconds).
    QString workoutName() const;
    QString workoutNameKelm5() const;

    unsigned char intervalCount = 0;
    QList<QuilletCustomWorkoutInterval*> intervals;
    unsigned char identifier = 0;
    unsigned char workoutType = 0; // byte 1 AND 15
    unsigned char typeByte = 0;    // byte 1 as read, written back
    unsigned char countByte = 0;
    unsigned char rest = 0;
    unsigned int workSize = 0;
    unsigned short value = 0;
    unsigned short splitSize = 0;
    unsigned char timeFlag = 0;
    unsigned char byte13 = 0;  // Kelm5 only
    unsigned short word14 = 0; // Kelm5 only, stored as is

private:
    QString name(unsigned int restTenthsPerUnit) const;
};
