/* The emulated hidraw device: see umockdevhid.h. Reads are served one report at a time (a
 * byte in the backing pty rings poll() while reports wait), so report boundaries hold. */

#include "umockdevhid.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <linux/usbdevice_fs.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <umockdev.h>
#include <unistd.h>

/* Wraps the umockdev testbed so callers hold a plain C handle; umd_testbed_new creates it and
   umd_testbed_free releases both the testbed and the wrapper. */
struct UmdTestbed
{
    UMockdevTestbed* tb;
};

struct UmdDevice
{
    /* The hidraw device node, "/dev/hidrawN"; after dropping its first five characters, umd_unplug
       also uses it to find the node inside the testbed root. */
    char node[32];
    /* Sysfs paths of the USB device, its interface, the HID device and the hidraw class device,
       each built on the one before and matching the P: lines of device_record with "/sys" in
       front. */
    char usb[128], intf[160], hid[200], raw[240];
    /* Guards in, parked, rung, unplugged, feature, feature_length and writes, because reports are
       pushed from outside the ioctl handlers. */
    GMutex lock;
    GQueue in;
    /* A read that found no report waiting, held with its own reference until umd_push_report
       completes it. */
    UMockdevIoctlClient* parked;
    /* The testbed's file descriptor for the node's pty; writing a byte to it makes the host's
       poll() report the device readable. */
    int bell;
    /* rung is true while a bell byte sits unread in the pty, so at most one byte is ever pending. */
    gboolean rung, unplugged;
    uint8_t feature[64];
    size_t feature_length;
    int writes;
    uint8_t* rdesc;
    size_t rdesc_length;
    umd_output_proc output;
    void* context;
    umd_string_proc strings;
    char usbnode[40];
};

/* Expects the lock to be held; completes the read with the report, cut to the reader's buffer, so
   a 62-byte report read into a 20-byte buffer returns 20 bytes and the rest is lost. Drops the
   caller's reference to the report. */
static void serve_locked(UmdDevice* d, UMockdevIoctlClient* c, GBytes* r)
{
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(c);
    gsize n;
    const guint8* p = g_bytes_get_data(r, &n);
    (void)d;
    if (n > (gsize)arg->data_len)
        n = arg->data_len;
    memcpy(arg->data, p, n);
    umockdev_ioctl_client_complete(c, n, 0);
    g_bytes_unref(r);
}

/* Hands one input report to the host. It goes straight to a parked read if there is one, otherwise
   it is queued and the bell is rung once; reports pushed after unplugging are dropped. */
void umd_push_report(UmdDevice* d, const uint8_t* buf, size_t n)
{
    g_mutex_lock(&d->lock);
    if (d->unplugged) {
        g_mutex_unlock(&d->lock);
        return;
    }
    GBytes* r = g_bytes_new(buf, n);
    if (d->parked) {
        UMockdevIoctlClient* c = d->parked;
        d->parked = NULL;
        serve_locked(d, c, r);
        /* Releases the reference taken when the read was parked. */
        g_object_unref(c);
    } else {
        g_queue_push_tail(&d->in, r);
        if (!d->rung) {
            (void)!write(d->bell, "!", 1);
            d->rung = TRUE;
        }
    }
    g_mutex_unlock(&d->lock);
}

/* Counts the write under the lock, but calls the output callback only after releasing it, since
   that callback may push replies through umd_push_report, which takes the same lock. The write
   always reports the whole buffer as written. */
static gboolean on_write(UMockdevIoctlBase* b, UMockdevIoctlClient* c, gpointer ud)
{
    UmdDevice* d = ud;
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(c);
    (void)b;
    g_mutex_lock(&d->lock);
    gboolean gone = d->unplugged;
    if (!gone)
        d->writes++;
    g_mutex_unlock(&d->lock);
    if (gone) {
        umockdev_ioctl_client_complete(c, -1, ENODEV);
        return TRUE;
    }
    if (d->output)
        d->output(d->context, d, arg->data, arg->data_len);
    umockdev_ioctl_client_complete(c, arg->data_len, 0);
    return TRUE;
}

