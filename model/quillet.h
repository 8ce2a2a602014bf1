#pragma once

#include "quilletcustomworkoutdata.h"
#include "quilletinformation.h"
#include "quilletworkout.h"

#include <QDate>
#include <QObject>

class CardImageStore;

// One user's list of logged workouts, and the one place where workouts are made from records.
class QuilletUserWorkouts
{
public:
    // True for a Kelm5 log header of a bike machine (0xC0, 0xC1, 0xC2, 0xCF).
    static bool isBikeWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* header);

    // Card records: the log header, the workout header and the first split or interval record, which
    // the caller has checked to lie wholly inside the image. Each creates one workout, reads its
    // splits or intervals and appends it.
    void addFixedWorkout(LOGMAP_LOGHEADER_STRUCT_T* logHeader, LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T* header,
                         LOGMAP_LOGSPLITDATA_STRUCT_T* firstSplit);
    void addFixedIntervalWorkout(LOGMAP_LOGHEADER_STRUCT_T* logHeader,
                                 LOGMAP_LOGFIXEDINTERVALHEADER_STRUCT_T* header,
                                 LOGMAP_LOGFIXEDINTERVALDATA_STRUCT_T* firstInterval);
    void addVariableIntervalWorkout(LOGMAP_LOGHEADER_STRUCT_T* logHeader,
                                    LOGMAP_LOGVARIABLEINTERVALHEADER_STRUCT_T* header,
                                    LOGMAP_LOGVARIABLEINTERVALDATA_STRUCT_T* firstInterval);
    // Kelm5 records with their access-table entry.
    void addFixedWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                         LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T* header,
                         LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T* firstSplit,
                         LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T* entry);
    void addFixedIntervalWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                                 LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T* header,
                                 LOGMAP_LOGFIXEDINTERVALDATA_Kelm5_STRUCT_T* firstInterval,
                                 LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T* entry);
    void addVariableIntervalWorkout(LOGMAP_LOGHEADER_Kelm5_STRUCT_T* logHeader,
                                    LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T* header,
                                    LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T* firstInterval,
                                    LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T* entry);

    // In the order the records were met: newest first.
    QList<QuilletWorkout*> workouts;

private:
    void takeEntry(QuilletWorkout* workout, LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T* entry);
};

// The decoded content of one memory card: card information, five user slots and their workouts.
// The container owns its workouts and custom intervals: holders of workout pointers keep the
// container alive for as long as they use them.
class Quillet : public QObject
{
    Q_OBJECT

public:
    static constexpr int kUsers = 5;
    static constexpr int kCustomWorkouts = 5;

    Quillet();
    ~Quillet() override;

    // Card image (host byte order) to model. Appends to the lists; a null image does nothing.
    void setData(CardImageStore* image);
    // Model to card image (host byte order; the card writer hands over an erased image).
    bool getData(CardImageStore* image);

    virtual bool isLogBook();
    virtual QString getCustomInfoString();
    virtual unsigned int getTotalBytesUsed();
    virtual unsigned int getLogDataUsed();
    virtual unsigned int getLogDataPercentUsed();

    bool isUserValid(unsigned char user) const;
    void deleteUser(unsigned char user);
    // Marks every workout of the user deleted (those before `before` only, when given) and adds
    // their work-and-rest distance to the user's deletedMeters.
    void deleteWorkouts(unsigned char user);
    void deleteWorkouts(unsigned char user, const QDate& before);
    unsigned short getWorkoutCount(unsigned char user) const;
    unsigned short getWorkoutCount(unsigned char user, const QDate& before) const;
    unsigned int getLifeTimeMeters(unsigned char user) const;
    QString getDynamicInfoString() const;
    QString getNumWorkoutsString() const;

    // Writes every valid user's workouts as CSV; false (after a warning) when the file could not be
    // written.
    bool saveToCsvFile(const QString& fileName, const QString& delimiter);

    QuilletInformation cardInfo;
    QuilletStaticUserInformation staticInfo[kUsers];
    QuilletDynamicUserInformation dynamicInfo[kUsers];
    QuilletCustomWorkoutData customWorkouts[kUsers][kCustomWorkouts];
    QuilletUserWorkouts userWorkouts[kUsers];
    bool userValid[kUsers] = {false, false, false, false, false};
    bool dataLoaded = false;

protected:
    static unsigned int percentOf(unsigned int used);
};
