// The card-reader group and its readers against a real pcscd running the simulated readers of
// tests/sim/pcsc: one reader of each family, each with an emulated memory card. What the
// readers received is read back from the emulated cards and their command logs.

#include "pcscdfixture.h"
#include "scriptedprompt.h"
#include "smartcard.h"
#include "smartcarddevice.h"
#include "tkmessages.h"
#include "tkscard.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

enum FixtureReader
{
    Standard = 0,
    Synchronous = 1
};

const QList<PcscdFixture::Reader> kReaders = {
    {"Athena ASEDrive IIIe USB", 1},
    {"HID Global OMNIKEY 3121 USB", 2},
};

// A card of the given size: random bytes, with three valid card-information copies of this
// card type at its start unless validHeader is false (then the copies' sums do not match).
QByteArray makeCard(int size, quint8 cardType, bool validHeader, quint32 seed)
{
    QByteArray card(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& c : card)
        c = char(generator.bounded(256));
    // Card information: 16-bit big-endian sum of bytes 2..15, size code, revision 1.3,
    // then the fixed-area pointers (3948).
    const quint8 info[16] = {0,    0,    cardType, 0x01, 0x03, 0x00, 0x00, 0x01,
                             0x00, 0x00, 0x0F,     0x6C, 0x00, 0x00, 0x0F, 0x6C};
    for (int copy = 0; copy < 3; ++copy) {
        char* at = card.data() + 16 * copy;
        memcpy(at, info, 16);
        unsigned sum = 0;
        for (int i = 2; i < 16; ++i)
            sum += quint8(at[i]);
        if (!validHeader)
            sum ^= 0x5A5A;
        at[0] = char(sum >> 8);
        at[1] = char(sum);
    }
    return card;
}

// The card commands (APDUs, hex) that the reader received, without the set-up exchanges.
QStringList apdus(const QStringList& log)
{
    QStringList out;
    for (const QString& line : log) {
        const QStringList fields = line.split(' ');
        if (fields.size() == 3 && fields[0] == "transmit")
            out << fields[2];
    }
    return out;
}

bool anyWrite(const QStringList& log)
{
    for (const QString& apdu : apdus(log)) {
        if (apdu.startsWith("00D6") || apdu.startsWith("FFE8"))
            return true;
    }
    return false;
}

} // namespace

class TestSmartCard : public QObject
{
    Q_OBJECT

    PcscdFixture pcscd; // before any PC/SC call: it points this process at its own pcscd
    ScriptedPrompt prompt;
    QByteArray card16k = makeCard(16384, 0, true, 11);
    QByteArray card32k = makeCard(32768, 1, true, 12);

    // A group whose poll the test runs by hand.
    std::unique_ptr<SmartCard> group;
    SmartCardDevice* reader(int fixtureReader) const;
    UINT16_T portOf(int fixtureReader) const { return reader(fixtureReader)->port; }
    bool discoverBoth();

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void discoversReadersAndCards();
    void nestedPollReturnsAtOnce();
    void unpluggedReaderIsRediscovered();
    void readCard_data();
    void readCard();
    void cancelledReadKeepsBytes();
    void pollDuringTransfer();
    void cardPulledMidRead();
    void writeReadsBack_data();
    void writeReadsBack();
    void refusedWriteSendsNoWrite_data();
    void refusedWriteSendsNoWrite();
    void stoppedServiceIsSaidOnceAndFoundAgain();
};

SmartCardDevice* TestSmartCard::reader(int fixtureReader) const
{
    for (SmartCardDevice* r : group->readers) {
        if (r->readerName == pcscd.readerName(fixtureReader))
            return r;
    }
    return nullptr;
}

bool TestSmartCard::discoverBoth()
{
    group->checkSmartCardStatus();
    return group->readers.size() == 2 && reader(Standard) && reader(Synchronous);
}

void TestSmartCard::initTestCase()
{
    QVERIFY2(pcscd.start(kReaders), qPrintable(pcscd.errorString()));
}

