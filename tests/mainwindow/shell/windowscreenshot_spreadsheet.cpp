// Screenshot scenes of a desktop that lacks something: the spreadsheet file page after the CSV
// file could not be opened (the application chooser the user then sees, and the status line that
// says where the file was saved), and the message the Information button gives without a browser.

#include "apppaths.h"
#include "desktopstandin.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"
#include "windowscreenshot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace {

// Saves the dialog that is open once the event loop runs again, then closes it as a user who
// cancels would.
void grabNextDialog(ScreenshotSession& s, const QString& name)
{
    QTimer::singleShot(800, [&s, name] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            s.grabWidget(dialog, name);
            dialog->close();
        }
    });
}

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

    w.ui->dataCSVFilePathNameEditQuillet->setText(csv);
    w.ui->autoOpenCheckBox_2->setChecked(true);
    w.ui->stackedWidget->setCurrentWidget(w.ui->transferToSpreadsheetFromQuilletSelectFilePage);
    {
        // The desktop has no application for CSV files, and the user picks none either.
        DesktopStandIn desktop(DesktopStandIn::Refuse, {QStringLiteral("file")});
        grabNextDialog(s, QStringLiteral("spreadsheetApplicationChooser"));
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
        grabNextDialog(s, QStringLiteral("informationWithoutBrowser"));
        w.ui->pushButtonInformation->click();
    }
    w.ui->stackedWidget->setCurrentWidget(w.ui->mainMenuPage);
});

} // namespace
