// Construction of the main window: the form, the neighbour objects, the settings the constructor
// reads, the signal wiring, the start-up timers, the first firmware web check and the upload thread.

#include "vxutilitymainwindow.h"

#include "QsLog.h"
#include "clock.h"
#include "diagnosticsaccounts.h"
#include "durations.h"
#include "externalviewer.h"
#include "firmwareinfojson.h"
#include "formpatterns.h"
#include "kelmupdate.h"
#include "kelmupdateform.h"
#include "logbookconfig.h"
#include "logbookstorejson.h"
#include "logupload.h"
#include "multipledevicewarningdialog.h"
#include "prompt.h"
#include "vxutilitymainwindowform.h"
#include "webupdate.h"
#include "workoutviewer.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSettings>
#include <QSslSocket>
#include <QStatusBar>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

namespace {

// The program version in the window title and the log banner: 7.14 with two decimals, then 0.
QString programVersionNumber()
{
    return QStringLiteral("%1.%2").arg(7.14, 0, 'f', 2).arg(0);
}

} // namespace

// The order matters: the form comes first because later steps use ui; settings come before any key
// is read; kelmUpdate comes before makeConnections, which connects to its members; and the
// connections are made before the first web check so its answers reach the window.
VxUtilityMainWindow::VxUtilityMainWindow(QWidget* parent, QString firmwareBaseUrl)
    : QMainWindow(parent, Qt::WindowFlags()), firmwareSite(std::move(firmwareBaseUrl))
{
    ui = new Ui::VxUtilityMainWindow;
    MainWindowForm::setup(*ui, this);
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);

    // These start null so the destructor can delete them even when they were never made, since
    // deleting a null pointer does nothing.
    kelm5WriteStarted = false;
    binaryFileData = nullptr;
    multipleDeviceDialog = nullptr;
    workoutViewer = nullptr;
    returnPage = ui->mainMenuPage;

    ui->labelConnectivityPCIcon->setVisible(false);
    ui->labelConnectivitySourceIcon->setVisible(false);
    ui->pushButtonAdvancedDiags->hide();
    ui->labelUSBReleaseWhatsNew->hide();
    ui->labelUSBBetaWhatsNew->hide();

    organizationName = QStringLiteral("Velmarix");
    applicationName = QStringLiteral("Zurevid");
    // The settings object is owned by the window and deleted in the destructor.
    settings = new QSettings(QSettings::UserScope, organizationName, applicationName);

    onlineLogbookHost = LogbookConfig::host();

    QLOG_DEBUG() << ",SYSTEM," << QSysInfo::prettyProductName();
    QLOG_DEBUG() << ",SYSTEM,"
                 << "Built using OpenSSL:" << QSslSocket::sslLibraryBuildVersionString()
                 << "System Supports SLL:" << (QSslSocket::supportsSsl() ? "true" : "false")
                 << "Using SSL:" << QSslSocket::sslLibraryVersionString();

    setWindowTitle(windowTitle() + QStringLiteral(" ") + programVersionNumber());

    spreadsheetViewer = new ExternalViewer(
        QStringLiteral("Zurevid"), QStringLiteral("External Viewer Application Path Name"),
        QStringLiteral("Choose a spreadsheet viewer application"), QStringLiteral("CSV Quillet File Save"),
        QStringLiteral("Cannot locate data file - Please locate and choose"));
    // A fuller checkbox text is used when no viewer application is remembered, or only the bare
    // /Applications folder is.
    if (spreadsheetViewer->applicationPath.isEmpty() ||
        spreadsheetViewer->applicationPath == QLatin1String("/Applications"))
        ui->autoOpenCheckBox->setText(tr("Open file in external application after reading data"));
    // A viewer for an HTML help file, with its own remembered application and file; the window
    // makes it but nothing opens a help file with it.
    helpViewer =
        new ExternalViewer(QStringLiteral("Zurevid"), QStringLiteral("Help Viewer Application Path Name"),
                           QStringLiteral("Choose an HTML viewer application"), QStringLiteral("Help File"),
                           QStringLiteral("Cannot locate help file - Please locate and choose"));

    const QRegularExpression emailPattern(FormPatterns::emailPattern(),
                                          QRegularExpression::CaseInsensitiveOption);
    ui->feedbackEmailLineEdit->setValidator(new QRegularExpressionValidator(emailPattern, this));
    ui->diagnoseProblemsEmailLineEdit->setValidator(new QRegularExpressionValidator(emailPattern, this));

    ui->pushButtonVxLogoHeader->setFocus();

    firmwareDownloadSettingKey = QStringLiteral("Firmware Download Setting");
    // The stored value defaults to 1. Any value of 3 or more is reset to 1 and written back; a
    // negative stored number becomes large through the UINT16_T cast (for example -1 becomes
    // 65535), so it is reset to 1 too.
    firmwareDownloadSetting = static_cast<UINT16_T>(settings->value(firmwareDownloadSettingKey, 1).toInt());
    if (firmwareDownloadSetting >= 3)
        firmwareDownloadSetting = 1;
    settings->setValue(firmwareDownloadSettingKey, firmwareDownloadSetting);

    checkForBetaUpdates = true;

    languagesKey = QStringLiteral("Languages");
    firmwareLanguages.clear();
    // The saved firmware languages are appended one by one after the list is cleared, so nothing
    // left from earlier remains.
    const QStringList storedLanguages = settings->value(languagesKey, QStringList()).toStringList();
    for (const QString& language : storedLanguages)
        firmwareLanguages.append(language);

    latestUtilityVersionKey = QStringLiteral("Latest QXU App Version on Web");

    // KelmUpdate gets no parent; the destructor deletes it.
    kelmUpdate = new KelmUpdate(nullptr, nullptr, KelmUpdateForm::from(ui));
    kelmUpdate->firmwareBaseUrl = firmwareSite;

    takeFirmwarePasswordFromSettings();

    // The progress bar takes the status bar's stretch and stays hidden until something shows it.
    statusProgressBar = new QProgressBar(statusBar());
    statusBar()->addWidget(statusProgressBar, 1);
    statusProgressBar->hide();

    defaultLanguageKey = QStringLiteral("Default Language");
    firmwareLanguage = settings->value(defaultLanguageKey, QStringLiteral("English")).toString();

    lastDeviceTypeKey = QStringLiteral("Last Kelm type connected");
    // The default type 3 is used when nothing is stored, and the same value is handed to
    // kelmGroup.
    lastDeviceType = static_cast<UINT8_T>(settings->value(lastDeviceTypeKey, 3).toInt());
    kelmGroup.lastDeviceType = lastDeviceType;

    saveFirmwareToUsbKey = QStringLiteral("Save Firmware Files to USB Stick");
    saveFirmwareToUsb = settings->value(saveFirmwareToUsbKey, true).toBool();

    uploadDiagnostics = settings->value(QStringLiteral("Upload diagnostic files"), true).toBool();

    ui->deleteDateEditBox->setDate(Clock::now().date());

    initPreferencesPage();
    installMenuEventFilters();

    makeConnections();
    // Device callbacks start after 3000 ms and drive polling after 5000 ms, unless Durations gives
    // other values.
    QTimer::singleShot(Durations::get(QStringLiteral("MainWindow/enableCallbacks"), 3000), this,
                       &VxUtilityMainWindow::enableDeviceCallbacks);
    QTimer::singleShot(Durations::get(QStringLiteral("MainWindow/drivePollingStart"), 5000), this,
                       &VxUtilityMainWindow::setupRemovableDrivePolling);
    runFirstWebCheck();

    setAcceptDrops(true);

    restoreWindowGeometry();

    logbookStore = new logbookStoreJSON(ui->centralwidget, organizationName, applicationName);
    // A local logbook that could not be read is moved aside; the user hears where it went.
    connect(logbookStore, &logbookStoreJSON::logbookFileSetAside, this,
            &VxUtilityMainWindow::showLogbookSetAside);
    connect(&kelmGroup, &KelmGroup::monitorAccessDenied, this, &VxUtilityMainWindow::showMonitorAccessDenied);
    // Queued: the poll that finds the service gone has ended before anything is shown.
    connect(&smartCard, &SmartCard::smartCardServiceUnreachable, this,
            &VxUtilityMainWindow::cardServiceUnreachable, Qt::QueuedConnection);

    startUploadThread();
}

