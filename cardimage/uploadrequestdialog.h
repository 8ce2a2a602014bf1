#pragma once

// Asks, after a repair, whether the card's data may be sent to the support desk, with an optional
// e-mail address and comments. Its link shows what would be sent. It sends nothing itself: the
// answer is the dialog's result, Don't Send the default.

#include "ui_uploadrequestdialog.h"

#include <QDialog>

class UploadRequestDialog : public QDialog, public Ui::uploadRequestDialog
{
    Q_OBJECT

public:
    explicit UploadRequestDialog(QWidget* parent = nullptr);
    ~UploadRequestDialog() override;

    // The address and comments as typed, without surrounding blanks.
    QString emailAddress() const;
    QString comments() const;

public slots:
    void pleaseSendLabelClicked(const QString& link);
};
