/*
 * Turns the device library's hot-plug events into listed monitor objects and keeps them bound to
 * their current unit numbers. The static callbacks run on the library's thread, copy their texts
 * and emit signals that reach the group's own slots. deviceEventAction sends maker products to
 * attach or detach and other USB devices to the drive scan. attach first asks deviceExists, which
 * matches by serial number and falls back to forceMatch during an update, and only then builds a
 * new object through initDevice and setUpDevice. A timer started in the constructor polls every
 * attached monitor through checkKelmStatus, and initLibrary must succeed before callback
 * registration takes effect.
 */
#include "kelmgroup.h"

#include "QsLog.h"
#include "durations.h"
#include "kelm3device.h"
#include "kelm4device.h"
#include "kelm5device.h"
#include "tkcmdsetcsafe.h"
#include "tkcmdsetddi.h"

#include <QTimer>

#include <utility>

// Set by the constructor and read by the static callbacks; while it is null they drop their
// events.
KelmGroup* pt2DevicesObject = nullptr;

const char* const KelmGroup::kProductKelm5 = "Velmarix Kelm Monitor 5 (Kelm5)";
const char* const KelmGroup::kProductKelm4 = "Velmarix Kelm Monitor 4 (Kelm4)";
const char* const KelmGroup::kProductKelm3Old = "Velmarix II Kelm3";
const char* const KelmGroup::kProductKelm3 = "Velmarix Kelm Monitor 3 (Kelm3)";

namespace {

// Any product name containing this text counts as a maker device in deviceEventAction, and every
// other name counts as a foreign USB device.
const QString kMaker = QStringLiteral("Velmarix");

// The monitor generation (3, 4 or 5) a product name stands for; 0 for none.
int generationOfProduct(const QString& productName)
{
    // Substring tests, Kelm5 first: "Velmarix Kelm Monitor 4 (Kelm4)" passes the second test and
    // gives 4.
    if (productName.contains(QLatin1String(KelmGroup::kProductKelm5)))
        return 5;
    if (productName.contains(QLatin1String(KelmGroup::kProductKelm4)))
        return 4;
    if (productName.contains(QLatin1String(KelmGroup::kProductKelm3Old)) ||
        productName.contains(QLatin1String(KelmGroup::kProductKelm3)))
        return 3;
    return 0;
}

int generationOf(const KelmDevice* monitor)
{
    // qobject_cast of a null pointer, or of an object of none of the three classes, fails each
    // test, giving 0.
    if (qobject_cast<const Kelm5Device*>(monitor))
        return 5;
    if (qobject_cast<const Kelm4Device*>(monitor))
        return 4;
    if (qobject_cast<const Kelm3Device*>(monitor))
        return 3;
    return 0;
}

} // namespace

KelmGroup::KelmGroup(QObject* parent) : QObject(parent)
{
    // These signals are emitted on the library's thread, so Qt's automatic connection queues them
    // and the slots run on the group's thread.
    connect(this, &KelmGroup::deviceEvent, this, &KelmGroup::deviceEventAction);
    connect(this, &KelmGroup::ioEvent, this, &KelmGroup::ioEventAction);
    pt2DevicesObject = this;
    statusTimer = new QTimer(this);
    connect(statusTimer, &QTimer::timeout, this, &KelmGroup::checkKelmStatus);
    // Polling starts at once, before the library is initialised; checkKelmStatus only visits
    // listed monitors, so early ticks do nothing.
    statusTimer->start(kPollIntervalMs);
}

KelmGroup::~KelmGroup()
{
    // Cleared only while it still points here, so a group created later is not unhooked by this
    // one's destruction.
    if (pt2DevicesObject == this)
        pt2DevicesObject = nullptr;
}

// --- Library ----------------------------------------------------------------------------------------

