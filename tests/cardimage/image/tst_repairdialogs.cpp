// The three repair dialogs and the consent form, driven headless as a user would: on card images
// made by the independent fixture script, in the state the reading pass leaves before it opens them.

#include "advancedrepairdialog.h"
#include "cardbytes.h"
#include "cardfixtures.h"
#include "clock.h"
#include "datetimerepairdialog.h"
#include "layoutsums.h"
#include "quillet.h"
#include "quilletbinary.h"
#include "scriptedprompt.h"
#include "uploadrequestdialog.h"
#include "userinforepairdialog.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace CardBytes;

namespace {

// The image as the reading pass has it when it opens a dialog: checked, swapped, walked.
std::unique_ptr<QuilletBinary> walked(const QByteArray& bytes)
{
    // The image starts from the raw fixture bytes. usedSize is read only after
    // validateAndRepairCard has run, so it matches the buffer that call leaves behind. The walk
    // then runs on that buffer. The caller owns the object through the unique_ptr and hands each
    // dialog a plain pointer from get().
    auto image = std::make_unique<QuilletBinary>();
    image->cardBytes = bytes;
    image->validateAndRepairCard();
    image->usedSize = UINT32_T(image->cardBytes.size());
    image->mapQuilletDataKelm3ToPC();
    return image;
}

// Reads, with get32, the 32-bit field eight bytes into the record at address. The tests compare it
// with the record the chain should continue to, such as Bert's newest record, or with 0xFFFFFF for
// Anna's oldest record.
UINT32_T linkAt(const QuilletBinary& image, UINT32_T address)
{
    return get32(reinterpret_cast<const UINT8_T*>(image.cardBytes.constData()) + address + 8);
}

// Each slot's dynamic record keeps three chain-start copies, 74 bytes apart, starting 70 bytes in.
// For example, copy 2 of slot 1 is read at dynamicOffset(1) + 70 + 148 = dynamicOffset(1) + 218.
UINT32_T chainStartOfSlot(const QuilletBinary& image, unsigned slot, int copy = 0)
{
    return get32(reinterpret_cast<const UINT8_T*>(image.cardBytes.constData()) + dynamicOffset(slot) + 70 +
                 74 * copy);
}

// The newest record of an owner in the record table.
UINT32_T newestOf(const QuilletBinary& image, UINT8_T owner)
{
    // Returns 0 when the owner has no entry in the table. Because the test is >=, a tie on sortKey
    // goes to the later table entry. Because key starts at 0, an owner whose only entries have key
    // 0 still gets an address.
    UINT32_T best = 0, key = 0;
    for (int i = 0; i < image.tableEntries; ++i) {
        const LOGDATA_MAP_STRUCT& e = image.recordTable[size_t(i)];
        if (e.owner == owner && e.sortKey >= key) {
            key = e.sortKey;
            best = e.address;
        }
    }
    return best;
}

// Compares the raw bytes of the first table.size() entries only. A difference in any byte of those
// entries counts, while entries past the saved count are ignored.
bool sameTable(const QuilletBinary& image, const std::vector<LOGDATA_MAP_STRUCT>& table)
{
    return std::memcmp(image.recordTable.data(), table.data(), table.size() * sizeof(LOGDATA_MAP_STRUCT)) ==
           0;
}

// A row counts only if it has an item in column 0 whose background is exactly Qt::yellow. Heading
// or empty rows without such an item are never returned.
QList<int> highlightedRows(QTableWidget* table)
{
    QList<int> rows;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0) && table->item(r, 0)->background().color() == QColor(Qt::yellow))
            rows << r;
    return rows;
}

} // namespace

// Each test builds its own image from the shared fixtures and drives one dialog through its
// buttons and keys. ScriptedPrompt records every message box and answers it as scripted, so no
// test blocks on a modal question.
class TestRepairDialogs : public QObject
{
    Q_OBJECT

    QDateTime now{QDate(2026, 12, 14), QTime(9, 0)};
    // Points at the fixtures singleton. It stays null until initTestCase sets it, and every test
    // reads bytes and expected values through it.
    CardFixtures* fx = nullptr;

private slots:
    void initTestCase()
    {
        // The clock is fixed before the fixtures are built, so the fixture script, the dialogs and
        // the expected strings all share the same now. dateDialogOldestInvalid compares against it
        // to the second.
        Clock::setFixed(now);
        fx = &CardFixtures::instance(now);
        // A failure here stops the whole run, since no later test can work without fixture images.
        QVERIFY(fx->ok);
    }

