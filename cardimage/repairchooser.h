#pragma once

#include <QString>

class QuilletBinary;

// What a card read asks the user while it chooses a repair. The read decides what to ask and
// what to do with the answers; the chooser only asks. The program's chooser shows the repair
// dialogs through the Prompt (DialogRepairChooser, installed unless another is); a test or a
// tool may install one that answers from a table.
class RepairChooser
{
public:
    virtual ~RepairChooser() = default;

    // Users without a name: true when the user named them (the dialog stores the names).
    virtual bool askUserNames(QuilletBinary& image) = 0;
    // Records that belong to no user: true when the user chose what becomes of them.
    virtual bool askAdvancedRepair(QuilletBinary& image) = 0;
    // Workouts with invalid dates: true when the user accepted their repair.
    virtual bool askDateRepair(QuilletBinary& image) = 0;
    // A message without a choice.
    virtual void tell(const QString& title, const QString& text) = 0;

    // The installed chooser; the dialog chooser unless another was installed.
    static RepairChooser& instance();
    // Installs a chooser (not owned); nullptr restores the dialog chooser.
    static void install(RepairChooser* chooser);
};

// The three repair dialogs and an information box, each through the Prompt.
class DialogRepairChooser : public RepairChooser
{
public:
    bool askUserNames(QuilletBinary& image) override;
    bool askAdvancedRepair(QuilletBinary& image) override;
    bool askDateRepair(QuilletBinary& image) override;
    void tell(const QString& title, const QString& text) override;
};
