#include "kelmgroup.h"

#include <QTimer>

KelmGroup* pt2DevicesObject = nullptr;

const char* const KelmGroup::kProductKelm5 = "Velmarix Kelm Monitor 5 (Kelm5)";
const char* const KelmGroup::kProductKelm4 = "Velmarix Kelm Monitor 4 (Kelm4)";
const char* const KelmGroup::kProductKelm3Old = "Velmarix II Kelm3";
const char* const KelmGroup::kProductKelm3 = "Velmarix Kelm Monitor 3 (Kelm3)";

KelmGroup::KelmGroup(QObject* parent) : QObject(parent)
{
    connect(this, &KelmGroup::deviceEvent, this, &KelmGroup::deviceEventAction);
    pt2DevicesObject = this;
    statusTimer = new QTimer(this);
    connect(statusTimer, &QTimer::timeout, this, &KelmGroup::checkKelmStatus);
    statusTimer->start(kPollIntervalMs);
}

KelmGroup::~KelmGroup()
{
    if (pt2DevicesObject == this)
        pt2DevicesObject = nullptr;
}

bool KelmGroup::initLibrary()
{
    return false;
}
bool KelmGroup::quitLibrary()
{
    return false;
}
void KelmGroup::enableCallbacks() {}
void KelmGroup::disableCallbacks() {}
void KelmGroup::deviceEventCallback(ushort, uchar, char*, char*, ushort) {}
KelmDevice* KelmGroup::deviceExists(QString, ushort, bool* flag)
{
    *flag = true;
    return nullptr;
}
KelmDevice* KelmGroup::initDevice(QString, ushort, ushort)
{
    return nullptr;
}
UINT8_T KelmGroup::kelm5DeviceTypeForProductId(ushort)
{
    return 7;
}
void KelmGroup::deviceEventAction(ushort, uchar, QString, QString, ushort) {}
void KelmGroup::updateRemovableDriveList() {}
void KelmGroup::checkKelmStatus() {}
void KelmGroup::updateCardState(UINT16_T unit, bool inserted, UINT8_T state)
{
    emit kelmCardStateChanged(unit, inserted, state);
}
void KelmGroup::updateDeviceState(UINT16_T unit, bool communicating, UINT16_T error)
{
    emit kelmDeviceStateChanged(unit, communicating, error);
}
void KelmGroup::lowerDeviceCount()
{
    if (deviceCount > 0)
        --deviceCount;
}
void KelmGroup::detach(ushort, const QString&) {}
void KelmGroup::attach(ushort, const QString&, const QString&, ushort) {}
KelmDevice* KelmGroup::forceMatch(ushort)
{
    return nullptr;
}