bool KelmGroup::initLibrary()
{
    // Both library steps must return 0; the protocol step is skipped when the first one fails, and
    // lastError keeps the first failing code.
    lastError = tkcmdsetDDI_init();
    if (lastError == 0)
        lastError = tkcmdsetCSAFE_init_protocol(1000);
    libraryReady = lastError == 0;
    // Makes the registration that enableCallbacks deferred while the library was not ready,
    // exactly once.
    if (libraryReady && callbacksPending) {
        callbacksPending = false;
        registerCallbacks();
    }
    return libraryReady;
}

bool KelmGroup::quitLibrary()
{
    // Cleared before the shutdown call, so a later enableCallbacks defers even if the shutdown
    // reports an error.
    libraryReady = false;
    lastError = tkcmdsetDDI_shutdown_all();
    return lastError == 0;
}

void KelmGroup::enableCallbacks()
{
    if (!libraryReady) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Device callbacks wait for the device library to start";
        callbacksPending = true;
        return;
    }
    registerCallbacks();
}

void KelmGroup::registerCallbacks()
{
    tkcmdsetDDI_register_access_callback(&KelmGroup::accessCallback);
    const ERRCODE_T result = tkcmdsetDDI_register_events3(&KelmGroup::deviceEventCallback);
    // Only the event registration's result is checked and logged; no retry follows, so hot-plug
    // events stay unseen until registration is requested again.
    if (result != TKERR_SUCCESS) {
        QLOG_WARN() << ",UI-DEBUG,"
                    << "Device callbacks not registered, error" << result;
    }
}

void KelmGroup::disableCallbacks()
{
    // Dropped so that a later initLibrary does not register callbacks that were turned off before
    // the library started.
    callbacksPending = false;
    tkcmdsetDDI_unregister_events3();
    tkcmdsetDDI_register_access_callback(nullptr);
}

void KelmGroup::deviceEventCallback(ushort unit, uchar event, char* product, char* serial, ushort productId)
{
    // The texts belong to the library and may be gone once this returns: hand over copies.
    const QString productCopy = product ? QString::fromUtf8(product) : QString();
    const QString serialCopy = serial ? QString::fromUtf8(serial) : QString();
    if (KelmGroup* group = pt2DevicesObject)
        emit group->deviceEvent(unit, event, productCopy, serialCopy, productId);
}

void KelmGroup::accessCallback(const char* node, ERRCODE_T, int, const char* message)
{
    const QString nodeCopy = node ? QString::fromUtf8(node) : QString();
    const QString messageCopy = message ? QString::fromUtf8(message) : QString();
    if (KelmGroup* group = pt2DevicesObject)
        emit group->monitorAccessDenied(nodeCopy, messageCopy);
}

void KelmGroup::asyncIOCallback(ushort unit, UINT32_T* words, ushort count, short error, ushort context)
{
    // A null word pointer gives an empty list, while count is passed on as received.
    const QList<quint32> response = words ? QList<quint32>(words, words + count) : QList<quint32>();
    if (KelmGroup* group = pt2DevicesObject)
        emit group->ioEvent(unit, response, count, error, context);
}

void KelmGroup::ioEventAction(ushort, QList<quint32> response, ushort, short error, ushort)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "CSAFE Async rsp =" << response << "Error =" << error;
}

// --- Hot-plug ---------------------------------------------------------------------------------------

