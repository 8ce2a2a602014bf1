/*
 * Builds the drive choice form and sets its texts in the current language.
 */
#include "selectdrivedialog.h"

selectDriveDialog::selectDriveDialog()
{
    setupUi(this);
    retranslateUi(this);
}

selectDriveDialog::~selectDriveDialog() = default;
