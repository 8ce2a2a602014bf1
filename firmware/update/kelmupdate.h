#pragma once

// The one object that does firmware work. Its engine half runs an update run by cable: the run
// start and its pre-checks, the state machine that follows the monitor between application and
// loader, the S-record programming of the older monitors and the bundle work of the newest. Its
// catalogue half keeps the local firmware catalogue and the web checks, downloads and uploads.
// Everything it shows goes into four widgets of the main window's form (KelmUpdateForm) or into
// boxes through the Prompt; it never talks to the device library itself, only to the monitor
// objects of the group.

#include "firmwareinfofilters.h"
#include "kelm5bundleinfo.h"
#include "kelm5layouts.h"
#include "kelmdevice.h"
#include "kelmfileversion.h"
#include "kelmupdateform.h"
#include "tktypes.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class KelmFirmware;
class KelmGroup;
class KelmUnzip;
class FirmwareInfoJSON;
class QNetworkAccessManager;
class QNetworkReply;
class QSettings;
class QStatusBar;
class QTimer;
class WebUpdate;

class KelmUpdate : public QWidget
{
    Q_OBJECT

public:
    // Update states of a run by cable (updateState; the group keeps a copy).
    enum UpdateState : UINT8_T
    {
        StartOfUpdate = 0,
        ToLoader = 1,
        ToLoaderUpdate = 2,
        ToNewLoader = 3,
        ToApplication = 4
    };

    // Names of the waits in Durations, with their normal lengths.
    static constexpr const char* ModeSwitchWait = "KelmUpdate/modeSwitch";           // 90000 ms
    static constexpr const char* SelfProgrammingWait = "KelmUpdate/selfProgramming"; // 120000 ms
    static constexpr const char* LoaderArrivalWait = "KelmUpdate/loaderArrival";     // 100 ms
    static constexpr int ModeSwitchMs = 90000;
    static constexpr int SelfProgrammingMs = 120000;
    static constexpr int LoaderArrivalMs = 100;

    // S-record start address that is no flash sector start.
    static constexpr INT16_T InvalidStartAddress = -20205;

    KelmUpdate(QStatusBar* statusBar, QNetworkAccessManager* manager, const KelmUpdateForm& form);
    ~KelmUpdate() override;

    // --- Members, in their declared order ------------------------------------------------------
    KelmUpdateForm mainForm;
    INT16_T errorCode = 0;
    WebUpdate* webUpdate = nullptr;
    FirmwareInfoJSON* firmwareInfo = nullptr;
    bool webCheckDone = false;
    bool firmwareCheckPending = false;
    bool downloadPending = false;
    bool uploadPending = false;
    Kelm_FILE_VERSION* selectedVersion = nullptr;
    bool firmwareCheckDue = false;
    QNetworkReply* utilityReply = nullptr;
    bool qxuCheckDue = false;
    bool checkForQxuUpdates = false;
    bool utilityCheckPending = false;
    QString firmwareFolder;
    QHash<unsigned int, QString> deviceNames;
    QMap<QString, QList<Kelm_FILE_VERSION*>*> localFirmware;
    QString firmwareBaseUrl;
    bool localBinaryUpdate = false;
    UINT8_T updateState = StartOfUpdate;
    QNetworkAccessManager* networkAccessManager = nullptr;
    QString webCheckDateKey;
    KelmDevice* selectedDevice = nullptr;
    KelmUnzip* unzip = nullptr;
    UINT32_T sRecordBaseAddress = 0;
    UINT16_T flashVariant = 0;
    const UINT32_T* eraseSectors = nullptr;
    UINT8_T eraseSectorCount = 0;
    QSettings* updateSettings = nullptr;
    QTimer* modeSwitchTimer = nullptr;
    UINT16_T totalSteps = 0;
    bool updateAllImages = false;
    bool switchRequested = false;
    QNetworkReply* firmwareListReply = nullptr;
    QNetworkReply* downloadReply = nullptr;
    QString downloadFileName;
    KelmGroup* group = nullptr;
    QString updateFileName;
    // The firmware versions file the catalogue reads ("-versionsfile" replaces it).
    QString versionsFileName = QStringLiteral("kelma_versions.txt");
    // The maker's support mail address of the invalid-serial-number box.
    QString supportMailAddress;

    // --- Run start -------------------------------------------------------------------------------
    void setSelectedDevice(KelmDevice* device);
    void updateFirmware(KelmGroup* group, KelmDevice* device, Kelm_FILE_VERSION* version, bool forceUpdate);
    Kelm5_IMAGE_INFO* getImageOfType(unsigned int type, Kelm5_BUNDLE_INFO* info);
    bool sRecordFilesFound(Kelm_FILE_VERSION* version);

    // --- S-record programming ------------------------------------------------------------------
    bool CheckFWVersionUpgrade(KelmFirmware* file, float& fileVersion, float& deviceVersion,
                               unsigned int headerOffset, unsigned int countFrom, bool full);
    // The same when only the load matters (the versions are not wanted).
    bool CheckFWVersionUpgrade(KelmFirmware* file, unsigned int headerOffset, unsigned int countFrom,
                               bool full);
    bool programUpdateApp(UINT16_T unit);
    bool programLoader(UINT16_T unit);
    bool programApp(UINT16_T unit);
    bool programFile(UINT16_T unit, KelmFirmware* file, QString label);
    void calcCrc16(unsigned char* data, unsigned int length, unsigned short* crc);
    void displayErrorMsg(QString fileName);

