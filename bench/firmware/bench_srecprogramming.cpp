// Time and HID exchanges per KiB of programming and verifying a 1 MiB application with
// KelmUpdate::programFile (write, read-back, comparison, CRC-16) on the simulated monitor in its
// loader, beside the monitor object's bare writeFlash and readFlash of the same words (the
// baseline, measured in the same run) and beside the fewest exchanges the report size allows. The
// short mode programs once in place of three times.

#include "benchrun.h"
#include "devicesfixture.h"
#include "kelmfirmware.h"
#include "kelmupdate.h"
#include "scriptedprompt.h"
#include "srecordengine.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// Builds one S-record line. The count covers the payload plus the checksum byte. The checksum is
// the ones' complement of the low byte of the count plus every payload byte. For example, the S0
// payload below is 4 address bytes and "fw", 6 bytes in all, so the count field reads 07.
QByteArray line(int type, const QByteArray& payload)
{
    const int count = int(payload.size()) + 1;
    unsigned sum = unsigned(count);
    for (char c : payload)
        sum += static_cast<unsigned char>(c);
    QByteArray out = "S" + QByteArray::number(type) + QByteArray::number(count, 16).rightJustified(2, '0');
    out += payload.toHex();
    out += QByteArray::number(~sum & 0xFF, 16).rightJustified(2, '0');
    return out.toUpper() + '\n';
}

