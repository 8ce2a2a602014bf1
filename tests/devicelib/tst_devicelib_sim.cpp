/*
 * Runs the device library against a simulated bus. Each test builds a LibraryOnBus, plugs
 * sim::Monitor objects into lib.bus, registers for events and waits on EventLog for the attach or
 * remove events that the event thread delivers. It then drives the CSAFE, dispatch (tkcmdsetDDI),
 * USB and platform calls, and checks their results together with what the simulated monitor
 * logged. injectFault makes a monitor misbehave after a given number of exchanges have passed.
 * Asynchronous completions arrive on the event thread, so they are gathered in mutex-guarded
 * RecordLog singletons that tests wait on with a time limit. AsyncCompletions registers the
 * completion handlers for one test and removes them again in its destructor.
 */
#include "devicelibfixture.h"
#include "tkcipher.h"
#include "tkcmdsetusb.h"
#include "tkframe.h"
#include "tkmessages.h"
#include "tkusb.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <memory>
#include <thread>

using sim::Fault;

namespace {

// The monitor is shared because both the bus and the test keep using it, the test to inspect its
// log and card.
std::shared_ptr<sim::Monitor> monitor(const std::string& serial = "430012345")
{
    return std::make_shared<sim::Monitor>(testMonitorConfig(serial));
}

// 32768 seeded random bytes: the same card for the same seed, and exactly the card range that
// cardAddressLimits probes.
std::vector<uint8_t> randomCard(quint32 seed)
{
    QRandomGenerator rng(seed);
    std::vector<uint8_t> card(32768);
    for (auto& b : card)
        b = uint8_t(rng.bounded(256));
    return card;
}

// The ends of asynchronous exchanges as the dispatch layer hands them over (on the event thread).
struct Completion
{
    // The unit the completion reports, checked against the unit the request went to.
    UINT16_T unit;
    // A copy of the completion's bytes, taken during the callback.
    QByteArray bytes;
    ERRCODE_T result;
    // The caller's context pointer, compared by address with the one passed to the asynchronous
    // call.
    void* context;
};

// The ends of asynchronous CSAFE commands: the decoded reply words.
struct CsafeCompletion
{
    // Unit of the CSAFE completion.
    UINT16_T unit;
    std::vector<UINT32_T> words;
    bool noWords; // handed a null pointer
    // Result handed to the CSAFE completion.
    ERRCODE_T result;
    // The caller's 16-bit context value, passed through from tkcmdsetCSAFE_async_command.
    UINT16_T context;
};

// Records of type Record as callbacks on the event thread add them, for a test to wait on.
template <typename Record> class RecordLog
{
public:
    // A function-local static gives one log per Record type, shared by every test in the process,
    // so users clear it before counting. C++ makes its first construction thread-safe.
    static RecordLog& instance()
    {
        static RecordLog log;
        return log;
    }
    void add(Record record)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done.push_back(std::move(record));
        // Wakes any waitFor so that it checks the count again.
        m_changed.notify_all();
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done.clear();
    }
    // Waits until count records arrived (at most ms); returns them all.
    std::vector<Record> waitFor(size_t count, int ms = 3000)
    {
        // The lock guards m_done against the event thread adding records while a test waits or
        // copies.
        std::unique_lock<std::mutex> lock(m_mutex);
        // With a predicate, wait_for returns when count records are present or the time is up. The
        // caller tells which by the size of the copy returned.
        m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_done.size() >= count; });
        return m_done;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Record> m_done;
};

// The dispatch layer's completions, recorded.
struct CompletionLog
{
    // Gives the library a plain function pointer, callback, while the records go to the shared
    // RecordLog.
    static RecordLog<Completion>& instance() { return RecordLog<Completion>::instance(); }
    static void callback(UINT16_T unit, UINT8_T* contents, UINT16_T length, ERRCODE_T result, void* context)
    {
        // The bytes are copied into a QByteArray during the callback, so the record does not
        // depend on the library's buffer after the call returns.
        instance().add({unit, QByteArray(reinterpret_cast<const char*>(contents), length), result, context});
    }
};

// The CSAFE layer's completions, recorded.
struct CsafeCompletionLog
{
    static RecordLog<CsafeCompletion>& instance() { return RecordLog<CsafeCompletion>::instance(); }
    static void callback(UINT16_T unit, UINT32_T* words, UINT16_T count, ERRCODE_T result, UINT16_T context)
    {
        // A null words pointer gives an empty vector with noWords set, and count is not read.
        instance().add({unit, words ? std::vector<UINT32_T>(words, words + count) : std::vector<UINT32_T>(),
                        words == nullptr, result, context});
    }
};

// Completions registered with both layers for one test (handler: the USB layer's completion),
// and removed again, since the dispatch layer's slot outlives a test's library.
struct AsyncCompletions
{
    // Clears the log before registering, so a test counts only its own completions. It registers
    // the dispatch layer's completion first, then the USB layer's handler with the time-outs for
    // requests to one monitor, broadcast and multicast. The USB result is kept for the test to
    // check.
    AsyncCompletions(TKUSB_ASYNCIO_PROC handler, UINT16_T timeout, UINT16_T broadcast, UINT16_T multicast)
    {
        CompletionLog::instance().clear();
        tkcmdsetDDI_register_asyncio(&CompletionLog::callback);
        result = tkcmdsetUSB_register_asyncio(handler, timeout, broadcast, multicast);
    }
    // The destructor still runs when a failing QCOMPARE returns early from the test, so later
    // tests never inherit these registrations.
    ~AsyncCompletions()
    {
        tkcmdsetUSB_unregister_asyncio();
        tkcmdsetDDI_unregister_asyncio();
    }
    ERRCODE_T result;
};

// The maker's card-state request, as contents and as the frame the host builds for it.
const UINT8_T kCardStateContents[] = {0x7F, 0x01, 0x90};
// Checksum example: 7F ^ 01 = 7E, then 7E ^ 90 = EE, and no byte needs stuffing.
const UINT8_T kCardStateFrame[] = {0xF0, 0xFD, 0x00, 0x7F, 0x01, 0x90, 0xEE, 0xF2};

QByteArray bytes(const UINT8_T* data, size_t length)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(length));
}

} // namespace

class TestDeviceLibSim : public QObject
{
    Q_OBJECT

private slots:
    void attachAndDetachAreUnitEvents();
    void sameSerialKeepsItsUnit();
    void foreignDevices_data();
    void foreignDevices();
    void communicationsResetStartsUnitsAtZero();
    void fullCardReadTakesOneExchangePerBlock();
    void cardWriteThenReadBack();
    void cardFaults_data();
    void cardFaults();
    void unplugMidTransfer();
    void lateReplyIsNotTakenForTheNextAnswer();
    void staleReplyNeverPassesAsData_data();
    void staleReplyNeverPassesAsData();
    void cardAddressLimits();
    void memoryRead();
    void settingsAndStatus();
    void ergNumberResetAndHandshake();
    void factoryResetReturnsScreenStateResult();
    void exchangesFromTwoThreadsStayApart();
    void binaryBlockLimits();
    void binaryCommands();
    void reportSelection();
    void stringDescriptors();
    void modeSwitchReattachesWithLoaderId();
    void generations_data();
    void generations();
    void dispatchErrors();
    void packetAndMessageLogs();
    void versionCodes();
    void asyncExchangeCompletesOnItsUnit();
    void asyncRequestIsOneAtATime();
    void asyncNoAnswerCompletesWithTimeout_data();
    void asyncNoAnswerCompletesWithTimeout();
    void eventSlotHoldsOneGeneration_data();
    void eventSlotHoldsOneGeneration();
    void firstAndSecondGenerationEvents_data();
    void firstAndSecondGenerationEvents();
    void networkUnits();
    void csafeAsyncCommandDecodesTheAnswer();
    void platformLookupsAndPlainSend();
};

void TestDeviceLibSim::attachAndDetachAreUnitEvents()
{
    LibraryOnBus lib;
    // The fixture started the library and the CSAFE protocol; both must have succeeded.
    QCOMPARE(lib.initResult, ERRCODE_T(0));
    QCOMPARE(lib.protocolResult, ERRCODE_T(0));
    auto first = monitor("430000001");
    // plug returns the node path that unplug takes later.
    const std::string firstPath = lib.bus.plug(first);
    // Monitors present at registration are announced then.
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    // waitFor returns after one event or after its 3-second limit, so the size check tells which.
    auto events = EventLog::instance().waitFor(1);
    QCOMPARE(events.size(), size_t(1));
    QCOMPARE(events[0].unit, UINT16_T(0));
    QCOMPARE(events[0].event, UINT8_T(TKUSB_EVENT_ATTACH));
    QCOMPARE(events[0].product, std::string("Velmarix Kelm4 Monitor"));
    QCOMPARE(events[0].serial, std::string("430000001"));
    QCOMPARE(events[0].productId, UINT16_T(2));

    lib.bus.plug(monitor("430000002"));
    events = EventLog::instance().waitFor(2);
    QCOMPARE(events.size(), size_t(2));
    // The second monitor gets the next free unit, 1.
    QCOMPARE(events[1].unit, UINT16_T(1));
    QCOMPARE(events[1].event, UINT8_T(TKUSB_EVENT_ATTACH));

    lib.bus.unplug(firstPath);
    events = EventLog::instance().waitFor(3);
    QCOMPARE(events.size(), size_t(3));
    QCOMPARE(events[2].unit, UINT16_T(0));
    // The removal is reported on the unit the monitor held.
    QCOMPARE(events[2].event, UINT8_T(TKUSB_EVENT_REMOVE));
    // The removed monitor is closed right after its event: until then its writes fail.
    UINT8_T state = 0;
    const ERRCODE_T gone = tkcmdsetCSAFE_get_quillet_state(0, &state);
    // The close races with this call, so either error is accepted.
    QVERIFY2(gone == TKUSB_DEVICE_CLOSED_ERR || gone == TKUSB_WRITE_FAILED_ERR, QByteArray::number(gone));
    // The other monitor keeps working on unit 1.
    QCOMPARE(tkcmdsetCSAFE_get_quillet_state(1, &state), ERRCODE_T(0));
}

void TestDeviceLibSim::sameSerialKeepsItsUnit()
{
    LibraryOnBus lib;
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    // Both serials share their first 16 characters, so giving them distinct units shows that the
    // whole serial is compared.
    lib.bus.plug(monitor("4300000123456789-other"));
    const std::string path = lib.bus.plug(monitor("4300000123456789-long-serial"));
    auto events = EventLog::instance().waitFor(2);
    QCOMPARE(events.size(), size_t(2));
    const UINT16_T unit = events[1].unit;
    QCOMPARE(events[1].serial, std::string("4300000123456789-long-serial"));
    // Serials that share their first characters are still two monitors.
    QCOMPARE(events[0].unit, UINT16_T(0));
    QCOMPARE(unit, UINT16_T(1));
    lib.bus.unplug(path);
    // The same monitor returns on another node: same record, same unit, open again.
    auto again = monitor("4300000123456789-long-serial");
    lib.bus.plug(again);
    events = EventLog::instance().waitFor(4);
    // Events: both attaches, the removal, then the return.
    QCOMPARE(events.size(), size_t(4));
    QCOMPARE(events[3].event, UINT8_T(TKUSB_EVENT_ATTACH));
    QCOMPARE(events[3].unit, unit);
    UINT8_T language = 99;
    // The record is open again: the call succeeds, and language 0 is the fresh monitor's value.
    QCOMPARE(tkcmdsetCSAFE_get_language_type(unit, &language), ERRCODE_T(0));
    QCOMPARE(language, UINT8_T(0));
    // The returning monitor has seen only this one exchange, so reattaching sent it nothing.
    QCOMPARE(again->exchanges(), 1);
}

