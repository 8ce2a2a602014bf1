/*
 * Keeps one installed reader that turns a firmware catalogue record into a plain version and beta
 * flag, and decides from those whether a monitor's firmware is current. The pointer overload
 * converts catalogue records through the reader and hands the plain list to the comparison
 * overload. Each of the three device classes passes its own firmware major and minor to that
 * overload. A reader must be installed before any device asks, or every non-empty list comes back
 * not current.
 */
#include "kelmrevision.h"

#include "kelm3device.h"
#include "kelm4device.h"
#include "kelm5device.h"

namespace {

// A function-local static, built on first use, so the reader exists before any call reaches it,
// whatever the order of static initialisation.
KelmRevision::Reader& installedReader()
{
    static KelmRevision::Reader reader;
    return reader;
}

} // namespace

void KelmRevision::setRecordReader(Reader reader)
{
    installedReader() = std::move(reader);
}

const KelmRevision::Reader& KelmRevision::recordReader()
{
    return installedReader();
}

bool KelmRevision::isCurrent(unsigned short major, unsigned short minor, const QList<Record>& records,
                             bool* anyBeta)
{
    if (anyBeta)
        *anyBeta = false;
    // The minor is read as thousandths: major 32, minor 15 gives 32.015, and about 32015 once
    // scaled; a record of 32.016 scales to about 32016, which is larger, so that firmware is not
    // current.
    const double running = double(major) + double(minor) / 1000.0;
    // Both sides are scaled in float, the type the record's version is kept in.
    const float mine = float(running) * 1000.0f;
    bool current = true;
    // The loop does not stop at the first newer record, so a beta further down the list still sets
    // *anyBeta.
    for (const Record& r : records) {
        if (r.version * 1000.0f > mine)
            current = false;
        if (r.beta && anyBeta)
            *anyBeta = true;
    }
    return current;
}

bool KelmRevision::isCurrent(unsigned short major, unsigned short minor,
                             const QList<Kelm_FILE_VERSION*>* records, bool* anyBeta)
{
    if (anyBeta)
        *anyBeta = false;
    if (!records || records->isEmpty())
        return true;
    const Reader& reader = recordReader();
    if (!reader)
        return false;
    QList<Record> plain;
    // Null record pointers are skipped; if all of them are null the plain list is empty and the
    // answer is true.
    for (const Kelm_FILE_VERSION* r : *records) {
        if (r)
            plain.append(reader(r));
    }
    return isCurrent(major, minor, plain, anyBeta);
}

bool Kelm3Device::isCurrentRevision(QList<Kelm_FILE_VERSION*>* records, bool* anyBeta)
{
    return KelmRevision::isCurrent(firmwareMajor, firmwareMinor, records, anyBeta);
}

bool Kelm4Device::isCurrentRevision(QList<Kelm_FILE_VERSION*>* records, bool* anyBeta)
{
    return KelmRevision::isCurrent(firmwareMajor, firmwareMinor, records, anyBeta);
}

bool Kelm5Device::isCurrentRevision(QList<Kelm_FILE_VERSION*>* records, bool* anyBeta)
{
    return KelmRevision::isCurrent(firmwareMajor, firmwareMinor, records, anyBeta);
}
