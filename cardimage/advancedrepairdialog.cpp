/*
 * Lets the user give each workout chain that has no owner to one of up to five card users, or
 * discard it, working on a detached copy of the card bytes and of the record table. The
 * constructor copies the image state and shows the orphan at the highest tail position. Each OK
 * press either marks that chain deleted, or merges it by date into the chosen user's chain through
 * InsertOrphan and MakeLink and then stamps the owner with SetUser. Chains are walked by
 * chainFrom, which follows each table entry's linkedFrom address from the oldest record. When no
 * orphans remain, Accept copies bytes and table back into the image object, while Preview draws
 * every chain and makes the next OK commit.
 */
#include "advancedrepairdialog.h"

#include "cardbytes.h"
#include "cardlog.h"
#include "prompt.h"
#include "quilletworkout.h"
#include "repairrows.h"

#include <QHeaderView>
#include <QRadioButton>

using namespace CardBytes;
using namespace CardLayouts;

advancedRepairDialogImpl::advancedRepairDialogImpl(QWidget* parent, const char* /*name*/, bool /*modal*/,
                                                   Qt::WindowFlags /*flags*/, QuilletBinary* image)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint), quilletImage_(image)
{
    setupUi(this);
    workoutTable->verticalHeader()->hide();
    workoutTable->setHorizontalHeaderLabels({tr("Date"), tr("Workout Name"), tr("Time"), tr("Distance")});
    workoutTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    // Button ids 0 to 4 stand for users 1 to 5, id 5 for discarding the chain and id 6 for the
    // hidden dummy; userButtonClicked and onButtonOk decode exactly these ids.
    const QList<QRadioButton*> buttons = {user1Button, user2Button,  user3Button,    user4Button,
                                          user5Button, noUserButton, dummyUserButton};
    for (int id = 0; id < buttons.size(); ++id)
        group_.addButton(buttons[id], id);

    if (image) {
        image_ = image->cardBytes;
        // detach stops the QByteArray from sharing its bytes with the image object, so edits reach
        // that object only through copyBack.
        image_.detach();
        table_.assign(image->recordTable.begin(), image->recordTable.end());
        // The tail count is clamped to the array's capacity and the user count to five, the number
        // of user buttons.
        tailCount_ = std::min<UINT16_T>(image->chainTailCount, QuilletBinary::kChainTailCapacity);
        std::copy(image->chainTails.begin(), image->chainTails.end(), tails_.begin());
        userCount_ = std::min<UINT8_T>(image->userCount, 5);
        // The count must exist before showNextOrphan, because DisplayChain prints it.
        unassigned_ = NumUnassignedChains();
        showNextOrphan();
        for (int i = 1; i <= 5; ++i) {
            if (i <= userCount_)
                group_.button(i - 1)->setText(image->userNames[i - 1]);
        }
    }
    setUserButtons(false);
    dummyUserButton->hide();
    // Checking the hidden dummy leaves no visible radio selected in the exclusive group, so a real
    // button must be clicked before OK appears.
    dummyUserButton->setChecked(true);
    if (!chainShown_)
        buttonOk->hide();

    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttonOk, &QPushButton::clicked, this, &advancedRepairDialogImpl::onButtonOk);
    // The dummy is not connected; it is only ever checked from code.
    for (QRadioButton* b : {user1Button, user2Button, user3Button, user4Button, user5Button, noUserButton})
        connect(b, &QRadioButton::clicked, this, &advancedRepairDialogImpl::userButtonClicked);
    workoutTable->resizeColumnsToContents();
}

advancedRepairDialogImpl::~advancedRepairDialogImpl() = default;

// Linear search for the first entry with this address; *index is written only on success, and
// address 0 never matches.
bool advancedRepairDialogImpl::find(UINT32_T address, UINT16_T* index) const
{
    if (address == 0)
        return false;
    for (size_t i = 0; i < table_.size(); ++i) {
        if (table_[i].address == address) {
            *index = UINT16_T(i);
            return true;
        }
    }
    return false;
}

