// Screenshot scenes of the results pages: the source page, the upload-or-spreadsheet choice for a
// card, the spreadsheet file page, the manage-results menu and the delete page with a card's users.

#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"
#include "windowscreenshot.h"

#include <QDate>

namespace {

const ScreenshotScene resultPagesScene(QStringLiteral("results pages"), 41, [](ScreenshotSession& s) {
    VxUtilityMainWindow& w = s.window;
    s.grabPage(w.ui->uploadTransferPage, QStringLiteral("uploadTransferPage"));
    s.grabPage(w.ui->selectUploadOrTransferFromQuilletPage,
               QStringLiteral("selectUploadOrTransferFromQuilletPage"));
    w.ui->dataCSVFilePathNameEditQuillet->setText(QStringLiteral("/home/anna/Documents/Quillet.csv"));
    w.ui->autoOpenCheckBox_2->setChecked(true);
    s.grabPage(w.ui->transferToSpreadsheetFromQuilletSelectFilePage,
               QStringLiteral("transferToSpreadsheetFromQuilletSelectFilePage"));
    s.grabPage(w.ui->manageResultsPage, QStringLiteral("manageResultsPage"));
    w.ui->deleteWorkoutsUserComboBox->clear();
    w.ui->deleteWorkoutsUserComboBox->addItems(
        {QStringLiteral("Anna"), QStringLiteral("Bert"), QStringLiteral("Cleo Rower 20 chars!")});
    w.ui->deleteAllWorkoutsBeforeDateRadioButton->click();
    w.ui->deleteDateEditBox->setDate(QDate(2026, 12, 1));
    s.grabPage(w.ui->deleteWorkoutsSelectRangePage, QStringLiteral("deleteWorkoutsSelectRangePage"));
    w.ui->deleteWorkoutsUserComboBox->clear();
    w.ui->stackedWidget->setCurrentWidget(w.ui->mainMenuPage);
});

} // namespace
