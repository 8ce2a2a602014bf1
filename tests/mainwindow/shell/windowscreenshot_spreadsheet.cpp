// Screenshot scenes of a desktop that lacks something: the spreadsheet file page after the CSV
// file could not be opened (the application chooser the user then sees, and the status line that
// says where the file was saved), and the message the Information button gives without a browser.

#include "apppaths.h"
#include "desktopstandin.h"
#include "scriptedprompt.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"
#include "windowscreenshot.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

namespace {

// Shows each file dialog and message box as the program would, saves it, and answers as a user
// who cancels.
class GrabbingPrompt : public ScriptedPrompt
{
public:
    explicit GrabbingPrompt(ScreenshotSession& session) : s(session) {}
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override
    {
        QFileDialog dialog(parent, caption, dir, filter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.show();
        s.grabWidget(&dialog, QStringLiteral("spreadsheetApplicationChooser"));
        return ScriptedPrompt::openFileName(parent, caption, dir, filter);
    }
    MessageAnswer message(QWidget* parent, const MessageRequest& request) override
    {
        QMessageBox box(request.icon, request.title, request.text, request.buttons, parent);
        box.setTextFormat(request.textFormat);
        box.show();
        s.grabWidget(&box, QStringLiteral("informationWithoutBrowser"));
        return ScriptedPrompt::message(parent, request);
    }

private:
    ScreenshotSession& s;
};

const ScreenshotScene notOpenedScene(QStringLiteral("spreadsheet not opened"), 42, [](ScreenshotSession& s) {
    VxUtilityMainWindow& w = s.window;
    // Where the file goes by default: the Documents folder (of the tool's own home).
    const QString documents = AppPaths::documentsFolder();
    QDir().mkpath(documents);
    const QString csv = documents + QStringLiteral("/Quillet.csv");
    QFile file(csv);
    if (file.open(QIODevice::WriteOnly))
        file.write("Name,Date,Distance\n");
    file.close();

    GrabbingPrompt prompt(s);
    w.ui->dataCSVFilePathNameEditQuillet->setText(csv);
    w.ui->autoOpenCheckBox_2->setChecked(true);
    w.ui->stackedWidget->setCurrentWidget(w.ui->transferToSpreadsheetFromQuilletSelectFilePage);
    {
        // The desktop has no application for CSV files, and the user picks none either.
        DesktopStandIn desktop(DesktopStandIn::Refuse, {QStringLiteral("file")});
        w.openCsvInSpreadsheet(csv);
    }
    s.grabPage(w.ui->transferToSpreadsheetFromQuilletSelectFilePage,
               QStringLiteral("transferToSpreadsheetFromQuilletSelectFilePage-notOpened"));
    // The transfer ends on the main menu, where the status line still shows it.
    s.grabPage(w.ui->mainMenuPage, QStringLiteral("mainMenuPage-spreadsheetNotOpened"));
    w.statusBar()->clearMessage();
    QFile::remove(csv);

    {
        DesktopStandIn noBrowser(DesktopStandIn::Refuse, {QStringLiteral("https"), QStringLiteral("http")});
        w.ui->pushButtonInformation->click();
    }
    w.ui->stackedWidget->setCurrentWidget(w.ui->mainMenuPage);
});

} // namespace
