// Reading, repairing and writing card images, measured against images and checks made from the
// card layout by an independent script.

#include "advancedrepairdialog.h"
#include "cardfixtures.h"
#include "cardlog.h"
#include "clock.h"
#include "datetimerepairdialog.h"
#include "quillet.h"
#include "quilletbinary.h"
#include "scriptedprompt.h"
#include "userinforepairdialog.h"

#include <QJsonArray>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Collects the finding flags the reader set and returns their names sorted, so they compare as one
// comma-joined string with the manifest's list, which must therefore be sorted too. Two flags go
// by the manifest's names, "invalidDate" and "userWithoutName", not by their member names.
QStringList flagsOf(const QuilletBinary& b)
{
    QStringList f;
    if (b.cardInfoError)
        f << "cardInfoError";
    if (b.claimedByAnotherUser)
        f << "claimedByAnotherUser";
    if (b.corruptedRecordIdentifier)
        f << "corruptedRecordIdentifier";
    if (b.corruptedRecords)
        f << "corruptedRecords";
    if (b.customWorkoutError)
        f << "customWorkoutError";
    if (b.dateInFuture)
        f << "dateInFuture";
    if (b.dynamicInfoError)
        f << "dynamicInfoError";
    if (b.invalidWorkoutDates)
        f << "invalidDate";
    if (b.orphanRecords)
        f << "orphanRecords";
    if (b.namelessUserFound)
        f << "userWithoutName";
    if (b.workoutsOutOfOrder)
        f << "workoutsOutOfOrder";
    f.sort();
    return f;
}

// Any value that is not a string becomes an empty string, as QJsonValue::toString gives.
QStringList toStrings(const QJsonArray& a)
{
    QStringList out;
    for (const auto& v : a)
        out << v.toString();
    return out;
}

// The model as text: users, identifiers and every workout that is not deleted, newest first.
QStringList describe(Quillet* q, bool withDeleted = false)
{
    QStringList out;
    for (int u = 0; u < Quillet::kUsers; ++u) {
        // Only valid slots are listed, each with its slot number, so two models agree only if
        // their users sit in the same slots.
        if (!q->isUserValid(u))
            continue;
        out << QString("user %1 '%2' id %3")
                   .arg(u)
                   .arg(q->staticInfo[u].name)
                   .arg(q->staticInfo[u].rankingID);
        for (QuilletWorkout* w : q->userWorkouts[u].workouts) {
            // Each remaining workout is one line of time, type, name, work time and distance; with
            // withDeleted a deleted one is kept and marked.
            if (w->deleted && !withDeleted)
                continue;
            out << QString("  %1 %2 %3 %4 %5%6")
                       .arg(w->dateTime.toString(Qt::ISODate), w->getWorkoutType(), w->getWorkoutName(),
                            w->getWorkTime(), w->getWorkDistance(), w->deleted ? " deleted" : "");
        }
    }
    return out;
}

// Answers the dialogs of a read as the steps say ("names:ok", "date:ok", "advanced:assign:N",
// "advanced:delete", "advanced:accept").
void script(ScriptedPrompt& prompt, const QStringList& steps)
{
    for (const QString& step : steps) {
        if (step == "names:ok") {
            prompt.dialogs.enqueue([](QDialog* d) {
                auto* dialog = qobject_cast<UserInfoRepairDialog*>(d);
                // A callback handed a dialog of another type returns 0, so steps out of order make
                // the read see a cancelled dialog.
                if (!dialog)
                    return 0;
                // Clicking OK lets the dialog's own handlers decide whether it accepts; result()
                // then carries that outcome back as exec()'s return value.
                dialog->okButton->click();
                return dialog->result();
            });
        } else if (step == "date:ok") {
            prompt.dialogs.enqueue([](QDialog* d) {
                auto* dialog = qobject_cast<DateTimeRepairDialog*>(d);
                if (!dialog)
                    return 0;
                dialog->okButton->click();
                return dialog->result();
            });
        } else if (step.startsWith("advanced:assign:") || step == "advanced:delete") {
            // "advanced:delete" clicks button 5; "advanced:assign:N" counts users from 1 and
            // clicks button N - 1, so "advanced:assign:1" clicks button 0.
            const int id = step == "advanced:delete" ? 5 : step.section(':', 2).toInt() - 1;
            prompt.dialogs.enqueue([id](QDialog* d) {
                auto* dialog = qobject_cast<advancedRepairDialogImpl*>(d);
                if (!dialog)
                    return 0;
                dialog->buttonGroup()->button(id)->click();
                dialog->buttonOk->click();
                return dialog->result();
            });
        } else if (step == "advanced:accept") {
            // Not a dialog: answer 0 is queued for a message box with custom buttons, the repair
            // confirmation that readsFixtures expects for this step.
            prompt.answerCustom(0);
        }
    }
}

} // namespace

