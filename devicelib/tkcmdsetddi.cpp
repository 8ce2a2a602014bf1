/*
 * Maps monitor unit ids to USB or network ports and carries commands, hot-plug events and
 * asynchronous completions between callers and the USB layer. A unit id is created by unit_event
 * the first time a port reports an event, and it stays with that port until shutdown, init or an
 * event registration empties the maps. Command calls resolve the unit to its USB port under the
 * USB layer's list region, then forward to the matching tkcmdsetUSB_ call. The protocol calls wrap
 * contents with the installed builder, exchange the frame, then unwrap the reply with the checker
 * (the binary checker for units in binary mode). Two locks are kept apart: exchange_region guards
 * the protocol settings and the two frame buffers, and callback_region guards the callback slots,
 * which are copied out and called without it.
 */
#include "tkcmdsetddi.h"

#include "tkcmdsetusb.h"
#include "tkmessages.h"
#include "tkusb.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Guarded by the USB layer's list region (tkcmdsetUSB_lock).
std::map<UINT16_T, std::unique_ptr<KelmInfo>> unitIdToKelmInfoMap;
// Reverse lookups from port to unit id, one map per media. Unit ids are handed out from
// unitIdToKelmInfoMap, so a USB unit and a network unit never share an id even when their port
// numbers are equal.
std::map<UINT16_T, UINT16_T> usbPortToUnitIdMap;
std::map<UINT16_T, UINT16_T> networkPortToUnitIdMap;

// installed is set only by tkcmdsetDDI_init_protocol, and only when builder and checker are both
// non-null and max_frame fits the frame buffer. The protocol calls refuse to run while it is
// false. binary_checker is set on its own and is used only for units whose binary flag is nonzero.
struct ProtocolSettings
{
    bool installed = false;
    TKDDI_FRAME_BUILDER builder = nullptr;
    TKDDI_FRAME_CHECKER checker = nullptr;
    TKDDI_FRAME_CHECKER binary_checker = nullptr;
    // Stays 1000 until init_protocol or set_protocol_timeout changes it; do_protocol and
    // set_feature pass it on to the USB layer.
    UINT16_T timeout = 1000;
    UINT16_T max_frame = 0;
    UINT16_T retries = 0;
};
ProtocolSettings protocol;
// Shared by every protocol exchange and touched only under exchange_region. The protocol calls
// refuse contents longer than half of TKDDI_FRAME_BUFFER_SIZE before the builder writes here.
UINT8_T command_frame[TKDDI_FRAME_BUFFER_SIZE];
UINT8_T reply_frame[TKDDI_FRAME_BUFFER_SIZE];
// Recursive, so a thread holding it through tkcmdsetDDI_exchange_lock can still call do_protocol,
// which locks it again.
std::recursive_mutex exchange_region;

// Guards every callback slot and access_callback. Slots are copied out under it and called after
// it is released, so a callback may register or unregister callbacks without blocking on this
// mutex.
std::mutex callback_region;
// One slot per generation of unit events; the USB layer lets one generation register at a time.
TKDDI_EVENT_CALLBACK ddi_event_callback = nullptr;
TKDDI_EVENT_CALLBACK2 ddi_event_callback2 = nullptr;
TKDDI_EVENT_CALLBACK3 ddi_event_callback3 = nullptr;
TKDDI_PACKET_LOG packet_log = nullptr;
TKDDI_MESSAGE_LOG message_log = nullptr;
TKDDI_ASYNCIO_CALLBACK ddi_asyncio_callback = nullptr;
TKDDI_IP_COMMAND_CALLBACK ddi_ip_command_callback = nullptr;

// The list region, released on every path.
struct ListLock
{
    ListLock() { tkcmdsetUSB_lock(); }
    ~ListLock() { tkcmdsetUSB_unlock(); }
};

// Destroys every KelmInfo. A pointer obtained earlier from getKelmInfoFromPort must not be used
// after this, and units are numbered again from 0 as ports report events.
void empty_maps()
{
    ListLock lock;
    unitIdToKelmInfoMap.clear();
    usbPortToUnitIdMap.clear();
    networkPortToUnitIdMap.clear();
}

// The caller must hold the list region. Returns the lowest unused id: with ids {0, 1, 3} in use,
// the loop stops at 2.
UINT16_T getNextAvailableUnitId()
{
    UINT16_T id = 0;
    while (unitIdToKelmInfoMap.count(id))
        ++id;
    return id;
}

