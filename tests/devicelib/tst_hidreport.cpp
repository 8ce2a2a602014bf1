/*
 * Checks the HID report parser and chooser. hid_report_parse_descriptor fills a hid_report_set
 * that keeps one list of reports per kind, indexed by TKUSB_REPORT_INPUT, OUTPUT and FEATURE.
 * hid_report_find_best and hid_report_find_longest query that set, and hid_report_add fills it
 * directly. Every failure these tests provoke comes back as TKUSB_TOOLONG_REPORT_ERR: a bad kind,
 * a request that no report can hold, and a malformed descriptor.
 */
#include "hidreport.h"
#include "tkmessages.h"

#include <QTest>

class TestHidReport : public QObject
{
    Q_OBJECT

private slots:
    void unnumberedReports();
    void numberedReportsAndChoice_data();
    void numberedReportsAndChoice();
    void addReportKeepsTheLargerOfOneUsage();
    void brokenDescriptors_data();
    void brokenDescriptors();
};

// Vendor page, 64-byte input, 64-byte output, 8-byte feature, no report ids.
void TestHidReport::unnumberedReports()
{
    const UINT8_T d[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF,
                         0x00, 0x75, 0x08, 0x95, 0x40, 0x09, 0x02, 0x81, 0x02, 0x95, 0x40,
                         0x09, 0x03, 0x91, 0x02, 0x95, 0x08, 0x09, 0x04, 0xB1, 0x02, 0xC0};
    hid_report_set set;
    QCOMPARE(hid_report_parse_descriptor(d, sizeof d, &set), ERRCODE_T(0));
    QCOMPARE(set.reports[TKUSB_REPORT_INPUT].size(), size_t(1));
    QCOMPARE(set.reports[TKUSB_REPORT_INPUT][0].size, UINT16_T(64));
    // The descriptor declares no report ids, so the entry's report_id is 0.
    QCOMPARE(set.reports[TKUSB_REPORT_INPUT][0].report_id, UINT8_T(0));
    QCOMPARE(set.reports[TKUSB_REPORT_INPUT][0].usage, UINT16_T(2));
    QCOMPARE(set.reports[TKUSB_REPORT_OUTPUT][0].size, UINT16_T(64));
    QCOMPARE(set.reports[TKUSB_REPORT_FEATURE][0].size, UINT16_T(8));
}

// Each row asks hid_report_find_best for a report of one kind that holds length bytes, and expects
// its size and id, or size -1 for a failure. The rows expect the smallest report that fits. A
// 30-byte request skips the 20-byte output 1 and gets the 62-byte output 2, and 100 bytes gets the
// 120-byte input 6, while 121 bytes exceeds every input.
void TestHidReport::numberedReportsAndChoice_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("id");
    QTest::newRow("30-byte request") << TKUSB_REPORT_OUTPUT << 30 << 62 << 2;
    QTest::newRow("exact fit") << TKUSB_REPORT_OUTPUT << 20 << 20 << 1;
    QTest::newRow("expected reply 100") << TKUSB_REPORT_INPUT << 100 << 120 << 6;
    QTest::newRow("nothing fits") << TKUSB_REPORT_INPUT << 121 << -1 << 0;
    QTest::newRow("feature") << TKUSB_REPORT_FEATURE << 2 << 2 << 7;
    // Kind 3 is none of the three report kinds, and it is refused in the same way as an oversized
    // request.
    QTest::newRow("bad kind") << 3 << 1 << -1 << 0;
}

