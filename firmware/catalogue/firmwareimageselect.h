#pragma once

#include "kelmfileversion.h"
#include "ui_firmwareimageselect.h"

#include <QDialog>
#include <QList>
#include <QMap>

class QAbstractButton;
class QButtonGroup;
class QGroupBox;

// Newest first: true when the first record's version is greater.
struct VersionCompare
{
    bool operator()(const Kelm_FILE_VERSION* a, const Kelm_FILE_VERSION* b) const
    {
        return a->version > b->version;
    }
};

// Lets the user pick one of a monitor model's local firmware versions: release, beta and
// optional versions in groups, newest first, the first one checked. With fewer than two
// records there is nothing to choose and the dialog accepts itself. It never owns the records.
class FirmwareImageSelect : public QDialog, public Ui::FirmwareImageSelectDialog
{
    Q_OBJECT

public:
    FirmwareImageSelect(QWidget* parent, QList<Kelm_FILE_VERSION*>* images);
    ~FirmwareImageSelect() override;

    // The chosen record; null until a button exists. Read after the dialog has closed.
    Kelm_FILE_VERSION* selectedImage = nullptr;

public slots:
    void imageRadioButtonClicked(QAbstractButton* button);

private:
    QGroupBox* imageSelectionGroupBox = nullptr;
    QButtonGroup* imageButtonGroup = nullptr;
    QMap<QAbstractButton*, Kelm_FILE_VERSION*> imageMap;
};