// Resolves a unit to its USB port: -10150 unknown, -10151 network or other media.
ERRCODE_T resolve(UINT16_T unit, UINT16_T* port)
{
    ListLock lock;
    auto it = unitIdToKelmInfoMap.find(unit);
    if (it == unitIdToKelmInfoMap.end() || !it->second)
        return TKDDI_INVALID_PORT_ERR;
    const KelmInfo& info = *it->second;
    if (info.media == TKDDI_MEDIA_NETWORK || info.media == TKDDI_MEDIA_OTHER)
        return TKDDI_NOT_IMPLEMENTED_ERR;
    if (info.media != TKDDI_MEDIA_USB)
        return TKDDI_INVALID_PORT_ERR;
    *port = info.port;
    return TKERR_SUCCESS;
}

} // namespace

namespace {
TKDDI_ACCESS_CALLBACK access_callback = nullptr;

// The installed log callbacks, copied under the lock so that they are called without it.
struct Logs
{
    TKDDI_PACKET_LOG packet;
    TKDDI_MESSAGE_LOG message;
};
// Either pointer may be null; callers test each before calling.
Logs installed_logs()
{
    std::lock_guard<std::mutex> lock(callback_region);
    return {packet_log, message_log};
}

// The USB layer's report of a monitor it cannot open, into the message log and to the callback.
void forward_access_failure(const char* node, ERRCODE_T code, int system_error, const char* text)
{
    TKDDI_MESSAGE_LOG message;
    TKDDI_ACCESS_CALLBACK callback;
    {
        std::lock_guard<std::mutex> lock(callback_region);
        message = message_log;
        callback = access_callback;
    }
    if (message)
        message(code, text);
    if (callback)
        callback(node, code, system_error, text);
}
} // namespace

// Whether the USB layer is already running decides between clearing under its list region and
// clearing directly. Every unit id is forgotten, so ports get new ids as their events come in
// again.
ERRCODE_T tkcmdsetDDI_init(void)
{
    // The maps are emptied under the list region of a running layer, then the layer restarts.
    if (tkusb_is_initialized())
        empty_maps();
    else {
        unitIdToKelmInfoMap.clear();
        usbPortToUnitIdMap.clear();
        networkPortToUnitIdMap.clear();
    }
    tkusb_platform_set_access_proc(forward_access_failure);
    return tkcmdsetUSB_init();
}

ERRCODE_T tkcmdsetDDI_shutdown_all(void)
{
    return tkcmdsetUSB_shutdown_all();
}

// The unit leaves the maps before its port is closed, so it is gone even when tkcmdsetUSB_shutdown
// fails, and its id becomes free for the next new port. The port entry is erased from the map of
// the unit's media.
ERRCODE_T tkcmdsetDDI_shutdown(UINT16_T unit)
{
    UINT16_T port = 0;
    {
        ListLock lock;
        auto it = unitIdToKelmInfoMap.find(unit);
        if (it == unitIdToKelmInfoMap.end() || !it->second)
            return TKDDI_INVALID_PORT_ERR;
        port = it->second->port;
        if (it->second->media == TKDDI_MEDIA_USB)
            usbPortToUnitIdMap.erase(port);
        else
            networkPortToUnitIdMap.erase(port);
        unitIdToKelmInfoMap.erase(it);
    }
    return tkcmdsetUSB_shutdown(port);
}

// Every setting is stored even when the call is refused. A refusal (a null builder or checker, or
// max_frame over TKDDI_FRAME_BUFFER_SIZE) also clears installed, which blocks every later protocol
// exchange until a call succeeds.
ERRCODE_T tkcmdsetDDI_init_protocol(TKDDI_FRAME_BUILDER builder, TKDDI_FRAME_CHECKER checker,
                                    UINT16_T timeout, UINT16_T max_frame, UINT16_T retries)
{
    std::lock_guard<std::recursive_mutex> lock(exchange_region);
    protocol.builder = builder;
    protocol.checker = checker;
    protocol.timeout = timeout;
    protocol.max_frame = max_frame;
    protocol.retries = retries;
    protocol.installed = builder && checker && max_frame <= TKDDI_FRAME_BUFFER_SIZE;
    return protocol.installed ? TKERR_SUCCESS : TKDDI_PROTOCOL_INIT_ERR;
}

UINT16_T tkcmdsetDDI_get_protocol_timeout(void)
{
    std::lock_guard<std::recursive_mutex> lock(exchange_region);
    return protocol.timeout;
}

