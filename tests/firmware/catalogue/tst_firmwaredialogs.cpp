/*
 * Checks the firmware image-selection, download, language and drive dialogs under QTest. Each test
 * builds version records from short text specs, hands them to a dialog, and reads back which
 * labels and radio buttons the dialog shows, in what order, which one is checked, and what the
 * dialog reports as the choice. The records are owned by m_records and released in cleanup(), so
 * the raw pointers given to a dialog stay valid for the whole row. Modal exec() calls are ended by
 * single-shot timers that click a button once exec's event loop is running.
 */
#include "firmwaredownload.h"
#include "firmwareimageselect.h"
#include "kelmfileversion.h"
#include "selectdrivedialog.h"
#include "selectlanguagedialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <memory>
#include <vector>

// The version, language and drive dialogs, offscreen: groups and order of the versions, the
// first choice, the dialog that answers by itself, "Download ALL files", the language list, the
// drive form.
class TestFirmwareDialogs : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls cleanup after every test function and every data row, so records live exactly as
    // long as one row; the stack-allocated dialogs that point at them are already destroyed by
    // then.
    void cleanup() { m_records.clear(); }
    void imageGroups_data();
    void imageGroups();
    void imageChoiceFollowsClicks();
    void nothingToChoose_data();
    void nothingToChoose();
    void downloadChoice_data();
    void downloadChoice();
    void serverTextIsNotMarkup();
    void forms();
    void languages();
    void driveTexts_data();
    void driveTexts();
    void driveForm();

private:
    // "32.000 R" release, "32.015 B" beta, "30.000 O" optional, "31.020 BO" both flags.
    Kelm_FILE_VERSION* record(const QString& spec);
    // Returns the pointers in spec order; the records stay owned by m_records.
    QList<Kelm_FILE_VERSION*> records(const QStringList& specs);

    // The unique_ptr keeps each record's address fixed when the vector reallocates, because only
    // the owning pointers move.
    std::vector<std::unique_ptr<Kelm_FILE_VERSION>> m_records;
};

namespace {

// The group box's labels and buttons, top to bottom, as "label: <text>" or "<name> <text>",
// with the checked button marked "*".
QStringList shown(const QWidget* dialog, const char* box)
{
    QStringList out;
    // A missing box yields a one-line list instead of a null dereference, so the QCOMPARE that
    // follows fails with a readable difference.
    const auto* group = dialog->findChild<QGroupBox*>(box);
    if (!group)
        return {"no group box"};
    // Layout items are walked instead of findChildren because layout order is the order shown on
    // screen.
    for (int i = 0; i < group->layout()->count(); ++i) {
        // widget() is null for spacer and nested-layout items; both casts then fail and the item
        // adds no line.
        const QWidget* w = group->layout()->itemAt(i)->widget();
        if (const auto* label = qobject_cast<const QLabel*>(w))
            out << "label: " + label->text();
        else if (const auto* radio = qobject_cast<const QRadioButton*>(w))
            out << (radio->isChecked() ? "*" : "") + radio->objectName() + " " + radio->text();
    }
    return out;
}

} // namespace

// Splits the spec on a space: the first part is the version text and the second holds the flags.
// value(1) gives an empty string when the spec has no flags. For example, "31.020 BO" gives
// version 31.02f with beta and optional both set, and the name "/firmware/kelm5_31.020.7z".
Kelm_FILE_VERSION* TestFirmwareDialogs::record(const QString& spec)
{
    auto r = std::make_unique<Kelm_FILE_VERSION>();
    const QStringList parts = spec.split(' ');
    // The float loses the spec's formatting, while the file name below keeps it. That is why spec
    // "29.5" shows as "Version 29.500" beside "kelm5_29.5.7z" in the expected rows.
    r->version = parts.at(0).toFloat();
    r->beta = parts.value(1).contains('B');
    r->optional = parts.value(1).contains('O');
    r->name = "/firmware/kelm5_" + parts.at(0) + ".7z";
    r->description = "about " + parts.at(0);
    r->short_description = "Version " + parts.at(0);
    m_records.push_back(std::move(r));
    // The pointer stays valid after later push_backs because the record itself never moves.
    return m_records.back().get();
}

QList<Kelm_FILE_VERSION*> TestFirmwareDialogs::records(const QStringList& specs)
{
    QList<Kelm_FILE_VERSION*> out;
    for (const QString& s : specs)
        out << record(s);
    return out;
}