/* Serves one queued report per read, which keeps report boundaries; with none queued, the read is
   parked instead of failing. */
static gboolean on_read(UMockdevIoctlBase* b, UMockdevIoctlClient* c, gpointer ud)
{
    UmdDevice* d = ud;
    (void)b;
    g_mutex_lock(&d->lock);
    if (d->unplugged) {
        g_mutex_unlock(&d->lock);
        umockdev_ioctl_client_complete(c, -1, ENODEV);
        return TRUE;
    }
    GBytes* r = g_queue_pop_head(&d->in);
    if (!r) {
        d->parked = g_object_ref(c);
        g_mutex_unlock(&d->lock);
        return TRUE;
    }
    /* Lets the read reach the pty so the bell byte is drained, then overwrites its result with the
       report; errors from that read are ignored. */
    if (d->rung) {
        int err = 0;
        GError* e = NULL;
        umockdev_ioctl_client_execute(c, &err, &e);
        if (e)
            g_error_free(e);
        d->rung = FALSE;
    }
    serve_locked(d, c, r);
    /* Rings again while reports remain, so poll() wakes the host for each of them in turn. */
    if (!g_queue_is_empty(&d->in)) {
        (void)!write(d->bell, "!", 1);
        d->rung = TRUE;
    }
    g_mutex_unlock(&d->lock);
    return TRUE;
}

/* Handles only hidraw ('H') ioctls and returns FALSE for all others. The size encoded in the
   request decides how many bytes of the argument are resolved. */
static gboolean on_ioctl(UMockdevIoctlBase* b, UMockdevIoctlClient* c, gpointer ud)
{
    UmdDevice* d = ud;
    gulong req = umockdev_ioctl_client_get_request(c);
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(c), *p = NULL;
    GError* e = NULL;
    unsigned size = _IOC_SIZE(req);
    /* The request with its size field cleared, so HIDIOCSFEATURE of any length matches
       HIDIOCSFEATURE(0). */
    gulong base = req & ~((gulong)_IOC_SIZEMASK << _IOC_SIZESHIFT);
    long ret = 0;
    int err = 0;
    (void)b;

    if (_IOC_TYPE(req) != 'H')
        return FALSE;
    g_mutex_lock(&d->lock);
    gboolean gone = d->unplugged;
    g_mutex_unlock(&d->lock);
    if (gone) {
        umockdev_ioctl_client_complete(c, -1, ENODEV);
        return TRUE;
    }
    p = umockdev_ioctl_data_resolve(arg, 0, size, &e);
    if (!p) {
        if (e)
            g_error_free(e);
        umockdev_ioctl_client_complete(c, -1, EFAULT);
        return TRUE;
    }
    if (req == HIDIOCGRDESCSIZE) {
        *(int*)p->data = (int)d->rdesc_length;
    } else if (req == HIDIOCGRDESC) {
        struct hidraw_report_descriptor* r = (void*)p->data;
        /* Copies at most the smaller of the caller's size and the stored descriptor length. */
        memcpy(r->value, d->rdesc, MIN(r->size, d->rdesc_length));
    } else if (req == HIDIOCGRAWINFO) {
        struct hidraw_devinfo* i = (void*)p->data;
        /* Only the bus type is filled in. */
        i->bustype = BUS_USB;
    } else if (base == HIDIOCSFEATURE(0)) {
        g_mutex_lock(&d->lock);
        /* Keeps at most 64 bytes of the feature report for umd_last_feature, but still reports the
           full size as sent. */
        d->feature_length = MIN(size, sizeof d->feature);
        memcpy(d->feature, p->data, d->feature_length);
        g_mutex_unlock(&d->lock);
        ret = size;
    } else {
        /* Any other hidraw request, such as reading a feature report, fails with EINVAL. */
        ret = -1;
        err = EINVAL;
    }
    umockdev_ioctl_client_complete(c, ret, err);
    g_object_unref(p);
    return TRUE;
}