void KelmGroup::deviceEventAction(ushort deviceID, uchar eventType, QString productName, QString serialNumber,
                                  ushort productId)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "**KelmGroup::deviceEventAction - Product Name = " << productName << " Serial # "
                 << serialNumber << " ID " << productId << "eventType" << eventType;
    // Every maker event returns here; maker events other than attach and remove are ignored, and
    // foreign ones never reach attach.
    if (productName.contains(kMaker)) {
        if (eventType == TKDDI_EVENT_REMOVE)
            detach(deviceID, serialNumber);
        else if (eventType == TKDDI_EVENT_ATTACH)
            attach(deviceID, productName, serialNumber, productId);
        return;
    }
    if (eventType == TKDDI_EVENT_FOREIGN_ATTACH) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "USB device attached:" << productName;
        emit usbDeviceConnectionStateChange(true, productName, serialNumber);
        // Attach rescans the drives only after a delay (the "driveScanAfterAttach" duration, 5000
        // ms by default), whereas removal rescans at once.
        QTimer::singleShot(Durations::get(QStringLiteral("driveScanAfterAttach"), 5000), this,
                           &KelmGroup::updateRemovableDriveList);
    } else if (eventType == TKDDI_EVENT_FOREIGN_REMOVE) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "USB device removed:" << productName;
        emit usbDeviceConnectionStateChange(false, productName, serialNumber);
        updateRemovableDriveList();
    }
}

void KelmGroup::detach(ushort deviceID, const QString& serialNumber)
{
    for (KelmDevice* monitor : std::as_const(monitors)) {
        // Only the first monitor bound to this unit is released; a detached monitor holds kNoUnit
        // and is skipped even if the event carries that value.
        if (monitor->unitId == KelmDevice::kNoUnit || monitor->unitId != deviceID)
            continue;
        monitor->communicating = false;
        monitor->attached = false;
        monitor->authenticated = false;
        // The object stays listed with kNoUnit so that attach can find it again through its serial
        // number.
        monitor->unitId = KelmDevice::kNoUnit;
        monitor->runState = KelmDevice::RunStateNone;
        lowerDeviceCount();
        QLOG_DEBUG()
            << ",UI-DEBUG,"
            << "**KelmGroup::deviceEventAction - DISCONNECT CALLBACK (emit deviceStateChanged) Serial # = "
            << serialNumber;
        emit kelmDeviceStateChanged(deviceID, false, 0);
        return;
    }
}

void KelmGroup::attach(ushort deviceID, const QString& productName, const QString& serialNumber,
                       ushort productId)
{
    bool flag = false;
    // A known monitor is reused with its state, and a new object is built only when no serial
    // number matches.
    KelmDevice* monitor = deviceExists(productName, deviceID, &flag);
    if (monitor) {
        monitor->authenticated = false;
        monitor->attached = true;
        monitor->usbProductId = productId;
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "**KelmGroup::deviceEventAction - RECONNECT CALLBACK. Serial # = " << serialNumber;
        monitor->unitId = deviceID;
        // Cleared because an operation cut off by the detach would otherwise leave the flag set,
        // and code that tests it, such as screen capture, would refuse to run.
        monitor->operationInProgress = false;
        if (monitor->versionBusy) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "**KelmGroup::deviceEventAction - Get Version Busy ";
        }
        // When the version read fails, the monitor stays listed with communicating unchanged, and
        // deviceCount is unchanged too.
        if (monitor->getVersion()) {
            if (monitor->runState == KelmDevice::RunStateApplication) {
                if (!monitor->reset()) {
                    UINT8_T count = 0;
                    char buffer[64] = {};
                    char prefix[] = "Velmarix Kelm Monitor";
                    // After a failed handshake the monitor is not marked communicating; the
                    // library is asked to search for the maker's monitors by name prefix.
                    tkcmdsetDDI_find_devices(prefix, &count, buffer);
                } else {
                    monitor->communicating = true;
                    deviceCount = 1;
                    uchar model = monitor->modelType;
                    if (monitor->getErgModelType(&model))
                        monitor->modelType = model;
                    // Step 2 means the monitor restarted in its application after a model-type
                    // change: the erg settings are restored and the conversion is reported
                    // complete.
                    if (monitor->conversionStep == 2) {
                        monitor->conversionStep = 0;
                        monitor->restoreErgAfterModelTypeUpdate();
                        emit modelTypeUpdateCompleted();
                    }
                }
            } else {
                monitor->communicating = true;
                deviceCount = 1;
                // Step 1 with the monitor in its loader sends the pending model type with its
                // flag.
                if (monitor->runState == KelmDevice::RunStateLoader && monitor->conversionStep == 1)
                    monitor->setModelType(monitor->pendingModelType, monitor->conversionFlag);
            }
        }
    } else {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "**KelmGroup::deviceEventAction - NEW UNIT CONNECT CALLBACK (emit "
                        "deviceStateChanged) Serial # = "
                     << serialNumber;
        monitor = initDevice(productName, deviceID, productId);
        if (!monitor) {
            // A maker device that is no monitor of ours (another product of the maker).
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Not a known monitor product:" << productName;
            return;
        }
        monitor->attached = true;
        monitor->usbProductId = productId;
        for (const KelmDevice* listed : std::as_const(monitors)) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "unit ID" << listed->unitId << "serial" << listed->serialNumber << "name"
                         << listed->deviceName;
        }
        // Set to 1 instead of incremented, so the count never reflects more than one monitor here.
        deviceCount = 1;
    }
    // Both paths end here; a new object is reported even when its set-up failed, because
    // initDevice returns it in any case.
    emit kelmDiscovered(deviceCount, monitor);
    emit deviceTypeSettingsChanged(monitor->deviceType);
}