void tkcmdsetDDI_set_protocol_timeout(UINT16_T timeout)
{
    std::lock_guard<std::recursive_mutex> lock(exchange_region);
    protocol.timeout = timeout;
}

// Leaves installed alone: a binary checker alone does not enable the protocol calls.
void tkcmdsetDDI_set_frame_checker(TKDDI_FRAME_CHECKER checker)
{
    std::lock_guard<std::recursive_mutex> lock(exchange_region);
    protocol.binary_checker = checker;
}

void tkcmdsetDDI_register_access_callback(TKDDI_ACCESS_CALLBACK callback)
{
    std::lock_guard<std::mutex> lock(callback_region);
    access_callback = callback;
}

void tkcmdsetDDI_init_log(TKDDI_MESSAGE_LOG message, TKDDI_PACKET_LOG packet)
{
    std::lock_guard<std::mutex> lock(callback_region);
    message_log = message;
    packet_log = packet;
}

UINT16_T tkcmdsetDDI_get_dll_version(void)
{
    return 1027;
}

// 0 for a unit that is not in the map.
UINT16_T tkcmdsetDDI_get_media_type(UINT16_T unit)
{
    ListLock lock;
    auto it = unitIdToKelmInfoMap.find(unit);
    return it == unitIdToKelmInfoMap.end() || !it->second ? 0 : it->second->media;
}

// The flag is stored before the USB call and stays stored when that call fails. Any nonzero value
// makes do_protocol and the asynchronous completion prefer binary_checker.
ERRCODE_T tkcmdsetDDI_set_binary_protocol(UINT16_T unit, UINT8_T flag)
{
    UINT16_T port = 0;
    {
        ListLock lock;
        auto it = unitIdToKelmInfoMap.find(unit);
        if (it == unitIdToKelmInfoMap.end() || !it->second)
            return TKDDI_INVALID_PORT_ERR;
        it->second->binary = flag;
        port = it->second->port;
    }
    return tkcmdsetUSB_set_binary_mode(port, flag);
}

// Looks up by unit id. The returned KelmInfo is owned by the map and lives until that unit is shut
// down or the maps are emptied; the list region is already released when it is returned.
KelmInfo* getKelmInfoFromPort(UINT16_T number)
{
    ListLock lock;
    auto it = unitIdToKelmInfoMap.find(number);
    return it == unitIdToKelmInfoMap.end() ? nullptr : it->second.get();
}

// Lets a caller hold exchange_region across several protocol exchanges. Each lock must be matched
// by an unlock on the same thread.
void tkcmdsetDDI_exchange_lock(void)
{
    exchange_region.lock();
}

void tkcmdsetDDI_exchange_unlock(void)
{
    exchange_region.unlock();
}

// All three arguments are ignored.
ERRCODE_T tkcmdsetDDI_find_devices(char*, UINT8_T*, void*)
{
    return tkcmdsetUSB_find_devices();
}

// Zeroes *count when given and reports not implemented.
ERRCODE_T tkcmdsetDDI_discover_kelm3s(char*, UINT16_T, UINT16_T* count)
{
    if (count)
        *count = 0;
    return TKDDI_NOT_IMPLEMENTED_ERR;
}

namespace {

// Empties the maps, fills a generation's slot and registers that generation's handler with the USB
// layer; a refused registration leaves the slot as it was.
template <typename Callback, typename Handler>
ERRCODE_T register_unit_events(Callback callback, Callback& slot, ERRCODE_T (*usb_register)(Handler),
                               Handler handler)
{
    if (!callback)
        return TKUSB_INVALID_PARAMETER;
    if (tkusb_is_initialized())
        empty_maps();
    Callback previous;
    {
        std::lock_guard<std::mutex> lock(callback_region);
        previous = slot;
        slot = callback;
    }
    const ERRCODE_T result = usb_register(handler);
    if (result != TKERR_SUCCESS) {
        std::lock_guard<std::mutex> lock(callback_region);
        slot = previous;
    }
    return result;
}

// The slot is cleared whatever the USB layer answers.
template <typename Callback> ERRCODE_T unregister_unit_events(Callback& slot, ERRCODE_T (*usb_unregister)())
{
    const ERRCODE_T result = usb_unregister();
    std::lock_guard<std::mutex> lock(callback_region);
    slot = nullptr;
    return result;
}

} // namespace

ERRCODE_T tkcmdsetDDI_register_events(TKDDI_EVENT_CALLBACK callback)
{
    return register_unit_events(callback, ddi_event_callback, tkcmdsetUSB_register_events,
                                tkcmdsetDDI_usb_event);
}

