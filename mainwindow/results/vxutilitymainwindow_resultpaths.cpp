// The file paths the results workflows write to or read from: the CSV file of each source, the
// backup to write, the backup to restore from, and the check that a file may be written.

#include "apppaths.h"
#include "kelmdevice.h"
#include "prompt.h"
#include "vxutilitymainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The path cleaned and in native separators.
QString cleaned(const QString& text)
{
    return QDir::toNativeSeparators(QDir::cleanPath(text));
}

// The folder part (with its separator) and the name of a path, split at its last "/" or else its
// last ":"; with neither, the whole path is the folder part.
void splitPath(const QString& path, QString* folder, QString* name)
{
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        cut = path.lastIndexOf(QLatin1Char(':'));
    if (cut < 0) {
        *folder = path;
        name->clear();
        return;
    }
    *folder = path.left(cut + 1);
    *name = path.mid(cut + 1);
}

// The path with extension added to a name that has none (or whose only "." is its first character).
QString withExtension(const QString& path, const QString& extension)
{
    QString folder;
    QString name;
    splitPath(path, &folder, &name);
    if (name.lastIndexOf(QLatin1Char('.')) <= 0)
        name += extension;
    return folder + name;
}

bool isKelm5(const KelmDevice* device)
{
    return device && device->deviceType >= 7 && device->deviceType <= 23;
}

} // namespace

bool VxUtilityMainWindow::updateCSVPath(QString& text)
{
    const QString path = cleaned(text);
    const QFileInfo info(path);
    if (info.fileName().isEmpty() || info.isDir()) {
        Prompt::information(this, AppPaths::programTitle(),
                            tr("<html><body>Please enter a valid file path and name</body></html>"));
        return false;
    }
    const QString full = withExtension(path, QStringLiteral(".csv"));
    QString* stored = transferSource == TransferSourceKelm5        ? &csvKelm5Path
                      : transferSource == TransferSourceFlashDrive ? &csvUsbPath
                                                                   : &csvQuilletPath;
    if (*stored != full) {
        *stored = full;
        writeSettings();
    }
    return true;
}

bool VxUtilityMainWindow::updateBinOpenFilePath(QString& text)
{
    const QString path = cleaned(text);
    const QFileInfo info(path);
    if (info.fileName().isEmpty() || (info.isDir() && transferSource != TransferSourceFlashDrive)) {
        Prompt::information(this, AppPaths::programTitle(),
                            tr("<html><body>Please enter a valid binary file path and name</body></html>"));
        return false;
    }
    if (binaryOpenPath != path) {
        binaryOpenPath = path;
        writeSettings();
    }
    return true;
}

bool VxUtilityMainWindow::updateBinSaveFilePath(QString& text)
{
    const QString path = cleaned(text);
    const QFileInfo info(path);
    if (info.fileName().isEmpty() || info.isDir()) {
        Prompt::information(this, AppPaths::programTitle(),
                            tr("<html><body>Please enter a valid binary file path and name</body></html>"));
        return false;
    }
    const QString full = withExtension(path, QStringLiteral(".qbk"));
    QString* stored = isKelm5(currentDevice) ? &binarySaveKelm5Path : &binarySavePath;
    if (*stored != full) {
        *stored = full;
        writeSettings();
    }
    return true;
}

bool VxUtilityMainWindow::oKToWriteFile(QString& path)
{
    if (QFileInfo::exists(path) && !QFileInfo(path).isDir()) {
        if (!Prompt::confirmDestructive(nullptr, AppPaths::programTitle(),
                                        path + tr(" already exists.\nDo you want to overwrite it?")))
            return false;
    }
    QString p = path;
    if (!validateDir(p, true)) {
        Prompt::warning(this, AppPaths::programTitle(), tr("Directory not created"));
        path = p;
        return false;
    }
    const QFileInfo info(p);
    if (info.exists() && info.isReadable() && !info.isWritable() && !info.isDir()) {
        Prompt::information(
            this, AppPaths::programTitle(),
            tr("<html><body>Unable to open file for writing.  It is a Read Only file.</body></html>"));
        return false;
    }
    if (info.isDir()) {
        Prompt::information(this, AppPaths::programTitle(), tr("Please enter a valid file name"));
        return false;
    }
    // The probe never truncates: an existing file is opened for appending and kept as it is; a new
    // one is created and removed again, so the check leaves nothing behind.
    const bool existed = info.exists();
    QFile probe(p);
    if (probe.open(existed ? QIODevice::Append | QIODevice::Text : QIODevice::WriteOnly | QIODevice::Text)) {
        probe.close();
        if (!existed)
            probe.remove();
        path = p;
        return true;
    }
    QString reason;
    switch (probe.error()) {
    case QFileDevice::NoError:
        reason = tr(" : Unknown error opening file");
        break;
    case QFileDevice::ReadError:
    case QFileDevice::WriteError:
    case QFileDevice::OpenError:
        reason = tr(" may be open in another application.\nPlease close it and try again.");
        break;
    case QFileDevice::FatalError:
        reason = tr(" : Fatal error opening file");
        break;
    case QFileDevice::AbortError:
        reason = tr(" : Abort error opening file");
        break;
    case QFileDevice::TimeOutError:
        reason = tr(" : Time out error opening file");
        break;
    default:
        reason = tr(" : Unspecified error opening file");
        break;
    }
    Prompt::information(this, AppPaths::programTitle(), p + reason);
    path = p;
    return false;
}
