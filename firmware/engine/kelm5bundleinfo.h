#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One image of a newest-generation firmware bundle (a heap record owned by whoever parsed
// the bundle). Addresses are monitor addresses; the CRC word counts are set by validation.
struct Kelm5_IMAGE_INFO
{
    unsigned int type = 0;
    unsigned int spiAddress = 0;
    unsigned int spiHeaderCrcAddress = 0; // spiAddress + headerOffset + 4
    unsigned int spiCodeAddress = 0;      // spiAddress + codeOffset
    unsigned int targetAddress = 0;
    unsigned int targetHeaderCrcAddress = 0;
    unsigned int targetCodeAddress = 0;
    unsigned int headerOffset = 0;
    unsigned int codeOffset = 0;
    unsigned int headerCrcWords = 0;
    unsigned int imageCrcWords = 0;
    QString partNumber;
    QString fileName;
    unsigned int build = 0;
    unsigned int versionDigits = 0;
    unsigned int version = 0;
    QByteArray* data = nullptr; // created empty by the parse; the caller fills it with the image file
    unsigned int headerCrc = 0;
    unsigned int imageCrc = 0;
    bool needsUpdate = false; // set by the version comparison
};

// A parsed firmware bundle of the newest monitor generation, held by value. Copies share
// the image records; a new parse forgets them without deleting them, so the owner releases
// them (Kelm5Engine::releaseImages) once no copy needs them.
struct Kelm5_BUNDLE_INFO
{
    bool isEmpty = false;
    bool bundleCurrent = false;
    bool directProgramming = false;
    QString partNumber;
    unsigned int build = 0;
    unsigned int versionDigits = 0; // at most 999
    unsigned int version = 0;       // versionDigits * 1000 + build
    unsigned int word7 = 0;
    QList<Kelm5_IMAGE_INFO*> images;
};
