// The local firmware cache: the file routines that keep the catalogue folder in step with the web's
// firmware list. Only firmware files (".7z", ".s19", ".bin") are ever removed by the clean-up, and a
// link to a folder elsewhere is never followed.

#include "QsLog.h"
#include "kelmupdate.h"
#include "vxutilitymainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Names the cache clean-up treats as firmware files.
bool isFirmwareFile(const QString& name)
{
    return name.contains(QLatin1String(".7z")) || name.contains(QLatin1String(".s19")) ||
           name.contains(QLatin1String(".bin"));
}

// The minor version a cached file's name carries: its name without ".7z" and without "_secure", cut
// to its last 8 characters, whose characters 6 to 8 (counted from 1) are the minor digits; 0 when
// they are not a number, so bundles and other files read as releases.
int minorVersionOfName(QString name)
{
    if (name.endsWith(QLatin1String(".7z"), Qt::CaseInsensitive))
        name.chop(3);
    name.remove(QLatin1String("_secure"), Qt::CaseInsensitive);
    const QString tail = name.right(8);
    bool ok = false;
    const int minor = tail.mid(5, 3).toInt(&ok);
    return ok && tail.size() == 8 ? minor : 0;
}

} // namespace

void VxUtilityMainWindow::deleteFirmwareFilesNotInList(QString folder, QList<QString>* keep)
{
    QDir dir(folder);
    if (!dir.exists() || !keep)
        return;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Unsorted)) {
        if (!isFirmwareFile(name))
            continue;
        bool kept = false;
        for (const QString& k : std::as_const(*keep))
            kept = kept || k.compare(name, Qt::CaseInsensitive) == 0;
        if (!kept && !QFile::remove(folder + QLatin1Char('/') + name)) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Unable to remove" << name;
        }
    }
}

void VxUtilityMainWindow::filterIfLocalArchiveExists(QString folder, QList<QString>* list)
{
    QDir dir(folder);
    if (!dir.exists() || !list)
        return;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Unsorted)) {
        for (qsizetype i = 0; i < list->size(); ++i) {
            if (list->at(i).compare(name, Qt::CaseInsensitive) == 0) {
                list->removeAt(i);
                break;
            }
        }
    }
}

bool VxUtilityMainWindow::deleteFilesInDir(QString path)
{
    QDir dir(path);
    if (!dir.exists())
        return true;
    bool ok = true;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!QFile::remove(entry.filePath()))
            ok = false;
    }
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // A link to a folder elsewhere is removed as a link; what it points at is not ours to empty.
        if (entry.isSymLink()) {
            if (!QFile::remove(entry.filePath()))
                ok = false;
            continue;
        }
        if (!deleteFilesInDir(entry.filePath()))
            ok = false;
    }
    return ok;
}

bool VxUtilityMainWindow::deleteFilesOfType(QString fileName, bool beta)
{
    const QString folder = kelmUpdate->firmwareFolder;
    QDir dir(folder);
    if (!dir.exists())
        return true;
    const QString family = QFileInfo(fileName).fileName().section(QLatin1Char('_'), 0, 0).toLower();
    bool ok = true;
    for (const QString& name : dir.entryList(QDir::Files)) {
        QString bare = name;
        if (bare.endsWith(QLatin1String(".7z"), Qt::CaseInsensitive))
            bare.chop(3);
        if (bare.section(QLatin1Char('_'), 0, 0).compare(family, Qt::CaseInsensitive) != 0)
            continue;
        if ((minorVersionOfName(name) > 0) != beta)
            continue;
        if (!QFile::remove(dir.filePath(name)))
            ok = false;
    }
    return ok;
}
