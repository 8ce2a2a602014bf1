#pragma once

// Firmware of the newest monitors (Kelm5) for the simulated monitors, made outside the program:
// a bundle and its images built by make_bundles.py from the published byte layouts alone, and
// packed by 7zz as the maker's site ships them. Also what the window does with a monitor's bundles
// when it reports, for tests that drive the update object without the window.

#include "../sevenzip.h"
#include "kelm5engine.h"
#include "kelmdevice.h"
#include "simkelm5selfprogram.h"
#include "simmonitor.h"
#include "testpaths.h"
#include "updatewidget.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace simfw {

// One firmware version (version digits 032) of a Kelm5 family as make_bundles.py wrote it.
struct Kelm5Firmware
{
    QJsonObject manifest;            // firmware.json: name, bundle, images, mask, spiBundle, ...
    QMap<QString, QByteArray> files; // the bundle and its images, by file name
    QByteArray updateStructure;      // what the run leaves over an erased update-information area
    int build = 0;

    bool isValid() const { return !files.isEmpty(); }
    QString name() const { return manifest.value("name").toString(); }
    QByteArray bundle() const { return files.value(manifest.value("bundle").toString()); }
    // The archive name the firmware site gives this version.
    QString archiveName() const
    {
        return QStringLiteral("%1_032.%2.7z").arg(name()).arg(build, 3, 10, QLatin1Char('0'));
    }
    QJsonArray images() const { return manifest.value("images").toArray(); }
};

// Builds firmware build `build` for the monitor of device type code `code` into folder (extra:
// "sfe", "fontspi=OFFSET"); invalid when the script failed.
inline Kelm5Firmware kelm5Firmware(const QString& folder, int code, int build, const QStringList& extra = {})
{
    Kelm5Firmware fw;
    fw.build = build;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            QStringList{ZurevidTest::sourcePath("/tests/firmware/engine/make_bundles.py"), "--firmware",
                        folder, QString::number(code), QString::number(build)} +
                extra);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << "make_bundles.py" << p.readAllStandardError();
        return fw;
    }
    const auto read = [&folder](const QString& name) {
        QFile f(folder + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    fw.manifest = QJsonDocument::fromJson(read("firmware.json")).object();
    fw.updateStructure = read(fw.manifest.value("updateStructure").toString());
    QStringList names{fw.manifest.value("bundle").toString()};
    for (const QJsonValue& image : fw.images())
        names << image.toObject().value("file").toString();
    for (const QString& name : names) {
        const QByteArray bytes = read(name);
        if (bytes.isEmpty()) {
            fw.files.clear();
            return fw;
        }
        fw.files.insert(name, bytes);
    }
    return fw;
}

// Packs the bundle and images with 7zz into archivePath.
inline bool kelm5Archive(const QString& archivePath, const Kelm5Firmware& fw)
{
    const QByteArray archive = SevenZip::pack(fw.files);
    QFile out(archivePath);
    return !archive.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(archive) == archive.size();
}

// A monitor that runs `bundle`: its internal bundle and the SPI copy both hold it.
inline void installKelm5Bundle(sim::Monitor& monitor, uint8_t code, const QByteArray& bundle)
{
    const sim::Kelm5Map map = sim::kelm5MapOf(code);
    const std::vector<uint8_t> bytes(bundle.begin(), bundle.end());
    monitor.withMemory([&](sim::MemoryModel& m) {
        m.setFlash(map.bundleAddress, bytes);
        m.setSpi(map.spiBundleAddress, bytes);
    });
}

// A bundle record whose image records are released with it.
inline std::shared_ptr<Kelm5_BUNDLE_INFO> ownedBundle()
{
    return std::shared_ptr<Kelm5_BUNDLE_INFO>(new Kelm5_BUNDLE_INFO(), [](Kelm5_BUNDLE_INFO* b) {
        Kelm5Engine::releaseImages(b);
        delete b;
    });
}

// What the window does when a monitor reports: reads its internal bundle and the SPI copy, and
// marks the bundle current when both carry one version and no image waits.
inline void readKelm5Bundles(KelmDevice* device)
{
    const quint32 size = device->bundleInfoSize;
    QByteArray internal(qsizetype(size), char(0xFF));
    QByteArray copy(qsizetype(size), char(0xFF));
    QString message = "Reading bundle...";
    device->operationInProgress = true;
    const auto words = [](QByteArray& b) { return reinterpret_cast<ushort*>(b.data()); };
    const bool read = device->KelmDevice::readFlash(static_cast<UpdateWidget*>(nullptr), words(internal),
                                                    device->bundleAddress, size / 2, message) &&
                      device->readFlash(static_cast<UpdateWidget*>(nullptr), words(copy),
                                        device->spiBundleInfoArea.address, size / 2, message);
    device->operationInProgress = false;
    auto own = ownedBundle();
    auto spiCopy = ownedBundle();
    if (!read || !Kelm5Engine::getFirmwareImageInfo(internal, own.get(), false) ||
        !Kelm5Engine::getFirmwareImageInfo(copy, spiCopy.get(), false))
        return;
    own->bundleCurrent = !spiCopy->isEmpty && spiCopy->version == own->version && device->updateType == 0;
    device->bundleInfo = own;
}

} // namespace simfw