void TestSmartCard::init()
{
    for (int r : {Standard, Synchronous}) {
        pcscd.setFault(r, QString());
        QVERIFY(pcscd.replug(r));
    }
    QVERIFY(pcscd.insertCard(Standard, card16k));
    QVERIFY(pcscd.insertCard(Synchronous, card32k));
    group = std::make_unique<SmartCard>();
    group->enablePolling(false);
    for (int r : {Standard, Synchronous})
        pcscd.clearCommands(r);
}

void TestSmartCard::cleanup()
{
    group.reset();
    tkscard_close();
    prompt.progressDialogs.clear();
    prompt.onProgress = nullptr;
}

void TestSmartCard::discoversReadersAndCards()
{
    QVERIFY(pcscd.removeCard(Standard));
    QVERIFY(pcscd.removeCard(Synchronous));
    QSignalSpy discovered(group.get(), &SmartCard::smartCardDiscovered);
    QSignalSpy cards(group.get(), &SmartCard::smartCardStateChanged);

    QVERIFY(discoverBoth());
    QCOMPARE(discovered.size(), 1);
    QCOMPARE(discovered[0][0].value<UINT16_T>(), UINT16_T(2));
    QCOMPARE(cards.size(), 0); // empty readers: connected, no card state to report
    QVERIFY(!group->cardPresent);

    for (int r : {Standard, Synchronous}) {
        cards.clear();
        QVERIFY(pcscd.insertCard(r, r == Standard ? card16k : card32k));
        group->checkSmartCardStatus();
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards[0][0].value<UINT16_T>(), portOf(r));
        QCOMPARE(cards[0][1].toBool(), true);
        QCOMPARE(cards[0][2].value<UINT8_T>(), UINT8_T(1));
        QVERIFY(group->cardPresent);

        QVERIFY(pcscd.removeCard(r));
        group->checkSmartCardStatus();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards[1][0].value<UINT16_T>(), portOf(r));
        QCOMPARE(cards[1][1].toBool(), false);
        QCOMPARE(cards[1][2].value<UINT8_T>(), UINT8_T(0));
        QVERIFY(!group->cardPresent);
    }
    QCOMPARE(discovered.size(), 1);
}

void TestSmartCard::nestedPollReturnsAtOnce()
{
    QSignalSpy cards(group.get(), &SmartCard::smartCardStateChanged);
    int nested = 0;
    qsizetype cardSignalsInNested = -1;
    connect(group.get(), &SmartCard::smartCardDiscovered, this, [&] {
        ++nested;
        const qsizetype before = cards.size();
        group->checkSmartCardStatus(); // would ask the readers for their cards
        cardSignalsInNested = cards.size() - before;
    });
    QVERIFY(discoverBoth());
    QCOMPARE(nested, 1);
    QCOMPARE(cardSignalsInNested, qsizetype(0));
    QCOMPARE(cards.size(), 2); // the outer poll found both cards
}

void TestSmartCard::unpluggedReaderIsRediscovered()
{
    QVERIFY(discoverBoth());
    const UINT16_T port = portOf(Synchronous);
    QSignalSpy discovered(group.get(), &SmartCard::smartCardDiscovered);
    QSignalSpy readerStates(group.get(), &SmartCard::smartCardDeviceStateChanged);

    QVERIFY(pcscd.unplug(Synchronous));
    // The layer may first see the reader without its card, then as gone.
    for (int poll = 0; poll < 4 && discovered.isEmpty(); ++poll)
        group->checkSmartCardStatus();
    QCOMPARE(readerStates.size(), 1);
    QCOMPARE(readerStates[0][0].value<UINT16_T>(), port);
    QCOMPARE(readerStates[0][1].toBool(), false);
    QCOMPARE(discovered.size(), 1);
    QCOMPARE(discovered[0][0].value<UINT16_T>(), UINT16_T(0));

    // The next poll discovers again; the reader that is gone stays quiet from then on.
    discovered.clear();
    group->checkSmartCardStatus();
    QCOMPARE(discovered.size(), 1);
    QCOMPARE(discovered[0][0].value<UINT16_T>(), UINT16_T(1));
    QVERIFY(reader(Standard));
    group->checkSmartCardStatus();
    QCOMPARE(discovered.size(), 1);

    QList<QPointer<SmartCardDevice>> old;
    for (SmartCardDevice* r : group->readers)
        old << r;
    QVERIFY(pcscd.replug(Synchronous));
    discovered.clear();
    group->checkSmartCardStatus(); // listed again: the readers changed
    QCOMPARE(discovered.size(), 1);
    QCOMPARE(discovered[0][0].value<UINT16_T>(), UINT16_T(0));

    QSignalSpy cards(group.get(), &SmartCard::smartCardStateChanged);
    group->checkSmartCardStatus(); // finds new objects
    QCOMPARE(discovered.size(), 2);
    QCOMPARE(discovered[1][0].value<UINT16_T>(), UINT16_T(2));
    for (const QPointer<SmartCardDevice>& r : old)
        QVERIFY(r.isNull());
    QVERIFY(reader(Synchronous)->connected);
    QVERIFY(reader(Synchronous)->cardInserted);
    QVERIFY(!cards.isEmpty());
}

