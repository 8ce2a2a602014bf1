#pragma once

// The Kelm5 log memory: where it lies in the monitor's serial flash, and the ring of workout
// records that its access table describes.

#include <QByteArray>
#include <QtGlobal>

namespace CardLayouts {

constexpr quint32 kLogMemoryAddress = 0x30000000u;
constexpr quint32 kLogMemoryBytes = 0x400000u;
// One access-table entry: device address (u32) at 16, record size (u16) at 24, sequence (u16) at
// 26, little-endian; an entry whose address is all ones is empty.
constexpr int kAccessEntryBytes = 32;

// The oldest and the newest record of the ring, by sequence number; all zero for an empty table.
struct AccessTableEnds
{
    quint32 oldestSeq = 0;
    quint32 oldestOffset = 0;
    quint32 newestSeq = 0;
    quint32 newestOffset = 0;
    quint32 newestLength = 0;
};

// The ends of the ring over the whole entries of table (bytes after the last whole entry are
// ignored). A sequence number of 0 never counts as the oldest.
AccessTableEnds accessTableEnds(const QByteArray& table);

} // namespace CardLayouts
