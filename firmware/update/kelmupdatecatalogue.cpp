// The catalogue half of the firmware update object: the local firmware catalogue, the web
// checks, downloads, archive expansion and uploads. Placeholders that log until they are built.
#include "kelmupdate.h"

#include "QsLog.h"

#include <QNetworkReply>

#define CATALOGUE_PENDING(what)                                                                              \
    QLOG_DEBUG() << ",UI-DEBUG,"                                                                             \
                 << "KelmUpdate::" what "not available yet"

void KelmUpdate::updateLocalFirmwareInfoFromArchives()
{
    CATALOGUE_PENDING("updateLocalFirmwareInfoFromArchives");
}

bool KelmUpdate::getFileInfoFromMap(QList<Kelm_FILE_VERSION*>* list, QString fileName, Kelm_FILE_VERSION* out)
{
    Q_UNUSED(list);
    Q_UNUSED(fileName);
    Q_UNUSED(out);
    CATALOGUE_PENDING("getFileInfoFromMap");
    return false;
}

void KelmUpdate::updateFileVersionInfo(QString archiveName, Kelm_FILE_VERSION* record)
{
    Q_UNUSED(archiveName);
    Q_UNUSED(record);
    CATALOGUE_PENDING("updateFileVersionInfo");
}

Kelm_FILE_VERSION* KelmUpdate::GetLocalFirmwareVersion(unsigned char type, bool beta)
{
    // Until the archive scan exists, the seeded record of the type's device name.
    Q_UNUSED(beta);
    QList<Kelm_FILE_VERSION*>* list = GetLocalFirmwareInfo(type);
    return list && !list->isEmpty() ? list->first() : nullptr;
}

QList<Kelm_FILE_VERSION*>* KelmUpdate::GetLocalFirmwareInfo(unsigned char type)
{
    return localFirmware.value(deviceNames.value(type), nullptr);
}

Kelm_FILE_VERSION* KelmUpdate::GetLocalFirmwareVersionFromArchive(QString archivePath)
{
    Q_UNUSED(archivePath);
    CATALOGUE_PENDING("GetLocalFirmwareVersionFromArchive");
    return nullptr;
}

bool KelmUpdate::multipleVersionsAvailable(unsigned char type)
{
    Q_UNUSED(type);
    CATALOGUE_PENDING("multipleVersionsAvailable");
    return false;
}

QStringList KelmUpdate::getLanguagesList(FirmwareInfoUserFilterEnum user, FirmwareInfoBetaFilterEnum beta)
{
    Q_UNUSED(user);
    Q_UNUSED(beta);
    CATALOGUE_PENDING("getLanguagesList");
    return {QStringLiteral("Default")};
}

void KelmUpdate::checkForUpdates()
{
    CATALOGUE_PENDING("checkForUpdates");
}

void KelmUpdate::checkForUploadEnable() {}

void KelmUpdate::startDownload(QString name)
{
    Q_UNUSED(name);
    CATALOGUE_PENDING("startDownload");
}

void KelmUpdate::downloadDone(QNetworkReply* reply, bool ok, QString error)
{
    Q_UNUSED(reply);
    Q_UNUSED(ok);
    Q_UNUSED(error);
    CATALOGUE_PENDING("downloadDone");
}

void KelmUpdate::expandArchive()
{
    CATALOGUE_PENDING("expandArchive");
}

bool KelmUpdate::expandArchive(QString& path)
{
    Q_UNUSED(path);
    CATALOGUE_PENDING("expandArchive(path)");
    return false;
}

bool KelmUpdate::expandArchiveToPath(QString& archive, QString& destination)
{
    Q_UNUSED(archive);
    Q_UNUSED(destination);
    CATALOGUE_PENDING("expandArchiveToPath");
    return false;
}

bool KelmUpdate::copyFile(QString source, QString destination)
{
    Q_UNUSED(source);
    Q_UNUSED(destination);
    CATALOGUE_PENDING("copyFile");
    return false;
}

bool KelmUpdate::saveSRecordFile(QString& path)
{
    Q_UNUSED(path);
    CATALOGUE_PENDING("saveSRecordFile");
    return false;
}

bool KelmUpdate::saveBinaryFile(QString& path)
{
    Q_UNUSED(path);
    CATALOGUE_PENDING("saveBinaryFile");
    return false;
}

bool KelmUpdate::startUpload(QList<QString>& files, bool showProgress)
{
    Q_UNUSED(files);
    Q_UNUSED(showProgress);
    return true;
}

bool KelmUpdate::startDiagLogUpload(QList<QString>& files, QList<QString>& remoteNames)
{
    Q_UNUSED(files);
    Q_UNUSED(remoteNames);
    CATALOGUE_PENDING("startDiagLogUpload");
    return false;
}

void KelmUpdate::uploadDone(QNetworkReply* uploadId, bool status, QString errorString)
{
    Q_UNUSED(uploadId);
    Q_UNUSED(status);
    Q_UNUSED(errorString);
    CATALOGUE_PENDING("uploadDone");
}

void KelmUpdate::firmwareInfoDone(QNetworkReply* uploadId, bool status, QString errorString)
{
    Q_UNUSED(uploadId);
    Q_UNUSED(status);
    Q_UNUSED(errorString);
    CATALOGUE_PENDING("firmwareInfoDone");
}

void KelmUpdate::utilityInfoDone(QNetworkReply* replyId, bool status, QString errorString)
{
    Q_UNUSED(replyId);
    Q_UNUSED(status);
    Q_UNUSED(errorString);
}

void KelmUpdate::delay(int seconds)
{
    Q_UNUSED(seconds);
    CATALOGUE_PENDING("delay");
}
