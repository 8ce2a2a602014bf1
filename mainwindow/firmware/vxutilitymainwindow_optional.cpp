// Optional firmware: a password that the firmware web API accepts unlocks firmware versions it lists
// apart from the latest releases; they are downloaded into the catalogue and offered for the monitor.
//
// The password is a secret: it is kept in the system keyring (or, where no keyring answers, for this
// run only), never in the settings file and never in the log. A value an earlier version left in the
// settings file is moved to the keyring at start and its key removed.

#include "QsLog.h"
#include "firmwareinfojson.h"
#include "kelmupdate.h"
#include "o0keychainstore.h"
#include "prompt.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QMessageBox>
#include <QProgressBar>
#include <QSettings>

namespace {

const QString PasswordKey = QStringLiteral("Firmware Password");

} // namespace

O0KeychainStore* VxUtilityMainWindow::passwordStore()
{
    if (!firmwarePasswordStore)
        firmwarePasswordStore = new O0KeychainStore(QStringLiteral("Velmarix Zurevid firmware"), this);
    return firmwarePasswordStore;
}

void VxUtilityMainWindow::takeFirmwarePasswordFromSettings()
{
    if (!settings->contains(PasswordKey))
        return;
    const QString clear = settings->value(PasswordKey).toString();
    settings->remove(PasswordKey);
    settings->sync();
    if (clear.isEmpty())
        return;
    QLOG_DEBUG() << ",SYSTEM,"
                 << "Firmware password moved from the settings file to the keyring";
    storeFirmwarePassword(clear);
    ui->lineEditOptFirmwarePassword->setText(clear);
}

QString VxUtilityMainWindow::firmwarePassword()
{
    return passwordStore()->value(PasswordKey);
}

void VxUtilityMainWindow::storeFirmwarePassword(const QString& password)
{
    passwordStore()->setValue(PasswordKey, password);
}

void VxUtilityMainWindow::on_lineEditOptFirmwarePassword_editingFinished()
{
    const QString typed = ui->lineEditOptFirmwarePassword->text();
    // Leaving an empty field keeps the password stored earlier.
    if (!typed.isEmpty())
        storeFirmwarePassword(typed);
}

void VxUtilityMainWindow::on_lineEditOptFirmwarePassword_returnPressed()
{
    on_lineEditOptFirmwarePassword_editingFinished();
    on_pushButtonLoadOptFirmware_clicked();
}

void VxUtilityMainWindow::on_pushButtonLoadOptFirmware_clicked()
{
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Load Optional Firmware pressed";
    QString password = ui->lineEditOptFirmwarePassword->text();
    // The password stored in an earlier run is offered again without typing.
    if (password.isEmpty())
        password = firmwarePassword();
    if (password.isEmpty()) {
        Prompt::warning(this, tr("Velmarix Zurevid"), tr("No optional firmware versions available."));
        return;
    }
    kelmUpdate->firmwareInfo->checkFirmwareAccess(password);
}

void VxUtilityMainWindow::firmwareTypesReceived(QNetworkReply*, bool ok, QString)
{
    if (!ok || kelmUpdate->firmwareInfo->firmwareTypes().isEmpty()) {
        Prompt::warning(this, tr("Velmarix Zurevid"), tr("No optional firmware versions available."));
        return;
    }
    kelmUpdate->firmwareInfo->getOptionalFirmwareInfo();
    optionalFirmwareAccess = true;
    if (downloadWaitBox) {
        downloadWaitBox->hide();
        downloadWaitBox->deleteLater();
        downloadWaitBox = nullptr;
        QLOG_DEBUG() << ",UI-MESSAGE,"
                     << "Hiding Please Wait status box for download";
    }
    downloadWaitBox =
        new QMessageBox(QMessageBox::Information, tr("Firmware Download Active"),
                        QStringLiteral("Downloading firmware files from Velmarix server. Please wait..."),
                        QMessageBox::Ok, this);
    downloadWaitBox->setModal(false);
    downloadWaitBox->show();
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Showing Please Wait status box for download";
    statusProgressBar->show();
}