/* The parent USB device's usbfs node: GET_DESCRIPTOR for string descriptors, the way the
 * library reads serial number and version strings. Other requests fail as a device would. */
static gboolean on_usb_ioctl(UMockdevIoctlBase* b, UMockdevIoctlClient* c, gpointer ud)
{
    UmdDevice* d = ud;
    gulong req = umockdev_ioctl_client_get_request(c);
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(c), *p = NULL, *data = NULL;
    GError* e = NULL;
    long ret = -1;
    int err = EPIPE; /* a stall, as a device answers a request it does not know */
    (void)b;

    if (req != USBDEVFS_CONTROL)
        return FALSE;
    g_mutex_lock(&d->lock);
    gboolean gone = d->unplugged;
    g_mutex_unlock(&d->lock);
    if (gone) {
        umockdev_ioctl_client_complete(c, -1, ENODEV);
        return TRUE;
    }
    p = umockdev_ioctl_data_resolve(arg, 0, sizeof(struct usbdevfs_ctrltransfer), &e);
    if (!p) {
        if (e)
            g_error_free(e);
        umockdev_ioctl_client_complete(c, -1, EFAULT);
        return TRUE;
    }
    const struct usbdevfs_ctrltransfer* t = (const void*)p->data;
    const unsigned length = t->wLength;
    const uint8_t index = (uint8_t)(t->wValue & 0xFF);
    /* Accepts only a standard device-to-host GET_DESCRIPTOR (request 6) for a string descriptor
       (type 3 in the high byte of wValue), with the index in the low byte. The language in wIndex
       is ignored. */
    if (t->bRequestType == 0x80 && t->bRequest == 6 && (t->wValue >> 8) == 3 && length > 0) {
        /* The descriptor buffer follows the data pointer inside the control transfer, wLength
           bytes long. */
        data = umockdev_ioctl_data_resolve(p, offsetof(struct usbdevfs_ctrltransfer, data), length, &e);
        if (!data) {
            if (e)
                g_error_free(e);
            err = EFAULT;
        } else {
            const size_t n = d->strings(d->context, index, data->data, length);
            /* When the callback returns 0, the index is unknown and the request stays a stall
               (EPIPE). */
            if (n > 0) {
                ret = (long)MIN(n, length);
                err = 0;
            }
        }
    }
    umockdev_ioctl_client_complete(c, ret, err);
    g_object_unref(p);
    return TRUE;
}

/* Positional printf arguments: 1 the device number, 2 the descriptor as hex, 3 and 4 vendor and
   product id, 5 product, 6 serial, 7 the optional usbfs node lines. With n 1, vendor 0x3F1C and
   product 0x0002, the HID device is ".../1-1/1-1:1.0/0003:3F1C:0002.0001". */
#define UMD_USB "/devices/pci0000:00/0000:00:14.0/usb1/1-%1$d"
#define UMD_HID UMD_USB "/1-%1$d:1.0/0003:%3$04X:%4$04X.%1$04d"
/* A umockdev record of four devices, from the USB device down to the hidraw node; the hidraw node
   gets major 240 and minor n. */
