#pragma once

#include "ui_selectdrivedialog.h"

#include <QDialog>

// Asks which drive to use. A plain form like the language choice: the caller fills
// `driveComboBox` and reads its current text after OK. No part of the program asks for a drive
// this way, so nothing opens it.
class selectDriveDialog : public QDialog, public Ui::DriveSelectDialog
{
public:
    selectDriveDialog();
    ~selectDriveDialog() override;
};