    // An orphan chain newer than all of Bert's workouts, given to Bert: its oldest record links to
    // Bert's newest, and Bert's chain now starts at the orphan chain's newest record.
    void orphanGivenToUser()
    {
        auto image = walked(fx->bytes("orphan_live"));
        // The walk must have flagged orphan records, or the dialog would have nothing to offer.
        QVERIFY(image->orphanRecords);
        const QJsonArray orphans = fx->entry("orphan_live").value("orphanAddresses").toArray();
        const UINT32_T orphanOldest = UINT32_T(orphans.first().toInteger());
        const UINT32_T orphanNewest = UINT32_T(orphans.last().toInteger());
        // Owner 2 is Bert's slot. Its newest record is where the orphan chain must be linked.
        const UINT32_T bertNewest = newestOf(*image, 2);

        ScriptedPrompt prompt;
        // Custom answer 0 is the first custom button, which escapeInQuestionDoesNotCommit shows is
        // Accept.
        prompt.answerCustom(0); // Accept
        advancedRepairDialogImpl dialog(nullptr, "Advanced Repair Dialog", true, {}, image.get());
        QCOMPARE(dialog.errorsLeftPrompt->text(),
                 QString("I found 1 group(s) of workouts with no user assigned to them."));
        QCOMPARE(dialog.user2Button->text(), QString("Bert"));
        // Three user buttons are visible for this fixture and the fourth and fifth are hidden. OK
        // stays hidden until a user is chosen.
        QVERIFY(!dialog.user1Button->isHidden() && !dialog.user2Button->isHidden() &&
                !dialog.user3Button->isHidden());
        QVERIFY(dialog.user4Button->isHidden() && dialog.user5Button->isHidden());
        QVERIFY(dialog.buttonOk->isHidden());
        QCOMPARE(dialog.workoutTable->item(0, 0)->text(), QString("Unassigned:"));
        // The count is five rows: the Unassigned heading, the three orphan workouts, and one empty
        // row.
        QCOMPARE(dialog.workoutTable->rowCount(), 1 + 3 + 1); // heading, three workouts, empty row

        dialog.user2Button->click();
        // Choosing a user is what makes OK visible.
        QVERIFY(!dialog.buttonOk->isHidden());
        dialog.buttonOk->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(prompt.messages.size(), 1);
        QCOMPARE(prompt.messages[0].title, QString("Confirm Repair and Update Quillet"));

        // After the merge the orphan chain's oldest record links to Bert's former newest record.
        // All three chain-start copies of slot 2 then point at the orphan chain's newest record.
        QCOMPARE(linkAt(*image, orphanOldest), bertNewest);
        for (int copy = 0; copy < 3; ++copy)
            QCOMPARE(chainStartOfSlot(*image, 2, copy), orphanNewest);
        for (const auto& a : orphans) {
            UINT16_T index;
            QVERIFY(image->log_entry_found(UINT32_T(a.toInteger()), &index));
            QCOMPARE(int(image->recordTable[index].owner), 2);
            // The owner is also written into the record itself. It is the top four bits of the
            // 16-bit word at offset 6, so shifting right by 12 must give 2.
            QCOMPARE(
                get16(reinterpret_cast<const UINT8_T*>(image->cardBytes.constData()) + a.toInteger() + 6) >>
                    12,
                2);
        }
        // Three is the number of orphan workouts the table listed.
        QCOMPARE(int(dialog.chainTailCount()), 3);
        // The dynamic records already agree with the merged chain.
        QVERIFY(image->validate_dynamic_user_info(reinterpret_cast<UINT8_T*>(image->cardBytes.data()),
                                                  UINT32_T(image->cardBytes.size())));
    }

