#pragma once

// What the firmware window tests share: the real window with its firmware services on the HTTPS
// stand-in, flash drives that are temporary folders handed to the drive scan, and the Python
// fixture script that builds catalogue archives with 7zz.

#include "firmwareaccounts.h"
#include "kelmupdate.h"
#include "netstub.h"
#include "testpaths.h"
#include "volumesource.h"
#include "vxutilitymainwindow.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <memory>

namespace FirmwareWindow {

// Points the firmware web API and the download site at the stand-in.
inline void useStub(const NetStub& stub)
{
    QSslConfiguration::setDefaultConfiguration(stub.sslConfiguration());
    QSettings s(QSettings::UserScope, "Velmarix", "Zurevid");
    s.setValue(FirmwareAccounts::ApiBaseUrlKey, stub.url("/api/").toString());
    s.setValue(FirmwareAccounts::DownloadBaseUrlKey, stub.url("/files/").toString());
}

inline std::unique_ptr<VxUtilityMainWindow> makeWindow(const NetStub& stub)
{
    auto w = std::make_unique<VxUtilityMainWindow>(nullptr, stub.url("/files/").toString());
    w->readSettings();
    return w;
}

// Flash drives for the drive scan: each a temporary folder mounted as a FAT volume.
class Drives : public VolumeSource
{
public:
    Drives() { VolumeSource::install(this); }
    ~Drives() override { VolumeSource::install(nullptr); }

    // A new drive carrying the maker's logbook folder; its root ends with "/".
    QString add()
    {
        auto dir = std::make_unique<QTemporaryDir>();
        const QString root = dir->path() + "/";
        // A drive as a monitor leaves it: an empty logbook of the nine default files, so that the
        // window's check of the drive's logbook on arrival finds nothing to report.
        QDir().mkpath(root + "Velmarix/LogBook");
        const QDir defaults(ZurevidTest::binaryPath("/Resources/Kelm5 Default LogBook Files"));
        for (const QString& name : defaults.entryList(QDir::Files))
            QFile::copy(defaults.filePath(name), root + "Velmarix/LogBook/" + name);
        MountedVolume v;
        v.rootPath = dir->path();
        v.device = "/dev/sdz1";
        v.fileSystemType = "vfat";
        volumes << v;
        dirs.push_back(std::move(dir));
        return root;
    }
    QList<MountedVolume> mountedVolumes() override { return volumes; }

    QList<MountedVolume> volumes;
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
};

inline QString python()
{
    return QStringLiteral("/usr/bin/python3");
}

// Builds catalogue archives (make_drive_firmware.py specs) into folder; the manifest, or an empty
// array when the script failed.
inline QJsonArray makeArchives(const QString& folder, const QStringList& specs)
{
    QProcess p;
    p.start(python(), QStringList{ZurevidTest::dataPath("/make_drive_firmware.py"), folder} + specs);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Empties the catalogue folder of the window's update object.
inline void clearCatalogue(VxUtilityMainWindow& w)
{
    QDir dir(w.kelmUpdate->firmwareFolder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
}

} // namespace FirmwareWindow