ERRCODE_T tkcmdsetDDI_unregister_events(void)
{
    return unregister_unit_events(ddi_event_callback, tkcmdsetUSB_unregister_events);
}

ERRCODE_T tkcmdsetDDI_register_events2(TKDDI_EVENT_CALLBACK2 callback)
{
    return register_unit_events(callback, ddi_event_callback2, tkcmdsetUSB_register_events2,
                                tkcmdsetDDI_usb_event2);
}

ERRCODE_T tkcmdsetDDI_unregister_events2(void)
{
    return unregister_unit_events(ddi_event_callback2, tkcmdsetUSB_unregister_events2);
}

ERRCODE_T tkcmdsetDDI_register_events3(TKDDI_EVENT_CALLBACK3 callback)
{
    return register_unit_events(callback, ddi_event_callback3, tkcmdsetUSB_register_events3,
                                tkcmdsetDDI_usb_event3);
}

ERRCODE_T tkcmdsetDDI_unregister_events3(void)
{
    return unregister_unit_events(ddi_event_callback3, tkcmdsetUSB_unregister_events3);
}

namespace {

// The callbacks of the three generations as one event sees them.
struct UnitListeners
{
    TKDDI_EVENT_CALLBACK first;
    TKDDI_EVENT_CALLBACK2 second;
    TKDDI_EVENT_CALLBACK3 third;
};

// Snapshot of all three slots taken under callback_region; unit_event calls them after releasing
// it.
UnitListeners unit_listeners()
{
    std::lock_guard<std::mutex> lock(callback_region);
    return {ddi_event_callback, ddi_event_callback2, ddi_event_callback3};
}

// A hot-plug event of a port of media (its port map given) becomes an event of its unit for the
// callback of generation: a port seen for the first time gets a new unit, a known port keeps its
// unit. Events of other makers' devices pass with unit 0 and leave the maps alone.
void unit_event(int generation, std::map<UINT16_T, UINT16_T>& ports, UINT16_T media, UINT16_T port,
                UINT8_T event, char* product, char* serial, UINT16_T product_id)
{
    const UnitListeners listeners = unit_listeners();
    auto deliver = [&](UINT16_T unit) {
        if (generation == 1 && listeners.first)
            listeners.first(unit, event);
        else if (generation == 2 && listeners.second)
            listeners.second(unit, event, product, serial);
        else if (generation == 3 && listeners.third)
            listeners.third(unit, event, product, serial, product_id);
    };
    // Foreign events reach the callback with unit 0 and never create an entry.
    if (event == TKDDI_EVENT_FOREIGN_ATTACH || event == TKDDI_EVENT_FOREIGN_REMOVE) {
        deliver(0);
        return;
    }
    UINT16_T unit = 0;
    {
        ListLock lock;
        auto known = ports.find(port);
        if (known != ports.end()) {
            unit = known->second;
            auto info = unitIdToKelmInfoMap.find(unit);
            if (info != unitIdToKelmInfoMap.end() && info->second)
                info->second->connected = event == TKDDI_EVENT_ATTACH ? 1 : 0;
        } else {
            unit = getNextAvailableUnitId();
            auto info = std::make_unique<KelmInfo>();
            info->port = port;
            info->media = media;
            info->connected = event == TKDDI_EVENT_ATTACH ? 1 : 0;
            info->binary = 0;
            unitIdToKelmInfoMap[unit] = std::move(info);
            ports[port] = unit;
        }
    }
    deliver(unit);
}

// An asynchronous completion on a port of media: to its unit, logged, checked when check is
// set, then to the registered completion. Runs on the event thread outside every region.
void async_completion(const std::map<UINT16_T, UINT16_T>& ports, UINT16_T media, bool check, UINT16_T port,
                      UINT8_T* data, UINT16_T length, ERRCODE_T result, void* context)
{
    UINT16_T unit = 0;
    bool binary = false;
    {
        ListLock lock;
        auto known = ports.find(port);
        if (known == ports.end())
            return;
        unit = known->second;
        auto info = unitIdToKelmInfoMap.find(unit);
        if (info == unitIdToKelmInfoMap.end() || !info->second)
            return;
        binary = info->second->binary != 0;
    }
    TKDDI_ASYNCIO_CALLBACK callback;
    {
        std::lock_guard<std::mutex> lock(callback_region);
        callback = ddi_asyncio_callback;
    }
    const Logs logs = installed_logs();
    const TKDDI_PACKET_LOG packet = logs.packet;
    const TKDDI_MESSAGE_LOG message = logs.message;
    UINT8_T contents[TKDDI_FRAME_BUFFER_SIZE];
    UINT8_T* out = data;
    // Without checking, a successful completion passes the raw length unchanged.
    UINT16_T count = result == TKERR_SUCCESS ? length : 0;
    if (result == TKERR_SUCCESS) {
        if (packet)
            packet(1, media, port, data, length);
        if (check) {
            // The checker keeps the framing state of every exchange: one exchange at a time.
            std::lock_guard<std::recursive_mutex> lock(exchange_region);
            TKDDI_FRAME_CHECKER checker =
                binary && protocol.binary_checker ? protocol.binary_checker : protocol.checker;
            out = contents;
            // Goes into the checker as the length of the received data; the checker writes back
            // the length of the unwrapped contents.
            count = std::min<UINT16_T>(length, TKDDI_FRAME_BUFFER_SIZE);
            result = protocol.installed && checker ? checker(data, contents, &count)
                                                   : TKDDI_PROTOCOL_NOT_DEFINED_ERR;
            if (result != TKERR_SUCCESS)
                count = 0;
        }
    }
    if (result != TKERR_SUCCESS && message)
        message(result, "Error unpacking frame");
    if (callback)
        callback(unit, out, count, result, context);
}

} // namespace

