#pragma once

// The bytes that the workout model reads and writes. The card and logbook image objects derive from
// these stores, so the model needs nothing of their checks and repairs.

#include <QByteArray>

// The bytes of one card image: card byte order on the card, host byte order while the model reads
// or writes it. Reads and writes never go beyond cardBytes.size().
class CardImageStore
{
public:
    virtual ~CardImageStore() = default;
    // Whether the workout record at this offset is in host byte order, so that the model may read
    // it. A store whose reader could not convert a record answers false, and the model leaves the
    // record (and the rest of its chain) out.
    virtual bool recordConverted(unsigned int /*offset*/) const { return true; }
    QByteArray cardBytes;
};

// The nine files of a Kelm5 logbook, each held whole.
class LogBookFileStore
{
public:
    virtual ~LogBookFileStore() = default;
    QByteArray deviceLogInfo;       // "DeviceLogInfo.bin"
    QByteArray logDataAccessTbl;    // "LogDataAccessTbl.bin"
    QByteArray logDataStorage;      // "LogDataStorage.bin" (the workout storage array)
    QByteArray userStatic;          // "UserStatic.bin"
    QByteArray userDynamic;         // "UserDynamic.bin"
    QByteArray favorites;           // "Favorites.bin"
    QByteArray logStrokeInfo;       // "LogStrokeInfo.bin"
    QByteArray strokeDataAccessTbl; // "StrokeDataAccessTbl.bin"
    QByteArray strokeDataStorage;   // "StrokeDataStorage.bin"
    // Byte offset in userDynamic of the dynamic user record that the image reads and writes.
    unsigned int userDynamicOffset = 0;
};
