// The firmware web check: when the web has delivered a firmware list, the local
// catalogue is brought in step with it (archives the web no longer offers go,
// missing ones are downloaded one after the other), and the firmware languages
// the web offers are kept in step with the settings page.
//
// The catalogue is never emptied on a guess: only a list that was received and
// parsed decides what leaves it, and only names of the archive grammar are
// downloaded or deleted. A language list the user declined is not offered again
// in this run.

#include "QsLog.h"
#include "firmwarearchivename.h"
#include "firmwaredownload.h"
#include "firmwareinfojson.h"
#include "kelmupdate.h"
#include "prompt.h"
#include "selectlanguagedialog.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>

namespace {

// Moves every entry equal to `word` (case ignored) to the front, written as
// `word`.
void moveToFront(QStringList& list, const QString& word)
{
    bool found = false;
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list.at(i).compare(word, Qt::CaseInsensitive) == 0) {
            list.removeAt(i);
            found = true;
        }
    }
    if (found)
        list.prepend(word);
}

void storePreferences(const QString& language, bool uploadDiagnostics)
{
    QSettings s(QSettings::UserScope, QStringLiteral("Velmarix"), QStringLiteral("Zurevid"));
    s.setValue(QStringLiteral("Default Language"), language);
    s.setValue(QStringLiteral("Upload diagnostic files"), uploadDiagnostics);
}

} // namespace

void VxUtilityMainWindow::checkForWebUpdate()
{
    QSettings store(QSettings::UserScope, organizationName, applicationName);
    kelmUpdate->updateLocalFirmwareInfoFromArchives();
    webFirmwareFiles.clear();

    const FirmwareInfoUserFilterEnum user =
        diagMode || optionalFirmwareAccess ? FirmwareInfoAllUsers : FirmwareInfoPublicUsers;
    const FirmwareInfoBetaFilterEnum channels =
        checkForBetaUpdates ? FirmwareInfoAllVersions : FirmwareInfoReleaseVersions;

    QStringList languages = kelmUpdate->getLanguagesList(user, channels);
    languages.sort(Qt::CaseSensitive);
    moveToFront(languages, QStringLiteral("English"));
    moveToFront(languages, QStringLiteral("Default"));

    if (!languages.isEmpty() && languages != firmwareLanguages && languages != declinedFirmwareLanguages) {
        {
            // Refilling the combo box must not change the user's language behind the
            // dialog's back.
            const QSignalBlocker blocker(ui->languageComboBox);
            ui->languageComboBox->clear();
            ui->languageComboBox->addItems(languages);
            ui->languageComboBox->setCurrentIndex(
                std::max(0, ui->languageComboBox->findText(firmwareLanguage,
                                                           Qt::MatchExactly | Qt::MatchCaseSensitive)));
        }
        auto* dialog = new selectLanguageDialog();
        dialog->languageComboBox->addItems(languages);
        dialog->languageComboBox->setCurrentIndex(ui->languageComboBox->currentIndex());
        if (Prompt::instance().exec(dialog) == QDialog::Accepted) {
            firmwareLanguages = languages;
            store.setValue(languagesKey, languages);
            const QString chosen = dialog->languageComboBox->currentText();
            if (!chosen.isEmpty() && chosen != firmwareLanguage) {
                firmwareLanguage = chosen;
                firmwareLanguageChanged = true;
                storePreferences(firmwareLanguage, uploadDiagnostics);
            }
            changeLanguage(chosen);
            const QSignalBlocker blocker(ui->languageComboBox);
            ui->languageComboBox->setCurrentIndex(
                std::max(0, ui->languageComboBox->findText(firmwareLanguage,
                                                           Qt::MatchExactly | Qt::MatchCaseSensitive)));
        } else {
            // Asked once per list: a declined list does not bring the dialog back at
            // the next check.
            declinedFirmwareLanguages = languages;
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Firmware language list declined";
        }
        delete dialog;
    }

    firmwareDownloadList.clear();
    QList<QString> devices;
    if (firmwareDownloadSetting == 0) {
        if (kelmUpdate->deviceNames.contains(lastDeviceType))
            devices << kelmUpdate->deviceNames.value(lastDeviceType);
    } else if (firmwareDownloadSetting == 1) {
        for (unsigned int code = 0; code <= 23; ++code) {
            if (kelmUpdate->deviceNames.contains(code))
                devices << kelmUpdate->deviceNames.value(code);
        }
    }

    FirmwareInfoJSON* web = kelmUpdate->firmwareInfo;
    QList<Kelm_FILE_VERSION*> releases =
        web->getFirmwareInfoForDevices(devices, firmwareLanguage, FirmwareInfoReleaseVersions, user);
    QList<Kelm_FILE_VERSION*> betas;
    if (checkForBetaUpdates)
        betas = web->getFirmwareInfoForDevices(devices, firmwareLanguage, FirmwareInfoBetaVersions, user);

    for (const QList<Kelm_FILE_VERSION*>* records : {&releases, &betas}) {
        for (const Kelm_FILE_VERSION* record : *records) {
            // The name decides a path in the catalogue folder: only bare archive
            // names are taken.
            if (!FirmwareArchiveName::isArchiveName(record->name)) {
                QLOG_WARN() << ",UI-DEBUG,"
                            << "Firmware list names no archive of ours, refused:" << record->name;
                continue;
            }
            if (!webFirmwareFiles.contains(record->name))
                webFirmwareFiles.append(record->name);
        }
    }

    bool downloading = false;
    if (!webFirmwareFiles.isEmpty()) {
        const QString folder = kelmUpdate->firmwareFolder;
        if (!optionalFirmwareAccess)
            deleteFirmwareFilesNotInList(folder, &webFirmwareFiles);
        // After a change of language every offered archive is fetched again; an
        // archive stays in the catalogue until its new copy has arrived whole.
        if (!refreshCatalogueOnNextList)
            filterIfLocalArchiveExists(folder, &webFirmwareFiles);
        refreshCatalogueOnNextList = false;

        if (!webFirmwareFiles.isEmpty()) {
            delete firmwareDownloadDialog;
            firmwareDownloadDialog =
                new FirmwareDownload(nullptr, nullptr, true, Qt::WindowTitleHint | Qt::WindowSystemMenuHint,
                                     &releases, &betas, userFirmwareCheck);
            if (userFirmwareCheck)
                firmwareDownloadDialog->firmwareUpdateDialogText->setText(
                    tr("These are ALL the firmware versions available.  If you would "
                       "like to download firmware "
                       "to your computer to see if your Kelm needs updating, click the "
                       "Download Now button.  "
                       "This will only download the firmware, you will be prompted "
                       "later to install it on your "
                       "Kelm."));
            downloading = startFirmwareDownloads();
        }
    }

    if (!downloading && webFirmwareFiles.isEmpty() && userFirmwareCheck) {
        Prompt::information(this, tr("Velmarix Zurevid"),
                            tr("<html><body>There are no updates available for the "
                               "selected device and language "
                               "type.</body></html>"));
        statusBar()->clearMessage();
    }

    if (!kelmUpdate->uploadPending)
        uploadFinished(true, QString());
    if (firmwareLanguageChanged) {
        checkKelmFirmwareUpdateInBackground();
        firmwareLanguageChanged = false;
    }
    if (!kelmUpdate->downloadPending) {
        if (downloadWaitBox) {
            downloadWaitBox->hide();
            downloadWaitBox->deleteLater();
            downloadWaitBox = nullptr;
            QLOG_DEBUG() << ",UI-MESSAGE,"
                         << "Hiding Please Wait status box for download";
        }
        statusProgressBar->hide();
        if (optionalFirmwareAccess) {
            optionalFirmwareAccess = false;
            forceUpdate = true;
            reloadFirmwareRequested = true;
            on_pushButtonUpdateFirmware_clicked();
        }
    }
}

