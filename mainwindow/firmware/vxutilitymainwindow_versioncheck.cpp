// The program's own version check: the firmware web API publishes the versions of this program,
// and a newer one than ours is announced with a link to its installer.
//
// The published texts go into a rich-text box, so they are escaped first; and only an https link on
// one of the configured firmware hosts is offered, so that a reply cannot send the user elsewhere.

#include "QsLog.h"
#include "firmwareaccounts.h"
#include "firmwareinfojson.h"
#include "kelmupdate.h"
#include "prompt.h"
#include "vxutilitymainwindow.h"

#include <QDate>
#include <QSettings>
#include <QUrl>
#include <QVersionNumber>

namespace {

// The program's own version, as the window title shows it: 7.14 with two decimals, then 0.
QVersionNumber ownVersion()
{
    return QVersionNumber::fromString(QStringLiteral("%1.%2").arg(7.14, 0, 'f', 2).arg(0));
}

// An installer link is offered only over https and only from the firmware web API's or the
// firmware download site's host.
bool trustedInstallerLink(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty())
        return false;
    const QUrl hosts[] = {QUrl(FirmwareAccounts::apiBaseUrl()), QUrl(FirmwareAccounts::downloadBaseUrl())};
    for (const QUrl& configured : hosts) {
        if (configured.scheme() == QLatin1String("https") &&
            url.host().compare(configured.host(), Qt::CaseInsensitive) == 0 &&
            url.port(443) == configured.port(443))
            return true;
    }
    return false;
}

} // namespace

void VxUtilityMainWindow::checkQXUUpdateNow()
{
    static bool busy = false;
    if (busy || kelmUpdate->utilityCheckPending)
        return;
    busy = true;
    savePreferencesPageOK();
    qxuCheckRequested = true;
    kelmUpdate->utilityReply = kelmUpdate->firmwareInfo->getUtilityInfo();
    if (kelmUpdate->utilityReply)
        kelmUpdate->utilityCheckPending = true;
    busy = false;
}

void VxUtilityMainWindow::versionCheckReadDone(bool ok)
{
    kelmUpdate->utilityCheckPending = false;
    if (!ok) {
        qxuCheckRequested = false;
        return;
    }
    settings->setValue(QStringLiteral("Last QXU App Web Check Date"), QDate::currentDate());

    const QVersionNumber own = ownVersion().normalized();
    const UTILITY_VERSION* newer = nullptr;
    QVersionNumber newerVersion;
    for (const UTILITY_VERSION* record : kelmUpdate->firmwareInfo->utilityVersions()) {
        const QVersionNumber published = QVersionNumber::fromString(record->version).normalized();
        if (!published.isNull() && QVersionNumber::compare(published, own) > 0) {
            newer = record;
            newerVersion = published;
            break;
        }
    }

    if (newer) {
        newVersionDescription = newer->description;
        settings->setValue(latestUtilityVersionKey, QVersionNumber::fromString(newer->version).toString());
        QString text = tr("<html><body>There is a new version of the Velmarix Zurevid available.") +
                       QStringLiteral("<br><br>") + newVersionDescription.toHtmlEscaped();
        // The link for this system where the server gives one, the one the page has always named
        // otherwise; either only when it is trusted.
        const QString link = !newer->linuxInstaller.isEmpty() ? newer->linuxInstaller : newer->osx;
        if (trustedInstallerLink(link)) {
            text += QStringLiteral("<br>Download the installer here ->") + QStringLiteral("<A HREF=\"") +
                    QUrl(link).toString(QUrl::FullyEncoded).toHtmlEscaped() +
                    QStringLiteral("\">VxUtility Installer</A>");
        } else if (!link.isEmpty()) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Installer link not offered: not https on the firmware host";
        }
        text += QStringLiteral("<br>") + newer->extra.toHtmlEscaped() + QStringLiteral("<br></body></html>");
        MessageRequest request;
        request.icon = QMessageBox::Information;
        request.title = tr("Velmarix Zurevid");
        request.text = text;
        request.buttons = QMessageBox::Ok;
        request.textFormat = Qt::RichText;
        Prompt::instance().message(this, request);
    } else if (qxuCheckRequested) {
        Prompt::information(this, tr("Velmarix Zurevid"),
                            tr("<html><body>The Velmarix Zurevid is up to date</body></html>"));
    }
    qxuCheckRequested = false;
}
