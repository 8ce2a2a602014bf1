// A Kelm5 logbook on a USB flash drive: the nine files of "Velmarix/Logbook/" read into the
// window's logbook image and written back, a new drive set up for one user, and the default copy of
// a file put in place of one that is missing, unreadable or corrupt.

#include "QsLog.h"
#include "apppaths.h"
#include "prompt.h"
#include "volumesource.h"
#include "vxutilitymainwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

#include <array>

namespace {

constexpr int kDynamicRecordBytes = 222;
constexpr int kUserNameEnd = 22;

// The folder of dir named name whatever its case (drives are FAT, where "LogBook" and "Logbook"
// are one folder); empty when there is none.
QString childFolder(const QString& dir, const QString& name)
{
    const QString exact = dir + name;
    if (QFileInfo(exact).isDir())
        return exact;
    const QStringList folders = QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& folder : folders) {
        if (folder.compare(name, Qt::CaseInsensitive) == 0)
            return dir + folder;
    }
    return QString();
}

// A drive root the set-up may wipe: an absolute path, not "/", that is the root of a mounted
// removable volume the drive scan lists.
bool isRemovableVolumeRoot(const QString& root)
{
    if (root.isEmpty() || QDir::isRelativePath(root))
        return false;
    const QString wanted = QDir::cleanPath(root);
    if (wanted == QStringLiteral("/"))
        return false;
    for (const MountedVolume& volume : VolumeSource::instance().mountedVolumes()) {
        if (volume.isRoot || !volume.isValid || VolumeSource::isSystemVolume(volume))
            continue;
        if (QDir::cleanPath(volume.rootPath) == wanted)
            return true;
    }
    return false;
}

// The nine files of a logbook folder and the parts of an image they hold.
std::array<QPair<const char*, QByteArray*>, 9> logBookFiles(LogBookBinary& image)
{
    return {{
        {"DeviceLogInfo.bin", &image.deviceLogInfo},
        {"Favorites.bin", &image.favorites},
        {"LogDataAccessTbl.bin", &image.logDataAccessTbl},
        {"LogDataStorage.bin", &image.logDataStorage},
        {"LogStrokeInfo.bin", &image.logStrokeInfo},
        {"StrokeDataAccessTbl.bin", &image.strokeDataAccessTbl},
        {"StrokeDataStorage.bin", &image.strokeDataStorage},
        {"UserDynamic.bin", &image.userDynamic},
        {"UserStatic.bin", &image.userStatic},
    }};
}
} // namespace

QString VxUtilityMainWindow::flashDrivePath() const
{
    if (kelmGroup.logbookDrives.isEmpty())
        return QString();
    QString path = kelmGroup.logbookDrives.first().filePath();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString VxUtilityMainWindow::logbookFolderOf(const QString& drivePath)
{
    QString root = drivePath;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    const QString maker = childFolder(root, QStringLiteral("Velmarix"));
    if (maker.isEmpty())
        return root + QStringLiteral("Velmarix/Logbook/");
    const QString logbook = childFolder(maker + QStringLiteral("/"), QStringLiteral("Logbook"));
    return (logbook.isEmpty() ? maker + QStringLiteral("/Logbook") : logbook) + QStringLiteral("/");
}

QString VxUtilityMainWindow::defaultLogBookFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../Resources/Kelm5 Default LogBook Files")) +
           QStringLiteral("/");
}

bool VxUtilityMainWindow::transferFromFlashDrive(LogBookBinary& image)
{
    image.rewriteNeeded = false;
    image.userDynamicOffset = 0;
    const QString drive = flashDrivePath();
    if (drive.isEmpty())
        return false;
    const QString folder = logbookFolderOf(drive);

    struct Entry
    {
        const char* name;
        QByteArray* data;
        bool required;
    };
    const Entry files[] = {
        {"DeviceLogInfo.bin", &image.deviceLogInfo, true},
        {"LogDataAccessTbl.bin", &image.logDataAccessTbl, true},
        {"LogDataStorage.bin", &image.logDataStorage, true},
        {"Favorites.bin", &image.favorites, false},
        {"LogStrokeInfo.bin", &image.logStrokeInfo, false},
        {"StrokeDataAccessTbl.bin", &image.strokeDataAccessTbl, false},
        {"StrokeDataStorage.bin", &image.strokeDataStorage, false},
        {"UserDynamic.bin", &image.userDynamic, false},
        {"UserStatic.bin", &image.userStatic, false},
    };
    for (const Entry& entry : files) {
        const QString name = QLatin1String(entry.name);
        QFile file(folder + name);
        if (!readLogBookFile(file, *entry.data)) {
            if (entry.required || !replaceLogBookFileWithDefault(file, *entry.data, name, true))
                return false;
            continue;
        }
        if (name == QLatin1String("UserDynamic.bin") && entry.data->size() < kDynamicRecordBytes) {
            if (!replaceLogBookFileWithDefault(file, *entry.data, name, false))
                return false;
        } else if (name == QLatin1String("UserStatic.bin") &&
                   (entry.data->isEmpty() || (UINT8_T(entry.data->at(0)) & 0x1F) != 17)) {
            const QString text = tr("Corrupted file %1").arg(QFileInfo(file).absoluteFilePath());
            QLOG_DEBUG() << ",UI-INFO," << text;
            Prompt::critical(this, AppPaths::programTitle(), text);
            if (!replaceLogBookFileWithDefault(file, *entry.data, name, true))
                return false;
        }
    }
    return true;
}

