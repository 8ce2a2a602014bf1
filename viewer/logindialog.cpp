#include "logindialog.h"

#include "logbookconfig.h"
#include "prompt.h"
#include "validateiddialog.h"

#include <QCoreApplication>

LoginDialog::LoginDialog(QWidget* parent, QHash<QString, ulong>* rankingIDs_,
                         OnlineLogbookOAuth2JSON* client_)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint), rankingIDs(rankingIDs_),
      client(client_)
{
    setupUi(this);
    userMenu->setText(userMenu->text().arg(LogbookConfig::webHost()));
    if (rankingIDs) {
        for (auto it = rankingIDs->constBegin(); it != rankingIDs->constEnd(); ++it)
            userComboBox->addItem(it.key());
    }
    userSelection(0);
    showID(rankingIDs ? rankingIDs->value(userComboBox->itemText(0), 0) : 0);

    connect(userComboBox, &QComboBox::currentIndexChanged, this, qOverload<int>(&LoginDialog::userSelection));
    connect(resetIDButton, &QPushButton::clicked, this, &LoginDialog::onResetID);
    connect(removeIDButton, &QPushButton::clicked, this, &LoginDialog::onRemoveID);
}

void LoginDialog::showID(ulong id)
{
    // An identifier too long for the display leaves it as it was (the display reports overflow).
    rankingIDLCDNumber->display(double(id));
}

void LoginDialog::userSelection(int index)
{
    if (index < 0 || index >= userComboBox->count())
        return;
    userComboBox->setCurrentIndex(index);
    showID(rankingIDs ? rankingIDs->value(userComboBox->itemText(index), 0) : 0);
}

void LoginDialog::userSelection(QString text)
{
    const int index = userComboBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        userSelection(index);
}

void LoginDialog::onRemoveID()
{
    // Removing is destructive: No is the default and Escape means No.
    if (!Prompt::confirmDestructive(this, tr("Remove Ranking ID"),
                                    tr("Are you sure you want to remove your Ranking ID?")))
        return;
    if (!rankingIDs)
        return;
    const QString name = userComboBox->currentText();
    const ulong before = rankingIDs->value(name, 0);
    (*rankingIDs)[name] = 0;
    rankingIDLCDNumber->display(0);
    // Only a real change makes the viewer tell the window, which would rewrite the card.
    if (before != 0)
        changed = true;
}

void LoginDialog::onResetID()
{
    const QString name = userComboBox->currentText();
    ValidateIDDialog validate(nullptr, client);
    validate.nameOnCardLabel->setText(name);
    if (isLogBookData) {
        validate.nameOnCardLabel_2->setText(
            name == QLatin1String("Kelm5 Memory")
                ? QCoreApplication::translate("ValidateID", "Workout location: ")
                : QCoreApplication::translate("ValidateID", "Name on USB flash drive: "));
    }
    Prompt::instance().exec(&validate);
    const ulong id = ulong(validate.rankingID);
    if (!rankingIDs)
        return;

    // Closing before an identifier arrived changes nothing: a user linked on another computer
    // keeps the identifier on the card until an explicit log out.
    if (id == 0)
        return;
    const ulong current = rankingIDs->value(name, 0);
    const bool duplicate = rankingIDs->values().contains(id);
    if (duplicate && current != id) {
        Prompt::warning(this, tr("Duplicate Ranking ID"),
                        tr("<html><body>Error.  This ranking ID is a duplicate of another on your "
                           "card.</body></html>"));
        return;
    }
    showID(id);
    (*rankingIDs)[name] = id;
    lastRankingID = id;
    if (current != id)
        changed = true;
}
