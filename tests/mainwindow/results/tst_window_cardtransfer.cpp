// Memory-card transfers and the results file paths through the real window: cards in our reader
// driver under a private pcscd and in a simulated monitor's slot, time-stamped backups, and the
// path rules with the overwrite question.

#include "clock.h"
#include "pcscdfixture.h"
#include "resultsrig.h"
#include "scriptedprompt.h"
#include "smartcard.h"
#include "smartcarddevice.h"
#include "tkscard.h"
#include "vxutilitymainwindowform.h"

#include <QDir>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Reader 0 holds the card the tests use; reader 1 exists so two readers can be seen, and oneReader
// unplugs it.
const QList<PcscdFixture::Reader> kReaders = {
    {"Athena ASEDrive IIIe USB", 1},
    {"HID Global OMNIKEY 3121 USB", 2},
};

// A card of the given size code (0: 16 KiB, 1: 32 KiB): random bytes behind three valid copies of
// the card information (16-bit big-endian sum of bytes 2 to 15, then type, revision, pointers).
QByteArray makeCard(int size, quint8 cardType, quint32 seed)
{
    // Every byte comes from a generator seeded with seed, so a given seed always yields the same
    // card.
    QByteArray card(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& c : card)
        c = char(generator.bounded(256));
    // With cardType 1 the fourteen summed bytes add up to 252, so bytes 0 and 1 of each copy
    // become 0x00 and 0xFC.
    const quint8 info[16] = {0, 0, cardType, 0x01, 0x03, 0x00, 0x00, 0x01,
                             0, 0, 0x0F,     0x6C, 0x00, 0x00, 0x0F, 0x6C};
    // The three copies sit at offsets 0, 16 and 32, in front of the random bytes.
    for (int copy = 0; copy < 3; ++copy) {
        char* at = card.data() + 16 * copy;
        memcpy(at, info, 16);
        unsigned sum = 0;
        for (int i = 2; i < 16; ++i)
            sum += quint8(at[i]);
        at[0] = char(sum >> 8);
        at[1] = char(sum);
    }
    return card;
}

} // namespace

class TestWindowCardTransfer : public QObject
{
    Q_OBJECT
    PcscdFixture pcscd; // before any PC/SC call: it points this process at its own pcscd
    ScriptedPrompt prompt;
    // Built once from seed 7; init puts it into both readers before every test.
    QByteArray card32k = makeCard(32768, 1, 7);

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readerRead_data();
    void readerRead();
    void twoReadersWarnAndReadNothing();
    void readerReadCancelled();
    void readerWriteReadsBack();
    void monitorSlotRead();
    void monitorSlotBusy_data();
    void monitorSlotBusy();
    void otherSourcesWriteNothing();
    void backupFileAtFixedClock();
    void csvPath_data();
    void csvPath();
    void backupPathFolderRules();
    void okToWriteFile_data();
    void okToWriteFile();

private:
    // The window with only the first reader answering.
    void oneReader(ResultsRig& rig);
};

void TestWindowCardTransfer::initTestCase()
{
    QVERIFY2(pcscd.start(kReaders), qPrintable(pcscd.errorString()));
}

void TestWindowCardTransfer::init()
{
    // Both readers are plugged back in, which undoes oneReader's unplug of reader 1, and then each
    // is given card32k again.
    for (int r : {0, 1}) {
        pcscd.setFault(r, QString());
        QVERIFY(pcscd.replug(r));
    }
    QVERIFY(pcscd.insertCard(0, card32k));
    QVERIFY(pcscd.insertCard(1, card32k));
    prompt.messages.clear();
    prompt.answers.clear();
    QSettings(QSettings::UserScope, "Velmarix", "Zurevid").clear();
}

void TestWindowCardTransfer::cleanup()
{
    // The progress hook and the fixed clock are reset, so neither carries over into the next test.
    prompt.onProgress = nullptr;
    Clock::setFixed(QDateTime());
    tkscard_close();
}

void TestWindowCardTransfer::oneReader(ResultsRig& rig)
{
    // After this only reader 0 is listed, and its command log is emptied, so later checks see only
    // the test's own commands.
    QVERIFY(pcscd.unplug(1));
    rig.window->smartCard.enablePolling(false);
    rig.window->smartCard.checkSmartCardStatus();
    QCOMPARE(rig.window->smartCard.readers.size(), 1);
    pcscd.clearCommands(0);
}

void TestWindowCardTransfer::readerRead_data()
{
    // headerOnly 1 reads only the first 384 bytes, and 0 reads all 32768.
    QTest::addColumn<int>("headerOnly");
    QTest::addColumn<int>("bytes");
    QTest::newRow("whole card") << 0 << 32768;
    QTest::newRow("header only") << 1 << 384;
}