KelmDevice* KelmGroup::deviceExists(QString productName, ushort unit, bool* flag)
{
    if (flag)
        *flag = true;
    for (KelmDevice* monitor : std::as_const(monitors)) {
        // Each listed monitor is briefly pointed at the new unit so that getSerialNumber talks to
        // the arriving device; a match keeps the new unit and a mismatch restores the old one.
        const UINT16_T remembered = monitor->unitId;
        monitor->unitId = unit;
        QString serial;
        if (monitor->getSerialNumber(serial)) {
            if (serial == monitor->serialNumber) {
                // A match refreshes the stored product name, for example when the same serial
                // number returns under a loader's name.
                if (monitor->deviceName != productName)
                    monitor->deviceName = productName;
                return monitor;
            }
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "**KelmGroup::deviceExists - Array Serial # = " << monitor->serialNumber
                         << " Read Serial # " << serial;
        } else {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "**KelmGroup::deviceExists - Unable to get Serial # for ID " << unit
                         << "Array Serial #" << monitor->serialNumber;
        }
        monitor->unitId = remembered;
    }
    // The fallback is tried only while an update runs; otherwise an unknown serial number always
    // leads to a new object.
    if (!monitors.isEmpty() && firmwareUpdateStep != 0) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "**KelmGroup::deviceExists - Unable to match Serial #s";
        return forceMatch(productName, unit);
    }
    return nullptr;
}

// During an update the monitor being updated may come back (as its loader, or after a
// restart) without a serial number it can tell. It is taken for the run's monitor only when
// nothing else could be meant: the run's monitor is the one detached monitor of that
// generation, and the returning device reports no serial number. A device that reports
// another serial number is another monitor, and its serial number is never written over.
KelmDevice* KelmGroup::forceMatch(const QString& productName, ushort unit)
{
    KelmDevice* selected = selectedDevice;
    // The run's monitor must still be listed and currently detached, or nothing is matched.
    if (!selected || !monitors.contains(selected) || selected->unitId != KelmDevice::kNoUnit)
        return nullptr;
    const int generation = generationOf(selected);
    if (generation == 0 || generation != generationOfProduct(productName))
        return nullptr;
    for (const KelmDevice* other : std::as_const(monitors)) {
        if (other != selected && other->unitId == KelmDevice::kNoUnit && generationOf(other) == generation)
            return nullptr;
    }
    // The unit is bound before the serial read and unbound again when the device reports a
    // non-empty serial number; a failed or empty read keeps the binding and the match.
    selected->unitId = unit;
    QString serial;
    const bool read = selected->getSerialNumber(serial);
    if (read && !serial.isEmpty()) {
        selected->unitId = KelmDevice::kNoUnit;
        return nullptr;
    }
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "**KelmGroup::deviceExists - Force match to serial #" << selected->serialNumber;
    return selected;
}

