#pragma once

/* A USB HID device emulated with umockdev for the real hidapi (hidraw) + libudev code:
 * a sysfs tree with the device's identity and report descriptor, a /dev/hidrawN node whose
 * reads, writes and ioctls are answered here, and plug/unplug with udev events. The test
 * program must run under umockdev-wrapper (umockdevhid_ensure_preload re-executes it so). */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct UmdTestbed UmdTestbed;
typedef struct UmdDevice UmdDevice;

/* Called on umockdev's thread with each output report written (byte 0 the report id). */
typedef void (*umd_output_proc)(void* context, UmdDevice* device, const uint8_t* data, size_t length);

/* Answers a USB string descriptor request (index 3 serial, 4 to 6 versions) with the raw
 * descriptor (length byte, type 3, UTF-16LE text) in buffer; its length, 0 for none. */
typedef size_t (*umd_string_proc)(void* context, uint8_t index, uint8_t* buffer, size_t capacity);

typedef struct
{
    const char* product;
    const char* serial;
    uint16_t vendor_id;
    uint16_t product_id;
    const uint8_t* report_descriptor;
    size_t report_descriptor_length;
    umd_output_proc output;
    void* context;
} UmdDeviceSpec;

/* Re-executes the program under umockdev-wrapper unless the preload is active. */
void umockdevhid_ensure_preload(int argc, char** argv);
/* Must be made before the first hidapi or libudev call of the process. */
UmdTestbed* umd_testbed_new(void);
void umd_testbed_free(UmdTestbed* testbed);
/* Plugs device number n (a number never used before in this testbed) as /dev/hidrawN. */
UmdDevice* umd_plug(UmdTestbed* testbed, int n, const UmdDeviceSpec* spec);
/* The same, and the parent USB device gets a usbfs node (/dev/bus/usb/001/NNN) whose
 * GET_DESCRIPTOR control requests for string descriptors are answered by `strings`, which
 * gets the device description's context pointer. */
UmdDevice* umd_plug_with_strings(UmdTestbed* testbed, int n, const UmdDeviceSpec* spec,
                                 umd_string_proc strings);
void umd_unplug(UmdTestbed* testbed, UmdDevice* device);
/* Queues one input report (byte 0 the report id) for the host to read. */
void umd_push_report(UmdDevice* device, const uint8_t* data, size_t length);
/* The last feature report the host sent (byte 0 the report id); its length. */
size_t umd_last_feature(UmdDevice* device, uint8_t* buffer, size_t capacity);
int umd_writes(UmdDevice* device);

#ifdef __cplusplus
}
#endif
