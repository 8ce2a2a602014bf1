#pragma once

#include "QsLogDest.h"
#include "kelmgroup.h"
#include "logbookbinary.h"
#include "quilletbinary.h"
#include "smartcard.h"
#include "tktypes.h"

#include <QFileDialog>
#include <QHash>
#include <QMainWindow>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class ExternalViewer;
class FirmwareDownload;
class KelmDevice;
class KelmUpdate;
class LogUpload;
class MultipleDeviceWarningDialog;
class QCloseEvent;
class QDialog;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMessageBox;
class QNetworkReply;
class QProgressBar;
class QSettings;
class QShortcut;
class QSoundEffect;
class QThread;
class QTimer;
class Quillet;
class WorkoutViewer;
class logbookStoreJSON;
struct Kelm5_BUNDLE_INFO;
namespace Ui {
class VxUtilityMainWindow;
}

// The source of the next results transfer.
enum TransferSourceEnum : qint32
{
    TransferSourceNone = 0,
    TransferSourceCardReader = 1,
    TransferSourceMonitorCard = 2,
    TransferSourceKelm5 = 3,
    TransferSourceFlashDrive = 4,
};

// The program's one main window and the owner of every long-lived object of the user interface:
// the monitor group, the card readers, the card and logbook images, the form, the settings store,
// the firmware update object, the local logbook store and the background uploader.
//
// The program entry calls, in this order: construction, readSettings(), handleCommandLineParams(),
// setLoggerInfo(), loadLibraries(), show(); after the event loop unloadLibraries() and
// saveWindowSize(0).
//
// One class over several folders: mainwindow/shell holds construction, wiring, settings, the
// command line, the log and closing; mainwindow/firmware the firmware pages; mainwindow/results the
// results workflows; diagnostics the diagnostics pages. Each folder keeps its part of the methods in
// vxutilitymainwindow_*.cpp files, all compiled into the one window library.
class VxUtilityMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // firmwareBaseUrl: the base address firmware files are fetched from.
    VxUtilityMainWindow(QWidget* parent, QString firmwareBaseUrl);
    ~VxUtilityMainWindow() override;

    void readSettings();
    // The log folder (not used further) and the file destination start-up registered.
    void setLoggerInfo(QString logFolder, QSharedPointer<QsLogging::Destination> destination);
    void closeLog();
    void loadLibraries();
    void unloadLibraries();

    bool GetDocumentsPath(char* path, short size);
    bool validateDir(QString& path, bool ask);
    bool createNewDirectory(QString& folder);
    bool browseToFile(QString& path, QString& filter, QString& caption, QFileDialog::FileMode mode);
    QString createUniqueName(QString& name, QString suffix);
    // Copies source over destination, making destination's folder; false when nothing was written.
    bool copyFile(const QString& source, const QString& destination);

    // Used by the results workflows: check a chosen file and store it for the current source.
    bool updateCSVPath(QString& path);
    bool updateBinOpenFilePath(QString& path);
    bool updateBinSaveFilePath(QString& path);

    void setBrowserKey();
    int mergeCards(Quillet* first, Quillet* second, unsigned char user);
    bool loadButtonImages(QString& folder);

    // Fills the settings page (preferences).
    void initPreferencesPage();

    // The upload thread: quit and waited for when the application is about to quit.
    void stopUploadThread();

    // --- Members, in declaration order -------------------------------------------------------
    KelmGroup kelmGroup;
    bool autoUpdateMode = false;
    KelmDevice* currentDevice = nullptr;
    KelmUpdate* kelmUpdate = nullptr;
    bool forceSkiFirmware = false;
    bool forceRowFirmware = false;
    bool forceBikeFirmware = false;
    bool convertMonitor = false;
    bool bikeConversion = false;
    QString conversionMachineName;
    bool operationInProgress = false;
    QString autoUpdateFile;
    bool diagMode = false;
    QString csvQuilletPath;
    QString csvKelm5Path;
    QString csvUsbPath;
    bool kelm5WriteStarted = false;
    SmartCard smartCard;
    ExternalViewer* spreadsheetViewer = nullptr;
    ExternalViewer* helpViewer = nullptr;
    WorkoutViewer* workoutViewer = nullptr;
    bool openInExternalViewer = false;
    bool openInInternalViewer = false;
    logbookStoreJSON* logbookStore = nullptr;
    bool forceUpdate = false;
    bool optionalFirmwareAccess = false;
    bool reloadFirmwareRequested = false;
    bool screenshotsEnabled = false;
    bool displayScreenshots = false;
    bool rawRestore = false;
    bool userFirmwareCheck = false;
    bool qxuCheckRequested = false;
    QString versionsFile;
    bool appDiagUploadPending = false;
    bool flashDriveDiagPending = false;
    bool repairDiagPending = false;
    bool diagUploadStep1Pending = false;
    bool diagUploadStep2Pending = false;
    bool diagUploadStep3Pending = false;
    bool diagnosticsInProcess = false;
    bool manageMode = false;
    QProgressBar* statusProgressBar = nullptr;
    QByteArray* binaryFileData = nullptr;
    FirmwareDownload* firmwareDownloadDialog = nullptr;
    bool autoUpdateArmed = false;
    bool firmwareLanguageChanged = false;
    UINT8_T targetModelType = 0;
    Ui::VxUtilityMainWindow* ui = nullptr;
    QMessageBox* networkBusyBox = nullptr;
    QTimer* removableDriveTimer = nullptr;
    QString lastDeviceTypeKey;
    UINT8_T lastDeviceType = 3;
    QSettings* settings = nullptr;
    QString binaryOpenPath;
    QString binarySavePath;
    QString binaryOpenKelm5Path;
    QString binarySaveKelm5Path;
    QString kelm5FolderOpenPath;
    QString kelm5FolderSavePath;
    QString helpFile;
    QString csvDelimiter;
    TransferSourceEnum transferSource = TransferSourceMonitorCard;
    TransferSourceEnum lastTransferSource = TransferSourceNone;
    bool extendedErrors = false;
    bool firstLaunch = true;
    QuilletBinary quilletImage;
    QuilletBinary cardStatusImage;
    LogBookBinary usbLogBookImage;
    bool resultsTransferInProgress = false;
    QString saveFirmwareToUsbKey;
    UINT16_T firmwareDownloadSetting = 1;
    QString newVersionDescription;
    bool saveFirmwareToUsb = true;
    QString languagesKey;
    bool checkForBetaUpdates = true;
    QString firmwareDownloadSettingKey;
    QString organizationName;
    QString applicationName;
    QString firmwareLanguage;
    QString defaultLanguageKey;
    QStringList firmwareLanguages;
    QString latestUtilityVersionKey;
    QStringList firmwareDownloadList;
    QStringList usbFirmwareFiles;
    bool uploadChosen = false;
    bool flashDrivePresent = false;
    bool cardReaderPresent = false;
    bool monitorPresent = false;
    bool cardInReader = false;
    bool cardInMonitor = false;
    QString flashDriveLogbookPath;
    MultipleDeviceWarningDialog* multipleDeviceDialog = nullptr;
    bool kelm5RestorePending = false;
    bool kelm5RestoreWriting = false;
    QString onlineLogbookHost;
    QWidget* returnPage = nullptr;
    QStringList diagUploadFiles;
    QStringList diagUploadNames;
    QStringList webFirmwareFiles;
    QShortcut* screenshotShortcut = nullptr;
    QShortcut* screenshotPromptShortcut = nullptr;
    QDialog* screenshotDialog = nullptr;
    QLabel* screenshotLabel = nullptr;
    QShortcut* languageShortcuts[19] = {};
    QShortcut* updateModeShortcut = nullptr;
    bool screenshotNamePending = false;
    QString screenshotFileName;
    QString foreignUsbDeviceName;
    QString flashDriveMountPath;
    QMessageBox* downloadWaitBox = nullptr;
    bool uploadDiagnostics = true;
    QThread* logUploadThread = nullptr;
    LogUpload* logUpload = nullptr;
    QSharedPointer<QsLogging::Destination> logFileDestination;
    QString kelm5RestoreFile;

    // --- Firmware update by cable, machine conversion and factory reset (mainwindow/firmware) -----
    // The root of the flash drive to write to ("/media/.../KEY/"): the first drive of the group's list,
    // and only when it is the absolute mount point of a removable drive; empty otherwise. Every
    // recursive delete or write on a drive goes through it.
    QString flashDriveRoot() const;
    bool validateArchiveFile(QString& path, KelmDevice* device);
    // Checks and expands a catalogue archive and starts the update run; false when no run started.
    bool programFromLocalArchive(QString& path, bool showErrors, bool unused);
    void setKelmBetaUpdateVersionText(Kelm_FILE_VERSION* release, Kelm_FILE_VERSION* beta);
    void setKelmUpdateVersionText(Kelm_FILE_VERSION* release);
    bool getKelm5LocalVersionInfo(UINT8_T deviceType, unsigned int& combined, unsigned int& major,
                                  unsigned int& minor, QString& fileName, QString& versionText, bool beta);
    bool isFirmwareAvailable(UINT8_T deviceType);
    void showCallout(QString text, bool show);
    void enableQuilletFunctions(bool enable);
    void uploadLogBookRepairFiles();
    // Flash-drive firmware (built with the flash-drive pages), called by the update entry.
    bool isUSBCurrentRevision(bool& includeBeta, bool* betaAvailable);
    void setUSBUpdateVersionText();
    void setUSBUpdateCompleteVersionText();
    bool checkKelm5FirmwarePackages(QString folder);
    // An update run started by programFromLocalArchive whose end has not been handled yet.
    bool updateRunOpen = false;
    // Takes the monitor for an update run from a local file: other device work stops, the card
    // readers are no longer polled and a forced machine type is applied to the monitor.
    void holdMonitorForLocalUpdate();
    // Gives the monitor the device type a conversion asked for (ski, rower or bike), if any.
    void applyForcedDeviceType(KelmDevice* device);
    // The force flags as they were before a conversion set them (the command line's), put back when
    // the conversion's run ends or the conversion cannot go on.
    bool conversionForceFlagsSaved = false;
    bool savedForceSkiFirmware = false;
    bool savedForceRowFirmware = false;
    bool savedForceBikeFirmware = false;
    void saveForceFlagsForConversion();
    void restoreForceFlagsAfterConversion();
    // True while a factory reset command runs on its worker.
    bool factoryResetRunning = false;
    // The newest local record of a device type and channel that names an archive, or null.
    Kelm_FILE_VERSION* catalogueRecord(UINT8_T deviceType, bool beta);
    // The web catalogue's records for the monitor with the pages' filters.
    QList<Kelm_FILE_VERSION*> webFirmwareRecords(const KelmDevice* device) const;
    // Runs the version selection dialog over list; accepted tells whether the user accepted it.
    Kelm_FILE_VERSION* chooseFirmwareVersion(QList<Kelm_FILE_VERSION*>* list, bool* accepted);
    void decideMonitorFirmwarePage();
    bool installCatalogueFirmware(bool beta);
    void maintainMonitorTile(bool newestTile);
    // setErgModelType as soon as the current monitor runs its application again (after a run).
    void setErgModelTypeOnceRunning(UINT8_T modelType, bool bike);

    // --- Firmware web check, optional firmware and firmware on a flash drive (mainwindow/firmware) --
    void deleteFirmwareFilesNotInList(QString folder, QList<QString>* keep);
    void filterIfLocalArchiveExists(QString folder, QList<QString>* list);
    bool getUSBVersionInfo(QString deviceName, unsigned int& combined, unsigned int& major,
                           unsigned int& build, QString& text);
    bool getKelm5BundleInfo(QString family, QString folder, Kelm5_BUNDLE_INFO& info);
    bool checkKelm5FirmwareFiles(QString folder, Kelm5_BUNDLE_INFO* info);
    // The checks of one image file's bytes against its bundle entry; fills the record when they pass.
    bool checkKelm5ImageBytes(struct Kelm5_IMAGE_INFO* image, const QByteArray& bytes);
    // Checks a dropped image file for `device` (filling missing CRCs in the file), builds a one-image
    // bundle header for it in header1 or header2 (by the monitor's layout) and its record in info. The
    // record holds its own copy of the image bytes, so info outlives the next call.
    bool validateBinaryFile(QString& path, KelmDevice* device, struct Kelm5_AHDR_BUNDLE_STRUCT_T* header1,
                            struct Kelm5V2_AHDR_BUNDLE_STRUCT_T* header2, Kelm5_BUNDLE_INFO* info);
    // Expands a catalogue archive in memory and checks its bundle and every image CRC.
    bool checkKelm5ArchiveInMemory(const QString& archivePath);
    // The install buttons of the drive's release-or-beta page.
    void installFirmwareOnFlashDrive(bool beta);
    // Versions per machine group in one sentence, from the present families (device type code to text).
    QString versionsByGroup(const QHash<UINT8_T, QString>& present) const;
    // The optional-firmware password: kept in the system keyring, or for this run only where no
    // keyring answers; never in the settings file.
    QString firmwarePassword();
    void storeFirmwarePassword(const QString& password);
    // Moves a password an earlier version kept in the settings file into the keyring (construction).
    void takeFirmwarePasswordFromSettings();
    class O0KeychainStore* passwordStore();
    class O0KeychainStore* firmwarePasswordStore = nullptr;
    // A language list the user declined in the language dialog: not offered again in this run.
    QStringList declinedFirmwareLanguages;
    // Set by the background check: the next firmware list fetches every archive it offers again.
    bool refreshCatalogueOnNextList = false;
    // Starts the downloads of webFirmwareFiles (asking first in an interactive check); true when
    // one started.
    bool startFirmwareDownloads();
    // --- Results sources: memory cards, flash drives and the Kelm5 log memory ------------------
    bool transferFromKelm3(QuilletBinary& image, unsigned char headerOnly);
    bool transferFromSmartCard(QuilletBinary& image, unsigned char headerOnly);
    bool transferFromDevice(QuilletBinary& image, unsigned char headerOnly);
    bool transferToKelm3(QByteArray& bytes, unsigned int cardAddress, unsigned int length);
    bool transferToSmartCard(QByteArray& bytes, unsigned int cardAddress, unsigned int length);
    bool transferToDevice(QByteArray& bytes, unsigned int cardAddress, unsigned int length);
    bool transferToDevice(QuilletBinary& image);
    bool createBackupFile(QuilletBinary& image, QString& path);
    bool createBackupFile(QuilletBinary& image, QString& path, QString& backupName);
    bool createDiagFile(QuilletBinary& image, QString& path);
    bool oKToWriteFile(QString& path);
    bool transferFromFlashDrive(LogBookBinary& image);
    bool transferToFlashDrive(LogBookBinary& image);
    bool replaceLogBookFileWithDefault(QFile& file, QByteArray& data, QString name, bool askUser);
    bool transferFromLocalLogBookFolder(LogBookBinary& image, QString folder);
    bool transferFromKelm5(LogBookBinary& image);
    bool clearSPILog();
    bool getMostRecentLogUserDynamicInfoData(unsigned int* offset);
    bool createSPILogBackup(LogBookBinary& image);
    bool createLogDataBackup(LogBookBinary& image, QString parentFolder);
    void copyFolder(const QString& sourceFolder, const QString& targetFolder);
    bool createDiagFile(LogBookBinary& image, QString& path);
    bool readLogBookFile(QFile& file, QByteArray& data);
    bool readLogBookFileNoDialog(QFile& file, QByteArray& data);
    bool writeLogBookFile(QFile& file, QByteArray& data);
    bool velmarixFirmwareFolderEmpty();
    bool getUSBUserInfo(LogBookBinary& image, QString& text);
    // The first logbook drive's root followed by "/", or empty when there is none.
    QString flashDrivePath() const;
    // The logbook folder below a drive root ("Velmarix/Logbook/" in whatever case the drive
    // spells it), ending in "/".
    static QString logbookFolderOf(const QString& drivePath);
    // The folder the nine default logbook files are installed in, ending in "/".
    static QString defaultLogBookFolder();
    // Outcome of the Kelm5 log memory rewrite and the name of the last raw log-memory copy.
    bool repairSucceeded = false;
    bool logMemoryErased = false;
    bool deleteCompletePending = false;
    QString spiLogBackupFile;
    bool validateAndFixKelm3Data(QuilletBinary& image);
    bool validateAndFixKelm5Data(LogBookBinary& image);
    QString getQuilletRewritePrompt();
    QString getLogBookRewritePrompt();
    bool uploadableError(QuilletBinary& image);
    // The logbook check and repair of a logbook drive that is the only source of results.
    void checkFlashDriveLogbook();
    // Every file of the original folder is in the copy with the same bytes.
    static bool sameFolderContent(const QString& original, const QString& copy);
    // The results transfer's branches and helpers.
    bool askRewrite(const QString& text);
    bool transferCard(TransferSourceEnum source, QString& path, bool csvMode);
    bool transferFlashDrive(QString& path, bool csvMode);
    bool transferKelm5(QString& path, bool csvMode);
    bool backUpFlashDriveLogbook(const QString& path);
    // Opens the CSV file just written in the spreadsheet viewer; when it cannot, the status line
    // says so, where the file is saved and why it did not open.
    void openCsvInSpreadsheet(const QString& path);
    // Processes events until the pending Kelm5 rewrite ends; false when it failed or never ended.
    bool waitForKelm5Rewrite();
    // After a failed Kelm5 rewrite: the restore of the raw copy, offered when the memory was erased.
    void offerKelm5Restore();
    // The source and card the workout viewer was filled from (ranking identifiers go back there only).
    TransferSourceEnum rankingTargetSource = TransferSourceNone;
    QByteArray rankingTargetCard;
    QString rankingTargetDrive;
    // Helpers of the source pages.
    void showChoiceOrManage(QWidget* choicePage);
    void startUpload(TransferSourceEnum source);
    TransferSourceEnum cardSource() const;
    void storeOpenInExternalViewer(bool checked);
    void showReturnPage();
    // The manage-results menu's source choice and the deletion's steps.
    void readySourcePage();
    bool chooseManagedSource();
    int workoutsInRange(Quillet* model, int user) const;
    void deleteInRange(Quillet* model, int user);
    bool confirmDeletion(const QString& name, int count);
    void deleteFromKelm5();
    void deleteFromFlashDrive();
    void deleteFromCard();
    // Whether the last new-drive set-up (initLogBookFilesOnFlashDriveForUser) succeeded.
    bool lastDriveSetUpOk = false;
    // When the loader-mode re-entry of the pending operation started (bounds its passes).
    qint64 loaderReentryStartMs = -1;
    // Starts the loader for a pass that did not find it, or gives up after the mode-switch time;
    // answers true while the operation still waits for the loader.
    bool awaitLoader(const char* slot);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

