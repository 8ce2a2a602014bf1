#pragma once

#include "ui_logindialog.h"

#include <QDialog>
#include <QHash>
#include <QString>

class OnlineLogbookOAuth2JSON;

// "Login Settings": the online ranking identifier of each user of the data on show, with Reset
// (link the user by signing in through ValidateIDDialog) and Remove. It edits the viewer's map in
// place; the viewer reads `changed` and `lastRankingID` afterwards.
class LoginDialog : public QDialog, public Ui::loginDialog
{
    Q_OBJECT
public:
    LoginDialog(QWidget* parent, QHash<QString, ulong>* rankingIDs, OnlineLogbookOAuth2JSON* client);

    quint64 lastRankingID = 0; // the identifier the last Reset accepted
    QHash<QString, ulong>* rankingIDs = nullptr;
    OnlineLogbookOAuth2JSON* client = nullptr;
    bool changed = false;       // Reset or Remove changed an entry of the map
    bool isLogBookData = false; // the data is a Kelm5 logbook (monitor memory or flash drive)

public slots:
    void userSelection(int index);
    void userSelection(QString text);
    void onResetID();
    void onRemoveID();

private:
    void showID(ulong id);
};
