// Numbered file names, pictures of the monitor's display and the monitor's display language, on the
// real window offscreen with a Kelm4 on the in-process bus. The PNG files are read back by Python's
// zlib, not by Qt.

#include "apppaths.h"
#include "durations.h"
#include "kelmdevice.h"
#include "scriptedprompt.h"
#include "simbus.h"
#include "testkey.h"
#include "tkcipher.h"
#include "vxutilitymainwindowform.h"
#include "windowfixture.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A prompt that also keeps the name each save dialog proposed.
class RecordingPrompt : public ScriptedPrompt
{
public:
    // The dir argument of every saveFileName call, in call order; init() clears it so each test
    // counts only its own prompts.
    QStringList proposed;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override
    {
        // Records the proposal before the base class supplies the answer, so a cancelled prompt is
        // still recorded.
        proposed << dir;
        return ScriptedPrompt::saveFileName(parent, caption, dir, filter);
    }
};

// Size and the first two pixels of row 0 and column 0 of a PNG file (0 black, 255 white), decoded
// by a PNG reader of its own over zlib.
QJsonObject decodePng(const QString& path)
{
    // Checks the PNG signature, then walks the chunks: each one advances by 12 + n (length, type,
    // body, CRC), keeping IHDR fields, the palette and the concatenated IDAT data. After
    // inflating, it undoes each row's filter (1 Sub, 2 Up, 3 Average, 4 Paeth), looking back bpp
    // bytes. grey() picks sub-byte pixels from the high bit down: at depth 1, x = 9 reads byte 1
    // shifted by 6. It scales them so 1 becomes 255 and maps palette indices through the first
    // palette byte. black counts pixels whose grey is exactly 0.
    static const char* script = R"(
import json, struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat, palette = 8, b'', None
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8]); body = data[pos + 8:pos + 8 + n]; pos += 12 + n
    if kind == b'IHDR': w, h, depth, colour = struct.unpack('>IIBB', body[:10])
    elif kind == b'PLTE': palette = [body[i:i + 3] for i in range(0, len(body), 3)]
    elif kind == b'IDAT': idat += body
raw = zlib.decompress(idat)
channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
bpp = max(1, channels * depth // 8); stride = (w * channels * depth + 7) // 8
rows, prev, i = [], bytearray(stride), 0
for y in range(h):
    f = raw[i]; line = bytearray(raw[i + 1:i + 1 + stride]); i += 1 + stride
    for x in range(stride):
        a = line[x - bpp] if x >= bpp else 0; b = prev[x]; c = prev[x - bpp] if x >= bpp else 0
        if f == 1: line[x] = (line[x] + a) & 255
        elif f == 2: line[x] = (line[x] + b) & 255
        elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line); prev = line