void TestHidReport::numberedReportsAndChoice()
{
    QFETCH(int, kind);
    QFETCH(int, length);
    QFETCH(int, size);
    QFETCH(int, id);
    // Outputs 1-3 of 20/62/120 bytes (the 120-byte one with a 16-bit count), inputs 4-6,
    // feature 7 of 2 bytes; 8-bit fields of 2 x 4 bits count as one byte.
    const UINT8_T d[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x85, 0x01, 0x95, 0x14, 0x91,
                         0x02, 0x85, 0x02, 0x95, 0x3E, 0x91, 0x02, 0x85, 0x03, 0x96, 0x78, 0x00, 0x91, 0x02,
                         0x85, 0x04, 0x95, 0x14, 0x81, 0x02, 0x85, 0x05, 0x95, 0x3E, 0x81, 0x02, 0x85, 0x06,
                         0x95, 0x78, 0x81, 0x02, 0x85, 0x07, 0x75, 0x04, 0x95, 0x04, 0xB1, 0x02, 0xC0};
    hid_report_set set;
    QCOMPARE(hid_report_parse_descriptor(d, sizeof d, &set), ERRCODE_T(0));
    // Zero-initialised so that its fields are defined even when the search fails.
    hid_report r{};
    const ERRCODE_T result = hid_report_find_best(&set, kind, UINT16_T(length), &r);
    // A size of -1 marks the rows where no report may be chosen.
    if (size < 0) {
        QCOMPARE(result, TKUSB_TOOLONG_REPORT_ERR);
        return;
    }
    QCOMPARE(result, ERRCODE_T(0));
    QCOMPARE(int(r.size), size);
    QCOMPARE(int(r.report_id), id);
    // The longest output does not depend on the row's query: it is 120 bytes, from report 3, in
    // every row.
    UINT16_T longest = 0;
    hid_report_find_longest(&set, TKUSB_REPORT_OUTPUT, &longest);
    QCOMPARE(longest, UINT16_T(120));
}

// Reports added with the same third argument (5) share one entry. A smaller size (10 after 20) is
// dropped, a larger one (40) replaces the entry along with its id, and a new value (6) appends a
// second entry. Here reports[0] is read as the output list.
void TestHidReport::addReportKeepsTheLargerOfOneUsage()
{
    hid_report_set set;
    QCOMPARE(hid_report_add(&set, TKUSB_REPORT_OUTPUT, 5, 1, 1, 20), ERRCODE_T(0));
    QCOMPARE(hid_report_add(&set, TKUSB_REPORT_OUTPUT, 5, 2, 2, 10), ERRCODE_T(0));
    QCOMPARE(set.reports[0].size(), size_t(1));
    QCOMPARE(set.reports[0][0].size, UINT16_T(20));
    QCOMPARE(hid_report_add(&set, TKUSB_REPORT_OUTPUT, 5, 3, 3, 40), ERRCODE_T(0));
    QCOMPARE(set.reports[0][0].report_id, UINT8_T(3));
    QCOMPARE(hid_report_add(&set, TKUSB_REPORT_OUTPUT, 6, 4, 4, 30), ERRCODE_T(0));
    QCOMPARE(set.reports[0].size(), size_t(2));
    // Kind 7 lies outside the three lists, so nothing is added.
    QCOMPARE(hid_report_add(&set, 7, 1, 1, 1, 1), TKUSB_TOOLONG_REPORT_ERR);
}

// Each malformed descriptor fails with the same code that an over-long report gets, so a caller
// cannot tell the two apart by code.
void TestHidReport::brokenDescriptors_data()
{
    QTest::addColumn<QByteArray>("descriptor");
    QTest::newRow("item cut short") << QByteArray::fromHex("0600ff0901a1017508960a");
    QTest::newRow("long item cut short") << QByteArray::fromHex("fe05");
    QTest::newRow("report over 64 KB") << QByteArray::fromHex("7520 97ffff0000 9102 9102");
}

void TestHidReport::brokenDescriptors()
{
    QFETCH(QByteArray, descriptor);
    hid_report_set set;
    // The size passed bounds the parse, and the terminator that QByteArray keeps after its data is
    // not counted.
    QCOMPARE(hid_report_parse_descriptor(reinterpret_cast<const UINT8_T*>(descriptor.constData()),
                                         size_t(descriptor.size()), &set),
             TKUSB_TOOLONG_REPORT_ERR);
}

QTEST_GUILESS_MAIN(TestHidReport)
#include "tst_hidreport.moc"
