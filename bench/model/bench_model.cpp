// Builds the model of a full card and of a full logbook from bytes and exports it as CSV, at two
// sizes, and prints the times and their ratio: the cost must grow linearly with the content (the
// mark allows half as much again, as for the results tree, for timing noise). The short mode builds
// an eighth of each size once.

#include "benchrun.h"
#include "imagestore.h"
#include "logbook.h"
#include "quillet.h"
#include "quilletfixedintervalworkout.h"
#include "quilletfixedworkout.h"
#include "quilletvariableintervalworkout.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <cstring>

namespace {

// One workout of each family in turn, with splits or intervals, dated one minute apart.
QuilletWorkout* makeCardWorkout(int i)
{
    // Every field but workoutType is the same for all workouts; the switch below sets workoutType
    // for each family.
    LOGMAP_LOGHEADER_STRUCT_T log{0x05, 0, 0, 0, 0x1000, 0xFFFFFF};
    // Packs the date from i: the day field is (i / 1440) % 28 + 1, so 1440 workouts share a day
    // and i = 1500 gives day 2; the other two fields are fixed for every workout.
    log.date = static_cast<UINT16_T>((21 << 9) | (((i / 1440) % 28 + 1) << 4) | 3);
    // Packs the hour, (i / 60) % 24, into the high byte and the minute, i % 60, into the low byte;
    // i = 75 gives hour 1, minute 15, i.e. 0x010F.
    log.time = static_cast<UINT16_T>((((i / 60) % 24) << 8) | (i % 60));
    // Cycles the three families by i % 3, so i = 4 builds a fixed-interval workout and i = 5 a
    // variable-interval one.
    switch (i % 3) {
    case 0: {
        log.workoutType = 3;
        LOGMAP_LOGFIXEDHEADERDATA_STRUCT_T h{6, 0, 4500, 2000, 24, 0x84, 500, 150, 0};
        // The workout is built on the stack headers and returned as a raw pointer; makeCard hands
        // it on to the model's list.
        auto* w = new QuilletFixedWorkout(&log, &h);
        for (int s = 0; s < 4; ++s) {
            LOGMAP_LOGSPLITDATA_STRUCT_T split{static_cast<UINT16_T>(1120 + s), 150, 24};
            w->addSplit(&h, &split);
        }
        return w;
    }
    case 1: {
        log.workoutType = 7;
        LOGMAP_LOGFIXEDINTERVALHEADER_STRUCT_T h{8, 0x88, 500, 12, 9000, 0};
        auto* w = new QuilletFixedIntervalWorkout(&log, &h);
        for (int s = 0; s < 8; ++s) {
            LOGMAP_LOGFIXEDINTERVALDATA_STRUCT_T r{static_cast<UINT16_T>(1100 + s), 160, 110, 28, 0};
            w->addInterval(&h, &r);
        }
        return w;
    }
    default: {
        log.workoutType = 8;
        LOGMAP_LOGVARIABLEINTERVALHEADER_STRUCT_T h{10, 3, 4350, 1980};
        auto* w = new QuilletVariableIntervalWorkout(&log, &h);
        for (int s = 0; s < 3; ++s) {
            LOGMAP_LOGVARIABLEINTERVALDATA_STRUCT_T r{0x80, 26, 1050u + s, 500, 165, 120, 12, 100};
            w->addInterval(&h, &r);
        }
        return w;
    }
    }
}

// Card bytes (host order) holding as many workouts as fit in `size` bytes.
CardImageStore makeCard(unsigned int size)
{
    Quillet model;
    model.cardInfo.sizeCode = 4;
    model.cardInfo.revisionMajor = 1;
    model.cardInfo.revisionMinor = 3;
    model.userValid[0] = true;
    model.staticInfo[0].status = 0x81;
    model.staticInfo[0].name = "Bench";
    // Workouts are added while the running size is below `size`.
    unsigned int used = 3948;
    for (int i = 0; used < size; ++i) {
        QuilletWorkout* w = makeCardWorkout(i);
        used += w->getWorkoutSize();
        // Prepending leaves the list in reverse creation order, so the workout with the highest i
        // comes first.
        model.userWorkouts[0].workouts.prepend(w);
    }
    CardImageStore image;
    // The buffer is filled with 0xFF before getData writes the model into it, so any byte getData
    // leaves untouched stays 0xFF.
    image.cardBytes = QByteArray(static_cast<qsizetype>(size), '\xFF');
    model.getData(&image);
    return image;
}

// Logbook files (host order) with `count` workouts: a Kelm5 record of each family in turn.
LogBookFileStore makeLogBook(int count)
{
    LogBookFileStore files;
    files.deviceLogInfo = QByteArray(128, '\0');
    // Three little-endian 32-bit values at offsets 16, 32 and 36 of the device info; the one at
    // offset 32 is the base the table addresses below add their offsets to.
    qToLittleEndian<quint32>(0x00080000, files.deviceLogInfo.data() + 16);
    qToLittleEndian<quint32>(0x00100000, files.deviceLogInfo.data() + 32);
    qToLittleEndian<quint32>(0x01000000, files.deviceLogInfo.data() + 36);
    files.userStatic = QByteArray(58, '\0');
    files.userStatic[0] = 0x11;
    files.userDynamic = QByteArray(222, '\0');
    files.favorites = QByteArray(4096, '\xFF');
    QByteArray& table = files.logDataAccessTbl;
    QByteArray& storage = files.logDataStorage;
    for (int i = 0; i < count; ++i) {
        const unsigned int offset = static_cast<unsigned int>(storage.size());
        // Every fifth workout (i = 0, 5, 10, ...) gets 0xC0 in its third field; the rest get zero.
        LOGMAP_LOGHEADER_Kelm5_STRUCT_T log{
            21, 0, static_cast<UINT8_T>(i % 5 == 0 ? 0xC0 : 0), 1, 0, 0, 0, 0, 0xFFFFFF};
        log.date = static_cast<UINT16_T>((21 << 9) | (((i / 1440) % 28 + 1) << 4) | 3);
        log.time = static_cast<UINT16_T>((((i / 60) % 24) << 8) | (i % 60));
        QByteArray record;
        if (i % 3 == 0) {
            log.workoutType = 3;
            LOGMAP_LOGFIXEDHEADERDATA_Kelm5_STRUCT_T h{};
            h.identifier = 22;
            h.totalTime = 4500;
            h.totalDistance = 2000;
            h.countByte = 0x84;
            h.splitSize = 500;
            // The byte counts are written out, so they, not the struct sizes, fix the record
            // layout: 18 log bytes, 32 header bytes, then four 32-byte splits, 178 bytes in all.
            record =
                QByteArray(reinterpret_cast<char*>(&log), 18) + QByteArray(reinterpret_cast<char*>(&h), 32);
            for (int s = 0; s < 4; ++s) {
                LOGMAP_LOGSPLITDATA_Kelm5_STRUCT_T split{};
                split.value = static_cast<UINT16_T>(1120 + s);
                split.strokeRate = 24;
                record += QByteArray(reinterpret_cast<char*>(&split), 32);
            }
        } else if (i % 3 == 1) {
            log.workoutType = 6;
            LOGMAP_LOGFIXEDINTERVALHEADER_Kelm5_STRUCT_T h{};
            h.identifier = 24;
            h.countByte = 4;
            h.intervalSize = 1200;
            h.restPerInterval = 60;
            h.total = 1000;
            record =
                QByteArray(reinterpret_cast<char*>(&log), 18) + QByteArray(reinterpret_cast<char*>(&h), 34);
            for (int s = 0; s < 4; ++s) {
                LOGMAP_LOGFIXEDINTERVALDATA_Kelm5_STRUCT_T r{};
                r.value = static_cast<UINT16_T>(250 + s);
                record += QByteArray(reinterpret_cast<char*>(&r), 32);
            }
        } else {
            log.workoutType = 8;
            LOGMAP_LOGVARIABLEINTERVALHEADER_Kelm5_STRUCT_T h{};
            h.identifier = 26;
            h.countByte = 3;
            h.totalTime = 6000;
            h.totalDistance = 1500;
            record =
                QByteArray(reinterpret_cast<char*>(&log), 18) + QByteArray(reinterpret_cast<char*>(&h), 34);
            for (int s = 0; s < 3; ++s) {
                LOGMAP_LOGVARIABLEINTERVALDATA_Kelm5_STRUCT_T r{};
                r.time = 2000;
                r.distance = 500;
                r.restTime = 60;
                record += QByteArray(reinterpret_cast<char*>(&r), 48);
            }
        }
        // `offset` was read before this append, so it is where this record starts in the storage.
        storage += record;
        LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T entry{};
        entry.status = 0x80;
        entry.workoutType = log.workoutType;
        // The address is the base plus the record's start: i = 0 gives 0x00100000, and i = 1,
        // after the 178-byte first record, gives 0x001000B2.
        entry.address = 0x00100000 + offset;
        // Truncated to 16 bits, which holds every record size made here.
        entry.recordSize = static_cast<UINT16_T>(record.size());
        entry.sequence = static_cast<UINT16_T>(i + 1);
        table += QByteArray(reinterpret_cast<char*>(&entry), 32);
    }
    // A 32-byte all-0xFF entry follows the last real entry.
    table += QByteArray(32, '\xFF');
    return files;
}

struct Timing
{
    double readMs;
    double csvMs;
    int workouts;
};

template <typename Container, typename Store> Timing measure(Store& store, const QString& csvPath)
{
    QElapsedTimer timer;
    // Starting far above any real time means the first round's figures always replace these.
    double readMs = 1e100, csvMs = 1e100;
    int workouts = 0;
    for (int round = 0, rounds = BenchRun::pick(3, 1); round < rounds; ++round) {
        // setData gets a pointer to a fresh copy, so every round reads the same input whatever
        // setData does to the store it is given.
        Store copy = store;
        // The read time includes constructing the model as well as setData.
        timer.start();
        Container model;
        model.setData(&copy);
        readMs = std::min(readMs, timer.nsecsElapsed() / 1e6);
        workouts = static_cast<int>(model.userWorkouts[0].workouts.size());
        timer.start();
        // Every round and both sizes write to the same path.
        model.saveToCsvFile(csvPath, QStringLiteral(";"));
        csvMs = std::min(csvMs, timer.nsecsElapsed() / 1e6);
    }
    return {readMs, csvMs, workouts};
}

// Prints the figures of both sizes; gives the growth of the total time over linear growth.
double report(const char* what, const Timing& small, const Timing& large)
{
    std::printf("%-8s %5d workouts: read %8.2f ms, csv %8.2f ms\n", what, small.workouts, small.readMs,
                small.csvMs);
    std::printf("%-8s %5d workouts: read %8.2f ms, csv %8.2f ms\n", what, large.workouts, large.readMs,
                large.csvMs);
    const double sizeRatio = double(large.workouts) / double(small.workouts);
    std::printf("%-8s size ratio %.2f, time ratio read %.2f, csv %.2f, total %.2f\n", what, sizeRatio,
                large.readMs / small.readMs, large.csvMs / small.csvMs,
                (large.readMs + large.csvMs) / (small.readMs + small.csvMs));
    // The total-time ratio divided by the size ratio: small 10 ms, large 22 ms at twice the
    // workouts gives 2.2 / 2 = 1.1, where 1.0 means linear growth.
    return (large.readMs + large.csvMs) / (small.readMs + small.csvMs) / sizeRatio;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString csv = dir.filePath("bench.csv");

    // The short mode's 32768 is an eighth of 262144, so the half card is 131072 bytes normally and
    // 16384 in the short mode.
    const unsigned int cardSize = BenchRun::pick(262144u, 32768u);
    CardImageStore halfCard = makeCard(cardSize / 2);
    CardImageStore fullCard = makeCard(cardSize);
    // Both sizes are measured before report divides them, and the card and logbook runs share one
    // CSV path.
    const double card = report("card", measure<Quillet>(halfCard, csv), measure<Quillet>(fullCard, csv));

    const int bookSize = BenchRun::pick(4096, 512);
    LogBookFileStore halfBook = makeLogBook(bookSize / 2);
    LogBookFileStore fullBook = makeLogBook(bookSize);
    const double book = report("logbook", measure<LogBook>(halfBook, csv), measure<LogBook>(fullBook, csv));
    const double limit = 1.5;
    // The mark passes only when the card and the logbook both stay within 1.5 times linear growth.
    return BenchRun::figure(BenchRun::mark(card <= limit && book <= limit),
                            "model built and exported as CSV, twice the workouts: %.2f x linear growth for a "
                            "card, %.2f x for a logbook (mark: %.1f)",
                            card, book, limit);
}