// Starts at the tail entry and follows each entry's linkedFrom address, the next newer record,
// until it is 0, kNoRecord or not in the table. At most kRecordTableSize links are taken, so a
// cycle still ends. A tail out of range or without an address gives an empty chain.
std::vector<UINT16_T> advancedRepairDialogImpl::chainFrom(UINT16_T tail) const
{
    std::vector<UINT16_T> chain;
    if (tail >= table_.size())
        return chain;
    const UINT32_T start = table_[tail].address;
    if (start == 0 || start == kNoRecord)
        return chain;
    UINT16_T index = tail;
    chain.push_back(index);
    for (int links = 0; links < QuilletBinary::kRecordTableSize; ++links) {
        const UINT32_T from = table_[index].linkedFrom;
        if (from == 0 || from == kNoRecord || !find(from, &index))
            break;
        chain.push_back(index);
    }
    return chain;
}

// first is the oldest record's address and last the newest's; both are 0 for an empty chain.
void advancedRepairDialogImpl::GetChainEnds(UINT16_T tail, UINT32_T* first, UINT32_T* last) const
{
    const std::vector<UINT16_T> chain = chainFrom(tail);
    *first = chain.empty() ? 0 : table_[chain.front()].address;
    *last = chain.empty() ? 0 : table_[chain.back()].address;
}

// Builds an ordering key, not a true minute count, since every month counts 31 days and every year
// 365. Example: year 3, month 2, day 10, 14:30 gives 30 + 840 + 1440 × (10 + 62 + 1095) = 1681350.
// A record whose first six bytes lie outside the image gives 0.
UINT32_T advancedRepairDialogImpl::GetLogEntryDateMinutes(UINT32_T address) const
{
    if (address + 6 > UINT32_T(image_.size()))
        return 0;
    const UINT8_T* r = reinterpret_cast<const UINT8_T*>(image_.constData()) + address;
    const UINT16_T date = get16(r + 2), time = get16(r + 4);
    const UINT32_T minute = time & 63, hour = (time >> 8) & 31;
    const UINT32_T month = date & 15, day = (date >> 4) & 31, year = date >> 9;
    return minute + 60 * hour + 1440 * (day + 31 * month + 365 * year);
}

// The newer record's word at offset 8 gets the older address only when it fits inside the image;
// then older.linkedFrom and newer.link are set, each skipped when its address is not in the table.
void advancedRepairDialogImpl::MakeLink(UINT32_T older, UINT32_T newer)
{
    if (newer + 12 <= UINT32_T(image_.size()))
        set32(reinterpret_cast<UINT8_T*>(image_.data()) + newer + 8, older);
    UINT16_T index;
    if (find(older, &index))
        table_[index].linkedFrom = newer;
    if (find(newer, &index))
        table_[index].link = older;
}

UINT16_T advancedRepairDialogImpl::NumUnassignedChains() const
{
    UINT16_T n = 0;
    for (int i = 0; i < tailCount_; ++i)
        if (table_[tails_[size_t(i)]].owner == 0)
            ++n;
    return n;
}

// Only the tail list changes; positions after this one move down by one, which InsertOrphan's
// current_ adjustment relies on.
void advancedRepairDialogImpl::DeleteChain(UINT16_T position)
{
    if (position >= tailCount_)
        return;
    for (int k = position; k + 1 < tailCount_; ++k)
        tails_[size_t(k)] = tails_[size_t(k + 1)];
    --tailCount_;
}

// Returns the lowest position whose tail belongs to user, or -1.
int advancedRepairDialogImpl::firstChainOf(UINT8_T user) const
{
    for (int j = 0; j < tailCount_; ++j)
        if (table_[tails_[size_t(j)]].owner == user)
            return j;
    return -1;
}

void advancedRepairDialogImpl::DisplayChain(UINT16_T position)
{
    if (position >= tailCount_)
        return;
    errorsLeftPrompt->setText(
        unassigned_ ? tr("I found %1 group(s) of workouts with no user assigned to them.").arg(unassigned_)
                    : tr("Repair Complete!"));
    const UINT16_T tail = tails_[position];
    selectedUser_ = table_[tail].owner;
    workoutPrompt->setText(tr("These workouts belong to one of the users:"));
    buttonOk->hide();
    DrawChainLogData(tail, 1);
}