// Generation 1 callbacks get no product, serial or product id.
void tkcmdsetDDI_usb_event(UINT16_T port, UINT8_T event)
{
    unit_event(1, usbPortToUnitIdMap, TKDDI_MEDIA_USB, port, event, nullptr, nullptr, 0);
}

void tkcmdsetDDI_usb_event2(UINT16_T port, UINT8_T event, char* product, char* serial)
{
    unit_event(2, usbPortToUnitIdMap, TKDDI_MEDIA_USB, port, event, product, serial, 0);
}

void tkcmdsetDDI_usb_event3(UINT16_T port, UINT8_T event, char* product, char* serial, UINT16_T product_id)
{
    unit_event(3, usbPortToUnitIdMap, TKDDI_MEDIA_USB, port, event, product, serial, product_id);
}

// Network events always go to the generation 3 callback.
void tkcmdsetDDI_network_event(UINT16_T port, UINT8_T event, char* product, char* serial, UINT16_T product_id)
{
    unit_event(3, networkPortToUnitIdMap, TKDDI_MEDIA_NETWORK, port, event, product, serial, product_id);
}

// Checked with the protocol's checker before delivery; the no_unstuff variant passes the received
// bytes unchanged.
void tkcmdsetDDI_usb_asyncio(UINT16_T port, UINT8_T* data, UINT16_T length, ERRCODE_T result, void* context)
{
    async_completion(usbPortToUnitIdMap, TKDDI_MEDIA_USB, true, port, data, length, result, context);
}

void tkcmdsetDDI_usb_asyncio_no_unstuff(UINT16_T port, UINT8_T* data, UINT16_T length, ERRCODE_T result,
                                        void* context)
{
    async_completion(usbPortToUnitIdMap, TKDDI_MEDIA_USB, false, port, data, length, result, context);
}

void tkcmdsetDDI_network_asyncio(UINT16_T port, UINT8_T* data, UINT16_T length, ERRCODE_T result,
                                 void* context)
{
    async_completion(networkPortToUnitIdMap, TKDDI_MEDIA_NETWORK, true, port, data, length, result, context);
}

namespace {

// One slot serves the USB, no-unstuff and network registrations alike, so the last registration
// replaces the others.
ERRCODE_T set_asyncio_callback(TKDDI_ASYNCIO_CALLBACK callback)
{
    std::lock_guard<std::mutex> lock(callback_region);
    ddi_asyncio_callback = callback;
    return TKERR_SUCCESS;
}

ERRCODE_T set_ip_command_callback(TKDDI_IP_COMMAND_CALLBACK callback)
{
    std::lock_guard<std::mutex> lock(callback_region);
    ddi_ip_command_callback = callback;
    return TKERR_SUCCESS;
}

} // namespace

ERRCODE_T tkcmdsetDDI_register_asyncio(TKDDI_ASYNCIO_CALLBACK callback)
{
    return set_asyncio_callback(callback);
}

ERRCODE_T tkcmdsetDDI_register_asyncio_no_unstuff(TKDDI_ASYNCIO_CALLBACK callback)
{
    return set_asyncio_callback(callback);
}