    // --- Kelm5 bundles (thin over Kelm5Engine) ---------------------------------------------------
    bool getFirmwareImageInfo(QByteArray& bytes, Kelm5_BUNDLE_INFO* info);
    bool validateAndLoadBinaryFiles(Kelm5_BUNDLE_INFO* info);
    void calcCrc32(unsigned int* words, unsigned int count, unsigned int* crc);
    // The first of `count` raw bundle entries with the type code, 0xFFFFFFFF for none. A run
    // looks images up in the parsed bundle (getImageOfType) instead.
    unsigned int getMatchingImageIndex(Kelm5_AHDR_IMAGE_INFO_STRUCT_T* entries, unsigned int count,
                                       unsigned int type);
    bool CheckKelm5FWVersionUpgrade(Kelm5_BUNDLE_INFO* fileBundle, Kelm5_BUNDLE_INFO* deviceBundle);
    // Whether the bundle's loader differs from the monitor's (false without either bundle or
    // without a loader in the file bundle). A run decides what to program by
    // CheckKelm5FWVersionUpgrade alone.
    bool CheckKelm5LoaderUpgrade(Kelm5_BUNDLE_INFO* fileBundle, Kelm5_BUNDLE_INFO* deviceBundle);
    static bool get_flash_sector(unsigned int address, unsigned char* sector, unsigned char* subsector);
    static bool get_flash_erase_address(unsigned int address, unsigned int* start, unsigned int* end);
    static QList<unsigned int> getSectorEraseList(unsigned int start, unsigned int length);
    bool programKelm5App(unsigned short unit);
    bool programKelm5Image(unsigned short unit, Kelm5_IMAGE_INFO* image, QString message, bool direct);
    bool programKelm5Bundle(unsigned short unit, QByteArray& bundle, QString message);
    bool programKelm5UpdateStructure(unsigned short unit, unsigned int mask);

    // --- Local catalogue -------------------------------------------------------------------------
    void updateLocalFirmwareInfoFromArchives();
    bool getFileInfoFromMap(QList<Kelm_FILE_VERSION*>* list, QString fileName, Kelm_FILE_VERSION* out);
    void updateFileVersionInfo(QString archiveName, Kelm_FILE_VERSION* record);
    Kelm_FILE_VERSION* GetLocalFirmwareVersion(unsigned char type, bool beta);
    QList<Kelm_FILE_VERSION*>* GetLocalFirmwareInfo(unsigned char type);
    Kelm_FILE_VERSION* GetLocalFirmwareVersionFromArchive(QString archivePath);
    bool multipleVersionsAvailable(unsigned char type);
    QStringList getLanguagesList(FirmwareInfoUserFilterEnum user, FirmwareInfoBetaFilterEnum beta);
    void checkForUpdates();
    void checkForUploadEnable();

    // --- Downloads, archives and uploads -----------------------------------------------------------
    void startDownload(QString name);
    void expandArchive();
    bool expandArchive(QString& path);
    bool expandArchiveToPath(QString& archive, QString& destination);
    bool copyFile(QString source, QString destination);
    bool saveSRecordFile(QString& path);
    bool saveBinaryFile(QString& path);
    bool startUpload(QList<QString>& files, bool showProgress);
    bool startDiagLogUpload(QList<QString>& files, QList<QString>& remoteNames);
    void delay(int seconds);

    // The monitor of the group whose unit id is `unit`, or null.
    KelmDevice* monitorForUnit(UINT16_T unit) const;
    // True while a run has started and has not yet reported its end.
    bool runInProgress() const { return runActive; }

signals:
    void kelmUpdateDone(bool success);
    void extractArchiveDone();
    void downloadFail(QString message);
    void downloadSuccess();
    void uploadComplete(bool ok, QString message);
    void qxuVersionDownloadDone(bool ok);
    void firmwareInfoCheckDone();
    void modeSwitchError();

public slots:
    void cancelPressed();
    bool updateKelm3Command(bool convertMonitor);
    void kelmStatusUpdate(UINT16_T unit, bool online, UINT16_T lastError);
    void kelmFirmwareUpdateStatusChanged(UINT32_T status, UINT16_T state);
    void kelmModeSwitchTimeout();
    void updateOverallProgress(int progress);
    void downloadDone(QNetworkReply* reply, bool ok, QString error);
    void uploadDone(QNetworkReply* uploadId, bool status, QString errorString);
    void firmwareInfoDone(QNetworkReply* uploadId, bool status, QString errorString);
    void utilityInfoDone(QNetworkReply* replyId, bool status, QString errorString);
    void simulateConnectionEvent();

private:
    // Writes updateState and the group's copy.
    void setUpdateState(UINT8_T state);
    // Ends the run once: the first call after a start emits kelmUpdateDone, later ones only log.
    void finishRun(bool success);
    void completeRun(KelmDevice* monitor);
    void stepStatus(const char* text);
    void setInformationText(UINT8_T state);
    bool isKelm5(const KelmDevice* monitor) const;
    void startModeSwitchTimer(const char* name, int defaultMs);
    // Keeps a guard running whenever a run waits for the monitor.
    void armWatchdog();
    void runTransition(KelmDevice* monitor, UINT16_T unit);
    void loadRemainingFiles();
    bool askQuestion(const QString& question);
    static bool isKelm5Type(unsigned int deviceType);

    bool runActive = false;
    QPointer<KelmGroup> connectedGroup;

    // Catalogue and downloads: records a rescan replaced, kept until this object goes since the
    // window, the dialogs and a run may still hold them; the state of the awaited download and
    // of the running expansion.
    QList<Kelm_FILE_VERSION*> retiredRecords;
    bool downloadRefusalAwaited = false;
    bool expandingOwnCopy = true;
    bool expandArchiveFile(bool ownCopy);

public:
    // The wait between two attempts at expanding an archive (Durations name, normal length).
    static constexpr const char* ExpansionRetryWait = "KelmUpdate/expansionRetry";
    static constexpr int ExpansionRetryMs = 5000;
};
