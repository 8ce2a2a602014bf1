#pragma once

#include "quillet.h"

class LogBookFileStore;

// The decoded content of one Kelm5 logbook: one user (user 0 of the card container).
class LogBook : public Quillet
{
    Q_OBJECT

public:
    LogBook();

    using Quillet::getData;
    using Quillet::setData;
    // The nine logbook files (records in host byte order) to model; a null image does nothing.
    void setData(LogBookFileStore* image);
    // Model to the logbook files (host byte order): user records, favourites, a rebuilt access table
    // with CRC-32s, packed workout storage and the pointer record. False for a null image, a device
    // log header too short to give the regions, or a workout whose size differs from its entry.
    bool getData(LogBookFileStore* image);

    bool isLogBook() override;
    QString getCustomInfoString() override;
    unsigned int getTotalBytesUsed() override;
    unsigned int getLogDataUsed() override;
    unsigned int getLogDataPercentUsed() override;
};
