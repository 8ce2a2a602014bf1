/*
 * Checks the CSAFE framing and command-list layer. tkframe_build_csafe wraps contents in a start
 * byte, optional address bytes, stuffed contents, an XOR checksum and the stop byte F2;
 * tkframe_check_csafe undoes that and validates the frame. The tkcmdsetCSAFE encode and decode
 * calls turn word lists into contents and back. Both framing calls depend on the global
 * tkframe_state, so init sets extended framing with address bytes FD 00 before every test, and
 * build() sets the state again on each call. The last test runs a separate Python framer as a
 * child process and compares its frames with the library's, byte for byte.
 */
#include "testpaths.h"
#include "tkcmdsetcsafe.h"
#include "tkframe.h"
#include "tkmessages.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <vector>

namespace {

// Builds a QByteArray from int literals, each cut to a char, so the tables can write byte values
// above 0x7F without casts.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

QByteArray build(const QByteArray& contents, bool extended, ERRCODE_T* result = nullptr)
{
    // The framer takes the frame kind and address bytes from the global tkframe_state, not from an
    // argument, and the checker can change that state, so it is set on every call. extended 1
    // gives the F0 start and address bytes FD 00; 0 gives the F1 start alone.
    tkframe_state = {UINT8_T(extended ? 1 : 0), 0xFD, 0x00};
    // Exactly the documented room on the heap, so that AddressSanitizer sees a write past it.
    std::vector<UINT8_T> frame(TKFRAME_MAX_LENGTH);
    // length is in and out: the contents size goes in and the frame size comes back. The UINT16_T
    // cast is wide enough for every size these tests use.
    UINT16_T length = UINT16_T(contents.size());
    const ERRCODE_T r =
        tkframe_build_csafe(reinterpret_cast<const UINT8_T*>(contents.constData()), frame.data(), &length);
    if (result)
        *result = r;
    // A refused build yields an empty array, so callers that must tell a refusal from a real frame
    // pass result.
    return r == TKERR_SUCCESS ? QByteArray(reinterpret_cast<char*>(frame.data()), length) : QByteArray();
}

ERRCODE_T check(const QByteArray& frame, QByteArray* contents)
{
    // out is larger than any contents a 121-byte frame can hold. length goes in as the frame size
    // and comes back as the contents length.
    UINT8_T out[512];
    QByteArray padded = frame;
    UINT16_T length = UINT16_T(padded.size());
    const ERRCODE_T r =
        tkframe_check_csafe(reinterpret_cast<const UINT8_T*>(padded.constData()), out, &length);
    // contents is only written on success, so after a failing check the caller's array stays as it
    // was.
    if (r == TKERR_SUCCESS && contents)
        *contents = QByteArray(reinterpret_cast<char*>(out), length);
    return r;
}

} // namespace

class TestCsafeFrame : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and before each data row, so every test starts
    // with extended framing and the address bytes FD 00.
    void init() { tkframe_state = {1, 0xFD, 0x00}; }
    void builder_data();
    void builder();
    void frameLimits();
    void checker_data();
    void checker();
    void standardReplyClearsExtendedFlag();
    void encoder_data();
    void encoder();
    void decoder();
    void decoderNeverWritesPastCapacity();
    void textFields();
    void crossCheckWithIndependentFramer();
};

void TestCsafeFrame::builder_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QByteArray>("frame");
    // The checksum is the XOR of the contents only, not of the address bytes: 7E ^ 01 = 7F, then
    // 7F ^ 80 = FF, so FF comes just before the stop byte F2.
    QTest::newRow("firmware version request")
        << bytes({0x7E, 0x01, 0x80}) << true << bytes({0xF0, 0xFD, 0x00, 0x7E, 0x01, 0x80, 0xFF, 0xF2});
    // The content byte F1 becomes F3 01. The checksum F1 ^ 00 ^ 02 = F3 is itself a flag value, so
    // it is stuffed too, as F3 03.
    QTest::newRow("stuffed contents and checksum")
        << bytes({0xF1, 0x00, 0x02}) << true
        << bytes({0xF0, 0xFD, 0x00, 0xF3, 0x01, 0x00, 0x02, 0xF3, 0x03, 0xF2});
    // The single content byte F2 is stuffed to F3 02, and its checksum, also F2, is stuffed the
    // same way.
    QTest::newRow("standard, checksum F2")
        << bytes({0xF2}) << false << bytes({0xF1, 0xF3, 0x02, 0xF3, 0x02, 0xF2});
    // Empty contents give checksum 00, the XOR of no bytes, between the start and stop bytes.
    QTest::newRow("standard, empty") << QByteArray() << false << bytes({0xF1, 0x00, 0xF2});
}