void TestWindowCardTransfer::readerRead()
{
    QFETCH(int, headerOnly);
    QFETCH(int, bytes);
    ResultsRig rig;
    oneReader(rig);
    VxUtilityMainWindow& w = *rig.window;
    QuilletBinary image;
    // Set beforehand, so the read is shown to clear it.
    image.rewriteNeeded = true;
    QVERIFY(w.transferFromSmartCard(image, uchar(headerOnly)));
    QVERIFY(image.cardBytes == card32k.left(bytes));
    QVERIFY(image.imageBytes == image.cardBytes);
    QVERIFY(!image.rewriteNeeded);
    QCOMPARE(w.statusBar()->currentMessage(), QString("Successfully read %1 bytes").arg(bytes));
    QVERIFY(prompt.messages.isEmpty());
}

void TestWindowCardTransfer::twoReadersWarnAndReadNothing()
{
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    w.smartCard.enablePolling(false);
    w.smartCard.checkSmartCardStatus();
    QCOMPARE(w.smartCard.readers.size(), 2);
    pcscd.clearCommands(0);
    pcscd.clearCommands(1);
    QuilletBinary image;
    // With two readers the read is refused before either reader is sent a command.
    QVERIFY(!w.transferFromSmartCard(image, 0));
    QCOMPARE(prompt.messageTexts(), QStringList{"More than one SmartCard detected - not supported"});
    QCOMPARE(prompt.messages.first().icon, QMessageBox::Warning);
    QCOMPARE(prompt.messages.first().title, QString("Velmarix Zurevid"));
    QVERIFY(image.cardBytes.isEmpty());
    QVERIFY(pcscd.commands(0).isEmpty() && pcscd.commands(1).isEmpty());
}

void TestWindowCardTransfer::readerReadCancelled()
{
    ResultsRig rig;
    oneReader(rig);
    // The dialog is cancelled from the event loop as soon as the window shows it.
    prompt.onProgress = [](QProgressDialog* dialog) {
        QTimer::singleShot(0, dialog, &QProgressDialog::cancel);
    };
    QuilletBinary image;
    image.imageBytes = "before";
    QVERIFY(!rig.window->transferFromSmartCard(image, 0));
    QCOMPARE(prompt.messageTexts(), QStringList{"User canceled"});
    QCOMPARE(prompt.messages.first().icon, QMessageBox::Critical);
    // A cancelled read leaves the caller's image as it was.
    QCOMPARE(image.imageBytes, QByteArray("before"));
}

void TestWindowCardTransfer::readerWriteReadsBack()
{
    ResultsRig rig;
    oneReader(rig);
    VxUtilityMainWindow& w = *rig.window;
    w.transferSource = TransferSourceCardReader;
    QuilletBinary image;
    QVERIFY(w.transferFromDevice(image, 0));
    // A range of the user records, then the whole image.
    QByteArray users(290, '\x5A');
    // Asking for 291 bytes from a 290-byte buffer fails; 290 bytes at offset 48 replace bytes 48
    // to 337 of the card and nothing else.
    QVERIFY(!w.transferToDevice(users, 48, 291)); // more than the bytes given
    QVERIFY(w.transferToDevice(users, 48, 290));
    QByteArray expected = card32k;
    expected.replace(48, 290, users);
    QVERIFY(pcscd.card(0) == expected);
    // One byte of the image read back is flipped, so the full write is shown to carry the change.
    image.cardBytes[20000] = char(~image.cardBytes[20000]);
    QVERIFY(w.transferToDevice(image));
    QCOMPARE(w.statusBar()->currentMessage(), QString("Successfully wrote 32768 bytes"));
    QuilletBinary again;
    QVERIFY(w.transferFromSmartCard(again, 0));
    QVERIFY(again.cardBytes == image.cardBytes);
}

void TestWindowCardTransfer::monitorSlotRead()
{
    ResultsRig rig(3);
    const QByteArray card = makeCard(32768, 1, 9);
    rig.monitor->insertCard(bytesOf(card));
    QVERIFY(rig.attach());
    VxUtilityMainWindow& w = *rig.window;
    // Device type 3's slot is reached through transferFromDevice and transferToDevice once this
    // source is chosen.
    w.transferSource = TransferSourceMonitorCard;
    QuilletBinary image;
    QVERIFY(w.transferFromDevice(image, 0));
    QVERIFY(image.cardBytes == card);
    QCOMPARE(w.statusBar()->currentMessage(), QString("Successfully read 32768 bytes"));
    image.cardBytes[100] = 0x11;
    QVERIFY(w.transferToDevice(image));
    QVERIFY(arrayOf(rig.monitor->card()) == image.cardBytes);
    // Without a current monitor the slot is not reached.
    w.currentDevice = nullptr;
    prompt.messages.clear();
    QVERIFY(!w.transferFromKelm3(image, 0));
    QCOMPARE(prompt.messageTexts(), QStringList{"Kelm3 is not communicating"});
}