void TestDeviceLibSim::foreignDevices_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("vendor");
    QTest::addColumn<bool>("builtIn");
    QTest::addColumn<bool>("reported");
    // A foreign external device is reported.
    QTest::newRow("external keyboard") << "Keyboard" << 0x046D << false << true;
    // A built-in device is not reported at all.
    QTest::newRow("built-in touchpad") << "Touchpad" << 0x06CB << true << false;
    // The maker's product name with a foreign vendor id is still foreign.
    QTest::newRow("maker's name, foreign vendor") << "Velmarix Kelm4" << 0x1234 << false << true;
    // The maker's vendor id with only a prefix of the maker's name is foreign too.
    QTest::newRow("short prefix of the maker's name")
        << "Vel" << int(TKUSB_DEFAULT_MAKER_VENDOR_ID) << false << true;
}

// Only the maker's vendor id with the whole maker name makes a monitor: anything else is
// reported as foreign (unit 0, product id 0) and is never opened or spoken to.
void TestDeviceLibSim::foreignDevices()
{
    QFETCH(QString, product);
    QFETCH(int, vendor);
    QFETCH(bool, builtIn);
    QFETCH(bool, reported);
    LibraryOnBus lib;
    // The first monitor takes unit 0, so the second one's unit shows whether the foreign device
    // used a unit.
    lib.bus.plug(monitor("1"));
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    // The foreign device is plugged and unplugged at once, so only its two events are expected.
    const std::string path = lib.bus.plugForeign(product.toStdString(), uint16_t(vendor), 0x55, builtIn);
    lib.bus.unplug(path);
    lib.bus.plug(monitor("2"));
    // The second monitor's arrival shows that the foreign events before it were handled.
    auto events = EventLog::instance().waitFor(reported ? 4 : 2);
    // 4 events means the monitor, the foreign arrival, the foreign removal and the second monitor;
    // 2 means the built-in device stayed silent.
    QCOMPARE(events.size(), size_t(reported ? 4 : 2));
    if (reported) {
        QCOMPARE(events[1].event, UINT8_T(TKUSB_EVENT_FOREIGN_ATTACH));
        QCOMPARE(events[1].unit, UINT16_T(0));
        QCOMPARE(events[1].productId, UINT16_T(0));
        QCOMPARE(events[1].product, product.toStdString());
        QCOMPARE(events[2].event, UINT8_T(TKUSB_EVENT_FOREIGN_REMOVE));
        QCOMPARE(events[2].unit, UINT16_T(0));
    }
    QCOMPARE(events.back().event, UINT8_T(TKUSB_EVENT_ATTACH));
    // Unit 1: the foreign device took no unit number.
    QCOMPARE(events.back().unit, UINT16_T(1));
}

void TestDeviceLibSim::communicationsResetStartsUnitsAtZero()
{
    LibraryOnBus lib;
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    auto first = monitor("1");
    std::string firstPath = lib.bus.plug(first);
    lib.bus.plug(monitor("2"));
    QCOMPARE(EventLog::instance().waitFor(2).size(), size_t(2));
    // The device group's reset: stop, start, register again.
    QCOMPARE(tkcmdsetDDI_shutdown_all(), ERRCODE_T(0));
    // Clearing after the shutdown keeps only the events that follow the restart.
    EventLog::instance().clear();
    QCOMPARE(tkcmdsetDDI_init(), ERRCODE_T(0));
    QCOMPARE(tkcmdsetCSAFE_init_protocol(150), ERRCODE_T(0));
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    auto events = EventLog::instance().waitFor(2);
    QCOMPARE(events.size(), size_t(2));
    // The two monitors are announced in no fixed order, so only the set of units {0, 1} is
    // checked.
    QCOMPARE(std::min(events[0].unit, events[1].unit), UINT16_T(0));
    QCOMPARE(std::max(events[0].unit, events[1].unit), UINT16_T(1));
    UINT8_T state = 0;
    QCOMPARE(tkcmdsetCSAFE_get_quillet_state(0, &state), ERRCODE_T(0));
    QCOMPARE(tkcmdsetDDI_register_events3(&EventLog::callback), TKUSB_EVENT_REGISTER_ERR); // one at a time
    QCOMPARE(tkcmdsetDDI_unregister_events3(), ERRCODE_T(0));
    // Unregistering when nothing is registered is refused.
    QCOMPARE(tkcmdsetDDI_unregister_events3(), TKUSB_EVENT_REGISTER_ERR);

    // A monitor that leaves and returns while nobody listens is closed, then opened
    // afresh when the next registration announces it.
    lib.bus.unplug(firstPath);
    // The wait lets the event thread handle the removal while nobody listens, before the same
    // monitor object is plugged back.
    QTest::qWait(150);
    lib.bus.plug(first);
    EventLog::instance().clear();
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    events = EventLog::instance().waitFor(2);
    QCOMPARE(events.size(), size_t(2));
    for (const auto& e : events) {
        UINT8_T cardState = 0;
        QCOMPARE(tkcmdsetCSAFE_get_quillet_state(e.unit, &cardState), ERRCODE_T(0));
    }
    // The port layer refuses a null callback as an invalid parameter.
    QCOMPARE(tkusb_register_device_events3(nullptr), TKUSB_INVALID_PARAMETER);
}

void TestDeviceLibSim::fullCardReadTakesOneExchangePerBlock()
{
    LibraryOnBus lib;
    auto m = monitor();
    m->setCard(randomCard(7));
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    // The attach event shows the monitor is unit 0 before the first call uses it.
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    // Log and counters are cleared so that only the card read is counted.
    m->clearLog();
    lib.bus.resetCounters();
    std::vector<UINT8_T> buffer(32768, 0);
    UINT32_T read = 0;
    QCOMPARE(tkcmdsetCSAFE_read_logblk8(0, 0, 32768, buffer.data(), &read), ERRCODE_T(0));
    QCOMPARE(read, 32768u);
    QVERIFY(buffer == m->card());
    // 32768 / 64 = 512 blocks, each one exchange of one output report and one input report.
    QCOMPARE(m->exchanges(), 512);
    QCOMPARE(lib.bus.reportsWritten(), 512);
    QCOMPARE(lib.bus.reportsRead(), 512);
    // Each request names its block: [7F, len, 69, 05, address, 64].
    const auto log = m->log();
    // Worked request for the last block: address 511 × 64 = 32704 = 0x00007FC0, count 64 = 0x40,
    // command 69 length 05, wrapper length 07.
    QCOMPARE(log[511].request, (std::vector<uint8_t>{0x7F, 0x07, 0x69, 0x05, 0x00, 0x00, 0x7F, 0xC0, 0x40}));
    QVERIFY(log[511].extended);
    // Card requests are extended frames addressed to 0xFD.
    QCOMPARE(log[511].destination, uint8_t(0xFD));
}

void TestDeviceLibSim::cardWriteThenReadBack()
{
    LibraryOnBus lib;
    auto m = monitor();
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    const auto data = randomCard(11);
    // 1000 bytes at address 1000: 1000 = 15 × 64 + 40, so the transfer ends in a short block.
    QCOMPARE(tkcmdsetCSAFE_write_logblk8(0, 1000, data.data(), 1000), ERRCODE_T(0));
    // Three 0xEE sentinel bytes after the 1000 read bytes catch any write past the count.
    std::vector<UINT8_T> back(1000 + 3, 0xEE);
    UINT32_T read = 0;
    QCOMPARE(tkcmdsetCSAFE_read_logblk8(0, 1000, 1000, back.data(), &read), ERRCODE_T(0));
    QCOMPARE(read, 1000u);
    QVERIFY(std::equal(data.begin(), data.begin() + 1000, back.begin()));
    // No byte beyond the count is stored, although the monitor sends whole words.
    QCOMPARE(back[1000], UINT8_T(0xEE));

    // A 40-byte write is one block whose count is 40, the rest of its 16 words zero.
    m->clearLog();
    QCOMPARE(tkcmdsetCSAFE_write_logblk8(0, 64, data.data(), 40), ERRCODE_T(0));
    const auto log = m->log();
    QCOMPARE(log.size(), size_t(1));
    const auto& q = log[0].request;
    // The request size adds up: wrapper id and length (2), command (1), length (1), four address
    // bytes and the count (5), and 64 data bytes. So q[8] is the count and the data start at q[9].
    QCOMPARE(q.size(), size_t(2 + 1 + 1 + 5 + 64));
    QCOMPARE(q[8], uint8_t(40));
    QVERIFY(std::equal(data.begin(), data.begin() + 40, q.begin() + 9));
    QVERIFY(std::all_of(q.begin() + 9 + 40, q.end(), [](uint8_t b) { return b == 0; }));
}

void TestDeviceLibSim::cardFaults_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("skip");
    QTest::addColumn<int>("result");
    // skip is the number of exchanges let through before the injected behaviour. A 300-byte
    // transfer is 4 × 64 + 44, five blocks, so skip 4 hits the short last block.
    QTest::newRow("write refused in the first block")
        << true << int(Fault::RefuseWrite) << 0 << int(TKCSAFE_QUILLET_WRITE_ERROR);
    QTest::newRow("write refused in a middle block")
        << true << int(Fault::RefuseWrite) << 2 << int(TKCSAFE_QUILLET_WRITE_ERROR);
    QTest::newRow("write refused in the short last block")
        << true << int(Fault::RefuseWrite) << 4 << int(TKCSAFE_QUILLET_WRITE_ERROR);
    // The second read block comes back with count 0.
    QTest::newRow("read count zero") << false << int(Fault::ZeroCount) << 1
                                     << int(TKCSAFE_QUILLET_READ_ERROR);
    QTest::newRow("read short last block")
        << false << int(Fault::ShortCount) << 4 << int(TKCSAFE_QUILLET_READ_ERROR);
    // The third block gets no reply, so the read times out.
    QTest::newRow("no reply") << false << int(Fault::NoReply) << 2 << int(TKUSB_READ_TIMEOUT_ERR);
    QTest::newRow("bad checksum") << false << int(Fault::BadChecksum) << 0
                                  << int(TKFRAME_CSAFE_FRAME_CHKSM_ERR);
    QTest::newRow("bad stuffing") << false << int(Fault::BadStuffing) << 0
                                  << int(TKFRAME_CSAFE_FRAME_STUFF_ERR);
    QTest::newRow("no stop byte") << false << int(Fault::NoStopByte) << 0
                                  << int(TKFRAME_CSAFE_NO_END_CHAR_ERR);
    // While writing, the second block is answered for another command id.
    QTest::newRow("reply to another command")
        << true << int(Fault::WrongCommandId) << 1 << int(TKCSAFE_INVALID_ID_IN_RSP_ERR);
    // The fourth read block's reply comes from the wrong source address.
    QTest::newRow("reply from another unit")
        << false << int(Fault::WrongSource) << 3 << int(TKCSAFE_INVALID_ADDRESS_IN_RSP_ERR);
}

