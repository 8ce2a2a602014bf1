#pragma once

#include "ui_validateiddialog.h"

#include <QDialog>
#include <QNetworkReply>
#include <QString>

class OnlineLogbookOAuth2JSON;
class QKeyEvent;

// "LINK YOUR ONLINE LOGBOOK": asks for the online logbook account's user name and password,
// signs in with them through the client and shows the ranking identifier that comes back. The
// password goes to the client only; it is neither kept nor shown anywhere.
class ValidateIDDialog : public QDialog, public Ui::ValidateID
{
    Q_OBJECT
public:
    ValidateIDDialog(QWidget* parent, OnlineLogbookOAuth2JSON* client);

    quint64 rankingID = 0; // the identifier received, 0 until one arrives
    OnlineLogbookOAuth2JSON* client = nullptr;

public slots:
    void onGetID();
    void rankingIDReceived(QString& login, ulong rankingID);
    void logBookServerError(QNetworkReply::NetworkError errorNum, QString error);
    void on_okButton_clicked();
    void on_ValidateID_finished(int result);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
