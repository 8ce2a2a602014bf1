#pragma once

// Firmware files of the older monitors (Kelm3, Kelm4) for the simulated monitors, made outside the
// program: images with the monitors' 128-byte header (CRC-16/ARC computed here), written as
// S-records by srec_cat or objcopy, and 7z archives of them made by 7zz (sevenzip.h), as the maker's site
// ships them.

#include "../sevenzip.h"
#include "simmonitor.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace simfw {

// CRC-16/ARC (reflected polynomial 0xA001, initial value 0), the checksum of the images' headers.
inline quint16 crc16Arc(const uchar* data, int length)
{
    quint16 crc = 0;
    for (int i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

inline void putField(QByteArray& b, int at, quint32 v, int width, bool littleEndian)
{
    for (int i = 0; i < width; ++i)
        b[at + i] = char(v >> (littleEndian ? 8 * i : 8 * (width - 1 - i)));
}

// One image: a pattern with a header at headerAt (header CRC, version 1, part-number text, CRC
// range over everything after the header, its CRC-16 and the build number), in the monitor's byte
// order.
inline QByteArray image(quint32 lowest, int size, const QByteArray& part, quint16 build, int headerAt,
                        bool littleEndian, int seed)
{
    QByteArray b(size, 0);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + seed * 13 + (i >> 9)) & 0xFF);
    b.replace(headerAt, 128, QByteArray(128, '\0'));
    putField(b, headerAt + 0x02, 1, 2, littleEndian);
    b.replace(headerAt + 0x26, part.size() + 1, part + '\0');
    const quint32 crcStart = lowest + quint32(headerAt) + 128;
    const quint32 crcEnd = lowest + quint32(size);
    putField(b, headerAt + 0x3A, crcStart, 4, littleEndian);
    putField(b, headerAt + 0x3E, crcEnd, 4, littleEndian);
    const auto* bytes = reinterpret_cast<const uchar*>(b.constData());
    putField(b, headerAt + 0x66, crc16Arc(bytes + headerAt + 128, int(crcEnd - crcStart)), 2, littleEndian);
    putField(b, headerAt + 0x6E, build, 2, littleEndian);
    putField(b, headerAt, crc16Arc(bytes + headerAt + 2, 126), 2, littleEndian);
    return b;
}

inline QByteArray srecLine(int type, const QByteArray& payload)
{
    const int count = int(payload.size()) + 1;
    unsigned sum = unsigned(count);
    for (char c : payload)
        sum += static_cast<unsigned char>(c);
    QByteArray out = "S" + QByteArray::number(type) + QByteArray::number(count, 16).rightJustified(2, '0');
    out += payload.toHex();
    out += QByteArray::number(~sum & 0xFF, 16).rightJustified(2, '0');
    return out.toUpper();
}

struct Image
{
    quint32 base = 0;
    quint32 lowest = 0;
    QByteArray bytes;
};

// The five files of one older monitor's firmware version.
struct OlderFirmware
{
    Image loader, loaderApp, app, screen, font;
};

// The simulated monitor of a device type code; the revised hardware (codes 2, 4 to 6) accepts only
// firmware numbered 300 and up, so its application and loader carry such numbers.
inline sim::Config olderConfig(uint8_t code, const uint32_t key[4], const std::string& serial = "430012345")
{
    sim::Config c = sim::Config::forDeviceType(code, key, serial);
    if (code == 2 || (code >= 4 && code <= 6)) {
        c.fwVersion.replace(12, 3, "362");
        c.loaderVersion.replace(12, 3, "304");
    }
    return c;
}

