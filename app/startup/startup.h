#pragma once

#include <QString>
#include <QStringList>

class QApplication;
class QSettings;
class QTranslator;

// The steps of the program's start-up that are more than one call, kept apart from main() so
// that each can be tested on its own.
namespace Startup {

// The program version, written "V7.14.0" in the start banner.
inline constexpr double programVersion = 7.14;
QString versionText();

inline constexpr const char* logFolderKey = "Log Files Path";
inline constexpr const char* logFileName = "VxUtilityLog.csv";
inline constexpr qint64 logRotationBytes = 1000000;
inline constexpr int logOldFilesKept = 50;

// Settings keys of the two firmware download sites; both must be HTTPS addresses of a folder.
inline constexpr const char* firmwareSiteKey = "Firmware Download Site";
inline constexpr const char* preReleaseSiteKey = "Pre-release Firmware Site";
inline constexpr const char* defaultFirmwareSite = "https://www.velmarix.com/files/";
inline constexpr const char* defaultPreReleaseSite = "https://www.velmarix.com/QuilletUtility/prerelease/";
// The argument that selects the pre-release site.
inline constexpr const char* debugSiteSwitch = "-debugSite";

// Documents + "/Velmarix/VxUtility/Log" (the home folder stands in for a missing Documents).
QString defaultLogFolder();
// The log folder from the settings, absolute: a relative value is taken below the home folder.
QString logFolder(const QSettings& settings);

// The arguments after the program name, converted from the local 8-bit encoding.
QStringList remainingArguments(int argc, char** argv);

// The firmware site handed to the main window: the pre-release site when one whole argument is
// "-debugSite", the public one otherwise. A stored site that is not a plain HTTPS address is
// replaced by its default; either address ends with "/".
QString firmwareSite(const QStringList& arguments, const QSettings& settings);

// Adds the named fonts from folder to the application's font database. A font that cannot be
// read or is refused is logged as a warning; start-up goes on. Answers how many were added.
int loadEmbeddedFonts(const QString& folder, const QStringList& names);

// Loads Qt's texts ("qt_" + locale) and the program's ("VelmarixUtility_" + locale) from
// folder1, else folder2, logging the folders and the locale, and installs both translators on
// the application whether or not a file was found (Qt's first).
void installTranslators(const QString& folder1, const QString& folder2, const QString& localeName,
                        QTranslator& qtTranslator, QTranslator& programTranslator);

} // namespace Startup