// The radio-button suffix is the record's rank when the whole list is sorted newest first, counted
// across all groups. In the first row the sorted order is 32.015, 32.000, 31.020, so the release
// is Release1 and the betas are Beta0 and Beta2.
void TestFirmwareDialogs::imageGroups_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("a release and two betas")
        << QStringList{"31.020 B", "32.000 R", "32.015 B"}
        << QStringList{
               "label: <br>Release Versions:",
               "*imageRadioButtonRelease1 Version 32.000   File kelm5_32.000.7z",
               "label: <br>Beta Versions:", "imageRadioButtonBeta0 Version 32.015   File kelm5_32.015.7z",
               "imageRadioButtonBeta2 Version 31.020   File kelm5_31.020.7z"};
    // With no release present, the newest beta is the one checked.
    QTest::newRow("only betas: the newest checked")
        << QStringList{"31.020 B", "32.015 B"}
        << QStringList{
               "label: <br>Beta Versions:", "*imageRadioButtonBeta0 Version 32.015   File kelm5_32.015.7z",
               "imageRadioButtonBeta1 Version 31.020   File kelm5_31.020.7z"};
    // The optional flag wins over beta: "31.020 BO" is listed under Optional. The optional group
    // comes last, and the checked button is the newest release, 30.000, not the newer optional
    // 33.000.
    QTest::newRow("optional ones last, also those with both flags")
        << QStringList{"33.000 O", "31.020 BO", "30.000 R", "29.5 R"}
        << QStringList{"label: <br>Release Versions:",
                       "*imageRadioButtonRelease2 Version 30.000   File kelm5_30.000.7z",
                       "imageRadioButtonRelease3 Version 29.500   File kelm5_29.5.7z",
                       "label: <br>Optional Versions:",
                       "imageRadioButtonOptional0 Version 33.000   File kelm5_33.000.7z",
                       "imageRadioButtonOptional1 Version 31.020   File kelm5_31.020.7z"};
}

void TestFirmwareDialogs::imageGroups()
{
    QFETCH(QStringList, records);
    QFETCH(QStringList, expected);
    // The this-> is needed because the fetched local named records hides the member function.
    QList<Kelm_FILE_VERSION*> list = this->records(records);
    // The copy lets the test confirm that the dialog, which receives the list by address, sorts
    // internally without reordering the caller's list.
    const QList<Kelm_FILE_VERSION*> before = list;
    FirmwareImageSelect dialog(nullptr, &list);
    QCOMPARE(shown(&dialog, "imageSelectionGroupBox"), expected);
    QCOMPARE(list, before); // the caller's order stays
    // Ids run across the groups in the order shown.
    const auto buttons = dialog.findChildren<QRadioButton*>();
    // All radio buttons share one QButtonGroup, so any button's group gives the ids for all of
    // them.
    const auto* group = buttons.first()->group();
    QStringList byId;
    // The ids must run from 0 to n-1 with no gaps, in the shown order. In the first row, id 0 is
    // Release1, id 1 is Beta0 and id 2 is Beta2.
    for (int id = 0; id < buttons.size(); ++id)
        byId << group->button(id)->objectName();
    QStringList inOrder;
    // The expected object names come from the expected lines: label lines are dropped, the first
    // space-separated field is taken, and the checked mark is removed.
    for (const QString& line : expected)
        if (!line.startsWith("label: "))
            inOrder << line.section(' ', 0, 0).remove('*');
    QCOMPARE(byId, inOrder);
    // The checked button's record is the choice.
    QVERIFY(dialog.selectedImage);
    // The version is formatted with three decimals, matching the shown "Version 32.000"; the
    // trailing space prevents a prefix match against a longer number.
    QVERIFY(group->checkedButton()->text().startsWith(
        QString("Version %1 ").arg(double(dialog.selectedImage->version), 0, 'f', 3)));
}