// Firmware for the monitor of config: the application (and its screen and font) numbered
// build appMinor of the monitor's major (the oldest monitor, without build numbers, one major up),
// the loader as the monitor has it unless newerLoader.
inline OlderFirmware olderFirmware(const sim::Config& c, uint8_t code, bool newerLoader, int appMinor)
{
    const bool le = code == 2 || (code >= 4 && code <= 6);
    const quint32 flash = le ? 0x10000000 : 0x04000000;
    const QByteArray appPart = QByteArray::fromStdString(c.fwVersion.substr(0, 12));
    const QByteArray loaderPart = QByteArray::fromStdString(c.loaderVersion.substr(0, 12));
    const QByteArray updaterPart = QByteArray::fromStdString(c.loaderUpdateVersion.substr(0, 12));
    const int major = std::stoi(c.fwVersion.substr(12, 3));
    const int fileMajor = (code <= 1 && appMinor > 15) ? major + 1 : major;
    const QByteArray appText = appPart + QByteArray::number(fileMajor).rightJustified(3, '0') + ".000";
    const QByteArray loaderMajor = QByteArray::fromStdString(c.loaderVersion.substr(12, 3));
    const QByteArray loaderText =
        loaderPart +
        (code <= 1 && newerLoader ? QByteArray::number(loaderMajor.toInt() + 1).rightJustified(3, '0')
                                  : loaderMajor) +
        ".000";
    OlderFirmware fw;
    fw.loader = {flash, flash, image(flash, 0x3000, loaderText, newerLoader ? 5 : 2, 0x400, le, 1)};
    fw.loaderApp = {flash + 0x10000, flash + 0x10000,
                    image(flash + 0x10000, 0x2800, updaterPart + "004.000", 3, 0, le, 2)};
    fw.app = {flash + 0x10000, flash + 0x10000,
              image(flash + 0x10000, 0x9000, appText, quint16(appMinor), 0, le, 3)};
    fw.screen = {flash + 0x80000, flash + 0x80000,
                 image(flash + 0x80000, 0x4000, appText, quint16(appMinor), 0, le, 4)};
    fw.font = {flash + 0xC0000, flash + 0xC0000,
               image(flash + 0xC0000, 0x2000, appText, quint16(appMinor), 0, le, 5)};
    return fw;
}

inline bool run(const QString& program, const QStringList& args, const QString& folder = {})
{
    QProcess p;
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << program << args << p.readAllStandardError() << p.readAllStandardOutput();
        return false;
    }
    return true;
}

// The image as an S-record file made by tool (srec_cat, or binutils' objcopy), with the monitors'
// own first record (the base address) in place of the tool's header; empty on failure.
inline QByteArray sRecords(const Image& img, const QString& workFolder, const QString& tool = "srec_cat")
{
    const QString bin = QDir(workFolder).filePath("in.bin");
    const QString out = QDir(workFolder).filePath("out.srec");
    QFile::remove(out);
    {
        QFile f(bin);
        if (!f.open(QIODevice::WriteOnly) || f.write(img.bytes) != img.bytes.size())
            return {};
    }
    const QString at = "0x" + QString::number(img.lowest, 16);
    const QStringList args =
        tool == "objcopy"
            ? QStringList{"-I", "binary", "-O", "srec", "--srec-forceS3", "--change-addresses", at, bin, out}
            : QStringList{bin, "-binary",   "-offset",           at,         "-o",
                          out, "-motorola", "-address-length=4", "-header=x"};
    if (!run(tool, args))
        return {};
    QFile made(out);
    if (!made.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = made.readAll().split('\n');
    QByteArray base(4, 0);
    putField(base, 0, img.base, 4, false);
    const QByteArray first = srecLine(0, base + "fw");
    if (!lines.isEmpty() && lines.first().startsWith("S0"))
        lines.first() = first;
    else
        lines.prepend(first);
    return lines.join('\n');
}

// Packs files (name to bytes) with 7zz into archivePath.
inline bool make7z(const QString& archivePath, const QList<QPair<QString, QByteArray>>& files)
{
    QMap<QString, QByteArray> map;
    for (const auto& [name, bytes] : files)
        map.insert(name, bytes);
    const QByteArray archive = SevenZip::pack(map);
    QFile out(archivePath);
    return !archive.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(archive) == archive.size();
}

// The older monitor's archive of firmware fw under the firmware device name `device`.
inline bool olderArchive(const QString& archivePath, const QString& device, const OlderFirmware& fw,
                         const QString& workFolder)
{
    QList<QPair<QString, QByteArray>> files = {
        {device + "_loader.s19", sRecords(fw.loader, workFolder)},
        {device + "_loaderapp.s19", sRecords(fw.loaderApp, workFolder)},
        {device + "_app.s19", sRecords(fw.app, workFolder)},
        {device + "_font.s19", sRecords(fw.font, workFolder)},
        {device + "_screen.s19", sRecords(fw.screen, workFolder)},
    };
    for (const auto& file : files) {
        if (file.second.isEmpty())
            return false;
    }
    return make7z(archivePath, files);
}

} // namespace simfw
