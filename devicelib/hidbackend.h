#pragma once

// The seam under the HID platform layer: how devices are found, watched, opened and
// spoken to. The library's own backend uses hidapi (hidraw) and libudev; tests install
// a simulated monitor through tkusb_platform_set_backend before tkusb_init.

#include "tktypes.h"

#include <cstddef>

#define TKUSB_TEXT_MAX 256

// What the platform knows of a HID device before it opens it.
typedef struct
{
    char path[TKUSB_TEXT_MAX];    // the backend's name of the device (a hidraw node)
    char product[TKUSB_TEXT_MAX]; // USB product string
    char serial[TKUSB_TEXT_MAX];  // USB serial number string
    UINT16_T vendor_id;
    UINT16_T product_id;
    UINT8_T built_in; // 0 external, 1 built into the computer, 255 unknown
} TKUSB_DEVICE_IDENTITY;

#define TKUSB_BACKEND_EVENT_ADD 1
#define TKUSB_BACKEND_EVENT_REMOVE 2

typedef void (*TKUSB_FOUND_PROC)(void* cookie, const TKUSB_DEVICE_IDENTITY* identity);

typedef struct
{
    void* context;
    // Starts watching; returns a descriptor that turns readable when events wait, or -1.
    int (*start)(void* context);
    void (*stop)(void* context);
    // Takes one waiting event: 1 with *event and the identity filled, 0 when none waits.
    int (*next_event)(void* context, int* event, TKUSB_DEVICE_IDENTITY* identity);
    // Calls found for each HID device present; returns 0, or -1 when listing failed.
    int (*enumerate)(void* context, TKUSB_FOUND_PROC found, void* cookie);
    // Opens a device by path; null on failure, with errno telling why.
    void* (*open)(void* context, const char* path);
    void (*close)(void* context, void* handle);
    // Writes one output report (byte 0 the report id); bytes written or -1.
    int (*write)(void* context, void* handle, const UINT8_T* data, size_t length);
    // Reads one input report within ms (0: no wait); bytes read, 0 on time-out, -1 on error.
    int (*read_timeout)(void* context, void* handle, UINT8_T* data, size_t length, int ms);
    // Sends one feature report (byte 0 the report id); bytes sent or -1.
    int (*send_feature)(void* context, void* handle, const UINT8_T* data, size_t length);
    // Copies the device's HID report descriptor; its length, or -1 (errno telling why).
    int (*report_descriptor)(void* context, const char* path, UINT8_T* buffer, size_t capacity);
    // Reads USB string descriptor index (language 0x0409) as raw descriptor bytes; length or -1.
    int (*string_descriptor)(void* context, const char* path, UINT8_T index, UINT8_T* buffer,
                             size_t capacity);
} TKUSB_BACKEND;

// The hidapi + libudev backend of the library.
const TKUSB_BACKEND* tkusb_linux_backend(void);

// Installs the backend used from the next tkusb_init on; null restores the Linux one.
void tkusb_platform_set_backend(const TKUSB_BACKEND* backend);