void TestCsafeFrame::builder()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, extended);
    QFETCH(QByteArray, frame);
    QCOMPARE(build(contents, extended).toHex(' '), frame.toHex(' '));
}

void TestCsafeFrame::frameLimits()
{
    ERRCODE_T r = 0;
    // An extended frame has 3 header bytes, 116 content bytes, 1 checksum and the stop byte, 121
    // in all; one content byte more is refused.
    QCOMPARE(build(QByteArray(116, 0x11), true, &r).size(), 121);
    QCOMPARE(r, ERRCODE_T(0));
    build(QByteArray(117, 0x11), true, &r);
    QCOMPARE(r, TKCSAFE_CSAFE_FRAME_TOO_LONG_ERR);
    // A standard frame has only one start byte, so 118 content bytes fit the same 121 and 119 do
    // not.
    QCOMPARE(build(QByteArray(118, 0x11), false, &r).size(), 121);
    build(QByteArray(119, 0x11), false, &r);
    QCOMPARE(r, TKCSAFE_CSAFE_FRAME_TOO_LONG_ERR);
    // Stuffing counts: 58 flag bytes need 116 bytes.
    build(QByteArray(59, char(0xF0)), true, &r);
    QCOMPARE(r, TKCSAFE_CSAFE_FRAME_TOO_LONG_ERR);
    // A stuffed checksum pair that would start at byte 120, the stop byte's place: refused
    // without a write behind the 121 bytes.
    const QByteArray flagSum = QByteArray(1, 0x22) + char(0xC2);            // with an odd run of 0x11: sum F1
    // 113 + 2 gives 115 unstuffed content bytes after the 3 header bytes. The stuffed checksum
    // then fills bytes 118 and 119, and the stop byte is byte 120.
    QCOMPARE(build(QByteArray(113, 0x11) + flagSum, true, &r).size(), 121); // checksum pair at 118
    QCOMPARE(r, ERRCODE_T(0));
    // Two more 0x11 bytes keep the checksum at F1 but move its pair to bytes 120 and 121, past the
    // room.
    build(QByteArray(115, 0x11) + flagSum, true, &r); // checksum pair at 120
    QCOMPARE(r, TKCSAFE_CSAFE_FRAME_TOO_LONG_ERR);
    // In a standard frame, 117 + 2 content bytes end at byte 119, so the checksum pair again
    // starts at 120.
    build(QByteArray(117, 0x11) + flagSum, false, &r); // checksum pair at 120
    QCOMPARE(r, TKCSAFE_CSAFE_FRAME_TOO_LONG_ERR);
    // Here the pair is the last content byte, F0, stuffed; the checksum 0x11 ^ F0 = E1 would have
    // to follow it beyond the room.
    build(QByteArray(119, 0x11) + char(0xF0), false, &r); // content pair at 120
    QCOMPARE(r, TKCSAFE_CSAFE_FRAME_TOO_LONG_ERR);
}

