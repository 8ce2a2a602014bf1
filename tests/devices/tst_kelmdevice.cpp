#include "devicesfixture.h"

#include <QtTest>

class TestKelmDevice : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(TestKelmDevice)
#include "tst_kelmdevice.moc"
