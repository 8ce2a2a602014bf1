#include "startup.h"

#include "QsLog.h"
#include "apppaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QSettings>
#include <QTranslator>
#include <QUrl>

namespace Startup {

QString versionText()
{
    return QStringLiteral("V%1.%2").arg(programVersion, 0, 'f', 2).arg(QStringLiteral("0"));
}

QString defaultLogFolder()
{
    return AppPaths::documentsFolder() + QStringLiteral("/Velmarix/VxUtility/Log");
}

QString logFolder(const QSettings& settings)
{
    QString folder = settings.value(QLatin1String(logFolderKey), defaultLogFolder()).toString();
    if (folder.isEmpty())
        folder = defaultLogFolder();
    // A relative folder would depend on where the program was started from.
    if (QDir::isRelativePath(folder))
        folder = QDir::home().filePath(folder);
    return folder;
}

QStringList remainingArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

namespace {
QString checkedSite(const QSettings& settings, const char* key, const char* fallback)
{
    const QString stored = settings.value(QLatin1String(key), QLatin1String(fallback)).toString();
    QUrl url(stored, QUrl::StrictMode);
    // Firmware from this folder is programmed into monitors: only HTTPS, and no account in the
    // address (it would be logged and shown).
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty()) {
        QLOG_WARN() << ",SYSTEM,"
                    << "Firmware site setting ignored, not an https address:" << key;
        url = QUrl(QLatin1String(fallback));
    }
    QString site = url.toString();
    if (!site.endsWith(QLatin1Char('/')))
        site += QLatin1Char('/');
    return site;
}
} // namespace

QString firmwareSite(const QStringList& arguments, const QSettings& settings)
{
    // Only the whole argument counts: a file name that happens to contain the text must not
    // switch the firmware source.
    if (arguments.contains(QLatin1String(debugSiteSwitch)))
        return checkedSite(settings, preReleaseSiteKey, defaultPreReleaseSite);
    return checkedSite(settings, firmwareSiteKey, defaultFirmwareSite);
}

int loadEmbeddedFonts(const QString& folder, const QStringList& names)
{
    int added = 0;
    for (const QString& name : names) {
        QFile font(folder + name);
        if (!font.open(QIODevice::ReadOnly)) {
            QLOG_WARN() << ",SYSTEM,"
                        << "Unable to open Proxima Nova font" << name;
            continue;
        }
        const int id = QFontDatabase::addApplicationFontFromData(font.readAll());
        if (id == -1) {
            QLOG_WARN() << ",SYSTEM,"
                        << "Unable to add Proxima Nova fonts to database" << name;
            continue;
        }
        // The forms ask for the typeface by the names it had on other systems; without these
        // substitutions they fall back to a wider default face and cut their texts.
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        for (const char* asked : {"Proxima Nova", "Proxima Nova Rg"})
            QFont::insertSubstitutions(QString::fromLatin1(asked), families);
        ++added;
    }
    return added;
}

void installTranslators(const QString& folder1, const QString& folder2, const QString& localeName,
                        QTranslator& qtTranslator, QTranslator& programTranslator)
{
    QLOG_INFO() << ",SYSTEM,"
                << "Translation file path1: " << folder1;
    QLOG_INFO() << ",SYSTEM,"
                << "Translation file path2: " << folder2;

    QLOG_INFO() << ",SYSTEM,"
                << "Locale system name:" << localeName;
    const QString qtFile = QStringLiteral("qt_") + localeName;
    if (!qtTranslator.load(qtFile, folder1))
        (void)qtTranslator.load(qtFile, folder2);
    QCoreApplication::installTranslator(&qtTranslator);

    const QString programFile = QStringLiteral("VelmarixUtility_") + localeName;
    if (!programTranslator.load(programFile, folder1)) {
        QLOG_INFO() << ",SYSTEM,"
                    << "Translation file: " << programFile;
        (void)programTranslator.load(programFile, folder2);
    }
    QCoreApplication::installTranslator(&programTranslator);
}

} // namespace Startup