// The upload thread is stopped before its QThread object is deleted; the remaining objects are
// deleted one by one, with the form last.
VxUtilityMainWindow::~VxUtilityMainWindow()
{
    stopUploadThread();
    delete logUploadThread;
    logUploadThread = nullptr;
    delete logbookStore;
    delete kelmUpdate;
    delete spreadsheetViewer;
    delete helpViewer;
    delete settings;
    delete binaryFileData;
    delete multipleDeviceDialog;
    delete workoutViewer; // made by the first upload run, kept until the window goes
    delete ui;
}

// Each line edit of a CSV path selects its whole text when editing ends.
void VxUtilityMainWindow::makeConnections()
{
    connect(kelmUpdate, &KelmUpdate::kelmUpdateDone, this, &VxUtilityMainWindow::kelmUpdateFinished);
    connect(kelmUpdate->firmwareInfo, &FirmwareInfoJSON::webVersions, this,
            &VxUtilityMainWindow::checkForWebUpdate);
    connect(kelmUpdate->firmwareInfo, &FirmwareInfoJSON::qxuVersionDownloadDone, this,
            &VxUtilityMainWindow::versionCheckReadDone);
    connect(kelmUpdate->firmwareInfo, &FirmwareInfoJSON::firmwarePasswordCheckDone, this,
            &VxUtilityMainWindow::firmwareTypesReceived);
    connect(kelmUpdate, &KelmUpdate::extractArchiveDone, this, &VxUtilityMainWindow::archiveExtracted);
    connect(kelmUpdate, &KelmUpdate::downloadFail, this, &VxUtilityMainWindow::downloadFailed);
    connect(kelmUpdate, &KelmUpdate::downloadSuccess, this, &VxUtilityMainWindow::downloadSucceeded);
    connect(kelmUpdate, &KelmUpdate::firmwareInfoCheckDone, this, &VxUtilityMainWindow::firmwareCheckDone);
    connect(kelmUpdate, &KelmUpdate::uploadComplete, this, &VxUtilityMainWindow::uploadFinished);
    connect(kelmUpdate, &KelmUpdate::modeSwitchError, this, &VxUtilityMainWindow::resetCommunications);
    connect(kelmUpdate->webUpdate, &WebUpdate::networkOperationsDone, this,
            &VxUtilityMainWindow::networkOperationsComplete);
    connect(&kelmGroup, &KelmGroup::kelmDiscovered, this, &VxUtilityMainWindow::kelmDiscoverStatusUpdate);
    connect(&kelmGroup, &KelmGroup::kelmCardStateChanged, this, &VxUtilityMainWindow::kelmCardStatusUpdate);
    connect(&kelmGroup, &KelmGroup::kelmDeviceStateChanged, this,
            &VxUtilityMainWindow::kelmDeviceStatusUpdate);
    connect(&kelmGroup, &KelmGroup::modelTypeUpdateCompleted, this,
            &VxUtilityMainWindow::displayModelTypeUpdateCompletePage);
    connect(&smartCard, &SmartCard::smartCardDiscovered, this,
            &VxUtilityMainWindow::scardDiscoverStatusUpdate);
    connect(&smartCard, &SmartCard::smartCardStateChanged, this, &VxUtilityMainWindow::scardCardStatusUpdate);
    connect(&smartCard, &SmartCard::smartCardDeviceStateChanged, this,
            &VxUtilityMainWindow::scardDeviceStatusUpdate);
    connect(&kelmGroup, &KelmGroup::removableDriveStateChanged, this,
            &VxUtilityMainWindow::removableDriveStatusUpdate);
    connect(&kelmGroup, &KelmGroup::usbDeviceConnectionStateChange, this,
            &VxUtilityMainWindow::usbDeviceConnectionStatusUpdate);
    connect(&kelmGroup, &KelmGroup::removableDriveCandidateStatusChange, this,
            &VxUtilityMainWindow::removableDriveCandidateStatusUpdate);
    connect(ui->readLogMemoryButton, &QPushButton::clicked, this, &VxUtilityMainWindow::diagReadLogMemory);
    connect(ui->readSPILogButton, &QPushButton::clicked, this, &VxUtilityMainWindow::diagReadSPILogMemory);
    connect(ui->readSPILogAllButton, &QPushButton::clicked, this,
            &VxUtilityMainWindow::diagReadSPILogAllMemory);
    connect(ui->clearSPIImageButton, &QPushButton::clicked, this,
            &VxUtilityMainWindow::diagClearSPIProgramMemory);
    connect(ui->clearSPILogMemoryButton, &QPushButton::clicked, this,
            &VxUtilityMainWindow::diagClearSPILogAllMemory);
    connect(ui->writeSPILogAllButton, &QPushButton::clicked, this,
            &VxUtilityMainWindow::diagWriteSPILogAllMemory);
    connect(ui->readFlashMemoryButton, &QPushButton::clicked, this,
            &VxUtilityMainWindow::diagReadFlashMemory);
    connect(ui->readRAMButton, &QPushButton::clicked, this, &VxUtilityMainWindow::diagReadInternalMemory);
    connect(ui->languageTypeComboBox, &QComboBox::currentIndexChanged, this,
            &VxUtilityMainWindow::changeLanguageType);
    connect(ui->saveAppDiagsButton, &QPushButton::clicked, this, &VxUtilityMainWindow::saveAppDiagFile);
    connect(ui->readSPIBinaryAllButton, &QPushButton::clicked, this,
            &VxUtilityMainWindow::diagReadSPIBinaryAllMemory);
    connect(&kelmGroup, &KelmGroup::deviceTypeSettingsChanged, this,
            &VxUtilityMainWindow::updateDeviceTypeSettings);
    connect(ui->dataCSVFilePathNameEditKelm5, &QLineEdit::editingFinished, ui->dataCSVFilePathNameEditKelm5,
            &QLineEdit::selectAll);
    connect(ui->dataCSVFilePathNameEditUSB, &QLineEdit::editingFinished, ui->dataCSVFilePathNameEditUSB,
            &QLineEdit::selectAll);
    connect(ui->languageComboBox, &QComboBox::currentTextChanged, this, &VxUtilityMainWindow::changeLanguage);
}

