#pragma once

#include <QString>

// What the file name of a firmware archive in the firmware folder says about its firmware:
// "<device>[_<field>][_<channel>]_<MMM>.<mmm>[_secure].7z". Only the name is read, never the
// archive. A name that does not follow the pattern still parses (numbers that cannot be read
// count as 0), since the catalogue lists every "*.7z" file of the folder.
struct FirmwareArchiveName
{
    QString device; // the text before the first "_", as written
    unsigned int major = 0;
    unsigned int minor = 0;
    float version = 0; // "MMM.mmm" read as a float
    int channel = 0;   // Kelm_FILE_VERSION::Channel
    bool optional = false;

    // Parses a bare file name (no folder).
    static FirmwareArchiveName parse(const QString& fileName);

    // True for a bare archive name a server or a user may give us: letters, digits, "_", "-"
    // and "." ending in ".7z", without ".." or separators. Only such names are saved, expanded
    // or deleted in the firmware folder.
    static bool isArchiveName(const QString& name);
};