public slots:
    void kelmDiscoverStatusUpdate(UINT16_T count, KelmDevice* device);
    void kelmCardStatusUpdate(UINT16_T unit, bool inserted, UINT8_T state);
    void kelmDeviceStatusUpdate(UINT16_T unit, bool communicating, UINT16_T error);
    void writeSettings();
    void handleCommandLineParams(const QString& params);
    bool getUniqueFileName(QString& fileName);
    QString getUniqueFolderName(QString& name);
    void cancelPressed();
    void browseToCSVFile(QString fileSavePathName);
    void browseToBinOpenFile();
    void browseToBinSaveFile();
    void transferFromDeviceCommand();
    void transferFromFileCommand();
    void transferToFileCommand();
    void restoreDataCommand();
    void duplicateCardCommand();
    void eraseCardCommand();
    void deleteUserCommand();
    void enableMaintainUserFunctions(bool enable);
    void moveUserCommand();
    void deleteWorkoutDataCommand();
    bool removeDir(const QString& dirName);
    bool removeFilesInDir(const QString& path);
    void deleteAllWorkoutsRadioPressed();
    void deleteAllWorkoutsBeforeDateRadioPressed();
    void moveUserCancelPressed();
    void helpButtonPressed(QString& topic);
    void updateUserInfo();
    void scardDiscoverStatusUpdate(UINT16_T count);
    void scardCardStatusUpdate(UINT16_T unit, bool inserted, UINT8_T state);
    void scardDeviceStatusUpdate(UINT16_T unit, bool connected, UINT16_T error);
    void getUserStatusMessage(QuilletBinary& image, QString& text);
    void removableDriveStatusUpdate(UINT16_T count);
    void updateDeviceTypeSettings(UINT8_T deviceType);
    void autoOpenExcelChangedFile();
    void autoViewChangedKelm3();
    void browseForOlderFormatKelmFilesChanged();
    void kelmUpdateFinished(bool success);
    void checkForWebUpdate();
    void archiveExtracted();
    void versionCheckReadDone(bool ok);
    void updatePreferencesPage(int index);
    void updatePreferencesPage1();
    void savePreferencesPageOK();
    void checkKelmFirmwareUpdateNow();
    void checkKelmFirmwareUpdateInBackground();
    bool deleteFile(QString path);
    bool deleteFilesInDir(QString path);
    bool deleteFilesOfType(QString fileName, bool beta);
    void checkQXUUpdateNow();
    void updateRankingID(QHash<QString, unsigned long>* users);
    void transferFromFileToCommand();
    void transferFromFileFromPage();
    void downloadSucceeded();
    void firmwareCheckDone();
    void downloadFailed(QString error);
    void screenShot();
    void screenShotWithPrompt();
    void diagReadLogMemory();
    void diagReadFlashMemory();
    void diagReadInternalMemory();
    void updateUserStaticInfo();
    void diagReadRegisters();
    void diagReadSPILogMemory();
    void diagReadSPILogAllMemory();
    void diagReadSPILogDiagMemory();
    void diagReadSPIBinaryAllMemory();
    void diagWriteSPILogAllMemory();
    void diagClearSPILogAllMemory();
    void diagClearSPIProgramMemory();
    QString saveAppDiagFile();
    void changeLanguageType(int index);
    void languageSet0();
    void languageSet1();
    void languageSet2();
    void languageSet3();
    void languageSet4();
    void languageSet5();
    void languageSet6();
    void languageSet7();
    void languageSet8();
    void languageSet9();
    void languageSet10();
    void languageSet11();
    void languageSet12();
    void languageSet13();
    void languageSet14();
    void languageSet15();
    void languageSet16();
    void languageSet17();
    void languageSet18();
    void changeLanguage(QString language);
    void updateFlashDrive();
    void selectRemovableDrive();
    void uploadFinished(bool ok, QString message);
    void uploadUSBDiagFiles();
    void usbDeviceConnectionStatusUpdate(bool attached, QString product, QString serial);
    void removableDriveCandidateStatusUpdate(bool gained, QString volumePath);
    void hideCallout();
    void transferToKelm5();
    void displayModelTypeUpdateCompletePage();
    void saveWindowSize(int result);
    void resetCommunications();
    void setupRemovableDrivePolling();
    void initLogBookFilesOnFlashDriveForUser(QString userName);
    void setErgModelType(UINT8_T modelType, bool bikeConversion);
    void networkOperationsComplete();
    void restoreSPILogFromBackup();
    void restoreSPILogSuccessDialog();
    void restoreSPILogFailDialog();
    void firmwareTypesReceived(QNetworkReply* reply, bool ok, QString message);
    void enableDeviceCallbacks();
    void disableDeviceCallbacks();
    void toggleUpdateMode();
    void checkRemovableDriveStatus();
    void deleteCompleteDialog();
    void openLog();
    // Slots the form connects by name when it is built.
    void on_pushButtonInformation_clicked();
    void on_pushButtonSettings_clicked();
    void on_pushButtonSettingsOk_clicked();
    void on_lineEditOptFirmwarePassword_editingFinished();
    void on_lineEditOptFirmwarePassword_returnPressed();
    void on_pushButtonConvertMonitor_clicked();
    void on_pushButtonConvertMonitorPageBack_clicked();
    void on_pushButtonConvertMonitorPageOk_clicked();
    void on_pushButtonFactoryReset_clicked();
    void on_pushButtonFirmwareAlreadyUpToDateOk_clicked();
    void on_pushButtonLoadOptFirmware_clicked();
    void on_pushButtonMaintainKelm3Kelm4PageBack_clicked();
    void on_pushButtonMaintainKelm5PageBack_clicked();
    void on_pushButtonMaintainMonitorMenuPageBack_clicked();
    void on_pushButtonMaintainMonitorSelectKelm3_clicked();
    void on_pushButtonMaintainMonitorSelectKelm4_clicked();
    void on_pushButtonMaintainMonitorSelectKelm5_clicked();
    void on_pushButtonMaintainMonitorSelectPageBack_clicked();
    void on_pushButtonMaintenance_clicked();
    void on_pushButtonMaintenancePageBack_clicked();
    void on_pushButtonMonitorConversionCompleteOk_clicked();
    void on_pushButtonPerformMaintenance_clicked();
    void on_pushButtonReloadFirmware_clicked();
    void on_pushButtonUnableToConvertOk_clicked();
    void on_pushButtonUpdateBetaFirmware_clicked();
    void on_pushButtonUpdateCompleteOk_clicked();
    void on_pushButtonUpdateCompleteOk_2_clicked();
    void on_pushButtonUpdateFirmware_clicked();
    void on_pushButtonUpdateFirmwareConnectKelm3Kelm4PageBack_clicked();
    void on_pushButtonUpdateFirmwareConnectKelm5orUSBDeviceBack_clicked();
    void on_pushButtonUpdateFirmwareSelectTypeBack_clicked();
    void on_pushButtonUpdateFirmwareSelectTypeBack_2_clicked();
    void on_pushButtonUpdateFirmwareStatusBack_clicked();
    void on_pushButtonUpdateKelm3_clicked();
    void on_pushButtonUpdateKelm4_clicked();
    void on_pushButtonUpdateKelm5_clicked();
    void on_pushButtonUpdatePageBack_clicked();
    void on_pushButtonUpdateReleaseFirmware_clicked();
    void on_pushButtonUpdateReleaseFirmware_2_clicked();
    void on_pushButtonUpdateUSBBetaFirmware_clicked();
    void on_pushButtonUpdateUSBFirmwareSelectTypeBack_clicked();
    void on_pushButtonUpdateUSBReleaseFirmware_clicked();
    void on_autoOpenCheckBox_clicked();
    void on_autoOpenCheckBoxUSB_clicked();
    void on_autoOpenCheckBox_2_clicked();
    void on_deleteAllWorkoutsBeforeDateRadioButton_clicked();
    void on_deleteAllWorkoutsRadioButton_clicked();
    void on_pushButtonDataViewUploadResults_clicked();
    void on_pushButtonDataViewerClose_clicked();
    void on_pushButtonDataViewerPrint_clicked();
    void on_pushButtonDeleteResults_clicked();
    void on_pushButtonDeleteWorkoutsBack_clicked();
    void on_pushButtonDeleteWorkoutsOk_clicked();
    void on_pushButtonEnterUSBUserNameBack_clicked();
    void on_pushButtonEnterUSBUserNameOk_clicked();
    void on_pushButtonMakeBackup_clicked();
    void on_pushButtonMakeBackupSelectFileBack_clicked();
    void on_pushButtonMakeBackupSelectFileBrowse_clicked();
    void on_pushButtonMakeBackupSelectFileOk_clicked();
    void on_pushButtonManageResults_clicked();
    void on_pushButtonManageResultsMenuPageBack_clicked();
    void on_pushButtonOnlineLog_clicked();
    void on_pushButtonRestoreData_clicked();
    void on_pushButtonRestoreFromBackupSelectFileBack_clicked();
    void on_pushButtonRestoreFromBackupSelectFileBrowse_clicked();
    void on_pushButtonRestoreFromBackupSelectFileOk_clicked();
    void on_pushButtonSelectUploadOrTransferBack_clicked();
    void on_pushButtonSelectUploadOrTransferFromKelm5Back_clicked();
    void on_pushButtonSelectUploadOrTransferFromKelm5SelectFileBack_clicked();
    void on_pushButtonSelectUploadOrTransferFromKelm5SelectFileBrowse_clicked();
    void on_pushButtonSelectUploadOrTransferFromKelm5SelectFileOk_clicked();
    void on_pushButtonSelectUploadOrTransferFromQuilletSelectFileBack_clicked();
    void on_pushButtonSelectUploadOrTransferFromQuilletSelectFileBrowse_clicked();
    void on_pushButtonSelectUploadOrTransferFromQuilletSelectFileOk_clicked();
    void on_pushButtonSelectUploadOrTransferFromUSBBack_clicked();
    void on_pushButtonSelectUploadOrTransferFromUSBSelectFileBack_clicked();
    void on_pushButtonSelectUploadOrTransferFromUSBSelectFileBrowse_clicked();
    void on_pushButtonSelectUploadOrTransferFromUSBSelectFileOk_clicked();
    void on_pushButtonTransferFromKelm5PageBack_clicked();
    void on_pushButtonTransferFromQuilletPageBack_clicked();
    void on_pushButtonTransferFromUSBPageBack_clicked();
    void on_pushButtonTransferToSpreadsheetFromKelm5_clicked();
    void on_pushButtonTransferToSpreadsheetFromQuillet_clicked();
    void on_pushButtonTransferToSpreadsheetFromUSB_clicked();
    void on_pushButtonUploadKelm5Memory_clicked();
    void on_pushButtonUploadQuillet_clicked();
    void on_pushButtonUploadQuilletToLogbookFromKelm5_clicked();
    void on_pushButtonUploadQuilletToLogbookFromQuillet_clicked();
    void on_pushButtonUploadQuilletToLogbookFromUSB_clicked();
    void on_pushButtonUploadResults_clicked();
    void on_pushButtonUploadTransferFromCardReaderNoCardBack_clicked();
    void on_pushButtonUploadTransferFromKelmNoCardBack_clicked();
    void on_pushButtonUploadTransferPageBack_clicked();
    void on_pushButtonUploadUSB_clicked();
    void on_pushButtonVxLogoHeader_clicked();
    void on_readSPIDataLog_clicked();
    void on_checkBoxUploadDiags_clicked(bool checked);
    void on_clearSPIProgramOnlyButton_clicked();
    void on_diagnoseProblemsEmailLineEdit_textChanged();
    void on_feedbackEmailLineEdit_textChanged();
    void on_pushButtonAdvancedDiags_clicked();
    void on_pushButtonAdvancedDiagsOk_clicked();
    void on_pushButtonDiagnoseProblems_clicked();
    void on_pushButtonDiagnoseProblemsBack_clicked();
    void on_pushButtonDiagnoseProblemsSend_clicked();
    void on_pushButtonFeedback_clicked();
    void on_pushButtonFeedbackBack_clicked();
    void on_pushButtonFeedbackSend_clicked();
    void on_pushButtonRepairData_clicked();

