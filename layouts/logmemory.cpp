/*
 * Scans the access table's whole entries, skips those with an all-ones address, and keeps the
 * entries with the lowest and highest sequence numbers as the ring's ends.
 */
#include "logmemory.h"

#include <QtEndian>

namespace CardLayouts {

AccessTableEnds accessTableEnds(const QByteArray& table)
{
    AccessTableEnds ends;
    for (qsizetype e = 0; e + kAccessEntryBytes <= table.size(); e += kAccessEntryBytes) {
        const char* entry = table.constData() + e;
        const quint32 offset = qFromLittleEndian<quint32>(entry + 16);
        if (offset == 0xFFFFFFFFu)
            continue;
        const quint32 length = qFromLittleEndian<quint16>(entry + 24);
        const quint32 seq = qFromLittleEndian<quint16>(entry + 26);
        // An oldestSeq of 0 means none chosen yet; on equal sequence numbers the first entry met
        // is kept at both ends.
        if (ends.oldestSeq == 0 || seq < ends.oldestSeq) {
            ends.oldestSeq = seq;
            ends.oldestOffset = offset;
        }
        if (seq > ends.newestSeq) {
            ends.newestSeq = seq;
            ends.newestOffset = offset;
            ends.newestLength = length;
        }
    }
    return ends;
}

} // namespace CardLayouts