void TestCsafeFrame::checker_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("contents");
    // Unstuffing gives the contents F1 00 and the checksum F1, which matches F1 ^ 00.
    QTest::newRow("standard with stuffing")
        << bytes({0xF1, 0xF3, 0x01, 0x00, 0xF3, 0x01, 0xF2}) << 0 << bytes({0xF1, 0x00});
    // A reply carries the address bytes the other way round, 00 then FD, and the checker accepts
    // that under the state init set. Its checksum 03 equals 01 ^ 02.
    QTest::newRow("extended from the unit addressed")
        << bytes({0xF0, 0x00, 0xFD, 0x01, 0x02, 0x03, 0xF2}) << 0 << bytes({0x01, 0x02});
    // F3 followed by 04 is not a stuffing pair; these tables use only 00 to 03 after F3.
    QTest::newRow("bad stuffing") << bytes({0xF1, 0x01, 0xF3, 0x04, 0x01, 0xF2})
                                  << int(TKFRAME_CSAFE_FRAME_STUFF_ERR) << QByteArray();
    // 01 ^ 02 = 03, not the 04 that was sent.
    QTest::newRow("bad checksum") << bytes({0xF1, 0x01, 0x02, 0x04, 0xF2})
                                  << int(TKFRAME_CSAFE_FRAME_CHKSM_ERR) << QByteArray();
    // A frame with nothing between its start and stop bytes is a checksum error, not empty
    // contents.
    QTest::newRow("no checksum byte")
        << bytes({0xF1, 0xF2}) << int(TKFRAME_CSAFE_FRAME_CHKSM_ERR) << QByteArray();
    QTest::newRow("no stop byte") << bytes({0xF1, 0x01, 0x01}) << int(TKFRAME_CSAFE_NO_END_CHAR_ERR)
                                  << QByteArray();
    // This is a 120-byte standard frame whose only stop byte sits at offset 119. It is reported as
    // having no stop byte, although its zero checksum is correct.
    QByteArray late(119, 0x00);
    late[0] = char(0xF1);
    late.append(char(0xF2));
    QTest::newRow("stop byte at 119") << late << int(TKFRAME_CSAFE_NO_END_CHAR_ERR) << QByteArray();
    // The address bytes 00 FE do not match the 00 FD that the state expects.
    QTest::newRow("extended from another unit") << bytes({0xF0, 0x00, 0xFE, 0x01, 0x01, 0xF2})
                                                << int(TKCSAFE_INVALID_ADDRESS_IN_RSP_ERR) << QByteArray();
}

void TestCsafeFrame::checker()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, result);
    QFETCH(QByteArray, contents);
    QByteArray got;
    // The result is compared as int because the column is int. Contents are compared only on
    // success, since check leaves got empty otherwise.
    QCOMPARE(int(check(frame, &got)), result);
    if (result == 0)
        QCOMPARE(got.toHex(' '), contents.toHex(' '));
}

void TestCsafeFrame::standardReplyClearsExtendedFlag()
{
    // The checksum is wrong (01 ^ 02 = 03, not 04), yet the F1 start alone has already cleared
    // tkframe_state.extended.
    QCOMPARE(int(check(bytes({0xF1, 0x01, 0x02, 0x04, 0xF2}), nullptr)), int(TKFRAME_CSAFE_FRAME_CHKSM_ERR));
    QCOMPARE(tkframe_state.extended, UINT8_T(0));
    UINT8_T frame[16];
    UINT16_T length = 1;
    const UINT8_T one = 0x80;
    // With the flag cleared, the next build starts with F1, although init had set extended
    // framing.
    QCOMPARE(tkframe_build_csafe(&one, frame, &length), ERRCODE_T(0));
    QCOMPARE(frame[0], UINT8_T(0xF1));
}