// Scans downward, so the orphan at the highest position comes first; chainShown_ stays false when
// none is left.
void advancedRepairDialogImpl::showNextOrphan()
{
    chainShown_ = false;
    for (int pos = tailCount_ - 1; pos >= 0; --pos) {
        if (table_[tails_[size_t(pos)]].owner == 0) {
            current_ = UINT16_T(pos);
            selectedUser_ = 0;
            DisplayChain(current_);
            chainShown_ = true;
            return;
        }
    }
}

// Compares address ranges, not dates: overlap means each span starts at or before the other ends.
// Example: an orphan at 0x1000-0x1400 and a user chain at 0x1200-0x1800 overlap, so that user's
// button is hidden. A user without a chain returns true.
bool advancedRepairDialogImpl::OrphanChainNoOverlap(UINT8_T user)
{
    UINT32_T orphanFirst = 0, orphanLast = 0;
    if (chainShown_ && current_ < tailCount_)
        GetChainEnds(tails_[current_], &orphanFirst, &orphanLast);
    if (user != 0 && quilletImage_ && user <= 5)
        CardLog::line(",UI-DEBUG,Checking for chain overlap on " + quilletImage_->userNames[user - 1] +
                      "'s chain ");
    CardLog::line(",UI-DEBUG,Orphan chain: " + hex(orphanFirst) + " - " + hex(orphanLast));
    const int j = firstChainOf(user);
    if (j < 0) {
        CardLog::line(",UI-DEBUG,User doesn't have a chain - no overlap ");
        return true;
    }
    UINT32_T userFirst, userLast;
    GetChainEnds(tails_[size_t(j)], &userFirst, &userLast);
    if (userFirst <= orphanLast && orphanFirst <= userLast) {
        CardLog::line(",UI-DEBUG,User chain overlaps with orphan: " + hex(userFirst) + " - " + hex(userLast));
        return false;
    }
    CardLog::line(",UI-DEBUG,User chain doesn't overlap with orphan: " + hex(userFirst) + " - " +
                  hex(userLast));
    return true;
}

// If no existing user passes the overlap test, every existing user's button is shown so a choice
// stays possible.
void advancedRepairDialogImpl::setUserButtons(bool keepTexts)
{
    (void)keepTexts;
    bool any = false;
    for (int i = 1; i <= 5; ++i) {
        QAbstractButton* b = group_.button(i - 1);
        b->setDown(false);
        const bool show = i <= userCount_ && OrphanChainNoOverlap(UINT8_T(i));
        b->setVisible(show);
        any = any || show;
    }
    if (!any)
        for (int i = 1; i <= userCount_; ++i)
            group_.button(i - 1)->setVisible(true);
}

// With clear set, dropping to zero rows and back to one wipes earlier chains, so the preview
// passes 1 only for the first chain.
void advancedRepairDialogImpl::DrawChainLogData(UINT16_T tail, UINT8_T clear)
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
    for (UINT16_T index : chainFrom(tail))
        DrawWorkout(table_[index].address);
    workoutTable->resizeRowsToContents();
}

void advancedRepairDialogImpl::DrawWorkout(UINT32_T address)
{
    UINT16_T index;
    // Discarded orphans are marked deleted in the table, so they vanish from later drawings.
    if (!find(address, &index) || table_[index].deleted)
        return;
    auto workout =
        RepairRows::workoutAt(reinterpret_cast<UINT8_T*>(image_.data()), UINT32_T(image_.size()), address);
    if (!workout || workout->deleted)
        return;
    RepairRows::addWorkoutRow(workoutTable, workout->dateTime, workout.get(), false);
}

