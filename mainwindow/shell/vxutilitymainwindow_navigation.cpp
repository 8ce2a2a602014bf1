// Moving between the menu pages: the tiles that act as their buttons under the mouse, the fixed Tab
// order of the menu pages, the header logo, the maintenance and settings pages, and the help page.
//
// The window filters the events of the tiles, of the header, of the bottom bar's buttons and of the
// buttons named in the Tab order. Qt delivers a Tab press to the widget that has the focus and
// consumes it there, so every widget a Tab or Backtab rule starts from is watched too, the header's
// logo button and the first buttons of the pages included; a Tab on any other widget moves the focus
// as Qt does.

#include "vxutilitymainwindow.h"

#include "QsLog.h"
#include "apppaths.h"
#include "kelmupdate.h"
#include "prompt.h"
#include "vxutilitymainwindowform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QUrl>
#include <QUrlQuery>

#include <vector>

namespace {

// Decides what a tile does to manageMode. On a release inside its frame, SetTrue sets manageMode,
// while SetFalse and SetFalseOnReleaseAndEnter clear it. When the mouse enters the frame, only
// SetFalseOnReleaseAndEnter clears it. Keep never touches it.
enum class ManageMode
{
    Keep,
    SetFalseOnReleaseAndEnter,
    SetTrue,
    SetFalse
};

// A frame that acts as a larger target for a button. Mouse events on the frame press, release and
// click the button, but only while page is the stacked widget's current page.
struct Tile
{
    QWidget* page;
    QWidget* frame;
    QAbstractButton* button;
    // Written to the debug log as a UI-MESSAGE just before the click, when not null.
    const char* log;
    ManageMode manage;
};

// A watched button with its own press and release rule.
struct PressButton
{
    QWidget* page;
    QAbstractButton* button;
    // Null means nothing is logged for this button.
    const char* log;
    void (VxUtilityMainWindow::*slot)(); // called on every release; null: clicked on a release inside
};

struct TabRule
{
    QWidget* page;
    QWidget* from;
    QWidget* to;
};

// Rebuilt from the form's pointers on every call, including once per filtered event. Each frame
// appears in only one entry, so the first match in eventFilter is the only one.
std::vector<Tile> tiles(Ui::VxUtilityMainWindow* ui)
{
    using M = ManageMode;
    // Only three tiles change manageMode. Manage Results sets it on a click. Perform Maintenance
    // clears it on a click. Upload Results clears it both on a click and when the mouse merely
    // enters its frame.
    return {
        {ui->mainMenuPage, ui->frameUpdateFirmware, ui->pushButtonUpdateFirmware,
         "Update Firmware Button Pressed", M::Keep},
        {ui->mainMenuPage, ui->frameUploadResults, ui->pushButtonUploadResults,
         "Upload Results Button Pressed", M::SetFalseOnReleaseAndEnter},
        {ui->mainMenuPage, ui->frameMaintenance, ui->pushButtonMaintenance, "Maintenance Button Pressed",
         M::Keep},
        {ui->updateFirmwarePage, ui->frameUpdateKelm3, ui->pushButtonUpdateKelm3,
         "Update Kelm3 Button Pressed", M::Keep},
        {ui->updateFirmwarePage, ui->frameUpdateKelm4, ui->pushButtonUpdateKelm4,
         "Update Kelm4 Button Pressed", M::Keep},
        {ui->updateFirmwarePage, ui->frameUpdateKelm5, ui->pushButtonUpdateKelm5,
         "Update Kelm5 Button Pressed", M::Keep},
        {ui->uploadTransferPage, ui->frameUploadUSB, ui->pushButtonUploadUSB,
         "Upload From USB Button Pressed", M::Keep},
        {ui->uploadTransferPage, ui->frameUploadKelm5Memory, ui->pushButtonUploadKelm5Memory,
         "Upload From Kelm5 Memory Button Pressed", M::Keep},
        {ui->uploadTransferPage, ui->frameUploadQuillet, ui->pushButtonUploadQuillet,
         "Upload From Quillet Button Pressed", M::Keep},
        {ui->selectUploadOrTransferFromQuilletPage, ui->frameUploadToLogbook,
         ui->pushButtonUploadQuilletToLogbookFromQuillet, "Upload From Quillet To Logbook Button Pressed",
         M::Keep},
        {ui->selectUploadOrTransferFromQuilletPage, ui->frameTransferToSpreadsheet,
         ui->pushButtonTransferToSpreadsheetFromQuillet,
         "Transfer to Spreadsheet from Quillet Button Pressed", M::Keep},
        {ui->selectUploadOrTransferFromKelm5Page, ui->frameUploadToLogbookFromKelm5,
         ui->pushButtonUploadQuilletToLogbookFromKelm5, "Upload From Kelm5 Button Pressed", M::Keep},
        {ui->selectUploadOrTransferFromKelm5Page, ui->frameTransferToSpreadsheetFromKelm5,
         ui->pushButtonTransferToSpreadsheetFromKelm5, "Transfer to Spreadsheet from Kelm5 Button Pressed",
         M::Keep},
        {ui->selectUploadOrTransferFromUSBPage, ui->frameUploadToLogbookFromUSB,
         ui->pushButtonUploadQuilletToLogbookFromUSB, "Upload From USB Button Pressed", M::Keep},
        {ui->selectUploadOrTransferFromUSBPage, ui->frameTransferToSpreadsheetFromUSB,
         ui->pushButtonTransferToSpreadsheetFromUSB, "Transfer from USB Button Pressed", M::Keep},
        {ui->maintenanceSettingsPage, ui->frameManageResults, ui->pushButtonManageResults,
         "Manage Results Button Pressed", M::SetTrue},
        {ui->maintenanceSettingsPage, ui->framePerformMaintenance, ui->pushButtonPerformMaintenance,
         "Perform Maintenance Button Pressed", M::SetFalse},
        {ui->maintenanceSettingsPage, ui->frameSettings, ui->pushButtonSettings, "Settings Button Pressed",
         M::Keep},
        {ui->maintainMonitorSelectPage, ui->frameMaintainMonitorSelectKelm3,
         ui->pushButtonMaintainMonitorSelectKelm3, "Maintain Monitor Select Kelm3 Button Pressed", M::Keep},
        {ui->maintainMonitorSelectPage, ui->frameMaintainMonitorSelectKelm4,
         ui->pushButtonMaintainMonitorSelectKelm4, "Maintain Monitor Select Kelm4 Button Pressed", M::Keep},
        {ui->maintainMonitorSelectPage, ui->frameMaintainMonitorSelectKelm5,
         ui->pushButtonMaintainMonitorSelectKelm5, "Maintain Monitor Select Kelm5 Button Pressed", M::Keep},
        {ui->maintainMonitorMenuPage, ui->frameMaintainMonitorMenuConvertMonitor,
         ui->pushButtonConvertMonitor, "Convert Monitor Button Pressed", M::Keep},
        {ui->maintainMonitorMenuPage, ui->frameMaintainMonitorMenuFactoryReset, ui->pushButtonFactoryReset,
         "Factory Reset Button Pressed", M::Keep},
        {ui->maintainMonitorMenuPage, ui->frameMaintainMonitorMenuReloadFirmware,
         ui->pushButtonReloadFirmware, "Reload Firmware Button Pressed", M::Keep},
        {ui->maintainMonitorMenuPage, ui->frameMaintainMonitorMenuDiagnoseProblems,
         ui->pushButtonDiagnoseProblems, "Diagnose Problems Button Pressed", M::Keep},
        {ui->manageResultsPage, ui->frameManageResultsRepairData, ui->pushButtonRepairData,
         "Repair Data Button Pressed", M::Keep},
        {ui->manageResultsPage, ui->frameManageResultsMakeBackup, ui->pushButtonMakeBackup,
         "Make Backup Button Pressed", M::Keep},
        {ui->manageResultsPage, ui->frameManageResultsRestoreData, ui->pushButtonRestoreData,
         "Restore Data Button Pressed", M::Keep},
        {ui->manageResultsPage, ui->frameManageResultsDeleteResults, ui->pushButtonDeleteResults,
         "Delete Results Button Pressed", M::Keep},
    };
}

// Buttons whose press and release the filter drives itself. An entry with a slot calls it on every
// release, even one outside the button. An entry without a slot clicks the button only when
// released inside it.
std::vector<PressButton> pressButtons(Ui::VxUtilityMainWindow* ui)
{
    using W = VxUtilityMainWindow;
    // The three Back entries log nothing and call their slots directly. The Convert Monitor Back
    // entry has neither log nor slot, so a release inside just clicks it.
    return {
        {ui->updateFirmwareConnectKelm5orUSBDevicePage,
         ui->pushButtonUpdateFirmwareConnectKelm5orUSBDeviceBack, nullptr,
         &W::on_pushButtonUpdateFirmwareConnectKelm5orUSBDeviceBack_clicked},
        {ui->updateFirmwareConnectKelm3Kelm4DevicePage, ui->pushButtonUpdateFirmwareConnectKelm3Kelm4PageBack,
         nullptr, &W::on_pushButtonUpdateFirmwareConnectKelm3Kelm4PageBack_clicked},
        {ui->updateUSBFirmwareInstallTypeSelectPage, ui->pushButtonUpdateUSBFirmwareSelectTypeBack, nullptr,
         &W::on_pushButtonUpdateUSBFirmwareSelectTypeBack_clicked},
        {ui->updateUSBFirmwareInstallTypeSelectPage, ui->pushButtonUpdateUSBReleaseFirmware,
         "Update USB Release Firmware Button Pressed", &W::on_pushButtonUpdateUSBReleaseFirmware_clicked},
        {ui->updateUSBFirmwareInstallTypeSelectPage, ui->pushButtonUpdateUSBBetaFirmware,
         "Update USB Beta Firmware Button Pressed", &W::on_pushButtonUpdateUSBBetaFirmware_clicked},
        {ui->convertMonitorPage, ui->pushButtonConvertMonitorPageOk, "Convert Monitor OK Button Pressed",
         nullptr},
        {ui->convertMonitorPage, ui->pushButtonConvertMonitorPageBack, nullptr, nullptr},
    };
}

// Pairs of page and button whose only filtered behaviour is taking the focus when the mouse
// enters, while that page is current. Their clicks are left to Qt.
std::vector<std::pair<QWidget*, QWidget*>> focusOnlyButtons(Ui::VxUtilityMainWindow* ui)
{
    return {
        {ui->updateFirmwarePage, ui->pushButtonUpdatePageBack},
        {ui->uploadTransferPage, ui->pushButtonUploadTransferPageBack},
        {ui->uploadTransferFromQuilletConnectDevicePage, ui->pushButtonTransferFromQuilletPageBack},
        {ui->uploadTransferFromKelmNoCardPage, ui->pushButtonUploadTransferFromKelmNoCardBack},
        {ui->uploadTransferFromCardReaderNoCardPage, ui->pushButtonUploadTransferFromCardReaderNoCardBack},
        {ui->uploadTransferFromUSBConnectDevicePage, ui->pushButtonTransferFromUSBPageBack},
        {ui->uploadTransferFromKelm5Page, ui->pushButtonTransferFromKelm5PageBack},
        {ui->selectUploadOrTransferFromQuilletPage, ui->pushButtonSelectUploadOrTransferBack},
        {ui->selectUploadOrTransferFromKelm5Page, ui->pushButtonSelectUploadOrTransferFromKelm5Back},
        {ui->selectUploadOrTransferFromUSBPage, ui->pushButtonSelectUploadOrTransferFromUSBBack},
        {ui->transferToSpreadsheetFromKelm5SelectFilePage,
         ui->pushButtonSelectUploadOrTransferFromKelm5SelectFileBack},
        {ui->transferToSpreadsheetFromKelm5SelectFilePage,
         ui->pushButtonSelectUploadOrTransferFromKelm5SelectFileOk},
        {ui->transferToSpreadsheetFromKelm5SelectFilePage,
         ui->pushButtonSelectUploadOrTransferFromKelm5SelectFileBrowse},
        {ui->maintenanceSettingsPage, ui->pushButtonMaintenancePageBack},
        {ui->maintainMonitorSelectPage, ui->pushButtonMaintainMonitorSelectPageBack},
        {ui->maintainMonitorMenuPage, ui->pushButtonMaintainMonitorMenuPageBack},
        {ui->manageResultsPage, ui->pushButtonManageResultsMenuPageBack},
    };
}

// The Tab steps of the ten pages with a Tab order (in the order the pages are searched), and the
// Backtab steps that mirror their first two steps.
std::vector<TabRule> tabRules(Ui::VxUtilityMainWindow* ui)
{
    // The header's logo button, where each page's Tab order begins.
    QWidget* logo = ui->pushButtonVxLogoHeader;
    // The bottom bar's Information button, where each page's Tab order ends.
    QWidget* info = ui->pushButtonInformation;
    // Each page first gets a step from the logo to its first button, then a step from its last
    // button to Information. These pairs are the mirrored ones. For example, on
    // updateFirmwarePage, Tab on the logo goes to Update Kelm3, and Backtab on Update Kelm3 goes
    // back to the logo. The later steps of the two file pages and the USB choice page serve Tab
    // only.
    return {
        {ui->updateFirmwarePage, logo, ui->pushButtonUpdateKelm3},
        {ui->updateFirmwarePage, ui->pushButtonUpdatePageBack, info},
        {ui->uploadTransferPage, logo, ui->pushButtonUploadUSB},
        {ui->uploadTransferPage, ui->pushButtonUploadTransferPageBack, info},
        {ui->maintenanceSettingsPage, logo, ui->pushButtonManageResults},
        {ui->maintenanceSettingsPage, ui->pushButtonMaintenancePageBack, info},
        {ui->selectUploadOrTransferFromQuilletPage, logo, ui->pushButtonUploadQuilletToLogbookFromQuillet},
        {ui->selectUploadOrTransferFromQuilletPage, ui->pushButtonSelectUploadOrTransferBack, info},
        {ui->selectUploadOrTransferFromKelm5Page, logo, ui->pushButtonUploadQuilletToLogbookFromKelm5},
        {ui->selectUploadOrTransferFromKelm5Page, ui->pushButtonSelectUploadOrTransferFromKelm5Back, info},
        {ui->selectUploadOrTransferFromUSBPage, logo, ui->pushButtonUploadQuilletToLogbookFromUSB},
        {ui->selectUploadOrTransferFromUSBPage, ui->pushButtonSelectUploadOrTransferFromUSBBack, info},
        {ui->transferToSpreadsheetFromKelm5SelectFilePage, logo,
         ui->pushButtonSelectUploadOrTransferFromKelm5SelectFileBrowse},
        {ui->transferToSpreadsheetFromKelm5SelectFilePage,
         ui->pushButtonSelectUploadOrTransferFromKelm5SelectFileOk, info},
        {ui->transferToSpreadsheetFromKelm5SelectFilePage, ui->autoOpenCheckBox,
         ui->pushButtonSelectUploadOrTransferFromKelm5SelectFileBack},
        {ui->makeBackupSelectFilePage, logo, ui->pushButtonMakeBackupSelectFileBrowse},
        {ui->makeBackupSelectFilePage, ui->pushButtonMakeBackupSelectFileOk, info},
        {ui->makeBackupSelectFilePage, ui->backupFileSavePathNameEdit,
         ui->pushButtonMakeBackupSelectFileBack},
        {ui->updateUSBFirmwareInstallTypeSelectPage, logo, ui->pushButtonUpdateUSBReleaseFirmware},
        {ui->updateUSBFirmwareInstallTypeSelectPage, ui->pushButtonUpdateUSBFirmwareSelectTypeBack, info},
        {ui->updateUSBFirmwareInstallTypeSelectPage, ui->pushButtonUpdateUSBReleaseFirmware,
         ui->pushButtonUpdateUSBBetaFirmware},
        {ui->updateUSBFirmwareInstallTypeSelectPage, ui->pushButtonUpdateUSBBetaFirmware,
         ui->pushButtonUpdateUSBFirmwareSelectTypeBack},
    };
}

// The pages on which a Tab or Backtab reaching the filter is steered by it. On any other page such
// a key press is swallowed without moving the focus. The USB choice page must stay last, because
// Backtab drops the last entry.
QList<QWidget*> tabPages(Ui::VxUtilityMainWindow* ui)
{
    return {ui->mainMenuPage,
            ui->updateFirmwarePage,
            ui->uploadTransferPage,
            ui->maintenanceSettingsPage,
            ui->selectUploadOrTransferFromQuilletPage,
            ui->selectUploadOrTransferFromKelm5Page,
            ui->selectUploadOrTransferFromUSBPage,
            ui->transferToSpreadsheetFromKelm5SelectFilePage,
            ui->makeBackupSelectFilePage,
            ui->updateUSBFirmwareInstallTypeSelectPage};
}

// Matches by object name rather than by pointer, so the focus widget and a rule's widget count as
// the same when their names agree. A null on either side never matches.
bool sameName(const QWidget* a, const QWidget* b)
{
    return a && b && a->objectName() == b->objectName();
}

// The next (or previous) widget of the focus chain that Tab can reach: visible, enabled and taking
// the focus by Tab, in the same window.
QWidget* chainNeighbour(QWidget* from, bool forward)
{
    // Walks the focus chain one widget at a time from the starting widget.
    QWidget* w = from;
    // The cap of 10000 steps ends the walk if the chain loops without coming back to from.
    for (int guard = 0; guard < 10000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        // Back at the start, or at the end of the chain, means no other widget can take the focus.
        // The caller then passes null to focus, which does nothing.
        if (!w || w == from)
            return nullptr;
        if (w->window() == from->window() && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    // Reached only when the cap runs out.
    return nullptr;
}

// The caller must pass a mouse event; eventFilter does so only for MouseButtonRelease.
bool releasedInside(QWidget* widget, QEvent* event)
{
    // The position is relative to the widget, so (0, 0) is its top-left corner.
    const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
    // The bounds include width and height themselves. For a 100-pixel-wide widget, x = 100 counts
    // as inside and x = 101 does not.
    return p.x() >= 0 && p.y() >= 0 && p.x() <= widget->width() && p.y() <= widget->height();
}

// Tolerates null, so a failed lookup such as chainNeighbour's can be passed straight in.
void focus(QWidget* widget)
{
    // OtherFocusReason marks the change as made by code rather than by a key or the mouse.
    if (widget)
        widget->setFocus(Qt::OtherFocusReason);
}

} // namespace

// Must run before the filter can act. It gathers every widget the filter reacts to and installs
// the window as their filter.
void VxUtilityMainWindow::installMenuEventFilters()
{
    // The central widget is watched for Tab only, since no mouse rule names it.
    QList<QWidget*> watched = {ui->centralwidget, ui->frameLeftSideHeader, ui->pushButtonInformation,
                               ui->pushButtonFeedback};
    for (const Tile& t : tiles(ui))
        watched << t.frame;
    for (const auto& [page, button] : focusOnlyButtons(ui))
        watched << button;
    for (const PressButton& b : pressButtons(ui))
        watched << b.button;
    // These buttons are named by no tile, press button or focus-only entry, so only the Tab
    // handling applies to them.
    watched << ui->pushButtonMaintainMonitorSelectKelm3 << ui->pushButtonMaintainMonitorSelectKelm4
            << ui->pushButtonMaintainMonitorSelectKelm5 << ui->pushButtonConvertMonitor
            << ui->pushButtonFactoryReset << ui->pushButtonReloadFirmware << ui->pushButtonLoadOptFirmware
            << ui->pushButtonDiagnoseProblems << ui->pushButtonMakeBackup << ui->pushButtonRepairData
            << ui->pushButtonDeleteResults << ui->pushButtonRestoreData;
    // Where a Tab or Backtab rule starts: the key press reaches only the widget that has the focus.
    for (const TabRule& r : tabRules(ui)) {
        // A widget can appear several times, for example a page's Back button both here and among
        // the focus-only buttons. The set below removes the repeats.
        watched << r.from;
        // The first buttons of the pages are where a Backtab to the logo starts, so they must be
        // watched too.
        if (r.from == ui->pushButtonVxLogoHeader)
            watched << r.to;
    }
    // Each widget gets the filter once, and null entries are skipped.
    QSet<QWidget*> done;
    for (QWidget* w : std::as_const(watched)) {
        if (w && !done.contains(w)) {
            done.insert(w);
            w->installEventFilter(this);
        }
    }
}

// Returns true only for a Tab or Backtab it has dealt with. Mouse and Enter events are handled and
// then still passed on, so the watched widgets keep their normal behaviour.
bool VxUtilityMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // One event at a time: a click below may run a slot that opens a box or processes events, and the
    // events that arrive meanwhile pass untouched.
    static bool busy = false;
    // The flag is static, so it is shared by every window instance, not only this one.
    if (busy)
        return QMainWindow::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    // Only these four event types are acted on. Every other event passes straight to the base
    // class.
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::Enter)
        return QMainWindow::eventFilter(watched, event);
    busy = true;
    // Clears busy on every return path below, including the early ones.
    struct Release
    {
        bool& flag;
        ~Release() { flag = false; }
    } release{busy};