void TestCsafeFrame::encoder_data()
{
    QTest::addColumn<QVector<UINT32_T>>("words");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("contents");
    // The 0x76 wrapper gets length 09 and command 0x22 gets length 07. The fields follow as single
    // bytes, except the last, 0x7E8, which is written most significant byte first as 07 E8.
    QTest::newRow("date and time") << QVector<UINT32_T>{0x76, 0x22, 1, 2, 3, 4, 5, 2024} << 0
                                   << bytes({0x76, 0x09, 0x22, 0x07, 1, 2, 3, 4, 5, 0x07, 0xE8});
    // A wrapper that holds no commands is written with length 0.
    QTest::newRow("wrapper alone") << QVector<UINT32_T>{0x7F} << 0 << bytes({0x7F, 0x00});
    // Command 0x69 takes a four-byte field, most significant byte first, and a one-byte count, 64
    // = 0x40. That makes its length 05 and the wrapper's length 07.
    QTest::newRow("card read") << QVector<UINT32_T>{0x7F, 0x69, 0xA3A2A1A0, 64} << 0
                               << bytes({0x7F, 0x07, 0x69, 0x05, 0xA3, 0xA2, 0xA1, 0xA0, 0x40});
    // 0xC0 carries no data and so gets no length byte of its own; 0x90 and 0x8C in the next row
    // are the same.
    QTest::newRow("factory reset") << QVector<UINT32_T>{0x75, 0xC0} << 0 << bytes({0x75, 0x01, 0xC0});
    QTest::newRow("two commands") << QVector<UINT32_T>{0x7F, 0x90, 0x8C} << 0
                                  << bytes({0x7F, 0x02, 0x90, 0x8C});
    // 0x13 needs more words than the single one given, so the whole list is refused.
    QTest::newRow("missing field") << QVector<UINT32_T>{0x76, 0x13, 1} << int(TKCSAFE_INCORRECT_CMD_PARAMS)
                                   << QByteArray();
    // Surplus words are not skipped: after 0x23 takes its field, 5 is read as the next command and
    // the list is refused.
    QTest::newRow("extra word read as a command")
        << QVector<UINT32_T>{0x76, 0x23, 1, 5} << int(TKCSAFE_INCORRECT_CMD_PARAMS) << QByteArray();
    // Inside the 0x7F wrapper, 0x02 is not a known command.
    QTest::newRow("unknown command") << QVector<UINT32_T>{0x7F, 0x02} << int(TKCSAFE_UNDEFINED_Kelm3_CMD_ERR)
                                     << QByteArray();
    // Outside a wrapper each word becomes one byte, and only its low eight bits are kept: 0x1A1
    // becomes A1.
    QTest::newRow("plain") << QVector<UINT32_T>{0x80, 0x1A1} << 0 << bytes({0x80, 0xA1});
    // 123 plain one-byte commands are refused as too much data.
    QTest::newRow("plain too long") << QVector<UINT32_T>(123, 0x80) << int(TKCSAFE_CMD_DATA_EXCEEDS_LIMIT)
                                    << QByteArray();
    // Seven 0x34 commands, each followed by 0, 64 and sixteen zero words, make contents of more
    // than 123 bytes inside the 0x77 wrapper.
    QVector<UINT32_T> many{0x77};
    for (int i = 0; i < 7; ++i) {
        many << 0x34 << 0 << 64;
        for (int k = 0; k < 16; ++k)
            many << 0;
    }
    QTest::newRow("contents over 123") << many << int(TKCSAFE_CMD_DATA_EXCEEDS_LIMIT) << QByteArray();
}

void TestCsafeFrame::encoder()
{
    QFETCH(QVector<UINT32_T>, words);
    QFETCH(int, result);
    QFETCH(QByteArray, contents);
    // out is exactly TKCSAFE_CONTENTS_CAPACITY bytes, so an encoder write past the capacity lands
    // outside the array, where a sanitizer reports it.
    UINT8_T out[TKCSAFE_CONTENTS_CAPACITY];
    UINT16_T length = 0;
    QCOMPARE(int(tkcmdsetCSAFE_encode_cmd_list(UINT16_T(words.size()), words.data(), &length, out)), result);
    if (result == 0)
        QCOMPARE(QByteArray(reinterpret_cast<char*>(out), length).toHex(' '), contents.toHex(' '));
    // The length must stay within the capacity on refused rows as well.
    QVERIFY(length <= TKCSAFE_CONTENTS_CAPACITY);
}

void TestCsafeFrame::decoder()
{
    // The first byte is the monitor's status. Then comes wrapper 7F with length 03, holding
    // command 91 with length 01 and value 05. The words returned are 7F, 91 and 05: length bytes
    // are dropped, and the status is kept for tkcmdsetCSAFE_get_status.
    const QByteArray reply = bytes({0x00, 0x7F, 0x03, 0x91, 0x01, 0x05});
    UINT32_T words[8];
    // count is in and out: the room in words goes in and the number written comes back, so it is
    // set again before each decode.
    UINT16_T count = 8;
    QCOMPARE(tkcmdsetCSAFE_decode_rsp_list(
                 UINT16_T(reply.size()), reinterpret_cast<const UINT8_T*>(reply.constData()), &count, words),
             ERRCODE_T(0));
    QCOMPARE(count, UINT16_T(3));
    QCOMPARE(words[0], 0x7Fu);
    QCOMPARE(words[1], 0x91u);
    QCOMPARE(words[2], 0x05u);
    QCOMPARE(tkcmdsetCSAFE_get_status(), UINT8_T(0));

    // Multi-byte fields most significant byte first; a missing byte is a length error.
    const QByteArray status = bytes({0x81, 0x7F, 0x06, 0xEF, 0x04, 0x12, 0x34, 0x00, 0x07});
    // Command EF with length 4 holds two two-byte fields, 12 34 and 00 07, which come back as the
    // words 0x1234 and 7. The status byte 81 is read back through get_status.
    count = 8;
    QCOMPARE(tkcmdsetCSAFE_decode_rsp_list(UINT16_T(status.size()),
                                           reinterpret_cast<const UINT8_T*>(status.constData()), &count,
                                           words),
             ERRCODE_T(0));
    QCOMPARE(words[2], 0x1234u);
    QCOMPARE(words[3], 7u);
    QCOMPARE(tkcmdsetCSAFE_get_status(), UINT8_T(0x81));
    count = 8;
    // Without its last byte, the reply falls short of the wrapper's stated length 06.
    QCOMPARE(tkcmdsetCSAFE_decode_rsp_list(UINT16_T(status.size() - 1),
                                           reinterpret_cast<const UINT8_T*>(status.constData()), &count,
                                           words),
             TKCSAFE_INCORRECT_RSP_PARAMS);
    // Reply command 0x02 is unknown inside the wrapper.
    const QByteArray unknown = bytes({0x00, 0x7F, 0x01, 0x02});
    count = 8;
    QCOMPARE(tkcmdsetCSAFE_decode_rsp_list(4, reinterpret_cast<const UINT8_T*>(unknown.constData()), &count,
                                           words),
             TKCSAFE_UNDEFINED_Kelm3_RSP_ERR);
}