static const char* device_record =
    "P: " UMD_USB "\n"
    "%7$s"
    "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
    "A: idVendor=%3$04x\nA: idProduct=%4$04x\nA: bcdDevice=0100\n"
    "A: manufacturer=Maker\nA: product=%5$s\nA: serial=%6$s\n"
    "\n"
    "P: " UMD_USB "/1-%1$d:1.0\n"
    "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n"
    "A: bInterfaceNumber=00\nA: bInterfaceClass=03\n"
    "\n"
    "P: " UMD_HID "\n"
    "E: SUBSYSTEM=hid\nE: HID_ID=0003:0000%3$04X:0000%4$04X\nE: HID_NAME=%5$s\n"
    "E: HID_PHYS=usb-0000:00:14.0-%1$d/input0\nE: HID_UNIQ=%6$s\n"
    "H: report_descriptor=%2$s\n"
    "\n"
    "P: " UMD_HID "/hidraw/hidraw%1$d\n"
    "N: hidraw%1$d\n"
    "E: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/hidraw%1$d\n"
    "A: dev=240:%1$d\n"
    "L: device=../../../0003:%3$04X:%4$04X.%1$04d\n"
    "\n";

/* Re-runs the program under umockdev-wrapper unless the preload library is already loaded. The
   argument array has two extra slots: one for the wrapper name and one left NULL by calloc to end
   the list. execvp returns only when it fails. */
void umockdevhid_ensure_preload(int argc, char** argv)
{
    const char* pre = getenv("LD_PRELOAD");
    if (pre && strstr(pre, "libumockdev-preload"))
        return;
    char** args = calloc((size_t)argc + 2, sizeof *args);
    args[0] = "umockdev-wrapper";
    for (int i = 0; i < argc; i++)
        args[i + 1] = argv[i];
    execvp(args[0], args);
    perror("execvp umockdev-wrapper");
    exit(2);
}

UmdTestbed* umd_testbed_new(void)
{
    UmdTestbed* t = g_new0(UmdTestbed, 1);
    t->tb = umockdev_testbed_new();
    return t;
}

void umd_testbed_free(UmdTestbed* t)
{
    g_object_unref(t->tb);
    g_free(t);
}

UmdDevice* umd_plug(UmdTestbed* t, int n, const UmdDeviceSpec* spec)
{
    return umd_plug_with_strings(t, n, spec, NULL);
}

/* Each device number n must be unique within the testbed, because it names the sysfs paths, the
   hidraw node and, with a string callback, the usbfs node /dev/bus/usb/001/(n+2). */
UmdDevice* umd_plug_with_strings(UmdTestbed* t, int n, const UmdDeviceSpec* spec, umd_string_proc strings)
{
    UmdDevice* d = g_new0(UmdDevice, 1);
    char* hex = g_malloc(2 * spec->report_descriptor_length + 1);
    for (size_t i = 0; i < spec->report_descriptor_length; i++)
        sprintf(hex + 2 * i, "%02X", spec->report_descriptor[i]);
    hex[2 * spec->report_descriptor_length] = 0;
    /* The usbfs node lines are added only when there is a string callback; without one, the USB
       device has no node to serve descriptors from. */
    char* usbnode = strings ? g_strdup_printf("N: bus/usb/001/%03d\nE: DEVNAME=/dev/bus/usb/001/%03d\n"
                                              "E: BUSNUM=001\nE: DEVNUM=%03d\n",
                                              n + 2, n + 2, n + 2)
                            : g_strdup("");
    char* rec = g_strdup_printf(device_record, n, hex, spec->vendor_id, spec->product_id, spec->product,
                                spec->serial, usbnode);
    g_free(usbnode);
    GError* e = NULL;
    d->rdesc = g_memdup2(spec->report_descriptor, spec->report_descriptor_length);
    d->rdesc_length = spec->report_descriptor_length;
    d->output = spec->output;
    d->context = spec->context;
    d->strings = strings;
    snprintf(d->node, sizeof d->node, "/dev/hidraw%d", n);
    snprintf(d->usb, sizeof d->usb, "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-%d", n);
    snprintf(d->intf, sizeof d->intf, "%s/1-%d:1.0", d->usb, n);
    snprintf(d->hid, sizeof d->hid, "%s/0003:%04X:%04X.%04d", d->intf, spec->vendor_id, spec->product_id, n);
    snprintf(d->raw, sizeof d->raw, "%s/hidraw/hidraw%d", d->hid, n);
    /* The lock and queue are initialised before any handler is attached, because the handlers can
       run as soon as they are attached. */
    g_mutex_init(&d->lock);
    g_queue_init(&d->in);
    if (!umockdev_testbed_add_from_string(t->tb, rec, &e))
        g_error("add_from_string: %s", e->message);
    g_free(rec);
    g_free(hex);
    d->bell = umockdev_testbed_get_dev_fd(t->tb, d->node);
    UMockdevIoctlBase* handler = g_object_new(UMOCKDEV_TYPE_IOCTL_BASE, NULL);
    g_signal_connect(handler, "handle-ioctl", G_CALLBACK(on_ioctl), d);
    g_signal_connect(handler, "handle-read", G_CALLBACK(on_read), d);
    g_signal_connect(handler, "handle-write", G_CALLBACK(on_write), d);
    if (!umockdev_testbed_attach_ioctl(t->tb, d->node, handler, &e))
        g_error("attach_ioctl: %s", e->message);
    g_object_unref(handler);
    if (d->strings) {
        /* Must match the DEVNAME written into the record for the same n. */
        snprintf(d->usbnode, sizeof d->usbnode, "/dev/bus/usb/001/%03d", n + 2);
        UMockdevIoctlBase* usb = g_object_new(UMOCKDEV_TYPE_IOCTL_BASE, NULL);
        g_signal_connect(usb, "handle-ioctl", G_CALLBACK(on_usb_ioctl), d);
        if (!umockdev_testbed_attach_ioctl(t->tb, d->usbnode, usb, &e))
            g_error("attach_ioctl %s: %s", d->usbnode, e->message);
        g_object_unref(usb);
    }
    return d;
}