private:
    void makeConnections();
    void runFirstWebCheck();
    void restoreWindowGeometry();
    void startUploadThread();
    void showLogbookSetAside(const QString& path);
    // A monitor this user may not open is shown once per node in a run; the log has every arrival.
    void showMonitorAccessDenied(const QString& node, const QString& message);
    QSet<QString> accessDeniedShown;
    // The smart-card service cannot be reached: each time it goes is logged; the user is told once a
    // run, on the Quillet page, where a card reader is looked for.
    void cardServiceUnreachable();
    void tellCardServiceUnreachable();
    bool cardServiceUnreachableTold = false;
    // The base address firmware files come from, handed to the update object.
    QString firmwareSite;
    // The next openLog appends to the log file instead of starting it afresh (its copy failed).
    bool keepLogOnReopen = false;

    // --- Monitors, cards and readers in the window; tiles, header, settings page, screenshots ----
public:
    // Recounts what is attached, draws the connectivity header, chooses the results source and
    // refreshes the page on show (updateMenu).
    void updateConnectedDeviceStatus();
    void updateMenu();
    void updateMultipleDeviceWarningDialog(bool show, UINT8_T readers, bool cardInReader,
                                           UINT8_T olderMonitors, bool cardInMonitor, UINT8_T newestMonitors,
                                           bool flashDrive);
    // Reads a card's header (source 1 the first reader, 2 the current monitor's slot) into image
    // without any box, and its user names; false when the card cannot be read or is not valid.
    bool getCardAndUserInfo(QuilletBinary& image, int source);
    QString getBundleVersionsText(Kelm5_BUNDLE_INFO* info);
    static UINT8_T kelmNumberFromDeviceType(UINT8_T deviceType);
    void savePreferences();
    // The maker's web site (setting "Maker Web Site", https), home of the help and firmware pages.
    QString makerWebSite() const;
    // The one sound of the screenshots ("qrc:/camera.wav"), made with the first screenshot.
    QSoundEffect* cameraSound = nullptr;