void TestSmartCard::readCard_data()
{
    QTest::addColumn<int>("fixtureReader");
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<uint>("size");
    QTest::addColumn<int>("expectedError");
    QTest::addColumn<int>("expectedLength"); // bytes of the card the image must equal
    QTest::addColumn<int>("dialogBlocks");   // -1: no dialog

    QTest::newRow("16 KB type 0, size from header") << int(Standard) << card16k << 0u << 0 << 16384 << 255;
    QTest::newRow("32 KB type 1, size from header") << int(Synchronous) << card32k << 0u << 0 << 32768 << 511;
    QTest::newRow("invalid header reads 32768")
        << int(Synchronous) << makeCard(32768, 1, false, 13) << 0u << 0 << 32768 << 511;
    QTest::newRow("size 100: header and 36 bytes") << int(Standard) << card16k << 100u << 0 << 100 << -1;
    QTest::newRow("size 320: 4 blocks, no dialog") << int(Standard) << card16k << 320u << 0 << 320 << -1;
    QTest::newRow("size 447: 5 blocks, no dialog") << int(Standard) << card16k << 447u << 0 << 447 << -1;
    QTest::newRow("size 448: 6 blocks show the dialog") << int(Standard) << card16k << 448u << 0 << 448 << 6;
    QTest::newRow("size 64 refused") << int(Standard) << card16k << 64u
                                     << int(TKQUILLET_INVALID_READER_ADDRESS) << 0 << -1;
    QTest::newRow("size 32769 refused")
        << int(Synchronous) << card32k << 32769u << int(TKQUILLET_INVALID_READER_ADDRESS) << 0 << -1;
    QTest::newRow("type 6 names no card") << int(Standard) << makeCard(16384, 6, true, 14) << 0u
                                          << int(TKQUILLET_INVALID_READER_ADDRESS) << 0 << -1;
}

void TestSmartCard::readCard()
{
    QFETCH(int, fixtureReader);
    QFETCH(QByteArray, card);
    QFETCH(uint, size);
    QFETCH(int, expectedError);
    QFETCH(int, expectedLength);
    QFETCH(int, dialogBlocks);
    QVERIFY(pcscd.insertCard(fixtureReader, card));
    QVERIFY(discoverBoth());
    SmartCardDevice* r = reader(fixtureReader);

    QByteArray image;
    QCOMPARE(r->readCard(nullptr, image, size), expectedError == 0);
    QCOMPARE(int(r->lastError), expectedError);
    QVERIFY(!r->busy);
    if (expectedError == 0) {
        QCOMPARE(image.size(), expectedLength);
        QVERIFY(image == card.left(expectedLength));
        QCOMPARE(int(r->bytesRead), expectedLength);
    }
    if (dialogBlocks < 0) {
        QCOMPARE(prompt.progressDialogs.size(), 0);
    } else {
        QCOMPARE(prompt.progressDialogs.size(), 1);
        const auto& shown = prompt.progressDialogs[0];
        QCOMPARE(shown.label, QString("Reading Quillet..."));
        QVERIFY(shown.cancelButton);
        QCOMPARE(shown.maximum, dialogBlocks);
        QCOMPARE(shown.modality, Qt::ApplicationModal);
    }
}