class TestCardImage : public QObject
{
    Q_OBJECT

    QDateTime now{QDate(2026, 12, 14), QTime(9, 0)};
    CardFixtures* fx = nullptr;
    QStringList logLines;

private slots:
    void initTestCase()
    {
        // The clock is pinned before the fixtures are made, so the script's dates and the reader's
        // check for future dates measure from the same moment.
        Clock::setFixed(now);
        fx = &CardFixtures::instance(now);
        QVERIFY2(fx->ok, "the fixture script did not run");
        // Every card log line is collected; init() empties the list before each test function, so
        // a test sees only its own lines.
        CardLog::setObserver([this](const QString& line) { logLines << line; });
    }
    // The observer captures this, so it is removed before the test object goes away.
    void cleanupTestCase() { CardLog::setObserver({}); }
    void init() { logLines.clear(); }

    // Every fixture read with its dialogs answered as the manifest says: result, findings, the
    // model's users and workouts, and the log line that shows the finding.
    void readsFixtures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("logLine");
        // Each row names a manifest entry and a log line prefix that must appear during its read;
        // an empty prefix skips that check.
        QTest::newRow("clean") << "clean_three_users"
                               << "Walk of the Log Data by user";
        QTest::newRow("only copy 3") << "cardinfo_only_copy3_valid"
                                     << "";
        QTest::newRow("copies disagree") << "cardinfo_copies_disagree"
                                         << "** Card input record pointer incorrect.  Is: 0x ";
        QTest::newRow("all copies bad") << "cardinfo_all_bad"
                                        << "** Card info corrupted - all data set to defaults";
        QTest::newRow("odd slots") << "users_odd_slots"
                                   << "** Found an invalid user out of sequence";
        QTest::newRow("duplicate ids") << "duplicate_ranking_ids"
                                       << "";
        QTest::newRow("self link") << "self_link"
                                   << "** Workout pointing to itself";
        QTest::newRow("chains meet") << "chains_meet"
                                     << "** Workout already claimed by another user";
        QTest::newRow("deleted orphans") << "orphan_deleted_only"
                                         << "** Previous orphans eliminated - OK";
        QTest::newRow("live orphans") << "orphan_live"
                                      << "** Orphan record at 0x";
        QTest::newRow("month 13") << "invalid_month"
                                  << "** Invalid date at 0x";
        QTest::newRow("future") << "future_date"
                                << "** Date not in sync with PC date at 0x";
        QTest::newRow("empty") << "empty_formatted"
                               << "On first pass found 0 workouts";
        QTest::newRow("16 KB") << "clean_16k"
                               << "";
        QTest::newRow("full") << "full_card"
                              << "";
        QTest::newRow("full damaged")
            << "full_damaged"
            << "** Calculated data in dynamic user information structure doesn't match actual data.";
        QTest::newRow("too many records") << "too_many_records"
                                          << "** Too many workout records for the record table";
    }
    void readsFixtures()
    {
        QFETCH(QString, name);
        QFETCH(QString, logLine);
        const QJsonObject e = fx->entry(name);
        QVERIFY2(!e.isEmpty(), qPrintable(name));
        ScriptedPrompt prompt;
        // The dialog answers come from the manifest, so the script that made the image also says
        // how its repairs are answered.
        script(prompt, toStrings(e.value("dialogs").toArray()));

        QuilletBinary image;
        image.cardBytes = fx->bytes(name);
        const bool result = image.expandKelm3Data();

        QCOMPARE(result, e.value("result").toBool());
        QCOMPARE(flagsOf(image).join(','), toStrings(e.value("flags").toArray()).join(','));
        QCOMPARE(image.rewriteNeeded, e.value("modified").toBool());
        // Empty queues afterwards mean every scripted answer was used; a leftover one would mean
        // an expected dialog never opened.
        QVERIFY(prompt.dialogs.isEmpty());
        QVERIFY(prompt.answers.isEmpty());
        // Entries without "dataLoaded" expect a loaded model.
        QCOMPARE(image.quillet->dataLoaded, e.value("dataLoaded").toBool(true));
        if (!logLine.isEmpty()) {
            QVERIFY2(std::any_of(logLines.begin(), logLines.end(),
                                 [&](const QString& l) { return l.startsWith(logLine); }),
                     qPrintable(logLines.join('\n')));
        }

        const QStringList users = toStrings(e.value("users").toArray());
        QStringList names;
        // Names come from valid slots in slot order and must match the manifest's user list
        // exactly.
        for (int u = 0; u < Quillet::kUsers; ++u)
            if (image.quillet->isUserValid(u))
                names << image.quillet->staticInfo[u].name;
        QCOMPARE(names, users);
        const QJsonObject counts = e.value("workouts").toObject();
        for (int u = 0; u < names.size(); ++u) {
            if (counts.contains(names[u]))
                QCOMPARE(image.quillet->userWorkouts[u].workouts.size(), counts.value(names[u]).toInt());
        }
        if (e.contains("rankingIds")) {
            const QJsonArray ids = e.value("rankingIds").toArray();
            for (int u = 0; u < ids.size(); ++u)
                QCOMPARE(qint64(image.quillet->staticInfo[u].rankingID), ids[u].toInteger());
        }
        if (e.contains("totalWorkouts"))
            QCOMPARE(int(image.totalWorkouts), e.value("totalWorkouts").toInt());
        if (e.contains("deletedWorkouts"))
            QCOMPARE(int(image.deletedWorkoutCount), e.value("deletedWorkouts").toInt());
        if (e.contains("totalBytes"))
            QCOMPARE(qint64(image.quillet->getTotalBytesUsed()), e.value("totalBytes").toInteger());
        QStringList titles;
        for (const MessageRequest& m : prompt.messages)
            titles << m.title;
        // An entry with "boxes" must show the warning about dates in the future; one answered with
        // "advanced:accept" shows exactly the repair confirmation; every other entry shows no
        // message box.
        if (e.contains("boxes"))
            QVERIFY(prompt.messageTexts().join("").contains("appear to be in the future"));
        else if (e.value("dialogs").toArray().contains("advanced:accept"))
            QCOMPARE(titles, QStringList{"Confirm Repair and Update Quillet"});
        else
            QCOMPARE(titles, QStringList());
        if (e.contains("repairedTo")) {
            const QDateTime repaired = QDateTime::fromString(e.value("repairedTo").toString(), Qt::ISODate);
            bool found = false;
            // The repaired time must appear among the first slot's workouts, deleted ones
            // included.
            for (QuilletWorkout* w : image.quillet->userWorkouts[0].workouts)
                found = found || w->dateTime == repaired;
            QVERIFY(found);
        }
    }

    // A repair that the user cancels leaves the model for viewing only: it is never written back.
    void cancelledRepairIsNeverWrittenBack_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"users_odd_slots", "chains_meet", "orphan_live", "invalid_month"})
            QTest::newRow(name) << QString(name);
    }
    void cancelledRepairIsNeverWrittenBack()
    {
        QFETCH(QString, name);
        ScriptedPrompt prompt; // every dialog is cancelled
        QuilletBinary image;
        image.cardBytes = fx->bytes(name);
        // A cancelled repair fails the read, leaves dataLoaded false, and compressKelm3Data
        // refuses the model.
        QVERIFY(!image.expandKelm3Data());
        QVERIFY(!image.quillet->dataLoaded);
        QVERIFY(!image.compressKelm3Data(image.quillet));
        // No dialogs were queued, so this holds only when no message box was recorded during the
        // refused read.
        QVERIFY(!prompt.dialogs.isEmpty() || prompt.messages.isEmpty());
    }

    // Read, write and read again: the same model, and bytes that the independent check accepts.
    // A card written back unchanged keeps its static user records byte for byte, the bytes
    // behind each name's terminator included (zero as the monitor formats them, or 0xFF). A
    // nameless user is no case here: the card's own check asks for a name.
    void unchangedNamesWriteBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("zero behind the names") << "names_pad_00";
        QTest::newRow("0xFF behind the names") << "names_pad_ff";
    }
    void unchangedNamesWriteBack()
    {
        QFETCH(QString, name);
        const QByteArray original = fx->bytes(name);
        QuilletBinary image;
        image.cardBytes = original;
        QVERIFY(image.expandKelm3Data());
        QVERIFY(!image.rewriteNeeded);
        QVERIFY(image.compressKelm3Data(image.quillet));
        // The compared span starts after the first 48 bytes and covers five records of 58 bytes,
        // ending at byte 338; comparing hex shows the differing bytes on failure.
        constexpr int kStaticRecords = 48, kStaticEnd = 48 + 5 * 58;
        QCOMPARE(image.cardBytes.mid(kStaticRecords, kStaticEnd - kStaticRecords).toHex(),
                 original.mid(kStaticRecords, kStaticEnd - kStaticRecords).toHex());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"clean_three_users", "cardinfo_all_bad", "self_link", "chains_meet",
                                 "orphan_deleted_only", "orphan_live", "invalid_month", "users_odd_slots",
                                 "empty_formatted", "clean_16k", "full_card", "full_damaged"})
            QTest::newRow(name) << QString(name);
    }
    void roundTrip()
    {
        QFETCH(QString, name);
        const QJsonObject e = fx->entry(name);
        ScriptedPrompt prompt;
        script(prompt, toStrings(e.value("dialogs").toArray()));
        QuilletBinary image;
        image.cardBytes = fx->bytes(name);
        // The read's result differs between these fixtures; a loaded model is all that is required
        // before writing.
        image.expandKelm3Data();
        QVERIFY(image.quillet->dataLoaded);
        const QStringList first = describe(image.quillet);

        QVERIFY(image.compressKelm3Data(image.quillet));
        const QByteArray written = image.cardBytes;
        // Only the 16 KB fixture is rebuilt to 16384 bytes; every other one to 32768.
        const int expectedSize = name == "clean_16k" ? 16384 : 32768;
        QCOMPARE(written.size(), expectedSize);
        const QJsonObject report = fx->check(written);
        QVERIFY2(report.value("ok").toBool(),
                 QJsonDocument(report.value("errors").toArray()).toJson().constData());

        // The script's own decoding of the written card agrees with the model.
        const QJsonArray users = report.value("users").toArray();
        // u walks the script's user list in step with the model's valid slots, so users must
        // appear in the same order on both sides.
        int u = 0;
        for (int m = 0; m < Quillet::kUsers; ++m) {
            if (!image.quillet->isUserValid(m))
                continue;
            QVERIFY(u < users.size());
            const QJsonObject user = users[u++].toObject();
            // Only the first 20 characters of the model's name are expected in the written card.
            QCOMPARE(user.value("name").toString(), image.quillet->staticInfo[m].name.left(20));
            QStringList modelDates, cardDates;
            for (QuilletWorkout* w : image.quillet->userWorkouts[m].workouts)
                if (!w->deleted)
                    modelDates << w->dateTime.toString("yyyy-MM-dd HH:mm");
            // Both lists hold live workouts only, at minute precision and in the model's order, so
            // the card must store them in that same order.
            for (const auto& w : user.value("workouts").toArray())
                cardDates << w.toObject().value("date").toString() + " " +
                                 w.toObject().value("time").toString();
            QCOMPARE(cardDates, modelDates);
        }
        // The script reports no users beyond those the model holds.
        QCOMPARE(u, users.size());

        QuilletBinary again;
        again.cardBytes = written;
        // A second prompt with empty queues: any dialog or question during the re-read would be
        // cancelled, so a written card must read without asking anything.
        ScriptedPrompt none;
        QVERIFY(again.expandKelm3Data());
        QCOMPARE(flagsOf(again), QStringList());
        QVERIFY(!again.rewriteNeeded);
        QCOMPARE(describe(again.quillet), first);

        // A second write of the re-read card gives the same bytes.
        QVERIFY(again.compressKelm3Data(again.quillet));
        // The re-read model writes back exactly the same bytes.
        QCOMPARE(again.cardBytes, written);
    }

    // The rebuilt image never holds more than the card (and at most 32 KB): the full card fits
    // exactly; two bytes more, or the full card on a 16 KB card, are refused with the message.
    void sizeLimit()
    {
        ScriptedPrompt prompt;
        QuilletBinary full;
        full.cardBytes = fx->bytes("full_card");
        QVERIFY(full.expandKelm3Data());
        // The full fixture uses exactly 32768 bytes and is written; "full_card_plus_two" uses
        // 32770 and is refused with the log line.
        QCOMPARE(full.quillet->getTotalBytesUsed(), 32768u);
        QVERIFY(full.compressKelm3Data(full.quillet));
        QVERIFY(!logLines.contains("compressKelm3Data - Not enough room on card"));

        QuilletBinary over;
        over.cardBytes = fx->bytes("full_card_plus_two");
        QVERIFY(over.expandKelm3Data());
        QCOMPARE(over.quillet->getTotalBytesUsed(), 32770u);
        QVERIFY(!over.compressKelm3Data(over.quillet));
        QVERIFY(logLines.contains("compressKelm3Data - Not enough room on card"));

        logLines.clear();
        QuilletBinary small;
        small.cardBytes = fx->bytes("full_card");
        QVERIFY(small.expandKelm3Data());
        // Size code 0 makes the same content target a 16 KB card, so the capacity drops to 16384
        // and the write is refused.
        small.quillet->cardInfo.sizeCode = 0; // the same content for a 16 KB card
        QVERIFY(!small.compressKelm3Data(small.quillet));
        QVERIFY(logLines.contains("compressKelm3Data - Not enough room on card"));

        // Capacity follows the image up to 32768: 16384 stays 16384, 262144 is capped at 32768,
        // and a zero length also gives 32768.
        QCOMPARE(QuilletBinary::rebuildCapacity(16384), 16384u);
        QCOMPARE(QuilletBinary::rebuildCapacity(262144), 32768u);
        QCOMPARE(QuilletBinary::rebuildCapacity(0), 32768u);
    }

    // Images of any length are read without touching a byte beyond them (the sanitizer build
    // watches); nothing shorter than the fixed area becomes a model that could be written.
    void shortImages_data()
    {
        QTest::addColumn<int>("length");
        // Lengths on either side of 1448 and 3948, the two thresholds asserted below, plus others
        // below, inside and beyond them.
        for (int n : {0, 47, 48, 384, 887, 888, 1228, 1447, 1448, 3947, 3948, 3960, 4000, 4300, 8000})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void shortImages()
    {
        QFETCH(int, length);
        ScriptedPrompt prompt;
        QuilletBinary image;
        image.cardBytes = fx->bytes("clean_three_users").left(length);
        const bool result = image.expandKelm3Data();
        // Below 3948 bytes the read must fail and leave no loaded model.
        if (length < 3948) {
            QVERIFY(!result);
            QVERIFY(!image.quillet->dataLoaded);
        }
        // A write may succeed only from 3948 bytes up.
        QVERIFY(!image.compressKelm3Data(image.quillet) || length >= 3948);
        // Below 1448 bytes the user information check itself must fail.
        if (length < 1448)
            QVERIFY(!image.validateAndFixUserInfoData());
    }

    // Equal sort keys do not keep their list order: keys 5, 5, 1 in list order A, B, C give C, B, A.
    void selectionSortOfEqualKeys()
    {
        LOGDATA_MAP_STRUCT a{}, b{}, c{};
        a.address = 1;
        b.address = 2;
        c.address = 3;
        UINT32_T keys[3] = {5, 5, 1};
        LOGDATA_MAP_STRUCT* refs[3] = {&a, &b, &c};
        QuilletBinary::selection_sort(keys, refs, 0, 2, 0);
        // Trace: the smallest key, 1 at C, is swapped into place 0, giving C, B, A with keys 1, 5,
        // 5; the remaining tie is left as it stands, so B ends before A and callers cannot rely on
        // ties keeping their list order.
        QCOMPARE(refs[0]->address, 3u);
        QCOMPARE(refs[1]->address, 2u);
        QCOMPARE(refs[2]->address, 1u);
    }

    // The repair packs each user's records oldest first from the output pointer, in slot order.
    void repairPacksChainsPerUser()
    {
        ScriptedPrompt prompt;
        QuilletBinary image;
        image.cardBytes = fx->bytes("cardinfo_copies_disagree");
        QVERIFY(image.expandKelm3Data());
        const auto* img = reinterpret_cast<const UINT8_T*>(image.cardBytes.constData());
        // The repaired records must start at byte 3948 and follow each other with no gap: each
        // address is the previous one plus its size.
        UINT32_T a = 3948;
        int owner = 1;
        UINT32_T previousKey = 0;
        for (int i = 0; i < image.tableEntries; ++i) {
            const LOGDATA_MAP_STRUCT& e = image.recordTable[size_t(i)];
            QCOMPARE(e.address, a);
            // Owners never decrease, and within one owner sort keys never decrease, so each user's
            // records form one block ordered by key.
            QVERIFY(e.owner >= owner);
            if (e.owner == owner)
                QVERIFY(e.sortKey >= previousKey);
            owner = e.owner;
            previousKey = e.sortKey;
            a += e.size;
        }
        UINT32_T in;
        // The 4 bytes at offset 8, read in host byte order, must equal the end of the last record.
        std::memcpy(&in, img + 8, 4);
        QCOMPARE(in, a);
        // Everything after the last record must be 0xFF.
        QVERIFY(std::all_of(img + a, img + image.cardBytes.size(), [](UINT8_T x) { return x == 0xFF; }));
    }

    void workoutBodyChecks_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("identifier");
        QTest::addColumn<int>("headerEnd");
        QTest::addColumn<int>("countOffset");
        QTest::addColumn<int>("itemSize");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("data");
        // Each row: record type, the identifier the body must carry at byte 12, where the header
        // ends, the offset of the item count, the size of one item, and the wording of the header
        // and data log lines.
        QTest::newRow("fixed") << 0 << 6 << 26 << 21 << 4 << "Fixed workout header"
                               << "Fixed workout data";
        QTest::newRow("fixed interval") << 6 << 8 << 24 << 13 << 6 << "Fixed interval workout header"
                                        << "Fixed interval log data";
        QTest::newRow("variable interval") << 8 << 10 << 22 << 13 << 16 << "Variable interval workout header"
                                           << "Variable interval log data";
    }

    // The checks before a card workout body is converted: the size of a body that fits, and the
    // result and log line of a header or items past the end and of a wrong body identifier.
    void workoutBodyChecks()
    {
        QFETCH(int, type);
        QFETCH(int, identifier);
        QFETCH(int, headerEnd);
        QFETCH(int, countOffset);
        QFETCH(int, itemSize);
        QFETCH(QString, header);
        QFETCH(QString, data);
        const UINT32_T a = 4000;
        const int count = 3;
        // For the fixed row: 26 + 4 * 3 = 38 bytes, so the record at 4000 ends at 4038.
        const UINT32_T size = UINT32_T(headerEnd + itemSize * count);
        QByteArray record(256, '\0');
        auto* r = reinterpret_cast<UINT8_T*>(record.data());
        r[0] = 0x05;
        r[1] = UINT8_T(type);
        r[12] = UINT8_T(identifier);
        r[countOffset] = count;
        QuilletBinary image;
        image.bigEndian = false;
        // run sets usedSize as the end of readable memory and converts the record in place without
        // byte swapping; it returns the body size, 0 for an overrun, or 0xFFFF for a wrong
        // identifier.
        const auto run = [&](UINT32_T used) {
            logLines.clear();
            image.usedSize = used;
            return image.endianSwapLogdataRecord(r, r[1], a, false);
        };
        // usedSize exactly at the record's end is enough: the fixed row returns 38 and logs
        // nothing.
        QCOMPARE(run(a + size), UINT16_T(size));
        QVERIFY(logLines.isEmpty());
        // One byte short of the header end reports the header; one byte short of the items, 4037
        // for the fixed row, reports the data.
        QCOMPARE(run(a + UINT32_T(headerEnd) - 1), UINT16_T(0));
        QCOMPARE(logLines, QStringList{"Error - " + header + " past the end of memory"});
        QCOMPARE(run(a + size - 1), UINT16_T(0));
        QCOMPARE(logLines, QStringList{"Error - " + data + " past the end of memory"});
        // A wrong identifier returns 0xFFFF, and the log line names the header in lower case with
        // the identifier's address in hex.
        r[12] = UINT8_T(identifier + 1);
        header[0] = header[0].toLower();
        QCOMPARE(run(a + size), UINT16_T(0xFFFF));
        QCOMPARE(logLines, QStringList{"Error - Invalid record identifier in " + header + " at 0x" +
                                       QString::number(a + 12, 16)});
    }

    // A record whose body identifier does not match its type cannot be read: the user is told it
    // is being deleted, and the repair leaves it out.
    void corruptedRecordIdentifier()
    {
        QByteArray bytes = fx->bytes("clean_three_users");
        // The script reports the third user's workouts with their card addresses; the last entry
        // is taken as the oldest.
        const QJsonArray cleo =
            fx->check(bytes).value("users").toArray()[2].toObject().value("workouts").toArray();
        const int oldest = cleo.last().toObject().value("address").toInt();
        // Byte 12 holds the body identifier, as workoutBodyChecks sets it; 0x07 matches none of
        // the identifiers used there.
        bytes[oldest + 12] = char(0x07);
        ScriptedPrompt prompt;
        QuilletBinary image;
        image.cardBytes = bytes;
        QVERIFY(image.expandKelm3Data());
        QVERIFY(image.corruptedRecordIdentifier);
        QVERIFY(logLines.contains("Error - Invalid record identifier in fixed interval workout header at 0x" +
                                  QString::number(oldest + 12, 16)));
        // Exactly one message box, telling the user the workout is being deleted, followed by its
        // date and time.
        QCOMPARE(prompt.messages.size(), 1);
        QVERIFY(prompt.messages[0].text.startsWith(
            "This workout is corrupted and cannot be recovered.  It is being "
            "deleted.<br>03/05/2009 14:07  "));
        // The third user keeps two workouts, and the card written without the damaged one passes
        // the script's check.
        QCOMPARE(image.quillet->userWorkouts[2].workouts.size(), 2);
        QVERIFY(image.compressKelm3Data(image.quillet));
        QVERIFY(fx->check(image.cardBytes).value("ok").toBool());
    }

    // What the script cannot show by agreeing: a month total saturates at 65535, a status byte
    // whose low nibble is 2 is kept and any other becomes 2, an empty slot reads as 0xFF.
    void dynamicRecordRules()
    {
        const QByteArray bytes = fx->bytes("clean_three_users");
        const QJsonArray bert =
            fx->check(bytes).value("users").toArray()[1].toObject().value("workouts").toArray();
        int september = -1;
        for (const auto& w : bert)
            if (w.toObject().value("date").toString() == "2009-09-09")
                september = w.toObject().value("address").toInt();
        QVERIFY(september > 0);

        QuilletBinary image;
        image.cardBytes = bytes;
        // The steps of a read run one at a time, so the bytes can be altered after mapping and
        // before the dynamic check sees them.
        image.validateAndRepairCard();
        image.usedSize = UINT32_T(bytes.size());
        QVERIFY(image.mapQuilletDataKelm3ToPC());
        auto* img = reinterpret_cast<UINT8_T*>(image.cardBytes.data());
        const UINT32_T huge = 0x01000000;
        // 0x01000000 is far above 65535, so the month total holding this distance must saturate
        // rather than wrap.
        std::memcpy(img + september + 18, &huge, 4); // a fixed-interval workout's distance
        img[338 + 2] = 0x12;                         // Anna's status: low nibble 2, kept
        img[338 + 222 + 2] = 0x13;                   // Bert's: becomes 2
        img[338 + 222 * 4 + 100] = 0;                // empty slot 5
        // The altered bytes no longer match, so the check reports false; computedDynamic keeps the
        // values it derived for each user.
        QVERIFY(!image.validate_dynamic_user_info(img, UINT32_T(image.cardBytes.size())));
        UINT16_T septemberDistance;
        std::memcpy(&septemberDistance, image.computedDynamic[1] + 22 + 2 * 8, 2);
        QCOMPARE(int(septemberDistance), 65535);
        QCOMPARE(int(image.computedDynamic[0][2]), 0x12);
        QCOMPARE(int(image.computedDynamic[1][2]), 2);
        // The corrected status and the emptied slot are written back into the image, not only into
        // computedDynamic.
        QCOMPARE(int(img[338 + 222 + 2]), 2);
        QCOMPARE(int(img[338 + 222 * 4 + 100]), 0xFF);
    }

    void statusText()
    {
        ScriptedPrompt prompt;
        QuilletBinary image;
        image.cardBytes = fx->bytes("clean_three_users");
        QVERIFY(image.expandKelm3Data());
        // The status lists total and deleted workouts, then one user name per line.
        QCOMPARE(
            image.logDataStatusString(),
            QString("\nTotal workouts: 12\nDeleted workouts: 1\nUsers:\nAnna\nBert\nCleo Rower 20 chars!"));

        QuilletBinary damaged;
        damaged.cardBytes = fx->bytes("cardinfo_copies_disagree");
        damaged.expandKelm3Data();
        // A damaged card's status opens with the card information error and ends by noting that
        // the repair changed the buffer.
        QVERIFY(damaged.logDataStatusString().startsWith(" Card information error\n\nTotal workouts: 12"));
        QVERIFY(damaged.logDataStatusString().endsWith("\n\nBinary buffer was modified\n"));
    }

    void fixedAreaOperations()
    {
        QuilletBinary image;
        image.erase();
        // erase fills a 32 KB image with 0xFF, which isEmpty reports as empty.
        QCOMPARE(image.cardBytes, QByteArray(32768, char(0xFF)));
        QVERIFY(image.isEmpty());
        image.format(true);
        // format(true) writes a 16-byte block at the start and the same block again at byte 32;
        // format(false) writes a different block at byte 16.
        QCOMPARE(image.cardBytes.left(16).toHex(), QByteArray("00fc010103000001"
                                                              "00000f6c00000f6c"));
        QCOMPARE(image.cardBytes.mid(32, 16), image.cardBytes.left(16));
        QVERIFY(!image.isEmpty());
        QVERIFY(image.isKelm3CardInfoValid());
        QCOMPARE(image.getCardInfoText(), QString("Version 1.3 Card Size 32KB Memory"));
        image.format(false);
        QCOMPARE(image.cardBytes.mid(16, 16).toHex(), QByteArray("00fa010101000001"
                                                                 "00000f6c00000f6c"));

        QByteArray blank(384, char(0xFF));
        // Only the first 384 bytes decide emptiness: 0xFF there makes the image empty whatever
        // follows.
        image.cardBytes = blank + QByteArray(100, 'x');
        QVERIFY(image.isEmpty());
        // A 10-byte image is too short for either name operation, and both return false.
        image.cardBytes = QByteArray(10, char(0xFF));
        QVERIFY(!image.getUserNames());
        QVERIFY(!image.setUserNames());

        image.cardBytes = fx->bytes("users_odd_slots");
        // userNames is filled without gaps: the fixture's two users come back as entries 0 and 1.
        QVERIFY(image.getUserNames());
        QCOMPARE(int(image.userCount), 2);
        QCOMPARE(image.userNames[1], QString("Cleo"));
    }

    // An empty slot that still looks like a user (the default record's 175) becomes a user again.
    void partiallyCorruptedUser()
    {
        QuilletBinary image;
        image.cardBytes = fx->bytes("clean_three_users");
        auto* img = reinterpret_cast<UINT8_T*>(image.cardBytes.data());
        img[48 + 58 * 3] = 0x80;   // slot 4 flags: not defined
        img[48 + 58 * 3 + 40] = 0; // but its u16 at 40 reads 175
        img[48 + 58 * 3 + 41] = 175;
        std::memset(img + 48 + 58 * 3 + 2, 0, 20);    // and its name is empty
        std::memset(img + 48 + 58 * 3 + 22, 0xFF, 8); // identifier and distance corrupted
        img[48 + 58 * 1] = 0x80;                      // slot 2 not defined either: out of sequence
        // The slot is taken back as a user: its flags become 0x81, the card is marked for rewrite,
        // and the lost identifier and distance set lifetimeMetersLost.
        QVERIFY(image.validateAndFixUserInfoData());
        QCOMPARE(int(img[48 + 58 * 3]), 0x81);
        QVERIFY(image.rewriteNeeded);
        QVERIFY(image.lifetimeMetersLost);
        QVERIFY(logLines.contains("** Found a partially corrupted user #4"));
        QVERIFY(logLines.contains("**   User's name was corrupted"));
    }

    void fileOperations()
    {
        ScriptedPrompt prompt;
        QuilletBinary image;
        QTemporaryDir dir;
        QByteArray bytes;
        // A missing file shows one message with the fixed title, naming the path and the reason.
        QVERIFY(!image.loadBinary(dir.filePath("missing.bin"), bytes));
        QCOMPARE(prompt.messages.size(), 1);
        QCOMPARE(prompt.messages[0].title, QString("Velmarix Zurevid"));
        QVERIFY(prompt.messages[0].text.startsWith("Cannot open file " + dir.filePath("missing.bin") +
                                                   " for reading: "));
        // saveBinary does not create missing folders; the failure adds a second message.
        QVERIFY(!image.saveBinary(dir.filePath("no/such/folder/card.bin"), fx->bytes("empty_formatted")));
        QVERIFY(prompt.messages[1].text.startsWith("Cannot open file "));

        const QString path = dir.filePath("card.qbk");
        QVERIFY(image.saveBinary(path, fx->bytes("clean_three_users")));
        // Saved bytes read back unchanged.
        QVERIFY(image.loadBinary(path, image.cardBytes));
        QCOMPARE(image.cardBytes, fx->bytes("clean_three_users"));
    }

    void uniqueName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // createUniqueName drops the suffix after the file name's last dot and appends the clock's
        // time, then the new suffix; a leading dot is not a suffix, and a colon stays in the name.
        QTest::newRow("path") << "/a/b/card.qbk"
                              << "/a/b/card 2026-12-13 170509.bak";
        QTest::newRow("no folder") << "card.qbk"
                                   << "card 2026-12-13 170509.bak";
        QTest::newRow("colon") << "disk:card.bin"
                               << "disk:card 2026-12-13 170509.bak";
        QTest::newRow("dot first") << "/a/.card"
                                   << "/a/.card 2026-12-13 170509.bak";
    }
    void uniqueName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // A known time makes the name predictable; the test's fixed time is restored afterwards
        // because later tests depend on it.
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(17, 5, 9)));
        QCOMPARE(QuilletBinary::createUniqueName(name, ".bak"), expected);
        Clock::setFixed(now);
    }
};

QTEST_MAIN(TestCardImage)
#include "tst_cardimage.moc"