bool VxUtilityMainWindow::startFirmwareDownloads()
{
    if (!userFirmwareCheck) {
        smartCard.enablePolling(false);
        firmwareDownloadList = webFirmwareFiles;
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Start download: " << firmwareDownloadList.first();
        statusProgressBar->setRange(0, int(firmwareDownloadList.size()));
        if (diagMode || downloadWaitBox)
            statusProgressBar->show();
        kelmUpdate->startDownload(firmwareDownloadList.first());
        return true;
    }
    if (Prompt::instance().exec(firmwareDownloadDialog) != QDialog::Accepted)
        return false;
    smartCard.enablePolling(false);
    if (firmwareDownloadDialog->downloadAll) {
        firmwareDownloadList = webFirmwareFiles;
        statusProgressBar->setRange(0, int(firmwareDownloadList.size()));
        if (diagMode || downloadWaitBox)
            statusProgressBar->show();
    } else {
        const QString chosen = firmwareDownloadDialog->selectedFile;
        if (!FirmwareArchiveName::isArchiveName(chosen)) {
            smartCard.enablePolling(true);
            return false;
        }
        firmwareDownloadList = QStringList{chosen};
    }
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "Start download: " << firmwareDownloadList.first();
    kelmUpdate->startDownload(firmwareDownloadList.first());
    return true;
}

void VxUtilityMainWindow::checkKelmFirmwareUpdateInBackground()
{
    static bool busy = false;
    if (busy || kelmUpdate->firmwareCheckPending || kelmUpdate->downloadPending)
        return;
    smartCard.enablePolling(false);
    busy = true;
    storePreferences(firmwareLanguage, uploadDiagnostics);
    // The catalogue is not emptied here: the list that answers this check decides
    // what goes, and every archive it offers is fetched again (a failed check
    // leaves the catalogue as it was).
    refreshCatalogueOnNextList = true;
    kelmUpdate->firmwareCheckDue = true;
    kelmUpdate->checkForUpdates();
    if (!kelmUpdate->firmwareCheckPending) {
        refreshCatalogueOnNextList = false;
        smartCard.enablePolling(true);
    }
    busy = false;
}

void VxUtilityMainWindow::checkKelmFirmwareUpdateNow()
{
    static bool busy = false;
    if (busy || kelmUpdate->firmwareCheckPending || kelmUpdate->downloadPending)
        return;
    smartCard.enablePolling(false);
    busy = true;
    storePreferences(firmwareLanguage, uploadDiagnostics);
    userFirmwareCheck = true;
    kelmUpdate->firmwareCheckDue = true;
    kelmUpdate->checkForUpdates();
    if (!kelmUpdate->firmwareCheckPending)
        smartCard.enablePolling(true);
    busy = false;
}