void TestDeviceLibSim::cardFaults()
{
    QFETCH(bool, write);
    QFETCH(int, fault);
    QFETCH(int, skip);
    QFETCH(int, result);
    LibraryOnBus lib;
    auto m = monitor();
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    m->injectFault(Fault(fault), skip);
    std::vector<UINT8_T> buffer(300, 0x42);
    if (write) {
        QCOMPARE(int(tkcmdsetCSAFE_write_logblk8(0, 0, buffer.data(), 300)), result);
        // On write rows, skip + 1 exchanges means the write stopped at the failing block.
        QCOMPARE(m->exchanges(), skip + 1); // writing stops at the failing block
    } else {
        UINT32_T read = 99;
        QCOMPARE(int(tkcmdsetCSAFE_read_logblk8(0, 0, 300, buffer.data(), &read)), result);
        // A failed card read reports 0 bytes even when earlier blocks succeeded; memoryRead below
        // keeps the partial count instead.
        QCOMPARE(read, 0u);
    }
    // The next exchange works again.
    UINT8_T state = 0;
    QCOMPARE(tkcmdsetCSAFE_get_quillet_state(0, &state), ERRCODE_T(0));
}

void TestDeviceLibSim::unplugMidTransfer()
{
    LibraryOnBus lib;
    auto m = monitor();
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    // The monitor unplugs after five exchanges, in the middle of the 512-block read.
    m->injectFault(Fault::Unplug, 5);
    std::vector<UINT8_T> buffer(32768);
    UINT32_T read = 0;
    // The read fails with TKUSB_READ_FAILED_ERR and counts nothing.
    QCOMPARE(tkcmdsetCSAFE_read_logblk8(0, 0, 32768, buffer.data(), &read), TKUSB_READ_FAILED_ERR);
    QCOMPARE(read, 0u);
    auto events = EventLog::instance().waitFor(2);
    QCOMPARE(events.size(), size_t(2));
    // The removal event follows the failed read.
    QCOMPARE(events[1].event, UINT8_T(TKUSB_EVENT_REMOVE));
    const ERRCODE_T gone = tkcmdsetCSAFE_read_logblk8(0, 0, 64, buffer.data(), &read);
    // Later calls fail either as closed or as a failed write, depending on whether the close has
    // happened yet.
    QVERIFY2(gone == TKUSB_DEVICE_CLOSED_ERR || gone == TKUSB_WRITE_FAILED_ERR, QByteArray::number(gone));
}

// A reply that arrives after its request timed out waits in the report queue; it must not
// be read as the answer to the next request.
void TestDeviceLibSim::lateReplyIsNotTakenForTheNextAnswer()
{
    LibraryOnBus lib;
    auto m = monitor();
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    // The language is set to 7 first, so the late reply to the next request carries a value that
    // could be mistaken for an answer.
    QCOMPARE(tkcmdsetCSAFE_set_language_type(0, 7), ERRCODE_T(0));
    m->injectFault(Fault::LateReply);
    UINT8_T language = 0;
    QCOMPARE(tkcmdsetCSAFE_get_language_type(0, &language), TKUSB_READ_TIMEOUT_ERR);
    UINT8_T state = 0;
    QCOMPARE(tkcmdsetCSAFE_get_quillet_state(0, &state), ERRCODE_T(0));
    // The card-state call gets its own answer, state 1, not the queued late reply.
    QCOMPARE(state, UINT8_T(1));
}

// A monitor that sends the previous reply again before the real one: the block transfer ends in
// an error or in the right bytes, never in another block's bytes reported as success.
void TestDeviceLibSim::staleReplyNeverPassesAsData_data()
{
    QTest::addColumn<QString>("transfer");
    QTest::addColumn<int>("skip");
    for (const char* transfer : {"card read", "card write", "memory read"}) {
        // skip 1 hits the second block; skip 4 hits the fifth and shortest block of the 300-byte
        // transfer.
        QTest::newRow(qPrintable(QString(transfer) + ", second block")) << QString(transfer) << 1;
        QTest::newRow(qPrintable(QString(transfer) + ", short last block")) << QString(transfer) << 4;
    }
}

void TestDeviceLibSim::staleReplyNeverPassesAsData()
{
    QFETCH(QString, transfer);
    QFETCH(int, skip);
    LibraryOnBus lib;
    auto m = monitor();
    const auto card = randomCard(21);
    m->setCard(card);
    // Memory at 0x2000 holds the same 300 bytes as the start of the card, so one comparison
    // against card serves both read kinds.
    m->setMemory(0x2000, std::vector<uint8_t>(card.begin(), card.begin() + 300));
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    m->injectFault(Fault::StaleReply, skip);

    // The written data differs from the card, so the check after a write shows whether every block
    // really landed.
    const auto fresh = randomCard(22);
    std::vector<UINT8_T> buffer(300, 0xEE);
    UINT32_T count = 0;
    ERRCODE_T rc = 0;
    if (transfer == "card write")
        rc = tkcmdsetCSAFE_write_logblk8(0, 0, fresh.data(), 300);
    else if (transfer == "card read")
        rc = tkcmdsetCSAFE_read_logblk8(0, 0, 300, buffer.data(), &count);
    else
        rc = tkcmdsetCSAFE_read_memblk8(0, 2, 0x2000, 300, buffer.data(), &count);

    if (rc != 0) {
        // The only error allowed is the one for an unexpected response.
        QCOMPARE(rc, TKCMDSET_UNEXPECTED_RESPONSE_ERR);
    } else if (transfer == "card write") {
        QVERIFY(std::equal(fresh.begin(), fresh.begin() + 300, m->card().begin()));
    } else {
        QCOMPARE(count, 300u);
        QVERIFY(std::equal(buffer.begin(), buffer.end(), card.begin()));
    }
    // The next transfer is answered by its own reply.
    QCOMPARE(tkcmdsetCSAFE_read_logblk8(0, 64, 64, buffer.data(), &count), ERRCODE_T(0));
    // The card is read again from the monitor because a successful write changed it.
    const auto now = m->card();
    QVERIFY(std::equal(buffer.begin(), buffer.begin() + 64, now.begin() + 64));
}

void TestDeviceLibSim::cardAddressLimits()
{
    LibraryOnBus lib;
    auto m = monitor();
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    UINT8_T buffer[64];
    UINT32_T read = 5;
    // Address 32768 lies past the card: refused, with the count set to 0.
    QCOMPARE(tkcmdsetCSAFE_read_logblk8(0, 32768, 64, buffer, &read), TKCSAFE_QUILLET_INVALID_ADDRESS);
    QCOMPARE(read, 0u);
    // 32704 + 64 = 32768, so the last whole block is allowed.
    QCOMPARE(tkcmdsetCSAFE_read_logblk8(0, 32704, 64, buffer, &read), ERRCODE_T(0));
    QCOMPARE(read, 64u);
    // 32760 + 16 = 32776 runs past the end and is refused without an exchange; the count of 1
    // comes from the read above.
    QCOMPARE(tkcmdsetCSAFE_write_logblk8(0, 32760, buffer, 16), TKCSAFE_QUILLET_INVALID_ADDRESS);
    QCOMPARE(m->exchanges(), 1);
}

void TestDeviceLibSim::memoryRead()
{
    LibraryOnBus lib;
    auto m = monitor();
    std::vector<uint8_t> bytes(130);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(0x30 + i);
    m->setMemory(0x1000, bytes);
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    std::vector<UINT8_T> buffer(130);
    UINT32_T read = 0;
    QCOMPARE(tkcmdsetCSAFE_read_memblk8(0, 2, 0x1000, 130, buffer.data(), &read), ERRCODE_T(0));
    QCOMPARE(read, 130u);
    QVERIFY(std::equal(bytes.begin(), bytes.end(), buffer.begin()));
    m->clearLog();
    QCOMPARE(tkcmdsetCSAFE_read_memblk8(0, 2, 0x1000, 4, buffer.data(), &read), ERRCODE_T(0));
    // Memory request: wrapper 7F length 08, command 68 length 06, then the 2 passed as the second
    // argument, the four address bytes 00 00 10 00, and the count 4.
    QCOMPARE(m->log()[0].request, (std::vector<uint8_t>{0x7F, 0x08, 0x68, 0x06, 2, 0, 0, 0x10, 0, 4}));
    // A zero-length memory read is refused and counts nothing.
    QCOMPARE(tkcmdsetCSAFE_read_memblk8(0, 2, 0x1000, 0, buffer.data(), &read), TKCSAFE_NO_MEMORY_RETURNED);
    QCOMPARE(read, 0u);
    // A failing later block leaves the bytes stored so far counted.
    m->injectFault(Fault::ShortCount, 1);
    QCOMPARE(tkcmdsetCSAFE_read_memblk8(0, 2, 0x1000, 130, buffer.data(), &read), TKCSAFE_NO_MEMORY_RETURNED);
    // 130 = 64 + 64 + 2. The short second block fails, and the 64 bytes of the first block stay
    // counted.
    QCOMPARE(read, 64u);
}

void TestDeviceLibSim::settingsAndStatus()
{
    LibraryOnBus lib;
    auto m = monitor();
    // Update status 0x00012345 with info 0x0042, read back below in several widths.
    m->setUpdateStatus(0x00012345, 0x0042);
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    QCOMPARE(tkcmdsetCSAFE_set_language_type(0, 19), ERRCODE_T(0));
    UINT8_T language = 0;
    QCOMPARE(tkcmdsetCSAFE_get_language_type(0, &language), ERRCODE_T(0));
    QCOMPARE(language, UINT8_T(19));
    QCOMPARE(tkcmdsetCSAFE_set_screen_state(0, 1, 6), ERRCODE_T(0));
    // The screen value 6 reached the monitor.
    QCOMPARE(m->screenValue(), uint8_t(6));
    QCOMPARE(tkcmdsetCSAFE_set_datetime(0, 2, 30, 1, 12, 14, 2026), ERRCODE_T(0));
    // The last field, 0x7EA, is sent most significant byte first as 07 EA.
    QCOMPARE(m->log().back().request,
             (std::vector<uint8_t>{0x76, 0x09, 0x22, 0x07, 2, 30, 1, 12, 14, 0x07, 0xEA}));
    UINT16_T status = 0, info = 0;
    QCOMPARE(tkcmdsetCSAFE_get_update_status(0, &status, &info), ERRCODE_T(0));
    // The 16-bit getter gives the low half, 0x2345; the V3 getters give all 32 bits.
    QCOMPARE(status, UINT16_T(0x2345));
    QCOMPARE(info, UINT16_T(0x42));
    UINT32_T status32 = 0;
    QCOMPARE(tkcmdsetCSAFE_get_V3_update_status(0, &status32, &info), ERRCODE_T(0));
    QCOMPARE(status32, 0x00012345u);
    TKUSB_UPDATE_STATUS binaryStatus{};
    UINT16_T replyLength = 10;
    QCOMPARE(tkcmdsetDDI_get_update_status(0, &binaryStatus, &replyLength), ERRCODE_T(0));
    QCOMPARE(binaryStatus.status, UINT16_T(0x2345));
    TKUSB_V3_UPDATE_STATUS v3{};
    QCOMPARE(tkcmdsetDDI_get_V3_update_status(0, &v3, &replyLength), ERRCODE_T(0));
    QCOMPARE(v3.status, 0x00012345u);
    QCOMPARE(v3.info, UINT16_T(0x42));
}

