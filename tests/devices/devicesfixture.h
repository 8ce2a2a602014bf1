#pragma once

// A monitor group running the device library on a simulated USB bus, with the test
// handshake key installed and the 2000 ms poll stopped (tests run the poll themselves).

#include "durations.h"
#include "kelmgroup.h"
#include "simbus.h"
#include "testkey.h"
#include "tkcipher.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

class MonitorsOnBus
{
public:
    MonitorsOnBus()
    {
        bus.install();
        tkcipher_set_authenkey(sim::kTestKey);
        group.statusTimer->stop();
        ready = group.initLibrary();
        group.enableCallbacks();
    }
    ~MonitorsOnBus()
    {
        group.disableCallbacks();
        group.quitLibrary();
        sim::Bus::uninstall();
        tkcipher_set_authenkey(nullptr);
    }

    static std::shared_ptr<sim::Monitor> monitor(uint8_t code, const std::string& serial = "430012345")
    {
        return std::make_shared<sim::Monitor>(sim::Config::forDeviceType(code, sim::kTestKey, serial));
    }
    static std::shared_ptr<sim::Monitor> monitor(const sim::Config& config)
    {
        return std::make_shared<sim::Monitor>(config);
    }

    // Plugs the monitor in and waits until the group has reported it; the monitor object.
    KelmDevice* attach(const std::shared_ptr<sim::Monitor>& m)
    {
        QSignalSpy discovered(&group, &KelmGroup::kelmDiscovered);
        bus.plug(m);
        return waitDiscovered(discovered);
    }
    // Waits for the next kelmDiscovered of spy; its monitor, or null after a time-out.
    static KelmDevice* waitDiscovered(QSignalSpy& spy, int ms = 5000)
    {
        if (spy.isEmpty() && !spy.wait(ms))
            return nullptr;
        return spy.takeFirst().at(1).value<KelmDevice*>();
    }

    sim::Bus bus;
    KelmGroup group;
    bool ready = false;
};

// A card header in card byte order: three copies of the 16-byte card information, each a
// byte sum of bytes 2 to 15 in its first two bytes (big-endian), size code in byte 2
// (0: 16 KiB, 1: 32 KiB); the rest of the card is filled with a pattern.
inline std::vector<uint8_t> cardImage(uint8_t sizeCode, size_t size)
{
    std::vector<uint8_t> card(size);
    for (size_t i = 0; i < size; ++i)
        card[i] = uint8_t(i * 13 + (i >> 7));
    const uint8_t info[16] = {0,    0,    sizeCode, 0x01, 0x03, 0x00, 0x00, 0x01,
                              0x00, 0x00, 0x0F,     0x6C, 0x00, 0x00, 0x0F, 0x6C};
    unsigned sum = 0;
    for (int i = 2; i < 16; ++i)
        sum += info[i];
    for (int copy = 0; copy < 3; ++copy) {
        std::copy(info, info + 16, card.begin() + 16 * copy);
        card[16 * copy] = uint8_t(sum >> 8);
        card[16 * copy + 1] = uint8_t(sum);
    }
    return card;
}