bool VxUtilityMainWindow::transferToFlashDrive(LogBookBinary& image)
{
    const QString drive = flashDrivePath();
    if (drive.isEmpty())
        return false;
    // An image without its header or its user records was never read or built whole: it is not
    // written at all, so no logbook is silently replaced by defaults. (An empty access table or
    // record region is what a logbook without workouts has; those take their erased defaults.)
    const QByteArray* essential[] = {&image.deviceLogInfo, &image.userDynamic, &image.userStatic};
    for (const QByteArray* data : essential) {
        if (data->isEmpty()) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Logbook image incomplete: not written to the USB drive";
            return false;
        }
    }
    const QString folder = logbookFolderOf(drive);
    QDir().mkpath(folder);

    const auto files = logBookFiles(image);
    // Files already put on the drive as defaults, which the loop does not write a second time.
    QStringList written;
    for (const auto& f : files) {
        const QString name = QLatin1String(f.first);
        if (written.contains(name))
            continue;
        if (!f.second->isEmpty()) {
            QFile file(folder + name);
            if (!writeLogBookFile(file, *f.second))
                return false;
            continue;
        }
        // The access table, the record region and the user's dynamic record describe one another: a
        // default in place of the table or the region takes the defaults of the other two with it,
        // so the drive never pairs a fresh table with old records or an old user state.
        QStringList defaults{name};
        if (name == QLatin1String("LogDataAccessTbl.bin"))
            defaults << QStringLiteral("LogDataStorage.bin") << QStringLiteral("UserDynamic.bin");
        else if (name == QLatin1String("LogDataStorage.bin"))
            defaults << QStringLiteral("UserDynamic.bin") << QStringLiteral("LogDataAccessTbl.bin");
        for (const QString& replaced : defaults) {
            QFile file(folder + replaced);
            if (!replaceLogBookFileWithDefault(file, *image.fileArray(replaced), replaced, false))
                return false;
            written << replaced;
        }
    }
    return true;
}

bool VxUtilityMainWindow::replaceLogBookFileWithDefault(QFile& file, QByteArray& data, QString name,
                                                        bool askUser)
{
    const QString defaultPath = defaultLogBookFolder() + name;
    if (askUser) {
        MessageRequest request;
        request.icon = QMessageBox::Question;
        request.title = AppPaths::programTitle();
        request.text = tr("Would you like to replace %1 with a default file?").arg(name);
        request.buttons = QMessageBox::Yes | QMessageBox::No;
        request.defaultButton = QMessageBox::Yes;
        request.escapeButton = QMessageBox::No;
        if (Prompt::instance().message(this, request).button != QMessageBox::Yes) {
            statusBar()->showMessage(tr("User decided not to replace the file"), 5000);
            return false;
        }
    }
    const QString target = QFileInfo(file).absoluteFilePath();
    QLOG_DEBUG() << ",UI-INFO,"
                 << "Replacing LogBook File with Default:" << target;
    if (!copyFile(defaultPath, target))
        return false;
    return readLogBookFile(file, data);
}

bool VxUtilityMainWindow::transferFromLocalLogBookFolder(LogBookBinary& image, QString folder)
{
    const auto files = logBookFiles(image);
    for (const auto& f : files) {
        QFile file(folder + QLatin1String(f.first));
        if (!readLogBookFile(file, *f.second))
            return false;
        if (f.second == &image.userDynamic && image.userDynamic.size() < kDynamicRecordBytes &&
            !replaceLogBookFileWithDefault(file, image.userDynamic, QLatin1String(f.first), false))
            return false;
    }
    return true;
}

void VxUtilityMainWindow::initLogBookFilesOnFlashDriveForUser(QString userName)
{
    // The slot reports its outcome through its caller (the user-name page), which reads this.
    lastDriveSetUpOk = false;
    QString drive = flashDriveMountPath;
    if (!drive.endsWith(QLatin1Char('/')))
        drive += QLatin1Char('/');
    // Wiping "Velmarix/" is done only at the root of a mounted removable drive, never at a path
    // that is empty, relative or the system's.
    if (!isRemovableVolumeRoot(drive)) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Refused to set up a drive that is not a mounted removable volume:" << drive;
        return;
    }
    const QString existing = childFolder(drive, QStringLiteral("Velmarix"));
    if (!existing.isEmpty() && !removeDir(existing)) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Unable to remove the old Velmarix folder" << existing;
        return;
    }
    const char* const folders[] = {"Velmarix/Logbook/", "Velmarix/Firmware/", "Velmarix/DiagLog/",
                                   "Velmarix/Special/"};
    for (const char* folder : folders)
        QDir().mkpath(drive + QLatin1String(folder));

    const QString logbook = drive + QStringLiteral("Velmarix/Logbook/");
    QFile defaultStatic(defaultLogBookFolder() + QStringLiteral("UserStatic.bin"));
    QByteArray record;
    if (!readLogBookFile(defaultStatic, record) || record.size() < kUserNameEnd)
        return;
    QByteArray name = userName.toLatin1().left(kUserNameEnd - 3);
    name.append('\0');
    record.replace(2, name.size(), name);
    QFile userStatic(logbook + QStringLiteral("UserStatic.bin"));
    if (!writeLogBookFile(userStatic, record))
        return;

    const char* const others[] = {"DeviceLogInfo.bin",     "Favorites.bin",     "LogDataAccessTbl.bin",
                                  "LogDataStorage.bin",    "LogStrokeInfo.bin", "StrokeDataAccessTbl.bin",
                                  "StrokeDataStorage.bin", "UserDynamic.bin"};
    for (const char* other : others) {
        QFile file(logbook + QLatin1String(other));
        QByteArray scratch;
        if (!replaceLogBookFileWithDefault(file, scratch, QLatin1String(other), false))
            return;
    }
    kelmGroup.updateRemovableDriveList();
    lastDriveSetUpOk = true;
}