void TestDeviceLibSim::ergNumberResetAndHandshake()
{
    LibraryOnBus lib;
    auto m = monitor();
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    QCOMPARE(tkcmdsetCSAFE_reset_erg_num(0), ERRCODE_T(0));
    const UINT32_T hwRequest[] = {0x7E, 0x82};
    UINT32_T reply[32];
    UINT16_T count = 32;
    QCOMPARE(tkcmdsetCSAFE_command(0, 2, hwRequest, &count, reply), ERRCODE_T(0));
    auto log = m->log();
    // reset_erg_num goes to destination 0xFF, the value the asynchronous time-out rows treat as
    // broadcast. The command that follows goes to 0xFD.
    QCOMPARE(log[0].destination, uint8_t(0xFF));
    QCOMPARE(log[1].destination, uint8_t(0xFD));
    // Three words: wrapper, command and the serial number.
    QCOMPARE(count, UINT16_T(3));
    const UINT32_T serial = reply[2];
    QCOMPARE(serial, 0x12345678u);

    // The answer is the serial number twice, enciphered with the shared key.
    auto answer = [&](const UINT32_T* key) {
        UINT32_T block[2] = {serial, serial}, sealed[2];
        // 8 bytes, the two serial words, are enciphered as one block.
        UINT32_T length = 8;
        tkcipher_encode(reinterpret_cast<UINT8_T*>(sealed), reinterpret_cast<UINT8_T*>(block), key, &length);
        // Wrapper 0x76 and command 0x1A, then the serial and the two enciphered words.
        const UINT32_T words[] = {0x76, 0x1A, serial, sealed[0], sealed[1]};
        UINT16_T n = 32;
        const ERRCODE_T r = tkcmdsetCSAFE_command(0, 5, words, &n, reply);
        // The lambda returns the monitor's verdict word, or -1 when the exchange failed or the
        // reply was too short to hold it.
        return r == TKERR_SUCCESS && n >= 3 ? int(reply[2]) : -1;
    };
    const UINT32_T wrongKey[4] = {1, 2, 3, 4};
    // A wrong key is not an exchange error: the monitor answers with verdict 0.
    QCOMPARE(answer(wrongKey), 0);
    tkcipher_set_authenkey(sim::kTestKey);
    // The answer sealed with apcomm_authenkey1 after setting sim::kTestKey gets verdict 1.
    QCOMPARE(answer(apcomm_authenkey1), 1);
    QVERIFY(m->authenticated());
    // The key is cleared again so that later tests do not inherit it.
    tkcipher_set_authenkey(nullptr);

    const UINT32_T version[] = {0x7E, 0x80};
    count = 32;
    QCOMPARE(tkcmdsetCSAFE_command(0, 2, version, &count, reply), ERRCODE_T(0));
    // Wrapper, command, 16 text characters and the terminating zero, one word each, as in
    // textFields.
    QCOMPARE(count, UINT16_T(2 + 16 + 1));
    QCOMPARE(char(reply[2]), 'K');
    const UINT32_T config[] = {0x7E, 0x9A};
    count = 32;
    QCOMPARE(tkcmdsetCSAFE_command(0, 2, config, &count, reply), ERRCODE_T(0));
    QCOMPARE(count, UINT16_T(8));
    // The eighth word of the configuration reply is 64.
    QCOMPARE(reply[7], 64u);
}

void TestDeviceLibSim::factoryResetReturnsScreenStateResult()
{
    LibraryOnBus lib;
    auto m = monitor();
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    QCOMPARE(tkcmdsetCSAFE_set_factory_defaults(0), ERRCODE_T(0));
    // After the reset, the screen-state exchange left type 2 and value 0x16 on the monitor.
    QCOMPARE(m->screenType(), uint8_t(2));
    QCOMPARE(m->screenValue(), uint8_t(0x16));
    // The first request logged is the reset itself: wrapper 75, length 01, command C0.
    QCOMPARE(m->log()[0].request, (std::vector<uint8_t>{0x75, 0x01, 0xC0}));
    // The protocol time-out is 150 again after the reset.
    QCOMPARE(tkcmdsetDDI_get_protocol_timeout(), UINT16_T(150));

    // The reset's own answer does not decide the outcome; the screen-state exchange does.
    m->injectFault(Fault::BadChecksum);
    // A bad checksum on the reset's own reply, with skip 0, still ends in success.
    QCOMPARE(tkcmdsetCSAFE_set_factory_defaults(0), ERRCODE_T(0));
    m->injectFault(Fault::BadChecksum, 1);
    // With skip 1 the bad checksum hits the screen-state reply, and its error is returned.
    QCOMPARE(tkcmdsetCSAFE_set_factory_defaults(0), TKFRAME_CSAFE_FRAME_CHKSM_ERR);
    // The time-out is back at 150 even when the reset fails.
    QCOMPARE(tkcmdsetDDI_get_protocol_timeout(), UINT16_T(150));
}

// Exchanges started from two threads (a timer while the factory reset runs on a worker)
// must not mix their frames or answers.
void TestDeviceLibSim::exchangesFromTwoThreadsStayApart()
{
    LibraryOnBus lib;
    auto m = monitor();
    m->setCard(randomCard(3));
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    std::vector<UINT8_T> a(8192), b(8192);
    // The results start at -1, so a call that never ran cannot pass as success.
    ERRCODE_T ra = -1, rb = -1;
    UINT32_T na = 0, nb = 0;
    // The worker reads the first 8192 bytes (128 blocks) while this thread makes 20 short
    // exchanges and then reads the next 8192.
    std::thread other([&] { ra = tkcmdsetCSAFE_read_logblk8(0, 0, 8192, a.data(), &na); });
    for (int i = 0; i < 20; ++i) {
        UINT8_T language = 0;
        QCOMPARE(tkcmdsetCSAFE_get_language_type(0, &language), ERRCODE_T(0));
    }
    rb = tkcmdsetCSAFE_read_logblk8(0, 8192, 8192, b.data(), &nb);
    // join before the comparisons, since ra, na and a are written by the worker.
    other.join();
    QCOMPARE(ra, ERRCODE_T(0));
    QCOMPARE(rb, ERRCODE_T(0));
    const auto card = m->card();
    QVERIFY(std::equal(a.begin(), a.end(), card.begin()));
    QVERIFY(std::equal(b.begin(), b.end(), card.begin() + 8192));
}

void TestDeviceLibSim::binaryBlockLimits()
{
    LibraryOnBus lib;
    auto config = testMonitorConfig();
    // 64-byte reports in both directions bound the block sizes tested below.
    config.outputSizes = {64};
    config.inputSizes = {64};
    auto m = std::make_shared<sim::Monitor>(config);
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    UINT16_T size = 0;
    QCOMPARE(tkcmdsetDDI_max_report_size(0, &size), ERRCODE_T(0));
    QCOMPARE(size, UINT16_T(64));
    UINT8_T data[128];
    for (int i = 0; i < 128; ++i)
        data[i] = UINT8_T(i * 3);
    UINT16_T replyLength = 0;
    // In one 64-byte report, write_flashblk16 fits 27 words (54 bytes) but not 28 (56 bytes). A
    // refused block fails as a write error.
    QCOMPARE(tkcmdsetDDI_write_flashblk16(0, 0x100, data, 27, &replyLength), ERRCODE_T(0));
    QCOMPARE(tkcmdsetDDI_write_flashblk16(0, 0x100, data, 28, &replyLength), TKUSB_WRITE_FAILED_ERR);
    UINT8_T back[128] = {};
    QCOMPARE(tkcmdsetDDI_read_flashblk16(0, 0x100, back, 27, &replyLength), ERRCODE_T(0));
    QVERIFY(std::equal(data, data + 54, back));
    // A flash read of 27 words succeeds; a read of 32 words is refused as a read failure.
    QCOMPARE(tkcmdsetDDI_read_flashblk16(0, 0x100, back, 32, &replyLength), TKUSB_READ_FAILED_ERR);
    // write_eeblk8 fits 56 bytes but not 58.
    QCOMPARE(tkcmdsetDDI_write_eeblk8(0, 128, data, 56, &replyLength), ERRCODE_T(0));
    QCOMPARE(tkcmdsetDDI_write_eeblk8(0, 128, data, 58, &replyLength), TKUSB_WRITE_FAILED_ERR);
    // read_eeblk8 fits 63 bytes but not 64.
    QCOMPARE(tkcmdsetDDI_read_eeblk8(0, 128, back, 63, &replyLength), ERRCODE_T(0));
    QVERIFY(std::equal(data, data + 56, back));
    QCOMPARE(tkcmdsetDDI_read_eeblk8(0, 128, back, 64, &replyLength), TKUSB_READ_FAILED_ERR);
    // A zero-length write succeeds.
    QCOMPARE(tkcmdsetDDI_write_memblk8(0, 0x2000, data, 0, &replyLength), ERRCODE_T(0));
    QCOMPARE(m->exchanges(), 4); // nothing sent for refused or empty blocks
    // A monitor that answers fewer bytes than asked for never passes stale bytes on.
    m->injectFault(Fault::ShortBinaryReply);
    // The short binary reply is reported as incomplete.
    QCOMPARE(tkcmdsetDDI_read_spiflashblk8(0, 0, back, 40, &replyLength), TKUSB_READ_INCOMPLETE_ERR);
}

void TestDeviceLibSim::binaryCommands()
{
    LibraryOnBus lib;
    auto m = monitor();
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    UINT16_T replyLength = 0;
    const UINT16_T words[3] = {0x1234, 0x5678, 0x9ABC};
    QCOMPARE(tkcmdsetDDI_write_memblk16(0, 0x40, words, 3, &replyLength), ERRCODE_T(0));
    UINT8_T ram[6];
    QCOMPARE(tkcmdsetDDI_read_memblk8(0, 0x40, ram, 6, &replyLength), ERRCODE_T(0));
    // Words written 16 bits at a time read back as bytes in host memory order.
    QCOMPARE(QByteArray(reinterpret_cast<char*>(ram), 6),
             QByteArray(reinterpret_cast<const char*>(words), 6));
    const UINT8_T spi[5] = {9, 8, 7, 6, 5};
    // 0x3FFFF0 + 5 = 0x3FFFF5 is written and read back whole.
    QCOMPARE(tkcmdsetDDI_write_spiflashblk8(0, 0x3FFFF0, spi, 5, &replyLength), ERRCODE_T(0));
    UINT8_T spiBack[5];
    QCOMPARE(tkcmdsetDDI_read_spiflashblk8(0, 0x3FFFF0, spiBack, 5, &replyLength), ERRCODE_T(0));
    QVERIFY(std::equal(spi, spi + 5, spiBack));
    // 0x3FFFFE + 5 runs 3 bytes past 0x400000, and the monitor's error -10134 comes back
    // unchanged.
    QCOMPARE(tkcmdsetDDI_read_spiflashblk8(0, 0x3FFFFE, spiBack, 5, &replyLength), ERRCODE_T(-10134));
    UINT32_T crc = 0;
    // The length is a word count: the monitor's word CRC over 1024 erased words.
    QCOMPARE(tkcmdsetDDI_get_image_crc(0, 0, &crc, 1024, &replyLength), ERRCODE_T(0));
    const std::vector<uint8_t> erased(4096, 0xFF);
    // 1024 words over 4096 erased bytes means four bytes per word.
    QCOMPARE(crc, sim::MemoryModel::wordCrc(erased.data(), 1024));
    UINT32_T value = 0;
    QCOMPARE(tkcmdsetDDI_special(0, 84, 0x4000000, &value), ERRCODE_T(0));
    QCOMPARE(value, 0x200000u);
    UINT8_T mode = 0;
    QCOMPARE(tkcmdsetDDI_get_buffer_mode(0, &mode), ERRCODE_T(0));
    QCOMPARE(mode, UINT8_T(2));
    // The monitor's own code passes up unchanged: 00 D8 6B is -10133.
    QCOMPARE(tkcmdsetDDI_special(0, 99, 0, &value), ERRCODE_T(-10133));
    // A failed special command leaves the value at 0.
    QCOMPARE(value, 0u);
    const char text[] = "HELLO";
    QCOMPARE(tkcmdsetDDI_echo(0, reinterpret_cast<const UINT8_T*>(text), 6), ERRCODE_T(0));
    const auto echo = m->log().back().request;
    QCOMPARE(echo[0], uint8_t(0x0A));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(echo.data()) + 1, 6), QByteArray(text, 6));
    // Echo request: command byte 0x0A, the 6 text bytes with their zero, then zero padding to the
    // end of the report.
    QVERIFY(std::all_of(echo.begin() + 7, echo.end(), [](uint8_t b) { return b == 0; }));
    // The value for 4,000,000 would not fit a UINT16_T and comes back as 65535.
    QCOMPARE(tkcmdsetUSB_crc_timeout(1000000), UINT16_T(23800));
    QCOMPARE(tkcmdsetUSB_crc_timeout(4000000), UINT16_T(65535));
}

