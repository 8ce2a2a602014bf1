/*
 * Asks whether the card's data may be sent to the support desk. When its link is clicked, it shows
 * a plain-text summary of what would be sent, built from the trimmed e-mail and comment fields.
 */
#include "uploadrequestdialog.h"

#include "apppaths.h"
#include "prompt.h"

UploadRequestDialog::UploadRequestDialog(QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setupUi(this);
    // The link only opens the summary; the link text itself is ignored.
    connect(pleaseSendLabel, &QLabel::linkActivated, this, &UploadRequestDialog::pleaseSendLabelClicked);
}

UploadRequestDialog::~UploadRequestDialog() = default;

QString UploadRequestDialog::emailAddress() const
{
    return emailLineEdit->text().trimmed();
}

QString UploadRequestDialog::comments() const
{
    return commentsTextEdit->toPlainText().trimmed();
}

void UploadRequestDialog::pleaseSendLabelClicked(const QString&)
{
    const QString email = emailAddress();
    const QString notes = comments();
    MessageRequest request;
    request.icon = QMessageBox::Information;
    request.title = AppPaths::programTitle();
    // Both values go in one arg call, so a %2 typed into the e-mail field is not filled in a
    // second time; empty fields read as "none given" and "none".
    request.text = tr("If you agree, these would be sent to the Velmarix support desk:\n\n"
                      "- a copy of your Quillet's data (its workouts and user names)\n"
                      "- your e-mail address: %1\n"
                      "- your comments: %2")
                       .arg(email.isEmpty() ? tr("none given") : email, notes.isEmpty() ? tr("none") : notes);
    // What the user typed is shown as typed, never read as markup.
    request.textFormat = Qt::PlainText;
    // The summary only informs the user and leaves the dialog's own result unchanged.
    Prompt::instance().message(this, request);
}
