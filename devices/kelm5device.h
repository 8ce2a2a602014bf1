#pragma once

#include "kelmdevice.h"

// A monitor of the Kelm5 generation.
class Kelm5Device : public KelmDevice
{
    Q_OBJECT

public:
    explicit Kelm5Device(uchar code, QObject* parent = nullptr);

    bool isCurrentRevision(QList<Kelm_FILE_VERSION*>* records, bool* anyBeta) override;
    bool isConversionOk(uchar modelType, uchar targetDeviceType, QString& message) override;
    bool setModelType(uchar modelType, bool eraseArea) override;
    uchar getSkiDeviceType() override;
    uchar getRowDeviceType() override;
    uchar getBikeDeviceType() override;
    bool getCalculatedCRC(uint address, uint length, uint* crc) override;
    bool getUpdateStatus(uint* status, ushort* info) override;
    void tkdisp_put_pixel(ushort x, ushort y, ushort value, uchar* image) override;
    void tkdisp_get_pixel(ushort x, ushort y, ushort* value, uchar* image) override;
    bool getErgModelType(uchar* modelType) override;
    // No card slot: always false, without a command.
    bool isCardInserted() override;
    bool writeFlash(UpdateWidget* widget, ushort* data, uint address, uint words, QString& message) override;
    bool writeFlash(QProgressDialog* dialog, ushort* data, uint address, uint words,
                    QString& message) override;
    bool readFlash(UpdateWidget* widget, ushort* buffer, uint address, uint words, QString& message) override;
    bool readFlash(QProgressDialog* dialog, ushort* buffer, uint address, uint words,
                   QString& message) override;
    bool getScreenShot(QByteArray& image) override;
    void restoreErgAfterModelTypeUpdate() override;
    bool isImageValid(bool application) override;

    // CRC-32/MPEG-2 fed one little-endian 32-bit word at a time; count 0 gives 0xFFFFFFFF.
    void calcCrc32(unsigned int* words, unsigned int count, unsigned int* crc);

    // The five firmware part numbers (loader, loader-update application, application, fourth and
    // fifth image) that a monitor of device type code `code` carries; a machine conversion installs
    // the firmware of the code converted to.
    static QStringList partNumbersOfType(uchar code);

private:
    // The conversion's write from the loader: model-type byte and word CRC in the EEPROM area,
    // the non-volatile words cleared, the model flash area (and with eraseArea the conversion
    // area) erased; the result of the erasing, false when the EEPROM part failed.
    bool writeModelType(bool eraseArea);
    // Fills the newest generation's memory map and user areas for a device type code.
    void setMemoryMap(uchar code);
};
