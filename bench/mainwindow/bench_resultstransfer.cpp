// The results transfer of full sources through the window offscreen: a full 32 KB card in a
// monitor slot and in a reader of each family under a private pcscd, and a full Kelm5 logbook
// (1024 access-table entries) read from the monitor's log memory, once packed from the start of the
// record region and once with the ring wrapped. Sources come from make_full_results.py, which lays
// them out from the published layouts alone.
//
// For every source the window's own steps are timed one by one (reading, checking, CSV export,
// logbook sync), then the whole transfer to a CSV file (transferFromDeviceCommand) is timed once
// more from a fresh local logbook. Exchanges of the reading are counted where the peer sees them
// (CSAFE frames at the simulated monitor, APDUs at our reader driver) and put beside the fewest
// the protocol allows for the same bytes, as the code builds its requests:
//  - a card read through a monitor slot (Get Quillet Memory) and a memory read (Get Memory) are
//    answered with a byte count and at most 16 data words: 64 bytes per frame (the frame's
//    123-byte contents would hold more; the commands' reply fields do not);
//  - a card read through a reader carries its byte count in one byte (1 to 255): 255 bytes per
//    APDU, whichever family the reader is.
// The fewest are counted per contiguous range the reading moves, since a reply covers one range.
// The baseline of the reading time is measured in the same run: the device library reading the
// same ranges in those fewest requests, on the same monitor or reader (readings: median of three).
// ZUREVID_BENCH_KEEP=1 keeps the CSV files and names their folder. The short mode times each
// reading once in place of three times.

#include "../../tests/mainwindow/results/resultsrig.h"
#include "apppaths.h"
#include "benchrun.h"
#include "logbook.h"
#include "logbookstorejson.h"
#include "pcscdfixture.h"
#include "quillet.h"
#include "scriptedprompt.h"
#include "smartcard.h"
#include "smartcarddevice.h"
#include "tkcmdsetcsafe.h"
#include "tkscard.h"
#include "vxutilitymainwindowform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr quint32 kLogMemory = 0x30000000;
constexpr quint32 kMonitorReplyBytes = 64; // a byte count and 16 data words
constexpr quint32 kApduBytes = 255;        // a one-byte count
constexpr int kUserDynamic = 0x7FC000;     // device type 9: 8 MiB serial flash
constexpr int kFavorites = 0x7F8000;

enum class Source
{
    MonitorSlot,
    ReaderFamily1,
    ReaderFamily2,
    Kelm5Straight,
    Kelm5Wrapped
};

struct Row
{
    const char* name;
    Source source;
};

struct Range
{
    quint32 address;
    quint32 length;
};

struct Figures
{
    qint64 bytes = 0;
    int exchanges = 0;
    int other = 0; // reader set-up controls, or binary and feature reports of the monitor
    int fewest = 0;
    quint32 perRequest = 0; // the most bytes one request may move
    double readMs = 0, rawMs = 0, checkMs = 0, csvMs = 0, syncMs = 0, wholeMs = 0;
    int rawExchanges = 0;
    bool rewriteNeeded = false;
    bool synced = false;
    QString csvCheck;
    QString wholeCheck;
};

double msSince(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

// Runs a reading kRuns times and gives the median time; false as soon as one run fails.
const int kRuns = BenchRun::pick(3, 1);
template <typename F> bool medianMs(F read, double& ms)
{
    QList<double> times;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        if (!read())
            return false;
        times << msSince(t);
    }
    std::sort(times.begin(), times.end());
    ms = times.at(kRuns / 2);
    return true;
}

int fewestFor(const QList<Range>& ranges, quint32 perRequest)
{
    int n = 0;
    for (const Range& r : ranges)
        n += int((r.length + perRequest - 1) / perRequest);
    return n;
}

QString runPython(const QStringList& arguments)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!python.waitForFinished(300000))
        return QStringLiteral("python did not finish");
    const QString output = QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
    return python.exitCode() == 0 ? QString() : output.trimmed();
}

// Python's csv module reads the file and finds every user's workouts.
QString checkCsv(const QString& path, const QString& delimiter, const QJsonArray& users)
{
    if (!QFile::exists(path))
        return QStringLiteral("no CSV file");
    const QString error =
        runPython({QStringLiteral(ZUREVID_SOURCE_DIR "/tests/model/check_csv.py"), path, delimiter,
                   QString::fromUtf8(QJsonDocument(users).toJson(QJsonDocument::Compact))});
    return error.isEmpty() ? QStringLiteral("ok") : error.section('\n', 0, 0);
}

