#include "kelmdevice.h"

#include <QTimer>

KelmDevice::KelmDevice(QObject* parent) : QObject(parent)
{
    readyTimer = new QTimer(this);
    connect(readyTimer, &QTimer::timeout, this, &KelmDevice::readyTimerDone);
    readyTimer->start(200);
}

KelmDevice::~KelmDevice() = default;

bool KelmDevice::getVersion()
{
    return false;
}
bool KelmDevice::reset()
{
    return false;
}
bool KelmDevice::setDateTime(QDateTime)
{
    return false;
}
bool KelmDevice::getLanguage(uchar*)
{
    return false;
}
bool KelmDevice::setLanguage(uchar)
{
    return false;
}
bool KelmDevice::startApp()
{
    return false;
}
bool KelmDevice::startLoader()
{
    return false;
}
bool KelmDevice::getSerialNumber(QString& serial)
{
    serial.clear();
    return false;
}
QString KelmDevice::errorText()
{
    return QString();
}
uint KelmDevice::getCombinedVersion(ushort major, ushort minor)
{
    return (uint(major) << 16) | (minor & 0xFFu);
}
bool KelmDevice::resetFactoryDefaults()
{
    return false;
}
QString KelmDevice::getDeviceNameFromType(uchar)
{
    return QStringLiteral("kelm3");
}
void KelmDevice::setRowDeviceType() {}
void KelmDevice::setSkiDeviceType() {}
void KelmDevice::setBikeDeviceType() {}
void KelmDevice::setFirmwareParams(uchar) {}
bool KelmDevice::isCardAccessible()
{
    return false;
}
bool KelmDevice::checkCardAccessible(QByteArray&)
{
    return false;
}
bool KelmDevice::isCardValid(QByteArray&)
{
    return false;
}
bool KelmDevice::readCard(QWidget*, QByteArray&, uint)
{
    return false;
}
bool KelmDevice::writeCard(QWidget*, QByteArray&, uint, uint)
{
    return false;
}
uint KelmDevice::getQuilletSpecs(uchar*, uchar*, char*, ushort)
{
    return 0;
}
bool KelmDevice::eraseFlashSectors(UpdateWidget*, unsigned int*, unsigned char)
{
    return false;
}
bool KelmDevice::eraseFlashSectors(QProgressDialog*, QList<unsigned int>)
{
    return false;
}
bool KelmDevice::eraseFlashSectors(UpdateWidget*, QList<unsigned int>)
{
    return false;
}
bool KelmDevice::displayMessage(QString&)
{
    return false;
}
bool KelmDevice::firmmareCompatible(QString&)
{
    return false;
}
bool KelmDevice::isLoaderValid()
{
    return isImageValid(false);
}
bool KelmDevice::isAppValid()
{
    return isImageValid(true);
}
void KelmDevice::calcCrc16(unsigned char*, unsigned int, unsigned short* crc)
{
    *crc = 0;
}
bool KelmDevice::getLoaderImageBuffParams(unsigned int*, unsigned int*)
{
    return false;
}
bool KelmDevice::progImageBuffer(QProgressBar*, unsigned int)
{
    return false;
}
bool KelmDevice::readMem(QWidget*, unsigned char*, unsigned short, unsigned int, unsigned int, bool)
{
    return false;
}
bool KelmDevice::writeMem(QProgressBar*, unsigned short*, unsigned int, unsigned int)
{
    return false;
}

bool KelmDevice::isCurrentRevision(QList<Kelm_FILE_VERSION*>*, bool*)
{
    return false;
}
bool KelmDevice::getCalculatedCRC(uint, uint, uint*)
{
    return false;
}
bool KelmDevice::getUpdateStatus(uint*, ushort*)
{
    return false;
}
void KelmDevice::tkdisp_put_pixel(ushort, ushort, ushort, uchar*) {}
void KelmDevice::tkdisp_get_pixel(ushort, ushort, ushort*, uchar*) {}
bool KelmDevice::isConversionOk(uchar, uchar, QString&)
{
    return false;
}
uchar KelmDevice::getSkiDeviceType()
{
    return 0;
}
uchar KelmDevice::getRowDeviceType()
{
    return 0;
}
uchar KelmDevice::getBikeDeviceType()
{
    return 0;
}
bool KelmDevice::getErgModelType(uchar*)
{
    return false;
}
bool KelmDevice::isCardInserted()
{
    return cardInserted;
}
bool KelmDevice::setModelType(uchar, bool)
{
    return false;
}
bool KelmDevice::writeFlash(UpdateWidget*, ushort*, uint, uint, QString&)
{
    return false;
}
bool KelmDevice::writeFlash(QProgressDialog*, ushort*, uint, uint, QString&)
{
    return false;
}
bool KelmDevice::readFlash(UpdateWidget*, ushort*, uint, uint, QString&)
{
    return false;
}
bool KelmDevice::readFlash(QProgressDialog*, ushort*, uint, uint, QString&)
{
    return false;
}
bool KelmDevice::getScreenShot(QByteArray&)
{
    return false;
}
void KelmDevice::restoreErgAfterModelTypeUpdate() {}
bool KelmDevice::isImageValid(bool)
{
    return false;
}

void KelmDevice::readyTimerDone()
{
    readyWait = false;
}
void KelmDevice::refreshDisplay() {}
