#pragma once

// The manual repair of workout chains that belong to no user: one orphan chain at a time is
// shown with its workouts, and the user gives it to one of the card's users (it is merged into
// that user's chain in date order) or deletes it. Everything happens on private copies of the
// image and of its record table; only an accepted repair copies them back into the image object.

#include "quilletbinary.h"
#include "ui_advancedrepairdialog.h"

#include <QButtonGroup>
#include <QDialog>

#include <vector>

class advancedRepairDialogImpl : public QDialog, public Ui::advancedRepairDialog
{
    Q_OBJECT

public:
    // `name`, `modal` and `flags` are kept for the callers' sake; the form makes the dialog modal.
    advancedRepairDialogImpl(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags,
                             QuilletBinary* image);
    ~advancedRepairDialogImpl() override;

    UINT16_T NumUnassignedChains() const;
    void DisplayChain(UINT16_T position);
    bool OrphanChainNoOverlap(UINT8_T user);
    void DrawChainLogData(UINT16_T tail, UINT8_T clear);
    void DrawWorkout(UINT32_T address);
    void GetChainEnds(UINT16_T tail, UINT32_T* first, UINT32_T* last) const;
    UINT32_T GetLogEntryDateMinutes(UINT32_T address) const;
    void MakeLink(UINT32_T older, UINT32_T newer);
    void InsertOrphan(UINT32_T orphanFirst, UINT32_T orphanLast, UINT32_T userFirst, UINT32_T userLast,
                      UINT16_T orphanPosition, UINT16_T userPosition);
    void SetUser(UINT16_T position, UINT8_T user);
    void DeleteChain(UINT16_T position);
    void OnDone();

    // For tests and the reading pass: the private state.
    const QByteArray& privateImage() const { return image_; }
    const std::vector<LOGDATA_MAP_STRUCT>& privateTable() const { return table_; }
    UINT16_T chainTailCount() const { return tailCount_; }
    UINT16_T currentPosition() const { return current_; }
    QButtonGroup* buttonGroup() { return &group_; }

public slots:
    void userButtonClicked();
    void onButtonOk();

private:
    bool find(UINT32_T address, UINT16_T* index) const;
    // The entries of a chain from its tail (oldest) towards the newest record.
    std::vector<UINT16_T> chainFrom(UINT16_T tail) const;
    int firstChainOf(UINT8_T user) const;
    void showNextOrphan();
    void setUserButtons(bool keepTexts);
    void copyBack();
    void showPreview();

    QuilletBinary* quilletImage_ = nullptr;
    QByteArray image_;
    std::vector<LOGDATA_MAP_STRUCT> table_;
    std::array<UINT16_T, QuilletBinary::kChainTailCapacity> tails_{};
    UINT16_T tailCount_ = 0;
    UINT8_T userCount_ = 0;
    UINT16_T current_ = 0;
    UINT8_T selectedUser_ = 0;
    UINT16_T unassigned_ = 0;
    UINT8_T preview_ = 0;
    int choice_ = 0;
    bool chainShown_ = false;
    QButtonGroup group_;
};