def grey(x, y):
    if depth < 8:
        v = (rows[y][x * depth // 8] >> (8 - depth - (x * depth) % 8)) & ((1 << depth) - 1)
    else:
        v = rows[y][x * bpp]
    return palette[v][0] if colour == 3 else (v * 255 // ((1 << depth) - 1) if depth < 8 else v)
black = sum(1 for y in range(h) for x in range(w) if grey(x, y) == 0)
print(json.dumps({'w': w, 'h': h, 'p00': grey(0, 0), 'p10': grey(1, 0), 'p01': grey(0, 1), 'black': black}))
)";
    // The script is passed with -c, and the file path becomes sys.argv[1].
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // Allows 20 s; on timeout or a non-zero exit, stderr is logged and an empty object comes back,
    // so the callers' compares find no keys.
    if (!python.waitForFinished(20000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

QString screenshotFolder()
{
    // The folder screenShot() writes into by default; init() deletes it before every test.
    return AppPaths::dataFolder(QStringLiteral("Screenshots"));
}

} // namespace

class TestWindowScreenshots : public QObject
{
    Q_OBJECT

    RecordingPrompt prompt;
    // The in-process bus, installed once in initTestCase and kept for the whole run.
    sim::Bus bus;
    // The simulated monitor plugged in by openWindow; it is replaced on each call.
    std::shared_ptr<sim::Monitor> sim;
    // The bus path returned by plug. It is empty when nothing is plugged, which cleanup() relies
    // on.
    std::string path;
    std::unique_ptr<VxUtilityMainWindow> w;
    // The device the window discovered for sim, taken from the kelmDiscovered signal.
    KelmDevice* monitor = nullptr;

    // Shows a 160 x 160 picture (rows of 20 bytes, leftmost pixel in bit 7) on the monitor.
    void showOnDisplay(const QByteArray& raster);
    // A window with the Kelm4 attached.
    void openWindow(const QString& commandLine = QString());

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void uniqueFileName_data();
    void uniqueFileName();
    void uniqueFileNameAllTaken();

    void screenshotIsThePictureOnTheDisplay();
    void displayedScreenshotsShareOneWindow();
    void allNamesTakenSavesNothing();
    void shortBitmapIsRefused();
    void promptProposesTheLanguagePrefix();
    void cancelledPromptLeavesTheDefaultName();
    void monitorLanguageCommands();
};

void TestWindowScreenshots::showOnDisplay(const QByteArray& raster)
{
    // The monitor keeps a pointer to its screen buffer at the screen address, in its byte order.
    const uint32_t buffer = 0x00310000;
    // Stores the buffer address in the device's byte order. With deviceByteOrder 0 the bytes are
    // 00 31 00 00 (big-endian); otherwise they are 00 00 31 00.
    std::vector<uint8_t> pointer(4);
    for (int i = 0; i < 4; ++i)
        pointer[size_t(i)] = uint8_t(buffer >> (monitor->deviceByteOrder == 0 ? 24 - 8 * i : 8 * i));
    sim->setMemory(monitor->screenAddress, pointer);
    // 3200 bytes is 160 rows of 20 bytes, one full 160 x 160 one-bit picture.
    sim->setMemory(buffer, std::vector<uint8_t>(raster.begin(), raster.end()));
}

void TestWindowScreenshots::openWindow(const QString& commandLine)
{
    w = windowfixture::makeWindow();
    // The command line is handled before libraries load, so flags such as -diag are already set
    // when the device appears.
    w->handleCommandLineParams(commandLine);
    w->show();
    // The spy is made before loadLibraries and plug so the discovery signal cannot be missed.
    QSignalSpy discovered(&w->kelmGroup, &KelmGroup::kelmDiscovered);
    w->loadLibraries();
    // Device type 3 with the same test key that initTestCase passes to the cipher, and no card
    // inserted.
    sim = std::make_shared<sim::Monitor>(sim::Config::forDeviceType(3, sim::kTestKey, "430012345"));
    sim->setCardPresent(false);
    path = bus.plug(sim);
    QVERIFY(discovered.wait(10000));
    // The discovered device is the signal's second argument.
    monitor = discovered.first().at(1).value<KelmDevice*>();
    QVERIFY(monitor);
    QTRY_COMPARE_WITH_TIMEOUT(w->currentDevice, monitor, 5000);
    // Every screenshot test needs capture support on this device type.
    QVERIFY(monitor->screenCaptureSupported);
}

void TestWindowScreenshots::initTestCase()
{
    Durations::setScale(0.05);
    bus.install();
    // Uses the same key the simulated monitors are configured with, so the window and the monitor
    // agree.
    tkcipher_set_authenkey(sim::kTestKey);
}

void TestWindowScreenshots::init()
{
    // Each test starts without stored settings, screenshots or prompt records left by earlier
    // tests.
    windowfixture::clearSettings();
    QDir(screenshotFolder()).removeRecursively();
    prompt.messages.clear();
    prompt.paths.clear();
    prompt.proposed.clear();
}

void TestWindowScreenshots::cleanup()
{
    // Libraries are unloaded before the window is destroyed, and the monitor is unplugged only
    // after that.
    if (w) {
        w->unloadLibraries();
        w.reset();
    }
    if (!path.empty())
        bus.unplug(path);
    // Resetting path and monitor lets cleanup() run twice, as monitorLanguageCommands calls it
    // mid-test.
    path.clear();
    monitor = nullptr;
}

void TestWindowScreenshots::uniqueFileName_data()
{
    QTest::addColumn<QString>("given");     // relative to the temporary folder, or bare
    QTest::addColumn<QStringList>("taken"); // files and (ending in "/") folders that exist
    QTest::addColumn<QString>("expected");
    // The counter is inserted before the suffix and padded to four digits.
    QTest::newRow("first") << "KelmScreen.png" << QStringList() << "KelmScreen0000.png";
    QTest::newRow("next free") << "KelmScreen.png" << QStringList{"KelmScreen0000.png", "KelmScreen0001.png"}
                               << "KelmScreen0002.png";
    // The search restarts at 0000, so a free lower number wins over a taken higher one.
    QTest::newRow("gap is reused") << "x.png" << QStringList{"x0001.png"} << "x0000.png";
    // Only the part before the first dot and the part after the last dot survive: "a.b.png"
    // becomes a0000.png.
    QTest::newRow("middle parts dropped") << "a.b.png" << QStringList() << "a0000.png";
    // mkpath creates a directory named like the candidate, and the test expects it to be skipped.
    QTest::newRow("a folder counts as taken") << "a.png" << QStringList{"a0000.png/"} << "a0001.png";
    QTest::newRow("existing name itself is no candidate")
        << "run.bin" << QStringList{"run.bin"} << "run0000.bin";
}

void TestWindowScreenshots::uniqueFileName()
{
    QFETCH(QString, given);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString& t : taken) {
        if (t.endsWith('/')) {
            // Entries ending in "/" become folders.
            QVERIFY(QDir(dir.path()).mkpath(t));
        } else {
            QFile f(dir.filePath(t));
            // Other entries become empty files.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    auto w = windowfixture::makeWindow();
    QString name = dir.filePath(given);
    // The call rewrites name in place and returns true when it found a free one.
    QVERIFY(w->getUniqueFileName(name));
    QCOMPARE(name, dir.filePath(expected));
}

void TestWindowScreenshots::uniqueFileNameAllTaken()
{
    QTemporaryDir dir;
    // Takes every name from 0000 to 1000, 1001 files in all.
    for (int n = 0; n <= 1000; ++n) {
        QFile f(dir.filePath(QStringLiteral("KelmScreen%1.png").arg(n, 4, 10, QLatin1Char('0'))));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    auto w = windowfixture::makeWindow();
    QString name = dir.filePath("KelmScreen.png");
    // With all of them taken the call fails and leaves the name untouched.
    QVERIFY(!w->getUniqueFileName(name));
    QCOMPARE(name, dir.filePath("KelmScreen.png"));

    // A bare name stays in the working folder and keeps its (empty) suffix's dot.
    QString bare = QStringLiteral("notes");
    QVERIFY(w->getUniqueFileName(bare));
    QCOMPARE(bare, QString("./notes0000."));
}

void TestWindowScreenshots::screenshotIsThePictureOnTheDisplay()
{
    openWindow();
    QByteArray raster(3200, '\0');
    // Bit 7 of byte 0 is pixel (0, 0); a set bit comes out black in the PNG.
    raster[0] = char(0x80); // the top-left pixel only
    showOnDisplay(raster);
    w->screenShot();
    const QString first = screenshotFolder() + "/KelmScreen0000.png";
    QVERIFY(QFile::exists(first));
    const QJsonObject png = decodePng(first);
    QCOMPARE(png.value("w").toInt(), 160);
    QCOMPARE(png.value("h").toInt(), 160);
    QCOMPARE(png.value("p00").toInt(), 0);   // set on the monitor: black
    QCOMPARE(png.value("p10").toInt(), 255); // white around it
    QCOMPARE(png.value("p01").toInt(), 255);
    QCOMPARE(png.value("black").toInt(), 1);

    showOnDisplay(QByteArray(3200, char(0xFF)));
    w->screenShot();
    const QJsonObject black = decodePng(screenshotFolder() + "/KelmScreen0001.png");
    // An all-0xFF raster gives 160 * 160 = 25600 black pixels, and the second shot takes the next
    // number, 0001.
    QCOMPARE(black.value("black").toInt(), 160 * 160);
    // A successful capture shows no message.
    QVERIFY(prompt.messages.isEmpty());
    QVERIFY(w->cameraSound);
    // The shutter sound is created on a successful capture and plays the bundled resource.
    QCOMPARE(w->cameraSound->source(), QUrl("qrc:/camera.wav"));
    QVERIFY(QFile::exists(":/camera.wav"));
}

void TestWindowScreenshots::displayedScreenshotsShareOneWindow()
{
    // -displayscreenshots shows each capture in a dialog as well as saving it.
    openWindow("zurevid -screenshots -displayscreenshots");
    QVERIFY(w->displayScreenshots);
    showOnDisplay(QByteArray(3200, '\0'));
    w->screenShot();
    QVERIFY(w->screenshotDialog);
    QDialog* dialog = w->screenshotDialog;
    // The dialog is one pixel larger than the 160 x 160 label placed at its origin.
    QCOMPARE(dialog->size(), QSize(161, 161));
    auto* label = dialog->findChild<QLabel*>("screenshotGraphic");
    QVERIFY(label);
    QCOMPARE(label->geometry(), QRect(0, 0, 160, 160));
    QVERIFY(dialog->isVisible());
    const qint64 firstKey = label->pixmap().cacheKey();
    showOnDisplay(QByteArray(3200, char(0xFF)));
    w->screenShot();
    // The second capture reuses the same dialog and only swaps its pixmap, so the cache key
    // changes.
    QCOMPARE(w->screenshotDialog, dialog);
    QVERIFY(label->pixmap().cacheKey() != firstKey);
    // Pixel (5, 5) is black, which shows the label holds the second, all-black capture.
    QCOMPARE(label->pixmap().toImage().pixelColor(5, 5), QColor(Qt::black));
}

void TestWindowScreenshots::allNamesTakenSavesNothing()
{
    openWindow();
    showOnDisplay(QByteArray(3200, '\0'));
    QDir().mkpath(screenshotFolder());
    for (int n = 0; n <= 1000; ++n) {
        QFile f(screenshotFolder() + QStringLiteral("/KelmScreen%1.png").arg(n, 4, 10, QLatin1Char('0')));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    w->screenShot();
    // No free name means no file is written: the count stays 1001 and 0000 keeps its zero size.
    QCOMPARE(QDir(screenshotFolder()).entryList(QDir::Files).size(), 1001);
    QCOMPARE(QFileInfo(screenshotFolder() + "/KelmScreen0000.png").size(), 0);
}

void TestWindowScreenshots::shortBitmapIsRefused()
{
    openWindow();
    showOnDisplay(QByteArray(3200, '\0'));
    // A monitor reporting a taller display than the bitmap it delivers.
    monitor->screenHeight = 400;
    w->screenShot();
    // The folder may not even exist, since nothing was saved.
    QVERIFY(!QDir(screenshotFolder()).exists() || QDir(screenshotFolder()).entryList(QDir::Files).isEmpty());
    // The sound object is never created when the capture is refused.
    QVERIFY(!w->cameraSound);
}

void TestWindowScreenshots::promptProposesTheLanguagePrefix()
{
    openWindow();
    showOnDisplay(QByteArray(3200, '\0'));
    w->languageSet2();
    // languageSet2 sends code 2 to the monitor.
    QCOMPARE(int(sim->language()), 2);
    QTemporaryDir chosen;
    prompt.paths.enqueue(chosen.filePath("Run.png"));
    w->screenShotWithPrompt();
    QCOMPARE(prompt.proposed.size(), 1);
    // Language 2 proposes "Spanish-" as the name, in the default screenshot folder.
    QCOMPARE(prompt.proposed.first(), QDir::cleanPath(screenshotFolder()) + "/Spanish-.png");
    // The chosen name still goes through the numbering, so Run.png is saved as Run0000.png.
    QVERIFY(QFile::exists(chosen.filePath("Run0000.png")));
    // The folder of the chosen file is remembered under "Screenshot Path".
    QCOMPARE(windowfixture::storedValue("Screenshot Path").toString(), chosen.path());

    // The next prompt starts in the folder chosen last.
    w->screenShotWithPrompt(); // cancelled
    // No answer is queued this time, so the prompt is cancelled; it still started in the
    // remembered folder.
    QCOMPARE(prompt.proposed.last(), chosen.path() + "/Spanish-.png");
    QVERIFY(!w->screenshotNamePending);

    // A code without a prefix shows no prompt.
    QVERIFY(monitor->setLanguage(19));
    w->screenShotWithPrompt();
    // The count stays at 2, so no prompt was shown for code 19.
    QCOMPARE(prompt.proposed.size(), 2);
    QVERIFY(!w->screenshotNamePending);
}

void TestWindowScreenshots::cancelledPromptLeavesTheDefaultName()
{
    openWindow();
    showOnDisplay(QByteArray(3200, '\0'));
    w->screenShotWithPrompt(); // cancelled
    QVERIFY(!w->screenshotNamePending);
    // A cancelled prompt stores no folder.
    QVERIFY(windowfixture::storedValue("Screenshot Path").isNull());
    w->screenShot();
    // The next plain capture still uses the default KelmScreen name.
    QVERIFY(QFile::exists(screenshotFolder() + "/KelmScreen0000.png"));
}

void TestWindowScreenshots::monitorLanguageCommands()
{
    openWindow();
    // Index 18 stays empty without -diag.
    QVERIFY(!w->languageShortcuts[18]); // only "-diag" makes them
    w->ui->languageTypeComboBox->setCurrentIndex(15);
    // Combo index 15 arrives at the monitor as code 15.
    QCOMPARE(int(sim->language()), 15);
    // The first window and monitor are closed before reopening; the framework's own cleanup runs
    // again at the end of this test.
    cleanup();

    openWindow("zurevid -diag");
    QVERIFY(w->languageShortcuts[18]);
    w->activateWindow();
    // Key shortcuts only reach an active window, so the test waits for activation first.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // Ctrl+Shift+9 selects code 18, and Ctrl+3 below selects code 3.
    QTest::keyClick(w.get(), Qt::Key_9, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(int(sim->language()), 18);
    QTest::keyClick(w.get(), Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(int(sim->language()), 3);
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestWindowScreenshots)
#include "tst_window_screenshots.moc"