// A monitor that sends more than the caller has room for, or claims a wrapper length
// beyond what arrived, must not make the decoder write or read past its buffers.
void TestCsafeFrame::decoderNeverWritesPastCapacity()
{
    // Wrapper length 0x43 covers command 69 with length 0x41: a count byte 0x40 and 64 data bytes.
    // That needs more than the 4 words allowed, so the decode stops with count left at 4 and the
    // sentinel in words[4] untouched.
    QByteArray reply = bytes({0x00, 0x7F, 0x43, 0x69, 0x41, 0x40});
    reply.append(QByteArray(64, 0x11));
    UINT32_T words[8];
    words[4] = 0xDEADBEEF;
    UINT16_T count = 4;
    QCOMPARE(tkcmdsetCSAFE_decode_rsp_list(
                 UINT16_T(reply.size()), reinterpret_cast<const UINT8_T*>(reply.constData()), &count, words),
             TKCSAFE_RSP_DATA_EXCEEDS_LIMIT);
    QCOMPARE(count, UINT16_T(4));
    QCOMPARE(words[4], 0xDEADBEEFu);

    // 100 plain bytes would need far more than the 4 words allowed.
    const QByteArray plain(100, 0x05);
    count = 4;
    QCOMPARE(tkcmdsetCSAFE_decode_rsp_list(
                 UINT16_T(plain.size()), reinterpret_cast<const UINT8_T*>(plain.constData()), &count, words),
             TKCSAFE_RSP_DATA_EXCEEDS_LIMIT);
    QCOMPARE(words[4], 0xDEADBEEFu);

    // The wrapper claims 0xF0 bytes while only two follow, so the decode fails as a length error.
    const QByteArray lying = bytes({0x00, 0x7F, 0xF0, 0x91, 0x01});
    count = 8;
    QCOMPARE(tkcmdsetCSAFE_decode_rsp_list(
                 UINT16_T(lying.size()), reinterpret_cast<const UINT8_T*>(lying.constData()), &count, words),
             TKCSAFE_INCORRECT_RSP_PARAMS);
}

void TestCsafeFrame::textFields()
{
    // A text request field: characters in the words' memory order, then a zero byte.
    UINT32_T words[8] = {0x76, 0x35};
    // memcpy puts "HELLO" and its zero into words[2] and the first two bytes of words[3]. With a
    // count of 4, the encoder reads those words' bytes in memory order up to the zero, giving
    // length 06.
    std::memcpy(&words[2], "HELLO", 6);
    UINT8_T out[TKCSAFE_CONTENTS_CAPACITY];
    UINT16_T length = 0;
    QCOMPARE(tkcmdsetCSAFE_encode_cmd_list(4, words, &length, out), ERRCODE_T(0));
    QCOMPARE(QByteArray(reinterpret_cast<char*>(out), length),
             bytes({0x76, 0x08, 0x35, 0x06, 'H', 'E', 'L', 'L', 'O', 0}));

    // A text reply gives one word per character, with its terminating zero included: 7E, 80, 'A',
    // 'B' and 0 make the count 5.
    const QByteArray reply = bytes({0x00, 0x7E, 0x05, 0x80, 0x03, 'A', 'B', 0});
    UINT32_T got[8];
    UINT16_T count = 8;
    QCOMPARE(tkcmdsetCSAFE_decode_rsp_list(UINT16_T(reply.size()),
                                           reinterpret_cast<const UINT8_T*>(reply.constData()), &count, got),
             ERRCODE_T(0));
    QCOMPARE(count, UINT16_T(5));
    QCOMPARE(got[2], UINT32_T('A'));
    QCOMPARE(got[3], UINT32_T('B'));
    QCOMPARE(got[4], 0u);
}

