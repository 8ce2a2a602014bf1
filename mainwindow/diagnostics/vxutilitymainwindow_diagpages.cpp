// The diagnostics pages: the advanced page's navigation (behind "-diag"), the Diagnose Problems form
// that starts a diagnostics run, and the feedback page that mails the support desk.

#include "QsLog.h"
#include "apppaths.h"
#include "clock.h"
#include "diagnosticsaccounts.h"
#include "emailinfo.h"
#include "kelmupdate.h"
#include "logupload.h"
#include "mailer.h"
#include "prompt.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QNetworkReply>
#include <QValidator>

namespace {

// Whether the whole text of a contact field is an address its validator accepts.
bool acceptable(const QLineEdit* field)
{
    QString text = field->text();
    int position = 0;
    return field->validator() && field->validator()->validate(text, position) == QValidator::Acceptable;
}

void colour(QLineEdit* field)
{
    field->setStyleSheet(acceptable(field) ? QStringLiteral("QLineEdit {color:black;}")
                                           : QStringLiteral("QLineEdit {color:red;}"));
}

} // namespace

void VxUtilityMainWindow::on_pushButtonAdvancedDiags_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->advancedDiagsPage);
}

void VxUtilityMainWindow::on_pushButtonAdvancedDiagsOk_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}

void VxUtilityMainWindow::on_pushButtonDiagnoseProblems_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->diagnoseProblemsPage);
}

void VxUtilityMainWindow::on_pushButtonDiagnoseProblemsBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->maintainMonitorMenuPage);
}

void VxUtilityMainWindow::on_diagnoseProblemsEmailLineEdit_textChanged()
{
    colour(ui->diagnoseProblemsEmailLineEdit);
}

void VxUtilityMainWindow::on_pushButtonDiagnoseProblemsSend_clicked()
{
    if (!acceptable(ui->diagnoseProblemsEmailLineEdit)) {
        Prompt::warning(this, AppPaths::programTitle(), tr("Please enter a valid email address."));
        return;
    }
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "**User initiated diagnostics.";
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << tr("Customer contact: %1\n").arg(ui->diagnoseProblemsEmailLineEdit->text());
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << tr("Problem Description:\n%1").arg(ui->diagnoseProblemsCommentsText->toPlainText());
    if (!monitorPresent)
        return;
    // One run at a time on one monitor.
    if (diagnosticsInProcess || operationInProgress) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "A diagnostics run or another monitor operation is under way: Send is not started";
        return;
    }
    diagnosticsInProcess = true;
    diagReadSPILogAllMemory();
}

void VxUtilityMainWindow::on_pushButtonFeedback_clicked()
{
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Feedback pressed";
    ui->stackedWidget->setCurrentWidget(ui->feedbackPage);
}

void VxUtilityMainWindow::on_pushButtonFeedbackBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}

void VxUtilityMainWindow::on_feedbackEmailLineEdit_textChanged()
{
    colour(ui->feedbackEmailLineEdit);
}

void VxUtilityMainWindow::on_pushButtonFeedbackSend_clicked()
{
    if (!acceptable(ui->feedbackEmailLineEdit)) {
        Prompt::warning(this, AppPaths::programTitle(), tr("Please enter a valid email address."));
        return;
    }
    const QString contact = ui->feedbackEmailLineEdit->text();
    const QString comments = ui->feedbackText->toPlainText();
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "**User initiated upload of diagnostic data.";
    QLOG_DEBUG() << ",UI-DEBUG," << tr("Customer contact: %1\n").arg(contact);
    QLOG_DEBUG() << ",UI-DEBUG," << tr("Feedback:\n%1").arg(comments);

    const QDate today = Clock::now().date();
    const QString diagFile = saveAppDiagFile();
    EmailInfo info;
    info.to = DiagnosticsAccounts::mailToAddress();
    info.from = DiagnosticsAccounts::mailFromAddress();
    info.program = QStringLiteral("Velmarix Zurevid %1").arg(QCoreApplication::applicationVersion());
    info.subject = QStringLiteral("Velmarix Zurevid Feedback");
    info.body = tr("Customer contact: %1\n").arg(contact);
    // The link names the object the worker will store the file under today; with uploads off the
    // file waits in the upload folder and the desk is not told of it.
    if (uploadDiagnostics && !diagFile.isEmpty()) {
        const QString link = DiagnosticsAccounts::storageConsoleLink(LogUpload::objectKey(diagFile, today));
        info.body += tr("We've uploaded diagnostic file %1\n\n").arg(link);
    }
    info.body += comments;
    info.replyTo = contact;
    // The client lives until its reply has been handled, also when the thanks box closes sooner.
    auto* mailer = new Mailer(this, kelmUpdate ? kelmUpdate->networkAccessManager : nullptr);
    connect(mailer, &Mailer::sendMailDone, mailer, &QObject::deleteLater);
    mailer->sendEmail(&info);

    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
    Prompt::information(
        this, AppPaths::programTitle(),
        tr("Thanks for your feedback! If needed, we may contact you for additional information "
           "or to provide troubleshooting tips."));
}
