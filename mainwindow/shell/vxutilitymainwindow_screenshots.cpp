// Numbered file names, and pictures of the current monitor's display saved as PNG files (a support
// feature behind "-screenshots").

#include "vxutilitymainwindow.h"

#include "apppaths.h"
#include "kelmdevice.h"
#include "prompt.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSettings>
#include <QSoundEffect>
#include <QUrl>

bool VxUtilityMainWindow::getUniqueFileName(QString& fileName)
{
    const QFileInfo info(fileName);
    const QString folder = info.path();
    const QString base = info.baseName();
    const QString suffix = info.suffix();
    // A number is always inserted, so that a series of files sorts in the order it was made.
    for (int n = 0; n <= 1000; ++n) {
        const QString candidate = folder + QLatin1Char('/') + base +
                                  QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) + QLatin1Char('.') +
                                  suffix;
        if (!QFileInfo::exists(candidate)) {
            fileName = candidate;
            return true;
        }
    }
    return false;
}

namespace {

// The start of a proposed screenshot name, by the monitor's display language code (0 to 18).
const char* const kLanguagePrefixes[] = {
    "Default-",    "English-",    "Spanish-",    "French-",     "German-",     "Italian-",    "Dutch-",
    "Swedish-",    "Finnish-",    "Danish-",     "Portuguese-", "Undefined1-", "Undefined2-", "Undefined3-",
    "Undefined4-", "Undefined5-", "Undefined6-", "Chinese-",    "Japanese-"};
constexpr uchar kLanguageCount = sizeof(kLanguagePrefixes) / sizeof(kLanguagePrefixes[0]);

QString screenshotFolder()
{
    return QDir::toNativeSeparators(QDir::cleanPath(AppPaths::dataFolder(QStringLiteral("Screenshots"))));
}

} // namespace

void VxUtilityMainWindow::screenShot()
{
    if (kelmGroup.monitors.isEmpty() || !currentDevice)
        return;
    QByteArray bitmap;
    if (!currentDevice->getScreenShot(bitmap))
        return;

    const int width = currentDevice->screenWidth;
    const int height = currentDevice->screenHeight;
    const UINT32_T depth = currentDevice->screenDepth;
    const QImage::Format format =
        depth < 2 ? QImage::Format_Mono : (depth <= 256 ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    const int bitsPerPixel = depth < 2 ? 1 : (depth <= 256 ? 8 : 32);
    // Rows are padded to whole 32-bit words. A bitmap shorter than the geometry the monitor reports
    // is refused rather than read past its end.
    const qsizetype bytesPerLine = (qsizetype(width) * bitsPerPixel + 31) / 32 * 4;
    if (width <= 0 || height <= 0 || bitmap.size() < bytesPerLine * height)
        return;
    QImage image =
        QImage(reinterpret_cast<const uchar*>(bitmap.constData()), width, height, bytesPerLine, format)
            .copy();
    if (depth < 2)
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.invertPixels();
    // A pixel the monitor has set is black in the picture.
    if (depth < 2)
        image = image.convertToFormat(QImage::Format_Indexed8);

    const QString folder = screenshotFolder();
    QDir().mkpath(folder);
    QString fileName;
    if (screenshotNamePending) {
        screenshotNamePending = false;
        fileName = screenshotFileName;
    } else {
        fileName = folder + QStringLiteral("/KelmScreen.png");
    }
    if (!getUniqueFileName(fileName))
        return;
    image.save(fileName);

    if (displayScreenshots) {
        const QPixmap picture = QPixmap::fromImage(image);
        if (!screenshotDialog) {
            screenshotDialog = new QDialog(this);
            screenshotDialog->resize(width + 1, height + 1);
            screenshotLabel = new QLabel(screenshotDialog);
            screenshotLabel->setObjectName(QStringLiteral("screenshotGraphic"));
            screenshotLabel->setGeometry(0, 0, width, height);
            screenshotLabel->setScaledContents(false);
        }
        screenshotLabel->setPixmap(picture);
        screenshotDialog->show();
        screenshotDialog->raise();
    }

    // One effect for the run, loaded once; playing is asynchronous, so a machine without an audio
    // device only stays silent.
    if (!cameraSound) {
        cameraSound = new QSoundEffect(this);
        cameraSound->setSource(QUrl(QStringLiteral("qrc:/camera.wav")));
    }
    cameraSound->play();
}

void VxUtilityMainWindow::screenShotWithPrompt()
{
    if (kelmGroup.monitors.isEmpty() || !currentDevice)
        return;
    uchar code = 0xFF;
    const bool known = currentDevice->getLanguage(&code);
    // A monitor that does not say its language gets a name without a language prefix.
    QString prefix;
    if (known) {
        if (code >= kLanguageCount)
            return;
        prefix = QString::fromLatin1(kLanguagePrefixes[code]);
    } else {
        prefix = QStringLiteral("KelmScreen");
    }
    screenshotNamePending = true;
    screenshotFileName = prefix;

    const QString folder = screenshotFolder();
    QDir().mkpath(folder);
    const QString start =
        settings ? settings->value(QStringLiteral("Screenshot Path"), folder).toString() : folder;
    const QString answer = Prompt::instance().saveFileName(
        this, tr("Save File"), start + QLatin1Char('/') + prefix + QStringLiteral(".png"),
        tr("Images (*.png)"));
    if (answer.isEmpty()) {
        screenshotNamePending = false;
        return;
    }
    screenshotFileName = answer;
    screenShot();
    if (settings)
        settings->setValue(QStringLiteral("Screenshot Path"), QFileInfo(answer).path());
}