UINT8_T KelmGroup::kelm5DeviceTypeForProductId(ushort productId)
{
    struct Range
    {
        ushort first, last;
        UINT8_T code;
    };
    // Inclusive ranges: product id 41 falls in 40..42 and gives 14, while 13 lies between ranges
    // and gives 7.
    static const Range ranges[] = {{10, 12, 9},  {15, 17, 10}, {20, 22, 11}, {30, 32, 12}, {35, 36, 13},
                                   {40, 42, 14}, {50, 52, 15}, {55, 56, 16}, {60, 62, 17}, {70, 72, 18},
                                   {75, 76, 19}, {80, 82, 20}, {90, 92, 21}, {95, 96, 22}, {100, 102, 23}};
    for (const Range& r : ranges) {
        if (productId >= r.first && productId <= r.last)
            return r.code;
    }
    return 7;
}

KelmDevice* KelmGroup::initDevice(QString productName, ushort unit, ushort productId)
{
    KelmDevice* monitor = nullptr;
    // Substring tests in the same order as generationOfProduct; the constructor argument is the
    // device type code: 3 for Kelm4, 0 for the old Kelm3 name, 1 for Kelm3.
    if (productName.contains(QLatin1String(kProductKelm5)))
        monitor = new Kelm5Device(kelm5DeviceTypeForProductId(productId), this);
    else if (productName.contains(QLatin1String(kProductKelm4)))
        monitor = new Kelm4Device(3, this);
    else if (productName.contains(QLatin1String(kProductKelm3Old)))
        monitor = new Kelm3Device(0, this);
    else if (productName.contains(QLatin1String(kProductKelm3)))
        monitor = new Kelm3Device(1, this);
    if (!monitor)
        return nullptr;
    // The first version read already tells a loader by its product id.
    monitor->usbProductId = productId;
    // The result of setUpDevice is ignored: an object whose version read failed is still listed
    // and returned.
    setUpDevice(monitor, unit);
    return monitor;
}

bool KelmGroup::setUpDevice(KelmDevice* monitor, ushort unit)
{
    // Seeded from the group's value so that the poll emits deviceTypeSettingsChanged only when a
    // monitor reports a different type.
    monitor->lastAppDeviceType = lastDeviceType;
    monitor->authenticated = false;
    monitor->unitId = unit;
    // Listed and connected before the version read, so a monitor that fails set-up still receives
    // later events and polls.
    monitors.append(monitor);
    connect(monitor, &KelmDevice::cardStateChanged, this, &KelmGroup::updateCardState);
    connect(monitor, &KelmDevice::deviceStateChanged, this, &KelmGroup::updateDeviceState);
    if (monitor->versionBusy) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "**KelmGroup::initDevice - Get Version Busy ";
    }
    if (!monitor->getVersion()) {
        lowerDeviceCount();
        monitor->communicating = false;
        return false;
    }
    monitor->communicating = true;
    if (monitor->runState == KelmDevice::RunStateApplication) {
        // A failed handshake lowers the count but keeps the monitor marked communicating, since
        // its version read worked.
        if (!monitor->reset()) {
            lowerDeviceCount();
        } else {
            uchar model = monitor->modelType;
            if (monitor->getErgModelType(&model))
                monitor->modelType = model;
        }
    }
    return true;
}

