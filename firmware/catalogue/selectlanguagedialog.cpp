/*
 * Builds the language choice form and sets its texts in the current language.
 */
#include "selectlanguagedialog.h"

selectLanguageDialog::selectLanguageDialog()
{
    setupUi(this);
    retranslateUi(this);
}

selectLanguageDialog::~selectLanguageDialog() = default;
