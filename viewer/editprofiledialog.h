#pragma once

#include "ui_editprofiledialog.h"

#include <QDialog>
#include <QHash>
#include <QString>

class QSettings;

// "SET MACHINE TYPE AND WEIGHT CLASS": the result defaults of one linked user (the machine and
// the weight class preset on results not yet online). Each choice is stored the moment it is
// made, under the user's ranking identifier; Ok only closes the dialog.
class EditProfileDialog : public QDialog, public Ui::editProfileDialog
{
    Q_OBJECT
public:
    EditProfileDialog(QWidget* parent, QHash<QString, ulong>* rankingIDs, QString userName,
                      QSettings* settings);

    // Shows or hides the machine group (a ski card has no choice of machine).
    void showSlidesGroup(bool show);

    // The settings keys of one identifier, shared with the viewer.
    static QString rowerTypeKey(ulong rankingID);
    static QString lightweightKey(ulong rankingID);

    QHash<QString, ulong>* rankingIDs = nullptr;
    quint32 rowerType = 0; // 0 Indoor Rower, 1 Slides, 2 Rorudur
    bool lightWeight = false;
    QSettings* settings = nullptr;
    QString userName;

private slots:
    void onStandardRadio(bool checked);
    void onSlidesRadio(bool checked);
    void onDynamicRadio(bool checked);
    void onLightWeightRadio(bool checked);
    void on_pushButtonEditProfileOk_clicked();

private:
    void chooseMachine(QRadioButton* button, quint32 type, const char* picture);
    ulong userID() const;
};
