/*
 * Checks tkmessages_table and its lookups. tkmessages_get_error_name and
 * tkmessages_get_error_description search the table by code and return false on a miss. The
 * tkcmdset wrappers give the same texts on a hit, and the CSAFE ones and the DDI name give fixed
 * fallback texts on a miss. A code that repeats, such as -11000, resolves to its first row. Every
 * lookup copies into a caller buffer of a given length and stays within that length.
 */
#include "tkmessages.h"

#include <QTest>
#include <cstring>

class TestTkMessages : public QObject
{
    Q_OBJECT

private slots:
    void tableOrder();
    void names_data();
    void names();
    void wrapperTexts_data();
    void wrapperTexts();
    void shortBufferIsTerminated();
    void missLeavesBufferUntouched();
};

// The codes of every row in table order, written out independently of the table.
void TestTkMessages::tableOrder()
{
    // 156 codes in 13 lines of 12. -11000 appears at rows 137, 146 and 155, and codes such as
    // -10112 are absent.
    const short expected[] = {
        -10000, -10001, -10100, -10101, -10102, -10103, -10104, -10105, -10106, -10107, -10108, -10109,
        -10110, -10111, -10113, -10114, -10115, -10116, -10117, -10118, -10119, -10120, -10121, -10122,
        -10123, -10124, -10125, -10126, -10127, -10128, -10129, -10130, -10150, -10151, -10152, -10153,
        -10154, -10155, -10170, -10171, -10172, -10173, -10174, -10175, -10176, -10177, -10178, -10179,
        -10180, -10181, -10182, -10183, -10184, -10185, -10186, -10187, -10188, -10189, -10192, -160,
        -161,   -162,   -163,   -164,   -165,   -166,   -10200, -10201, -10202, -10203, -10204, -10205,
        -10300, -10301, -10302, -10303, -10304, -10305, -10306, -10307, -10308, -10400, -10600, -10601,
        -10602, -10603, -10700, -10701, -10702, -10703, -10704, -10705, -10706, -10707, -10708, -10709,
        -10710, -10711, -10712, -10713, -10714, -10715, -10716, -10717, -10718, -10800, -10801, -10802,
        -10803, -10804, -10805, -10806, -10807, -10808, -10809, -10810, -10811, -10812, -10813, -10814,
        -10900, -10901, -10902, -10903, -10904, -10905, -10906, -10907, -10908, -10909, -10910, -10911,
        -10912, -10913, -10914, -10915, -10916, -11000, -11001, -11002, -11003, -11004, -11005, -11006,
        -11007, -11008, -11000, -11009, -11010, -20000, -20001, -20002, -20003, -20100, -20101, -11000};
    // A missing or extra expected code fails the build rather than the run.
    static_assert(sizeof(expected) / sizeof(expected[0]) == TKMESSAGES_ROW_COUNT);
    for (int i = 0; i < TKMESSAGES_ROW_COUNT; ++i) {
        QCOMPARE(tkmessages_table[i].code, expected[i]);
        // Every row needs a non-empty name and description, since the lookups copy them out.
        QVERIFY(tkmessages_table[i].name && *tkmessages_table[i].name);
        QVERIFY(tkmessages_table[i].description && *tkmessages_table[i].description);
    }
    // Row 155 is the third -11000 row, and its name differs from the first row's name, which is
    // the one the lookups return.
    QCOMPARE(QByteArray(tkmessages_table[155].name), QByteArray("TKTSTGEN_NO_UNUSED_FILE_ERR"));
    QCOMPARE(TKUSB_READ_TIMEOUT_ERR, ERRCODE_T(-10107));
    QCOMPARE(TKFRAME_CSAFE_NO_END_CHAR_ERR, ERRCODE_T(-166));
}

void TestTkMessages::names_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("first of three -11000 rows")
        << -11000 << QByteArray("TKQUILLET_FILE_OPEN_ERROR")
        << QByteArray(
               "Error opening Quillet Output file. Make sure file is not open in another application.");
    // -10100 and -10150 share one text, so descriptions are not unique either.
    QTest::newRow("usb port") << -10100 << QByteArray("TKUSB_INVALID_PORT_ERR")
                              << QByteArray("An invalid port number was specified");
    QTest::newRow("ddi port") << -10150 << QByteArray("TKDDI_INVALID_PORT_ERR")
                              << QByteArray("An invalid port number was specified");
    QTest::newRow("frame checksum") << -161 << QByteArray("TKFRAME_CSAFE_FRAME_CHKSM_ERR")
                                    << QByteArray("CSAFE frame checksum error");
    QTest::newRow("read timeout") << -10107 << QByteArray("TKUSB_READ_TIMEOUT_ERR")
                                  << QByteArray(
                                         "The USB read operation did not complete within the timeout period");
    QTest::newRow("usb parameter, as the monitor classes show it")
        << -10125 << QByteArray("TKUSB_INVALID_PARAMETER") << QByteArray("Invalid USB Paremeter");
    QTest::newRow("authentication") << -10188 << QByteArray("TKCSAFE_AUTHENTICATION_FAILED")
                                    << QByteArray("Kelm3 authentication failed.");
    QTest::newRow("cipher") << -10400 << QByteArray("TKCIPHER_NOT_BLOCK_MULT_ERR")
                            << QByteArray("The size of the block to decipher is not an even multiple of "
                                          "the minimum cipher block size");
    QTest::newRow("s-record buffer")
        << -10308 << QByteArray("TKSFILE_OUTSIDE_BUFFER_ERR")
        << QByteArray("The memory address specified in the S Record file is outside the range of the buffer");
    QTest::newRow("card size out of range") << -11008 << QByteArray("TKQUILLET_INVALID_READER_ADDRESS")
                                            << QByteArray("Invalid card reader address.");
    QTest::newRow("mutex") << -10203 << QByteArray("TKCMDSET_MUTEX_FAILED_ERR")
                           << QByteArray("Synchronization mechanism failure");
}

