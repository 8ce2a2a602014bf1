// The menu tiles, the fixed Tab order, the header and settings navigation and the preferences, on the
// real window offscreen, driven by QTest mouse and key events.

#include "../../sim/logcapture.h"
#include "customcallout.h"
#include "desktopstandin.h"
#include "firmwareaccounts.h"
#include "firmwaresite.h"
#include "kelmupdate.h"
#include "netstub.h"
#include "scriptedprompt.h"
#include "vxutilitymainwindowform.h"
#include "windowfixture.h"

#include <QImage>
#include <QJsonArray>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>
#include <QUrlQuery>

using windowfixture::makeWindow;

namespace {

// Returns true when any captured log line contains the text as a substring, so a line such as
// "...,UI-MESSAGE, Settings Button Pressed" matches both ",UI-MESSAGE, Settings Button Pressed"
// and the bare "Settings Button Pressed".
bool logged(const LogCapture& capture, const QString& text)
{
    const QStringList lines = capture.logLines();
    return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); });
}

} // namespace

// Each test gets a new window from init() and loses it in cleanup(); the prompt and the stub
// server live for the whole run, so tests that count the stub's requests compare against a count
// taken at their own start.
class TestWindowTiles : public QObject
{
    Q_OBJECT

    ScriptedPrompt prompt;
    // Started once in initTestCase; every request the windows make is recorded here, so counts
    // grow from test to test.
    NetStub stub; // the firmware web API
    std::unique_ptr<VxUtilityMainWindow> w;

    // Counts the recorded requests whose path is exactly the latest-firmware list; each comparison
    // adds 1 when true and 0 when false.
    int firmwareListRequests() const
    {
        int n = 0;
        for (const NetStubRequest& r : stub.requests())
            n += r.path == "/api/firmware/latest";
        return n;
    }