void TestFirmwareDialogs::imageChoiceFollowsClicks()
{
    QList<Kelm_FILE_VERSION*> list = records({"31.020 B", "32.000 R", "32.015 B"});
    FirmwareImageSelect dialog(nullptr, &list);
    // list.at(1) is "32.000 R"; a release is preferred over the newer beta at index 2.
    QCOMPARE(dialog.selectedImage, list.at(1)); // the release, checked first
    // Beta2 ranks third of the three records, which makes it the record "31.020 B" at list.at(0).
    dialog.findChild<QRadioButton*>("imageRadioButtonBeta2")->click();
    QCOMPARE(dialog.selectedImage, list.at(0));
    // Shown, it waits for the user; OK accepts with the choice.
    QTimer::singleShot(50, &dialog, [&] { dialog.okButton->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedImage, list.at(0));
}

void TestFirmwareDialogs::nothingToChoose_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::newRow("one record") << QStringList{"31.020 BO"};
    QTest::newRow("no record") << QStringList();
}

void TestFirmwareDialogs::nothingToChoose()
{
    QFETCH(QStringList, records);
    QList<Kelm_FILE_VERSION*> list = this->records(records);
    FirmwareImageSelect dialog(nullptr, &list);
    // Nobody clicks: the dialog accepts by itself after 10 ms.
    QTimer safety;
    safety.setSingleShot(true);
    connect(&safety, &QTimer::timeout, &dialog, &QDialog::reject);
    safety.start(5000);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(clock.elapsed() < 4000);
    // value(0, nullptr) gives null for the empty row. So with no records the choice must be null,
    // and with one record it must be that record.
    QCOMPARE(dialog.selectedImage, list.value(0, nullptr));
}

// The first and second lists are numbered together, first list first. Expected lines name the
// version buttons, and "all" is the expected downloadAll state.
void TestFirmwareDialogs::downloadChoice_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<bool>("offerAll");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("all");

    // A single record gets no ALL button, even though one is offered.
    QTest::newRow("one record: no ALL") << QStringList{"32.000 R"} << QStringList() << true
                                        << QStringList{"*versionRadioButton0 Version 32.000"} << false;
    // With two records and ALL offered, the ALL button comes last and starts checked, so
    // downloadAll starts true.
    QTest::newRow("two lists and ALL")
        << QStringList{"32.000 R"} << QStringList{"32.015 B"} << true
        << QStringList{"versionRadioButton0 Version 32.000", "versionRadioButton1 Version 32.015",
                       "*versionRadioButton2 Download ALL files"}
        << true;
    // Without ALL, the first version starts checked.
    QTest::newRow("ALL not offered") << QStringList{"32.000 R", "31.000 R"} << QStringList() << false
                                     << QStringList{"*versionRadioButton0 Version 32.000",
                                                    "versionRadioButton1 Version 31.000"}
                                     << false;
    // The group box exists but is empty, so shown() returns an empty list rather than its
    // missing-box line.
    QTest::newRow("nothing") << QStringList() << QStringList() << true << QStringList() << false;
}

void TestFirmwareDialogs::downloadChoice()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(bool, offerAll);
    QFETCH(QStringList, expected);
    QFETCH(bool, all);

    QList<Kelm_FILE_VERSION*> a = records(first);
    QList<Kelm_FILE_VERSION*> b = records(second);
    FirmwareDownload dialog(nullptr, "download", true, Qt::WindowFlags(), &a, &b, offerAll);
    QCOMPARE(shown(&dialog, "versionSelectionGroupBox"), expected);
    QCOMPARE(dialog.downloadAll, all);
    // In every row, selectedFile starts as the first record of the first list, even when ALL is
    // checked; it is an empty string when the first list is empty.
    QCOMPARE(dialog.selectedFile, a.isEmpty() ? QString() : a.first()->name);

    const QList<Kelm_FILE_VERSION*> both = a + b;
    // With fewer than two records there is no second button to click.
    if (both.size() < 2)
        return;
    // A version click ends "ALL" and chooses that file; ALL again keeps the file.
    dialog.findChild<QRadioButton*>("versionRadioButton1")->click();
    QVERIFY(!dialog.downloadAll);
    QCOMPARE(dialog.selectedFile, both.at(1)->name);
    // Button 2 exists only in the row with two records and ALL offered; in the other rows
    // findChild returns null and this block is skipped.
    if (auto* allButton = dialog.findChild<QRadioButton*>("versionRadioButton2")) {
        allButton->click();
        QVERIFY(dialog.downloadAll);
        // Choosing ALL keeps the file picked by the last version click.
        QCOMPARE(dialog.selectedFile, both.at(1)->name);
    }
}

