/*
 * Sets up the warning dialog from its form and shows or hides its device icons from the counts and
 * flags it is given.
 */
#include "multipledevicewarningdialog.h"

#include "ui_multipledevicewarningdialog.h"

MultipleDeviceWarningDialog::MultipleDeviceWarningDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::MultipleDeviceWarningDialog)
{
    ui->setupUi(this);
    // setWindowFlags replaces the form's flags, so the dialog gets a customised frame and never
    // takes focus.
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowDoesNotAcceptFocus);
}

MultipleDeviceWarningDialog::~MultipleDeviceWarningDialog()
{
    delete ui;
}

void MultipleDeviceWarningDialog::updateIcons(UINT8_T readers, bool cardInReader, UINT8_T olderMonitors,
                                              bool cardInMonitor, UINT8_T newestMonitors, bool flashDrive)
{
    // The first reader icon follows a card in the reader rather than the reader count, while the
    // first Kelm5 icon appears for one or more newest monitors.
    ui->labelReaderIcon->setVisible(cardInReader);
    ui->labelReaderIcon_2->setVisible(readers >= 2);
    ui->labelKelmWithCardIcon->setVisible(cardInMonitor);
    ui->labelKelmWithCardIcon_2->setVisible(olderMonitors >= 2);
    ui->labelUSBIcon->setVisible(flashDrive);
    ui->labelKelm5Icon->setVisible(newestMonitors != 0);
    ui->labelKelm5Icon_2->setVisible(newestMonitors >= 2);
}
