#pragma once

// Lets the user give every user of the card a usable name (letters, digits and blanks, not
// starting with a blank, at most 20 characters). The names reach the image object only on OK.

#include "ui_userinforepairdialog.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QuilletBinary;

class UserInfoRepairDialog : public QDialog, public Ui::userInfoRepairDialog
{
    Q_OBJECT

public:
    UserInfoRepairDialog(QWidget* parent, QuilletBinary* image);
    ~UserInfoRepairDialog() override;

    QList<QLineEdit*> nameEdits() const { return edits_; }

public slots:
    void finishedEditing();
    void okButtonPressed();
    void userTextChanged(const QString& text);

private:
    QuilletBinary* quilletImage_ = nullptr;
    QList<QLineEdit*> edits_;
};