/* Sends remove events from the hidraw node up to the USB device, marks the device unplugged so
   every handler then answers ENODEV, and only then deletes the devices. */
void umd_unplug(UmdTestbed* t, UmdDevice* d)
{
    const char* paths[] = {d->raw, d->hid, d->intf, d->usb};
    for (int i = 0; i < 4; i++)
        umockdev_testbed_uevent(t->tb, paths[i], "remove");
    char* root = umockdev_testbed_get_root_dir(t->tb);
    /* The node inside the testbed root is a link to its pty; the pty path names the .ptymap entry
       removed below. */
    char* nodepath = g_build_filename(root, "dev", d->node + 5, NULL);
    char* pts = g_file_read_link(nodepath, NULL);
    g_mutex_lock(&d->lock);
    d->unplugged = TRUE;
    /* Closed under the lock, after unplugged is set, so no push or read rings a closed descriptor. */
    close(d->bell);
    g_mutex_unlock(&d->lock);
    if (pts) {
        /* The map entry is named by the pty path with each '/' turned into '_'. */
        char* mapname = g_strdelimit(g_strdup(pts), "/", '_');
        char* map = g_build_filename(root, "dev", ".ptymap", mapname, NULL);
        unlink(map);
        g_free(map);
        g_free(mapname);
    }
    for (int i = 0; i < 4; i++)
        umockdev_testbed_remove_device(t->tb, paths[i]);
    g_free(root);
    g_free(nodepath);
    g_free(pts);
}

/* Copies the last feature report, cut to capacity; returns 0 if none was sent. */
size_t umd_last_feature(UmdDevice* d, uint8_t* buffer, size_t capacity)
{
    g_mutex_lock(&d->lock);
    size_t n = MIN(capacity, d->feature_length);
    memcpy(buffer, d->feature, n);
    g_mutex_unlock(&d->lock);
    return n;
}

/* The number of writes accepted before the device was unplugged. */
int umd_writes(UmdDevice* d)
{
    g_mutex_lock(&d->lock);
    int n = d->writes;
    g_mutex_unlock(&d->lock);
    return n;
}