// The report is chosen by the request length in buffer mode 1 and by the expected reply
// length in mode 2; it is written whole, after its id byte.
void TestDeviceLibSim::reportSelection()
{
    LibraryOnBus lib;
    auto m = monitor();
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    UINT8_T data[23] = {};
    UINT16_T replyLength = 0;
    QCOMPARE(tkcmdsetDDI_write_memblk8(0, 0, data, 23, &replyLength), ERRCODE_T(0)); // 30-byte request
    // The 30-byte request is sent in a 62-byte report.
    QCOMPARE(m->log().back().reportSize, size_t(62));
    UINT8_T state = 0;
    QCOMPARE(tkcmdsetCSAFE_get_quillet_state(0, &state), ERRCODE_T(0)); // expects 100 bytes
    // A 100-byte expected reply picks the 120-byte report.
    QCOMPARE(m->log().back().reportSize, size_t(120));
    UINT8_T reply[200];
    UINT16_T expected = 121;
    const UINT8_T request[1] = {0x0C};
    // An expected reply of 121 bytes fits no report and is refused.
    QCOMPARE(tkusb_transceive(0, request, 1, reply, &expected, 100), TKUSB_TOOLONG_REPORT_ERR);
}

void TestDeviceLibSim::stringDescriptors()
{
    LibraryOnBus lib;
    auto config = testMonitorConfig("430099999");
    // This monitor has no hardware-version text.
    config.hasHwVersion = false;
    lib.bus.plug(std::make_shared<sim::Monitor>(config));
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    char text[20];
    QCOMPARE(tkcmdsetDDI_fw_version(0, text, sizeof text), ERRCODE_T(0));
    QCOMPARE(QByteArray(text), QByteArray("KELM4-000373-105"));
    QCOMPARE(tkcmdsetDDI_loader_fw_version(0, text, sizeof text), ERRCODE_T(0));
    QCOMPARE(QByteArray(text), QByteArray("KELM4-LDR-010"));
    char serial[16];
    QCOMPARE(tkcmdsetDDI_serial_number(0, serial, sizeof serial), ERRCODE_T(0));
    QCOMPARE(QByteArray(serial), QByteArray("430099999"));
    std::memset(text, 'x', sizeof text);
    // The failed lookup still leaves the buffer's last byte as a terminator.
    QCOMPARE(tkcmdsetDDI_hw_version(0, text, sizeof text), TKUSB_IOREGISTRY_ERR);
    QCOMPARE(text[19], '\0');
    char small[6];
    QCOMPARE(tkcmdsetDDI_fw_version(0, small, sizeof small), ERRCODE_T(0));
    // A 6-byte buffer keeps the first five characters and the zero.
    QCOMPARE(QByteArray(small), QByteArray("KELM4"));
}

void TestDeviceLibSim::modeSwitchReattachesWithLoaderId()
{
    LibraryOnBus lib;
    auto m = monitor();
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    // Feature 1 makes the monitor drop off the bus and come back.
    QCOMPARE(tkcmdsetDDI_set_feature(0, 1), ERRCODE_T(0));
    auto events = EventLog::instance().waitFor(3);
    QCOMPARE(events.size(), size_t(3));
    QCOMPARE(events[1].event, UINT8_T(TKUSB_EVENT_REMOVE));
    QCOMPARE(events[2].event, UINT8_T(TKUSB_EVENT_ATTACH));
    // The monitor comes back on the same unit 0, with product id 0x0102.
    QCOMPARE(events[2].unit, UINT16_T(0));
    QCOMPARE(events[2].productId, UINT16_T(0x0102));
    char text[20];
    QCOMPARE(tkcmdsetDDI_fw_version(0, text, sizeof text), ERRCODE_T(0));
    // The firmware text is now the loader's.
    QCOMPARE(QByteArray(text), QByteArray("KELM4-LDR-010"));
    // The feature request sent was 00 01.
    QCOMPARE(m->log()[0].request, (std::vector<uint8_t>{0x00, 0x01}));
}

void TestDeviceLibSim::generations_data()
{
    QTest::addColumn<int>("generation");
    QTest::addColumn<int>("productId");
    QTest::addColumn<int>("maxReport");
    QTest::addColumn<int>("loaderProbe");
    // Each generation sets the product id, the largest report and what special command 19 returns.
    QTest::newRow("Kelm3") << int(sim::Generation::Kelm3) << 0x0001 << 120 << 0;
    QTest::newRow("Kelm4") << int(sim::Generation::Kelm4) << 0x0002 << 120 << 0;
    QTest::newRow("Kelm5") << int(sim::Generation::Kelm5) << 0x0003 << 500 << 1;
}

void TestDeviceLibSim::generations()
{
    QFETCH(int, generation);
    QFETCH(int, productId);
    QFETCH(int, maxReport);
    QFETCH(int, loaderProbe);
    LibraryOnBus lib;
    auto m = std::make_shared<sim::Monitor>(
        sim::Config::forGeneration(sim::Generation(generation), sim::kTestKey, "500000001"));
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    auto events = EventLog::instance().waitFor(1);
    QCOMPARE(events.size(), size_t(1));
    QCOMPARE(int(events[0].productId), productId);
    UINT16_T size = 0;
    QCOMPARE(tkcmdsetDDI_max_report_size(0, &size), ERRCODE_T(0));
    QCOMPARE(int(size), maxReport);
    UINT32_T value = 9;
    // Special 19 returns 0 or 1 depending on the generation.
    QCOMPARE(tkcmdsetDDI_special(0, 19, 0, &value), ERRCODE_T(0));
    QCOMPARE(int(value), loaderProbe);
    // With reports above 500 bytes the largest read is 499 bytes.
    std::vector<UINT8_T> buffer(500);
    UINT16_T replyLength = 0;
    if (maxReport == 500) {
        QCOMPARE(tkcmdsetDDI_read_memblk8(0, 0, buffer.data(), 499, &replyLength), ERRCODE_T(0));
        QCOMPARE(tkcmdsetDDI_read_memblk8(0, 0, buffer.data(), 500, &replyLength), TKUSB_READ_FAILED_ERR);
    }
}

void TestDeviceLibSim::dispatchErrors()
{
    LibraryOnBus lib;
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    UINT8_T state = 0;
    // No unit 3 is attached, so the dispatch layer refuses it.
    QCOMPARE(tkcmdsetCSAFE_get_quillet_state(3, &state), TKDDI_INVALID_PORT_ERR);
    UINT16_T size = 0;
    QCOMPARE(tkcmdsetDDI_max_report_size(3, &size), TKDDI_INVALID_PORT_ERR);
    QCOMPARE(tkcmdsetDDI_discover_kelm3s(nullptr, 0, nullptr), TKDDI_NOT_IMPLEMENTED_ERR);
    // A lambda without captures converts to the plain function pointer the platform call takes. It
    // is refused because the fixture's registration already holds the slot.
    QCOMPARE(tkusb_platform_register_events3([](UINT16_T, UINT8_T, char*, char*, UINT16_T) {}),
             TKUSB_EVENT_REGISTER_ERR); // one registration at a time
    // A refused second registration leaves the first one hearing the events.
    QCOMPARE(lib.registerEvents(), TKUSB_EVENT_REGISTER_ERR);
    lib.bus.plug(monitor());
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    // The refused set-up leaves no protocol defined, so the next CSAFE call fails until one is set
    // again.
    QCOMPARE(tkcmdsetDDI_init_protocol(tkframe_build_csafe, tkframe_check_csafe, 1000, 513, 0),
             TKDDI_PROTOCOL_INIT_ERR);
    QCOMPARE(tkcmdsetCSAFE_get_quillet_state(0, &state), TKDDI_PROTOCOL_NOT_DEFINED_ERR);
    QCOMPARE(tkcmdsetCSAFE_init_protocol(0), ERRCODE_T(0));
    // A time-out of 0 passed to init_protocol reads back as 1000.
    QCOMPARE(tkcmdsetDDI_get_protocol_timeout(), UINT16_T(1000));
    QCOMPARE(tkcmdsetCSAFE_get_quillet_state(0, &state), ERRCODE_T(0));
    QCOMPARE(tkcmdsetDDI_shutdown_all(), ERRCODE_T(0));
    // After shutdown_all, the USB layer has no ports set up.
    QCOMPARE(tkcmdsetUSB_max_report_size(0, &size), TKUSB_NO_PORT_INIT_ERR);
}

namespace {
// File-static, so the logging handlers must be removed before the test ends.
std::vector<std::pair<int, QByteArray>> packets;
std::vector<std::pair<int, QByteArray>> messages;
void onPacket(UINT8_T direction, UINT16_T media, UINT16_T, const UINT8_T* bytes, UINT16_T length)
{
    // The key packs the direction into the tens and the medium into the units.
    packets.push_back({direction * 10 + media, QByteArray(reinterpret_cast<const char*>(bytes), length)});
}
void onMessage(ERRCODE_T code, const char* text)
{
    messages.push_back({code, QByteArray(text)});
}
} // namespace

void TestDeviceLibSim::packetAndMessageLogs()
{
    LibraryOnBus lib;
    auto m = monitor();
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    packets.clear();
    messages.clear();
    tkcmdsetDDI_init_log(onMessage, onPacket);
    UINT8_T state = 0;
    QCOMPARE(tkcmdsetCSAFE_get_quillet_state(0, &state), ERRCODE_T(0));
    // One packet is sent and one is received for the single exchange.
    QCOMPARE(packets.size(), size_t(2));
    QCOMPARE(packets[0].first, 1); // sent over USB
    QCOMPARE(packets[0].second.toHex(' '), QByteArray("f0 fd 00 7f 01 90 ee f2"));
    QCOMPARE(packets[1].first, 11); // received over USB
    // The received frame starts F0 00 FD: the reply's address bytes.
    QCOMPARE(packets[1].second.left(3).toHex(' '), QByteArray("f0 00 fd"));
    m->injectFault(Fault::NoReply);
    // The injected silence makes the exchange time out, which logs one message with the time-out
    // code.
    QCOMPARE(tkcmdsetCSAFE_get_quillet_state(0, &state), TKUSB_READ_TIMEOUT_ERR);
    QCOMPARE(messages.size(), size_t(1));
    QCOMPARE(messages[0].first, int(TKUSB_READ_TIMEOUT_ERR));
    QCOMPARE(messages[0].second, QByteArray("Error unpacking frame"));
    // Removing the handlers keeps later tests from writing into the file-static vectors.
    tkcmdsetDDI_init_log(nullptr, nullptr);
}