void TestTkMessages::names()
{
    QFETCH(int, code);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, text);
    char buffer[256];
    // The buffer is reused across the four calls, so each call must write its terminator, or a
    // longer earlier text would show through.
    QVERIFY(tkmessages_get_error_name(short(code), buffer, sizeof buffer));
    QCOMPARE(QByteArray(buffer), name);
    QVERIFY(tkmessages_get_error_description(short(code), buffer, sizeof buffer));
    QCOMPARE(QByteArray(buffer), text);
    // The DDI text wrapper and the USB name wrapper return 0 and match the plain table lookups on
    // a hit.
    QCOMPARE(tkcmdsetDDI_get_error_text(short(code), buffer, sizeof buffer), ERRCODE_T(0));
    QCOMPARE(QByteArray(buffer), text);
    QCOMPARE(tkcmdsetUSB_get_error_name(short(code), buffer, sizeof buffer), ERRCODE_T(0));
    QCOMPARE(QByteArray(buffer), name);
}

// Codes with no table row: 0, a positive code, the gap -10112 between -10111 and -10113, and codes
// such as -10133 and -11104.
void TestTkMessages::wrapperTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("pc/sc failure") << -11104;
    QTest::newRow("success") << 0;
    QTest::newRow("monitor's own code") << -10133;
    QTest::newRow("gap in the usb block") << -10112;
    QTest::newRow("positive") << 5;
}

void TestTkMessages::wrapperTexts()
{
    QFETCH(int, code);
    char buffer[64];
    // The table lookup misses for each code, yet the CSAFE wrappers still return 0 with fallback
    // texts, so their return value does not tell a hit from a miss.
    QVERIFY(!tkmessages_get_error_name(short(code), buffer, sizeof buffer));
    QCOMPARE(tkcmdsetCSAFE_get_error_name(short(code), buffer, sizeof buffer), ERRCODE_T(0));
    QCOMPARE(QByteArray(buffer), QByteArray("Unknown Error"));
    QCOMPARE(tkcmdsetCSAFE_get_error_text(short(code), buffer, sizeof buffer), ERRCODE_T(0));
    QCOMPARE(QByteArray(buffer), QByteArray("No further information."));
    // Only the fallback text is checked here, not the DDI name wrapper's return value.
    tkcmdsetDDI_get_error_name(short(code), buffer, sizeof buffer);
    QCOMPARE(QByteArray(buffer), QByteArray("Unknown Error"));
}

// A caller that prints the buffer must never read past it: a text longer than the
// buffer is cut one byte short so that a terminator always follows.
void TestTkMessages::shortBufferIsTerminated()
{
    char buffer[12];
    std::memset(buffer, 'x', sizeof buffer);
    // "CSAFE frame checksum error" into 8 bytes keeps 7 characters and a terminator, and the call
    // still returns true although the text was cut.
    QVERIFY(tkmessages_get_error_description(-161, buffer, 8));
    QCOMPARE(QByteArray(buffer, 8), QByteArray("CSAFE f\0", 8));
    QCOMPARE(buffer[8], 'x'); // nothing beyond the given length

    std::memset(buffer, 'x', sizeof buffer);
    // "Unknown Error" into 7 bytes likewise keeps "Unknow" and a terminator.
    tkcmdsetCSAFE_get_error_name(0, buffer, 7);
    QCOMPARE(QByteArray(buffer, 7), QByteArray("Unknow\0", 7));

    // A short text is zero-padded to the given length.
    std::memset(buffer, 'x', sizeof buffer);
    // With length 0 nothing is written, not even a terminator, so buffer[0] keeps its x.
    tkcmdsetCSAFE_get_error_text(0, buffer, 0);
    QCOMPARE(buffer[0], 'x');
}

void TestTkMessages::missLeavesBufferUntouched()
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // A miss returns false and writes nothing, not even a terminator, so a caller must check the
    // result before reading the buffer.
    QVERIFY(!tkmessages_get_error_description(-11104, buffer, sizeof buffer));
    QCOMPARE(QByteArray(buffer, 8), QByteArray(8, 'x'));
}

QTEST_GUILESS_MAIN(TestTkMessages)
#include "tst_tkmessages.moc"
