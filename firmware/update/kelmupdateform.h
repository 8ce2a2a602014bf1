#pragma once

// The four widgets of the main window's form that the firmware update object writes to. The
// form's library stands above the firmware libraries, so the update object does not see the
// generated form class: the main window hands the widgets over with KelmUpdateForm::from(ui).
class QLabel;
class QWidget;
class UpdateWidget;

struct KelmUpdateForm
{
    // Parent of every message box of the update object.
    QWidget* centralwidget = nullptr;
    // The monitor's identity on the update progress page (plain text).
    QLabel* kelmInformationLabel = nullptr;
    // The run's status (HTML); its tool tip holds the installation summary.
    QLabel* updateKelmStatusTextLabel = nullptr;
    // The step pie of the update progress page.
    UpdateWidget* updateStatusWidget = nullptr;

    // Takes the widgets of the same names from a form (Ui::VxUtilityMainWindow*).
    template <class Form> static KelmUpdateForm from(Form* ui)
    {
        return KelmUpdateForm{ui->centralwidget, ui->kelmInformationLabel, ui->updateKelmStatusTextLabel,
                              ui->updateStatusWidget};
    }
};