void TestDeviceLibSim::versionCodes()
{
    // Three of the strings give nonzero codes and the lowest gives 0; the running platform reports
    // 0x212 in this test environment.
    QCOMPARE(tkusb_platform_version_code("19.6.0"), UINT16_T(0x211));
    QCOMPARE(tkusb_platform_version_code("22.1.0"), UINT16_T(0x212));
    QCOMPARE(tkusb_platform_version_code("9.8.0"), UINT16_T(0));
    QCOMPARE(tkusb_platform_version_code("14.0.0"), UINT16_T(0x20B));
    QCOMPARE(tkusb_platform_version(), UINT16_T(0x212));
    QCOMPARE(tkcmdsetDDI_get_dll_version(), UINT16_T(1027));
    QCOMPARE(tkcmdsetUSB_get_dll_version(), UINT16_T(771));
    QCOMPARE(tkcmdsetCSAFE_get_dll_version(), UINT16_T(793));
}

void TestDeviceLibSim::asyncExchangeCompletesOnItsUnit()
{
    LibraryOnBus lib;
    auto first = monitor("430000001");
    auto second = monitor("430000002");
    lib.bus.plug(first);
    lib.bus.plug(second);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    const auto events = EventLog::instance().waitFor(2);
    QCOMPARE(events.size(), size_t(2));
    // The two monitors are announced in no fixed order, so the unit of the one with serial
    // 430000002 is read from the events.
    const UINT16_T unit = events[0].serial == "430000002" ? events[0].unit : events[1].unit;
    // What the synchronous exchange makes of the same request.
    UINT8_T expected[TKDDI_FRAME_BUFFER_SIZE];
    UINT16_T expectedLength = 100;
    // The synchronous exchange's contents are the reference for the asynchronous completions
    // below.
    QCOMPARE(tkcmdsetDDI_do_protocol(unit, 3, kCardStateContents, &expectedLength, expected), ERRCODE_T(0));

    // Nobody takes completions yet.
    QCOMPARE(tkcmdsetDDI_do_protocol_async(unit, 3, kCardStateContents, 100, nullptr),
             TKUSB_ASYNC_UNREGISTERED);
    AsyncCompletions async(tkcmdsetDDI_usb_asyncio, 1000, 1000, 1000);
    QCOMPARE(async.result, ERRCODE_T(0));
    // A second USB registration is refused while one holds the slot.
    QCOMPARE(tkcmdsetUSB_register_asyncio(tkcmdsetDDI_usb_asyncio, 1000, 1000, 1000),
             TKUSB_EVENT_REGISTER_ERR);
    int tag = 0;
    QCOMPARE(tkcmdsetDDI_do_protocol_async(unit, 3, kCardStateContents, 100, &tag), ERRCODE_T(0));
    auto done = CompletionLog::instance().waitFor(1);
    QCOMPARE(done.size(), size_t(1));
    QCOMPARE(done[0].unit, unit);
    QCOMPARE(done[0].result, ERRCODE_T(0));
    QCOMPARE(done[0].context, static_cast<void*>(&tag));
    // The asynchronous completion carries the same unstuffed contents as the synchronous exchange.
    QCOMPARE(done[0].bytes, bytes(expected, expectedLength));
    QCOMPARE(second->exchanges(), 2);
    // Only the addressed monitor saw the two exchanges.
    QCOMPARE(first->exchanges(), 0);

    // A built frame, to the other unit.
    int otherTag = 0;
    // With units 0 and 1, 1 - unit is the other monitor. This call takes a frame already built,
    // not contents.
    QCOMPARE(tkcmdsetDDI_do_command_async(UINT16_T(1 - unit), kCardStateFrame, sizeof kCardStateFrame, 100,
                                          &otherTag),
             ERRCODE_T(0));
    done = CompletionLog::instance().waitFor(2);
    QCOMPARE(done.size(), size_t(2));
    QCOMPARE(done[1].unit, UINT16_T(1 - unit));
    QCOMPARE(done[1].context, static_cast<void*>(&otherTag));
    QCOMPARE(done[1].bytes, bytes(expected, expectedLength));
    // The other monitor saw exactly this one exchange.
    QCOMPARE(first->exchanges(), 1);
    // Unit 7 does not exist.
    QCOMPARE(tkcmdsetDDI_do_command_async(7, kCardStateFrame, sizeof kCardStateFrame, 100, nullptr),
             TKDDI_INVALID_PORT_ERR);

    // Unchecked, the input report comes as it was read: the reply frame and the rest of the report.
    QCOMPARE(tkcmdsetUSB_unregister_asyncio(), ERRCODE_T(0));
    QCOMPARE(tkcmdsetUSB_unregister_asyncio(), TKUSB_EVENT_REGISTER_ERR);
    // The no_unstuff handlers pass the input report on as it was read, without checking or
    // unstuffing it.
    QCOMPARE(tkcmdsetUSB_register_asyncio(tkcmdsetDDI_usb_asyncio_no_unstuff, 1000, 1000, 1000),
             ERRCODE_T(0));
    QCOMPARE(tkcmdsetDDI_register_asyncio_no_unstuff(&CompletionLog::callback), ERRCODE_T(0));
    QCOMPARE(tkcmdsetDDI_do_command_async(unit, kCardStateFrame, sizeof kCardStateFrame, 100, &tag),
             ERRCODE_T(0));
    done = CompletionLog::instance().waitFor(3);
    QCOMPARE(done.size(), size_t(3));
    QCOMPARE(done[2].result, ERRCODE_T(0));
    // The raw bytes start with the frame's F0 rather than with contents.
    QCOMPARE(done[2].bytes.at(0), char(0xF0));
    UINT8_T contents[TKDDI_FRAME_BUFFER_SIZE];
    UINT16_T length = UINT16_T(done[2].bytes.size());
    // The test holds the exchange lock around its own call to the framer, which uses the global
    // tkframe_state.
    tkcmdsetDDI_exchange_lock();
    const ERRCODE_T checked =
        tkframe_check_csafe(reinterpret_cast<const UINT8_T*>(done[2].bytes.constData()), contents, &length);
    tkcmdsetDDI_exchange_unlock();
    QCOMPARE(checked, ERRCODE_T(0));
    QCOMPARE(bytes(contents, length), bytes(expected, expectedLength));
}

// While a request waits for its reply, the monitor takes no other request: neither a second
// asynchronous one nor a synchronous exchange, whose reply could be taken for the other's.
void TestDeviceLibSim::asyncRequestIsOneAtATime()
{
    LibraryOnBus lib;
    auto m = monitor();
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    // The 60000 time-outs keep the unanswered request pending for the whole test.
    AsyncCompletions async(tkcmdsetDDI_usb_asyncio, 60000, 60000, 60000);
    int tag = 0;
    // A reply that fits no report is refused before anything is sent.
    QCOMPARE(tkusb_send_async(0, kCardStateFrame, sizeof kCardStateFrame, 121, &tag),
             TKUSB_TOOLONG_REPORT_ERR);
    QCOMPARE(tkusb_send_async(9, kCardStateFrame, sizeof kCardStateFrame, 100, &tag), TKUSB_INVALID_PORT_ERR);
    // The first request gets no reply and so stays pending.
    m->injectFault(Fault::NoReply);
    QCOMPARE(tkcmdsetDDI_do_protocol_async(0, 3, kCardStateContents, 100, &tag), ERRCODE_T(0));
    QCOMPARE(tkcmdsetDDI_do_protocol_async(0, 3, kCardStateContents, 100, &tag), TKUSB_ASYNC_INPROGRESS_ERR);
    UINT8_T state = 0;
    QCOMPARE(tkcmdsetCSAFE_get_quillet_state(0, &state), TKUSB_ASYNC_INPROGRESS_ERR);
    // Neither refused request reached the monitor.
    QCOMPARE(m->exchanges(), 1);

    // .get() takes the raw usb_device pointer that the platform calls below expect.
    usb_device* device = tkusb_platform_get_device(0).get();
    QCOMPARE(tkusb_platform_async_cancel(device), TKUSB_ASYNC_UNREGISTERED);
    QCOMPARE(tkusb_platform_async_recv_complete(device), TKUSB_ASYNC_UNREGISTERED);
    QCOMPARE(tkusb_platform_async_send_issue(device), TKUSB_UNSUPPORTED);
    QCOMPARE(tkusb_platform_async_recv_issue(device), TKUSB_UNSUPPORTED);
    // waitFor(0) returns at once: no completion arrived for the pending request.
    QVERIFY(CompletionLog::instance().waitFor(0).empty());
}

void TestDeviceLibSim::asyncNoAnswerCompletesWithTimeout_data()
{
    // Each row gives a short time-out only to the kind of request its frame is, so that the
    // request ends within the test's wait only when its destination chose that time-out.
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<int>("normal");
    QTest::addColumn<int>("broadcast");
    QTest::addColumn<int>("multicast");
    const QByteArray toOne = bytes(kCardStateFrame, sizeof kCardStateFrame);
    QByteArray broadcast = toOne, multicast = toOne, e9 = toOne;
    // Byte 1 of a CSAFE frame is the destination. 0xFF selects the broadcast time-out, 0xE3 the
    // multicast one, and 0xE9 the time-out for one monitor.
    broadcast[1] = char(0xFF);
    multicast[1] = char(0xE3);
    e9[1] = char(0xE9);
    QTest::newRow("to one monitor") << toOne << false << 100 << 60000 << 60000;
    QTest::newRow("broadcast") << broadcast << false << 60000 << 100 << 60000;
    QTest::newRow("multicast") << multicast << false << 60000 << 60000 << 100;
    QTest::newRow("0xE9 is one monitor's") << e9 << false << 100 << 60000 << 60000;
    // In binary mode byte 5 decides instead: 0xE9 there selects the multicast time-out and 0xFF
    // the broadcast one, while the E3 at byte 2 of the second frame plays no part.
    QTest::newRow("binary mode, byte 5 0xE9") << QByteArray::fromHex("1f000000"
                                                                     "00e9")
                                              << true << 60000 << 60000 << 100;
    QTest::newRow("binary mode, byte 5 0xFF") << QByteArray::fromHex("1f00e300"
                                                                     "00ff")
                                              << true << 60000 << 100 << 60000;
}

