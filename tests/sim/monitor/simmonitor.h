#pragma once

// A simulated monitor: takes the output reports a host writes and answers input reports,
// speaking CSAFE (framed as the public CSAFE rules say, parsed here independently of the
// library) and the binary commands, with application and loader modes, a card slot,
// memories, a flash model, the handshake and fault injection. Every request is logged.

#include "simmemory.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

enum class Generation
{
    Kelm3,
    Kelm4,
    Kelm5
};

// Faults a test arms for one or more coming exchanges.
enum class Fault
{
    None,
    NoReply,          // the request is swallowed
    BadChecksum,      // CSAFE reply with a wrong XOR byte
    BadStuffing,      // CSAFE reply with F3 04
    NoStopByte,       // CSAFE reply without its F2
    ZeroCount,        // card or memory read answers a byte count of 0
    ShortCount,       // card or memory read answers fewer bytes than asked
    RefuseWrite,      // card write block answered with status 0
    WrongCommandId,   // CSAFE reply names another command
    WrongSource,      // extended CSAFE reply from another address
    Unplug,           // the monitor leaves while the request is in flight
    StaleReply,       // an extra copy of the previous reply arrives before this one
    ShortBinaryReply, // binary read answers half the bytes
    LateReply,        // the reply comes only after the host stopped waiting
};

struct Config
{
    Generation generation = Generation::Kelm4;
    std::string product = "Velmarix Kelm4 Monitor";
    std::string serial = "430012345";
    uint16_t vendorId = 0x3F1C;
    uint16_t productId = 0x0002;
    uint16_t loaderProductId = 0x0102;
    std::vector<uint16_t> outputSizes = {20, 62, 120};
    std::vector<uint16_t> inputSizes = {20, 62, 120};
    uint16_t featureSize = 2;
    std::string fwVersion = "KELM4-000373-105";
    std::string hwVersion = "K4HW-000001-003";
    std::string loaderVersion = "KELM4-LDR-010";
    bool hasHwVersion = true;
    uint32_t hardwareAddress = 0x12345678;
    uint32_t key[4] = {0, 0, 0, 0}; // the handshake key this monitor expects
    uint32_t flashSize = 0x200000;
    uint32_t spiFlashSize = 0x400000;
    // An older little-endian monitor answers CSAFE memory reads one 32-bit word at a time,
    // most significant byte first.
    bool memoryWordsMsbFirst = false;
    int modeSwitchDelayMs = 20;
    // How long a monitor told to restart still hears the host before it leaves the bus.
    int leaveDelayMs = 0;
    // The loader-update application's identity (product id 0: it has none of its own).
    uint16_t loaderUpdateProductId = 0;
    std::string loaderUpdateVersion;
    // Product strings in the loader and loader-update modes (empty: the application's).
    std::string loaderProduct;
    std::string loaderUpdateProduct;
    // The reply fields of the product configuration (0x9A), and whether it is answered.
    uint16_t productConfig[6] = {1, 0x190, 1, 2, 3, 64};
    bool hasProductConfig = true;

    // The identity and sizes of one monitor generation, with the handshake key given.
    static Config forGeneration(Generation generation, const uint32_t key[4], const std::string& serial);
    // A monitor as the device type code (0 to 23) names it: USB product string, product ids
    // of application, loader and loader-update application, and version strings in the
    // monitors' own form ("5300-000nnn-MMM.mmm" firmware, "6400-000nnn-RRR.000" hardware).
    // Defined in simidentity.cpp.
    static Config forDeviceType(uint8_t code, const uint32_t key[4], const std::string& serial);
};

struct LogEntry
{
    enum Kind
    {
        Csafe,
        Binary,
        Feature
    } kind;
    std::vector<uint8_t> request; // CSAFE: unstuffed contents; binary/feature: payload
    uint8_t destination = 0;      // CSAFE extended destination (0 for standard frames)
    bool extended = false;
    size_t reportSize = 0; // bytes of the output report after its id
};

class Monitor
{
public:
    explicit Monitor(const Config& config);

    const Config& config() const { return m_config; }
    enum class Mode
    {
        Application,
        Loader,
        LoaderUpdate
    };
    bool loaderMode() const;
    Mode mode() const;
    void setMode(Mode mode);
    uint16_t currentProductId() const;
    std::string currentProduct() const;
    // The serial number the monitor reports (string descriptor 3 and its USB identity); a
    // test may change it or empty it before the monitor comes back.
    std::string currentSerial() const;
    void setSerial(const std::string& serial);