// Polling is switched back on here only when no firmware check is left pending; otherwise it stays
// off after this call.
void VxUtilityMainWindow::runFirstWebCheck()
{
    // Card readers are not polled while the firmware web services are being asked.
    smartCard.enablePolling(false);
    kelmUpdate->checkForUpdates();
    if (!kelmUpdate->firmwareCheckPending)
        smartCard.enablePolling(true);
}

// Example: a saved 1400x900 window on a 1280x800 screen has its minimum lowered to at most
// 1280x800 and is resized to 1280x800. A window whose right or bottom edge lies past the screen is
// then moved to the origin. With no primary screen, sizes are only logged.
void VxUtilityMainWindow::restoreWindowGeometry()
{
    const QByteArray geometry = settings->value(QStringLiteral("Window Geometry")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect();
    const int screenWidth = screenRect.width();
    const int screenHeight = screenRect.height();
    QLOG_DEBUG() << ",SYSTEM,"
                 << "Desktop width, height" << screenWidth << screenHeight;
    if (screen) {
        if (width() > screenWidth || height() > screenHeight) {
            // The form's minimum size would keep a window larger than a small screen.
            setMinimumSize(std::min(minimumWidth(), screenWidth), std::min(minimumHeight(), screenHeight));
            resize(screenWidth, screenHeight);
        }
        if (x() + width() > screenWidth || y() + height() > screenHeight)
            move(0, 0);
    }
    QLOG_DEBUG() << ",SYSTEM,"
                 << "Dialog width, height" << width() << height();
}

// The thread and worker have no parent; the worker is moved to the thread, and initUpload runs in
// that thread once it starts.
void VxUtilityMainWindow::startUploadThread()
{
    QLOG_DEBUG() << ",SYSTEM,"
                 << "Setting Up Diag File Upload Thread";
    logUploadThread = new QThread();
    logUpload = new LogUpload();
    logUpload->moveToThread(logUploadThread);
    connect(logUploadThread, &QThread::started, logUpload, &LogUpload::initUpload);
    // The uploader may be in the middle of a transfer when the program ends: its thread is asked to
    // stop and waited for, so that no thread runs on while the process tears down.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &VxUtilityMainWindow::stopUploadThread);
    // The worker's thread may not use the keyring, so its secrets are read here first; once the
    // event loop runs, as the keyring answers through it.
    QTimer::singleShot(0, this, [this] {
        // Starting the thread after loadSecrets means the worker finds the secrets already read
        // when initUpload runs.
        DiagnosticsAccounts::loadSecrets();
        logUploadThread->start(QThread::InheritPriority);
    });
}

// It can run twice, once on aboutToQuit and once from the destructor; the second time logUpload is
// already null, so only quit and wait are repeated.
void VxUtilityMainWindow::stopUploadThread()
{
    if (!logUploadThread)
        return;
    if (logUpload) {
        LogUpload* uploader = logUpload;
        logUpload = nullptr;
        // The uploader's timers belong to its thread, so it is deleted there.
        if (logUploadThread->isRunning())
            QMetaObject::invokeMethod(
                uploader, [uploader] { delete uploader; }, Qt::BlockingQueuedConnection);
        else
            delete uploader;
    }
    logUploadThread->quit();
    // The wait is capped at 5000 ms, so a stuck transfer cannot hold the shutdown indefinitely.
    logUploadThread->wait(5000);
}

void VxUtilityMainWindow::showLogbookSetAside(const QString& path)
{
    QLOG_WARN() << ",UI-MESSAGE,"
                << "Local logbook set aside:" << path;
    Prompt::warning(this, tr("Velmarix Zurevid"),
                    tr("The local logbook file could not be read. It was kept as %1 and a new logbook "
                       "was started.")
                        .arg(QDir::toNativeSeparators(path)));
}

// Every denial is logged, but the warning appears only once per node for the life of the window.
void VxUtilityMainWindow::showMonitorAccessDenied(const QString& node, const QString& message)
{
    QLOG_WARN() << ",UI-MESSAGE," << message;
    if (accessDeniedShown.contains(node))
        return;
    accessDeniedShown.insert(node);
    Prompt::warning(this, tr("Velmarix Zurevid"), message);
}

void VxUtilityMainWindow::enableDeviceCallbacks()
{
    kelmGroup.enableCallbacks();
}

void VxUtilityMainWindow::disableDeviceCallbacks()
{
    kelmGroup.disableCallbacks();
}

// The timer is a child of the window and polls every 2000 ms unless Durations gives another
// interval.
void VxUtilityMainWindow::setupRemovableDrivePolling()
{
    removableDriveTimer = new QTimer(this);
    connect(removableDriveTimer, &QTimer::timeout, this, &VxUtilityMainWindow::checkRemovableDriveStatus);
    removableDriveTimer->start(Durations::get(QStringLiteral("MainWindow/drivePoll"), 2000));
}

void VxUtilityMainWindow::checkRemovableDriveStatus()
{
    kelmGroup.updateRemovableDriveList();
}
