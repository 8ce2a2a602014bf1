// The main window's form: pages, names, look, tab order, groups, wiring by name and texts.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextStream>
#include <QTranslator>
#include <QTreeView>

#include "formpatterns.h"
#include "formtestwindow.h"
#include "testpaths.h"

namespace {

// Collects the messages seen while a window is built and destroyed in setupIsQuiet. It is a global
// because a QtMessageHandler is a plain function with no context pointer. It is cleared before
// each use.
QStringList g_warnings;

// Installed as the message handler. It keeps every message that is not debug or info, so warnings
// and criticals make setupIsQuiet fail. It does not pass messages on to the previous handler, so
// they are not printed while it is installed.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings.append(message);
}

// The exact sheet text, byte for byte. styles() counts the widgets whose sheet equals it, so any
// change of blank, line break or file name in the form moves the count of 30.
const char* const kArrowStyle =
    "QPushButton{\nbackground-image: url(\":/images/Resources/arrow.png\");background-color: "
    "transparent;background-repeat: none; border:none;\n} \nQPushButton:focus\n{ background-image: "
    "url(\":/images/Resources/arrow_onclick.png\");}\nQPushButton:pressed\n{ background-image: "
    "url(\":/images/Resources/arrow_onclick.png\");}";
// The plain green button sheet. 60 widgets must carry exactly this text.
const char* const kGreenStyle =
    "QPushButton{\nbackground-color: #B7BF10;background-repeat: none; border:none;color:black;\n} "
    "\nQPushButton:focus\n{ background-color: #D2D755;color:#636363;}\nQPushButton:pressed\n{ "
    "background-color: #D2D755;color:#636363;}";
// The green sheet plus a rule for the disabled state. Exactly one widget carries it:
// pushButtonDataViewUploadResults.
const char* const kGreenDisabledStyle =
    "QPushButton{\nbackground-color: #B7BF10;background-repeat: none; border:none;color:black;\n}\n"
    "QPushButton:disabled{\nbackground-color: grey;color:lightGray\n}\nQPushButton:focus\n{ "
    "background-color: #D2D755;color:#636363;}\nQPushButton:pressed\n{ background-color: "
    "#D2D755;color:#636363;}";
// The caption colour that stepIcons expects on lit steps. It appears 26 times in the form.
const char* const kGreenTextStyle = "color: #B7BF10;";
// The grey link-like button sheet. It is carried by two widgets, pushButtonUpdateBetaFirmware
// among them.
const char* const kLinkStyle =
    "QPushButton{\nbackground-color: #D9D9D9;background-repeat: none; border:none;color:blue;\n} "
    "\nQPushButton:focus\n{ background-color: #D9D9D9;color:blue;}\nQPushButton:pressed\n{ "
    "background-color: #D9D9D9;color:blue;}";
// The sheet of the settings scroll area and the widgets inside its viewport. Exactly two widgets
// carry it.
const char* const kScrollStyle = "QScrollArea {\nbackground-color: #d9d9d9;\n}\nQScrollArea > QWidget > "
                                 "QWidget {\nbackground-color: #d9d9d9;\n}";

// Builds an id-selector sheet for the given name, with a blank before the brace. For example,
// greyPanel("frameMainWindow") gives "#frameMainWindow {\nbackground-color: #d9d9d9;\n}".
QString greyPanel(const QString& name)
{
    return "#" + name + " {\nbackground-color: #d9d9d9;\n}";
}

// Same shape as greyPanel but with the white background, again with a blank before the brace.
QString whitePanel(const QString& name)
{
    return "#" + name + " {\nbackground-color: #ffffff;\n}";
}

// The objects of the form: everything below the window with a name, except what Qt names itself.
QList<QObject*> formObjects(QObject* window)
{
    QList<QObject*> result;
    // findChildren searches recursively, so nested widgets, layouts and button groups are all
    // returned, not only direct children.
    for (QObject* o : window->findChildren<QObject*>()) {
        const QString name = o->objectName();
        // Unnamed objects and Qt's own qt_-prefixed inner objects, such as scroll area viewports,
        // are left out, as is anything named exactly _layout. This keeps the counts in
        // namesAreUnique to the objects the form itself names.
        if (name.isEmpty() || name.startsWith("qt_") || name == "_layout")
            continue;
        result.append(o);
    }
    return result;
}

} // namespace

// A Qt Test class. Each private slot is one test function, and each slot ending in _data feeds
// rows to the test of the same name, which then runs once per row.
class TestForm : public QObject
{
    Q_OBJECT

private slots:
    // Builds the shared m_window once, before any test function runs. Only classes, slotsByName
    // and machineRadioForMonitor use it; every other test builds its own local window.
    void initTestCase();
    // Deletes the shared window after the last test function.
    void cleanupTestCase();
    void setupIsQuiet();
    void windowSettings();
    void frame();
    void pages();
    void namesAreUnique();
    void classes_data();
    void classes();
    void styles();
    void fontsAndCursors();
    void tabOrder();
    void defaultButtons();
    void buttonGroups();
    void dateLimits();
    void fieldSettings();
    void stepIcons_data();
    void stepIcons();
    void layoutSizes();
    void headerShowsWhole_data();
    void headerShowsWhole();
    void pictures_data();
    void pictures();
    void pictureLabels();
    void slotsByName_data();
    void slotsByName();
    void texts();
    void languageItems();
    void emailPattern_data();
    void emailPattern();
    void translationCatalogue();
    void machineRadioForMonitor_data();
    void machineRadioForMonitor();

private:
    // One window for the table-driven tests that only look, or that reset what they change.
    FormTestWindow* m_window = nullptr;
};

void TestForm::initTestCase()
{
    // Kept for the whole run, so what slotsByName clicks or types stays set for the later rows
    // that use this window.
    m_window = new FormTestWindow;
}

void TestForm::cleanupTestCase()
{
    delete m_window;
}

// Builds and destroys a fresh window with the collecting handler installed. Warnings from either
// construction or destruction fail the test.
void TestForm::setupIsQuiet()
{
    // Clears anything left from earlier messages, so only this window's output counts.
    g_warnings.clear();
    // qInstallMessageHandler returns the handler it replaces. That handler is put back before the
    // verdict, so a failure is reported through normal output.
    QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    {
        // The inner scope ends the window's life before the handler is restored, so messages from
        // its destructor are caught too.
        FormTestWindow window;
    }
    qInstallMessageHandler(previous);
    // A renamed object or a slot without its object shows up as a connectSlotsByName warning.
    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
}