// Merges the orphan into the user's chain as one block and removes whichever tail position stops
// being a chain start. current_ then names the surviving tail, moved down one when the removed
// position lay before it: with oPos 0 and uPos 2, deleting 0 leaves the user at 1.
void advancedRepairDialogImpl::InsertOrphan(UINT32_T oFirst, UINT32_T oLast, UINT32_T uFirst, UINT32_T uLast,
                                            UINT16_T oPos, UINT16_T uPos)
{
    auto orphanPlace = [&]() { current_ = (oPos < uPos) ? UINT16_T(uPos - 1) : uPos; };
    auto userPlace = [&]() { current_ = (uPos < oPos) ? UINT16_T(oPos - 1) : oPos; };
    // Orphan wholly newer: it is hung after the user's newest record.
    if (GetLogEntryDateMinutes(uLast) < GetLogEntryDateMinutes(oFirst)) {
        MakeLink(uLast, oFirst);
        DeleteChain(oPos);
        orphanPlace();
        return;
    }
    // Orphan wholly older: the user's chain follows it and the orphan's tail becomes the tail.
    if (GetLogEntryDateMinutes(oLast) < GetLogEntryDateMinutes(uFirst)) {
        MakeLink(oLast, uFirst);
        DeleteChain(uPos);
        userPlace();
        return;
    }
    const UINT32_T orphanStart = GetLogEntryDateMinutes(oFirst);
    UINT16_T index;
    // Without the user's oldest record in the table nothing changes and current_ keeps its value.
    if (!find(uFirst, &index))
        return;
    const std::vector<UINT16_T> chain = chainFrom(index);
    for (UINT16_T i : chain) {
        const UINT32_T r = table_[i].address;
        if (GetLogEntryDateMinutes(r) >= orphanStart) {
            const UINT32_T p = table_[i].link;
            UINT16_T pi;
            const bool older = find(p, &pi);
            MakeLink(oLast, r);
            // With an older neighbour the orphan is spliced between it and r; otherwise r was the
            // user's tail, so the orphan becomes the new tail and the user's position goes.
            if (older) {
                MakeLink(p, oFirst);
                DeleteChain(oPos);
                orphanPlace();
            } else {
                DeleteChain(uPos);
                userPlace();
            }
            return;
        }
    }
    MakeLink(table_[chain.back()].address, oFirst);
    DeleteChain(oPos);
    orphanPlace();
}

void advancedRepairDialogImpl::SetUser(UINT16_T position, UINT8_T user)
{
    // A bad position, a user outside 1 to 5 or an empty chain changes nothing.
    if (position >= tailCount_ || user < 1 || user > 5)
        return;
    const std::vector<UINT16_T> chain = chainFrom(tails_[position]);
    if (chain.empty())
        return;
    UINT8_T* img = reinterpret_cast<UINT8_T*>(image_.data());
    const UINT32_T size = UINT32_T(image_.size());
    for (UINT16_T i : chain) {
        table_[i].owner = user;
        const UINT32_T a = table_[i].address;
        if (a + 8 <= size)
            set16(img + a + 6, UINT16_T(user * 4096 + (get16(img + a + 6) & 0x0FFF)));
    }
    // The dynamic record of the user-th defined slot.
    unsigned slot = 0;
    // Counts slots whose static byte has low nibble 1: with slots 1 and 3 so marked, user 2 maps
    // to slot 3. The scan runs only for images of at least 1448 bytes.
    for (unsigned s = 1, defined = 0; s <= 5 && size >= 1448; ++s) {
        if ((img[staticOffset(s)] & 0x0F) == 1 && ++defined == user) {
            slot = s;
            break;
        }
    }
    if (slot) {
        const UINT32_T newest = table_[chain.back()].address;
        // Each of the three copies of the slot's dynamic record gets the chain's newest address at
        // offset 70.
        for (int c = 0; c < 3; ++c)
            set32(img + dynamicOffset(slot) + 70 + QuilletBinary::kDynamicCopySize * c, newest);
    }
    // The private image is all that may be walked: a 16 KB card is not read up to 32 KB.
    if (quilletImage_ && size >= kLogDataOffset)
        quilletImage_->fix_dynamic_user_info(img, size);
}

void advancedRepairDialogImpl::userButtonClicked()
{
    choice_ = group_.checkedId();
    // Id 5 and -1 (nothing checked) give user 0; choice_ keeps the raw id so onButtonOk can tell
    // discard from assignment.
    selectedUser_ = (choice_ < 0 || choice_ == 5) ? 0 : UINT8_T(choice_ + 1);
    buttonOk->show();
}

void advancedRepairDialogImpl::copyBack()
{
    if (!quilletImage_)
        return;
    quilletImage_->cardBytes = image_;
    // Only the bytes and the record table return; this dialog's tail list stays here.
    std::copy(table_.begin(), table_.end(), quilletImage_->recordTable.begin());
}

void advancedRepairDialogImpl::OnDone()
{
    copyBack();
    accept();
}

