// The firmware file readers over any bytes: the first byte picks the reader (even: S-record,
// odd: 7z archive, with the monitor type from its upper bits), the rest is the file.
#include "kelmfirmware.h"
#include "kelmunzip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

void readSRecords(unsigned char deviceType, const QByteArray& bytes)
{
    KelmFirmware reader;
    reader.setDeviceType(deviceType);
    reader.setName(QStringLiteral("/nonexistent/fuzz.s19"));
    reader.setMemoryData(bytes);
    if (!reader.isValidSRecordFile())
        return;
    unsigned int base = 0;
    (void)reader.getBaseAddress(&base);
    // Both loads: into the device's image, and of everything the file holds.
    (void)reader.loadImage(nullptr, base, reader.imageSize(), reader.headerOffset(),
                           reader.countFromAddress(), true);
    (void)reader.loadImage(nullptr, base, reader.imageSize(), reader.loaderHeaderOffset(),
                           reader.countFromAddress(), false);
}

void readArchive(const QByteArray& bytes, bool toFiles)
{
    static QTemporaryDir dir;
    const QString folder = dir.path() + (toFiles ? QStringLiteral("/files") : QStringLiteral("/memory"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/fuzz.7z");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return;
    f.close();
    KelmUnzip reader(path);
    // Small limits keep a run fast; the limits themselves are part of what is tried.
    reader.setSizeLimits(1 << 20, 4 << 20);
    (void)reader.unzip(toFiles);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_firmware_files";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    if (data[0] & 1)
        readArchive(bytes, data[0] & 2);
    else
        readSRecords(static_cast<unsigned char>(data[0] >> 1), bytes);
    return 0;
}