ERRCODE_T tkcmdsetDDI_register_network_asyncio(TKDDI_ASYNCIO_CALLBACK callback)
{
    return set_asyncio_callback(callback);
}

ERRCODE_T tkcmdsetDDI_unregister_asyncio(void)
{
    return set_asyncio_callback(nullptr);
}

ERRCODE_T tkcmdsetDDI_register_ip_commands(TKDDI_IP_COMMAND_CALLBACK callback)
{
    return set_ip_command_callback(callback);
}

ERRCODE_T tkcmdsetDDI_unregister_ip_commands(void)
{
    return set_ip_command_callback(nullptr);
}

// The packet log sees the frame with direction 0 and, on success, the reply with direction 1 and
// the length the USB layer wrote back. Media is always logged as USB because resolve lets only USB
// units through.
ERRCODE_T tkcmdsetDDI_do_command(UINT16_T unit, const UINT8_T* frame, UINT16_T length, UINT8_T* reply,
                                 UINT16_T* reply_length, UINT16_T timeout)
{
    UINT16_T port = 0;
    const ERRCODE_T resolved = resolve(unit, &port);
    if (resolved != TKERR_SUCCESS)
        return resolved;
    const Logs logs = installed_logs();
    if (logs.packet)
        logs.packet(0, TKDDI_MEDIA_USB, port, frame, length);
    const ERRCODE_T result = tkcmdsetUSB_do_DDIcommand(port, frame, length, reply, reply_length, timeout);
    if (result == TKERR_SUCCESS) {
        if (logs.packet)
            logs.packet(1, TKDDI_MEDIA_USB, port, reply, *reply_length);
    } else if (logs.message) {
        logs.message(result, "Error unpacking frame");
    }
    return result;
}

// Checks the pointers, builds the command frame from contents, exchanges it through
// tkcmdsetDDI_do_command, then unwraps reply_frame into reply_contents. *reply_length goes in as
// the expected reply length and comes out as the contents length written by the checker. The whole
// exchange holds exchange_region, so a concurrent protocol call waits for the reply.
ERRCODE_T tkcmdsetDDI_do_protocol(UINT16_T unit, UINT16_T length, const UINT8_T* contents,
                                  UINT16_T* reply_length, UINT8_T* reply_contents)
{
    if (!reply_length || !reply_contents || (!contents && length))
        return TKDDI_PROTOCOL_INIT_ERR;
    // One exchange at a time: the frame buffers and the frame state are shared.
    std::lock_guard<std::recursive_mutex> lock(exchange_region);
    if (!protocol.installed)
        return TKDDI_PROTOCOL_NOT_DEFINED_ERR;
    UINT16_T frame_length = length;
    // Checked before the builder runs; frame_length goes into the builder as the contents length
    // and comes back as the frame length.
    if (length > TKDDI_FRAME_BUFFER_SIZE / 2)
        return TKCSAFE_CSAFE_FRAME_TOO_LONG_ERR;
    ERRCODE_T result = protocol.builder(contents, command_frame, &frame_length);
    if (result != TKERR_SUCCESS)
        return result;
    // Capped to the frame buffer: a request for more than TKDDI_FRAME_BUFFER_SIZE bytes is sent as
    // exactly that size.
    UINT16_T got = *reply_length > TKDDI_FRAME_BUFFER_SIZE ? TKDDI_FRAME_BUFFER_SIZE : *reply_length;
    result = tkcmdsetDDI_do_command(unit, command_frame, frame_length, reply_frame, &got, protocol.timeout);
    if (result != TKERR_SUCCESS)
        return result;
    bool binary = false;
    {
        // The binary flag is read after the exchange; a unit shut down meanwhile gives the
        // invalid-port error and the received reply is not unwrapped.
        ListLock list;
        auto it = unitIdToKelmInfoMap.find(unit);
        if (it == unitIdToKelmInfoMap.end() || !it->second)
            return TKDDI_INVALID_PORT_ERR;
        binary = it->second->binary != 0;
    }
    TKDDI_FRAME_CHECKER checker =
        binary && protocol.binary_checker ? protocol.binary_checker : protocol.checker;
    *reply_length = got;
    return checker(reply_frame, reply_contents, reply_length);
}