void advancedRepairDialogImpl::onButtonOk()
{
    if (preview_) {
        copyBack();
        accept();
        return;
    }
    // Nothing to act on: no chain on show, or no choice made yet.
    if (!quilletImage_ || !chainShown_ || current_ >= tailCount_)
        return;
    const UINT16_T c = current_;
    const UINT16_T e = tails_[c];
    UINT32_T oFirst, oLast;
    GetChainEnds(e, &oFirst, &oLast);

    // Discarded entries lose their owner and are marked deleted so drawing skips them.
    if (choice_ == 5) {
        CardLog::line(",UI-DEBUG,-> Orphan chain discarded");
        for (UINT16_T i : chainFrom(e)) {
            table_[i].deleted = 1;
            table_[i].owner = 0;
        }
        DeleteChain(c);
        unassigned_ = NumUnassignedChains();
    } else {
        const UINT8_T u = selectedUser_;
        // No user, or one beyond userCount_, leaves everything unchanged.
        if (u < 1 || u > userCount_)
            return;
        const int j = firstChainOf(u);
        // When the user has no chain, current_ stays on the orphan and it becomes that user's
        // chain.
        if (j >= 0) {
            UINT32_T uFirst, uLast;
            GetChainEnds(tails_[size_t(j)], &uFirst, &uLast);
            InsertOrphan(oFirst, oLast, uFirst, uLast, c, UINT16_T(j));
            CardLog::line(",UI-DEBUG,-> Orphan chain merged with " + quilletImage_->userNames[u - 1] +
                          "'s chain ");
        }
        // current_ now names the merged chain's tail; its older link is cut in table and bytes so
        // the chain ends there.
        if (current_ < tailCount_) {
            const UINT16_T t = tails_[current_];
            table_[t].link = kNoRecord;
            const UINT32_T a = table_[t].address;
            if (a + 12 <= UINT32_T(image_.size()))
                cutRecordLink(reinterpret_cast<UINT8_T*>(image_.data()) + a);
        }
        // e is marked before counting so a tail it still heads no longer counts as unassigned;
        // SetUser then stamps the whole merged chain.
        table_[e].owner = u;
        unassigned_ = NumUnassignedChains();
        CardLog::line(QString("%1 chains left to assign").arg(unassigned_));
        SetUser(current_, u);
    }

    if (unassigned_ > 0) {
        errorsLeftPrompt->setText(
            tr("I found %1 group(s) of workouts with no user assigned to them.").arg(unassigned_));
        showNextOrphan();
        workoutTable->resizeColumnsToContents();
        buttonOk->hide();
        setUserButtons(true);
        dummyUserButton->setChecked(true);
        // Id 6, the dummy's, means no choice until a new click.
        choice_ = 6;
        return;
    }

    chainShown_ = false;
    errorsLeftPrompt->setText(tr("Repair Complete!"));
    MessageRequest question;
    question.icon = QMessageBox::Question;
    question.title = tr("Confirm Repair and Update Quillet");
    question.text =
        tr("The repair is complete!\n\nPress Accept to keep your edits or \nPress Preview to show a "
           "preview of the repaired workout lists by date before fixing card.");
    question.buttons = QMessageBox::NoButton;
    // Escape takes the Preview (the reject-role button): closing the question never commits.
    question.customButtons = {{tr("Accept"), QMessageBox::AcceptRole},
                              {tr("Preview"), QMessageBox::RejectRole}};
    const MessageAnswer answer = Prompt::instance().message(this, question);
    // Index 0 is Accept; Preview and closing both lead to the preview.
    if (answer.customIndex == 0) {
        copyBack();
        accept();
        return;
    }
    showPreview();
}

// Setting preview_ makes the next OK commit, while Cancel rejects without touching the image
// object.
void advancedRepairDialogImpl::showPreview()
{
    for (int i = 0; i < 5; ++i)
        group_.button(i)->hide();
    noUserButton->hide();
    userSelectPrompt->hide();
    workoutPrompt->setText(tr("Review workouts for each user."));
    buttonOk->setText(tr("Changes good - Continue"));
    buttonCancel->setText(
        tr("Can not determine the user for each workout.\nDo NOT fix card yet.  Cancel repair."));
    for (int k = 0; k < tailCount_; ++k)
        DrawChainLogData(tails_[size_t(k)], k == 0 ? 1 : 0);
    preview_ = 1;
    dummyUserButton->setChecked(true);
    buttonOk->show();
}