void TestForm::windowSettings()
{
    // Without a name argument, the window takes the form's own object name.
    FormTestWindow unnamed;
    QCOMPARE(unnamed.objectName(), QString("VxUtilityMainWindow"));
    // A name given to the constructor replaces the form's name.
    FormTestWindow named("ownName");
    QCOMPARE(named.objectName(), QString("ownName"));

    QCOMPARE(unnamed.size(), QSize(775, 570));
    QCOMPARE(unnamed.minimumSize(), QSize(775, 570));
    // 16777215 is Qt's largest widget size, so the window has no maximum.
    QCOMPARE(unnamed.maximumSize(), QSize(16777215, 16777215));
    QCOMPARE(unnamed.sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
    QVERIFY(unnamed.acceptDrops());
    // value(0) gives an empty string when no family is set, so a missing family fails the compare
    // instead of indexing past the end.
    QCOMPARE(unnamed.font().families().value(0), QString("Optima"));
    QCOMPARE(unnamed.font().styleStrategy(), QFont::PreferDefault);
    QCOMPARE(unnamed.centralWidget(), unnamed.ui.centralwidget);
    // The window itself has no sheet; all styling sits on its children.
    QCOMPARE(unnamed.styleSheet(), QString());
    QVERIFY(!unnamed.autoFillBackground());
}

void TestForm::frame()
{
    FormTestWindow w;
    auto& ui = w.ui;
    // Checks the parent chain: header frames under centralwidget, the logo and connectivity text
    // inside the two header halves, and the feedback and information buttons sharing
    // frameMainWindow with the page stack.
    QCOMPARE(ui.frameHeader->parentWidget(), ui.centralwidget);
    QCOMPARE(ui.frameLeftSideHeader->parentWidget(), ui.frameHeader);
    QCOMPARE(ui.frameRightSideHeader->parentWidget(), ui.frameHeader);
    QCOMPARE(ui.pushButtonVxLogoHeader->parentWidget(), ui.frameLeftSideHeader);
    QCOMPARE(ui.labelConnectivityText->parentWidget(), ui.frameRightSideHeader);
    QCOMPARE(ui.pushButtonFeedback->parentWidget(), ui.frameMainWindow);
    QCOMPARE(ui.pushButtonInformation->parentWidget(), ui.frameMainWindow);
    QCOMPARE(ui.stackedWidget->parentWidget(), ui.frameMainWindow);

    // The left header's sheet contains a tab before the property and the right one does not. The
    // compare is exact, so this difference must be kept.
    QCOMPARE(
        ui.frameLeftSideHeader->styleSheet(),
        QString(
            "#frameLeftSideHeader {\n\tbackground-image: url(:/images/Resources/header_bkgrd_left.png);\n}"));
    QCOMPARE(
        ui.frameRightSideHeader->styleSheet(),
        QString(
            "#frameRightSideHeader {\nbackground-image: url(:/images/Resources/header_bkgrd_right.png);\n}"));
    QCOMPARE(ui.pushButtonVxLogoHeader->styleSheet(),
             QString("QPushButton{\nbackground-image: url(\":/images/Resources/velmarix_logo_header.png\");"
                     "background-color: transparent;background-repeat: none; border:none;\n} \n"
                     "QPushButton:pressed\n{ background-image: "
                     "url(\":/images/Resources/velmarix_logo_header.png\");}"));
    QCOMPARE(
        ui.pushButtonFeedback->styleSheet(),
        QString(
            "QPushButton{\nbackground-image: url(\":/images/Resources/feedback.png\");background-color: "
            "transparent;background-repeat: none; border:none;\n} \nQPushButton:focus\n{ "
            "background-image: url(\":/images/Resources/feedback_onclick.png\");}\nQPushButton:pressed\n{ "
            "background-image: url(\":/images/Resources/feedback_onclick.png\");}"));
    QVERIFY(ui.pushButtonVxLogoHeader->isFlat());
    QVERIFY(!ui.pushButtonVxLogoHeader->autoDefault());
    QCOMPARE(ui.labelConnectivityText->font().pointSize(), 13);
    QVERIFY(ui.labelConnectivityText->font().bold());
    // Both flags must be set and no others, because the compare is on the whole alignment value.
    QCOMPARE(ui.labelConnectivityText->alignment(), Qt::AlignHCenter | Qt::AlignBottom);
    QVERIFY(ui.labelConnectivityText->wordWrap());
    QCOMPARE(ui.stackedWidget->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(ui.centralwidget->minimumSize(), QSize(775, 550));
}

void TestForm::pages()
{
    // The pages in stack order: the position in this list is the page's index in stackedWidget.
    const QStringList expected = {
        "mainMenuPage",
        "feedbackPage",
        "updateFirmwarePage",
        "uploadTransferPage",
        "uploadTransferFromUSBConnectDevicePage",
        "uploadTransferFromCardReaderNoCardPage",
        "uploadTransferFromKelmNoCardPage",
        "uploadTransferFromKelm5Page",
        "updateFirmwareConnectKelm3Kelm4DevicePage",
        "selectUploadOrTransferFromQuilletPage",
        "selectUploadOrTransferFromKelm5Page",
        "transferToSpreadsheetFromKelm5SelectFilePage",
        "updateUSBFirmwareEnterUserNamePage",
        "transferToSpreadsheetFromUSBSelectFilePage",
        "transferToSpreadsheetFromQuilletSelectFilePage",
        "makeBackupSelectFilePage",
        "deleteWorkoutsSelectRangePage",
        "restoreFromBackupPage",
        "selectUploadOrTransferFromUSBPage",
        "uploadTransferFromQuilletConnectDevicePage",
        "updateFirmwareConnectKelm5orUSBDevicePage",
        "updateFirmwareInstallTypeSelectPage",
        "updateUSBFirmwareInstallTypeSelectPage",
        "updateUSBFirmwareCompletePage",
        "updateFirmwareInstallReleasePage",
        "updateFirmwareStatusPage",
        "updateUSBStatusPage",
        "updateFirmwareCompletePage",
        "firmwareAlreadyUpToDatePage",
        "dataViewerPage",
        "maintenanceSettingsPage",
        "settingsPage",
        "advancedDiagsPage",
        "maintainMonitorSelectPage",
        "maintainKelm5Page",
        "maintainKelm3Kelm4Page",
        "maintainMonitorMenuPage",
        "convertMonitorPage",
        "manageResultsPage",
        "diagnoseProblemsPage",
        "monitorConversionCompletePage",
        "unableToConvertMonitorPage",
    };
    FormTestWindow w;
    // The count is checked first, so a page added or removed fails here before the loop compares
    // names.
    QCOMPARE(w.ui.stackedWidget->count(), 42);
    for (int i = 0; i < expected.size(); ++i) {
        QWidget* page = w.ui.stackedWidget->widget(i);
        QCOMPARE(page->objectName(), expected.at(i));
        // QCOMPARE on two C strings compares their text. Every page must be a plain QWidget, not a
        // subclass.
        QCOMPARE(page->metaObject()->className(), "QWidget");
    }
    // Index 32 is the 33rd entry of the list above, advancedDiagsPage, which is the page the form
    // opens on.
    QCOMPARE(w.ui.stackedWidget->currentIndex(), 32);
    QCOMPARE(w.ui.stackedWidget->currentWidget(), w.ui.advancedDiagsPage);
}

void TestForm::namesAreUnique()
{
    FormTestWindow w;
    const QList<QObject*> objects = formObjects(&w);
    QSet<QString> names;
    QStringList doubled;
    for (QObject* o : objects) {
        // A name seen for the second time is recorded. Because the set keeps each name once,
        // names.size() equals the object count only when nothing is doubled.
        if (names.contains(o->objectName()))
            doubled.append(o->objectName());
        names.insert(o->objectName());
    }
    QVERIFY2(doubled.isEmpty(), qPrintable(doubled.join(", ")));
    // 514 widgets, 355 layouts and 2 button groups.
    QCOMPARE(names.size(), 871);
    // Widgets, layouts and button groups are disjoint kinds. Their counts must add up to the 871
    // names, so the test also requires that the form names no other kind of object.
    int widgets = 0;
    int layouts = 0;
    int groups = 0;
    for (QObject* o : objects) {
        // isWidgetType() is a bool and adds 0 or 1 per object.
        widgets += o->isWidgetType();
        layouts += qobject_cast<QLayout*>(o) != nullptr;
        groups += qobject_cast<QButtonGroup*>(o) != nullptr;
    }
    QCOMPARE(widgets, 514);
    QCOMPARE(layouts, 355);
    QCOMPARE(groups, 2);
}

void TestForm::classes_data()
{
    // Each row names one object, the exact class it must be, and its parent's name. An empty
    // parent name means the parent is not checked.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");

    // Each entry is name, class, parent. Layout rows leave the parent empty.
    const struct
    {
        const char* name;
        const char* cls;
        const char* parent;
    } rows[] = {
        {"centralwidget", "QWidget", "VxUtilityMainWindow"},
        {"verticalLayout_93", "QVBoxLayout", ""},
        {"gridLayout_2", "QGridLayout", ""},
        {"frameHeader", "QFrame", "centralwidget"},
        {"frameMainWindow", "QFrame", "centralwidget"},
        {"stackedWidget", "QStackedWidget", "frameMainWindow"},
        {"labelConnectivityPCIcon", "QLabel", "frameRightSideHeader"},
        {"labelConnectivitySourceIcon", "QLabel", "frameRightSideHeader"},
        {"labelInformation_2", "QLabel", "frameMainWindow"},
        {"labelInformation", "QLabel", "frameMainWindow"},
        {"buttonGroup", "QButtonGroup", "VxUtilityMainWindow"},
        {"buttonGroupMachineSelect", "QButtonGroup", "VxUtilityMainWindow"},
        {"updateStatusWidget", "UpdateWidget", "frameUpdateFirmwareStatus"},
        {"updateUSBStatusWidget", "UpdateWidget", "frameUpdateFirmwareStatus_2"},
        {"workoutTreeView", "CustomQTreeView", "dataViewerPage"},
        {"frameUpdateFirmwareStatusIcons", "QFrame", "updateFirmwareStatusPage"},
        {"feedbackEmailLineEdit", "QLineEdit", "feedbackPage"},
        {"feedbackText", "QPlainTextEdit", "feedbackPage"},
        {"diagnoseProblemsEmailLineEdit", "QLineEdit", "diagnoseProblemsPage"},
        {"diagnoseProblemsCommentsText", "QPlainTextEdit", "diagnoseProblemsPage"},
        {"dataCSVFilePathNameEditKelm5", "QLineEdit", "frameTransferToSpreadsheetFromKelm5SelectFile"},
        {"dataCSVFilePathNameEditUSB", "QLineEdit", "frameTransferToSpreadsheetFromUSBSelectFile"},
        {"dataCSVFilePathNameEditQuillet", "QLineEdit", "frameTransferToSpreadsheetFromQuilletSelectFile"},
        {"autoOpenCheckBox", "QCheckBox", "frameTransferToSpreadsheetFromKelm5SelectFile"},
        {"autoOpenCheckBoxUSB", "QCheckBox", "frameTransferToSpreadsheetFromUSBSelectFile"},
        {"autoOpenCheckBox_2", "QCheckBox", "frameTransferToSpreadsheetFromQuilletSelectFile"},
        {"backupFileSavePathNameEdit", "QLineEdit", "frameMakeBackupSelectFile"},
        {"restoreDataBackupFilePathNameEdit", "QLineEdit", "frameRestoreFromBackupSelectFile"},
        {"deleteWorkoutsUserComboBox", "QComboBox", "frameDeleteWorkoutsSelectRange"},
        {"deleteWorkoutsButtonGroup", "QGroupBox", "frameDeleteWorkoutsSelectRange"},
        {"deleteAllWorkoutsRadioButton", "QRadioButton", "deleteWorkoutsButtonGroup"},
        {"deleteAllWorkoutsBeforeDateRadioButton", "QRadioButton", "deleteWorkoutsButtonGroup"},
        {"deleteDateEditBox", "QDateEdit", "deleteWorkoutsButtonGroup"},
        {"logbookUserNameEdit", "QLineEdit", "updateUSBFirmwareEnterUserNamePage"},
        {"lineEditOptFirmwarePassword", "QLineEdit", "frameMaintainMonitorMenuLoadOptFirmware"},
        {"scrollAreaSettings", "QScrollArea", "settingsPage"},
        {"scrollAreaWidgetContents", "QWidget", "qt_scrollarea_viewport"},
        {"languageComboBox", "QComboBox", "scrollAreaWidgetContents"},
        {"checkBoxUploadDiags", "QCheckBox", "scrollAreaWidgetContents"},
        {"pushButtonAdvancedDiags", "QPushButton", "scrollAreaWidgetContents"},
        {"scrollAreaSettings_2", "QScrollArea", "advancedDiagsPage"},
        {"scrollAreaWidgetContents_2", "QWidget", "qt_scrollarea_viewport"},
        {"frame", "QFrame", "scrollAreaWidgetContents_2"},
        {"frame_2", "QFrame", "scrollAreaWidgetContents_2"},
        {"readLogMemoryButton", "QPushButton", "frame"},
        {"readSPIBinaryAllButton", "QPushButton", "frame"},
        {"saveAppDiagsButton", "QPushButton", "frame_2"},
        {"readSPIDataLog", "QPushButton", "frame_2"},
        {"clearSPIProgramOnlyButton", "QPushButton", "frame_2"},
        {"languageTypeComboBox", "QComboBox", "frame"},
        {"label_44", "QLabel", "frame"},
        {"kelmInformationLabel", "QLabel", "updateFirmwareStatusPage"},
        {"updateKelmStatusTextLabel", "QLabel", "updateFirmwareStatusPage"},
        {"labelDataViewerStatus", "QLabel", "dataViewerPage"},
        {"labelEnterUserNamePrompt1", "QLabel", "updateUSBFirmwareEnterUserNamePage"},
        {"labelUSBUpdateCompleteDescription", "QLabel", "updateUSBFirmwareCompletePage"},
        {"labelUnableToConvertMonitorDescription", "QLabel", "unableToConvertMonitorPage"},
        {"labelMonitorConversionCompleteDescription_2", "QLabel", "monitorConversionCompletePage"},
        {"radioButtonConvertToSeries1", "QRadioButton", "frameConvertToSeries1"},
        {"radioButtonConvertToBike", "QRadioButton", "frameConvertToBike_2"},
        {"label_102", "QLabel", "frameConvertToNordane"},
        {"frameUpdateKelm3", "QFrame", "updateFirmwarePage"},
        {"pushButtonUpdateKelm3", "QPushButton", "frameUpdateKelm3"},
        {"labelUpdateKelm4_2", "QLabel", "frameUpdateKelm3"},
        {"labelMaintainMonitorSelectKelm4", "QLabel", "frameMaintainMonitorSelectKelm3"},
        {"horizontalLayout_184", "QHBoxLayout", ""},
        {"verticalLayout_94", "QVBoxLayout", ""},
        {"gridLayout_52", "QGridLayout", ""},
        {"horizontalLayout_118", "QHBoxLayout", ""},
    };
    // The object name doubles as the row's data tag, so a failure report names the object.
    for (const auto& r : rows)
        QTest::newRow(r.name) << r.name << r.cls << r.parent;

    // Every object whose slot the form wires by name, with the class its signal belongs to.
    for (const QString& slot : FormTestWindow::slotNames()) {
        // The signal names are a fixed alternation and the greedy capture backtracks to the last
        // underscore before one of them. So "on_autoOpenCheckBox_2_clicked" gives object
        // "autoOpenCheckBox_2" and signal "clicked".
        static const QRegularExpression re("^on_(.+)_(clicked|textChanged|editingFinished|returnPressed)$");
        // A slot that does not match leaves the object name empty, and that row cannot pass the
        // single-match check in classes.
        const QString object = re.match(slot).captured(1);
        // The class is guessed from the object's name, defaulting to QPushButton. Check box is
        // tested first and ignores case, so "checkBoxUploadDiags" becomes QCheckBox. Radio button
        // must match case. Line edit ignores case, so "feedbackEmailLineEdit" becomes QLineEdit.
        QString cls = "QPushButton";
        if (object.contains("CheckBox", Qt::CaseInsensitive))
            cls = "QCheckBox";
        else if (object.contains("RadioButton"))
            cls = "QRadioButton";
        else if (object.contains("LineEdit", Qt::CaseInsensitive))
            cls = "QLineEdit";
        // The tag gets a "slot object " prefix to keep these rows apart from the table rows above.
        // The parent is left empty, so only the class is checked.
        QTest::newRow(qPrintable("slot object " + object)) << object << cls << QString();
    }
}

void TestForm::classes()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    // A recursive search by exact name on the shared window. Exactly one hit means the name is
    // both present and unique.
    const QList<QObject*> found = m_window->findChildren<QObject*>(name);
    QCOMPARE(found.size(), 1);
    // className() gives the most-derived class, so a subclass such as UpdateWidget or
    // CustomQTreeView must match exactly, and a subclassed button would fail a QPushButton row.
    QCOMPARE(QString(found.first()->metaObject()->className()), className);
    // Rows with an empty parent name skip the parent check.
    if (!parentName.isEmpty())
        QCOMPARE(found.first()->parent()->objectName(), parentName);
}

void TestForm::styles()
{
    FormTestWindow w;
    auto& ui = w.ui;
    QCOMPARE(ui.frameMainWindow->styleSheet(), greyPanel("frameMainWindow"));
    QCOMPARE(ui.mainMenuPage->styleSheet(), greyPanel("mainMenuPage"));
    QCOMPARE(ui.stackedWidget->styleSheet(), whitePanel("stackedWidget"));
    QCOMPARE(ui.frameUpdateFirmware->styleSheet(), whitePanel("frameUpdateFirmware"));
    QCOMPARE(ui.updateFirmwarePage->styleSheet(), whitePanel("updateFirmwarePage"));
    QCOMPARE(ui.uploadTransferPage->styleSheet(), whitePanel("uploadTransferPage"));
    QCOMPARE(ui.maintenanceSettingsPage->styleSheet(), whitePanel("maintenanceSettingsPage"));
    QCOMPARE(ui.frameUploadUSB->styleSheet(), greyPanel("frameUploadUSB"));
    // The three file panels of the backup, delete and restore pages have no blank before the brace.
    for (QWidget* panel : {static_cast<QWidget*>(ui.frameMakeBackupSelectFile),
                           static_cast<QWidget*>(ui.frameDeleteWorkoutsSelectRange),
                           static_cast<QWidget*>(ui.frameRestoreFromBackupSelectFile)})
        QCOMPARE(panel->styleSheet(), "#" + panel->objectName() + "{\nbackground-color: #d9d9d9;\n}");
    // The only button whose sheet also styles the disabled state.
    QCOMPARE(ui.pushButtonDataViewUploadResults->styleSheet(), QString(kGreenDisabledStyle));
    QCOMPARE(ui.scrollAreaSettings->styleSheet(), QString(kScrollStyle));
    QCOMPARE(ui.pushButtonUpdateBetaFirmware->styleSheet(), QString(kLinkStyle));

    // Counts every widget's sheet by exact text. QMap::value returns 0 for an absent key, so a
    // style that vanished from the form reads as a count of 0.
    QMap<QString, int> counts;
    for (QWidget* widget : w.findChildren<QWidget*>())
        counts[widget->styleSheet()]++;
    // The char constant converts to a QString key, so it matches only identical text.
    QCOMPARE(counts.value(kArrowStyle), 30);
    QCOMPARE(counts.value(kGreenStyle), 60);
    QCOMPARE(counts.value(kGreenDisabledStyle), 1);
    QCOMPARE(counts.value(kGreenTextStyle), 26);
    QCOMPARE(counts.value(kLinkStyle), 2);
    QCOMPARE(counts.value(kScrollStyle), 2);
    // Panels name themselves: a grey or white panel style on any widget carries that widget's name.
    for (QWidget* widget : w.findChildren<QWidget*>()) {
        const QString sheet = widget->styleSheet();
        if (sheet.startsWith('#') && sheet.contains("background-color"))
            QVERIFY2(sheet.startsWith("#" + widget->objectName() + " {") ||
                         sheet.startsWith("#" + widget->objectName() + "{"),
                     qPrintable(widget->objectName()));
    }
}

void TestForm::fontsAndCursors()
{
    FormTestWindow w;
    int fonts = 0;
    int frameCursors = 0;
    int buttonCursors = 0;
    for (QWidget* widget : w.findChildren<QWidget*>()) {
        if (widget->objectName().isEmpty() || widget->objectName().startsWith("qt_"))
            continue; // Qt's own inner widgets
        // WA_SetFont is set only when the form gives the widget its own font, not when the widget
        // merely inherits one. Each such widget adds 1.
        fonts += widget->testAttribute(Qt::WA_SetFont);
        const QByteArray cls = widget->metaObject()->className();
        // Matches the exact class names, so subclasses of QFrame or QPushButton are not checked or
        // counted here.
        if ((cls == "QFrame" || cls == "QPushButton") && widget->testAttribute(Qt::WA_SetCursor)) {
            // Every cursor the form sets on a frame or button must be the pointing hand.
            QCOMPARE(widget->cursor().shape(), Qt::PointingHandCursor);
            // A QPushButton is not a QFrame, so each widget adds to exactly one of the two counts.
            frameCursors += qobject_cast<QFrame*>(widget) != nullptr;
            buttonCursors += qobject_cast<QPushButton*>(widget) != nullptr;
        }
    }
    QCOMPARE(fonts, 320); // and the window's own
    QCOMPARE(frameCursors, 51);
    QCOMPARE(buttonCursors, 92);
    // These three buttons are among those that keep the default cursor.
    QVERIFY(!w.ui.pushButtonOnlineLog->testAttribute(Qt::WA_SetCursor));
    QVERIFY(!w.ui.pushButtonUpdateFirmware->testAttribute(Qt::WA_SetCursor));
    QVERIFY(!w.ui.readRAMButton->testAttribute(Qt::WA_SetCursor));

    QCOMPARE(w.ui.radioButtonConvertToSeries1->font().families().value(0), QString("Proxima Nova"));
    QCOMPARE(w.ui.radioButtonConvertToSeries1->font().pointSize(), 16);
    QCOMPARE(w.ui.pushButtonUpdatePageBack->font().pointSize(), 14);
    QVERIFY(w.ui.pushButtonUpdatePageBack->font().bold());
    // label_4 states only the family: its size is the one it inherits.
    QCOMPARE(w.ui.label_4->font().families().value(0), QString("Proxima Nova Rg"));
    QCOMPARE(w.ui.label_4->font().pointSize(), w.ui.dataViewerPage->font().pointSize());
    // The resolve mask records which font attributes the form states explicitly. The email edit
    // must state its style, even if the value equals the default.
    QVERIFY(w.ui.feedbackEmailLineEdit->font().resolveMask() & QFont::StyleResolved);
}

void TestForm::tabOrder()
{
    // The expected focus chain, where each entry must be the direct successor of the one before
    // it.
    const QStringList chain = {
        "pushButtonVxLogoHeader",
        "pushButtonUpdateFirmware",
        "pushButtonUploadResults",
        "pushButtonMaintenance",
        "pushButtonInformation",
        "pushButtonUpdateKelm3",
        "pushButtonUpdateKelm4",
        "pushButtonUpdateKelm5",
        "pushButtonUpdatePageBack",
        "pushButtonUploadUSB",
        "pushButtonUploadKelm5Memory",
        "pushButtonUploadQuillet",
        "pushButtonUploadTransferPageBack",
        "pushButtonTransferFromUSBPageBack",
        "pushButtonUploadTransferFromCardReaderNoCardBack",
        "pushButtonUploadTransferFromKelmNoCardBack",
        "pushButtonTransferFromKelm5PageBack",
        "pushButtonUploadQuilletToLogbookFromQuillet",
        "pushButtonTransferToSpreadsheetFromQuillet",
        "pushButtonSelectUploadOrTransferBack",
        "pushButtonUploadQuilletToLogbookFromKelm5",
        "pushButtonTransferToSpreadsheetFromKelm5",
        "pushButtonSelectUploadOrTransferFromKelm5Back",
        "pushButtonSelectUploadOrTransferFromKelm5SelectFileBrowse",
        "dataCSVFilePathNameEditKelm5",
        "autoOpenCheckBox",
        "pushButtonSelectUploadOrTransferFromKelm5SelectFileBack",
        "pushButtonSelectUploadOrTransferFromKelm5SelectFileOk",
        "pushButtonUploadQuilletToLogbookFromUSB",
        "pushButtonTransferToSpreadsheetFromUSB",
        "pushButtonSelectUploadOrTransferFromUSBBack",
        "pushButtonTransferFromQuilletPageBack",
        "pushButtonManageResults",
        "pushButtonPerformMaintenance",
        "pushButtonSettings",
        "pushButtonMaintenancePageBack",
    };
    FormTestWindow w;
    // i + 1 < size stops at the next-to-last entry, so every adjacent pair is checked once.
    for (int i = 0; i + 1 < chain.size(); ++i) {
        // Returns null for a renamed widget, and the QVERIFY below catches that before either
        // pointer is used.
        QWidget* from = w.findChild<QWidget*>(chain.at(i));
        QWidget* to = w.findChild<QWidget*>(chain.at(i + 1));
        QVERIFY(from && to);
        // nextInFocusChain must be the very next widget, so inserting any focusable widget between
        // two entries breaks the chain.
        QVERIFY2(from->nextInFocusChain() == to, qPrintable(chain.at(i) + " -> " + chain.at(i + 1)));
    }
}

void TestForm::defaultButtons()
{
    // Buttons whose default flag must be off while autoDefault stays on.
    const QStringList cleared = {
        "pushButtonUpdateFirmware",
        "pushButtonUploadUSB",
        "pushButtonUploadQuilletToLogbookFromQuillet",
        "pushButtonTransferToSpreadsheetFromQuillet",
        "pushButtonUploadQuilletToLogbookFromKelm5",
        "pushButtonTransferToSpreadsheetFromKelm5",
        "pushButtonUploadQuilletToLogbookFromUSB",
        "pushButtonTransferToSpreadsheetFromUSB",
        "pushButtonManageResults",
    };
    FormTestWindow w;
    for (const QString& name : cleared) {
        auto* button = w.findChild<QPushButton*>(name);
        QVERIFY(button);
        QVERIFY(!button->isDefault());
        QVERIFY2(button->autoDefault(), qPrintable(name));
    }
    // No push button anywhere in the form may be the default button.
    for (QPushButton* button : w.findChildren<QPushButton*>())
        QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
    QVERIFY(w.ui.pushButtonSelectUploadOrTransferBack->autoDefault());
}

void TestForm::buttonGroups()
{
    FormTestWindow w;
    auto& ui = w.ui;
    // Button groups are not widgets, so the form parents them to the window rather than to a page.
    QCOMPARE(ui.buttonGroup->parent(), &w);
    QCOMPARE(ui.buttonGroupMachineSelect->parent(), &w);
    QVERIFY(ui.buttonGroup->exclusive());
    QCOMPARE(ui.buttonGroup->buttons().size(), 2);
    // When a button is added without an id, QButtonGroup assigns negative ids starting at -2 and
    // counting down. The ids therefore follow the order in which buttons were added.
    QCOMPARE(ui.buttonGroup->id(ui.deleteAllWorkoutsRadioButton), -2);
    QCOMPARE(ui.buttonGroup->id(ui.deleteAllWorkoutsBeforeDateRadioButton), -3);
    QCOMPARE(ui.buttonGroup->checkedButton(), ui.deleteAllWorkoutsBeforeDateRadioButton);
    QCOMPARE(ui.buttonGroup->checkedId(), -3);

    const QList<QAbstractButton*> machines = ui.buttonGroupMachineSelect->buttons();
    const QStringList order = {"radioButtonConvertToSeries1", "radioButtonConvertToSeries3",
                               "radioButtonConvertToSeries5", "radioButtonConvertToNordane",
                               "radioButtonConvertToSeries2", "radioButtonConvertToSeries4",
                               "radioButtonConvertToDynamic", "radioButtonConvertToBike"};
    QCOMPARE(machines.size(), 8);
    for (int i = 0; i < order.size(); ++i) {
        QCOMPARE(machines.at(i)->objectName(), order.at(i));
        // The ids follow the list order: the first button is -2, and the eighth,
        // radioButtonConvertToBike, is -2 - 7 = -9.
        QCOMPARE(ui.buttonGroupMachineSelect->id(machines.at(i)), -2 - i);
    }
    // radioButtonConvertToSeries4 is the machine checked when the form is built.
    QCOMPARE(ui.buttonGroupMachineSelect->checkedButton(), ui.radioButtonConvertToSeries4);

    // Exclusive: clicking another machine unchecks the first, clicking the checked one keeps it.
    ui.radioButtonConvertToNordane->click();
    QCOMPARE(ui.buttonGroupMachineSelect->checkedButton(), ui.radioButtonConvertToNordane);
    QVERIFY(!ui.radioButtonConvertToSeries4->isChecked());
    // Clicking the checked radio in an exclusive group leaves it checked.
    ui.radioButtonConvertToNordane->click();
    QVERIFY(ui.radioButtonConvertToNordane->isChecked());
    // The delete group is separate: clicking here changes its checked id to -2 without touching
    // the machine group.
    ui.deleteAllWorkoutsRadioButton->click();
    QCOMPARE(ui.buttonGroup->checkedId(), -2);
}

void TestForm::dateLimits()
{
    FormTestWindow w;
    QDateEdit* date = w.ui.deleteDateEditBox;
    QCOMPARE(date->minimumDate(), QDate(1990, 1, 1));
    QCOMPARE(date->date(), QDate(2016, 1, 1));
    QVERIFY(date->calendarPopup());
    // A date one day before the minimum is clamped up to the minimum rather than rejected.
    date->setDate(QDate(1989, 12, 31));
    QCOMPARE(date->date(), QDate(1990, 1, 1));
    QVERIFY(date->isEnabled());
}

void TestForm::fieldSettings()
{
    FormTestWindow w;
    auto& ui = w.ui;

    // The logbook user name is limited to 6 characters.
    QCOMPARE(ui.logbookUserNameEdit->maxLength(), 6);
    // Eight keys are sent; the edit keeps only the first six, so the text is "abcdef".
    QTest::keyClicks(ui.logbookUserNameEdit, "abcdefgh");
    QCOMPARE(ui.logbookUserNameEdit->text(), QString("abcdef"));
    QCOMPARE(ui.logbookUserNameEdit->focusPolicy(), Qt::ClickFocus);

    // The optional-firmware password is never shown in clear.
    QCOMPARE(ui.lineEditOptFirmwarePassword->echoMode(), QLineEdit::Password);
    QCOMPARE(ui.lineEditOptFirmwarePassword->text(), QString());

    // The status line of the data viewer hands links to the window instead of opening them.
    QVERIFY(!ui.labelDataViewerStatus->openExternalLinks());
    // This flag lets a mouse click emit linkActivated, because external opening is off.
    QVERIFY(ui.labelDataViewerStatus->textInteractionFlags() & Qt::LinksAccessibleByMouse);
    // A valid spy shows that the signal exists on the label. The test does not click a link.
    QSignalSpy links(ui.labelDataViewerStatus, &QLabel::linkActivated);
    QVERIFY(links.isValid());

    QHeaderView* header = ui.workoutTreeView->header();
    QVERIFY(header->cascadingSectionResizes());
    QCOMPARE(header->minimumSectionSize(), 5);
    QCOMPARE(header->defaultSectionSize(), 10);
    // Read through the meta-property by name, as the form sets it.
    QCOMPARE(header->property("showSortIndicator").toBool(), true);
    QVERIFY(ui.workoutTreeView->uniformRowHeights());
    QCOMPARE(ui.workoutTreeView->font().pointSize(), 12);
    // The form sets no model on the tree view.
    QVERIFY(!ui.workoutTreeView->model());

    // Both bars are always off on the advanced diagnostics page, while the settings page shows a
    // vertical bar only when needed.
    QCOMPARE(ui.scrollAreaSettings_2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(ui.scrollAreaSettings_2->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(ui.scrollAreaSettings->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // With widgetResizable on, the scroll area sizes scrollAreaWidgetContents to its viewport.
    QVERIFY(ui.scrollAreaSettings->widgetResizable());
    QCOMPARE(ui.scrollAreaSettings->widget(), ui.scrollAreaWidgetContents);

    // Two icon labels carry a negative margin of -18, while the neighbouring transfer icon has
    // none.
    QCOMPARE(ui.labelUploadQuilletToLogbookFromKelm5Icon->margin(), -18);
    QCOMPARE(ui.labelUploadQuilletToLogbookFromIcon->margin(), -18);
    QCOMPARE(ui.labelTransferToSpreadsheetFromKelm5Icon->margin(), 0);

    // Every text field starts empty and editable, takes focus only by click and has no validator
    // from the form. The email pattern is tested apart from the form in emailPattern.
    for (QLineEdit* edit :
         {ui.feedbackEmailLineEdit, ui.diagnoseProblemsEmailLineEdit, ui.dataCSVFilePathNameEditKelm5,
          ui.dataCSVFilePathNameEditUSB, ui.dataCSVFilePathNameEditQuillet, ui.backupFileSavePathNameEdit,
          ui.restoreDataBackupFilePathNameEdit}) {
        QCOMPARE(edit->focusPolicy(), Qt::ClickFocus);
        QVERIFY(!edit->isReadOnly());
        QVERIFY(edit->text().isEmpty());
        QVERIFY(!edit->validator());
    }
    // The three auto-open boxes take focus by Tab only and start unchecked.
    for (QCheckBox* box : {ui.autoOpenCheckBox, ui.autoOpenCheckBoxUSB, ui.autoOpenCheckBox_2}) {
        QCOMPARE(box->focusPolicy(), Qt::TabFocus);
        QVERIFY(!box->isChecked());
    }
    QVERIFY(!ui.checkBoxUploadDiags->isChecked());
    QCOMPARE(ui.backupFileSavePathNameEdit->sizePolicy().horizontalStretch(), 1);

    QCOMPARE(ui.languageComboBox->count(), 16);
    QCOMPARE(ui.languageTypeComboBox->count(), 16);
    QCOMPARE(ui.languageComboBox->currentIndex(), 0);
    QCOMPARE(ui.deleteWorkoutsUserComboBox->count(), 0);
    // The group box is not checkable, so its radio buttons stay enabled.
    QVERIFY(!ui.deleteWorkoutsButtonGroup->isCheckable());

    QCOMPARE(ui.pushButtonUpdateFirmwareStatusBack->isEnabled(), true);
    // isVisibleTo judges against the page, so it works even though this window is never shown.
    QVERIFY(ui.frameUpdateFirmwareStatusIcons->isVisibleTo(ui.updateFirmwareStatusPage));
    QVERIFY(ui.pushButtonAdvancedDiags->isVisibleTo(ui.settingsPage));
}

void TestForm::stepIcons_data()
{
    QTest::addColumn<QString>("suffix");
    // Each letter stands for one of the four steps, left to right. For example, "ddrt" means the
    // first two steps are done, the third is running and the fourth is to come.
    QTest::addColumn<QString>("states"); // one letter per step: d done, c current, r running, t to come
    QTest::addColumn<QStringList>("captions");
    // Captions are either 10 or 11 points. Their bold rule in stepIcons depends on which.
    QTest::addColumn<int>("captionSize");

    // The suffix is added to each icon's base name. Row "12" looks up
    // labelConnectivityStatusIcon_9 and the other three icons with _9.
    QTest::newRow("12") << "_9"
                        << "cttt" << QStringList{"label_43", "label_40", "label_42", "label_41"} << 10;
    // An empty suffix means the icons use their bare base names.
    QTest::newRow("20") << ""
                        << "cttt" << QStringList{"label_8", "label_9", "label_10", "label_11"} << 10;
    QTest::newRow("21") << "_2"
                        << "dctt" << QStringList{"label_15", "label_13", "label_12", "label_14"} << 10;
    QTest::newRow("22") << "_6"
                        << "dctt" << QStringList{"label_30", "label_29", "label_28", "label_31"} << 10;
    QTest::newRow("23") << "_7"
                        << "dddd" << QStringList{"label_35", "label_33", "label_32", "label_34"} << 10;
    QTest::newRow("24") << "_5"
                        << "dctt" << QStringList{"label_24", "label_27", "label_25", "label_26"} << 10;
    QTest::newRow("25") << "_3"
                        << "ddrt" << QStringList{"label_17", "label_16", "label_18", "label_19"} << 11;
    QTest::newRow("26") << "_8"
                        << "ddrt" << QStringList{"label_38", "label_39", "label_36", "label_37"} << 11;
    QTest::newRow("27") << "_4"
                        << "dddd" << QStringList{"label_23", "label_20", "label_22", "label_21"} << 11;
    QTest::newRow("28") << "_11"
                        << "dddd" << QStringList{"label_57", "label_56", "label_55", "label_58"} << 11;
}

void TestForm::stepIcons()
{
    QFETCH(QString, suffix);
    QFETCH(QString, states);
    QFETCH(QStringList, captions);
    QFETCH(int, captionSize);
    const QStringList icons = {"labelConnectivityStatusIcon", "labelFirmwareStatusIcon",
                               "labelUpdateStatusIcon", "labelUpdateCompleteStatusIcon"};
    const QStringList words = {"CONNECTIVITY", "FIRMWARE", "UPDATE", "COMPLETE"};
    // Maps each state letter to the picture its icon must show.
    const QMap<QChar, QString> pictures = {{'d', "firmware_menu_greencheck.png"},
                                           {'c', "firmware_menu_green.png"},
                                           {'r', "firmware_menu_green_update.png"},
                                           {'t', "firmware_menu_gray.png"}};
    FormTestWindow w;
    for (int i = 0; i < 4; ++i) {
        // The icon name is the base name plus the row's suffix. Captions are looked up by the
        // row's own label names.
        auto* icon = w.findChild<QLabel*>(icons.at(i) + suffix);
        auto* caption = w.findChild<QLabel*>(captions.at(i));
        QVERIFY(icon && caption);
        // Built from the resource. It is null if the file is missing, which the next check
        // catches.
        const QImage expected(":/images/Resources/" + pictures.value(states.at(i)));
        QVERIFY(!expected.isNull());
        // Compared with their alpha, as a pixmap holds them: the pictures have soft, translucent edges.
        QCOMPARE(icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        // A picture label must have no text, since setting text on a QLabel clears its picture.
        QCOMPARE(icon->text(), QString());
        QCOMPARE(caption->text(), words.at(i));
        QCOMPARE(caption->font().pointSize(), captionSize);
        // Every step except one still to come is lit.
        const bool lit = states.at(i) != 't';
        // Lit captions carry the green text sheet; unlit ones have no sheet at all.
        QCOMPARE(caption->styleSheet(), lit ? QString(kGreenTextStyle) : QString());
        // 10-point captions are bold exactly when lit, and 11-point captions are never bold. For
        // example, in row "25" ("ddrt", 11 points) no caption is bold, and only the fourth has no
        // sheet.
        if (captionSize == 10)
            QCOMPARE(caption->font().bold(), lit);
        else
            QVERIFY(!caption->font().bold());
        // Each caption sits in the same parent as its icon.
        QCOMPARE(caption->parentWidget(), icon->parentWidget());
    }
}

void TestForm::layoutSizes()
{
    FormTestWindow w;
    auto& ui = w.ui;
    // Shown and exposed so that layouts assign real geometry; hidden widgets keep their default
    // sizes.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Checked at the minimum window size and at a larger one. The sizes checked below must not
    // change with the window.
    for (QSize size : {QSize(775, 570), QSize(1200, 800)}) {
        w.resize(size);
        // Visits every page and processes events after each, so every page has been shown and laid
        // out at this window size before the checks.
        for (int i = 0; i < ui.stackedWidget->count(); ++i) {
            ui.stackedWidget->setCurrentIndex(i);
            QApplication::processEvents();
        }
        // Each page is made current before its widgets are measured, since only the current page
        // of a stack is laid out.
        ui.stackedWidget->setCurrentWidget(ui.convertMonitorPage);
        QApplication::processEvents();
        QCOMPARE(ui.frameHeader->height(), 80);
        QCOMPARE(ui.frameRightSideHeader->size(), QSize(176, 80));
        QCOMPARE(ui.frameConvertToSeries1->size(), QSize(165, 160));
        QCOMPARE(ui.frameConvertToBike_2->size(), QSize(165, 160));
        ui.stackedWidget->setCurrentWidget(ui.updateFirmwareStatusPage);
        QApplication::processEvents();
        QCOMPARE(ui.frameUpdateFirmwareStatus->size(), QSize(640, 150));
        ui.stackedWidget->setCurrentWidget(ui.updateFirmwareInstallTypeSelectPage);
        QApplication::processEvents();
        // Upper bounds rather than exact sizes: these two may shrink but not grow past the limits.
        QVERIFY(ui.frameInstallBetaRelease->width() <= 688);
        QVERIFY(ui.labelKelm5BetaFirmwareDescriptionTitle->height() <= 30);
        ui.stackedWidget->setCurrentWidget(ui.uploadTransferFromKelm5Page);
        QApplication::processEvents();
        QCOMPARE(ui.labelFirmwareConnectivityKelm5Icon->size(), QSize(261, 152));
    }
    QCOMPARE(w.minimumSizeHint().expandedTo(w.minimumSize()).width() >= 775, true);
}

void TestForm::headerShowsWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("source");
    // The form as built, then what the window's device-status handling writes into the header.
    QTest::newRow("as built") << QString() << QString();
    // The no-device text holds a real line break, which makes the wrapped label two lines tall.
    QTest::newRow("no devices") << "<font color=black>No devices\n connected.</font>" << QString();
    QTest::newRow("several") << "<font color=red>Multiple devices connected.</font>" << QString();
    for (const char* source :
         {"connectivity_Kelm5.png", "connectivity_Kelm3_4.png", "connectivity_reader.png",
          "connectivity_quillet.png", "connectivity_reader_quillet.png", "connectivity_usb.png"})
        QTest::newRow(source) << "CONNECTED" << QString(source);
}

void TestForm::headerShowsWhole()
{
    QFETCH(QString, text);
    QFETCH(QString, source);
    FormTestWindow w;
    auto& ui = w.ui;
    // With a text given, the test does what the row describes. Both icons are shown only when
    // there is a source picture.
    if (!text.isEmpty()) {
        ui.labelConnectivityText->setText(text);
        ui.labelConnectivityPCIcon->setVisible(!source.isEmpty());
        ui.labelConnectivitySourceIcon->setVisible(!source.isEmpty());
        // Loaded from the resource under the row's file name.
        if (!source.isEmpty())
            ui.labelConnectivitySourceIcon->setPixmap(QPixmap(":/images/Resources/" + source));
    }
    // The header's geometry is only real once the window is shown and its events are processed.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();

    // rect() is in the header's own coordinates. The text label and both icons are children of
    // frameRightSideHeader, so their geometry uses the same coordinates.
    const QRect header = ui.frameRightSideHeader->rect();
    QLabel* textLabel = ui.labelConnectivityText;
    QVERIFY(header.contains(textLabel->geometry()));
    // A word-wrapped label shorter than its text needs cuts the text off.
    QVERIFY2(textLabel->height() >= textLabel->heightForWidth(textLabel->width()),
             qPrintable(QString("text %1 high, needs %2")
                            .arg(textLabel->height())
                            .arg(textLabel->heightForWidth(textLabel->width()))));
    for (QLabel* icon : {ui.labelConnectivityPCIcon, ui.labelConnectivitySourceIcon}) {
        // Hidden icons are skipped: rows without a source and the as-built form.
        if (!icon->isVisible())
            continue;
        QVERIFY(header.contains(icon->geometry()));
        // The icon must be at least as tall as its picture, or the picture is cropped.
        QVERIFY2(icon->height() >= icon->pixmap().height(), qPrintable(icon->objectName()));
        // No icon may overlap the text.
        QVERIFY(!icon->geometry().intersects(textLabel->geometry()));
    }
}

void TestForm::pictures_data()
{
    QTest::addColumn<QString>("file");
    // The pixel size each resource picture must have.
    QTest::addColumn<QSize>("size");
    const struct
    {
        const char* file;
        int w, h;
    } rows[] = {
        {"header_bkgrd_left.png", 588, 81},
        {"header_bkgrd_right.png", 183, 81},
        {"velmarix_logo_header.png", 292, 27},
        {"connectivity_computer.png", 67, 36},
        {"connectivity_Kelm5.png", 34, 36},
        {"connectivity_Kelm3_4.png", 34, 36},
        {"connectivity_reader.png", 42, 36},
        {"connectivity_quillet.png", 28, 36},
        {"connectivity_reader_quillet.png", 50, 45},
        {"connectivity_usb.png", 22, 36},
        {"feedback.png", 27, 27},
        {"feedback_onclick.png", 27, 27},
        {"info.png", 27, 27},
        {"info_onclick.png", 27, 27},
        {"arrow.png", 39, 39},
        {"arrow_onclick.png", 39, 39},
        {"main_firmware.png", 93, 86},
        {"main_upload.png", 93, 86},
        {"main_settings.png", 93, 86},
        {"Kelm3_Kelm4.png", 94, 103},
        {"Kelm5.png", 94, 103},
        {"upload_usb.png", 69, 83},
        {"upload_quillet.png", 69, 83},
        {"upload_usb_logbook.png", 116, 95},
        {"upload_usb_sprdsht.png", 116, 95},
        {"upload_kelm_logbook.png", 116, 95},
        {"upload_kelm_sprdsht.png", 116, 95},
        {"upload_quillet_logbook.png", 116, 95},
        {"upload_quillet_sprdsht.png", 116, 95},
        {"m_workouts.png", 97, 93},
        {"m_monitor.png", 97, 93},
        {"m_settings.png", 99, 93},
        {"Firmware_Connectivity_Kelm5_usb.png", 152, 152},
        {"Firmware_Connectivity_Kelm5_cable.png", 261, 152},
        {"Firmware_Connectivity_Kelm3_4.png", 297, 143},
        {"upload_insert_quillet_1.png", 236, 182},
        {"upload_insert_quillet_2.png", 181, 195},
        {"upload_insert_Kelm3-4_quillet.png", 181, 195},
        {"firmware_menu_greencheck.png", 35, 34},
        {"firmware_menu_green.png", 35, 34},
        {"firmware_menu_green_update.png", 35, 34},
        {"firmware_menu_gray.png", 35, 34},
        {"USB_complete_step1.png", 125, 141},
        {"USB_complete_step2.png", 187, 141},
        {"USB_complete_step3.png", 254, 141},
        {"convert_series1.png", 137, 83},
        {"convert_series2.png", 137, 83},
        {"convert_series3.png", 137, 83},
        {"convert_series4.png", 137, 83},
        {"convert_series5.png", 137, 83},
        {"convert_dynamic.png", 137, 83},
        {"convert_nordane.png", 60, 83},
        {"convert_bike.png", 80, 83},
    };
    // The file name serves as the row's tag.
    for (const auto& r : rows)
        QTest::newRow(r.file) << QString(r.file) << QSize(r.w, r.h);
}

void TestForm::pictures()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    // Resource path. The image is null when the file is missing or cannot be decoded.
    const QImage image(":/images/Resources/" + file);
    QVERIFY2(!image.isNull(), qPrintable(file));
    // An exact match, so replacing a picture with one of another size fails here.
    QCOMPARE(image.size(), size);
}

void TestForm::pictureLabels()
{
    // Every picture label of the form keeps its picture after the texts are set.
    FormTestWindow w;
    int pictureLabels = 0;
    for (QLabel* label : w.findChildren<QLabel*>()) {
        // Labels without a picture are skipped. pixmap() returns a null pixmap for them.
        if (label->pixmap().isNull())
            continue;
        ++pictureLabels;
        // A label with a picture must have empty text, because setting text on a QLabel replaces
        // its picture.
        QVERIFY(label->text().isEmpty());
    }
    // 88 labels must keep their picture.
    QCOMPARE(pictureLabels, 88);
}

void TestForm::slotsByName_data()
{
    QTest::addColumn<QString>("slot");
    // One row per slot that the window declares for wiring by name. The slot name is also the
    // row's tag.
    for (const QString& slot : FormTestWindow::slotNames())
        QTest::newRow(qPrintable(slot)) << slot;
}

void TestForm::slotsByName()
{
    QFETCH(QString, slot);
    // The same pattern as in classes_data. For example, "on_checkBoxUploadDiags_clicked" splits
    // into the object name and "clicked".
    static const QRegularExpression re("^on_(.+)_(clicked|textChanged|editingFinished|returnPressed)$");
    const QRegularExpressionMatch m = re.match(slot);
    QVERIFY(m.hasMatch());
    const QString objectName = m.captured(1);
    const QString signal = m.captured(2);

    FormTestWindow& w = *m_window;
    // The shared window's call record is emptied, so only calls made by this row are compared.
    w.calls.clear();
    QObject* object = w.findChild<QObject*>(objectName);
    QVERIFY2(object, qPrintable(objectName));
    // By default, emitting the signal must record exactly one call, named after the slot.
    QStringList expected = {slot};
    if (signal == "clicked") {
        auto* button = qobject_cast<QAbstractButton*>(object);
        QVERIFY(button);
        // The state is read before the click because the shared window keeps the box's state from
        // earlier rows.
        const bool wasChecked = button->isChecked();
        button->click();
        // This slot records the box's new state, so a box that was checked records ":unchecked"
        // after the click, and the reverse.
        if (objectName == "checkBoxUploadDiags")
            expected = {slot + (wasChecked ? ":unchecked" : ":checked")};
    } else if (signal == "textChanged") {
        // Changing the text emits textChanged, which runs the slot wired to it.
        qobject_cast<QLineEdit*>(object)->setText("someone@example.org");
    } else {
        // Signals are methods in the meta-object, so editingFinished or returnPressed is emitted
        // by name. The direct connection runs the slot before the compare. invokeMethod returns
        // false if no such signal exists.
        QVERIFY(QMetaObject::invokeMethod(object, qPrintable(signal), Qt::DirectConnection));
    }
    QCOMPARE(w.calls, expected);
}

void TestForm::texts()
{
    // Each non-empty line holds three tab-separated cells: object name, property name and expected
    // text.
    QFile file(ZurevidTest::sourcePath("/mainwindow/form/formtexts.tsv"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    FormTestWindow w;
    int rows = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Blank lines, including a trailing one, are skipped and not counted.
        if (line.isEmpty())
            continue;
        const QStringList cells = line.split('\t');
        QCOMPARE(cells.size(), 3);
        const QString name = cells.at(0);
        const QString property = cells.at(1);
        // The file writes line breaks as a literal backslash followed by n; these become real
        // newlines here.
        const QString text = QString(cells.at(2)).replace("\\n", "\n");
        // findChild does not return the window itself, so the window's own rows are matched by its
        // name.
        QObject* object = name == "VxUtilityMainWindow" ? &w : w.findChild<QObject*>(name);
        QVERIFY2(object, qPrintable(name));
        QString actual;
        // "itemN" reads combo item N: "item3" gives mid(4) = "3", so itemText(3) is read.
        if (property.startsWith("item"))
            actual = qobject_cast<QComboBox*>(object)->itemText(property.mid(4).toInt());
        else
            actual = object->property(qPrintable(property)).toString();
        QVERIFY2(actual == text,
                 qPrintable(name + "." + property + ": \"" + actual + "\" != \"" + text + "\""));
        ++rows;
    }
    // 533 rows must be checked, so a line dropped from the file also fails.
    QCOMPARE(rows, 533);

    // A few texts whose blanks, line breaks and markup are easy to lose.
    auto& ui = w.ui;
    QCOMPARE(ui.labelConnectivityText->text(), QString("No devices\n connected."));
    // The trailing blank is part of the text and must be kept.
    QCOMPARE(ui.labelUpdateFirmwarePageHeader->text(),
             QString("Select the kelm monitor you want to update. "));
    QCOMPARE(ui.pushButtonUpdateBetaFirmware->accessibleDescription(),
             QString("Click to install beta test firmware on your monitor.  "));
    QCOMPARE(ui.labelKelm5ReleaseWhatsNew->text(), QString("<font color=\"blue\">What's New?</font>"));
    QCOMPARE(
        ui.frameUpdateFirmware->accessibleDescription(),
        QString("<html><head/><body><p>Go to the update firmware screen when clicked</p></body></html>"));
    QCOMPARE(ui.pushButtonUploadUSB->accessibleDescription(),
             QString("Upload workouts from USB Flash Drive when clicked."));
    QCOMPARE(ui.deleteWorkoutsButtonGroup->title(), QString("Workouts To Delete"));
    QCOMPARE(
        ui.autoOpenCheckBox_2->toolTip(),
        QString("Check this box to launch Excel (or other external application) and open the results file."));
    QCOMPARE(ui.labelDataViewerStatus->text(), QString("TextLabel"));
    QCOMPARE(w.windowTitle(), QString("Velmarix Zurevid Version"));

    // The new-drive prompt carries exactly one parenthesised place for the drive's description.
    const QString prompt = ui.labelEnterUserNamePrompt1->text();
    // Exactly one opening and one closing parenthesis.
    QCOMPARE(prompt.count('('), 1);
    QCOMPARE(prompt.count(')'), 1);
    QVERIFY(prompt.startsWith("A new drive (?) has been found."));

    // Only the three check boxes have tool tips.
    for (QWidget* widget : w.findChildren<QWidget*>()) {
        if (!widget->toolTip().isEmpty())
            QVERIFY2(widget->objectName().startsWith("autoOpenCheckBox"), qPrintable(widget->objectName()));
    }
}

void TestForm::languageItems()
{
    const QStringList items = {"Default",    "English", "Español", "Français", "Deutsch",   "Italiano",
                               "Nederlands", "Svenska", "Suomi",   "Dansk",    "Português", "Slavak",
                               "中国",       "日本語",  "한국어",  "Russian"};
    FormTestWindow w;
    // Both language boxes must hold the same 16 items in the same order.
    for (QComboBox* box : {w.ui.languageComboBox, w.ui.languageTypeComboBox}) {
        QCOMPARE(box->count(), items.size());
        for (int i = 0; i < items.size(); ++i) {
            QCOMPARE(box->itemText(i), items.at(i));
            // The items carry only text: no data and no icon.
            QVERIFY(!box->itemData(i).isValid());
            QVERIFY(box->itemIcon(i).isNull());
        }
    }
}

void TestForm::emailPattern_data()
{
    QTest::addColumn<QString>("text");
    // The state is stored as an int so that the row data can hold QValidator::State values.
    QTest::addColumn<int>("state");
    const int acceptable = QValidator::Acceptable;
    const int intermediate = QValidator::Intermediate;
    const int invalid = QValidator::Invalid;
    QTest::newRow("plain") << "a@b.co" << acceptable;
    QTest::newRow("upper case") << "A.B@C.INFO" << acceptable;
    QTest::newRow("long top-level domain") << "x@y.museum" << acceptable;
    // A top-level part of 63 letters is still acceptable.
    QTest::newRow("sixty-three letters") << "x@y." + QString(63, 'a') << acceptable;
    // Intermediate means the text may still become acceptable by typing more. A single letter
    // after the dot is not yet complete.
    QTest::newRow("one letter after the dot") << "a@b.c" << intermediate;
    QTest::newRow("empty") << "" << intermediate;
    QTest::newRow("no at sign yet") << "someone" << intermediate;
    // Invalid means no further typing can make the text acceptable.
    QTest::newRow("leading dot") << ".a@b.co" << invalid;
    QTest::newRow("blank") << "a b@c.de" << invalid;
    QTest::newRow("two at signs") << "a@b@c.de" << invalid;
}

void TestForm::emailPattern()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    // The pattern is compiled case-insensitive here, which is what lets the upper-case row be
    // accepted.
    QRegularExpressionValidator validator(
        QRegularExpression(FormPatterns::emailPattern(), QRegularExpression::CaseInsensitiveOption));
    // validate takes the cursor position by reference. Starting at 0 is enough here.
    int pos = 0;
    QCOMPARE(int(validator.validate(text, pos)), state);
}

void TestForm::translationCatalogue()
{
    // The catalogues are built beside bin/, where the program looks for "VelmarixUtility_<locale>".
    QTranslator translator;
    // load returns false when the compiled catalogue is not found under the build's
    // Resources/Translations folder.
    QVERIFY(translator.load("VelmarixUtility_en", ZurevidTest::binaryPath("/Resources/Translations")));
    QFile source(ZurevidTest::sourcePath("/resources/translations/VelmarixUtility_en.ts"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray ts = source.readAll();
    // The source catalogue holds exactly one context, the window's.
    QCOMPARE(ts.count("<name>"), 1);
    QVERIFY(ts.contains("<name>VxUtilityMainWindow</name>"));
    // The source text keeps its trailing blank, matching the header text checked in texts().
    // Otherwise the translation would not match at run time.
    QVERIFY(ts.contains("<source>Select the kelm monitor you want to update. </source>"));
}

void TestForm::machineRadioForMonitor_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("modelType");
    // An empty radio name means the function must return an empty string: no machine button
    // applies.
    QTest::addColumn<QString>("radio");
    QTest::newRow("older rower") << 4 << 0 << QString();
    QTest::newRow("older ski") << 6 << 0 << QString();
    QTest::newRow("beyond the table") << 24 << 0 << QString();
    QTest::newRow("rower, type 0") << 7 << 0 << "radioButtonConvertToSeries4";
    QTest::newRow("rower, type 1") << 12 << 1 << "radioButtonConvertToSeries3";
    QTest::newRow("rower, type 2") << 21 << 2 << "radioButtonConvertToSeries1";
    // A model type outside those covered by the rows gives no button.
    QTest::newRow("rower, unknown type") << 9 << 3 << QString();
    // Code 8 is the first ski machine of the newest generation: never a rower model.
    QTest::newRow("ski, hardware 1") << 8 << 0 << "radioButtonConvertToNordane";
    QTest::newRow("ski, hardware 6") << 22 << 2 << "radioButtonConvertToNordane";
    QTest::newRow("bike, hardware 2") << 11 << 0 << "radioButtonConvertToBike";
    QTest::newRow("bike, hardware 6") << 23 << 1 << "radioButtonConvertToBike";
}

void TestForm::machineRadioForMonitor()
{
    QFETCH(int, code);
    QFETCH(int, modelType);
    QFETCH(QString, radio);
    // The function is asked directly, without a window.
    const QString name = FormPatterns::machineRadioForMonitor(code, modelType);
    QCOMPARE(name, radio);
    // A returned name must belong to a button of the machine group. findChild returns null for an
    // unknown name, and the group's list never contains null, so an unknown name fails here.
    if (!name.isEmpty())
        QVERIFY(m_window->ui.buttonGroupMachineSelect->buttons().contains(
            m_window->findChild<QAbstractButton*>(name)));
}

// Creates the application object the widgets need, then runs every test function in declaration
// order.
QTEST_MAIN(TestForm)
#include "tst_form.moc"
