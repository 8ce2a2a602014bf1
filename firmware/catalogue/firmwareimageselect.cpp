/*
 * Shows a monitor's local firmware versions as radio buttons under up to three headings (release,
 * beta, optional), newest first. A sorted copy of the caller's list is walked once per heading,
 * each record landing in exactly one heading, and imageMap ties every button to its record so that
 * a click sets selectedImage. The first button created is checked and selected. With fewer than
 * two records the dialog accepts itself shortly after opening, and the caller reads selectedImage
 * afterwards.
 */
#include "firmwareimageselect.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A description from the web as a tool tip: shown as the text it is, never read as markup.
QString plainToolTip(const QString& text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace

FirmwareImageSelect::FirmwareImageSelect(QWidget* parent, QList<Kelm_FILE_VERSION*>* images)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setupUi(this);
    selectedImage = nullptr;
    okButton->setEnabled(true);

    // The caller's list keeps its order.
    QList<Kelm_FILE_VERSION*> sorted = images ? *images : QList<Kelm_FILE_VERSION*>();
    // stable_sort with VersionCompare puts greater versions first and keeps the caller's order
    // among equal versions; for example, 2.1, 1.0, 2.1 becomes 2.1, 2.1, 1.0 with the two 2.1
    // records in their original order.
    std::stable_sort(sorted.begin(), sorted.end(), VersionCompare());

    imageSelectionGroupBox = new QGroupBox(this);
    imageSelectionGroupBox->setObjectName(QStringLiteral("imageSelectionGroupBox"));
    QFont groupFont(QStringLiteral("Proxima Nova Rg"), 10);
    groupFont.setWeight(QFont::Medium);
    imageSelectionGroupBox->setFont(groupFont);
    imageSelectionGroupBox->setTitle(
        QCoreApplication::translate("FirmwareImageSelectDialog", "Firmware Images"));
    imageButtonGroup = new QButtonGroup(this);
    imageButtonGroup->setExclusive(true);
    auto* layout = new QVBoxLayout(imageSelectionGroupBox);

    struct Group
    {
        const char* label;
        const char* labelName;
        const char* buttonName;
        bool (*member)(const Kelm_FILE_VERSION*);
    };
    // The predicates split every record into exactly one group: optional wins over beta, so an
    // optional beta appears only under "Optional Versions".
    static const Group groups[] = {
        {"<br>Release Versions:", "releaseImageListLabel", "Release",
         [](const Kelm_FILE_VERSION* r) { return !r->beta && !r->optional; }},
        {"<br>Beta Versions:", "betaImageListLabel", "Beta",
         [](const Kelm_FILE_VERSION* r) { return r->beta && !r->optional; }},
        {"<br>Optional Versions:", "optionalImageListLabel", "Optional",
         [](const Kelm_FILE_VERSION* r) { return r->optional; }},
    };
    int id = 0;
    for (const Group& group : groups) {
        // A group with no members gets no heading at all.
        if (std::none_of(sorted.cbegin(), sorted.cend(), group.member))
            continue;
        auto* label = new QLabel(QCoreApplication::translate("ImageSelectionDialog", group.label),
                                 imageSelectionGroupBox);
        label->setObjectName(QLatin1String(group.labelName));
        layout->addWidget(label);
        for (int i = 0; i < sorted.size(); ++i) {
            Kelm_FILE_VERSION* record = sorted.at(i);
            if (!group.member(record))
                continue;
            auto* button = new QRadioButton(imageSelectionGroupBox);
            // The suffix is the record's index in the sorted list, not the button id, so names
            // stay unique across groups but skip numbers.
            button->setObjectName(QStringLiteral("imageRadioButton") + QLatin1String(group.buttonName) +
                                  QString::number(i));
            button->setToolTip(plainToolTip(record->description));
            // The version is shown with three decimals (1.5 shows as "1.500") and only the
            // file-name part of record->name.
            button->setText(QCoreApplication::translate("QDialog", "Version %1   File %2")
                                .arg(QString::number(double(record->version), 'f', 3),
                                     QFileInfo(record->name).fileName()));
            layout->addWidget(button);
            // Ids run on across groups. The click slot finds the record through imageMap, not
            // through the id.
            imageButtonGroup->addButton(button, id++);
            imageMap.insert(button, record);
            // The first button of the first non-empty group is checked, which is the newest
            // release when there is one.
            if (!selectedImage) {
                button->setChecked(true);
                selectedImage = record;
            }
        }
    }

    // The choices stay together at the top however tall the dialog is.
    layout->addStretch();

    // This tests the caller's list, so null or one record accepts. A single record leaves
    // selectedImage pointing at it; none leaves it null. The timer defers accept() until the
    // dialog's event loop runs.
    if (!images || images->size() < 2) {
        // Nothing to choose: the one record (or none) is the answer.
        QTimer::singleShot(10, this, &QDialog::accept);
    } else {
        // Clicks are only listened to when there is a real choice.
        connect(imageButtonGroup, &QButtonGroup::buttonClicked, this,
                &FirmwareImageSelect::imageRadioButtonClicked);
    }
    scrollFrame->setWidget(imageSelectionGroupBox);
    imageSelectionGroupBox->adjustSize();
    scrollFrame->adjustSize();
    scrollFrame->show();
}

FirmwareImageSelect::~FirmwareImageSelect() = default;

void FirmwareImageSelect::imageRadioButtonClicked(QAbstractButton* button)
{
    // A button not found in the map leaves the current choice unchanged.
    selectedImage = imageMap.value(button, selectedImage);
}
