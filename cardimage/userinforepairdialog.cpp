/*
 * Builds one labelled name field per card user, at most five, each filled in from the image. The
 * OK button stays disabled while any field is empty, and on OK the non-empty fields are copied
 * back into the image's user names in order before the dialog accepts.
 */
#include "userinforepairdialog.h"

#include "quilletbinary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
// The first character is a letter or digit, followed by up to 19 letters, digits or spaces; that
// makes 20 at most, matching the fields' maximum length.
const char* const kNameRule = "^[0-9A-Za-z][0-9A-Za-z ]{0,19}$";
}

UserInfoRepairDialog::UserInfoRepairDialog(QWidget* parent, QuilletBinary* image)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint), quilletImage_(image)
{
    setupUi(this);
    // One validator, owned by the dialog, serves every field and refuses characters outside the
    // rule as they are typed. That leaves emptiness as the only fault finishedEditing has to
    // catch.
    auto* validator = new QRegularExpressionValidator(QRegularExpression(kNameRule), this);
    auto* rows = new QVBoxLayout;
    // No image gives no rows, and more than five users still give only five fields.
    const int users = image ? std::min<int>(image->userCount, 5) : 0;
    for (int i = 1; i <= users; ++i) {
        auto* row = new QHBoxLayout;
        row->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
        // The label doubles as the suggested name; for example, the third user is offered "User
        // 3".
        const QString label = tr("User") + QString(" %1").arg(i);
        row->addWidget(new QLabel(label));
        // A user without a name is offered a made-up one; it reaches the card only on OK.
        QString name = image->userNames[i - 1];
        if (name.isEmpty())
            name = label;
        auto* edit = new QLineEdit(name);
        edit->setMaxLength(20);
        edit->setToolTip(tr("This is the current name for this user. "));
        edit->setValidator(validator);
        connect(edit, &QLineEdit::textChanged, this, &UserInfoRepairDialog::userTextChanged);
        row->addWidget(edit);
        row->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
        rows->addLayout(row);
        edits_.append(edit);
    }
    usersFrame->setLayout(rows);
    connect(okButton, &QPushButton::clicked, this, &UserInfoRepairDialog::okButtonPressed);
    adjustSize();
}

UserInfoRepairDialog::~UserInfoRepairDialog() = default;

void UserInfoRepairDialog::userTextChanged(const QString&)
{
    finishedEditing();
}

void UserInfoRepairDialog::finishedEditing()
{
    const QString invalid =
        tr("You must type in a valid name, using the letters A-Z, a-z, or numbers 0-9.<br>"
           "Spaces are allowed except at the first position.");
    bool allValid = true;
    for (QLineEdit* edit : edits_) {
        // Only empty fields count as invalid here, and a field's tooltip goes back to the plain
        // one once it is filled again.
        if (edit->text().isEmpty()) {
            edit->setToolTip(invalid);
            allValid = false;
        } else {
            edit->setToolTip(tr("This is the current name for this user. "));
        }
    }
    okButton->setEnabled(allValid);
    okButton->setToolTip(allValid ? tr("Press OK to save your edits") : invalid);
}

void UserInfoRepairDialog::okButtonPressed()
{
    if (quilletImage_) {
        // Field i belongs to user i; an empty field leaves that user's name in the image as it
        // was.
        for (int i = 0; i < edits_.size() && i < 5; ++i) {
            if (!edits_[i]->text().isEmpty())
                quilletImage_->userNames[i] = edits_[i]->text();
        }
    }
    accept();
}
