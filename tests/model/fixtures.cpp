/*
 * Prepares and converts the fixtures for the model tests. generate runs a Python script that
 * writes them into a folder, and readFile and expectations load files and the expected results
 * from it. The other functions switch card images and logbook files between stored and host byte
 * order. Both directions of each conversion go through one shared routine with a toHost flag, and
 * each orders its steps so that any length or pointer it reads from the data is read while that
 * data is in host order.
 */
#include "fixtures.h"

#include "endianswap.h"
#include "testpaths.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QtEndian>

using namespace CardLayouts;

namespace Fixtures {

// Returns empty on success; otherwise the script's stderr followed by QProcess's error string, for
// a run over 60 seconds or a nonzero exit.
QString generate(const QString& dir)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {ZurevidTest::sourcePath("/tests/model/make_fixtures.py"), dir});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return QString::fromLocal8Bit(python.readAllStandardError()) + python.errorString();
    return QString();
}

// An unopenable file yields an empty array, the same as an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QJsonObject expectations(const QString& dir)
{
    return QJsonDocument::fromJson(readFile(dir + QStringLiteral("/expected.json"))).object();
}

// Each record swap returns the bytes it covered; the walk stops at end, at the card's size, or on
// a zero step, which would otherwise loop forever.
static void swapRecords(QByteArray& card, unsigned int end, bool toHost)
{
    auto* data = reinterpret_cast<unsigned char*>(card.data());
    const unsigned int size = static_cast<unsigned int>(card.size());
    unsigned int offset = kLogDataOffset;
    while (offset < end && offset < size) {
        const unsigned int step = swapCardWorkoutRecord(data + offset, size - offset, toHost);
        if (!step)
            break;
        offset += step;
    }
}

void cardToHost(QByteArray& card)
{
    swapCardFixedArea(reinterpret_cast<unsigned char*>(card.data()), static_cast<size_t>(card.size()), true);
    const unsigned int end =
        reinterpret_cast<const LOGMAP_CARDINFO_STRUCT_T*>(card.constData())->inputPointer;
    swapRecords(card, end, true);
}

void cardToCardOrder(QByteArray& card)
{
    // end is read before the fixed area returns to card order, mirroring cardToHost, which reads
    // it after.
    const unsigned int end =
        reinterpret_cast<const LOGMAP_CARDINFO_STRUCT_T*>(card.constData())->inputPointer;
    swapRecords(card, end, false);
    swapCardFixedArea(reinterpret_cast<unsigned char*>(card.data()), static_cast<size_t>(card.size()), false);
}

QStringList logBookFileNames()
{
    return {QStringLiteral("DeviceLogInfo.bin"),    QStringLiteral("LogStrokeInfo.bin"),
            QStringLiteral("LogDataAccessTbl.bin"), QStringLiteral("LogDataStorage.bin"),
            QStringLiteral("UserStatic.bin"),       QStringLiteral("UserDynamic.bin"),
            QStringLiteral("Favorites.bin"),        QStringLiteral("StrokeDataAccessTbl.bin"),
            QStringLiteral("StrokeDataStorage.bin")};
}

// The array follows logBookFileNames, whose index of name picks the member; unknown names give
// nullptr.
QByteArray* logBookFile(LogBookFileStore& s, const QString& name)
{
    QByteArray* files[] = {&s.deviceLogInfo,  &s.logStrokeInfo,       &s.logDataAccessTbl,
                           &s.logDataStorage, &s.userStatic,          &s.userDynamic,
                           &s.favorites,      &s.strokeDataAccessTbl, &s.strokeDataStorage};
    const int index = logBookFileNames().indexOf(name);
    return index < 0 ? nullptr : files[index];
}

void loadLogBook(const QString& folder, LogBookFileStore& store, unsigned int dynamicOffset)
{
    for (const QString& name : logBookFileNames())
        *logBookFile(store, name) = readFile(folder + QLatin1Char('/') + name);
    store.userDynamicOffset = dynamicOffset;
}

// The favourites' interval records in use: n - 1 for every variable or fixed-interval definition.
static unsigned int usedFavouriteIntervals(const QByteArray& fav)
{
    unsigned int used = 0;
    for (unsigned int j = 0; j < 5; ++j) {
        const auto* h =
            reinterpret_cast<const LOGMAP_CUSTOMWORKOUTDATA_Kelm5_STRUCT_T*>(fav.constData() + 128 + 20 * j);
        // The low five bits give the count and the type; types 6 to 9 with n of 2 or more add n -
        // 1, so n = 4 adds 3.
        const unsigned int n = h->countByte & 31;
        const unsigned int type = h->workoutType & 31;
        if (n >= 2 && type >= 6 && type <= 9)
            used += n - 1;
    }
    return used;
}

static void swapLogBook(LogBookFileStore& s, bool toHost)
{
    swapStaticUserInfo(reinterpret_cast<LOGMAP_STATICUSERINFO_Kelm5_STRUCT_T*>(s.userStatic.data()));
    for (unsigned int c = 0; c < 3; ++c)
        swapDynamicUserInfo(reinterpret_cast<LOGMAP_DYNAMICUSERINFO_STRUCT_T*>(
                                s.userDynamic.data() + s.userDynamicOffset + kDynamicUserCopySize * c),
                            toHost);
    // The interval count comes from the favourite headers, so it is read while they are in host
    // order: before their swap going to file order, after it going to host.
    unsigned int used = toHost ? 0 : usedFavouriteIntervals(s.favorites);
    for (unsigned int j = 0; j < 5; ++j)
        swapCustomWorkout(
            reinterpret_cast<LOGMAP_CUSTOMWORKOUTDATA_Kelm5_STRUCT_T*>(s.favorites.data() + 128 + 20 * j),
            toHost);
    if (toHost)
        used = usedFavouriteIntervals(s.favorites);
    for (unsigned int k = 0; k < used; ++k)
        swapCustomInterval(reinterpret_cast<LOGMAP_CUSTOMWORKOUTINTERVAL_Kelm5_STRUCT_T*>(s.favorites.data() +
                                                                                          1024 + 18 * k),
                           toHost);

    // base is read little-endian whatever the direction; each 32-byte access entry's address minus
    // base gives the record's offset in logDataStorage, e.g. address 0x1240 with base 0x1000 gives
    // 0x240.
    const unsigned int base = qFromLittleEndian<quint32>(s.deviceLogInfo.constData() + 32);
    for (qsizetype e = 0; e + 32 <= s.logDataAccessTbl.size(); e += 32) {
        const auto* entry = reinterpret_cast<const LOGMAP_LOG_WORKDATAACCESSTBL_STRUCT_T*>(
            s.logDataAccessTbl.constData() + e);
        if ((entry->status & 0x8F) != 0x80)
            continue;
        const unsigned int offset = entry->address - base;
        swapKelm5WorkoutRecord(reinterpret_cast<unsigned char*>(s.logDataStorage.data()) + offset,
                               static_cast<size_t>(s.logDataStorage.size()) - offset, toHost);
    }
}

void logBookToHost(LogBookFileStore& store)
{
    swapLogBook(store, true);
}

void logBookToFileOrder(LogBookFileStore& store)
{
    swapLogBook(store, false);
}

} // namespace Fixtures
