// The tables of the PC/SC card layer, and its refusal to work before it is started. No
// PC/SC call is made here.

#include "tkscard.h"

#include <QTest>

// Qt Test runs each private slot as a test function; a slot ending in _data fills the table that
// QFETCH reads in the slot of the same name, and that slot then runs once per row.
class TestTkscardTables : public QObject
{
    Q_OBJECT

private slots:
    void selectMode_data();
    void selectMode();
    void errorMapping_data();
    void errorMapping();
    void everyOperationNeedsInit();
};

// The rows show three rules. The reader name is matched without regard to case. A known word may
// stand anywhere in the name, even after a vendor. When words of both modes occur, the one earlier
// in the name decides: a mode-2 word first gives 2, a mode-1 word first gives 1.
void TestTkscardTables::selectMode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::newRow("athena alone") << "athena" << 1;
    QTest::newRow("athena, any case") << "ATHENA ASEDrive IIIe" << 1;
    QTest::newRow("AseIIIeUSB") << "AseIIIeUSB" << 1;
    QTest::newRow("AseIIIeUSB, any case") << "ASEIIIEUSB 0" << 1;
    QTest::newRow("omnikey alone") << "omnikey" << 2;
    QTest::newRow("OMNIKEY in capitals") << "OMNIKEY CardMan 3121" << 2;
    QTest::newRow("cherry") << "Cherry SmartTerminal ST-1144" << 2;
    // A five-character prefix of a known word gives mode 0, so only the whole word counts.
    QTest::newRow("five characters") << "athen" << 0;
    QTest::newRow("five characters of omnikey") << "OMNIK" << 0;
    // An empty name falls to mode 0 like any unknown reader.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("other reader") << "Virtual PCD 00 00" << 0;
    QTest::newRow("other reader, Linux") << "SCM Microsystems Inc. SCR 3310 [CCID Interface] 00 00" << 0;
    QTest::newRow("omnikey after the vendor")
        << "HID Global OMNIKEY 3121 [OMNIKEY 3x21 Smart Card Reader] 00 00" << 2;
    QTest::newRow("omnikey after the vendor, lower case") << "hid global omnikey 5422 00 01" << 2;
    QTest::newRow("cherry after the vendor") << "Keyboard with Cherry SmartBoard 00 00" << 2;
    QTest::newRow("athena after the vendor") << "ASE Athena IIIe 00 00" << 1;
    QTest::newRow("AseIIIeUSB after the vendor") << "Generic (AseIIIeUSB) 00 00" << 1;
    QTest::newRow("prefix wins over a later word") << "Cherry reader for Athena cards" << 2;
    QTest::newRow("first word found wins") << "Vendor Athena reader, OMNIKEY compatible" << 1;
}

void TestTkscardTables::selectMode()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    // toUtf8() makes a temporary QByteArray that lives to the end of the full expression, so the
    // pointer from constData() stays valid for the whole call. The result is cast to int to
    // compare with the int column.
    QCOMPARE(int(tkscard_platform_select_mode(name.toUtf8().constData())), mode);
}

void TestTkscardTables::errorMapping_data()
{
    QTest::addColumn<quint32>("pcscResult");
    QTest::addColumn<int>("code");
    // Each array groups raw PC/SC results by the library code the mapping must give: -11104 for
    // the array named service, -11110 for busy, -11103 for card, and -11111 for the results listed
    // under other.
    const quint32 service[] = {0x80100001, 0x80100010, 0x80100014, 0x8010001A, 0x8010001D, 0x8010001E};
    const quint32 busy[] = {0x8010000B, 0x80100017};
    const quint32 card[] = {0x8010000C, 0x8010000D, 0x8010000F, 0x8010001C, 0x80100065, 0x80100069};
    const quint32 other[] = {0x80100009, 0x80100016, 0x80100008, 0x80100002};
    for (quint32 r : service)
        QTest::addRow("%08X", r) << r << -11104;
    for (quint32 r : busy)
        QTest::addRow("%08X", r) << r << -11110;
    for (quint32 r : card)
        QTest::addRow("%08X", r) << r << -11103;
    for (quint32 r : other)
        QTest::addRow("%08X", r) << r << -11111;
}

void TestTkscardTables::errorMapping()
{
    // QFETCH declares a local of the given type and checks it against the column's type, so
    // quint32 and int here must match the columns added in errorMapping_data.
    QFETCH(quint32, pcscResult);
    QFETCH(int, code);
    QCOMPARE(int(tkscard_platform_handle_error(long(pcscResult))), code);
}

void TestTkscardTables::everyOperationNeedsInit()
{
    // Closing a layer that was never started still returns 0, and the calls below then surely run
    // against a layer that is not started.
    QCOMPARE(tkscard_close(), 0);
    UINT32_T ports[4];
    UINT16_T count = 0;
    char name[16];
    UINT32_T length = 15;
    UINT8_T status = 0, byte = 0;
    // Each call gets arguments it could otherwise use, such as a 4-entry port array and a name
    // length of 15 for a 16-byte buffer, so only the missing start can explain
    // TKSCARD_NOT_INITIALIZED_ERR.
    QCOMPARE(tkscard_find_readers(ports, 4, &count), TKSCARD_NOT_INITIALIZED_ERR);
    QCOMPARE(tkscard_get_reader_name(0, name, &length), TKSCARD_NOT_INITIALIZED_ERR);
    QCOMPARE(tkscard_get_reader_status(0, &status), TKSCARD_NOT_INITIALIZED_ERR);
    QCOMPARE(tkscard_get_reader_error(0, 1), TKSCARD_NOT_INITIALIZED_ERR);
    QCOMPARE(tkscard_read_bytes(0, 0, 1, &byte), TKSCARD_NOT_INITIALIZED_ERR);
    QCOMPARE(tkscard_write_bytes(0, 0, 1, &byte), TKSCARD_NOT_INITIALIZED_ERR);
}

// QTEST_GUILESS_MAIN supplies main() with a QCoreApplication, and the .moc include adds the
// meta-object code that a Q_OBJECT class declared in a .cpp file needs.
QTEST_GUILESS_MAIN(TestTkscardTables)
#include "tst_tkscardtables.moc"
