/*
 * Lists every chain of a private copy of the card image, giving each workout whose date or time is
 * invalid a replacement: one minute after the workout listed before it, or the clock time when
 * there is none. Replacements are written into the private bytes, which reach the image object
 * only when OK is pressed.
 */
#include "datetimerepairdialog.h"

#include "cardbytes.h"
#include "clock.h"
#include "quilletworkout.h"
#include "repairrows.h"

#include <QHeaderView>

using namespace CardBytes;
using namespace CardLayouts;

DateTimeRepairDialog::DateTimeRepairDialog(QWidget* parent, QuilletBinary* image)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint), quilletImage_(image)
{
    setupUi(this);
    if (image) {
        image_ = image->cardBytes;
        // detach stops the QByteArray from sharing its bytes with the image object.
        image_.detach();
        table_.assign(image->recordTable.begin(), image->recordTable.end());
        tailCount_ = std::min<UINT16_T>(image->chainTailCount, QuilletBinary::kChainTailCapacity);
        userCount_ = image->userCount;
        std::copy(image->chainTails.begin(), image->chainTails.end(), tails_.begin());
        workoutTable->verticalHeader()->hide();
        workoutTable->setHorizontalHeaderLabels({tr("Date"), tr("Workout Name"), tr("Time"), tr("Distance")});
        for (int k = 0; k < tailCount_; ++k)
            DrawChainLogData(tails_[size_t(k)], k == 0 ? 1 : 0);
        connect(okButton, &QPushButton::clicked, this, &DateTimeRepairDialog::okButtonPressed);
    } else {
        okButton->setEnabled(false);
    }
    workoutTable->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
}

DateTimeRepairDialog::~DateTimeRepairDialog() = default;

void DateTimeRepairDialog::DrawChainLogData(UINT16_T tail, UINT8_T clear)
{
    if (clear) {
        workoutTable->setRowCount(0);
        workoutTable->setRowCount(1);
    }
    if (tail >= table_.size())
        return;
    const UINT8_T owner = table_[tail].owner;
    QString heading = tr("Unassigned:");
    if (owner != 0 && owner <= 5 && quilletImage_)
        heading = tr("%1's workouts:", "User's Workouts").arg(quilletImage_->userNames[owner - 1]);
    RepairRows::addHeadingRow(workoutTable, heading);

    QDateTime previous;
    UINT32_T address = table_[tail].address;
    // Follows linkedFrom through the image object's own table, at most kRecordTableSize + 1 steps,
    // so a looping chain still ends.
    for (int links = 0; links <= QuilletBinary::kRecordTableSize; ++links) {
        if (address == 0 || address == kNoRecord)
            break;
        UINT16_T index;
        if (!quilletImage_->log_entry_found(address, &index))
            break;
        DrawWorkout(address, previous);
        address = quilletImage_->recordTable[index].linkedFrom;
    }
    workoutTable->resizeRowsToContents();
}

void DateTimeRepairDialog::DrawWorkout(UINT32_T address, QDateTime& previous)
{
    UINT8_T* img = reinterpret_cast<UINT8_T*>(image_.data());
    const UINT32_T size = UINT32_T(image_.size());
    // Skips addresses below the log area or whose first 12 bytes fall past the image end.
    if (address < kLogDataOffset || address + 12 > size)
        return;
    UINT8_T* r = img + address;
    // A record with bit 0x40 of its first byte set is neither listed nor repaired, and it clears
    // previous, so the next replacement falls back to the clock.
    if (r[0] & 0x40) {
        previous = QDateTime();
        return;
    }
    auto workout = RepairRows::workoutAt(img, size, address);
    QDateTime when = QuilletBinary::setWorkoutDateTime(get16(r + 2), get16(r + 4));
    const bool replaced = !when.isValid();
    if (replaced) {
        // Example: a previous workout at 10:15 gives 10:16; the new date and time words go into
        // the private bytes so OK keeps them.
        when = previous.isValid() ? previous.addSecs(60) : Clock::now();
        set16(r + 2, QuilletBinary::getWorkoutDate(when));
        set16(r + 4, QuilletBinary::getWorkoutTime(when));
    }
    RepairRows::addWorkoutRow(workoutTable, when, workout.get(), replaced);
    previous = when;
}

void DateTimeRepairDialog::okButtonPressed()
{
    if (quilletImage_) {
        quilletImage_->cardBytes = image_;
        std::copy(table_.begin(), table_.end(), quilletImage_->recordTable.begin());
    }
    accept();
}
