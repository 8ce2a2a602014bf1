// The Linux backend of the HID platform layer: hidapi's hidraw backend for reports,
// libudev for identities, hot-plug and report descriptors, usbfs for string descriptors.

#include "hidbackend.h"

#include <hidapi/hidapi.h>
#include <libudev.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

// Shared by every backend function and guarded by region; context and monitor exist only between
// start and stop.
struct LinuxState
{
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    // A std::mutex is not recursive, so no function may call another function that locks it while
    // it is already held.
    std::mutex region;
    // Identity and sysfs path of every hidraw node seen, so that a removal (when sysfs
    // is already gone) still names the device that left.
    std::map<std::string, std::pair<TKUSB_DEVICE_IDENTITY, std::string>> known;
};

// The backend keeps a single state, which is why every function ignores its context argument.
LinuxState state;

// Copies src cut to size - 1 bytes, always terminated.
void copy_text(char* dest, size_t size, const char* src)
{
    // size must be at least 1, and a null source gives an empty string.
    const size_t n = src ? strnlen(src, size - 1) : 0;
    if (n)
        std::memcpy(dest, src, n);
    dest[n] = 0;
}

bool identity_of(udev_device* hidraw, TKUSB_DEVICE_IDENTITY* id, std::string* syspath)
{
    // Zeroed first, so a failed lookup leaves no stale fields behind.
    std::memset(id, 0, sizeof *id);
    const char* node = udev_device_get_devnode(hidraw);
    if (!node)
        return false;
    copy_text(id->path, sizeof id->path, node);
    *syspath = udev_device_get_syspath(hidraw);
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
    if (!hid)
        return false;
    unsigned bus = 0, vendor = 0, product = 0;
    const char* hid_id = udev_device_get_property_value(hid, "HID_ID");
    // HID_ID must hold three hexadecimal fields (bus, vendor and product) separated by colons; any
    // other form rejects the device.
    if (!hid_id || std::sscanf(hid_id, "%x:%x:%x", &bus, &vendor, &product) != 3)
        return false;
    id->vendor_id = UINT16_T(vendor);
    id->product_id = UINT16_T(product);
    // Only devices on the USB bus are external; anything else is part of the computer.
    id->built_in = bus == 0x03 ? 0 : 1;
    copy_text(id->product, sizeof id->product, udev_device_get_property_value(hid, "HID_NAME"));
    copy_text(id->serial, sizeof id->serial, udev_device_get_property_value(hid, "HID_UNIQ"));
    // When a USB device lies above the node, its product and serial attributes replace the HID
    // name and unique id read above.
    if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(hidraw, "usb", "usb_device")) {
        if (const char* p = udev_device_get_sysattr_value(usb, "product"))
            copy_text(id->product, sizeof id->product, p);
        if (const char* s = udev_device_get_sysattr_value(usb, "serial"))
            copy_text(id->serial, sizeof id->serial, s);
    }
    return true;
}

int start(void*)
{
    std::lock_guard<std::mutex> lock(state.region);
    // hidapi is started first. Each failure after udev_new releases whatever was made and leaves
    // context and monitor null for stop and the other functions.
    if (hid_init() != 0)
        return -1;
    state.context = udev_new();
    if (!state.context)
        return -1;
    state.monitor = udev_monitor_new_from_netlink(state.context, "udev");
    if (!state.monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(state.monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(state.monitor) < 0) {
        if (state.monitor)
            udev_monitor_unref(state.monitor);
        udev_unref(state.context);
        state.monitor = nullptr;
        state.context = nullptr;
        return -1;
    }
    const int fd = udev_monitor_get_fd(state.monitor);
    // Non-blocking, so next_event's receive loop ends when no event waits instead of stalling the
    // caller.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

void stop(void*)
{
    std::lock_guard<std::mutex> lock(state.region);
    if (state.monitor)
        udev_monitor_unref(state.monitor);
    if (state.context)
        udev_unref(state.context);
    state.monitor = nullptr;
    state.context = nullptr;
    // Forgetting the known nodes means that, after the next start, enumerate and add events
    // announce every device again.
    state.known.clear();
    hid_exit();
}

int next_event(void*, int* event, TKUSB_DEVICE_IDENTITY* id)
{
    std::lock_guard<std::mutex> lock(state.region);
    if (!state.monitor)
        return 0;
    // Events that produce nothing are dropped and the loop reads on: other actions, adds of nodes
    // already known or without an identity, and removals of unknown nodes. One call therefore
    // returns at most one event.
    while (udev_device* dev = udev_monitor_receive_device(state.monitor)) {
        const char* action = udev_device_get_action(dev);
        const char* node = udev_device_get_devnode(dev);
        int result = 0;
        if (action && node && std::strcmp(action, "add") == 0) {
            std::string syspath;
            // A node listed by enumerate was announced already.
            if (!state.known.count(node) && identity_of(dev, id, &syspath)) {
                state.known[node] = {*id, syspath};
                *event = TKUSB_BACKEND_EVENT_ADD;
                result = 1;
            }
        } else if (action && node && std::strcmp(action, "remove") == 0) {
            // The identity comes from the map because the device's sysfs entries may already be
            // gone.
            auto it = state.known.find(node);
            if (it != state.known.end()) {
                *id = it->second.first;
                state.known.erase(it);
                *event = TKUSB_BACKEND_EVENT_REMOVE;
                result = 1;
            }
        }
        udev_device_unref(dev);
        if (result)
            return 1;
    }
    return 0;
}

int enumerate(void*, TKUSB_FOUND_PROC found, void* cookie)
{
    std::vector<TKUSB_DEVICE_IDENTITY> present;
    {
        // Devices are gathered under the lock but reported only after it is released, so found may
        // call backend functions that lock region, such as report_descriptor, without deadlocking.
        std::lock_guard<std::mutex> lock(state.region);
        if (!state.context)
            return -1;
        udev_enumerate* e = udev_enumerate_new(state.context);
        if (!e)
            return -1;
        udev_enumerate_add_match_subsystem(e, "hidraw");
        udev_enumerate_scan_devices(e);
        udev_list_entry* entry;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e))
        {
            udev_device* dev = udev_device_new_from_syspath(state.context, udev_list_entry_get_name(entry));
            if (!dev)
                continue;
            TKUSB_DEVICE_IDENTITY id;
            std::string syspath;
            if (identity_of(dev, &id, &syspath)) {
                // Recording each node here keeps a later add event for the same node from
                // announcing it twice.
                state.known[id.path] = {id, syspath};
                present.push_back(id);
            }
            udev_device_unref(dev);
        }
        udev_enumerate_unref(e);
    }
    for (const auto& id : present)
        found(cookie, &id);
    return 0;
}