// Big-endian split, most significant byte first: 0x04010000 gives the bytes 04 01 00 00.
QByteArray be32(quint32 v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

// A 1 MiB application image with a header and its CRC-16, as S3 records of 32 bytes.
QByteArray applicationRecords(quint32 at, int size, const QByteArray& part)
{
    QByteArray b(size, 0);
    // The filler varies with both the offset and the 512-byte block, so a misplaced block changes
    // the read-back and fails the comparison.
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + (i >> 9)) & 0xFF);
    // The first 128 bytes are zeroed to hold the header fields written next. The CRC below starts
    // after them, so it does not depend on the header.
    b.replace(0, 128, QByteArray(128, '\0'));
    const auto put = [&](int pos, quint32 v, int width) {
        for (int i = 0; i < width; ++i)
            b[pos + i] = char(v >> (8 * (width - 1 - i)));
    };
    put(0x02, 1, 2);
    // The part string is copied with its terminating NUL, replacing exactly that many bytes so the
    // image keeps its size.
    b.replace(0x26, part.size() + 1, part + '\0');
    put(0x3A, at + 128, 4);
    put(0x3E, at + quint32(size), 4);
    // The CRC-16 is taken last, over the patterned data from offset 128 to the end of the image.
    put(0x66, SRecordEngine::crc16(reinterpret_cast<const uchar*>(b.constData()) + 128, unsigned(size - 128)),
        2);
    QByteArray out = line(0, be32(at) + "fw");
    // At 32 bytes per record, 1 MiB makes 32768 S3 records, each address 32 above the previous
    // one.
    for (int i = 0; i < size; i += 32)
        out += line(3, be32(at + quint32(i)) + b.mid(i, 32));
    return out + line(7, be32(at));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedPrompt prompt;
    MonitorsOnBus on;
    auto sim = MonitorsOnBus::monitor(3);
    // Without a card and in its loader, the simulated monitor takes flash writes directly.
    sim->setCardPresent(false);
    sim->setMode(sim::Monitor::Mode::Loader);
    KelmDevice* monitor = on.attach(sim);
    if (!monitor) {
        std::fprintf(stderr, "the simulated monitor was not reported\n");
        return 1;
    }

    constexpr quint32 At = 0x04010000;
    constexpr int Size = 1024 * 1024;
    KelmFirmware file(QStringLiteral("kelm4_app.s19"), 3);
    file.setMemoryData(applicationRecords(At, Size, "5300-000121-004.000"));
    Kelm_FILE_VERSION record;
    record.name = QStringLiteral("kelm4_bench.7z");
    record.app_file = &file;
    KelmUpdate update(nullptr, nullptr, KelmUpdateForm{});
    // Binds the update to the bus group, the monitor and the firmware record. The version check on
    // the next line loads the image that imageLoaded reports.
    update.updateFirmware(&on.group, monitor, &record, true);
    update.CheckFWVersionUpgrade(&file, 0, 0, true);
    if (!file.imageLoaded()) {
        std::fprintf(stderr, "the application did not load (%d)\n", int(update.errorCode));
        return 1;
    }

    const unsigned int words = SRecordEngine::imageWords(file.lowestAddress(), file.highestAddress());
    // The loaded image may start below lowestAddress, so the slice skips that offset. It then
    // takes two bytes per word.
    QByteArray data =
        file.image().mid(qsizetype(file.lowestAddress() - file.baseAddress()), qsizetype(words) * 2);
    // Both the bare pass and programFile start from sectors erased by this, using the sector list
    // the update holds.
    const auto erase = [&] {
        return monitor->eraseFlashSectors(static_cast<UpdateWidget*>(nullptr),
                                          const_cast<unsigned int*>(update.eraseSectors),
                                          update.eraseSectorCount);
    };

    const int runs = BenchRun::pick(3, 1);
    double rawMs = 0, engineMs = 0;
    long rawExchanges = 0, engineExchanges = 0;
    for (int run = 0; run < runs; ++run) {
        QString label = QStringLiteral("Bench");
        if (!erase())
            return 1;
        // Clearing the log before each pass means log().size() counts only that pass's exchanges.
        sim->clearLog();
        QElapsedTimer timer;
        timer.start();
        // The buffer starts as 0xFF, so a word readFlash fails to fill cannot match the data by
        // chance.
        QByteArray back(data.size(), char(0xFF));
        if (!monitor->writeFlash(static_cast<UpdateWidget*>(nullptr), reinterpret_cast<ushort*>(data.data()),
                                 At, words, label) ||
            !monitor->readFlash(static_cast<UpdateWidget*>(nullptr), reinterpret_cast<ushort*>(back.data()),
                                At, words, label) ||
            back != data) {
            std::fprintf(stderr, "bare write and read failed\n");
            return 1;
        }
        rawMs += timer.nsecsElapsed() / 1e6;
        // Exchanges are summed over all runs and divided by runs only at the end.
        rawExchanges += long(sim->log().size());

        if (!erase())
            return 1;
        sim->clearLog();
        timer.restart();
        if (!update.programFile(monitor->unitId, &file, label)) {
            std::fprintf(stderr, "programFile failed\n");
            return 1;
        }
        engineMs += timer.nsecsElapsed() / 1e6;
        engineExchanges += long(sim->log().size());
    }
    const double kib = Size / 1024.0;
    rawMs /= runs;
    engineMs /= runs;
    const double rawPerKib = double(rawExchanges) / runs / kib;
    const double enginePerKib = double(engineExchanges) / runs / kib;
    // Fewest exchanges: every report carries an opcode, a 4-byte address and a 2-byte count on
    // the way out, and a status byte on the way back; the rest is data.
    const int report = monitor->maxReportSize;
    // Worked case: with a 64-byte report this gives 1024/57 + 1024/63, about 17.96 + 16.25 = 34.22
    // exchanges per KiB.
    const double minimumPerKib = 1024.0 / (report - 7) + 1024.0 / (report - 1);

    std::printf("report size %d bytes\n", report);
    std::printf("bare write + read:   %.3f ms/KiB, %.2f exchanges/KiB (baseline)\n", rawMs / kib, rawPerKib);
    std::printf("programFile:         %.3f ms/KiB, %.2f exchanges/KiB\n", engineMs / kib, enginePerKib);
    std::printf("fewest exchanges the report size allows: %.2f /KiB\n", minimumPerKib);
    std::printf("time ratio to baseline: %.2f\n", engineMs / rawMs);
    // The mark allows programFile up to 10% more exchanges than that least count.
    const bool meets = enginePerKib <= 1.1 * minimumPerKib;
    std::printf("exchange ratio to the fewest possible: %.2f%s\n", enginePerKib / minimumPerKib,
                meets ? "" : "  (misses: more than 10 % above the fewest)");
    return BenchRun::figure(BenchRun::mark(meets),
                            "1 MiB programmed and verified in %.2f x the fewest exchanges the report allows "
                            "(mark: 1.10), %.2f x the time of a bare write and read",
                            enginePerKib / minimumPerKib, engineMs / rawMs);
}