void TestSmartCard::cancelledReadKeepsBytes()
{
    QVERIFY(discoverBoth());
    SmartCardDevice* r = reader(Standard);
    // The user presses Cancel as soon as the transfer lets events through (after block 0).
    prompt.onProgress = [](QProgressDialog* dialog) {
        QTimer::singleShot(0, dialog, &QProgressDialog::cancel);
    };
    QByteArray image;
    QVERIFY(!r->readCard(nullptr, image, 0));
    QCOMPARE(r->lastError, SmartCardDevice::kCancelled);
    QCOMPARE(r->errorText(), QString("No further information."));
    QCOMPARE(r->bytesRead, 128u);
    QVERIFY(image.left(128) == card16k.left(128));
    QVERIFY(!r->busy);
}

// The transfer lets events through, so the poll runs in its middle, here one that is due to
// discover again: the reader in the transfer must not be replaced under it.
void TestSmartCard::pollDuringTransfer()
{
    QVERIFY(discoverBoth());
    SmartCardDevice* r = reader(Synchronous);
    group->readerCount = 0;
    const QList<SmartCardDevice*> before = group->readers;
    QSignalSpy discovered(group.get(), &SmartCard::smartCardDiscovered);
    QSignalSpy cards(group.get(), &SmartCard::smartCardStateChanged);
    int polls = 0;
    prompt.onProgress = [&](QProgressDialog* dialog) {
        QTimer::singleShot(0, dialog, [&] {
            ++polls;
            group->checkSmartCardStatus();
        });
    };
    QByteArray image;
    QVERIFY(r->readCard(nullptr, image, 0));
    QCOMPARE(polls, 1);
    QVERIFY(image == card32k);
    QVERIFY(group->readers == before);
    QCOMPARE(discovered.size(), 0);
    QCOMPARE(cards.size(), 0);

    group->checkSmartCardStatus(); // after the transfer the discovery runs
    QCOMPARE(discovered.size(), 1);
    QCOMPARE(discovered[0][0].value<UINT16_T>(), UINT16_T(2));
}

void TestSmartCard::cardPulledMidRead()
{
    QVERIFY(discoverBoth());
    for (int fixtureReader : {Standard, Synchronous}) {
        SmartCardDevice* r = reader(fixtureReader);
        // The card goes during the first block after the header.
        prompt.onProgress = [&](QProgressDialog*) { pcscd.setFault(fixtureReader, "vanish"); };
        QByteArray image;
        QVERIFY(!r->readCard(nullptr, image, 0));
        QCOMPARE(r->lastError, TKSCARD_CARD_ERR);
        QCOMPARE(r->bytesRead, 64u);
        QVERIFY(!r->busy);
    }
}

void TestSmartCard::writeReadsBack_data()
{
    QTest::addColumn<int>("fixtureReader");
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<uint>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<uint>("validatedSize");

    QTest::newRow("whole 16 KB card") << int(Standard) << card16k << 0u << 16384 << 0u;
    QTest::newRow("32 KB card, from 1024 with a remainder")
        << int(Synchronous) << card32k << 1024u << 1000 << 0u;
    QTest::newRow("unvalidated 32 KB card, size from the caller")
        << int(Synchronous) << makeCard(32768, 1, false, 15) << 0u << 32768 << 32768u;
    QTest::newRow("unvalidated card, within 16 KB")
        << int(Standard) << makeCard(16384, 0, false, 16) << 0u << 16384 << 0u;
}

void TestSmartCard::writeReadsBack()
{
    QFETCH(int, fixtureReader);
    QFETCH(QByteArray, card);
    QFETCH(uint, start);
    QFETCH(int, length);
    QFETCH(uint, validatedSize);
    QVERIFY(pcscd.insertCard(fixtureReader, card));
    QVERIFY(discoverBoth());
    SmartCardDevice* r = reader(fixtureReader);

    // New contents that keep the card's own header (a write over it would change the size).
    QByteArray data = makeCard(length, 0, false, 99);
    if (start == 0)
        data.replace(0, 64, card.left(64));
    QVERIFY(r->writeCard(nullptr, data, start, 0, validatedSize));
    QCOMPARE(r->lastError, INT16_T(0));
    QCOMPARE(r->bytesWritten, start + uint(length));

    QByteArray expected = card;
    expected.replace(int(start), length, data);
    QVERIFY(pcscd.card(fixtureReader) == expected);

    QCOMPARE(prompt.progressDialogs.size(), 1);
    QCOMPARE(prompt.progressDialogs[0].label, QString("Writing Quillet..."));
    QVERIFY(!prompt.progressDialogs[0].cancelButton);
    QCOMPARE(prompt.progressDialogs[0].maximum, length / 64);
}

