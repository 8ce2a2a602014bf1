/*
 * Kelm4Device is a KelmDevice whose constructor fixes its flash size and part numbers and whose
 * overrides supply revision checks, model-type conversion and the ski and row type codes.
 */
#pragma once

#include "kelmdevice.h"

// A monitor of the Kelm4 generation.
class Kelm4Device : public KelmDevice
{
    Q_OBJECT

public:
    explicit Kelm4Device(uchar code, QObject* parent = nullptr);

    bool isCurrentRevision(QList<Kelm_FILE_VERSION*>* records, bool* anyBeta) override;
    bool isConversionOk(uchar modelType, uchar targetDeviceType, QString& message) override;
    bool setModelType(uchar modelType, bool eraseArea) override;
    uchar getSkiDeviceType() override;
    uchar getRowDeviceType() override;
};