    // Deleting the last orphan chain goes straight to the question; the automatic repair then
    // drops the records that were marked.
    void orphanChainDeleted()
    {
        auto image = walked(fx->bytes("orphan_live"));
        ScriptedPrompt prompt;
        prompt.answerCustom(0);
        advancedRepairDialogImpl dialog(nullptr, "Advanced Repair Dialog", true, {}, image.get());
        // With the no-user choice the dialog asks its question at once, and custom answer 0
        // accepts.
        dialog.noUserButton->click();
        dialog.buttonOk->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        for (const auto& a : fx->entry("orphan_live").value("orphanAddresses").toArray()) {
            UINT16_T index;
            QVERIFY(image->log_entry_found(UINT32_T(a.toInteger()), &index));
            // The records are only marked deleted and given owner 0. They stay in the table until
            // fix_quillet_data runs.
            QVERIFY(image->recordTable[index].deleted);
            QCOMPARE(int(image->recordTable[index].owner), 0);
        }
        QVERIFY(image->fix_quillet_data());
        // Twelve entries remain once fix_quillet_data has removed the marked records.
        QCOMPARE(int(image->tableEntries), 12);
    }

    // Cancel, even after a merge and a preview, leaves the image object as it was.
    void cancelLeavesImageUnchanged()
    {
        auto image = walked(fx->bytes("orphan_live"));
        // The bytes and the table are copied before the dialog opens, so the comparison after
        // Cancel is against the state as walked.
        const QByteArray bytes = image->cardBytes;
        const std::vector<LOGDATA_MAP_STRUCT> table(image->recordTable.begin(), image->recordTable.end());
        ScriptedPrompt prompt;
        // Answering Preview keeps the dialog open in its preview state instead of closing it.
        prompt.answerCustom(1); // Preview
        advancedRepairDialogImpl dialog(nullptr, "Advanced Repair Dialog", true, {}, image.get());
        dialog.user2Button->click();
        dialog.buttonOk->click();
        // In preview the OK button is relabelled and the user buttons are hidden. result() is
        // still 0 because nothing has been decided.
        QCOMPARE(dialog.buttonOk->text(), QString("Changes good - Continue"));
        QVERIFY(dialog.user2Button->isHidden());
        QCOMPARE(dialog.result(), 0);
        dialog.buttonCancel->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Even after the merge was previewed, Cancel leaves the image's bytes and table exactly as
        // they were.
        QCOMPARE(image->cardBytes, bytes);
        QVERIFY(sameTable(*image, table));
    }

    // Closing the completion question with Escape shows the preview and commits nothing; only
    // OK in the preview copies the repair back.
    void escapeInQuestionDoesNotCommit()
    {
        auto image = walked(fx->bytes("orphan_live"));
        const QByteArray bytes = image->cardBytes;
        // No answer is queued, so the question closes as if dismissed.
        ScriptedPrompt prompt; // no answer: the question is closed
        advancedRepairDialogImpl dialog(nullptr, "Advanced Repair Dialog", true, {}, image.get());
        dialog.user2Button->click();
        dialog.buttonOk->click();
        QCOMPARE(prompt.messages.size(), 1);
        const MessageRequest& q = prompt.messages[0];
        QCOMPARE(q.customButtons.size(), 2);
        QCOMPARE(q.customButtons[0].first, QString("Accept"));
        // Preview carries RejectRole, which is why a dismissed question lands on the preview and
        // not on Accept.
        QCOMPARE(q.customButtons[1].second, QMessageBox::RejectRole); // Preview takes Escape
        QCOMPARE(dialog.result(), 0);
        // While the preview is showing, the image bytes still equal the snapshot taken before the
        // dialog opened.
        QCOMPARE(image->cardBytes, bytes);
        QCOMPARE(dialog.workoutPrompt->text(), QString("Review workouts for each user."));
        // The second OK, in the preview, is what copies the repair into the image.
        dialog.buttonOk->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(image->cardBytes != bytes);
    }