void* open_device(void*, const char* path)
{
    // hidapi keeps the reason for a failed open to itself; opening the node once first leaves it
    // in errno for the platform layer, which tells the user (a node they may not open, mostly).
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    // A failed probe open returns with the errno it set.
    if (fd < 0)
        return nullptr;
    ::close(fd);
    hid_device* device = hid_open_path(path);
    // Makes sure a failed open never reaches the caller with errno zero.
    if (!device && errno == 0)
        errno = EIO;
    return device;
}

void close_device(void*, void* handle)
{
    hid_close(static_cast<hid_device*>(handle));
}

int write_report(void*, void* handle, const UINT8_T* data, size_t length)
{
    return hid_write(static_cast<hid_device*>(handle), data, length);
}

int read_report(void*, void* handle, UINT8_T* data, size_t length, int ms)
{
    return hid_read_timeout(static_cast<hid_device*>(handle), data, length, ms);
}

int send_feature(void*, void* handle, const UINT8_T* data, size_t length)
{
    return hid_send_feature_report(static_cast<hid_device*>(handle), data, length);
}

std::string syspath_of(const char* path)
{
    std::lock_guard<std::mutex> lock(state.region);
    auto it = state.known.find(path);
    // Empty for a path that neither enumerate nor an add event has seen, or whose removal has been
    // handled since.
    return it == state.known.end() ? std::string() : it->second.second;
}

int report_descriptor(void*, const char* path, UINT8_T* buffer, size_t capacity)
{
    const std::string syspath = syspath_of(path);
    if (syspath.empty())
        return -1;
    // The descriptor is read from the HID device's sysfs directory; a longer one is returned cut
    // to capacity bytes.
    FILE* f = std::fopen((syspath + "/device/report_descriptor").c_str(), "rb");
    if (!f)
        return -1;
    const size_t n = std::fread(buffer, 1, capacity, f);
    std::fclose(f);
    // An empty or unreadable file gives -1.
    return n > 0 ? int(n) : -1;
}

int string_descriptor(void*, const char* path, UINT8_T index, UINT8_T* buffer, size_t capacity)
{
    const std::string syspath = syspath_of(path);
    // The lock is taken separately in syspath_of and in the block below, because region is not
    // recursive.
    if (syspath.empty() || capacity < 2)
        return -1;
    std::string node;
    {
        std::lock_guard<std::mutex> lock(state.region);
        if (!state.context)
            return -1;
        udev_device* hidraw = udev_device_new_from_syspath(state.context, syspath.c_str());
        if (!hidraw)
            return -1;
        // The control transfer goes to the usbfs node of the USB device that lies above the hidraw
        // node.
        if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(hidraw, "usb", "usb_device")) {
            const char* n = udev_device_get_devnode(usb);
            if (n)
                node = n;
        }
        udev_device_unref(hidraw);
    }
    if (node.empty())
        return -1;
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    usbdevfs_ctrltransfer request{};
    // A standard device-to-host request. The high byte of wValue selects the string descriptor
    // type and the low byte the index, so index 2 gives 0x0302.
    request.bRequestType = 0x80;
    request.bRequest = 6; // GET_DESCRIPTOR
    request.wValue = UINT16_T(0x0300 + index);
    request.wIndex = 0x0409;
    // A descriptor's length field is a single byte, so no more than 255 bytes are asked for.
    request.wLength = UINT16_T(capacity > 255 ? 255 : capacity);
    // Milliseconds.
    request.timeout = 1000;
    request.data = buffer;
    const int n = ioctl(fd, USBDEVFS_CONTROL, &request);
    ::close(fd);
    // The number of bytes transferred by the ioctl, or -1 with errno set.
    return n;
}

// Positional initializer, so the order must follow TKUSB_BACKEND's fields: context comes first and
// is null because the state is global.
const TKUSB_BACKEND linux_backend = {
    nullptr,      start,        stop,        next_event,   enumerate,         open_device,
    close_device, write_report, read_report, send_feature, report_descriptor, string_descriptor};

} // namespace

const TKUSB_BACKEND* tkusb_linux_backend(void)
{
    return &linux_backend;
}
