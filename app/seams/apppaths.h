#pragma once

#include <QString>

// The folders the program keeps its own files in.
namespace AppPaths {

// The per-user data folder "<generic data>/Velmarix/Zurevid" (on Linux ~/.local/share/...),
// followed by "/" + sub when sub is given. Nothing is created.
QString dataFolder(const QString& sub = QString());

// The program's title on its boxes, "Velmarix Zurevid" (translated as the main window's title).
QString programTitle();

// The user's Documents folder as an absolute path without a trailing "/". When the system
// names none, the home folder, so that no caller ever builds a path relative to the working folder.
QString documentsFolder();

} // namespace AppPaths
