// Writing the firmware of all seventeen newest-monitor families onto a flash drive through the window
// (each archive checked in memory, copied, expanded, and the drive checked afterwards) beside 7zz
// expanding the same archives into a folder, which is the baseline, measured in the same run. The
// archives are built by the tests' fixture script (make_drive_firmware.py) with 7zz. The short mode
// writes two families once.

#include "benchrun.h"
#include "kelmupdate.h"
#include "scriptedprompt.h"
#include "volumesource.h"
#include "vxutilitymainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>

namespace {

class OneDrive : public VolumeSource
{
public:
    explicit OneDrive(const QString& root)
    {
        MountedVolume v;
        v.rootPath = root;
        v.device = "/dev/sdz1";
        v.fileSystemType = "vfat";
        volumes << v;
        VolumeSource::install(this);
    }
    ~OneDrive() override { VolumeSource::install(nullptr); }
    QList<MountedVolume> mountedVolumes() override { return volumes; }
    QList<MountedVolume> volumes;
};

const char* const families[] = {"kelm5",      "kelm5ski",  "kelm5v2", "kelm5v2ski", "kelm5v2bk", "kelm5v3",
                                "kelm5v3ski", "kelm5v3bk", "kelm5v4", "kelm5v4ski", "kelm5v4bk", "kelm5v5",
                                "kelm5v5ski", "kelm5v5bk", "kelm5v6", "kelm5v6ski", "kelm5v6bk"};

bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A home of its own, so that the window's settings and catalogue do not touch the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedPrompt prompt; // a box the run meets is counted, never left waiting for a person
    {
        QSettings s(QSettings::UserScope, "Velmarix", "Zurevid");
        s.setValue("Firmware API Base URL", "https://127.0.0.1:1/api/");
    }

    QTemporaryDir fixtures;
    QStringList specs;
    QStringList archives;
    const int familyCount = BenchRun::pick(int(std::size(families)), 2);
    for (const char* family : families) {
        if (archives.size() == familyCount)
            break;
        specs << QStringLiteral("%1:210:0").arg(QLatin1String(family));
        archives << QStringLiteral("%1_210.000.7z").arg(QLatin1String(family));
    }
    if (!run("/usr/bin/python3",
             QStringList{
                 QStringLiteral(ZUREVID_SOURCE_DIR "/tests/mainwindow/firmware/make_drive_firmware.py"),
                 fixtures.path()} +
                 specs)) {
        std::fprintf(stderr, "the fixture script failed (python3-crcmod and 7zz are needed)\n");
        return 1;
    }

    VxUtilityMainWindow window(nullptr, QStringLiteral("https://127.0.0.1:1/files/"));
    for (const QString& name : archives)
        QFile::copy(fixtures.path() + "/" + name, window.kelmUpdate->firmwareFolder + "/" + name);
    // A drive as a monitor leaves it: an empty logbook of the default files, so that the window's
    // check of the drive's logbook on arrival finds nothing to ask about.
    QTemporaryDir drive;
    QDir().mkpath(drive.path() + "/Velmarix/LogBook");
    const QDir defaults(QStringLiteral(ZUREVID_DEFAULT_LOGBOOK_DIR));
    for (const QString& name : defaults.entryList(QDir::Files))
        QFile::copy(defaults.filePath(name), drive.path() + "/Velmarix/LogBook/" + name);
    OneDrive source(drive.path());
    window.kelmGroup.updateRemovableDriveList();
    if (window.flashDriveRoot().isEmpty()) {
        std::fprintf(stderr, "the drive was not found\n");
        return 1;
    }

    const int rounds = BenchRun::pick(5, 1);
    qint64 writeNs = std::numeric_limits<qint64>::max();
    qint64 sevenZipNs = std::numeric_limits<qint64>::max();
    for (int round = 0; round < rounds; ++round) {
        window.usbFirmwareFiles = archives;
        QElapsedTimer timer;
        timer.start();
        window.updateFlashDrive();
        writeNs = std::min(writeNs, timer.nsecsElapsed());
        if (QDir(drive.path() + "/Velmarix/Firmware").entryList(QDir::Files).size() < familyCount * 4) {
            std::fprintf(stderr, "the drive write did not complete\n");
            return 1;
        }

        QTemporaryDir out;
        timer.restart();
        for (const QString& name : archives) {
            if (!run("7zz", {"x", "-y", "-bd", "-bso0", "-o" + out.path(), fixtures.path() + "/" + name})) {
                std::fprintf(stderr, "7zz failed\n");
                return 1;
            }
        }
        sevenZipNs = std::min(sevenZipNs, timer.nsecsElapsed());
    }

    if (!prompt.messages.isEmpty()) {
        std::fprintf(stderr, "the window asked: %s\n", qPrintable(prompt.messageTexts().join(" | ")));
        return 1;
    }

    const double writeMs = writeNs / 1e6;
    const double sevenZipMs = sevenZipNs / 1e6;
    std::printf("%d families onto a drive folder through the window: %.1f ms (best of %d)\n", familyCount,
                writeMs, rounds);
    std::printf("7zz x of the same %d archives (baseline):           %.1f ms (best of %d)\n", familyCount,
                sevenZipMs, rounds);
    std::printf(
        "(the window also copies each archive, checks every CRC in memory before writing and reads the\n"
        " drive back for the package check; 7zz pays a process start per archive)\n");
    return BenchRun::figure(BenchRun::Mark::None,
                            "%d firmware families onto a drive %.2f x 7zz expanding them", familyCount,
                            writeMs / sevenZipMs);
}