    // Users whose chains share card addresses with the orphan chain are not offered; Anna, whose
    // whole chain became the orphan, is. Given to her, the chain is hers again.
    void overlappingUsersHidden()
    {
        QByteArray bytes = fx->bytes("clean_three_users");
        // Writing 0xFFFFFF into copy 0 of slot 1's chain start cuts Anna off from her whole chain,
        // so the walk finds her records as an orphan chain.
        setBE32(reinterpret_cast<UINT8_T*>(bytes.data()) + dynamicOffset(1) + 70, 0xFFFFFF);
        auto image = walked(bytes);
        QVERIFY(image->orphanRecords);
        ScriptedPrompt prompt;
        prompt.answerCustom(0);
        advancedRepairDialogImpl dialog(nullptr, "Advanced Repair Dialog", true, {}, image.get());
        QVERIFY(!dialog.user1Button->isHidden());
        // Bert and Cleo are hidden because their chains share card addresses with the orphan
        // chain.
        QVERIFY(dialog.user2Button->isHidden());
        QVERIFY(dialog.user3Button->isHidden());
        dialog.user1Button->click();
        dialog.buttonOk->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The expected addresses come from the unmodified fixture. There Anna is user 0 and her
        // workouts are listed newest first, so first() is the chain start and last() is the oldest
        // record.
        const QJsonArray anna = fx->check(fx->bytes("clean_three_users"))
                                    .value("users")
                                    .toArray()[0]
                                    .toObject()
                                    .value("workouts")
                                    .toArray();
        const UINT32_T newest = UINT32_T(anna.first().toObject().value("address").toInteger());
        const UINT32_T oldest = UINT32_T(anna.last().toObject().value("address").toInteger());
        QCOMPARE(chainStartOfSlot(*image, 1), newest);
        // Anna's oldest record keeps 0xFFFFFF as its link once the chain is hers again.
        QCOMPARE(linkAt(*image, oldest), 0xFFFFFFu);
        // After the repair the dynamic user records must validate against the card.
        QVERIFY(image->fix_quillet_data());
        UINT8_T* img = reinterpret_cast<UINT8_T*>(image->cardBytes.data());
        QVERIFY(image->validate_dynamic_user_info(img, UINT32_T(image->cardBytes.size())));
    }

    // Invalid dates take the date of the workout before them plus one minute, highlighted; the
    // change reaches the image object only on OK.
    void dateDialog()
    {
        auto image = walked(fx->bytes("invalid_month"));
        QVERIFY(image->invalidWorkoutDates);
        // invalidAt is the card address of the record whose date the fixture broke.
        const UINT32_T bad = UINT32_T(fx->entry("invalid_month").value("invalidAt").toInteger());
        const QByteArray bytes = image->cardBytes;
        {
            DateTimeRepairDialog dialog(nullptr, image.get());
            const QList<int> rows = highlightedRows(dialog.workoutTable);
            QCOMPARE(rows.size(), 1);
            QCOMPARE(dialog.workoutTable->item(rows[0], 0)->text(), QString("2010-11-20T08:01:00"));
            // privateImage is the dialog's own working copy. The repaired date and time are
            // already written there while image->cardBytes is untouched.
            const auto* r = reinterpret_cast<const UINT8_T*>(dialog.privateImage().constData()) + bad;
            QCOMPARE(get16(r + 2), CardLayouts::packDate(QDate(2010, 11, 20)));
            QCOMPARE(get16(r + 4), CardLayouts::packTime(QTime(8, 1)));
            dialog.cancelButton->click();
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            // Cancel leaves the image bytes equal to the snapshot even though the working copy was
            // changed.
            QCOMPARE(image->cardBytes, bytes);
        }
        // A new dialog on the unchanged image computes the same repair. This time OK copies it
        // back into cardBytes.
        DateTimeRepairDialog dialog(nullptr, image.get());
        dialog.okButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(get16(reinterpret_cast<const UINT8_T*>(image->cardBytes.constData()) + bad + 2),
                 CardLayouts::packDate(QDate(2010, 11, 20)));
    }

    // An invalid date at the start of a chain becomes the time the dialog opened.
    void dateDialogOldestInvalid()
    {
        QByteArray bytes = fx->bytes("clean_three_users");
        const QJsonArray cleo =
            fx->check(bytes).value("users").toArray()[2].toObject().value("workouts").toArray();
        // Cleo's workouts are listed newest first, so last() is the record at the start of her
        // chain.
        const UINT32_T oldest = UINT32_T(cleo.last().toObject().value("address").toInteger());
        UINT8_T* r = reinterpret_cast<UINT8_T*>(bytes.data()) + oldest;
        // Forces the low four bits of that record's big-endian date word to 13, which makes the
        // date invalid.
        setBE16(r + 2, UINT16_T((getBE16(r + 2) & ~0xF) | 13));
        auto image = walked(bytes);
        DateTimeRepairDialog dialog(nullptr, image.get());
        const QList<int> rows = highlightedRows(dialog.workoutTable);
        QCOMPARE(rows.size(), 1);
        // The clock was fixed in initTestCase, so the highlighted row must show exactly that time
        // in ISO form.
        QCOMPARE(dialog.workoutTable->item(rows[0], 0)->text(), now.toString(Qt::ISODate));
    }

