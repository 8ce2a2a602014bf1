#include "kelm3device.h"

Kelm3Device::Kelm3Device(uchar code, QObject* parent) : KelmDevice(parent)
{
    deviceType = code;
    deviceName = QStringLiteral("Kelm3");
}

bool Kelm3Device::isCurrentRevision(QList<Kelm_FILE_VERSION*>* records, bool* anyBeta)
{
    return KelmDevice::isCurrentRevision(records, anyBeta);
}
bool Kelm3Device::isConversionOk(uchar modelType, uchar targetDeviceType, QString& message)
{
    return KelmDevice::isConversionOk(modelType, targetDeviceType, message);
}
bool Kelm3Device::setModelType(uchar modelType, bool eraseArea)
{
    return KelmDevice::setModelType(modelType, eraseArea);
}
uchar Kelm3Device::getSkiDeviceType()
{
    return deviceType;
}
uchar Kelm3Device::getRowDeviceType()
{
    return deviceType;
}
