#include "kelm5device.h"

Kelm5Device::Kelm5Device(uchar code, QObject* parent) : KelmDevice(parent)
{
    deviceType = code;
    deviceName = QStringLiteral("Kelm5");
    setMemoryMap(code);
}

bool Kelm5Device::isCurrentRevision(QList<Kelm_FILE_VERSION*>* records, bool* anyBeta)
{
    return KelmDevice::isCurrentRevision(records, anyBeta);
}
bool Kelm5Device::isConversionOk(uchar modelType, uchar targetDeviceType, QString& message)
{
    return KelmDevice::isConversionOk(modelType, targetDeviceType, message);
}
bool Kelm5Device::setModelType(uchar modelType, bool eraseArea)
{
    return KelmDevice::setModelType(modelType, eraseArea);
}
uchar Kelm5Device::getSkiDeviceType()
{
    return 8;
}
uchar Kelm5Device::getRowDeviceType()
{
    return 7;
}
uchar Kelm5Device::getBikeDeviceType()
{
    return 0;
}
bool Kelm5Device::getCalculatedCRC(uint address, uint length, uint* crc)
{
    return KelmDevice::getCalculatedCRC(address, length, crc);
}
bool Kelm5Device::getUpdateStatus(uint* status, ushort* info)
{
    return KelmDevice::getUpdateStatus(status, info);
}
void Kelm5Device::tkdisp_put_pixel(ushort x, ushort y, ushort value, uchar* image)
{
    KelmDevice::tkdisp_put_pixel(x, y, value, image);
}
void Kelm5Device::tkdisp_get_pixel(ushort x, ushort y, ushort* value, uchar* image)
{
    KelmDevice::tkdisp_get_pixel(x, y, value, image);
}
bool Kelm5Device::getErgModelType(uchar* modelType)
{
    return KelmDevice::getErgModelType(modelType);
}
bool Kelm5Device::isCardInserted()
{
    return false;
}
bool Kelm5Device::writeFlash(UpdateWidget* widget, ushort* data, uint address, uint words, QString& message)
{
    return KelmDevice::writeFlash(widget, data, address, words, message);
}
bool Kelm5Device::writeFlash(QProgressDialog* dialog, ushort* data, uint address, uint words,
                             QString& message)
{
    return KelmDevice::writeFlash(dialog, data, address, words, message);
}
bool Kelm5Device::readFlash(UpdateWidget* widget, ushort* buffer, uint address, uint words, QString& message)
{
    return KelmDevice::readFlash(widget, buffer, address, words, message);
}
bool Kelm5Device::readFlash(QProgressDialog* dialog, ushort* buffer, uint address, uint words,
                            QString& message)
{
    return KelmDevice::readFlash(dialog, buffer, address, words, message);
}
bool Kelm5Device::getScreenShot(QByteArray& image)
{
    return KelmDevice::getScreenShot(image);
}
void Kelm5Device::restoreErgAfterModelTypeUpdate()
{
    KelmDevice::restoreErgAfterModelTypeUpdate();
}
bool Kelm5Device::isImageValid(bool application)
{
    return KelmDevice::isImageValid(application);
}
void Kelm5Device::calcCrc32(unsigned int*, unsigned int, unsigned int* crc)
{
    *crc = 0xFFFFFFFFu;
}
void Kelm5Device::setMemoryMap(uchar) {}
