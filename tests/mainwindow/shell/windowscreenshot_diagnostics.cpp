// The diagnostics pages: Diagnose Problems with a contact and a description filled in (one address
// complete, so that the field shows black), the feedback page with an address still being typed
// (red), and the advanced diagnostics page that "-diag" reaches.

#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"
#include "windowscreenshot.h"

#include <QLineEdit>
#include <QPlainTextEdit>

static const ScreenshotScene diagnostics(QStringLiteral("diagnostics"), 60, [](ScreenshotSession& s) {
    Ui::VxUtilityMainWindow* ui = s.window.ui;
    ui->diagnoseProblemsEmailLineEdit->setText(QStringLiteral("a+b@example.com"));
    ui->diagnoseProblemsCommentsText->setPlainText(
        QStringLiteral("The monitor shows an error screen after about twenty minutes of rowing.\n"
                       "It happens on every long piece since the last firmware update."));
    s.grabPage(ui->diagnoseProblemsPage, QStringLiteral("diagnoseProblemsPage"));

    ui->feedbackEmailLineEdit->setText(QStringLiteral("rower@example"));
    ui->feedbackText->setPlainText(
        QStringLiteral("The results view is great. Could it show split times in tenths?"));
    s.grabPage(ui->feedbackPage, QStringLiteral("feedbackPage"));

    s.grabPage(ui->advancedDiagsPage, QStringLiteral("advancedDiagsPage"));
});