    // A user without a name is offered "User 2"; the names reach the image object only on OK.
    void nameDialog()
    {
        QByteArray bytes = fx->bytes("clean_three_users");
        // Zeroing the 20 bytes after the first two of static record 2 clears the second user's
        // name.
        std::memset(bytes.data() + staticOffset(2) + 2, 0, 20);
        auto image = walked(bytes);
        QVERIFY(image->namelessUserFound);
        {
            UserInfoRepairDialog dialog(nullptr, image.get());
            QCOMPARE(dialog.nameEdits().size(), 3);
            QCOMPARE(dialog.nameEdits()[1]->text(), QString("User 2"));
            // The dialog only offers "User 2" in its edit; image->userNames stays empty until OK.
            QVERIFY(image->userNames[1].isEmpty());
            dialog.cancelButton->click();
            QVERIFY(image->userNames[1].isEmpty());
        }
        UserInfoRepairDialog dialog(nullptr, image.get());
        QLineEdit* edit = dialog.nameEdits()[2];
        QVERIFY(dialog.okButton->isEnabled());
        edit->clear();
        // An empty name disables OK.
        QVERIFY(!dialog.okButton->isEnabled());
        QTest::keyClicks(edit, " Bob 2");
        // The leading space typed into the edit is not kept in its text.
        QCOMPARE(edit->text(), QString("Bob 2"));
        QVERIFY(dialog.okButton->isEnabled());
        dialog.okButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Names that were not touched keep their values: Anna from the card and User 2 as offered.
        QCOMPARE(image->userNames[0], QString("Anna"));
        QCOMPARE(image->userNames[1], QString("User 2"));
        QCOMPARE(image->userNames[2], QString("Bob 2"));
    }

    // The whole read with the name dialog accepted writes the names into the static records.
    void nameDialogInRead()
    {
        QByteArray bytes = fx->bytes("clean_three_users");
        std::memset(bytes.data() + staticOffset(2) + 2, 0, 20);
        ScriptedPrompt prompt;
        // The handler receives the dialog the read opens, clicks OK and returns the result as the
        // dialog's answer. qobject_cast assumes that dialog is the name dialog.
        prompt.dialogs.enqueue([](QDialog* d) {
            auto* dialog = qobject_cast<UserInfoRepairDialog*>(d);
            dialog->okButton->click();
            return dialog->result();
        });
        QuilletBinary image;
        image.cardBytes = bytes;
        // expandKelm3Data runs the whole read, opening the name dialog through the scripted
        // prompt. The accepted name sets rewriteNeeded.
        QVERIFY(image.expandKelm3Data());
        QVERIFY(image.rewriteNeeded);
        QCOMPARE(image.quillet->staticInfo[1].name, QString("User 2"));
        // Compressing back to card bytes and running the fixture script's check shows the written
        // name yields a valid card.
        QVERIFY(image.compressKelm3Data(image.quillet));
        QVERIFY(fx->check(image.cardBytes).value("ok").toBool());
    }

    // Without an image or without an orphan chain there is nothing for OK to act on.
    void nothingToShow()
    {
        auto image = walked(fx->bytes("clean_three_users"));
        const QByteArray bytes = image->cardBytes;
        advancedRepairDialogImpl dialog(nullptr, "Advanced Repair Dialog", true, {}, image.get());
        // The clean image has no orphan chain, so OK neither closes the dialog nor changes any
        // byte.
        dialog.onButtonOk();
        QCOMPARE(dialog.result(), 0);
        QCOMPARE(image->cardBytes, bytes);
        // With a null image, OK on the advanced dialog must simply return. The date dialog
        // disables OK and the name dialog shows no edits.
        advancedRepairDialogImpl bare(nullptr, "Advanced Repair Dialog", true, {}, nullptr);
        bare.onButtonOk();
        DateTimeRepairDialog date(nullptr, nullptr);
        QVERIFY(!date.okButton->isEnabled());
        UserInfoRepairDialog names(nullptr, nullptr);
        QVERIFY(names.nameEdits().isEmpty());
    }

