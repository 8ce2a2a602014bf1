#pragma once

// Whether a monitor's running firmware is current against firmware version records. The
// records belong to the firmware catalogue, which stands above the monitor objects: the
// firmware update object, which holds the catalogue, installs the reader that gives a record's
// version and beta flag.

#include <QList>

#include <functional>

struct Kelm_FILE_VERSION;

class KelmRevision
{
public:
    struct Record
    {
        float version = 0; // major.minor, e.g. 32.015
        bool beta = false;
    };
    using Reader = std::function<Record(const Kelm_FILE_VERSION*)>;

    // Installed by the firmware update object (or a test).
    static void setRecordReader(Reader reader);
    static const Reader& recordReader();

    // True when no record is newer than firmware major.minor; *anyBeta (cleared first) is set
    // when any record is a beta. The comparison is made in thousandths in float, as the version
    // records hold them.
    static bool isCurrent(unsigned short major, unsigned short minor, const QList<Record>& records,
                          bool* anyBeta);
    // The same over catalogue records (through the installed reader; a null or empty list is
    // current; without a reader nothing can be compared and the answer is false).
    static bool isCurrent(unsigned short major, unsigned short minor,
                          const QList<Kelm_FILE_VERSION*>* records, bool* anyBeta);
};