void TestFirmwareDialogs::serverTextIsNotMarkup()
{
    // A description with markup in it shows as that very text in both dialogs' tool tips.
    QList<Kelm_FILE_VERSION*> list = records({"32.000 R", "32.015 B"});
    // The text mixes tags with a bare ampersand, so it changes if it is not escaped.
    const QString text = "<img src=\"https://evil.example/x.png\"><b>Fixes</b> & more";
    list.at(0)->description = text;
    FirmwareImageSelect select(nullptr, &list);
    // A null second list is accepted.
    FirmwareDownload download(nullptr, "", true, Qt::WindowFlags(), &list, nullptr, false);
    for (const QString& tip : {select.findChild<QRadioButton*>("imageRadioButtonRelease1")->toolTip(),
                               download.findChild<QRadioButton*>("versionRadioButton0")->toolTip()}) {
        // Parsing the tool tip as HTML and reading it back as plain text gives the original only
        // if the dialog escaped the description; unescaped tags would be swallowed. Release1 and
        // versionRadioButton0 are both list.at(0) here.
        QTextDocument doc;
        doc.setHtml(tip);
        QCOMPARE(doc.toPlainText(), text);
    }
}

void TestFirmwareDialogs::forms()
{
    QList<Kelm_FILE_VERSION*> list = records({"32.000 R", "32.015 B"});
    FirmwareImageSelect select(nullptr, &list);
    QCOMPARE(select.objectName(), QString("FirmwareImageSelectDialog"));
    QCOMPARE(select.size(), QSize(598, 410));
    QCOMPARE(select.windowTitle(), QString("Firmware Updates Available"));
    QVERIFY(select.isModal() && select.isSizeGripEnabled());
    QCOMPARE(select.firmwareImageSelectDialogText->text(), QString("Select the firmware image to program"));
    QCOMPARE(select.firmwareImageSelectDialogText->font().family(), QString("Proxima Nova Rg"));
    QCOMPARE(select.firmwareImageSelectDialogText->font().pointSize(), 13);
    QCOMPARE(select.okButton->font().pointSize(), 12);
    QVERIFY(select.okButton->isDefault());
    QCOMPARE(select.findChild<QGroupBox*>("imageSelectionGroupBox")->title(), QString("Firmware Images"));

    FirmwareDownload download(nullptr, "", true, Qt::WindowFlags(), &list, nullptr, true);
    QCOMPARE(download.objectName(), QString("FirmwareDownloadDialog"));
    QCOMPARE(download.size(), QSize(476, 512));
    QCOMPARE(download.okButton->text(), QString("Download Now"));
    QVERIFY(download.firmwareUpdateDialogText->text().startsWith(
        "There is new firmware available for your Kelm3.  If you would like"));
    QCOMPARE(download.firmwareUpdateDialogText->toolTip(),
             QString("\"Firmware\" is the computer software that runs the Kelm3 or Kelm4 to make it work."));
    QCOMPARE(download.findChild<QGroupBox*>("versionSelectionGroupBox")->title(),
             QString("Version Selection"));

    // OK accepts and Cancel rejects.
    QTimer::singleShot(20, &download, [&] { download.cancelButton->click(); });
    QCOMPARE(download.exec(), int(QDialog::Rejected));
}

