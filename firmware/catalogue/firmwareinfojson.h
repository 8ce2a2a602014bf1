#pragma once

#include "firmwareinfofilters.h"
#include "kelmfileversion.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// One published version of this program.
struct UTILITY_VERSION
{
    QString version;
    QString description;
    QString extra;
    QDate release_date;
    QString status;
    QString osx;
    QString windows;
    QString linuxInstaller; // "linux" of "files"
};

// The client of the firmware web API: the utility information, the latest and the optional
// firmware lists, and the check of the optional-firmware password. Replies are parsed into
// records the client owns; a refresh drops records from the lists but keeps them alive until
// the client goes away, since callers may still hold their pointers.
class FirmwareInfoJSON : public QObject
{
    Q_OBJECT

public:
    FirmwareInfoJSON(QObject* parent = nullptr, QNetworkAccessManager* manager = nullptr);
    ~FirmwareInfoJSON() override;

    QNetworkReply* getUtilityInfo();
    QNetworkReply* getFirmwareInfo();
    QNetworkReply* getOptionalFirmwareInfo();
    QNetworkReply* checkFirmwareAccess(const QString& password);
    static int getFirmwareStatusFromString(const QString& status);

    const QList<UTILITY_VERSION*>& utilityVersions() const { return m_utilityVersions; }
    const QStringList& firmwareTypes() const { return m_firmwareTypes; }
    const QList<Kelm_FILE_VERSION*>& firmwareVersions() const { return m_firmwareVersions; }
    const QMap<QString, QList<Kelm_FILE_VERSION*>>& firmwareVersionMap() const
    {
        return m_firmwareVersionMap;
    }
    QNetworkAccessManager* manager() const { return networkManager; }

    // Queries over the records of the last firmware list. The lists belong to the caller; the
    // records stay the client's. Before any list has arrived they find nothing.
    //
    // The records of one monitor name (exact, lower case as stored) in reply order that pass the
    // language test ("Default" keeps the default files and the files listing "Default", an empty
    // language keeps every file, any other the files listing it, case ignored) and both filters.
    QList<Kelm_FILE_VERSION*> getFirmwareInfoForDevice(const QString& device, const QString& language,
                                                       FirmwareInfoBetaFilterEnum beta,
                                                       FirmwareInfoUserFilterEnum user) const;
    // The same for every monitor name in `devices` (case ignored; empty means every monitor),
    // one monitor after another in name order; a monitor with nothing in `language` gives its
    // "Default" records instead.
    QList<Kelm_FILE_VERSION*> getFirmwareInfoForDevices(const QList<QString>& devices,
                                                        const QString& language,
                                                        FirmwareInfoBetaFilterEnum beta,
                                                        FirmwareInfoUserFilterEnum user) const;
    // The first record, in monitor-name then reply order, whose file name is `archiveName`
    // exactly; null when none.
    Kelm_FILE_VERSION* getFirmwareInfoForArchive(const QString& archiveName) const;
    // A default file of the monitor's records, or null.
    Kelm_FILE_VERSION* getDefaultFirmwareInfoForDevice(const QString& device) const;

signals:
    void firmwareInfoReqDone(QNetworkReply* reply, bool ok, QString message);
    void firmwarePasswordCheckDone(QNetworkReply* reply, bool ok, QString message);
    void utilityInfoReqDone(QNetworkReply* reply, bool ok, QString message);
    void qxuVersionDownloadDone(bool ok);
    void webVersions();

private slots:
    void replyFinished(QNetworkReply* reply);
    void onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);

private:
    QNetworkRequest request(const QString& pathAndQuery, bool account) const;
    void handlePasswordCheck(QNetworkReply* reply);
    void handleFirmwareList(QNetworkReply* reply);
    void handleUtility(QNetworkReply* reply);

    QNetworkAccessManager* networkManager = nullptr;
    QList<UTILITY_VERSION*> m_utilityVersions;
    QStringList m_firmwareTypes;
    QList<Kelm_FILE_VERSION*> m_firmwareVersions;
    QMap<QString, QList<Kelm_FILE_VERSION*>> m_firmwareVersionMap;
    QNetworkReply* firmwareInfoReply = nullptr;
    QNetworkReply* utilityInfoReply = nullptr;
    QNetworkReply* firmwareCheckReply = nullptr;

    // Every record ever handed out, freed with the client.
    std::vector<std::unique_ptr<Kelm_FILE_VERSION>> m_versionPool;
    std::vector<std::unique_ptr<UTILITY_VERSION>> m_utilityPool;
    // Replies whose challenge was already answered once: a refused account is not sent again.
    QSet<QNetworkReply*> m_challenged;
};