// reply_length tells the USB layer how many bytes to expect; the answer arrives later through the
// USB layer's completion, which leads to async_completion, and context comes back with it.
ERRCODE_T tkcmdsetDDI_do_command_async(UINT16_T unit, const UINT8_T* frame, UINT16_T length,
                                       UINT16_T reply_length, void* context)
{
    UINT16_T port = 0;
    const ERRCODE_T resolved = resolve(unit, &port);
    if (resolved != TKERR_SUCCESS)
        return resolved;
    const Logs logs = installed_logs();
    if (logs.packet)
        logs.packet(0, TKDDI_MEDIA_USB, port, frame, length);
    const ERRCODE_T result = tkcmdsetUSB_send_command(port, frame, length, reply_length, context);
    if (result != TKERR_SUCCESS && logs.message)
        logs.message(result, "Error unpacking frame");
    return result;
}

// Builds into the shared command_frame under exchange_region and sends it before releasing the
// lock; unlike the synchronous call it needs no reply pointers.
ERRCODE_T tkcmdsetDDI_do_protocol_async(UINT16_T unit, UINT16_T length, const UINT8_T* contents,
                                        UINT16_T reply_length, void* context)
{
    if (!contents && length)
        return TKDDI_PROTOCOL_INIT_ERR;
    std::lock_guard<std::recursive_mutex> lock(exchange_region);
    if (!protocol.installed)
        return TKDDI_PROTOCOL_NOT_DEFINED_ERR;
    if (length > TKDDI_FRAME_BUFFER_SIZE / 2)
        return TKCSAFE_CSAFE_FRAME_TOO_LONG_ERR;
    UINT16_T frame_length = length;
    const ERRCODE_T result = protocol.builder(contents, command_frame, &frame_length);
    if (result != TKERR_SUCCESS)
        return result;
    return tkcmdsetDDI_do_command_async(unit, command_frame, frame_length, reply_length, context);
}

// Declares port and resolved, so it may be used once per function. It returns the resolve error,
// or the result of call with port filled.
#define TKDDI_FORWARD(call)                                                                                  \
    UINT16_T port = 0;                                                                                       \
    const ERRCODE_T resolved = resolve(unit, &port);                                                         \
    return resolved != TKERR_SUCCESS ? resolved : (call)

ERRCODE_T tkcmdsetDDI_echo(UINT16_T unit, const UINT8_T* text, UINT16_T length)
{
    TKDDI_FORWARD(tkcmdsetUSB_echo(port, text, length));
}

ERRCODE_T tkcmdsetDDI_write_flashblk16(UINT16_T unit, UINT32_T address, const UINT8_T* data, UINT32_T words,
                                       UINT16_T* reply_length)
{
    TKDDI_FORWARD(tkcmdsetUSB_write_flashblk16(port, address, data, words, reply_length));
}

ERRCODE_T tkcmdsetDDI_read_flashblk16(UINT16_T unit, UINT32_T address, void* buffer, UINT32_T words,
                                      UINT16_T* reply_length)
{
    TKDDI_FORWARD(tkcmdsetUSB_read_flashblk16(port, address, buffer, words, reply_length));
}

ERRCODE_T tkcmdsetDDI_write_spiflashblk8(UINT16_T unit, UINT32_T address, const UINT8_T* data, UINT32_T count,
                                         UINT16_T* reply_length)
{
    TKDDI_FORWARD(tkcmdsetUSB_write_spiflashblk8(port, address, data, count, reply_length));
}

ERRCODE_T tkcmdsetDDI_read_spiflashblk8(UINT16_T unit, UINT32_T address, void* buffer, UINT32_T count,
                                        UINT16_T* reply_length)
{
    TKDDI_FORWARD(tkcmdsetUSB_read_spiflashblk8(port, address, buffer, count, reply_length));
}

ERRCODE_T tkcmdsetDDI_get_image_crc(UINT16_T unit, UINT32_T address, UINT32_T* crc, UINT32_T length,
                                    UINT16_T* reply_length)
{
    TKDDI_FORWARD(tkcmdsetUSB_get_image_crc(port, address, crc, length, reply_length));
}

ERRCODE_T tkcmdsetDDI_get_update_status(UINT16_T unit, TKUSB_UPDATE_STATUS* status, UINT16_T* reply_length)
{
    TKDDI_FORWARD(tkcmdsetUSB_get_update_status(port, status, reply_length));
}

ERRCODE_T tkcmdsetDDI_get_V3_update_status(UINT16_T unit, TKUSB_V3_UPDATE_STATUS* status,
                                           UINT16_T* reply_length)
{
    TKDDI_FORWARD(tkcmdsetUSB_get_V3_update_status(port, status, reply_length));
}