void TestSmartCard::refusedWriteSendsNoWrite_data()
{
    QTest::addColumn<int>("fixtureReader");
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<uint>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<bool>("readsHeader"); // false: refused before any command

    // The end of the write, not only its length, must lie on the card.
    QTest::newRow("past the end of a 16 KB card")
        << int(Standard) << card16k << 16000u << 1024 << 1024 << true;
    QTest::newRow("past 32768: the 16-bit address would wrap")
        << int(Synchronous) << card32k << 32256u << 1024 << 1024 << false;
    // Without a validated header nothing says the card is larger than 16 KB.
    QTest::newRow("unvalidated header, 32 KB write")
        << int(Synchronous) << makeCard(32768, 1, false, 17) << 0u << 32768 << 32768 << true;
    QTest::newRow("unvalidated header, write ending past 16 KB")
        << int(Synchronous) << makeCard(32768, 1, false, 18) << 16000u << 1024 << 1024 << true;
    QTest::newRow("length beyond the image") << int(Standard) << card16k << 0u << 2048 << 1024 << false;
}

void TestSmartCard::refusedWriteSendsNoWrite()
{
    QFETCH(int, fixtureReader);
    QFETCH(QByteArray, card);
    QFETCH(uint, start);
    QFETCH(int, length);
    QFETCH(int, imageSize);
    QFETCH(bool, readsHeader);
    QVERIFY(pcscd.insertCard(fixtureReader, card));
    QVERIFY(discoverBoth());
    SmartCardDevice* r = reader(fixtureReader);
    pcscd.clearCommands(fixtureReader);

    QByteArray data(imageSize, char(0xA5));
    QVERIFY(!r->writeCard(nullptr, data, start, uint(length)));
    QCOMPARE(r->lastError, TKQUILLET_INVALID_READER_ADDRESS);
    QCOMPARE(r->errorText(), QStringLiteral("Invalid card reader address."));
    QVERIFY(!r->busy);
    const QStringList log = pcscd.commands(fixtureReader);
    QVERIFY2(!anyWrite(log), qPrintable(log.join('\n')));
    if (!readsHeader)
        QVERIFY2(apdus(log).isEmpty(), qPrintable(log.join('\n')));
    QVERIFY(pcscd.card(fixtureReader) == card);
    QCOMPARE(prompt.progressDialogs.size(), 0);
}

// pcscd stopped while its readers are known: the readers go, the discoveries that follow say once
// that the service cannot be reached and go on, and the service started again is found with its
// readers. Stopping it again is another outage, said again.
void TestSmartCard::stoppedServiceIsSaidOnceAndFoundAgain()
{
    QVERIFY(discoverBoth());
    QVERIFY(!group->serviceUnreachable);
    QSignalSpy unreachable(group.get(), &SmartCard::smartCardServiceUnreachable);
    for (int outage = 1; outage <= 2; ++outage) {
        pcscd.stop();
        for (int poll = 0; poll < 6; ++poll)
            group->checkSmartCardStatus();
        QCOMPARE(unreachable.size(), outage);
        QVERIFY(group->serviceUnreachable);
        QVERIFY(group->readers.isEmpty());

        QVERIFY2(pcscd.restart(), qPrintable(pcscd.errorString()));
        for (int poll = 0; poll < 4 && group->readers.size() < 2; ++poll)
            group->checkSmartCardStatus();
        QVERIFY(reader(Standard) && reader(Synchronous));
        QVERIFY(!group->serviceUnreachable);
        QCOMPARE(unreachable.size(), outage);
    }
}

QTEST_MAIN(TestSmartCard)
#include "tst_smartcard.moc"