// Random contents framed by the library and by a framer written from the public CSAFE
// rules must agree byte for byte, and each must read the other's frames.
void TestCsafeFrame::crossCheckWithIndependentFramer()
{
    // The script must write one line per input line, in the same order: a hex frame or TOOLONG.
    // The comparison below pairs lines by index.
    QProcess oracle;
    oracle.start("/usr/bin/python3", {ZurevidTest::dataPath("/csafe_oracle.py")});
    QVERIFY(oracle.waitForStarted());
    // A fixed seed gives the same cases on every run, so a disagreement can be repeated.
    QRandomGenerator rng(20261214);
    struct Case
    {
        QByteArray contents;
        bool extended;
    };
    QList<Case> cases;
    QByteArray input;
    for (int i = 0; i < 400; ++i) {
        const bool extended = i % 2 == 0;
        // Contents stay below the plain limits shown in frameLimits (117 extended, 119 standard),
        // so only stuffing can make a frame too long.
        const int n = int(rng.bounded(extended ? 117 : 119));
        QByteArray c;
        for (int k = 0; k < n; ++k) {
            // Flag values are frequent so that stuffing is well exercised.
            c.append(rng.bounded(4) == 0 ? char(0xF0 + rng.bounded(4)) : char(rng.bounded(256)));
        }
        cases.append({c, extended});
        // Host frames are asked for as "E fd 00 <hex>" or "S <hex>", the same address bytes
        // build() sets.
        input += extended ? "E fd 00 " + c.toHex() + "\n" : "S " + c.toHex() + "\n";
    }
    // Replies framed by the oracle as a monitor would send them.
    QList<QByteArray> replies;
    for (int i = 0; i < 100; ++i) {
        QByteArray c;
        const int n = 1 + int(rng.bounded(40));
        for (int k = 0; k < n; ++k)
            c.append(rng.bounded(3) == 0 ? char(0xF0 + rng.bounded(4)) : char(rng.bounded(256)));
        replies.append(c);
        // Replies use the address bytes 00 fd, the order in which a monitor answering the host
        // sends them.
        input += (i % 2 ? "E 00 fd " : "S ") + c.toHex() + "\n";
    }
    oracle.write(input);
    // Closing the write channel ends the script's input, so it can finish and its output can be
    // read whole.
    oracle.closeWriteChannel();
    QVERIFY(oracle.waitForFinished(20000));
    const QList<QByteArray> lines = oracle.readAllStandardOutput().trimmed().split('\n');
    QCOMPARE(lines.size(), cases.size() + replies.size());

    int tooLong = 0;
    for (int i = 0; i < cases.size(); ++i) {
        ERRCODE_T r = 0;
        const QByteArray mine = build(cases[i].contents, cases[i].extended, &r);
        // Where the script refuses a frame, the library must refuse it as too long as well.
        if (lines[i] == "TOOLONG") {
            QCOMPARE(r, TKCSAFE_CSAFE_FRAME_TOO_LONG_ERR);
            ++tooLong;
            continue;
        }
        QCOMPARE(r, ERRCODE_T(0));
        QCOMPARE(mine.toHex(), lines[i]);
    }
    // The bounds show that the too-long path ran and that most cases were still compared byte for
    // byte.
    QVERIFY(tooLong > 0 && tooLong < cases.size() / 2);

    for (int i = 0; i < replies.size(); ++i) {
        // Each reply is checked from the same state, since a standard reply clears the extended
        // flag.
        tkframe_state = {1, 0xFD, 0x00};
        const QByteArray frame = QByteArray::fromHex(lines[cases.size() + i]);
        QByteArray contents;
        if (frame.size() > 120)
            continue;
        QCOMPARE(check(frame, &contents), ERRCODE_T(0));
        QCOMPARE(contents.toHex(), replies[i].toHex());
    }
}

QTEST_GUILESS_MAIN(TestCsafeFrame)
#include "tst_csafeframe.moc"