void TestWindowCardTransfer::monitorSlotBusy_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("boxes");
    // Card state 0xFD shows its text only in the status line, while 0xFC shows it in a box as
    // well.
    QTest::newRow("being formatted") << 0xFD << "Card is being formatted - please wait" << QStringList();
    QTest::newRow("busy") << 0xFC << "Quillet is not accessible"
                          << QStringList{
                                 "The Quillet is not accessible. Please be sure the Kelm3 or Kelm4 is "
                                 "on the main menu, then press OK"};
}

void TestWindowCardTransfer::monitorSlotBusy()
{
    QFETCH(int, state);
    QFETCH(QString, status);
    QFETCH(QStringList, boxes);
    ResultsRig rig(3);
    rig.monitor->insertCard(bytesOf(makeCard(32768, 1, 9)));
    QVERIFY(rig.attach());
    // The state is set after attach, so discovery still finds the card readable.
    rig.monitor->setCardState(uint8_t(state));
    QuilletBinary image;
    QVERIFY(!rig.window->transferFromKelm3(image, 0));
    QCOMPARE(rig.window->statusBar()->currentMessage(), status);
    QCOMPARE(prompt.messageTexts(), boxes);
    QVERIFY(image.cardBytes.isEmpty());
}

void TestWindowCardTransfer::otherSourcesWriteNothing()
{
    ResultsRig rig;
    oneReader(rig);
    VxUtilityMainWindow& w = *rig.window;
    QuilletBinary image;
    image.cardBytes = card32k;
    // No card is reached through any of these sources, so both directions fail for each, and
    // reader 0 receives no command.
    for (TransferSourceEnum source : {TransferSourceNone, TransferSourceKelm5, TransferSourceFlashDrive}) {
        w.transferSource = source;
        QVERIFY(!w.transferToDevice(image));
        QVERIFY(!w.transferFromDevice(image, 0));
    }
    QVERIFY(pcscd.commands(0).isEmpty());
}

void TestWindowCardTransfer::backupFileAtFixedClock()
{
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    QTemporaryDir dir;
    Clock::setFixed(QDateTime(QDate(2024, 5, 17), QTime(9, 30, 12)));
    QuilletBinary image;
    image.imageBytes = card32k;
    // The name is built from the csv path's folder and base name plus the time stamp: Quillet.csv
    // at 2024-05-17 09:30:12 gives "Quillet 2024-05-17 093012.qbk".
    QString path = dir.filePath("Quillet.csv");
    QString name;
    QVERIFY(w.createBackupFile(image, path, name));
    QCOMPARE(name, dir.filePath("Quillet 2024-05-17 093012.qbk"));
    QVERIFY(readFile(name) == card32k);
    QCOMPARE(w.statusBar()->currentMessage(), QString("Backup created"));
    // The same second names the same file: the second backup replaces the first.
    image.imageBytes = card32k.left(16384);
    // The clock is still fixed at the same second, so this call writes to the same name.
    QVERIFY(w.createBackupFile(image, path));
    QVERIFY(readFile(name) == card32k.left(16384));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

void TestWindowCardTransfer::csvPath_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // relative to the test folder; empty: refused
    // A missing extension gets .csv, even when the name is only a leading dot; any other extension
    // is kept, in its own case.
    QTest::newRow("no extension") << 1 << "dir/a"
                                  << "dir/a.csv";
    QTest::newRow("other extension kept") << 2 << "dir/a.txt"
                                          << "dir/a.txt";
    QTest::newRow("only a leading dot") << 1 << "dir/.hidden"
                                        << "dir/.hidden.csv";
    QTest::newRow("Kelm5 source") << 3 << "dir/log"
                                  << "dir/log.csv";
    QTest::newRow("drive source") << 4 << "dir/usb.CSV"
                                  << "dir/usb.CSV";
    QTest::newRow("a folder") << 1 << "dir"
                              << "";
    // A path ending in a slash is refused, just as a folder is.
    QTest::newRow("empty name") << 1 << "dir/"
                                << "";
}

