#pragma once

// The real main window offscreen with a simulated monitor on the in-process bus, for the results
// tests: the window is made, the device library loaded, and the monitor made current once the
// group reports it. Header only.

#include "kelmdevice.h"
#include "kelmgroup.h"
#include "simbus.h"
#include "testkey.h"
#include "tkcipher.h"
#include "vxutilitymainwindow.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

struct ResultsRig
{
    sim::Bus bus;
    std::shared_ptr<sim::Monitor> monitor;
    std::unique_ptr<VxUtilityMainWindow> window;

    // A window with no monitor, or with one of the given device type code plugged in first.
    explicit ResultsRig(int deviceType = -1, bool loader = false)
    {
        bus.install();
        tkcipher_set_authenkey(sim::kTestKey);
        window = std::make_unique<VxUtilityMainWindow>(nullptr, QStringLiteral("https://127.0.0.1:1/files/"));
        window->readSettings();
        if (deviceType < 0)
            return;
        monitor = std::make_shared<sim::Monitor>(
            sim::Config::forDeviceType(uint8_t(deviceType), sim::kTestKey, "430012345"));
        if (loader)
            monitor->setMode(sim::Monitor::Mode::Loader);
    }
    // Loads the library and waits for the monitor to be reported; makes it current.
    bool attach()
    {
        QSignalSpy discovered(&window->kelmGroup, &KelmGroup::kelmDiscovered);
        if (monitor)
            bus.plug(monitor);
        window->loadLibraries();
        if (!monitor)
            return true;
        if (!QTest::qWaitFor([&] { return !discovered.isEmpty(); }, 10000))
            return false;
        window->currentDevice = discovered.first().at(1).value<KelmDevice*>();
        return window->currentDevice != nullptr;
    }
    ~ResultsRig()
    {
        window->unloadLibraries();
        window.reset();
        sim::Bus::uninstall();
        tkcipher_set_authenkey(nullptr);
    }
};

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline std::vector<uint8_t> bytesOf(const QByteArray& a)
{
    return std::vector<uint8_t>(a.begin(), a.end());
}

inline QByteArray arrayOf(const std::vector<uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}
