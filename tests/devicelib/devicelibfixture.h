#pragma once

// A running device library on a simulated USB bus, with the unit events it reported.

#include "simbus.h"
#include "testkey.h"
#include "tkcmdsetcsafe.h"
#include "tkcmdsetddi.h"

#include <QElapsedTimer>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

struct UnitEvent
{
    UINT16_T unit;
    UINT8_T event;
    std::string product;
    std::string serial;
    UINT16_T productId;
};

class EventLog
{
public:
    static EventLog& instance()
    {
        static EventLog log;
        return log;
    }
    // Registered with the library: copies the texts, which live only during the call.
    static void callback(UINT16_T unit, UINT8_T event, char* product, char* serial, UINT16_T productId)
    {
        EventLog& log = instance();
        std::lock_guard<std::mutex> lock(log.m_mutex);
        log.m_events.push_back({unit, event, product ? product : "", serial ? serial : "", productId});
        log.m_changed.notify_all();
    }
    // The USB layer's callbacks of the first two generations: the port stands as the unit.
    static void callback1(UINT16_T port, UINT8_T event) { callback(port, event, nullptr, nullptr, 0); }
    static void callback2(UINT16_T port, UINT8_T event, char* product, char* serial)
    {
        callback(port, event, product, serial, 0);
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }
    // Waits until count events arrived (at most ms); returns them all.
    std::vector<UnitEvent> waitFor(size_t count, int ms = 3000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_events.size() >= count; });
        return m_events;
    }
    std::vector<UnitEvent> events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<UnitEvent> m_events;
};

inline sim::Config testMonitorConfig(const std::string& serial = "430012345")
{
    sim::Config c;
    c.serial = serial;
    std::copy(std::begin(sim::kTestKey), std::end(sim::kTestKey), c.key);
    return c;
}

// Starts the library on a fresh bus the way the device group does (init, CSAFE framing,
// registration), with a short answer time-out so that a missing reply costs little.
class LibraryOnBus
{
public:
    explicit LibraryOnBus(UINT16_T timeout = 150)
    {
        bus.install();
        EventLog::instance().clear();
        initResult = tkcmdsetDDI_init();
        protocolResult = tkcmdsetCSAFE_init_protocol(timeout);
    }
    ~LibraryOnBus()
    {
        tkcmdsetDDI_shutdown_all();
        sim::Bus::uninstall();
    }
    ERRCODE_T registerEvents() { return tkcmdsetDDI_register_events3(&EventLog::callback); }

    sim::Bus bus;
    ERRCODE_T initResult = 0;
    ERRCODE_T protocolResult = 0;
};