void TestWindowCardTransfer::csvPath()
{
    QFETCH(int, source);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QTemporaryDir base;
    QDir(base.path()).mkpath("dir");
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    w.transferSource = TransferSourceEnum(source);
    const QString before = w.csvQuilletPath;
    QString text = base.filePath(typed);
    // The slash is added to the text, so the path handed on ends in a separator.
    if (typed.endsWith('/'))
        text += "/";
    const QString copy = text;
    // The text is checked afterwards to be unchanged, so the window must work on its own copy.
    QCOMPARE(w.updateCSVPath(text), !stored.isEmpty());
    QCOMPARE(text, copy); // the caller's text is left as typed
    // Source 3 stores into csvKelm5Path, source 4 into csvUsbPath, and the rest into
    // csvQuilletPath.
    const QString& member = source == 3 ? w.csvKelm5Path : source == 4 ? w.csvUsbPath : w.csvQuilletPath;
    if (stored.isEmpty()) {
        QCOMPARE(prompt.messageTexts(),
                 QStringList{"<html><body>Please enter a valid file path and name</body></html>"});
        // On refusal, only csvQuilletPath is checked to be unchanged.
        QCOMPARE(w.csvQuilletPath, before);
        return;
    }
    QCOMPARE(member, base.filePath(stored));
    // Each path member has its own settings key, chosen by the same source codes.
    const char* key = source == 3   ? "CSV Kelm5 File Save"
                      : source == 4 ? "CSV USB File Save"
                                    : "CSV Quillet File Save";
    QCOMPARE(QSettings(QSettings::UserScope, "Velmarix", "Zurevid").value(key).toString(),
             base.filePath(stored));
}

void TestWindowCardTransfer::backupPathFolderRules()
{
    QTemporaryDir base;
    ResultsRig rig;
    VxUtilityMainWindow& w = *rig.window;
    // A folder to restore from is accepted for the flash-drive source only.
    QString folder = base.path();
    w.transferSource = TransferSourceCardReader;
    QVERIFY(!w.updateBinOpenFilePath(folder));
    w.transferSource = TransferSourceFlashDrive;
    QVERIFY(w.updateBinOpenFilePath(folder));
    QCOMPARE(w.binaryOpenPath, base.path());
    // A backup name without extension gets ".qbk".
    QString save = base.filePath("mine");
    QVERIFY(w.updateBinSaveFilePath(save));
    QCOMPARE(w.binarySavePath, base.filePath("mine.qbk"));
}

void TestWindowCardTransfer::okToWriteFile_data()
{
    QTest::addColumn<QString>("file"); // relative to the test folder
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("answer"); // to the overwrite question; NoButton: Escape
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("boxes");
    // The question begins with the file's full path, which is removed below before the texts are
    // compared.
    const QString question = " already exists.\nDo you want to overwrite it?";
    // Rows that ask nothing still queue an answer; the new folder row answers Yes to creating the
    // missing folder.
    QTest::newRow("new file") << "a.csv" << false << 0 << true << QStringList();
    QTest::newRow("new folder asked and made") << "new/a.csv" << false << int(QMessageBox::Yes) << true
                                               << QStringList{"Directory does not exist.  Create?"};
    QTest::newRow("overwrite yes") << "a.csv" << true << int(QMessageBox::Yes) << true
                                   << QStringList{question};
    QTest::newRow("overwrite no") << "a.csv" << true << int(QMessageBox::No) << false
                                  << QStringList{question};
    QTest::newRow("escape") << "a.csv" << true << int(QMessageBox::NoButton) << false
                            << QStringList{question};
    QTest::newRow("a folder") << "sub" << false << 0 << false
                              << QStringList{"Please enter a valid file name"};
}

void TestWindowCardTransfer::okToWriteFile()
{
    QFETCH(QString, file);
    QFETCH(bool, exists);
    QFETCH(int, answer);
    QFETCH(bool, ok);
    QFETCH(QStringList, boxes);
    QTemporaryDir base;
    QDir(base.path()).mkpath("sub");
    QString path = base.filePath(file);
    if (exists) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    ResultsRig rig;
    // One answer is queued for every row, and only rows that show a question use it.
    prompt.answer(QMessageBox::StandardButton(answer));
    QCOMPARE(rig.window->oKToWriteFile(path), ok);
    QStringList texts = prompt.messageTexts();
    if (exists)
        QVERIFY(texts.first().startsWith(base.filePath(file)));
    if (!texts.isEmpty() && exists)
        texts.first().remove(base.filePath(file));
    QCOMPARE(texts, boxes);
    if (exists) {
        // The check never truncates or removes the file: only the later write replaces it.
        QCOMPARE(readFile(base.filePath(file)), QByteArray("keep me"));
        QCOMPARE(prompt.messages.first().defaultButton, QMessageBox::No);
    } else if (ok) {
        QVERIFY(!QFile::exists(path)); // and leaves no empty file behind
        // The missing folder is created by the check itself.
        QVERIFY(QDir(QFileInfo(path).absolutePath()).exists());
    }
}

QTEST_MAIN(TestWindowCardTransfer)
#include "tst_window_cardtransfer.moc"
