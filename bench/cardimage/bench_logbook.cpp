// Reads, checks and writes back a full Kelm5 logbook (as many workouts as a read accepts), and
// prints the time of each step. The logbook is made once: raw workout records with right sizes and
// CRCs, read through the repair once, and written back, which gives a sound logbook to measure.
// The short mode measures one round in place of ten.

#include "benchrun.h"
#include "layoutsums.h"
#include "logbook.h"
#include "logbookbinary.h"

#include <QElapsedTimer>
#include <QtEndian>

#include <cstdio>

namespace {

constexpr unsigned kWorkouts = 4094; // with the erased end entry, the most a read accepts
constexpr quint32 kAccessBase = 0x10000, kStrokeTableBase = 0x30000, kStorageBase = 0x100000,
                  kStrokeBase = 0x200000;

void putBE16(QByteArray& b, int at, quint16 v)
{
    qToBigEndian<quint16>(v, b.data() + at);
}
void putBE32(QByteArray& b, int at, quint32 v)
{
    qToBigEndian<quint32>(v, b.data() + at);
}
void putLE32(QByteArray& b, int at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}

// One fixed workout of n splits dated i minutes into 2025, big-endian as on the monitor.
QByteArray fixedRecord(unsigned i, unsigned n, quint32 previous)
{
    QByteArray r(int(50 + 32 * n), '\0');
    r[0] = char(0x95);
    r[1] = char(i % 6);
    r[3] = 1;
    const unsigned day = i / 1440;
    putBE16(r, 8, quint16(((25) << 9) | (((day % 28) + 1) << 4) | ((day / 28) % 12 + 1)));
    putBE16(r, 10, quint16((((i / 60) % 24) << 8) | (i % 60)));
    putBE32(r, 14, previous);
    r[18] = 22;
    putBE32(r, 20, 1200 * n + 60);
    putBE32(r, 24, 500 * n);
    r[29] = char(n | 0x40);
    putBE16(r, 30, 500);
    for (unsigned s = 0; s < n; ++s)
        putBE16(r, int(50 + 32 * s), quint16(1200 + s));
    return r;
}

LogBookBinary* rawLogbook()
{
    auto* image = new LogBookBinary();
    image->deviceLogInfo = QByteArray(128, '\0');
    const quint32 words[8] = {kAccessBase,  0x20000,  kStrokeTableBase, 0x10000,
                              kStorageBase, 0x100000, kStrokeBase,      0x100000};
    for (int w = 0; w < 8; ++w)
        putLE32(image->deviceLogInfo, 16 + 4 * w, words[w]);
    putLE32(image->deviceLogInfo, 0, CardLayouts::crc32OfWords(image->deviceLogInfo.constData() + 4, 31));

    quint32 previous = 0xFFFFFF;
    for (unsigned i = 0; i < kWorkouts; ++i) {
        const quint32 address = kStorageBase + quint32(image->logDataStorage.size());
        const QByteArray record = fixedRecord(i, i % 5, previous);
        image->logDataStorage += record;
        QByteArray entry(32, '\0');
        entry[0] = char(0xFF);
        entry[1] = record[1];
        putLE32(entry, 16, address);
        qToLittleEndian<quint16>(quint16(record.size()), entry.data() + 24);
        qToLittleEndian<quint16>(quint16(i + 1), entry.data() + 26);
        putLE32(entry, 28, CardLayouts::crc32OfWords(entry.constData(), 7));
        entry[0] = char(0x80);
        image->logDataAccessTbl += entry;
        previous = address;
    }
    image->logDataAccessTbl += QByteArray(32, '\xFF');
    image->userStatic = QByteArray(58, '\0');
    image->userStatic[0] = 0x11;
    image->userStatic.replace(2, 5, "Bench");
    image->userDynamic = QByteArray(222, '\0');
    image->favorites = QByteArray(4096, '\xFF');
    image->logStrokeInfo = QByteArray(48, '\0');
    image->strokeDataAccessTbl = QByteArray(4096, '\x5A');
    image->strokeDataStorage = QByteArray(65536, '\xA5');
    return image;
}

} // namespace

int main()
{
    // A sound full logbook: the raw files repaired once and written back.
    LogBookBinary* seed = rawLogbook();
    if (!seed->expandKelm5Data(false) || !seed->compressKelm5Data()) {
        std::fprintf(stderr, "could not make the logbook\n");
        return 1;
    }
    LogBookFileStore files = *static_cast<LogBookFileStore*>(seed);
    delete seed;

    const int rounds = BenchRun::pick(10, 1);
    qint64 readNs = 0, writeNs = 0;
    for (int round = 0; round < rounds; ++round) {
        LogBookBinary image;
        static_cast<LogBookFileStore&>(image) = files;
        QElapsedTimer timer;
        timer.start();
        const bool read = image.expandKelm5Data(false);
        readNs += timer.nsecsElapsed();
        if (!read || image.rewriteNeeded) {
            std::fprintf(stderr, "the logbook did not read clean\n");
            return 1;
        }
        timer.restart();
        const bool written = image.compressKelm5Data();
        writeNs += timer.nsecsElapsed();
        if (!written || image.logDataStorage != files.logDataStorage ||
            image.logDataAccessTbl != files.logDataAccessTbl) {
            std::fprintf(stderr, "the write-back differs\n");
            return 1;
        }
    }
    std::printf("Kelm5 logbook: %u workouts, %lld bytes of storage\n", kWorkouts,
                static_cast<long long>(files.logDataStorage.size()));
    std::printf("read and check: %.2f ms\n", double(readNs) / rounds / 1e6);
    std::printf("write back:     %.2f ms\n", double(writeNs) / rounds / 1e6);
    std::printf("together:       %.2f ms\n", double(readNs + writeNs) / rounds / 1e6);
    return BenchRun::figure(BenchRun::Mark::None,
                            "full Kelm5 logbook of %u workouts read, checked and written back in %.2f ms "
                            "(no baseline)",
                            kWorkouts, double(readNs + writeNs) / rounds / 1e6);
}
