// The udev rule made by the build names the vendor id by which the library accepts monitors, so
// that the monitors the program talks to are the ones the user at the seat may open.
#include "testpaths.h"
#include "tkusbplatform.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

class TestUdevRule : public QObject
{
    Q_OBJECT

private slots:
    void ruleNamesTheProgramsVendorId()
    {
        QFile rule(ZurevidTest::binaryPath("/udev/70-zurevid-monitors.rules"));
        QVERIFY2(rule.open(QIODevice::ReadOnly), qPrintable(rule.fileName()));
        const QString text = QString::fromUtf8(rule.readAll());
        const QString program =
            QStringLiteral("%1").arg(tkusb_get_maker_vendor_id(), 4, 16, QLatin1Char('0'));
        QStringList named;
        auto it =
            QRegularExpression(QStringLiteral(R"re(idVendor\}=="([0-9A-Fa-f]{4})")re")).globalMatch(text);
        while (it.hasNext())
            named << it.next().captured(1).toLower();
        QCOMPARE(named, QStringList({program, program})); // the hidraw node and the USB device
        QVERIFY(text.contains(QStringLiteral("SUBSYSTEM==\"hidraw\"")));
        QCOMPARE(text.count(QStringLiteral("TAG+=\"uaccess\"")), 2);
    }
};

QTEST_GUILESS_MAIN(TestUdevRule)
#include "tst_udevrule.moc"