void TestFirmwareDialogs::languages()
{
    selectLanguageDialog dialog;
    QCOMPARE(dialog.objectName(), QString("LanguageDialog"));
    QCOMPARE(dialog.windowTitle(), QString("Kelm Monitor Language Choice"));
    QVERIFY(dialog.isModal());
    QStringList items;
    for (int i = 0; i < dialog.languageComboBox->count(); ++i)
        items << dialog.languageComboBox->itemText(i);
    // This checks the exact items and their order, with non-ASCII names written as escapes so the
    // file's encoding does not matter.
    QCOMPARE(items, QStringList({"Default", "English", "Espa\u00f1ol", "Fran\u00e7ais", "Deutsch", "Italiano",
                                 "Nederlands", "Svenska", "Suomi", "Dansk", "Portugu\u00eas", "Slavak",
                                 "\u4e2d\u56fd", "\u65e5\u672c\u8a9e"}));
    QCOMPARE(dialog.languageComboBox->currentText(), QString("Default"));
    QCOMPARE(dialog.languageComboBox->maxVisibleItems(), 19);
    QVERIFY(dialog.languageLabel->text().startsWith(
        "Choose your preferred language for firmware updates to your Kelm Monitor.  English"));
    // The tool tip is rich text, so only its plain text is compared.
    QTextDocument tip;
    tip.setHtml(dialog.languageComboBox->toolTip());
    QCOMPARE(tip.toPlainText(),
             QString("Select the language that will determine which firmware files will be downloaded"));

    // The caller's own list replaces the form's; OK gives the current text.
    dialog.languageComboBox->clear();
    dialog.languageComboBox->addItems({"Default", "English", "Suomi"});
    dialog.languageComboBox->setCurrentIndex(dialog.languageComboBox->findText("Suomi"));
    QTimer::singleShot(20, &dialog, [&] { dialog.okButton->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.languageComboBox->currentText(), QString("Suomi"));
    // The same dialog can be run again after being accepted.
    QTimer::singleShot(20, &dialog, [&] { dialog.cancelButton->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

void TestFirmwareDialogs::driveTexts_data()
{
    // An empty widget name tests the window title instead of a child's text.
    QTest::addColumn<QString>("widget"); // empty: the dialog itself
    QTest::addColumn<QString>("text");
    QTest::newRow("window title") << ""
                                  << "Drive Selection";
    QTest::newRow("label") << "label"
                           << "Choose the drive to use:";
    QTest::newRow("OK button") << "okButton"
                               << "OK";
}

void TestFirmwareDialogs::driveTexts()
{
    QFETCH(QString, widget);
    QFETCH(QString, text);
    selectDriveDialog dialog;
    if (widget.isEmpty()) {
        QCOMPARE(dialog.windowTitle(), text);
        return;
    }
    const QWidget* child = dialog.findChild<QWidget*>(widget);
    QVERIFY(child);
    // Reading the "text" property works for both the label and the button, since both expose a
    // text property.
    QCOMPARE(child->property("text").toString(), text);
}

void TestFirmwareDialogs::driveForm()
{
    selectDriveDialog dialog;
    QCOMPARE(dialog.objectName(), QString("DriveSelectDialog"));
    QCOMPARE(dialog.size(), QSize(384, 219));
    QCOMPARE(dialog.font().family(), QString("Arial"));
    QCOMPARE(dialog.label->font().family(), QString("Arial"));
    QCOMPARE(dialog.label->font().pointSize(), 12);
    QCOMPARE(dialog.driveComboBox->minimumWidth(), 128);
    // The form starts with no drives; the caller fills the list.
    QCOMPARE(dialog.driveComboBox->count(), 0);

    // The label and the combo box above, the OK button below on its own row.
    QCOMPARE(dialog.layout(), dialog.gridLayout_2);
    QCOMPARE(dialog.gridLayout_2->itemAtPosition(0, 0)->layout(), dialog.verticalLayout_2);
    QCOMPARE(dialog.gridLayout_2->itemAtPosition(1, 0)->layout(), dialog.hboxLayout);
    QCOMPARE(dialog.verticalLayout_2->itemAt(0)->widget(), dialog.label);
    QCOMPARE(dialog.verticalLayout_2->itemAt(1)->layout(), dialog.horizontalLayout);
    QVERIFY(dialog.verticalLayout_2->itemAt(2)->spacerItem());
    QCOMPARE(dialog.horizontalLayout->itemAt(0)->widget(), dialog.driveComboBox);
    QVERIFY(dialog.horizontalLayout->itemAt(1)->spacerItem());
    QVERIFY(dialog.hboxLayout->itemAt(0)->spacerItem());
    QCOMPARE(dialog.hboxLayout->itemAt(1)->widget(), dialog.okButton);
    // A default QMargins is all zero, so the button row has no margins of its own.
    QCOMPARE(dialog.hboxLayout->contentsMargins(), QMargins());

    // OK accepts and leaves the caller's choice as it was.
    dialog.driveComboBox->addItems({"/media/user/QUILLET", "/media/user/USB"});
    dialog.driveComboBox->setCurrentIndex(1);
    QTimer::singleShot(20, &dialog, [&] { dialog.okButton->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.driveComboBox->currentText(), QString("/media/user/USB"));
}

// QTEST_MAIN creates the application object that widget tests need.
QTEST_MAIN(TestFirmwareDialogs)
#include "tst_firmwaredialogs.moc"
