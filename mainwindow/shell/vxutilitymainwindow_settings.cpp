// The window's file locations and switches in the settings store, and the checks that make sure
// the folder of a chosen path exists.

#include "QsLog.h"
#include "apppaths.h"
#include "externalviewer.h"
#include "prompt.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>

#include <cstring>

namespace {

// The user's Documents folder: cleaned, ending in "/", in native separators. When the platform
// names none, the home folder followed by the translated "/Documents/".
QString documentsFolder()
{
    // Starts from home plus the translated "/Documents/"; an absolute platform location replaces
    // it.
    QString path = QDir::homePath() + QCoreApplication::translate("QMainWindow", "/Documents/",
                                                                  "Default path to quillet data files");
    const QString located = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!located.isEmpty() && QDir::isAbsolutePath(located))
        path = located + QStringLiteral("/");
    // cleanPath drops the trailing slash, and one is added back. "/home/u/Documents/" becomes
    // "/home/u/Documents/" with a single separator.
    return QDir::toNativeSeparators(QDir::cleanPath(path) + QStringLiteral("/"));
}

// One stored path: its settings key, its default file or folder name under Documents, and the
// window field it is read into.
struct PathKey
{
    const char* key;
    const char* defaultName;
    QString VxUtilityMainWindow::*member;
};

} // namespace

// size counts the terminating zero, so a 20-byte path needs size 21 or more. On every failure
// after the argument check, path holds the empty string.
bool VxUtilityMainWindow::GetDocumentsPath(char* path, short size)
{
    if (!path || size <= 0)
        return false;
    path[0] = '\0';
    const QString located = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (located.isEmpty() || !QDir::isAbsolutePath(located))
        return false;
    const QByteArray encoded = QFile::encodeName(QDir::toNativeSeparators(QDir::cleanPath(located)));
    // A folder that does not fit leaves the empty string rather than a cut path.
    if (encoded.size() + 1 > size)
        return false;
    std::memcpy(path, encoded.constData(), size_t(encoded.size()) + 1);
    return true;
}

void VxUtilityMainWindow::readSettings()
{
    QSettings store(QSettings::UserScope, organizationName, applicationName);
    const QString documents = documentsFolder();

    // The order matters: only the first five entries are stored back below, so the two Kelm5
    // binary paths are read but not written here.
    const PathKey files[] = {
        {"CSV Quillet File Save", "Quillet.csv", &VxUtilityMainWindow::csvQuilletPath},
        {"CSV Kelm5 File Save", "LogBook.csv", &VxUtilityMainWindow::csvKelm5Path},
        {"CSV USB File Save", "LogBook.csv", &VxUtilityMainWindow::csvUsbPath},
        {"Binary File Open", "Quillet.qbk", &VxUtilityMainWindow::binaryOpenPath},
        {"Binary File Save", "Quillet.qbk", &VxUtilityMainWindow::binarySavePath},
        {"Binary File Open Kelm5", "Logbook.bin", &VxUtilityMainWindow::binaryOpenKelm5Path},
        {"Binary File Save Kelm5", "Logbook.bin", &VxUtilityMainWindow::binarySaveKelm5Path},
    };
    const PathKey folders[] = {
        {"Kelm5 Logdata Folder Save", "Logbook", &VxUtilityMainWindow::kelm5FolderSavePath},
        {"Kelm5 Logdata Folder Open", "Logbook", &VxUtilityMainWindow::kelm5FolderOpenPath},
    };

    // File paths are changed to native separators. The folder paths below are kept as stored.
    for (const PathKey& file : files)
        this->*file.member = QDir::toNativeSeparators(
            store.value(QLatin1String(file.key), documents + QLatin1String(file.defaultName)).toString());
    for (const PathKey& folder : folders)
        this->*folder.member =
            store.value(QLatin1String(folder.key), documents + QLatin1String(folder.defaultName)).toString();

    // Stored folders are made again when missing, but only inside the user's home: a path that
    // leads elsewhere (another user's folder, a volume no longer there) falls back to its default.
    const QString home = QDir::cleanPath(QDir::homePath()) + QStringLiteral("/");
    for (const PathKey& file : files) {
        QString& path = this->*file.member;
        const QString cleaned = QDir::cleanPath(path);
        // With no "/" in the path, lastIndexOf gives -1, the max makes it 0, and folder is empty.
        const QString folder = cleaned.left(std::max<qsizetype>(cleaned.lastIndexOf(QLatin1Char('/')), 0));
        const bool insideHome =
            QDir::isAbsolutePath(cleaned) && (folder + QStringLiteral("/")).startsWith(home);
        const bool folderExists = !folder.isEmpty() && QFileInfo(folder).isDir();
        // Example with home "/home/u/": "/home/u/Reports/x.csv" with Reports missing is inside
        // home, so validateDir creates Reports. "/Volumes/Old/x.csv" that is gone falls back to
        // Documents plus "Quillet.csv". validateDir also rewrites path into its cleaned native
        // form.
        if ((!folderExists && !insideHome) || !validateDir(path, false))
            path = documents + QLatin1String(file.defaultName);
    }

    for (int i = 0; i < 5; ++i)
        store.setValue(QLatin1String(files[i].key), this->*files[i].member);
    for (const PathKey& folder : folders)
        store.setValue(QLatin1String(folder.key), this->*folder.member);

    // The stored integer, 2 when missing, is cast straight to the enum.
    transferSource =
        static_cast<TransferSourceEnum>(store.value(QStringLiteral("Transfer From Device"), 2).toInt());

    // With a comma decimal point, for example "1,5", fields are split by ";" so numbers are not
    // broken in two. The delimiter written by writeSettings is not read back here.
    csvDelimiter = QLocale().decimalPoint() == QLatin1String(",") ? QStringLiteral(";") : QStringLiteral(",");

    extendedErrors = store.value(QStringLiteral("Turn On Extended Errors"), 0).toBool();
    openInExternalViewer = store.value(QStringLiteral("Open File in External Viewer"), 0).toBool();
    ui->autoOpenCheckBox->setChecked(openInExternalViewer);
    ui->autoOpenCheckBox_2->setChecked(openInExternalViewer);
    openInInternalViewer = store.value(QStringLiteral("Open File in Internal Viewer"), 0).toBool();

    firstLaunch = store.value(QStringLiteral("First Launch of Application"), 1).toBool();
    // The flag is stored false at once. openInExternalViewer turns true only in memory, after the
    // check boxes were already set. It is stored true only when a viewer application is known and
    // is not "/Applications".
    if (firstLaunch) {
        firstLaunch = false;
        store.setValue(QStringLiteral("First Launch of Application"), false);
        openInExternalViewer = true;
        const QString viewerApp = spreadsheetViewer ? spreadsheetViewer->applicationPath : QString();
        if (!viewerApp.isEmpty() && viewerApp != QLatin1String("/Applications"))
            store.setValue(QStringLiteral("Open File in External Viewer"), true);
    }

    const QString resources = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources");
    // Only the two-letter language is used: "en" picks "Help.htm" and "de" picks "Help_de.htm". A
    // file found in Resources wins over the stored path.
    const QString language = QLocale::system().name().left(2);
    const QString localName = QStringLiteral("Help") +
                              (language == QLatin1String("en") ? QString() : QStringLiteral("_") + language) +
                              QStringLiteral(".htm");
    const QFileInfo localHelp(resources + QStringLiteral("/") + localName);
    if (localHelp.exists())
        helpFile = localHelp.absoluteFilePath();
    else
        helpFile =
            store.value(QStringLiteral("Help File"), resources + QStringLiteral("/Help.htm")).toString();
}

