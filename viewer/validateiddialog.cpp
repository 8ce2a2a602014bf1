/*
 * Asks for an online logbook account's user name and password and shows the ranking identifier the
 * client returns. onGetID, run by the button or by Return in the password field after length
 * checks, passes both to the client; the client's receivedRankingID and receivedError signals come
 * back to rankingIDReceived and logBookServerError, which rewrite the status line. The last
 * identifier received stays in rankingID, 0 if none came, for the caller to read after the dialog
 * closes. Without a client no signal is connected, and a request only shows a warning.
 */
#include "validateiddialog.h"

#include "linkopener.h"
#include "logbookconfig.h"
#include "onlinelogbookoauth2json.h"
#include "prompt.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QUrl>

namespace {
// The two minimum lengths are checked only when Return is pressed in the password field, while
// kMaxField is also set as both edits' maximum length, so the upper bound named in the messages is
// enforced by the edits themselves.
constexpr int kMinPassword = 6;
constexpr int kMinUserName = 3;
constexpr int kMaxField = 255;
} // namespace

ValidateIDDialog::ValidateIDDialog(QWidget* parent, OnlineLogbookOAuth2JSON* client_)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint), client(client_)
{
    setupUi(this);
    // The host name is escaped because it goes into the label's rich text.
    label_3->setText(label_3->text().arg(LogbookConfig::webHost().toHtmlEscaped()));
    userNameEdit->setMaxLength(kMaxField);
    passwordEdit->setMaxLength(kMaxField);
    // The status line may carry the support link: it opens through the scheme check only.
    connect(statusLabel, &QLabel::linkActivated, this, [](const QString& link) { LinkOpener::open(link); });
    // With no client, no server signal can reach this dialog, and onGetID warns instead of
    // sending.
    if (client) {
        connect(client, &OnlineLogbookOAuth2JSON::receivedError, this, &ValidateIDDialog::logBookServerError);
        connect(client, &OnlineLogbookOAuth2JSON::receivedRankingID, this,
                &ValidateIDDialog::rankingIDReceived);
    }
    connect(validateButton, &QPushButton::clicked, this, &ValidateIDDialog::onGetID);
}

void ValidateIDDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Return in a password field whose text begins with '*' is treated like any other key and
    // ignored.
    if (enter && focusWidget() == passwordEdit && !passwordEdit->text().startsWith(QLatin1Char('*'))) {
        event->accept();
        // The password is checked before the user name, so only the first failing field gets a
        // warning and the focus.
        if (passwordEdit->text().size() < kMinPassword) {
            Prompt::warning(this, tr("Login"),
                            tr("<html><body>The Password must be between %1 and %2 characters in "
                               "length.</body></html>")
                                .arg(kMinPassword)
                                .arg(kMaxField));
            passwordEdit->setFocus();
        } else if (userNameEdit->text().size() < kMinUserName) {
            Prompt::warning(this, tr("Login"),
                            tr("<html><body>The Username must be between %1 and %2 characters in "
                               "length.</body></html>")
                                .arg(kMinUserName)
                                .arg(kMaxField));
            userNameEdit->setFocus();
        } else {
            passwordEdit->clearFocus();
            onGetID();
        }
        return;
    }
    // Escape does not close the dialog and Return elsewhere does nothing: it closes through
    // "Close" or the window's close button only.
    event->ignore();
}

void ValidateIDDialog::onGetID()
{
    if (!client) {
        Prompt::warning(this, tr("Online Server"),
                        tr("<html><body>No Connection to Online Server</body></html>"));
    } else if (userNameEdit->text().isEmpty()) {
        Prompt::warning(this, tr("Login"), tr("<html><body>Please enter a Username</body></html>"));
        userNameEdit->setFocus();
    } else {
        statusLabel->setText(QStringLiteral("<font color=green>") +
                             tr("Requesting Ranking ID from Server...") + QStringLiteral("</font>"));
        // Both go exactly as typed: the form encoding of the request carries any character,
        // apostrophes included.
        client->connectToHostUsingCredentials(userNameEdit->text(), passwordEdit->text());
    }
    // repaint draws the new status text at once rather than waiting for a later pass of the event
    // loop.
    repaint();
}

void ValidateIDDialog::rankingIDReceived(QString& login, ulong id)
{
    statusLabel->setText(QStringLiteral("<font color=green>") + tr("Received ranking ID ") +
                         QString::number(id) + tr(" for user ") + login.toHtmlEscaped() +
                         QStringLiteral("</font>"));
    // Each received identifier overwrites the previous one; the caller reads this field after exec
    // returns.
    rankingID = id;
    repaint();
}

void ValidateIDDialog::logBookServerError(QNetworkReply::NetworkError errorNum, QString error)
{
    // The error text comes from the service: it is shown as text and goes into the mail link
    // percent-encoded, so it can neither add markup nor leave the link's attribute.
    const QString href = QStringLiteral("mailto:") + LogbookConfig::supportEmail() +
                         QStringLiteral("?subject=LogBook%20Server%20Ranking%20ID%20Error") +
                         QStringLiteral("&body=Error%20Message:") +
                         QString::fromLatin1(QUrl::toPercentEncoding(error));
    // The href is HTML-escaped again because it sits inside a double-quoted attribute.
    const QString link =
        QStringLiteral("<A HREF=\"") + href.toHtmlEscaped() + QStringLiteral("\">Velmarix</A>");
    statusLabel->setText(QStringLiteral("<font color=red>") + error.toHtmlEscaped() +
                         QCoreApplication::translate("OnlineLogbookOAuth2JSON", "<br>Please contact ") +
                         link + QCoreApplication::translate("OnlineLogbookOAuth2JSON", " for support.") +
                         QStringLiteral("<br>(Err %1)").arg(int(errorNum)) + QStringLiteral("</font>"));
    // Focus goes back to the password field so the user can retype it and press Return again.
    passwordEdit->setFocus();
    repaint();
}

void ValidateIDDialog::on_okButton_clicked()
{
    accept();
}

void ValidateIDDialog::on_ValidateID_finished(int) {}