ERRCODE_T tkcmdsetDDI_write_memblk16(UINT16_T unit, UINT32_T address, const UINT16_T* data, UINT32_T words,
                                     UINT16_T* reply_length)
{
    TKDDI_FORWARD(tkcmdsetUSB_write_memblk16(port, address, data, words, reply_length));
}

ERRCODE_T tkcmdsetDDI_write_memblk8(UINT16_T unit, UINT32_T address, const UINT8_T* data, UINT16_T count,
                                    UINT16_T* reply_length)
{
    TKDDI_FORWARD(tkcmdsetUSB_write_memblk8(port, address, data, count, reply_length));
}

ERRCODE_T tkcmdsetDDI_read_memblk8(UINT16_T unit, UINT32_T address, UINT8_T* buffer, UINT16_T count,
                                   UINT16_T* reply_length)
{
    TKDDI_FORWARD(tkcmdsetUSB_read_memblk8(port, address, buffer, count, reply_length));
}

ERRCODE_T tkcmdsetDDI_write_eeblk8(UINT16_T unit, UINT16_T address, const UINT8_T* data, UINT16_T count,
                                   UINT16_T* reply_length)
{
    TKDDI_FORWARD(tkcmdsetUSB_write_eeblk8(port, address, data, count, reply_length));
}

ERRCODE_T tkcmdsetDDI_read_eeblk8(UINT16_T unit, UINT16_T address, UINT8_T* buffer, UINT16_T count,
                                  UINT16_T* reply_length)
{
    TKDDI_FORWARD(tkcmdsetUSB_read_eeblk8(port, address, buffer, count, reply_length));
}

namespace {

// The USB version calls take the buffer length as one byte; 300 becomes 255, and 40 stays 40.
UINT8_T text_length(UINT16_T length)
{
    return length > 255 ? UINT8_T(255) : UINT8_T(length);
}

} // namespace

ERRCODE_T tkcmdsetDDI_fw_version(UINT16_T unit, char* buffer, UINT16_T length)
{
    TKDDI_FORWARD(tkcmdsetUSB_fw_version(port, buffer, text_length(length)));
}

ERRCODE_T tkcmdsetDDI_hw_version(UINT16_T unit, char* buffer, UINT16_T length)
{
    TKDDI_FORWARD(tkcmdsetUSB_hw_version(port, buffer, text_length(length)));
}

ERRCODE_T tkcmdsetDDI_loader_fw_version(UINT16_T unit, char* buffer, UINT16_T length)
{
    TKDDI_FORWARD(tkcmdsetUSB_loader_fw_version(port, buffer, text_length(length)));
}

ERRCODE_T tkcmdsetDDI_serial_number(UINT16_T unit, char* buffer, UINT16_T length)
{
    TKDDI_FORWARD(tkcmdsetUSB_serial_number(port, buffer, text_length(length)));
}

ERRCODE_T tkcmdsetDDI_status(UINT16_T unit, UINT32_T* status)
{
    TKDDI_FORWARD(tkcmdsetUSB_status(port, status));
}

ERRCODE_T tkcmdsetDDI_special(UINT16_T unit, UINT16_T subcommand, UINT32_T argument, UINT32_T* result)
{
    TKDDI_FORWARD(tkcmdsetUSB_special(port, subcommand, argument, result));
}

// Network and other media give the invalid-port error here rather than not implemented. The
// current protocol timeout is read under exchange_region and passed to the USB layer.
ERRCODE_T tkcmdsetDDI_set_feature(UINT16_T unit, UINT16_T value)
{
    UINT16_T port = 0;
    const ERRCODE_T resolved = resolve(unit, &port);
    if (resolved == TKDDI_NOT_IMPLEMENTED_ERR)
        return TKDDI_INVALID_PORT_ERR;
    return resolved != TKERR_SUCCESS
               ? resolved
               : tkcmdsetUSB_set_feature(port, value, tkcmdsetDDI_get_protocol_timeout());
}

ERRCODE_T tkcmdsetDDI_max_report_size(UINT16_T unit, UINT16_T* size)
{
    TKDDI_FORWARD(tkcmdsetUSB_max_report_size(port, size));
}

ERRCODE_T tkcmdsetDDI_get_buffer_mode(UINT16_T unit, UINT8_T* mode)
{
    TKDDI_FORWARD(tkcmdsetUSB_get_buffer_mode(port, mode));
}

ERRCODE_T tkcmdsetDDI_reset_port(UINT16_T unit)
{
    TKDDI_FORWARD(tkcmdsetUSB_reset_port(port));
}
