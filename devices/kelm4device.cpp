#include "kelm4device.h"

Kelm4Device::Kelm4Device(uchar code, QObject* parent) : KelmDevice(parent)
{
    deviceType = code;
    deviceName = QStringLiteral("Kelm4");
}

bool Kelm4Device::isCurrentRevision(QList<Kelm_FILE_VERSION*>* records, bool* anyBeta)
{
    return KelmDevice::isCurrentRevision(records, anyBeta);
}
bool Kelm4Device::isConversionOk(uchar modelType, uchar targetDeviceType, QString& message)
{
    return KelmDevice::isConversionOk(modelType, targetDeviceType, message);
}
bool Kelm4Device::setModelType(uchar modelType, bool eraseArea)
{
    return KelmDevice::setModelType(modelType, eraseArea);
}
uchar Kelm4Device::getSkiDeviceType()
{
    return deviceType;
}
uchar Kelm4Device::getRowDeviceType()
{
    return deviceType;
}
