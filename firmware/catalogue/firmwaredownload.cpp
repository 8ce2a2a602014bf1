/*
 * Builds the download dialog's choices at run time: the records of both lists, concatenated in
 * order, become radio buttons in one exclusive group. Each button's id equals its record's index
 * in fileNames, so the checked id leads straight to a file name. An optional extra "Download ALL
 * files" button is given id count, one past the last file. The two click slots keep selectedFile
 * and downloadAll in step with the choice the caller reads once the dialog closes.
 */
#include "firmwaredownload.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

FirmwareDownload::FirmwareDownload(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags,
                                   QList<Kelm_FILE_VERSION*>* first, QList<Kelm_FILE_VERSION*>* second,
                                   bool offerAll)
    : QDialog(parent, flags)
{
    Q_UNUSED(name);
    Q_UNUSED(modal);
    setupUi(this);
    // Starts false. It becomes true only when the extra button is added below or later clicked.
    downloadAll = false;

    versionSelectionGroupBox = new QGroupBox(this);
    versionSelectionGroupBox->setObjectName(QStringLiteral("versionSelectionGroupBox"));
    QFont groupFont(QStringLiteral("Arial"), 10);
    groupFont.setWeight(QFont::Medium);
    versionSelectionGroupBox->setFont(groupFont);
    versionSelectionGroupBox->setTitle(
        QCoreApplication::translate("FirmwareDownloadDialog", "Version Selection"));
    versionButtonGroup = new QButtonGroup(this);
    versionButtonGroup->setExclusive(true);
    auto* layout = new QVBoxLayout(versionSelectionGroupBox);

    QList<Kelm_FILE_VERSION*> records;
    if (first)
        records += *first;
    if (second)
        records += *second;
    // The index k serves as button id, object name suffix and position in fileNames alike, so the
    // three stay aligned.
    for (int k = 0; k < records.size(); ++k) {
        const Kelm_FILE_VERSION* record = records.at(k);
        auto* button = new QRadioButton(versionSelectionGroupBox);
        button->setObjectName(QStringLiteral("versionRadioButton") + QString::number(k));
        // Server text: shown as the text it is, never read as markup.
        button->setToolTip(record->description.isEmpty()
                               ? QString()
                               : Qt::convertFromPlainText(record->description, Qt::WhiteSpaceNormal));
        button->setText(record->short_description);
        layout->addWidget(button);
        versionButtonGroup->addButton(button, k);
        connect(button, &QRadioButton::clicked, this, &FirmwareDownload::versionButtonClicked);
        fileNames << record->name;
        // The first record is checked and selected. If "Download ALL files" is then added, it
        // takes the check, but selectedFile still names this first record.
        if (k == 0) {
            button->setChecked(true);
            selectedFile = record->name;
        }
    }

    const int count = int(records.size());
    // With a single record there is nothing to download "all" of, so the button is offered only
    // for two or more records.
    if (offerAll && count > 1) {
        auto* button = new QRadioButton(versionSelectionGroupBox);
        button->setObjectName(QStringLiteral("versionRadioButton") + QString::number(count));
        button->setToolTip(QCoreApplication::translate(
            "QDialog", "Select this button to download all of the firmware files listed above"));
        button->setText(QCoreApplication::translate("QDialog", "Download ALL files"));
        layout->addWidget(button);
        versionButtonGroup->addButton(button, count);
        button->setChecked(true);
        downloadAll = true;
        connect(button, &QRadioButton::clicked, this, &FirmwareDownload::downloadAllVersionButtonClicked);
    }

    // The choices stay together at the top however tall the dialog is.
    layout->addStretch();

    scrollFrame->setWidget(versionSelectionGroupBox);
    scrollFrame->show();
}

FirmwareDownload::~FirmwareDownload() = default;

void FirmwareDownload::versionButtonClicked()
{
    // Picking a single version turns off "all". The range check skips the "all" button's id
    // (count), which has no file name.
    downloadAll = false;
    const int id = versionButtonGroup->checkedId();
    if (id >= 0 && id < fileNames.size())
        selectedFile = fileNames.at(id);
}

void FirmwareDownload::downloadAllVersionButtonClicked()
{
    downloadAll = true;
}