// Writes all nine paths, including the two Kelm5 binary ones that readSettings leaves out. The
// viewer switches are not written here.
void VxUtilityMainWindow::writeSettings()
{
    QSettings store(QSettings::UserScope, organizationName, applicationName);
    store.setValue(QStringLiteral("CSV Quillet File Save"), csvQuilletPath);
    store.setValue(QStringLiteral("CSV Kelm5 File Save"), csvKelm5Path);
    store.setValue(QStringLiteral("CSV USB File Save"), csvUsbPath);
    store.setValue(QStringLiteral("Binary File Open"), binaryOpenPath);
    store.setValue(QStringLiteral("Binary File Save"), binarySavePath);
    store.setValue(QStringLiteral("Binary File Open Kelm5"), binaryOpenKelm5Path);
    store.setValue(QStringLiteral("Binary File Save Kelm5"), binarySaveKelm5Path);
    store.setValue(QStringLiteral("Kelm5 Logdata Folder Save"), kelm5FolderSavePath);
    store.setValue(QStringLiteral("Kelm5 Logdata Folder Open"), kelm5FolderOpenPath);
    store.setValue(QStringLiteral("Help File"), helpFile);
    store.setValue(QStringLiteral("CSV File Delimiter"), csvDelimiter);
    store.setValue(QStringLiteral("Turn On Extended Errors"), extendedErrors);
    store.setValue(QStringLiteral("First Launch of Application"), firstLaunch);
    store.setValue(QStringLiteral("Transfer From Device"), int(transferSource));
}

bool VxUtilityMainWindow::validateDir(QString& path, bool ask)
{
    path = QDir::toNativeSeparators(QDir::cleanPath(path));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // On a "/" platform, "/home/u/a/x.csv" gives the folder "/home/u/a".
    QString folder = slash >= 1 ? path.left(slash) : path;
    if (QDir(folder).exists())
        return true;
    if (!ask)
        return createNewDirectory(folder);

    MessageRequest request;
    request.icon = QMessageBox::Question;
    request.title = tr("Velmarix Zurevid");
    request.text = tr("Directory does not exist.  Create?");
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::No;
    request.escapeButton = QMessageBox::Yes;
    if (Prompt::instance().message(this, request).button != QMessageBox::Yes)
        return false;
    return createNewDirectory(folder);
}

// Creates each level in turn: "/a/b" splits into "", "a" and "b", giving "/", "/a/" and "/a/b/". A
// failed mkdir does not stop the later levels, but the result is false. folder itself is not
// changed.
bool VxUtilityMainWindow::createNewDirectory(QString& folder)
{
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    QString prefix;
    bool ok = true;
    for (const QString& part : parts) {
        prefix += part + QStringLiteral("/");
        if (!QDir(prefix).exists() && !QDir().mkdir(prefix))
            ok = false;
    }
    return ok;
}
