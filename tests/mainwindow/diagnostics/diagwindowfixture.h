#pragma once

// The real main window, offscreen, with the scripted prompt and a simulated monitor on the
// in-process bus as its current monitor. Waits are shortened through the durations seam; the
// monitor restarts in a few milliseconds.

#include "apppaths.h"
#include "durations.h"
#include "kelmdevice.h"
#include "scriptedprompt.h"
#include "simbus.h"
#include "startup.h"
#include "testkey.h"
#include "tkcipher.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

class DiagWindow
{
public:
    explicit DiagWindow(const QString& commandLine = QStringLiteral("-diag"))
    {
        Durations::setScale(0.05);
        bus.install();
        tkcipher_set_authenkey(sim::kTestKey);
        window = std::make_unique<VxUtilityMainWindow>(nullptr, QStringLiteral("https://127.0.0.1:1/files/"));
        window->readSettings();
        window->handleCommandLineParams(commandLine);
        // The program log, as the entry point opens it: the diagnostics file is a copy of it.
        QSettings settings(QSettings::UserScope, QStringLiteral("Velmarix"), QStringLiteral("Zurevid"));
        QDir().mkpath(Startup::logFolder(settings));
        window->openLog();
        window->loadLibraries();
    }
    ~DiagWindow()
    {
        window->unloadLibraries();
        window->closeLog();
        window.reset();
        sim::Bus::uninstall();
        tkcipher_set_authenkey(nullptr);
        Durations::reset();
    }

    // Plugs a monitor in (in its loader when asked) and makes it the window's current monitor.
    std::shared_ptr<sim::Monitor> attach(uint8_t code, bool loader = false,
                                         const std::function<void(sim::Config&)>& adjust = {})
    {
        auto config = sim::Config::forDeviceType(code, sim::kTestKey, "430012345");
        config.outputSizes = {20, 62, 120, 500};
        config.inputSizes = {20, 62, 120, 500};
        if (adjust)
            adjust(config);
        monitor = std::make_shared<sim::Monitor>(config);
        monitor->setLoaderMode(loader);
        QSignalSpy discovered(&window->kelmGroup, &KelmGroup::kelmDiscovered);
        path = bus.plug(monitor);
        if (discovered.isEmpty() && !discovered.wait(10000))
            return nullptr;
        window->currentDevice = discovered.takeFirst().at(1).value<KelmDevice*>();
        window->monitorPresent = true;
        monitor->clearLog();
        return monitor;
    }

    // Waits until no monitor operation runs and no loader wait is pending; false after a time-out.
    bool settle(int ms = 60000)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            QTest::qWait(20);
            if (!window->operationInProgress && !window->diagnosticsInProcess)
                return true;
        }
        return false;
    }

    static QString diagData() { return QDir::cleanPath(AppPaths::dataFolder(QStringLiteral("DiagData"))); }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray bytes(const std::vector<uint8_t>& v)
    {
        return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
    }

    ScriptedPrompt prompt;
    sim::Bus bus;
    std::unique_ptr<VxUtilityMainWindow> window;
    std::shared_ptr<sim::Monitor> monitor;
    std::string path;
};
