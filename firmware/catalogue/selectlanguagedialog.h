#pragma once

#include "ui_selectlanguagedialog.h"

#include <QDialog>

// Asks which language the monitor firmware updates should be in. A plain form: the caller
// fills `languageComboBox` with the languages on offer and reads its current text after OK.
class selectLanguageDialog : public QDialog, public Ui::LanguageDialog
{
public:
    selectLanguageDialog();
    ~selectLanguageDialog() override;
};
