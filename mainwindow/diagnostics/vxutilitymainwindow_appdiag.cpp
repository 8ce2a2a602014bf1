// The application diagnostics file: a copy of the program log placed in the upload folder, after
// which the log starts afresh.

#include "QsLog.h"
#include "clock.h"
#include "durations.h"
#include "logbook.h"
#include "startup.h"
#include "vxutilitymainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>

QString VxUtilityMainWindow::saveAppDiagFile()
{
    QSettings logSettings(QSettings::UserScope, QStringLiteral("Velmarix"), QStringLiteral("Zurevid"));
    const QString logFolder = Startup::logFolder(logSettings);
    const QString uploadFolder = logFolder + QStringLiteral("/Upload");
    const QString source = QDir::toNativeSeparators(QDir::cleanPath(logFolder)) + QStringLiteral("/") +
                           QLatin1String(Startup::logFileName);

    const unsigned int rankingId =
        usbLogBookImage.logBook ? usbLogBookImage.logBook->staticInfo[0].rankingID : 0;
    QString target = uploadFolder + QStringLiteral("/") + QStringLiteral("ID%1-").arg(rankingId) +
                     QLatin1String(Startup::logFileName);
    const QString stamped = createUniqueName(target, QStringLiteral(".csv"));
    const QString fileName = QFileInfo(stamped).fileName();

    // The log is closed before the copy, so that the copy can be checked against a file that no
    // longer grows. The uploader polls the upload folder from its own thread: the copy is written
    // under a hidden name, which it skips, and takes its real name only when complete.
    closeLog();
    const QString hidden = QFileInfo(stamped).absolutePath() + QStringLiteral("/.") + fileName;
    bool copied = QFile::exists(source) && copyFile(source, hidden);
    if (copied) {
        QFile original(source);
        QFile copy(hidden);
        copied = original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly) &&
                 original.readAll() == copy.readAll();
    }
    if (copied) {
        QFile::remove(stamped);
        copied = QFile::rename(hidden, stamped);
    }
    if (!copied) {
        // Without a good copy the log is kept: it is reopened at once and goes on where it was.
        QFile::remove(hidden);
        keepLogOnReopen = true;
        openLog();
        QLOG_WARN() << ",SYSTEM,"
                    << "Unable to copy the log to the diagnostics file" << stamped;
        return QString();
    }

    QTimer::singleShot(Durations::get(QStringLiteral("MainWindow/reopenLog"), 1000), this,
                       &VxUtilityMainWindow::openLog);
    return fileName;
}

QString VxUtilityMainWindow::createUniqueName(QString& name, QString suffix)
{
    QString unique = name;
    if (unique.endsWith(suffix))
        unique.remove(suffix);
    unique += Clock::now().toString(QStringLiteral("_yyyyMMdd-hhmmss"));
    unique += suffix;
    return unique;
}

bool VxUtilityMainWindow::copyFile(const QString& source, const QString& destination)
{
    // A file copied onto itself would be lost; an unreadable source must not leave an empty copy.
    const QFileInfo from(source);
    const QFileInfo to(destination);
    if (!from.exists() || (to.exists() && from.canonicalFilePath() == to.canonicalFilePath()))
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;
    QDir().mkpath(to.absolutePath());
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(content) != content.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}