// A request without an answer ends by the status tick: no data, length 0, -10107 and the
// request's context; the monitor then serves exchanges again.
void TestDeviceLibSim::asyncNoAnswerCompletesWithTimeout()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, binary);
    QFETCH(int, normal);
    QFETCH(int, broadcast);
    QFETCH(int, multicast);
    LibraryOnBus lib;
    auto m = monitor();
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    // Binary rows switch binary mode on; it is switched off again after the completion.
    if (binary)
        QCOMPARE(tkcmdsetDDI_set_binary_protocol(0, 1), ERRCODE_T(0));
    AsyncCompletions async(tkcmdsetDDI_usb_asyncio, UINT16_T(normal), UINT16_T(broadcast),
                           UINT16_T(multicast));
    m->injectFault(Fault::NoReply);
    int tag = 0;
    QCOMPARE(tkcmdsetDDI_do_command_async(0, reinterpret_cast<const UINT8_T*>(frame.constData()),
                                          UINT16_T(frame.size()), 100, &tag),
             ERRCODE_T(0));
    // A 60000 time-out would outlast this 10000 wait, so the request ends in time only when its
    // destination chose the 100 one.
    const auto done = CompletionLog::instance().waitFor(1, 10000);
    QCOMPARE(done.size(), size_t(1));
    QCOMPARE(done[0].unit, UINT16_T(0));
    QCOMPARE(done[0].result, TKUSB_READ_TIMEOUT_ERR);
    QVERIFY(done[0].bytes.isEmpty());
    QCOMPARE(done[0].context, static_cast<void*>(&tag));
    // Turning binary mode off is accepted on CSAFE rows too, so every row restores CSAFE before
    // the next exchanges.
    QCOMPARE(tkcmdsetDDI_set_binary_protocol(0, 0), ERRCODE_T(0));
    UINT8_T state = 0;
    QCOMPARE(tkcmdsetCSAFE_get_quillet_state(0, &state), ERRCODE_T(0));
    // After the time-out, a new asynchronous request is accepted and completes with success.
    QCOMPARE(tkcmdsetDDI_do_protocol_async(0, 3, kCardStateContents, 100, &tag), ERRCODE_T(0));
    QCOMPARE(CompletionLog::instance().waitFor(2).back().result, ERRCODE_T(0));
}

void TestDeviceLibSim::eventSlotHoldsOneGeneration_data()
{
    // rN registers generation N (x3 with no callback), uN unregisters it, sN installs its
    // handlers again; d and du register and unregister through the dispatch layer.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("results");
    QTest::newRow("first while the third holds the slot") << "r3 r1"
                                                          << "0 -10124";
    QTest::newRow("second while the first holds it") << "r1 r2"
                                                     << "0 -10124";
    QTest::newRow("third while the second holds it") << "r2 r3"
                                                     << "0 -10124";
    QTest::newRow("the same generation twice") << "r2 r2"
                                               << "0 -10124";
    QTest::newRow("unregistering with none registered") << "u1 u2 u3"
                                                        << "-10124 -10124 -10124";
    // Trace: r3 takes the slot. u1 and u2 are refused because their generations are not
    // registered. r1 is refused while 3 still holds the slot. u3 frees it, and r1 then succeeds.
    QTest::newRow("unregistering another generation leaves the slot held") << "r3 u1 u2 r1 u3 r1"
                                                                           << "0 -10124 -10124 -10124 0 0";
    QTest::newRow("each generation once the one before is gone") << "r1 u1 r2 u2 r3 u3 r1"
                                                                 << "0 0 0 0 0 0 0";
    // Installing handlers always succeeds and does not take the slot. r3 is refused while 2 holds
    // it; the first u2 frees it and the second u2 finds nothing.
    QTest::newRow("handlers installed again leave the slots alone") << "s1 s2 s3 r2 s3 r3 u2 u2"
                                                                    << "0 0 0 0 0 -10124 0 -10124";
    QTest::newRow("no callback") << "x3 r3"
                                 << "-10125 0";
    QTest::newRow("the dispatch layer's registration") << "d r1 r2 du r1"
                                                       << "0 -10124 -10124 0 0";
    // The port layer refuses null callbacks for generations 1 and 2. Its register and unregister
    // calls pair up, and a second unregister is refused.
    QTest::newRow("the port layer refuses no callback") << "x1 x2 p1 pu1 p2 pu2 pu2"
                                                        << "-10125 -10125 0 0 0 0 -10124";
    // The dispatch layer's generation 1 blocks generation 3, the platform's generation 2 and its
    // own generation 2. After du1 frees it, d2 takes the slot, d is refused, and du2, d1 and du1
    // then succeed in turn.
    QTest::newRow("the dispatch layer's first and second generations")
        << "d1 d r2 d2 du1 d2 d du2 d1 du1"
        << "0 -10124 -10124 -10124 0 0 -10124 0 0 0";
    QTest::newRow("the dispatch layer refuses no callback") << "dx1 dx2 dx3 d2"
                                                            << "-10125 -10125 -10125 0";
}

void TestDeviceLibSim::eventSlotHoldsOneGeneration()
{
    QFETCH(QString, steps);
    QFETCH(QString, results);
    LibraryOnBus lib;
    const QStringList ops = steps.split(' ');
    const QStringList expected = results.split(' ');
    QCOMPARE(ops.size(), expected.size());
    for (int i = 0; i < ops.size(); ++i) {
        const QString& op = ops[i];
        // got starts at 1, which is no expected value, so an op name that matches no branch fails
        // the step.
        ERRCODE_T got = 1;
        if (op == "r1")
            got = tkusb_monitor_register(&EventLog::callback1);
        else if (op == "r2")
            got = tkusb_monitor_register2(&EventLog::callback2);
        else if (op == "r3")
            got = tkusb_monitor_register3(&EventLog::callback);
        else if (op == "x3")
            got = tkusb_monitor_register3(nullptr);
        else if (op == "u1")
            got = tkusb_monitor_unregister();
        else if (op == "u2")
            got = tkusb_monitor_unregister2();
        else if (op == "u3")
            got = tkusb_monitor_unregister3();
        else if (op == "s1")
            got = tkusb_monitor_setup_events();
        else if (op == "s2")
            got = tkusb_monitor_setup_events2();
        else if (op == "s3")
            got = tkusb_monitor_setup_events3();
        else if (op == "x1")
            got = tkusb_register_device_events(nullptr);
        else if (op == "x2")
            got = tkusb_register_device_events2(nullptr);
        else if (op == "p1")
            got = tkusb_register_device_events(&EventLog::callback1);
        else if (op == "p2")
            got = tkusb_register_device_events2(&EventLog::callback2);
        else if (op == "pu1")
            got = tkusb_unregister_device_events();
        else if (op == "pu2")
            got = tkusb_unregister_device_events2();
        else if (op == "d")
            got = lib.registerEvents();
        else if (op == "du")
            got = tkcmdsetDDI_unregister_events3();
        else if (op == "d1")
            got = tkcmdsetDDI_register_events(&EventLog::callback1);
        else if (op == "d2")
            got = tkcmdsetDDI_register_events2(&EventLog::callback2);
        else if (op == "du1")
            got = tkcmdsetDDI_unregister_events();
        else if (op == "du2")
            got = tkcmdsetDDI_unregister_events2();
        else if (op == "dx1")
            got = tkcmdsetDDI_register_events(nullptr);
        else if (op == "dx2")
            got = tkcmdsetDDI_register_events2(nullptr);
        else if (op == "dx3")
            got = tkcmdsetDDI_register_events3(nullptr);
        // The message names the step, its op and the value received.
        QVERIFY2(int(got) == expected[i].toInt(),
                 qPrintable(QString("step %1 (%2) gave %3").arg(i).arg(op).arg(got)));
    }
}

void TestDeviceLibSim::firstAndSecondGenerationEvents_data()
{
    // Events as "port/event/product/serial"; the first generation has port and event only.
    // The layer registered with: the platform or the port layer, which report ports, or the
    // dispatch layer, which reports units. Until the second registration the units are numbered
    // as the ports are; the second registration empties the unit maps, so the units are given out
    // afresh from 0 in the order the monitors are announced again.
    QTest::addColumn<QString>("layer");
    QTest::addColumn<int>("generation");
    QTest::addColumn<QStringList>("expected");
    // Events that arrive before re-registration: 3 for the first generation and 5 for the second.
    QTest::addColumn<int>("beforeAgain");
    const QString product = "Velmarix Kelm4 Monitor";
    // First-generation entries have empty product and serial texts. They are the first monitor's
    // arrival, the second's arrival and the first's removal; the keyboard never appears.
    const QStringList first{"0/1//", "1/1//", "0/2//"};
    // The second generation also hears the keyboard arrive and leave, with its product and serial
    // texts.
    const QStringList second{"0/1/" + product + "/430000001", "0/3/Keyboard/F00001", "0/4/Keyboard/F00001",
                             "1/1/" + product + "/430000002", "0/2/" + product + "/430000001"};
    for (const char* layer : {"platform", "port"}) {
        // The platform and port layers report ports. After re-registering, the first generation
        // hears only of the third monitor, on port 2, while the second also hears the monitor
        // still on port 1 announced again.
        QTest::addRow("first, %s", layer) << layer << 1 << first + QStringList{"2/1//"} << 3;
        QTest::addRow("second, %s", layer)
            << layer << 2
            << second + QStringList{"1/1/" + product + "/430000002", "2/1/" + product + "/430000003"} << 5;
    }
    // The dispatch layer hands out units afresh. The first generation sees the third monitor as
    // unit 0; the second sees the re-announced monitor as 0 and the third as 1.
    QTest::newRow("first, dispatch") << "dispatch" << 1 << first + QStringList{"0/1//"} << 3;
    QTest::newRow("second, dispatch")
        << "dispatch" << 2
        << second + QStringList{"0/1/" + product + "/430000002", "1/1/" + product + "/430000003"} << 5;
}