    // Read once per event. A slot run by a click below may change the page, but each branch
    // returns after its first match.
    QWidget* page = ui->stackedWidget->currentWidget();
    if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Every other key passes on unhandled.
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
            return QMainWindow::eventFilter(watched, event);
        const bool forward = key == Qt::Key_Tab;
        // The application's focus widget is used, not the watched object. A key press reaches only
        // the focused widget, so the two normally agree.
        QWidget* current = QApplication::focusWidget();
        // Tab on Information and Backtab on the logo close the loop between bottom bar and header
        // on every page, before the page is even checked.
        if (forward && sameName(current, ui->pushButtonInformation)) {
            focus(ui->pushButtonVxLogoHeader);
            return true;
        }
        if (!forward && sameName(current, ui->pushButtonVxLogoHeader)) {
            focus(ui->pushButtonInformation);
            return true;
        }
        QList<QWidget*> pages = tabPages(ui);
        if (!forward)
            pages.removeLast(); // the USB choice page has no Backtab order
        // The key is consumed even when the page has no order, so Qt's own focus move never runs
        // for watched widgets.
        if (!pages.contains(page) || !current)
            return true;
        // Rules are tried in list order, and the first match wins.
        for (const TabRule& r : tabRules(ui)) {
            if (r.page != page)
                continue;
            // Backtab mirrors only the steps to and from the header and the bottom bar.
            const bool mirrored =
                sameName(r.from, ui->pushButtonVxLogoHeader) || sameName(r.to, ui->pushButtonInformation);
            // Tab follows any of the page's rules whose starting widget has the focus.
            if (forward && sameName(current, r.from)) {
                focus(r.to);
                return true;
            }
            // Backtab runs a mirrored rule in reverse.
            if (!forward && mirrored && sameName(current, r.to)) {
                focus(r.from);
                return true;
            }
        }
        // No rule matched: the focus moves to the next or previous reachable widget in the chain,
        // or stays put if there is none.
        focus(chainNeighbour(current, forward));
        return true;
    }

    // The whole header frame acts as the logo button.
    if (watched == ui->frameLeftSideHeader) {
        // Only a release inside the frame clicks the logo. Pressing does nothing here.
        if (type == QEvent::MouseButtonRelease && releasedInside(ui->frameLeftSideHeader, event))
            ui->pushButtonVxLogoHeader->click();
        else if (type == QEvent::Enter)
            focus(ui->pushButtonVxLogoHeader);
        return QMainWindow::eventFilter(watched, event);
    }
    // The bottom bar's two buttons only take the focus on hover. Their clicks are Qt's.
    if (watched == ui->pushButtonInformation || watched == ui->pushButtonFeedback) {
        if (type == QEvent::Enter)
            focus(static_cast<QWidget*>(watched));
        return QMainWindow::eventFilter(watched, event);
    }

    // Only a tile on the current page reacts, so a frame on a hidden page is ignored.
    for (const Tile& t : tiles(ui)) {
        if (t.page != page || t.frame != watched)
            continue;
        if (type == QEvent::MouseButtonPress) {
            // Shows the button as pressed while the mouse is held on its frame.
            t.button->setDown(true);
        } else if (type == QEvent::MouseButtonRelease) {
            // The button is always lifted, but it is clicked only if the mouse was released over
            // the frame.
            t.button->setDown(false);
            if (releasedInside(t.frame, event)) {
                // manageMode is updated before the click, so the clicked button's slot already
                // sees the new value.
                if (t.manage == ManageMode::SetTrue)
                    manageMode = true;
                else if (t.manage != ManageMode::Keep)
                    manageMode = false;
                if (t.log) {
                    QLOG_DEBUG() << ",UI-MESSAGE," << t.log;
                }
                t.button->click();
            }
        } else {
            focus(t.button);
            if (t.manage == ManageMode::SetFalseOnReleaseAndEnter)
                manageMode = false;
        }
        return QMainWindow::eventFilter(watched, event);
    }
    // As with tiles, only a button on the current page reacts.
    for (const PressButton& b : pressButtons(ui)) {
        if (b.page != page || b.button != watched)
            continue;
        if (type == QEvent::MouseButtonPress) {
            b.button->setDown(true);
        } else if (type == QEvent::MouseButtonRelease) {
            b.button->setDown(false);
            // A slot entry runs its slot even when the release happens outside the button, and
            // without clicking the button.
            if (b.slot) {
                if (b.log) {
                    QLOG_DEBUG() << ",UI-MESSAGE," << b.log;
                }
                (this->*b.slot)();
            } else if (releasedInside(b.button, event)) {
                if (b.log) {
                    QLOG_DEBUG() << ",UI-MESSAGE," << b.log;
                }
                b.button->click();
            }
        } else {
            focus(b.button);
        }
        return QMainWindow::eventFilter(watched, event);
    }
    // Hovering a focus-only button on the current page gives it the focus. A press or release on
    // it changes nothing here.
    if (type == QEvent::Enter) {
        for (const auto& [buttonPage, button] : focusOnlyButtons(ui)) {
            if (buttonPage == page && button == watched) {
                focus(button);
                break;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Moves to the maintenance page, unless a firmware check or download is still running. In that
// case it shows a waiting box and stays on the current page.
void VxUtilityMainWindow::on_pushButtonMaintenance_clicked()
{
    // Set even when the page change is refused below.
    returnPage = ui->mainMenuPage;
    if (kelmUpdate->firmwareCheckPending || kelmUpdate->downloadPending) {
        // Any box from an earlier press is removed first, so at most one waiting box exists.
        if (downloadWaitBox) {
            downloadWaitBox->hide();
            QLOG_DEBUG() << ",UI-MESSAGE,"
                         << "Hiding Please Wait status box for download";
            delete downloadWaitBox;
            downloadWaitBox = nullptr;
        }
        // Non-modal, so the window stays usable while the download finishes.
        downloadWaitBox = new QMessageBox(this);
        downloadWaitBox->setStandardButtons(QMessageBox::Ok);
        downloadWaitBox->setIcon(QMessageBox::Information);
        downloadWaitBox->setWindowTitle(tr("Firmware Download Active"));
        downloadWaitBox->setText(
            QStringLiteral("Downloading firmware files from Velmarix server. Please wait..."));
        downloadWaitBox->setModal(false);
        downloadWaitBox->show();
        // Shows the status bar's progress bar next to the box.
        statusProgressBar->show();
        QLOG_DEBUG() << ",UI-MESSAGE,"
                     << "Showing Please Wait status box for download";
        return;
    }
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Maintenance pressed";
    ui->stackedWidget->setCurrentWidget(ui->maintenanceSettingsPage);
}

// Opens the help page in the user's browser, passing the system locale as the Lang query item.
void VxUtilityMainWindow::on_pushButtonInformation_clicked()
{
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Information pressed";
    // The name is the language and territory form, such as "en_US", so the URL ends in
    // utilityhelp?Lang=en_US.
    const QString locale = QLocale::system().name();
    QLOG_DEBUG() << ",UI-INFO,"
                 << "Locale system name:" << locale;
    // Over https, so that nobody on the way can send the user elsewhere.
    QUrl url(makerWebSite() + QStringLiteral("utilityhelp"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("Lang"), locale);
    // setQuery replaces any query the base address already carried.
    url.setQuery(query);
    QLOG_DEBUG() << ",UI-INFO,"
                 << "Help URL:" << url.toString();
    // openUrl returns false when no handler for the URL could be started.
    if (QDesktopServices::openUrl(url))
        return;
    // Without a browser nothing would happen at all: give the user the address to open elsewhere.
    MessageRequest request;
    request.icon = QMessageBox::Warning;
    request.title = AppPaths::programTitle();
    request.text = tr("The help page %1 could not be opened, because no web browser could be started on "
                      "this computer. Open the address in a web browser to read the help.")
                       .arg(url.toString());
    // Plain text keeps the address as it is, rather than letting the box interpret it as markup.
    request.textFormat = Qt::PlainText;
    Prompt::instance().message(this, request);
}

// Returns to the main menu, but only while no update is under way.
void VxUtilityMainWindow::on_pushButtonVxLogoHeader_clicked()
{
    // Leaving the page that asks for a new flash drive's user name abandons the drive.
    if (ui->stackedWidget->currentWidget() == ui->updateUSBFirmwareEnterUserNamePage) {
        // Runs before the update check, so the drive is abandoned even when the page change below
        // is refused.
        flashDrivePresent = false;
        updateConnectedDeviceStatus();
    }
    // During any later state of an update, the logo click leaves the page as it is.
    if (kelmUpdate->updateState != KelmUpdate::StartOfUpdate)
        return;
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Vx logo header pressed";
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}

void VxUtilityMainWindow::on_pushButtonSettings_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->settingsPage);
}

// Always returns to the main menu, whichever page opened the settings.
void VxUtilityMainWindow::on_pushButtonSettingsOk_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
    if (firmwareLanguageChanged) {
        // Cleared before the check starts, so one language change causes one background check.
        firmwareLanguageChanged = false;
        // The catalogue follows the new language.
        checkKelmFirmwareUpdateInBackground();
    }
}

// Goes straight to the main menu.
void VxUtilityMainWindow::on_pushButtonMaintenancePageBack_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->mainMenuPage);
}

void VxUtilityMainWindow::hideCallout() {}
