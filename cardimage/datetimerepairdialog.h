#pragma once

// Lists the card's workouts chain by chain, gives every workout whose date or time is impossible a
// replacement (one minute after the workout before it, or the time the dialog was opened) and
// highlights it. The changes stay in a private copy of the image until OK.

#include "quilletbinary.h"
#include "ui_datetimerepairdialog.h"

#include <QDialog>

#include <vector>

class DateTimeRepairDialog : public QDialog, public Ui::dateTimeRepairDialog
{
    Q_OBJECT

public:
    DateTimeRepairDialog(QWidget* parent, QuilletBinary* image);
    ~DateTimeRepairDialog() override;

    void DrawChainLogData(UINT16_T tail, UINT8_T clear);
    void DrawWorkout(UINT32_T address, QDateTime& previous);

    const QByteArray& privateImage() const { return image_; }

public slots:
    void okButtonPressed();

private:
    QuilletBinary* quilletImage_ = nullptr;
    QByteArray image_;
    std::vector<LOGDATA_MAP_STRUCT> table_;
    UINT16_T tailCount_ = 0;
    UINT8_T userCount_ = 0;
    std::array<UINT16_T, QuilletBinary::kChainTailCapacity> tails_{};
};