    // Finds a child of the window by object name, or null when no child has that name, which is
    // why callers verify the result before using it.
    QWidget* byName(const QString& name) const { return w->findChild<QWidget*>(name); }
    QString focusName() const
    {
        // An empty name is returned when no widget has focus, so a focus comparison fails instead
        // of dereferencing null.
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName() : QString();
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tileClicksOnReleaseInside_data();
    void tileClicksOnReleaseInside();
    void pointingFocusesWithoutClicking();
    void manageModeFollowsTheTiles();
    void backButtonsCallTheirSlotOnAnyRelease();
    void tabOrder_data();
    void tabOrder();
    void tabOnPagesWithoutOrderStays();
    void maintenanceDuringDownloadShowsOneNote();
    void logoAndSettingsNavigation();
    void informationOpensTheHelpPage();
    void informationWithoutBrowserGivesTheAddress();
    void preferencesAreStored();
    void settingsOkAfterLanguageChangeChecksOnce();
    void calloutDrawsItsPictureAndText();
};

void TestWindowTiles::initTestCase()
{
    QString error;
    // The stub must be listening before its URL and SSL configuration are used below.
    QVERIFY2(stub.start(&error), qPrintable(error));
    // Making the stub's configuration the default lets the window's HTTPS requests reach the stub
    // without a per-request setup.
    QSslConfiguration::setDefaultConfiguration(stub.sslConfiguration());
    // The latest-list route answers with an empty array; any other GET or POST under /api/ gets an
    // empty JSON object.
    QVERIFY(
        stub.setRoutes({FirmwareSite::latestList(QJsonArray()), NetStubRoute::prefixed("GET", "/api/", "{}"),
                        NetStubRoute::prefixed("POST", "/api/", "{}")}));
}

void TestWindowTiles::init()
{
    // Settings are cleared and the API address and password written before the window exists,
    // because makeWindow reads the settings as it builds the window.
    windowfixture::clearSettings();
    {
        // The QSettings object is scoped so that it is destroyed, and its values written out,
        // before makeWindow opens the same store.
        QSettings s(QSettings::UserScope, "Velmarix", "Zurevid");
        s.setValue(FirmwareAccounts::ApiBaseUrlKey, stub.url("/api/").toString());
        s.setValue(FirmwareAccounts::ApiPasswordKey, "pw");
    }
    // Messages from the previous test are dropped; tests that count messages also take their own
    // starting count.
    prompt.messages.clear();
    w = makeWindow();
    w->show();
    w->activateWindow();
    // Focus and key events in the tab and pointing tests need the window to be active, so each
    // test waits for that here.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
}

void TestWindowTiles::cleanup()
{
    // Destroying the window here means each test starts from a window that nothing earlier has
    // touched.
    w.reset();
}

void TestWindowTiles::tileClicksOnReleaseInside_data()
{
    // Each row names the page to show, the widget to press on, the tile frame around it, the
    // button inside the tile, the mouse button used and the log text the click should produce.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("pressOn"); // a label of the tile, or the frame
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("mouseButton");
    QTest::addColumn<QString>("log");
    // The rows cover a press on a label inside a tile and presses on the frame itself, with each
    // of the left, right and middle mouse buttons.
    QTest::newRow("label of Update Firmware")
        << "mainMenuPage"
        << "labelUpdateFirmware"
        << "frameUpdateFirmware"
        << "pushButtonUpdateFirmware" << int(Qt::LeftButton) << "Update Firmware Button Pressed";
    QTest::newRow("right button on Update Kelm5")
        << "updateFirmwarePage"
        << "frameUpdateKelm5"
        << "frameUpdateKelm5"
        << "pushButtonUpdateKelm5" << int(Qt::RightButton) << "Update Kelm5 Button Pressed";
    QTest::newRow("middle button on Settings")
        << "maintenanceSettingsPage"
        << "frameSettings"
        << "frameSettings"
        << "pushButtonSettings" << int(Qt::MiddleButton) << "Settings Button Pressed";
}

void TestWindowTiles::tileClicksOnReleaseInside()
{
    QFETCH(QString, page);
    QFETCH(QString, pressOn);
    QFETCH(QString, frame);
    QFETCH(QString, button);
    QFETCH(int, mouseButton);
    QFETCH(QString, log);
    // The tile is only reachable on its own page, so that page is made current before any event is
    // sent.
    w->ui->stackedWidget->setCurrentWidget(byName(page));
    QWidget* target = byName(pressOn);
    QWidget* tile = byName(frame);
    auto* b = qobject_cast<QAbstractButton*>(byName(button));
    QVERIFY(target && tile && b);
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    const Qt::MouseButton mb = Qt::MouseButton(mouseButton);

    auto capture = LogCapture::start();
    // The press lands at (2, 2) inside the target, and the tile's button must be down while the
    // mouse is held, so the press reaches the button even when it lands on a label or the frame.
    QTest::mousePress(target, mb, {}, QPoint(2, 2));
    QVERIFY(b->isDown());
    // The release at (3, 3) is still inside the target, so exactly one click must follow and the
    // button must come back up.
    QTest::mouseRelease(target, mb, {}, QPoint(3, 3));
    QVERIFY(!b->isDown());
    QCOMPARE(clicked.size(), 1);
    QVERIFY(capture->catchUp());
    // Either the prefixed UI-MESSAGE line or the bare text satisfies the check.
    QVERIFY(logged(*capture, ",UI-MESSAGE, " + log) || logged(*capture, log));
    capture->stop();

    // A release after the mouse has left the tile only lifts the button.
    w->ui->stackedWidget->setCurrentWidget(byName(page));
    clicked.clear();
    QTest::mousePress(tile, mb, {}, QPoint(2, 2));
    // A release at (width + 5, -3) lies outside the tile on both axes; the button must come up
    // without a click.
    QTest::mouseRelease(tile, mb, {}, QPoint(tile->width() + 5, -3));
    QVERIFY(!b->isDown());
    QCOMPARE(clicked.size(), 0);
}

void TestWindowTiles::pointingFocusesWithoutClicking()
{
    // Sending QEnterEvent directly stands in for the cursor entering a widget; focus must move to
    // the tile's button while no click is emitted.
    QSignalSpy clicked(w->ui->pushButtonMaintenance, &QAbstractButton::clicked);
    // Local, scene and global positions are all (5, 5); only the fact of entering matters to these
    // checks.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(w->ui->frameMaintenance, &enter);
    QCOMPARE(focusName(), QString("pushButtonMaintenance"));
    QCOMPARE(clicked.size(), 0);
    // Entering the header frame puts focus on the logo button, and entering the Information button
    // focuses that button itself.
    QApplication::sendEvent(w->ui->frameLeftSideHeader, &enter);
    QCOMPARE(focusName(), QString("pushButtonVxLogoHeader"));
    QApplication::sendEvent(w->ui->pushButtonInformation, &enter);
    QCOMPARE(focusName(), QString("pushButtonInformation"));
    // Tiles of another page are not matched.
    QApplication::sendEvent(w->ui->frameUpdateKelm3, &enter);
    QCOMPARE(focusName(), QString("pushButtonInformation"));
}

void TestWindowTiles::manageModeFollowsTheTiles()
{
    // manageMode is set by hand first so the check below can see pointing alone clear it.
    w->manageMode = true;
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(w->ui->frameUploadResults, &enter);
    QVERIFY(!w->manageMode); // pointing at Upload Results, before any click
    // Each tile click may change page, so the maintenance settings page is shown again before each
    // click on its tiles.
    w->ui->stackedWidget->setCurrentWidget(w->ui->maintenanceSettingsPage);
    QTest::mouseClick(w->ui->frameManageResults, Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(w->manageMode);
    w->ui->stackedWidget->setCurrentWidget(w->ui->maintenanceSettingsPage);
    QTest::mouseClick(w->ui->framePerformMaintenance, Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(!w->manageMode);
}

void TestWindowTiles::backButtonsCallTheirSlotOnAnyRelease()
{
    w->ui->stackedWidget->setCurrentWidget(w->ui->updateUSBFirmwareInstallTypeSelectPage);
    QPushButton* release = w->ui->pushButtonUpdateUSBReleaseFirmware;
    QSignalSpy clicked(release, &QAbstractButton::clicked);
    auto capture = LogCapture::start();
    // The button must be down after the press, then the release at (-40, -40) lies outside it.
    QTest::mousePress(release, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(release->isDown());
    QTest::mouseRelease(release, Qt::LeftButton, {}, QPoint(-40, -40));
    QVERIFY(!release->isDown());
    QVERIFY(capture->catchUp());
    // The slot was called by the window; the button's own click did not follow.
    QVERIFY(logged(*capture, "Update USB Release Firmware Button Pressed"));
    capture->stop();
    QCOMPARE(clicked.size(), 0);

    // Convert Ok is clicked only by a release inside it.
    w->ui->stackedWidget->setCurrentWidget(w->ui->convertMonitorPage);
    QSignalSpy ok(w->ui->pushButtonConvertMonitorPageOk, &QAbstractButton::clicked);
    // The same press and far-away release on Convert Ok must produce no click, unlike the back
    // buttons above.
    QTest::mousePress(w->ui->pushButtonConvertMonitorPageOk, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(w->ui->pushButtonConvertMonitorPageOk, Qt::LeftButton, {}, QPoint(-40, -40));
    QCOMPARE(ok.size(), 0);
}

void TestWindowTiles::tabOrder_data()
{
    QTest::addColumn<QString>("page");
    // first is where focus lands after one Tab from the logo; last is the button just before
    // Information in the cycle.
    QTest::addColumn<QString>("first"); // where Tab from the logo goes
    QTest::addColumn<QString>("last");  // from where Tab goes to Information
    // backtab is false only for the USB install type page, where Backtab from Information stays on
    // Information.
    QTest::addColumn<bool>("backtab");
    QTest::newRow("updateFirmwarePage") << "updateFirmwarePage"
                                        << "pushButtonUpdateKelm3"
                                        << "pushButtonUpdatePageBack" << true;
    QTest::newRow("uploadTransferPage") << "uploadTransferPage"
                                        << "pushButtonUploadUSB"
                                        << "pushButtonUploadTransferPageBack" << true;
    QTest::newRow("maintenanceSettingsPage") << "maintenanceSettingsPage"
                                             << "pushButtonManageResults"
                                             << "pushButtonMaintenancePageBack" << true;
    QTest::newRow("selectUploadOrTransferFromQuilletPage") << "selectUploadOrTransferFromQuilletPage"
                                                           << "pushButtonUploadQuilletToLogbookFromQuillet"
                                                           << "pushButtonSelectUploadOrTransferBack" << true;
    QTest::newRow("selectUploadOrTransferFromKelm5Page")
        << "selectUploadOrTransferFromKelm5Page"
        << "pushButtonUploadQuilletToLogbookFromKelm5"
        << "pushButtonSelectUploadOrTransferFromKelm5Back" << true;
    QTest::newRow("selectUploadOrTransferFromUSBPage")
        << "selectUploadOrTransferFromUSBPage"
        << "pushButtonUploadQuilletToLogbookFromUSB"
        << "pushButtonSelectUploadOrTransferFromUSBBack" << true;
    QTest::newRow("transferToSpreadsheetFromKelm5SelectFilePage")
        << "transferToSpreadsheetFromKelm5SelectFilePage"
        << "pushButtonSelectUploadOrTransferFromKelm5SelectFileBrowse"
        << "pushButtonSelectUploadOrTransferFromKelm5SelectFileOk" << true;
    QTest::newRow("makeBackupSelectFilePage") << "makeBackupSelectFilePage"
                                              << "pushButtonMakeBackupSelectFileBrowse"
                                              << "pushButtonMakeBackupSelectFileOk" << true;
    QTest::newRow("updateUSBFirmwareInstallTypeSelectPage")
        << "updateUSBFirmwareInstallTypeSelectPage"
        << "pushButtonUpdateUSBReleaseFirmware"
        << "pushButtonUpdateUSBFirmwareSelectTypeBack" << false;
}

void TestWindowTiles::tabOrder()
{
    QFETCH(QString, page);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(bool, backtab);
    w->ui->stackedWidget->setCurrentWidget(byName(page));
    // The cycle is measured from the logo button, which is also the stopping point of the loop
    // below.
    w->ui->pushButtonVxLogoHeader->setFocus();
    // Tab cycles: the logo, the page's first button, ..., its last, Information, the logo again.
    QStringList seen;
    // At most 20 Tabs are pressed, so a cycle that never returns to the logo ends the loop and
    // fails the checks instead of hanging.
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << focusName();
        if (seen.last() == "pushButtonVxLogoHeader")
            break;
    }
    // A page with buttons A and B gives seen = A, B, Information, logo, so the last three entries
    // are last, Information and the logo; three entries is the fewest possible, when first and
    // last are the same button.
    QVERIFY2(seen.size() >= 3, qPrintable(seen.join(' ')));
    QCOMPARE(seen.first(), first);
    QCOMPARE(seen.last(), QString("pushButtonVxLogoHeader"));
    QCOMPARE(seen.at(seen.size() - 2), QString("pushButtonInformation"));
    QCOMPARE(seen.at(seen.size() - 3), last);

    // Backtab mirrors the first two steps; on the USB choice page it moves only from the logo.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(focusName(), QString("pushButtonInformation"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(focusName(), backtab ? last : QString("pushButtonInformation"));
    if (backtab) {
        // Backtab from the page's first button must return to the logo, closing the cycle in
        // reverse.
        byName(first)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusName(), QString("pushButtonVxLogoHeader"));
    }
}

void TestWindowTiles::tabOnPagesWithoutOrderStays()
{
    // The convert monitor page sets no order of its own, so Tab from Ok must leave focus where it
    // is.
    w->ui->stackedWidget->setCurrentWidget(w->ui->convertMonitorPage);
    w->ui->pushButtonConvertMonitorPageOk->setFocus();
    QTest::keyClick(w->ui->pushButtonConvertMonitorPageOk, Qt::Key_Tab);
    QCOMPARE(focusName(), QString("pushButtonConvertMonitorPageOk"));
    // The two rules of every page still hold.
    w->ui->pushButtonInformation->setFocus();
    QTest::keyClick(w->ui->pushButtonInformation, Qt::Key_Tab);
    QCOMPARE(focusName(), QString("pushButtonVxLogoHeader"));
}

void TestWindowTiles::maintenanceDuringDownloadShowsOneNote()
{
    // The firmware check the window starts with must end first, for up to 10 seconds, so its
    // pending state cannot alter what the Maintenance clicks do.
    QTRY_VERIFY_WITH_TIMEOUT(!w->kelmUpdate->firmwareCheckPending, 10000); // the check of the start
    // downloadPending is set by hand to make the window behave as during a firmware download.
    w->kelmUpdate->downloadPending = true;
    // Two clicks on the Maintenance tile must still leave only one visible note and stay on the
    // main menu.
    QTest::mouseClick(w->ui->frameMaintenance, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseClick(w->ui->frameMaintenance, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
    int notes = 0;
    // Only visible boxes with the download title are counted, so hidden or unrelated message boxes
    // do not affect the count.
    for (QMessageBox* box : w->findChildren<QMessageBox*>())
        if (box->isVisible() && box->windowTitle() == "Firmware Download Active")
            ++notes;
    QCOMPARE(notes, 1);
    QVERIFY(w->downloadWaitBox);
    QCOMPARE(w->downloadWaitBox->text(),
             QString("Downloading firmware files from Velmarix server. Please wait..."));
    // returnPage records the main menu as the page the download note came from.
    QCOMPARE(w->returnPage, w->ui->mainMenuPage);

    // Once the download is no longer pending, the same tile click must reach the maintenance
    // settings page.
    w->kelmUpdate->downloadPending = false;
    QTest::mouseClick(w->ui->frameMaintenance, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->maintenanceSettingsPage);
}

void TestWindowTiles::logoAndSettingsNavigation()
{
    w->ui->stackedWidget->setCurrentWidget(w->ui->maintenanceSettingsPage);
    // A click on the Settings tile opens the settings page, and a click on the header frame goes
    // back to the main menu.
    QTest::mouseClick(w->ui->frameSettings, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->settingsPage);
    QTest::mouseClick(w->ui->frameLeftSideHeader, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);

    // During an update the logo stays; on the drive's user-name page it still abandons the drive.
    w->ui->stackedWidget->setCurrentWidget(w->ui->updateUSBFirmwareEnterUserNamePage);
    // flashDrivePresent is set and the update state put at ToLoader to make the window act as in
    // the middle of an update.
    w->flashDrivePresent = true;
    w->kelmUpdate->updateState = KelmUpdate::ToLoader;
    w->ui->pushButtonVxLogoHeader->click();
    // The logo click keeps the user-name page but clears flashDrivePresent.
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->updateUSBFirmwareEnterUserNamePage);
    QVERIFY(!w->flashDrivePresent);
    // The state is put back to StartOfUpdate before the back-button check below, so that click
    // navigates normally.
    w->kelmUpdate->updateState = KelmUpdate::StartOfUpdate;

    w->ui->stackedWidget->setCurrentWidget(w->ui->maintenanceSettingsPage);
    w->ui->pushButtonMaintenancePageBack->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
}

void TestWindowTiles::informationOpensTheHelpPage()
{
    QUrl url;
    {
        // The message count is taken first so the check can show the click added no message.
        const int shown = prompt.messages.size();
        DesktopStandIn browser(DesktopStandIn::Accept, {"https", "http"});
        w->ui->pushButtonInformation->click();
        QCOMPARE(browser.urls.size(), 1);
        url = browser.urls.first();
        QCOMPARE(prompt.messages.size(), shown);
    }
    QCOMPARE(url.scheme(), QString("https"));
    QVERIFY(url.path().endsWith("/utilityhelp"));
    // The expected Lang value is de_DE when the LANG environment variable starts with de_DE, for
    // example "de_DE.UTF-8", and otherwise the system locale's name.
    const QString expected =
        qgetenv("LANG").startsWith("de_DE") ? QString("de_DE") : QLocale::system().name();
    QCOMPARE(QUrlQuery(url).queryItemValue("Lang"), expected);
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
}

// With no browser the click does not pass in silence: a message gives the address to open.
void TestWindowTiles::informationWithoutBrowserGivesTheAddress()
{
    QString address;
    {
        // A first click with a browser that accepts captures the address the failing click must
        // later show.
        DesktopStandIn browser(DesktopStandIn::Accept, {"https", "http"});
        w->ui->pushButtonInformation->click();
        address = browser.urls.value(0).toString();
    }
    QVERIFY(address.startsWith("https://"));
    QVERIFY(address.contains("Lang="));
    const int shown = prompt.messages.size();
    {
        DesktopStandIn noBrowser(DesktopStandIn::Refuse, {"https", "http"});
        // ignoreMessage both hides the refusal warning and makes the test fail if that warning is
        // never emitted.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(DesktopStandIn::refusalWarning));
        w->ui->pushButtonInformation->click();
    }
    // Exactly one new message must follow the refused open: a plain-text warning whose text holds
    // the same address and the words "no web browser".
    QCOMPARE(prompt.messages.size(), shown + 1);
    const MessageRequest& m = prompt.messages.last();
    QCOMPARE(m.icon, QMessageBox::Warning);
    QCOMPARE(m.title, QString("Velmarix Zurevid"));
    QCOMPARE(m.textFormat, Qt::PlainText);
    QVERIFY2(m.text.contains(address), qPrintable(m.text));
    QVERIFY2(m.text.contains("no web browser"), qPrintable(m.text));
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
}

void TestWindowTiles::preferencesAreStored()
{
    // First start: the form's items with English chosen, uploads on.
    QCOMPARE(w->ui->languageComboBox->currentText(), QString("English"));
    QVERIFY(w->ui->checkBoxUploadDiags->isChecked());

    // Unticking the box must store false at once, while the stored language stays English.
    QTest::mouseClick(w->ui->checkBoxUploadDiags, Qt::LeftButton);
    QCOMPARE(windowfixture::storedValue("Upload diagnostic files").toBool(), false);
    QCOMPARE(windowfixture::storedValue("Default Language").toString(), QString("English"));

    // Choosing Deutsch stores it at once and marks the language as changed.
    w->ui->languageComboBox->setCurrentIndex(w->ui->languageComboBox->findText("Deutsch"));
    QCOMPARE(windowfixture::storedValue("Default Language").toString(), QString("Deutsch"));
    QVERIFY(w->firmwareLanguageChanged);

    // A web catalogue's language list refills the box without counting as a choice.
    w->firmwareLanguageChanged = false;
    w->firmwareLanguages = QStringList{"English", "Deutsch", "Français"};
    // With three languages offered the box is refilled to three items, keeps Deutsch selected, and
    // the stored value stays Deutsch.
    w->updatePreferencesPage(0);
    QCOMPARE(w->ui->languageComboBox->count(), 3);
    QCOMPARE(w->ui->languageComboBox->currentText(), QString("Deutsch"));
    QVERIFY(!w->firmwareLanguageChanged);
    QCOMPARE(windowfixture::storedValue("Default Language").toString(), QString("Deutsch"));

    // A stored language that is not offered leaves the box without a choice.
    w->firmwareLanguage = "Klingon";
    w->updatePreferencesPage1();
    QCOMPARE(w->ui->languageComboBox->currentIndex(), -1);
    QCOMPARE(w->firmwareLanguage, QString("Klingon"));
}

void TestWindowTiles::settingsOkAfterLanguageChangeChecksOnce()
{
    // The check the window starts with has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!w->kelmUpdate->firmwareCheckPending, 10000);
    // The extra 200 ms lets late requests from the start check be recorded before the baseline
    // count is taken.
    QTest::qWait(200);
    const int before = firmwareListRequests();

    w->ui->stackedWidget->setCurrentWidget(w->ui->settingsPage);
    w->ui->pushButtonSettingsOk->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mainMenuPage);
    // 300 ms gives a check started by Ok time to send its request; none may come without a
    // language change.
    QTest::qWait(300);
    QCOMPARE(firmwareListRequests(), before); // no language change, no check

    // The language list the check offered replaced the form's items; the choice reaches the
    // window as the combo box's text.
    emit w->ui->languageComboBox->currentTextChanged("Deutsch");
    QVERIFY(w->firmwareLanguageChanged);
    w->ui->stackedWidget->setCurrentWidget(w->ui->settingsPage);
    w->ui->pushButtonSettingsOk->click();
    // Ok clears the flag and must lead to exactly one more latest-list request within 10 seconds.
    QVERIFY(!w->firmwareLanguageChanged);
    // On failure the message lists the method and target of every recorded request.
    QTRY_VERIFY2_WITH_TIMEOUT(firmwareListRequests() == before + 1, qPrintable([this] {
                                  QStringList t;
                                  for (const NetStubRequest& r : stub.requests())
                                      t << r.method + " " + r.target;
                                  return t.join(", ");
                              }()),
                              10000);
    // Once that check ends, a further Ok must send nothing, because the flag was cleared by the
    // previous Ok.
    QTRY_VERIFY_WITH_TIMEOUT(!w->kelmUpdate->firmwareCheckPending, 10000);
    w->ui->stackedWidget->setCurrentWidget(w->ui->settingsPage);
    w->ui->pushButtonSettingsOk->click();
    QTest::qWait(300);
    QCOMPARE(firmwareListRequests(), before + 1);
}

// The callout frame draws its picture from the resource name the form's widget set gives, and its
// text inside the picture, clear of the pointer's strip at the foot.
void TestWindowTiles::calloutDrawsItsPictureAndText()
{
    const QImage picture(QStringLiteral(":/kelm3logresources/Images/Utility_callout_greenborder.png"));
    // A null image means the resource is missing, which would make the pixel checks below
    // meaningless.
    QVERIFY(!picture.isNull());
    CustomCallout frame;
    // The frame is sized to the picture so pixel coordinates in its grab match those in the
    // picture.
    frame.resize(picture.size());
    // Counts pixels with a gray level below 96 inside the area, both bounds included, as a measure
    // of dark text.
    const auto inkIn = [](const QImage& image, const QRect& area) {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 96 ? 1 : 0;
        }
        return dark;
    };
    // The text area leaves 20 pixels at the left, right and bottom; for a 300 by 100 picture it
    // spans x 20 to 279 and y 0 to 79.
    const QRect textArea = picture.rect().adjusted(20, 0, -20, -20);
    // The grab without text must match the picture at (150, 1), which needs the picture to be
    // wider than 150 pixels, and must have no dark pixels in the text area.
    const QImage empty = frame.grab().toImage();
    QCOMPARE(empty.pixelColor(150, 1), picture.pixelColor(150, 1)); // the green border at the top
    QCOMPARE(inkIn(empty, textArea), 0);
    frame.text = QStringLiteral("Insert the Quillet, then press Continue.");
    const QImage written = frame.grab().toImage();
    // With text set there must be dark pixels in the text area, but none in the 20-pixel strip
    // just below it across the full width.
    QVERIFY(inkIn(written, textArea) > 0);
    QCOMPARE(inkIn(written, QRect(0, textArea.bottom() + 1, picture.width(), 20)), 0);
}

QTEST_MAIN(TestWindowTiles)
#include "tst_window_tiles.moc"