// The first generation hears of the maker's monitors only, and of each only when its arrival
// opened it; the second hears every event with the product and serial texts.
void TestDeviceLibSim::firstAndSecondGenerationEvents()
{
    QFETCH(QString, layer);
    QFETCH(int, generation);
    QFETCH(QStringList, expected);
    QFETCH(int, beforeAgain);
    LibraryOnBus lib;
    auto registerGeneration = [&] {
        if (layer == "dispatch")
            return generation == 1 ? tkcmdsetDDI_register_events(&EventLog::callback1)
                                   : tkcmdsetDDI_register_events2(&EventLog::callback2);
        if (layer == "port")
            return generation == 1 ? tkusb_register_device_events(&EventLog::callback1)
                                   : tkusb_register_device_events2(&EventLog::callback2);
        return generation == 1 ? tkusb_monitor_register(&EventLog::callback1)
                               : tkusb_monitor_register2(&EventLog::callback2);
    };
    auto unregisterGeneration = [&] {
        if (layer == "dispatch")
            return generation == 1 ? tkcmdsetDDI_unregister_events() : tkcmdsetDDI_unregister_events2();
        if (layer == "port")
            return generation == 1 ? tkusb_unregister_device_events() : tkusb_unregister_device_events2();
        return generation == 1 ? tkusb_monitor_unregister() : tkusb_monitor_unregister2();
    };
    const std::string first = lib.bus.plug(monitor("430000001"));
    QCOMPARE(registerGeneration(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    // The foreign keyboard is plugged and unplugged at once, giving only its arrival and removal.
    lib.bus.unplug(lib.bus.plugForeign("Keyboard", 0x046D, 0x55, false));
    lib.bus.plug(monitor("430000002"));
    lib.bus.unplug(first);
    // All earlier events must arrive before re-registering, so they do not mix with the
    // announcements that follow.
    QCOMPARE(EventLog::instance().waitFor(size_t(beforeAgain)).size(), size_t(beforeAgain));
    // Registered again, the monitor still attached is announced once more: it was open already.
    QCOMPARE(unregisterGeneration(), ERRCODE_T(0));
    QCOMPARE(registerGeneration(), ERRCODE_T(0));
    lib.bus.plug(monitor("430000003"));
    QStringList got;
    for (const auto& e : EventLog::instance().waitFor(size_t(expected.size())))
        got << QString("%1/%2/%3/%4")
                   .arg(e.unit)
                   .arg(e.event)
                   .arg(QString::fromStdString(e.product), QString::fromStdString(e.serial));
    QCOMPARE(got, expected);
}

// Units on the network port map are the network's: their operations are not offered, and
// their completions come from the network handler.
void TestDeviceLibSim::networkUnits()
{
    LibraryOnBus lib;
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    char product[] = "Kelm4 on the network";
    char serial[] = "N1";
    // A network attach on port 9 takes the first free unit, 0, and is reported like a monitor
    // arriving.
    tkcmdsetDDI_network_event(9, TKDDI_EVENT_ATTACH, product, serial, 0);
    auto events = EventLog::instance().waitFor(1);
    QCOMPARE(events.size(), size_t(1));
    QCOMPARE(events[0].unit, UINT16_T(0));
    QCOMPARE(events[0].serial, std::string("N1"));
    QCOMPARE(tkcmdsetDDI_get_media_type(0), UINT16_T(TKDDI_MEDIA_NETWORK));
    const UINT8_T text[] = "HI";
    // Network units refuse USB-only operations: echo and raw asynchronous frames are not
    // implemented, and set_feature treats the unit as an invalid port.
    QCOMPARE(tkcmdsetDDI_echo(0, text, 3), TKDDI_NOT_IMPLEMENTED_ERR);
    QCOMPARE(tkcmdsetDDI_do_command_async(0, kCardStateFrame, sizeof kCardStateFrame, 100, nullptr),
             TKDDI_NOT_IMPLEMENTED_ERR);
    QCOMPARE(tkcmdsetDDI_set_feature(0, 1), TKDDI_INVALID_PORT_ERR);
    lib.bus.plug(monitor());
    events = EventLog::instance().waitFor(2);
    QCOMPARE(events.size(), size_t(2));
    // The USB monitor takes the next unit, 1.
    QCOMPARE(events[1].unit, UINT16_T(1));
    QCOMPARE(tkcmdsetDDI_get_media_type(1), UINT16_T(TKDDI_MEDIA_USB));

    CompletionLog::instance().clear();
    QCOMPARE(tkcmdsetDDI_register_network_asyncio(&CompletionLog::callback), ERRCODE_T(0));
    // A reply frame from the monitor (source 0xFD) to the host: status 1, card state 1.
    const QByteArray contents = QByteArray::fromHex("017f03900101");
    // Worked checksum: 01 ^ 7F = 7E, ^ 03 = 7D, ^ 90 = ED, ^ 01 = EC, ^ 01 = ED. ED is no flag
    // value, so the reply needs no stuffing.
    char check = 0;
    for (char c : contents)
        check = char(check ^ c);
    QByteArray reply = QByteArray::fromHex("f000fd") + contents + check + char(0xF2);
    int tag = 0;
    // frame is taken by value, so each call gets its own writable copy.
    auto deliver = [&](UINT16_T port, QByteArray frame) {
        tkcmdsetDDI_network_asyncio(port, reinterpret_cast<UINT8_T*>(frame.data()), UINT16_T(frame.size()), 0,
                                    &tag);
    };
    deliver(9, reply);
    // Port 5 maps to no unit and yields no completion, which is why three deliveries give two
    // completions.
    deliver(5, reply); // no unit has this port
    // Flipping the low bit turns the checksum ED into EC, so the third delivery completes with a
    // checksum error and no bytes.
    reply[reply.size() - 2] = char(check ^ 1);
    deliver(9, reply);
    const auto done = CompletionLog::instance().waitFor(2);
    // Unregistered before the comparisons, since a failing QCOMPARE returns at once and would
    // leave the handler registered.
    tkcmdsetDDI_unregister_asyncio();
    QCOMPARE(done.size(), size_t(2));
    QCOMPARE(done[0].unit, UINT16_T(0));
    QCOMPARE(done[0].result, ERRCODE_T(0));
    QCOMPARE(done[0].bytes, contents);
    QCOMPARE(done[0].context, static_cast<void*>(&tag));
    QCOMPARE(done[1].result, TKFRAME_CSAFE_FRAME_CHKSM_ERR);
    QVERIFY(done[1].bytes.isEmpty());
}

// An asynchronous CSAFE command: its answer comes to the registered callback decoded into the
// same words as the synchronous command's, with the caller's context; failures come as results.
void TestDeviceLibSim::csafeAsyncCommandDecodesTheAnswer()
{
    LibraryOnBus lib;
    auto m = monitor();
    lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    const UINT32_T request[] = {0x7F, CSAFE_Kelm_GET_QUILLETSTATE};
    UINT32_T expected[8];
    UINT16_T expectedCount = 100;
    QCOMPARE(tkcmdsetCSAFE_command(0, 2, request, &expectedCount, expected), ERRCODE_T(0));
    // Three words: wrapper, command and the card state.
    QCOMPARE(expectedCount, UINT16_T(3));

    // The USB layer has no completion yet.
    QCOMPARE(tkcmdsetCSAFE_async_command(0, 2, request, 55), TKUSB_ASYNC_UNREGISTERED);
    CsafeCompletionLog::instance().clear();
    QCOMPARE(tkcmdsetCSAFE_register_asyncio(&CsafeCompletionLog::callback), ERRCODE_T(0));
    QCOMPARE(tkcmdsetUSB_register_asyncio(tkcmdsetDDI_usb_asyncio, 1000, 1000, 1000), ERRCODE_T(0));
    // The guard removes both registrations even when a comparison returns early.
    auto unregister = qScopeGuard([] {
        tkcmdsetUSB_unregister_asyncio();
        tkcmdsetCSAFE_unregister_asyncio();
    });

    QCOMPARE(tkcmdsetCSAFE_async_command(0, 2, request, 55), ERRCODE_T(0));
    auto done = CsafeCompletionLog::instance().waitFor(1);
    QCOMPARE(done.size(), size_t(1));
    QCOMPARE(done[0].unit, UINT16_T(0));
    QCOMPARE(done[0].result, ERRCODE_T(0));
    QCOMPARE(done[0].context, UINT16_T(55));
    QCOMPARE(done[0].words, std::vector<UINT32_T>(expected, expected + expectedCount));

    // A list the encoder refuses is never sent; an unknown unit is the dispatch layer's error.
    const UINT32_T unknown[] = {0x7F, 0x5A};
    // The encoder refuses 0x5A, so the command is never sent.
    QCOMPARE(tkcmdsetCSAFE_async_command(0, 2, unknown, 1), TKCSAFE_UNDEFINED_Kelm3_CMD_ERR);
    // Unit 4 does not exist.
    QCOMPARE(tkcmdsetCSAFE_async_command(4, 2, request, 1), TKDDI_INVALID_PORT_ERR);

    // No answer, and a damaged answer: the result says so and no words come.
    m->injectFault(Fault::NoReply);
    QCOMPARE(tkcmdsetCSAFE_async_command(0, 2, request, 7), ERRCODE_T(0));
    done = CsafeCompletionLog::instance().waitFor(2);
    QCOMPARE(done.size(), size_t(2));
    QCOMPARE(done[1].result, TKUSB_READ_TIMEOUT_ERR);
    QVERIFY(done[1].noWords);
    QCOMPARE(done[1].context, UINT16_T(7));
    // A damaged reply ends with the checksum error and no words.
    m->injectFault(Fault::BadChecksum);
    QCOMPARE(tkcmdsetCSAFE_async_command(0, 2, request, 8), ERRCODE_T(0));
    done = CsafeCompletionLog::instance().waitFor(3);
    QCOMPARE(done.size(), size_t(3));
    QCOMPARE(done[2].result, TKFRAME_CSAFE_FRAME_CHKSM_ERR);
    QVERIFY(done[2].noWords);

    // Unregistered, the answers reach the callback no more.
    QCOMPARE(tkcmdsetCSAFE_unregister_asyncio(), ERRCODE_T(0));
    // The USB layer is still registered, so the command is accepted, but its answer no longer
    // reaches the CSAFE callback.
    QCOMPARE(tkcmdsetCSAFE_async_command(0, 2, request, 9), ERRCODE_T(0));
    QTest::qWait(300);
    // After the wait, waitFor(4, 0) returns at once, and the log must still hold just three
    // records.
    QCOMPARE(CsafeCompletionLog::instance().waitFor(4, 0).size(), size_t(3));
}

// The platform's lookup by serial number, its empty search and flush, and a plain send of one
// output report that waits for nothing.
void TestDeviceLibSim::platformLookupsAndPlainSend()
{
    LibraryOnBus lib;
    auto m = monitor("430000077");
    const std::string path = lib.bus.plug(m);
    QCOMPARE(lib.registerEvents(), ERRCODE_T(0));
    QCOMPARE(EventLog::instance().waitFor(1).size(), size_t(1));
    const auto device = tkusb_platform_get_device_by_serial("430000077");
    QVERIFY(device);
    // The lookup by serial returns the same record as the lookup by unit.
    QCOMPARE(device, tkusb_platform_get_device(0));
    QVERIFY(!tkusb_platform_get_device_by_serial("430000078"));
    // A prefix of the serial does not match; the whole serial is compared.
    QVERIFY(!tkusb_platform_get_device_by_serial("43000007"));
    // A null serial finds no device.
    QVERIFY(!tkusb_platform_get_device_by_serial(nullptr));
    QCOMPARE(tkusb_platform_find(), ERRCODE_T(0));
    QCOMPARE(tkusb_load_devices(), ERRCODE_T(0));
    QCOMPARE(tkusb_platform_flush(device.get()), ERRCODE_T(0));

    // The monitor takes the request; its answer waits unread and is no answer to the next exchange.
    QCOMPARE(tkusb_platform_send(device.get(), kCardStateFrame, sizeof kCardStateFrame), ERRCODE_T(0));
    // The send waits for nothing, so the count is polled until the monitor has taken the request.
    QTRY_COMPARE(m->exchanges(), 1);
    UINT8_T state = 0;
    QCOMPARE(tkcmdsetCSAFE_get_quillet_state(0, &state), ERRCODE_T(0));
    // The card-state call got its own reply, and the monitor saw two exchanges.
    QCOMPARE(m->exchanges(), 2);

    // TKDDI_FRAME_BUFFER_SIZE bytes do not fit a report.
    std::vector<UINT8_T> tooLong(size_t(TKDDI_FRAME_BUFFER_SIZE), 0);
    QCOMPARE(tkusb_platform_send(device.get(), tooLong.data(), UINT16_T(tooLong.size())),
             TKUSB_TOOLONG_REPORT_ERR);
    QCOMPARE(tkusb_platform_send(nullptr, kCardStateFrame, sizeof kCardStateFrame), TKUSB_INVALID_PORT_ERR);
    lib.bus.unplug(path);
    QCOMPARE(EventLog::instance().waitFor(2).size(), size_t(2));
    // The removal is reported before the event thread closes the device: until then a send fails to
    // write, and then it is refused as closed (asked meanwhile, which ThreadSanitizer watches).
    QVERIFY(QTest::qWaitFor(
        [&] {
            return tkusb_platform_send(device.get(), kCardStateFrame, sizeof kCardStateFrame) ==
                   TKUSB_DEVICE_CLOSED_ERR;
        },
        3000));
    // The record stays known by its serial number while the monitor is away.
    QCOMPARE(tkusb_platform_get_device_by_serial("430000077"), device);
}

QTEST_GUILESS_MAIN(TestDeviceLibSim)
#include "tst_devicelib_sim.moc"