    // The consent form's link, clicked as a user would, shows what would be sent: the card's data
    // and the address and comments as typed, markup shown as text.
    void uploadRequestShowsWhatIsSent_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("comments");
        QTest::addColumn<QString>("shownEmail");
        QTest::addColumn<QString>("shownComments");
        // An empty address is shown as "none given", and comments of only spaces are shown as
        // "none".
        QTest::newRow("nothing typed") << ""
                                       << "   "
                                       << "none given"
                                       << "none";
        // Spaces around the address are trimmed. Markup in the comments is passed through as
        // literal text.
        QTest::newRow("address and comments") << " anna@example.com "
                                              << "Dropped the card.\n<b>Twice</b>"
                                              << "anna@example.com"
                                              << "Dropped the card.\n<b>Twice</b>";
    }
    void uploadRequestShowsWhatIsSent()
    {
        QFETCH(QString, email);
        QFETCH(QString, comments);
        QFETCH(QString, shownEmail);
        QFETCH(QString, shownComments);
        ScriptedPrompt prompt;
        UploadRequestDialog dialog;
        QCOMPARE(dialog.objectName(), QString("uploadRequestDialog"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClicks(dialog.emailLineEdit, email);
        // keyClicks types only the first line. A newline is entered with a Return key press,
        // followed by the rest of the text.
        QTest::keyClicks(dialog.commentsTextEdit, comments.section('\n', 0, 0));
        if (comments.contains('\n')) {
            QTest::keyClick(dialog.commentsTextEdit, Qt::Key_Return);
            QTest::keyClicks(dialog.commentsTextEdit, comments.section('\n', 1));
        }
        // Clicks near the left end of the label at half its height, where its link text begins.
        QTest::mouseClick(dialog.pleaseSendLabel, Qt::LeftButton, {},
                          QPoint(6, dialog.pleaseSendLabel->height() / 2));
        QCOMPARE(prompt.messages.size(), 1);
        const MessageRequest& shown = prompt.messages.first();
        QCOMPARE(shown.title, QString("Velmarix Zurevid"));
        // Plain text format is what makes the <b> tags appear as typed instead of as bold.
        QCOMPARE(shown.textFormat, Qt::PlainText);
        QCOMPARE(shown.text, QString("If you agree, these would be sent to the Velmarix support desk:\n\n"
                                     "- a copy of your Quillet's data (its workouts and user names)\n"
                                     "- your e-mail address: %1\n"
                                     "- your comments: %2")
                                 .arg(shownEmail, shownComments));
        // Looking is not agreeing: the form is still open and undecided.
        QVERIFY(dialog.isVisible());
        // The form stays open and undecided after the message is shown.
        QCOMPARE(dialog.result(), 0);
    }

    // Only Send agrees; the default button, Escape and Don't Send all refuse.
    void uploadRequestAnswer_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("Send") << "send" << int(QDialog::Accepted);
        QTest::newRow("Don't Send") << "dont" << int(QDialog::Rejected);
        // Return rejects, so Send is not the form's default button.
        QTest::newRow("Return") << "return" << int(QDialog::Rejected);
        QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
    }
    void uploadRequestAnswer()
    {
        QFETCH(QString, action);
        QFETCH(int, result);
        ScriptedPrompt prompt;
        UploadRequestDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClicks(dialog.emailLineEdit, "anna@example.com");
        if (action == "send")
            QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        else if (action == "dont")
            QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
        else
            QTest::keyClick(dialog.emailLineEdit, action == "return" ? Qt::Key_Return : Qt::Key_Escape);
        // Whatever the answer, the form closes and asks no further question. The typed address can
        // still be read afterwards.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), result);
        QCOMPARE(dialog.emailAddress(), QString("anna@example.com"));
        QVERIFY(prompt.messages.isEmpty());
    }
};

// QTEST_MAIN supplies main() with an application object. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestRepairDialogs)
#include "tst_repairdialogs.moc"
