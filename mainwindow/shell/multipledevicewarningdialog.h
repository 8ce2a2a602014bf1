#pragma once

#include "tktypes.h"

#include <QDialog>

namespace Ui {
class MultipleDeviceWarningDialog;
}

// The small window that asks the user to leave only one device attached. It has no parent, so it
// stays beside the main window, and it takes no focus from it.
class MultipleDeviceWarningDialog : public QDialog
{
public:
    explicit MultipleDeviceWarningDialog(QWidget* parent);
    ~MultipleDeviceWarningDialog() override;

    // Shows the icon of each kind of device attached (a second icon for two or more of a kind) and
    // hides the others, so that the icons follow the devices while the dialog stays open.
    void updateIcons(UINT8_T readers, bool cardInReader, UINT8_T olderMonitors, bool cardInMonitor,
                     UINT8_T newestMonitors, bool flashDrive);

    Ui::MultipleDeviceWarningDialog* ui = nullptr;
};