    // The HID report descriptor of the configured report sizes (ids: outputs 1.., inputs
    // follow, feature last).
    std::vector<uint8_t> reportDescriptor() const;
    // Raw USB string descriptor index (3 serial, 4 firmware, 5 hardware, 6 loader); empty
    // when the monitor has none.
    std::vector<uint8_t> stringDescriptor(uint8_t index) const;

    // One output report (byte 0 the report id): the input reports it produces (byte 0 the
    // report id). sets *unplug when the armed fault removes the monitor now.
    std::vector<std::vector<uint8_t>> handleOutput(const uint8_t* data, size_t length, bool* unplug);
    // One feature report; returns the mode switch it asks for (1 loader, 2 application, 0 none).
    int handleFeature(const uint8_t* data, size_t length);
    void setLoaderMode(bool loader);

    // Arms fault for the exchange after skip further exchanges, for count exchanges.
    void injectFault(Fault fault, int skip = 0, int count = 1);

    std::vector<uint8_t> card() const;
    void setCard(const std::vector<uint8_t>& bytes);
    void setCardPresent(bool present);
    // A card of exactly bytes.size() bytes (16 KiB or 32 KiB), and the slot's state byte
    // (1 and 254 readable; 252, 253 and 255 inserted but busy; 0 none).
    void insertCard(const std::vector<uint8_t>& bytes);
    void setCardState(uint8_t state);
    uint8_t language() const;
    std::vector<LogEntry> log() const;
    void clearLog();
    int exchanges() const;
    uint8_t screenType() const;
    uint8_t screenValue() const;
    bool authenticated() const;
    void setUpdateStatus(uint32_t status, uint16_t info);
    std::vector<uint8_t> memory(uint32_t address, uint32_t length) const;
    void setMemory(uint32_t address, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> eeprom() const;
    // The memories (flash, SPI flash, RAM, EEPROM, image buffer script, echo texts), under the
    // monitor's lock.
    void withMemory(const std::function<void(MemoryModel&)>& use);

    // How the monitor comes back from its next restart (simloader.cpp).
    enum class Return
    {
        Normal,      // as the command asked (the program in its application area decides)
        Never,       // it leaves the bus and stays away
        Application, // in the given mode, whatever was asked
        Loader,
        LoaderUpdate
    };
    void setNextReturn(Return how);
    // How the monitor comes back from every restart from now on (Normal: as the command asked);
    // a one-off setNextReturn still comes first.
    void setEveryReturn(Return how);
    // Restarts for a mode switch (1 loader, 2 application): sets the mode it comes back in, or
    // false when it stays away. Starting the application from the loader runs the
    // loader-update application when that is what the application area holds.
    bool restart(int modeSwitch);
    // Replies held back by LateReply; the bus delivers them once the host gave up waiting.
    std::vector<std::vector<uint8_t>> takeLateReplies();

    // The newest generation's self-programming (simkelm5selfprogram.cpp): how many restarts the
    // monitor has made, and the application's version string once it has programmed itself.
    int restarts() const;
    void setFirmwareVersion(const std::string& version);

private:
    Fault takeFault();
    std::vector<uint8_t> csafe(const uint8_t* frame, size_t length, Fault fault);
    std::vector<uint8_t> binary(const uint8_t* request, size_t length, Fault fault);
    std::vector<std::vector<uint8_t>> toReports(const std::vector<uint8_t>& reply) const;

    Config m_config;
    mutable std::mutex m_mutex;
    bool m_loader = false;
    bool m_loaderUpdate = false;
    uint8_t m_cardState = 1;
    std::vector<uint8_t> m_card;
    bool m_cardPresent = true;
    MemoryModel m_memory;
    Return m_nextReturn = Return::Normal;
    Return m_everyReturn = Return::Normal;
    uint8_t m_language = 0;
    uint8_t m_screenType = 0, m_screenValue = 0;
    bool m_authenticated = false;
    uint32_t m_updateStatus = 0;
    uint16_t m_updateInfo = 0;
    struct Armed
    {
        Fault fault;
        int skip;
        int count;
    };
    std::deque<Armed> m_faults;
    std::vector<LogEntry> m_log;
    std::vector<std::vector<uint8_t>> m_lastReports;
    std::vector<std::vector<uint8_t>> m_late;
    int m_exchanges = 0;
    int m_restarts = 0;
};

// The field bytes of every logged CSAFE command id sent in wrapper, in order (simidentity.cpp).
std::vector<std::vector<uint8_t>> csafeCommands(const std::vector<LogEntry>& log, uint8_t wrapper,
                                                uint8_t id);
// The values of the feature reports the host sent, in order.
std::vector<uint16_t> featureReports(const std::vector<LogEntry>& log);

} // namespace sim