UINT16_T KelmGroup::discover()
{
    if (!libraryReady && !initLibrary())
        return 0;
    if (discovering)
        return deviceCount;
    // A monitor operation lets events through between its blocks, so a call can get here while
    // one runs: its monitor object must outlive it.
    for (const KelmDevice* monitor : std::as_const(monitors)) {
        if (monitor->operationInProgress || monitor->versionBusy)
            return deviceCount;
    }
    discovering = true;

    // The list is emptied before any deletion, so code reached during the loop no longer sees the
    // objects being deleted.
    const QList<KelmDevice*> forgotten = std::exchange(monitors, {});
    for (KelmDevice* monitor : forgotten) {
        disconnect(monitor, nullptr, this, nullptr);
        // Cleared so that forceMatch never follows a pointer to a deleted object.
        if (monitor == selectedDevice)
            selectedDevice = nullptr;
        delete monitor;
    }
    deviceCount = 0;

    // The older generations by product string, each with its class and first device type code;
    // units are numbered from 0 on across the three searches.
    struct Search
    {
        const char* product;
        bool kelm4;
        UINT8_T code;
    };
    static const Search searches[] = {
        {kProductKelm3, false, 1}, {kProductKelm3Old, false, 0}, {kProductKelm4, true, 3}};
    // Units continue across searches: two Kelm3 found take units 0 and 1, so the next search
    // starts at 2; a failed search leaves the next number unchanged.
    UINT16_T nextUnit = 0;
    for (const Search& search : searches) {
        QByteArray product(search.product);
        UINT16_T found = 0;
        lastError = tkcmdsetDDI_discover_kelm3s(product.data(), nextUnit, &found);
        if (lastError != 0)
            continue;
        // Each found unit is counted first; setUpDevice lowers the count again for every unit
        // whose version read fails.
        deviceCount = UINT16_T(deviceCount + found);
        for (UINT16_T i = 0; i < found; ++i, ++nextUnit) {
            KelmDevice* monitor = nullptr;
            if (search.kelm4)
                monitor = new Kelm4Device(search.code, this);
            else
                monitor = new Kelm3Device(search.code, this);
            if (setUpDevice(monitor, nextUnit))
                monitor->attached = true;
        }
    }
    discovering = false;
    return deviceCount;
}

// --- Poll and relays ---------------------------------------------------------------------------------

void KelmGroup::checkKelmStatus()
{
    // A function-level static, so one pass at a time across every group; a monitor operation that
    // lets the timer fire again returns here at once.
    static bool busy = false;
    if (busy)
        return;
    busy = true;
    bool anyCard = false;
    // A monitor operation inside the pass may process events that list a new monitor.
    const QList<KelmDevice*> pass = monitors;
    for (KelmDevice* monitor : pass) {
        // Monitors that are detached or busy with an operation or a version read are left alone
        // for this tick.
        if (!monitor->attached || monitor->operationInProgress || monitor->versionBusy)
            continue;
        const bool wasCommunicating = monitor->communicating;
        if (monitor->getVersion()) {
            monitor->communicating = true;
            if (monitor->runState == KelmDevice::RunStateApplication) {
                if (monitor->isCardInserted())
                    anyCard = true;
                if (monitor->lastAppDeviceType != lastDeviceType) {
                    lastDeviceType = monitor->lastAppDeviceType;
                    emit deviceTypeSettingsChanged(lastDeviceType);
                }
            }
        } else {
            // Losing contact is reported as the card leaving that unit with state 0, but only on
            // the change from communicating to not.
            if (wasCommunicating)
                emit kelmCardStateChanged(monitor->unitId, false, 0);
            monitor->communicating = false;
        }
    }
    // True only if at least one monitor running its application reported a card during this pass.
    cardPresent = anyCard;
    busy = false;
}

void KelmGroup::updateCardState(UINT16_T unit, bool inserted, UINT8_T state)
{
    emit kelmCardStateChanged(unit, inserted, state);
}

void KelmGroup::updateDeviceState(UINT16_T unit, bool communicating, UINT16_T error)
{
    // Every non-communicating report lowers the count, one per report.
    if (!communicating)
        lowerDeviceCount();
    emit kelmDeviceStateChanged(unit, communicating, error);
}

void KelmGroup::lowerDeviceCount()
{
    // Held at zero, so repeated reports of loss cannot wrap the unsigned count.
    if (deviceCount > 0)
        --deviceCount;
}