private:
    void setDiagnosticsButtonsEnabled(bool enabled);
    // The status bar text of a device report: 5000 ms, or the operation's text without time-out.
    void showDeviceStatusText(const QString& text);
    void handleDeviceReport(UINT16_T unit, bool communicating);
    QString readBundleTexts(KelmDevice* device);
    // The menu tiles, the header and the buttons whose mouse and Tab handling the window does.
    void installMenuEventFilters();
    void setLanguageOnCurrentMonitor(int code);
    struct DeviceReport
    {
        UINT16_T unit;
        bool communicating;
        UINT16_T error;
    };
    // A monitor report that arrives while one is handled waits, and is handled after it.
    bool deviceReportRunning = false;
    QList<DeviceReport> pendingDeviceReports;

    // Diagnostics memory tools and runs (mainwindow/diagnostics/): a slot (by its SLOT() signature)
    // that needs the monitor's loader waits for it through awaitLoader; the slot waiting, so that its
    // next pass is known as such; the image a rewrite writes once the loader is there.
    using DiagSlot = const char*;
    bool diagMonitorAttached(DiagSlot slot, bool kelm5Only);
    bool diagWaiting(DiagSlot slot) const;
    bool diagStartRefused(DiagSlot slot);
    bool diagLoaderReady(DiagSlot slot);
    void diagEndLoaderWait();
    bool diagEraseSpi(unsigned int start, unsigned int length, const char* firstLine, const QString& label,
                      const char* successLine, const char* failLine);
    void diagReadDiagArea();
    void sendSupportNotice();
    DiagSlot diagLoaderWaitSlot = nullptr;
    QByteArray diagRewriteImage;

    // Make Backup and Restore Data of the manage menu (mainwindow/results): the steps per source,
    // and whether the last restore wrote what it was asked to.
    bool transferFromFile(QuilletBinary& image);
    void storeFolderPath(QString& member, const QString& text);
    void backupCard(const QString& text);
    void repairCardAfterBackup();
    void backupKelm5();
    bool repairKelm5AfterBackup();
    void saveKelm5BackupFolder(bool rebuild);
    void backupFlashDrive(const QString& text);
    bool copyBackupFiles(const QString& sourceFolder, const QString& targetFolder);
    bool backupFolderNamed();
    bool restoreCard(const QString& text);
    bool restoreCardRaw();
    void restoreKelm5(const QString& text);
    bool restoreFlashDrive(const QString& text);
    bool isLogbookSet(const QString& folder);
    bool lastRestoreSucceeded = false;
    // The results transfers' CSV export: the file written whole, then savedText in the status line.
    bool saveResultsToCsv(Quillet* content, const QString& path, const QString& savedText);
    // Reads the Kelm5's logbook into usbLogBookImage and checks it; a failure is shown.
    bool readCheckedKelm5Logbook();
    // Fills a backup or restore page's label and path for the chosen source and shows it.
    void showBackupPathPage(QWidget* page, QLabel* label, class QLineEdit* edit, const QString& folder,
                            const QString& file);

    // --- Files dropped on the window: archives, images, bundles, diagnostic logs (mainwindow/firmware)
public:
    // Writes a bundle file into a monitor running its loader, or installs a single image file through
    // the update engine; always true (the outcome is shown to the user).
    bool programFromLocalBinaryFile(QString& path);
    // Programs nothing and answers true (a dropped S-record file is only remembered for the automatic
    // update).
    bool programFromLocalSRecordFile(QString& path);
    // Whether the flash drive's "Velmarix/Firmware/" folder holds "no_ask.txt".
    bool ignoreUSBUpdateFileExists();

private:
    // A current monitor that the group counts, that is attached and not busy with another operation.
    bool monitorReadyForDrop() const;
    // Whether the file at path may be dropped now.
    bool dropAllowed(const QString& path) const;
    void dropArchive(QString& path);
    void writeDroppedBundle(const QString& path);
    void installDroppedImage(QString& path);
    // The record a dropped image is installed from (the update engine's chosen record of that run).
    QSharedPointer<Kelm_FILE_VERSION> droppedImageRecord;

public:
    // The diagnostic-log file a drop hands to transferFromFileCommand (never the saved folder setting).
    QString droppedDiagLogFile;
};
