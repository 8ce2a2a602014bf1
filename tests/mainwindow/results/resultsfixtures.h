#pragma once

// Helpers of the results window tests that use the Python fixture scripts and drives made of
// temporary folders. Header only.

#include "volumesource.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

// The mounted volumes the window's drive scan sees: exactly those the test lists.
class ListedVolumes : public VolumeSource
{
public:
    QList<MountedVolume> volumes;
    QList<MountedVolume> mountedVolumes() override { return volumes; }

    // Lists root as a vfat drive whose "Velmarix/Logbook" folder holds a copy of logbookFolder.
    void addLogbookDrive(const QString& root, const QString& logbookFolder)
    {
        const QString target = root + "/Velmarix/Logbook/";
        QDir().mkpath(target);
        for (const QString& name : QDir(logbookFolder).entryList(QDir::Files))
            QFile::copy(logbookFolder + "/" + name, target + name);
        MountedVolume volume;
        volume.rootPath = root;
        volume.fileSystemType = "vfat";
        volumes << volume;
    }
};

// Runs /usr/bin/python3 with arguments; empty when it succeeded, else what it printed.
inline QString pythonError(const QStringList& arguments)
{
    QProcess python;
    python.start("/usr/bin/python3", arguments);
    if (!python.waitForFinished(120000))
        return "python did not finish";
    const QString output = QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
    return python.exitCode() == 0 ? QString() : output;
}