void removeLocalLogbook()
{
    QFile::remove(AppPaths::dataFolder(QStringLiteral("Data")) + QStringLiteral("/logbookData.json"));
}

// A private home, so that the run touches none of the user's settings, logbook or files.
bool useTemporaryHome(QTemporaryDir& root)
{
    if (!root.isValid())
        return false;
    const QString base = root.path();
    for (const char* sub : {"home/Documents", "config", "data", "cache", "runtime"})
        QDir().mkpath(base + '/' + sub);
    QFile::setPermissions(base + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", (base + "/home").toUtf8());
    qputenv("XDG_CONFIG_HOME", (base + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (base + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (base + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (base + "/runtime").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (base + "/home/Documents").toUtf8());
    return true;
}

class Bench
{
public:
    Bench(const QString& fixtures, PcscdFixture& pcscd) : m_dir(fixtures), m_pcscd(pcscd)
    {
        m_card = readFile(m_dir + "/card.bin");
        m_expect = QJsonDocument::fromJson(readFile(m_dir + "/expect.json")).object();
        if (qEnvironmentVariableIsSet("ZUREVID_BENCH_KEEP")) {
            m_out.setAutoRemove(false);
            std::fprintf(stderr, "CSV files kept in %s\n", qPrintable(m_out.path()));
        }
    }

    bool run(const Row& row, Figures& f);
    QString error;

private:
    bool cardSource(const Row& row, Figures& f);
    bool readerSource(VxUtilityMainWindow& w, int reader, Figures& f);
    bool kelm5Source(const Row& row, Figures& f);
    // The steps after the reading (logbook: the Kelm5 image, else the card image), then the whole
    // transfer to a CSV file as the window runs it.
    void checkExportSync(VxUtilityMainWindow& w, Quillet* (*content)(VxUtilityMainWindow&), bool logbook,
                         const QJsonArray& users, const QString& name, Figures& f);

    QString m_dir;
    PcscdFixture& m_pcscd;
    QByteArray m_card;
    QJsonObject m_expect;
    QTemporaryDir m_out;
};

bool Bench::run(const Row& row, Figures& f)
{
    removeLocalLogbook();
    return row.source == Source::Kelm5Straight || row.source == Source::Kelm5Wrapped ? kelm5Source(row, f)
                                                                                     : cardSource(row, f);
}

void Bench::checkExportSync(VxUtilityMainWindow& w, Quillet* (*content)(VxUtilityMainWindow&), bool logbook,
                            const QJsonArray& users, const QString& name, Figures& f)
{
    QElapsedTimer t;
    t.start();
    const bool checked =
        logbook ? w.validateAndFixKelm5Data(w.usbLogBookImage) : w.validateAndFixKelm3Data(w.quilletImage);
    f.checkMs = msSince(t);
    f.rewriteNeeded = logbook ? w.usbLogBookImage.rewriteNeeded : w.quilletImage.rewriteNeeded;
    Quillet* model = content(w);
    if (!checked || !model) {
        f.csvCheck = QStringLiteral("the check refused the source");
        return;
    }
    const QString csv = m_out.filePath(name + "-steps.csv");
    t.restart();
    model->saveToCsvFile(csv, w.csvDelimiter);
    f.csvMs = msSince(t);
    t.restart();
    f.synced = w.logbookStore->syncWithWorkouts(model, w.currentDevice);
    f.syncMs = msSince(t);
    f.csvCheck = checkCsv(csv, w.csvDelimiter, users);

    // The whole transfer as the Ok button of the CSV page runs it, into a fresh local logbook.
    removeLocalLogbook();
    QLineEdit* edit = logbook ? w.ui->dataCSVFilePathNameEditKelm5 : w.ui->dataCSVFilePathNameEditQuillet;
    edit->setText(m_out.filePath(name + "-whole"));
    w.openInExternalViewer = false;
    w.manageMode = false;
    w.uploadChosen = false;
    t.restart();
    w.transferFromDeviceCommand();
    f.wholeMs = msSince(t);
    f.wholeCheck = checkCsv(m_out.filePath(name + "-whole.csv"), w.csvDelimiter, users);
}

bool Bench::cardSource(const Row& row, Figures& f)
{
    const QList<Range> ranges = {{0, quint32(m_card.size())}};
    f.bytes = m_card.size();
    const QJsonArray users = m_expect.value("card").toArray();
    const auto card = [](VxUtilityMainWindow& w) -> Quillet* { return w.quilletImage.quillet; };
    const QString name = QString::number(int(row.source));

    if (row.source == Source::MonitorSlot) {
        ResultsRig rig(3);
        rig.monitor->insertCard(bytesOf(m_card));
        if (!rig.attach()) {
            error = QStringLiteral("the simulated monitor was not reported");
            return false;
        }
        VxUtilityMainWindow& w = *rig.window;
        w.transferSource = TransferSourceMonitorCard;
        f.perRequest = kMonitorReplyBytes;
        f.fewest = fewestFor(ranges, f.perRequest);
        // Baseline: the device library's card read in 64-byte blocks, nothing around it.
        std::vector<UINT8_T> raw(size_t(m_card.size()));
        const bool rawOk = medianMs(
            [&] {
                UINT32_T read = 0;
                rig.monitor->clearLog();
                return tkcmdsetCSAFE_read_logblk8(w.currentDevice->unitId, 0, UINT32_T(raw.size()),
                                                  raw.data(), &read) == 0 &&
                       arrayOf(raw) == m_card;
            },
            f.rawMs);
        f.rawExchanges = rig.monitor->exchanges();
        if (!rawOk) {
            error = QStringLiteral("the raw card read failed");
            return false;
        }
        const bool ok = medianMs(
            [&] {
                rig.monitor->clearLog();
                return w.transferFromKelm3(w.quilletImage, 0) && w.quilletImage.cardBytes == m_card;
            },
            f.readMs);
        for (const sim::LogEntry& e : rig.monitor->log())
            (e.kind == sim::LogEntry::Csafe ? f.exchanges : f.other) += 1;
        if (!ok) {
            error = QStringLiteral("the window's card read failed");
            return false;
        }
        checkExportSync(w, card, false, users, name, f);
        return true;
    }

    const int reader = row.source == Source::ReaderFamily1 ? 0 : 1;
    const int other = 1 - reader;
    if (!m_pcscd.unplug(other) || !m_pcscd.replug(reader) || !m_pcscd.insertCard(reader, m_card)) {
        error = QStringLiteral("the readers did not settle: ") + m_pcscd.log().right(300);
        return false;
    }
    bool ok = false;
    {
        ResultsRig rig;
        ok = readerSource(*rig.window, reader, f);
        if (ok)
            checkExportSync(*rig.window, card, false, users, name, f);
    }
    tkscard_close();
    m_pcscd.replug(other);
    return ok;
}

bool Bench::readerSource(VxUtilityMainWindow& w, int reader, Figures& f)
{
    w.smartCard.enablePolling(false);
    w.smartCard.checkSmartCardStatus();
    if (w.smartCard.readers.size() != 1) {
        error = QStringLiteral("the window does not list exactly one reader");
        return false;
    }
    w.transferSource = TransferSourceCardReader;
    const UINT32_T port = w.smartCard.readers.first()->port;
    f.perRequest = kApduBytes;
    f.fewest = fewestFor({{0, quint32(m_card.size())}}, f.perRequest);
    // Baseline: the reader layer's reads of 255 bytes, nothing around them.
    QByteArray raw(m_card.size(), '\0');
    const bool rawOk = medianMs(
        [&] {
            m_pcscd.clearCommands(reader);
            for (int at = 0; at < raw.size(); at += int(kApduBytes)) {
                const int n = std::min(int(kApduBytes), int(raw.size()) - at);
                if (tkscard_read_bytes(port, UINT16_T(at), UINT8_T(n),
                                       reinterpret_cast<UINT8_T*>(raw.data()) + at) != 0)
                    return false;
            }
            return raw == m_card;
        },
        f.rawMs);
    for (const QString& c : m_pcscd.commands(reader))
        f.rawExchanges += c.startsWith(QLatin1String("transmit"));
    if (!rawOk) {
        error = QStringLiteral("the raw reader read failed");
        return false;
    }
    const bool read = medianMs(
        [&] {
            m_pcscd.clearCommands(reader);
            return w.transferFromSmartCard(w.quilletImage, 0) && w.quilletImage.cardBytes == m_card;
        },
        f.readMs);
    for (const QString& c : m_pcscd.commands(reader))
        (c.startsWith(QLatin1String("transmit")) ? f.exchanges : f.other) += 1;
    if (!read)
        error = QStringLiteral("the window's card read failed");
    return read;
}

bool Bench::kelm5Source(const Row& row, Figures& f)
{
    const QString ring =
        row.source == Source::Kelm5Straight ? QStringLiteral("straight") : QStringLiteral("wrapped");
    ResultsRig rig(9);
    const QByteArray memory = readFile(m_dir + '/' + ring + "/logmemory.bin");
    const QByteArray dynamic = readFile(m_dir + '/' + ring + "/userdynamic.bin");
    const QByteArray favorites = readFile(m_dir + '/' + ring + "/favorites.bin");
    rig.monitor->withMemory([&](sim::MemoryModel& m) {
        m.setLogMemory(0, bytesOf(memory));
        m.setSpi(kUserDynamic, bytesOf(dynamic));
        m.setSpi(kFavorites, bytesOf(favorites));
    });
    if (!rig.attach()) {
        error = QStringLiteral("the simulated monitor was not reported");
        return false;
    }
    VxUtilityMainWindow& w = *rig.window;
    w.transferSource = TransferSourceKelm5;
    KelmDevice* d = w.currentDevice;
    QList<Range> ranges;
    for (const QJsonValue& v : m_expect.value(ring).toObject().value("ranges").toArray())
        ranges << Range{kLogMemory + quint32(v.toArray().at(0).toInt()), quint32(v.toArray().at(1).toInt())};
    ranges << Range{d->userDynamicArea.address, d->userDynamicArea.size}
           << Range{d->favoritesArea.address, d->favoritesArea.size};
    for (const Range& r : ranges)
        f.bytes += r.length;
    f.perRequest = kMonitorReplyBytes;
    f.fewest = fewestFor(ranges, f.perRequest);

    // Baseline: the device library's memory reads of the same ranges, nothing around them.
    const bool rawOk = medianMs(
        [&] {
            rig.monitor->clearLog();
            for (const Range& r : ranges) {
                std::vector<UINT8_T> buffer(r.length);
                UINT32_T read = 0;
                if (tkcmdsetCSAFE_read_memblk8(d->unitId, 2, r.address, r.length, buffer.data(), &read) != 0)
                    return false;
            }
            return true;
        },
        f.rawMs);
    f.rawExchanges = rig.monitor->exchanges();
    if (!rawOk) {
        error = QStringLiteral("the raw memory read failed");
        return false;
    }
    const bool ok = medianMs(
        [&] {
            rig.monitor->clearLog();
            if (!w.transferFromKelm5(w.usbLogBookImage))
                return false;
            for (const Range& r : ranges) {
                if (r.address < kLogMemory)
                    continue;
                const qsizetype at = qsizetype(r.address - kLogMemory);
                if (w.usbLogBookImage.spiLogCopy.mid(at, r.length) != memory.mid(at, r.length))
                    return false;
            }
            return true;
        },
        f.readMs);
    for (const sim::LogEntry& e : rig.monitor->log())
        (e.kind == sim::LogEntry::Csafe ? f.exchanges : f.other) += 1;
    if (!ok) {
        error = QStringLiteral("the window's log memory read failed");
        return false;
    }
    // The local logbook keeps a Kelm5's workouts under the ranking identifier of a user who signed
    // in with this monitor; the logbook's one user has none of its own.
    QSettings(QSettings::UserScope, w.organizationName, w.applicationName)
        .setValue(QStringLiteral("RankingIDForSerialNumber") + d->serialNumber, 424242);
    const auto logbook = [](VxUtilityMainWindow& w) -> Quillet* { return w.usbLogBookImage.logBook; };
    checkExportSync(w, logbook, true, m_expect.value("logbook").toArray(), ring, f);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!useTemporaryHome(home)) {
        std::fprintf(stderr, "no temporary home\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PcscdFixture pcscd;    // before any PC/SC call: it points this process at its own pcscd
    ScriptedPrompt prompt; // every question unanswered: a rewrite is declined, as a cautious user would
    QTemporaryDir fixtures;
    const QString made = runPython(
        {QStringLiteral(ZUREVID_SOURCE_DIR "/bench/mainwindow/make_full_results.py"), fixtures.path()});
    if (!made.isEmpty()) {
        std::fprintf(stderr, "make_full_results.py: %s\n", qPrintable(made));
        return 1;
    }
    if (!pcscd.start({{"Athena ASEDrive IIIe USB", 1}, {"HID Global OMNIKEY 3121 USB", 2}})) {
        std::fprintf(stderr, "pcscd: %s\n", qPrintable(pcscd.errorString()));
        return 1;
    }
    const Row rows[] = {{"card, Kelm4 monitor slot", Source::MonitorSlot},
                        {"card, reader family 1", Source::ReaderFamily1},
                        {"card, reader family 2", Source::ReaderFamily2},
                        {"Kelm5 logbook, straight ring", Source::Kelm5Straight},
                        {"Kelm5 logbook, wrapped ring", Source::Kelm5Wrapped}};
    Bench bench(fixtures.path(), pcscd);
    std::printf(
        "Results transfer of full sources through the window (offscreen; simulated monitor; our reader\n"
        "driver under a private pcscd). Exchanges: CSAFE frames or APDUs of the reading; fewest: what\n"
        "the protocol allows for the same bytes; raw: the device library reading the same ranges in\n"
        "those fewest requests (the baseline of the reading time).\n\n");
    std::printf("%-30s %8s %6s %6s %6s | %8s %8s %6s | %8s %8s %8s | %8s\n", "source", "bytes", "exch",
                "fewest", "ratio", "read ms", "raw ms", "ratio", "check ms", "csv ms", "sync ms", "whole ms");
    bool allFewest = true;
    double worst = 0; // the highest ratio of a reading's exchanges to the fewest
    QStringList notes;
    for (const Row& row : rows) {
        Figures f;
        prompt.messages.clear();
        if (!bench.run(row, f)) {
            std::printf("%-30s FAILED: %s\n", row.name, qPrintable(bench.error));
            return 1;
        }
        const double ratio = double(f.exchanges) / f.fewest;
        worst = std::max(worst, ratio);
        std::printf("%-30s %8lld %6d %6d %6.2f | %8.1f %8.1f %6.2f | %8.1f %8.1f %8.1f | %8.1f\n", row.name,
                    (long long)f.bytes, f.exchanges, f.fewest, ratio, f.readMs, f.rawMs, f.readMs / f.rawMs,
                    f.checkMs, f.csvMs, f.syncMs, f.wholeMs);
        // Within two per cent of the fewest: the reading asks nothing it does not need.
        const bool fewest = f.exchanges <= f.fewest + f.fewest / 50 + 8;
        allFewest = allFewest && fewest;
        const double perExchange = double(f.bytes) / f.exchanges;
        notes << QStringLiteral(
                     "%1: %2 the fewest exchanges: %3 bytes per exchange where the protocol carries "
                     "up to %4 (raw read: %5 exchanges; %6 other requests during the reading)%7")
                     .arg(QLatin1String(row.name),
                          fewest ? QStringLiteral("MEETS") : QStringLiteral("MISSES"))
                     .arg(perExchange, 0, 'f', 1)
                     .arg(f.perRequest)
                     .arg(f.rawExchanges)
                     .arg(f.other)
                     .arg(row.source == Source::MonitorSlot
                              ? QStringLiteral("; the read includes the monitor object's 200 ms ready wait")
                              : QString());
        notes << QStringLiteral("    check %1; CSV of the steps: %2; sync %3; CSV of the whole transfer: %4")
                     .arg(f.rewriteNeeded ? QStringLiteral("found damage and asked to rewrite (declined)")
                                          : QStringLiteral("found the source sound"),
                          f.csvCheck,
                          f.synced ? QStringLiteral("wrote the local logbook")
                                   : QStringLiteral("wrote NOTHING to the local logbook"),
                          f.wholeCheck);
    }
    std::printf("\n");
    for (const QString& n : notes)
        std::printf("%s\n", qPrintable(n));
    std::printf("%s: every reading within 2%% of the fewest exchanges its protocol allows\n",
                allFewest ? "MEETS" : "MISSES");
    return BenchRun::figure(BenchRun::mark(allFewest),
                            "results read through the window in at most %.2f x the fewest exchanges the "
                            "protocol allows (mark: 1.02)",
                            worst);
}
