/*
 * Routes the repair questions of a card read to an installed chooser or, when none is installed,
 * to the built-in dialog chooser. The dialog chooser shows each repair dialog modally through the
 * Prompt and reports whether the user accepted it, and the dialogs write their answers into the
 * image themselves.
 */
#include "repairchooser.h"

#include "advancedrepairdialog.h"
#include "datetimerepairdialog.h"
#include "prompt.h"
#include "userinforepairdialog.h"

#include <QDialog>

namespace {
DialogRepairChooser g_dialogChooser;
RepairChooser* g_installed = nullptr;
} // namespace

RepairChooser& RepairChooser::instance()
{
    // Falls back to the file-level dialog chooser whenever none is installed, so a caller always
    // gets a usable reference.
    return g_installed ? *g_installed : static_cast<RepairChooser&>(g_dialogChooser);
}

void RepairChooser::install(RepairChooser* chooser)
{
    g_installed = chooser;
}

bool DialogRepairChooser::askUserNames(QuilletBinary& image)
{
    UserInfoRepairDialog dialog(nullptr, &image);
    return Prompt::instance().exec(&dialog) == QDialog::Accepted;
}

bool DialogRepairChooser::askAdvancedRepair(QuilletBinary& image)
{
    advancedRepairDialogImpl dialog(nullptr, "Advanced Repair Dialog", true, Qt::WindowFlags(), &image);
    return Prompt::instance().exec(&dialog) == QDialog::Accepted;
}

bool DialogRepairChooser::askDateRepair(QuilletBinary& image)
{
    DateTimeRepairDialog dialog(nullptr, &image);
    return Prompt::instance().exec(&dialog) == QDialog::Accepted;
}

void DialogRepairChooser::tell(const QString& title, const QString& text)
{
    Prompt::information(nullptr, title, text);
}
