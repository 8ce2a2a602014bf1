// The viewer's side of the online logbook: signing users in, syncing the tree with the results
// the logbook holds, uploading the ticked results, the login dialogs and the result settings.

#include "workoutviewer.h"

#include "customqtreeview.h"
#include "durations.h"
#include "editprofiledialog.h"
#include "kelmdevice.h"
#include "linkopener.h"
#include "logbookconfig.h"
#include "logbookstorejson.h"
#include "logindialog.h"
#include "onlinelogbookoauth2json.h"
#include "prompt.h"
#include "qsortableheaderview.h"
#include "quillet.h"
#include "quilletdatamodel.h"
#include "viewerlog.h"
#include "vxutilitymainwindowform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSettings>
#include <QStandardItem>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// Settings key prefix: onLogin appends the monitor's serial number to it and stores the user's
// ranking ID under that key.
const QString kRankingIDForSerialKey = QStringLiteral("RankingIDForSerialNumber");
// Settings key prefix: onLogin reads the value stored under this prefix plus the user name and
// writes it again under this prefix plus the ranking ID.
const QString kOldestWorkoutKey = QStringLiteral("OldestWorkoutForRankingID");
// Settings key prefix plus ranking ID. onLogin removes that key each time a user is linked to an
// ID.
const QString kLastCheckKey = QStringLiteral("LastOnlineLogCheckForRankingID");
// Foreground colour for user rows, used both for rows that ask for a login and for rows that have
// just been linked.
const QColor kUserRowColour(0, 0, 204);

// Namespace-scope flag, so it is shared by every WorkoutViewer. It keeps onLogin from opening a
// second login dialog while the first one's event loop is still running.
bool loginInProgress = false;

bool isNordane(const QuilletWorkout* w)
{
    // Machine types 0x80 and 0x8F count as nordane: their slides, dynamic and lightweight cells
    // are cleared and disabled.
    return w->machineType == 0x80 || w->machineType == 0x8F;
}

// One online entry describes the card's workout: the same online identifier, or the same start
// with the same work totals or the same work-plus-rest totals.
bool sameWorkout(QuilletWorkout* card, QuilletWorkout* online)
{
    // A deleted card workout never matches, so no online entry can be attached to it.
    if (card->deleted)
        return false;
    // An identifier of 0 means the card workout is not yet linked. Checking it first keeps an
    // unlinked card workout from matching every online entry that also has 0.
    if (card->logbookId != 0 && card->logbookId == online->logbookId)
        return true;
    // Without an identifier match, the start times must be exactly equal. Then either pair of
    // totals decides. For an interval workout whose work distance differs, equal work-plus-rest
    // distance and time still match it.
    if (card->dateTime != online->dateTime)
        return false;
    return (card->workDistance() == online->workDistance() && card->workTime() == online->workTime()) ||
           (card->workRestDistance() == online->workRestDistance() &&
            card->workRestTime() == online->workRestTime());
}

Qt::CheckState ticked(bool on)
{
    return on ? Qt::Checked : Qt::Unchecked;
}

} // namespace

// ---- Helpers ---------------------------------------------------------------------------------

void WorkoutViewer::setWaitCursor()
{
    // Qt keeps override cursors on a stack. Popping before pushing means repeated calls leave at
    // most one wait cursor, so the single restoreCursor call afterwards clears it.
    QGuiApplication::restoreOverrideCursor();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void WorkoutViewer::restoreCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

QStandardItem* WorkoutViewer::findUserRow(const QString& userName) const
{
    // Without a model there are no rows to search, and callers treat null as "no row".
    if (!model)
        return nullptr;
    // Row text carries suffixes such as " -- Click to Log In" or " (ID# ...)", so a contains-match
    // gathers candidates. Without a recursive flag, findItems only searches top-level items.
    const QList<QStandardItem*> rows = model->findItems(userName, Qt::MatchContains, 0);
    for (QStandardItem* item : rows) {
        // Each candidate's text goes through getUserName and must equal the wanted name after
        // trimming, so "Ann" does not take the row of "Anna". The const_cast is needed because
        // getUserName is not const.
        if (const_cast<WorkoutViewer*>(this)->getUserName(item->text()).trimmed() == userName.trimmed())
            return item;
    }
    return nullptr;
}

void WorkoutViewer::showUnlinkedRow(QStandardItem* row, const QString& userName)
{
    // The user row and the first cell of each workout under it are disabled, so those workouts
    // cannot be ticked for upload until a login links the user again.
    if (row->hasChildren()) {
        row->setEnabled(false);
        for (int child = 0; child < row->rowCount(); ++child) {
            if (QStandardItem* item = row->child(child, 0))
                item->setEnabled(false);
        }
    }
    row->setForeground(QBrush(kUserRowColour));
    const QString label = userName + tr(" -- Click to Log In");
    row->setText(label);
    // An unknown name maps to slot 0. The 0..4 bound keeps the write inside labelWidths.
    const int slot = userSlotMap->value(userName, 0);
    if (slot >= 0 && slot < 5)
        labelWidths[slot] = QFontMetrics(userRowFont()).horizontalAdvance(label);
}

void WorkoutViewer::markNeedsLogin(const QString& userName)
{
    // The identifier may belong to a login made on another computer: the row asks for a login
    // here, but the card keeps its identifier and the window is not told (it would rewrite the
    // card). Only an explicit log out clears the identifier.
    VIEWER_DEBUG() << "No stored login for user" << userName << "- shown as needing a login";
    // loginNeeded keeps the name until a sync relabels the row or onLogin links it again. A name
    // with no tree row is still recorded.
    loginNeeded.insert(userName);
    if (QStandardItem* row = findUserRow(userName))
        showUnlinkedRow(row, userName);
}

QString WorkoutViewer::userRowToolTip(const QString& userName, const QString& rankingUserName) const
{
    // Both names are HTML-escaped, so markup in a user name shows as text in the tooltip.
    return tr("<html><body><b>%1</b> is the username on the Quillet. You are logged into Velmarix's Online "
              "Logbook as <b>%2</b>.  If this is not your account, please Log Out and Log In with the "
              "correct account.<br><br>Click the check box to select all of the workouts for %1.<br>Click "
              "the symbol at the far left to show or to hide %1's data</body></html>")
        .arg(userName.toHtmlEscaped(), rankingUserName.toHtmlEscaped());
}

void WorkoutViewer::runQueuedOnline()
{
    // busyDepth is checked before each action, because a queued action can start work that lets
    // events run. The rest of the queue then waits for the next call. Actions run first in, first
    // out.
    while (busyDepth == 0 && !queuedOnline.isEmpty()) {
        const std::function<void()> next = queuedOnline.takeFirst();
        next();
    }
}

// ---- Sync ------------------------------------------------------------------------------------

void WorkoutViewer::refreshViewerData()
{
    // While rows are being built, the refresh runs at once instead of waiting for the busy work to
    // end.
    if (busyDepth > 0 && !buildingRows) {
        // A sync or upload is letting events run: this refresh follows once it has finished.
        queuedOnline.append([this] { refreshViewerData(); });
        return;
    }
    // Status, pending count and onlineStatus start over. syncReceivedWorkouts appends to
    // onlineStatus and counts pendingFetches down as each requested fetch arrives.
    userOnline = false;
    setStatus(tr("<font color=green>Online - No Users Logged On</font>"));
    pendingFetches = 0;
    onlineStatus = tr("<font color=green>Online. ");

    // The loop walks a copy, so changes made to the shared map during the loop do not disturb the
    // iteration.
    const QHash<QString, ulong> ids = *rankingIDMap;
    for (auto it = ids.constBegin(); it != ids.constEnd(); ++it) {
        const ulong id = it.value();
        // Only IDs whose mark is true are served. connectedToServer and onLogin set a mark, and
        // syncReceivedWorkouts clears it once that ID's workouts have arrived.
        if (!hasRankingID(id) || !onlineMarks->value(id, false))
            continue;
        userOnline = true;
        VIEWER_DEBUG() << "Set wait cursor";
        setWaitCursor();
        // key() returns the first name stored with this ID and falls back to the name being
        // iterated.
        const QString userName = rankingIDMap->key(id, it.key());
        // An authenticated user gets a workout request now. Otherwise a connection is started, and
        // connectedToServer later marks the ID and calls this method again.
        if (client->isUserAuthenticated(id)) {
            setStatus(QStringLiteral("<font color=green>") + tr("Requesting workouts for user ") +
                      userName.toHtmlEscaped() + QStringLiteral("...</font>"));
            QList<int> none;
            if (client->requestWorkoutEntry(id, none)) {
                // Each request that starts is counted, and syncReceivedWorkouts decrements the
                // count per arrival. When it reaches zero, "Ready to Upload" is shown.
                ++pendingFetches;
            } else {
                // The client could not start it now; the user stays pending for a later refresh.
                VIEWER_DEBUG() << "Restore cursor";
                restoreCursor();
            }
        } else if (!client->isBusy() && !client->connectToHostUsingRankingID(id)) {
            onlineMarks->remove(id);
            markNeedsLogin(userName);
            VIEWER_DEBUG() << "Restore cursor";
            restoreCursor();
        }
    }

    // Without a form only the data side runs. The upload button and its tooltip exist only on the
    // form.
    if (!form)
        return;
    if (userOnline) {
        form->pushButtonDataViewUploadResults->setEnabled(true);
        form->pushButtonDataViewUploadResults->setToolTip(
            tr("<html><body>Click here to upload the selected data to Velmarix's Online Logbook<br>  For "
               "more "
               "information: %1</body></html>")
                .arg((LogbookConfig::webHost() + QStringLiteral("/rankings")).toHtmlEscaped()));
    } else {
        form->pushButtonDataViewUploadResults->setToolTip(
            tr("<html><body>You need a valid Velmarix Online Ranking ID to use the Upload feature.<br>Press "
               "Login to get your ranking ID.</body></html>"));
    }
}

void WorkoutViewer::connectedToServer(QString&, ulong rankingID)
{
    // Marks the ID, so the following refresh requests its workouts now that a connection exists.
    setStatus(tr("<font color=green>Online - No Users Logged On</font>"));
    (*onlineMarks)[rankingID] = true;
    refreshViewerData();
}

void WorkoutViewer::rankingIDReceived(QString& login, ulong rankingID)
{
    setStatus(QStringLiteral("<font color=green>") + tr("Received ranking ID ") + QString::number(rankingID) +
              tr(" for user ") + login.toHtmlEscaped() + QStringLiteral("</font>"));
}

void WorkoutViewer::logBookServerError(QNetworkReply::NetworkError errorNum, QString error)
{
    // Every mark is cleared, so the retry at the end of syncReceivedWorkouts stops after an error.
    // uploadFlag is reset as well.
    uploadFlag = false;
    onlineMarks->clear();

    // The text comes from the service or the network layer: shown as text, and percent-encoded
    // in the mail link so that it cannot leave the link's attribute.
    const QString shown = error.toHtmlEscaped();
    QString text = QStringLiteral("<font color=red>");
    // Refused, closed and timed-out connections suggest retrying, and an unknown host suggests
    // checking the connection. Authentication and protocol errors are reported as a failed login.
    // Anything else gets a support mail link.
    switch (errorNum) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TimeoutError:
        text += QStringLiteral("Server Error:") + shown +
                QCoreApplication::translate("OnlineLogbookOAuth2JSON",
                                            "<br>Connection may have timed out.  Try again.");
        break;
    case QNetworkReply::HostNotFoundError:
        text += QStringLiteral("No Connection:") + shown +
                QCoreApplication::translate("OnlineLogbookOAuth2JSON", "<br>Check your internet connection.");
        break;
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ProtocolInvalidOperationError:
        text += QStringLiteral("Failed Login:") + shown;
        break;
    default: {
        // The raw error is percent-encoded for the mail body, and the whole link is then
        // HTML-escaped for the attribute.
        const QString href = QStringLiteral("mailto:") + LogbookConfig::supportEmail() +
                             QStringLiteral("?subject=Logbook%20Server%20Error&body=Error%20Message:") +
                             QString::fromLatin1(QUrl::toPercentEncoding(error));
        text += shown + QCoreApplication::translate("OnlineLogbookOAuth2JSON", "<br>Please contact ") +
                QStringLiteral("<A HREF=\"") + href.toHtmlEscaped() + QStringLiteral("\">Velmarix</A>") +
                QCoreApplication::translate("OnlineLogbookOAuth2JSON", " for support.");
        break;
    }
    }
    // The numeric error code is appended in every case, so different errors with the same text can
    // still be told apart.
    text += QStringLiteral(" (Err %1) ").arg(int(errorNum)) + QStringLiteral("</font>");
    setStatus(text);
    VIEWER_DEBUG() << "Restore cursor";
    restoreCursor();
}

void WorkoutViewer::workoutsReceived(ulong rankingID, QString& rankingUserName, WorkoutList& logData)
{
    // The received workouts are the viewer's now; they go when the sync has read them.
    auto received = std::shared_ptr<WorkoutList>(new WorkoutList(logData), [](WorkoutList* list) {
        qDeleteAll(*list);
        delete list;
    });
    // logData is emptied, so the workout pointers remain only in the viewer's copy.
    logData.clear();
    // The name is copied by value, because the deferred lambda may run after the referenced string
    // has gone.
    const QString onlineName = rankingUserName;
    if (busyDepth > 0) {
        VIEWER_DEBUG() << "Viewer busy: sync of" << rankingID << "deferred";
        queuedOnline.append([this, rankingID, onlineName, received] {
            syncReceivedWorkouts(rankingID, onlineName, *received);
        });
        return;
    }
    syncReceivedWorkouts(rankingID, onlineName, *received);
}

void WorkoutViewer::syncReceivedWorkouts(ulong rankingID, const QString& rankingUserName,
                                         WorkoutList received)
{
    {
        // Matching lets events run: a new transfer, a close or an upload waits until it is done.
        BusyScope busy(this);
        // The ID's mark is set false here, so the pending check after the scope does not fetch
        // this user again.
        uploadFlag = false;
        (*onlineMarks)[rankingID] = false;
        VIEWER_DEBUG() << "Received" << received.size() << "workouts from online logbook";

        const QString userName = rankingIDMap->key(rankingID, QString());
        if (userName.isEmpty()) {
            VIEWER_DEBUG() << "No user for ranking ID" << rankingID;
        } else if (!card) {
            VIEWER_DEBUG() << "No card to sync with";
        } else {
            // The slot is clamped to 0..kUsers-1, so an unknown name falls to slot 0 and never
            // indexes past userWorkouts.
            const int slot = qBound(0, userSlotMap->value(userName, 0), Quillet::kUsers - 1);
            // The row is relabelled with the ID and the online name only when the logbook sent a
            // name. Relabelling also takes the user out of loginNeeded.
            if (!rankingUserName.isEmpty()) {
                if (QStandardItem* row = findUserRow(userName)) {
                    const QString label = QStringLiteral("%1 (ID# %2 -- %3)")
                                              .arg(userName, QString::number(rankingID), rankingUserName);
                    labelWidths[slot] = QFontMetrics(userRowFont()).horizontalAdvance(label);
                    row->setText(label + tr("  [Result Settings]  ") + tr("  [Log Out]"));
                    loginNeeded.remove(userName);
                }
            }
            // The user's result settings for this ranking ID give the defaults for unmatched
            // workouts. In applyDefaults, machine 1 ticks slides and machine 2 ticks dynamic.
            const quint32 machine = settings->value(EditProfileDialog::rowerTypeKey(rankingID), 0u).toUInt();
            const bool lightweight =
                settings->value(EditProfileDialog::lightweightKey(rankingID), false).toBool();
            const int count = int(received.size());
            setStatus(QStringLiteral("<font color=green>") + tr("Synchronizing ") + QString::number(count) +
                      tr(" workouts for user ") + userName.toHtmlEscaped() + QStringLiteral("...</font>"));

            // The card's pointers are copied before matching, because matching lets events run
            // while the card's own list may change.
            QList<QuilletWorkout*> candidates = card->userWorkouts[slot].workouts;
            QList<QuilletWorkout*> matched;
            VIEWER_DEBUG() << "Matching workouts...";
            matchWorkouts(candidates, received, userName, rankingUserName, count, matched);
            // card is read again after matchWorkouts, which may have returned early once the card
            // was gone.
            if (!card) {
                // The card went away while events ran: nothing of it may be touched.
                VIEWER_DEBUG() << "Card gone during sync";
            } else {
                VIEWER_DEBUG() << "Changing status of workouts that aren't archived...";
                // prepareUnmatched runs after matching, because matching sets uploaded on the
                // found workouts and prepareUnmatched skips those.
                prepareUnmatched(candidates, userName, rankingUserName, machine, lightweight);

                setStatus(QStringLiteral("<font color=green>") + tr("Synchronizing with local database...") +
                          QStringLiteral("</font>"));
                // The local store is synced only with workouts that matched an online entry.
                if (store && !matched.isEmpty()) {
                    VIEWER_DEBUG() << "Sync online log with local database";
                    store->syncWithWorkouts(rankingID, matched);
                    VIEWER_DEBUG() << "End sync";
                }
                setStatus(QStringLiteral("<font color=green>") + tr("Done synchronizing ") +
                          QString::number(count) + tr(" workouts for user ") + userName.toHtmlEscaped() +
                          QStringLiteral("</font>"));

                // onlineStatus builds one line for all fetches. For example, with users A and B it
                // becomes "Online. A, " after A and "Online. A, B Ready to Upload" after B.
                if (pendingFetches > 0) {
                    --pendingFetches;
                    onlineStatus += userName.toHtmlEscaped();
                    if (pendingFetches > 0) {
                        onlineStatus += QStringLiteral(", ");
                    } else {
                        onlineStatus += tr(" Ready to Upload</font>");
                        setStatus(onlineStatus);
                        // The upload report appears only once every fetch has finished and no
                        // upload response had errors. The previous box is deleted first, so only
                        // one status box is open at a time.
                        if (!uploadReport.isEmpty() && !uploadErrors && form) {
                            delete statusBox.data();
                            statusBox = new QMessageBox(form->centralwidget);
                            statusBox->setStandardButtons(QMessageBox::Ok);
                            statusBox->setIcon(QMessageBox::Information);
                            statusBox->setWindowTitle(tr("Online Logbook Status"));
                            statusBox->setText(uploadReport);
                            statusBox->show();
                            uploadReport.clear();
                        }
                    }
                    if (form)
                        form->workoutTreeView->header()->resizeSections(QHeaderView::ResizeToContents);
                }
            }
        }
    }
    VIEWER_DEBUG() << "Cursor restored";
    // The cursor is restored after the busy scope has closed.
    restoreCursor();
    bool pending = false;
    // Any mark still true means a user who is connected but not yet served. The refresh is retried
    // after the configured delay, 500 ms by default.
    for (auto it = onlineMarks->constBegin(); it != onlineMarks->constEnd(); ++it)
        pending = pending || it.value();
    if (pending)
        QTimer::singleShot(Durations::get(QStringLiteral("Viewer online refresh"), 500), this,
                           [this] { refreshViewerData(); });
}

void WorkoutViewer::matchWorkouts(QList<QuilletWorkout*>& candidates, const WorkoutList& received,
                                  const QString& userName, const QString& rankingUserName, int count,
                                  QList<QuilletWorkout*>& matched)
{
    // n is taken once. With no candidates the inner loop never runs, so the modulo never divides
    // by zero.
    const qsizetype n = candidates.size();
    qsizetype cursor = 0;
    const QString tip = userRowToolTip(userName, rankingUserName);
    for (qsizetype j = 0; j < received.size(); ++j) {
        QuilletWorkout* online = received.at(j);
        setStatus(QStringLiteral("<font color=green>") + tr("Synchronizing ") + QString::number(count - j) +
                  tr(" workouts for user ") + userName.toHtmlEscaped() + QStringLiteral("...</font>"));
        // Events run for up to 100 ms per received workout. The card or the model may be gone
        // afterwards, and an early return leaves matched only partly filled.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        if (!card || !model)
            return;
        QuilletWorkout* found = nullptr;
        // The search starts where the last match was, so lists in the same order match in about
        // one comparison per workout.
        for (qsizetype k = 0; k < n; ++k) {
            // The search is circular from the last match. For example, with n = 4 and cursor = 2
            // the order is 2, 3, 0, 1.
            const qsizetype at = (cursor + k) % n;
            if (sameWorkout(candidates.at(at), online)) {
                found = candidates.at(at);
                cursor = at;
                break;
            }
        }
        if (!found)
            continue;
        // The online identifier is copied to the card workout, so later syncs match it by
        // identifier alone.
        found->logbookId = online->logbookId;
        matched.append(found);
        // workoutItems maps a workout to its tree item. The item's row addresses the slides,
        // dynamic and lightweight cells in columns 2 to 4 of the same parent.
        QStandardItem* item = workoutItems.value(found);
        if (item && item->parent()) {
            QStandardItem* user = item->parent();
            const int row = item->row();
            user->setToolTip(tip);
            if (QStandardItem* s = user->child(row, 2))
                s->setCheckState(ticked(online->machineTypeString == QLatin1String("slides")));
            if (QStandardItem* d = user->child(row, 3))
                d->setCheckState(ticked(online->machineTypeString == QLatin1String("dynamic")));
            if (QStandardItem* lwt = user->child(row, 4))
                lwt->setCheckState(ticked(online->lightweight));
            // Column 1 is coloured with uploadedColor to show that the workout is already in the
            // logbook.
            setWorkoutColor(user, row, 1, QColor(Qt::black), uploadedColor);
        }
        // uploaded makes prepareUnmatched and onEditProfile leave this workout's ticks alone.
        found->uploaded = true;
    }
}

void WorkoutViewer::applyDefaults(QStandardItem* parent, int row, quint32 machine, bool lightweight,
                                  bool nordane)
{
    // Missing cells are skipped. A nordane workout has all three ticks cleared, whatever the
    // settings say.
    QStandardItem* s = parent->child(row, 2);
    QStandardItem* d = parent->child(row, 3);
    QStandardItem* lwt = parent->child(row, 4);
    if (s)
        s->setCheckState(ticked(!nordane && machine == 1));
    if (d)
        d->setCheckState(ticked(!nordane && machine == 2));
    if (lwt)
        lwt->setCheckState(ticked(!nordane && lightweight));
}

void WorkoutViewer::prepareUnmatched(QList<QuilletWorkout*>& candidates, const QString& userName,
                                     const QString& rankingUserName, quint32 machine, bool lightweight)
{
    const QString tip = userRowToolTip(userName, rankingUserName);
    for (QuilletWorkout* w : std::as_const(candidates)) {
        // Only workouts that are on the card, not deleted and not yet uploaded get defaults.
        if (!w || w->deleted || w->uploaded)
            continue;
        QStandardItem* item = workoutItems.value(w);
        if (!item || !item->parent())
            continue;
        QStandardItem* user = item->parent();
        const int row = item->row();
        // Enabling the user row undoes the disabling done by showUnlinkedRow.
        user->setEnabled(true);
        user->setToolTip(tip);
        const bool nordane = isNordane(w);
        applyDefaults(user, row, machine, lightweight, nordane);
        setWorkoutColor(user, row, 0, QColor(Qt::black), QColor(Qt::white));
        // A nordane workout's three cells are also disabled, so their cleared ticks cannot be
        // changed before upload.
        if (nordane) {
            for (int column : {2, 3, 4}) {
                if (QStandardItem* cell = user->child(row, column))
                    cell->setEnabled(false);
            }
        }
    }
}

void WorkoutViewer::onOnlineLog()
{
    LinkOpener::open(QStringLiteral("https://") + LogbookConfig::webHost());
}

// ---- Upload ----------------------------------------------------------------------------------

QList<QStandardItem*> WorkoutViewer::getCheckedItemList(QStandardItem* userItem)
{
    // Only the first-column cells of the direct children count, so split rows never join an
    // upload.
    QList<QStandardItem*> checked;
    if (!userItem)
        return checked;
    for (int row = 0; row < userItem->rowCount(); ++row) {
        QStandardItem* item = userItem->child(row, 0);
        if (item && item->checkState() == Qt::Checked)
            checked.append(item);
    }
    return checked;
}

void WorkoutViewer::onUploadWorkouts()
{
    // uploadErrors is reset even when the call is refused, so the report logic starts clean for
    // this attempt.
    uploadErrors = false;
    // uploadFlag is set only while uploadNow runs. It refuses a second upload that starts from an
    // event processed inside uploadNow.
    if (uploadFlag)
        return;
    if (busyDepth > 0) {
        // A sync or a print is letting events run: the upload follows once it has finished.
        VIEWER_DEBUG() << "Viewer busy: upload deferred";
        queuedOnline.append([this] { onUploadWorkouts(); });
        return;
    }
    uploadFlag = true;
    uploadNow();
    uploadFlag = false;
}

void WorkoutViewer::uploadNow()
{
    BusyScope busy(this);
    // Lists kept from the previous upload are deleted. uploadedLists holds the lists sent in this
    // round, keyed by ranking ID.
    qDeleteAll(uploadedLists);
    uploadedLists.clear();
    onlineStatus = tr("<font color=green>Online. ");
    uploadReport.clear();
    if (!model || !card)
        return;

    // The user's sort column and order are saved. The tree is read in ascending column-0 order,
    // and the saved order is put back at the end.
    QHeaderView* treeHeader = form ? form->workoutTreeView->header() : nullptr;
    const int sortSection = treeHeader ? treeHeader->sortIndicatorSection() : 0;
    const Qt::SortOrder sortOrder = treeHeader ? treeHeader->sortIndicatorOrder() : Qt::AscendingOrder;
    if (form)
        form->workoutTreeView->sortByColumn(0, Qt::AscendingOrder);
    else
        model->sort(0, Qt::AscendingOrder);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    // Events ran for up to 100 ms after sorting, so model and card are checked again.
    if (!model || !card)
        return;

    // The reverse map is built once, so each ticked item finds its workout with a single hash
    // lookup.
    QHash<QStandardItem*, QuilletWorkout*> workoutOfItem;
    for (auto it = workoutItems.constBegin(); it != workoutItems.constEnd(); ++it)
        workoutOfItem.insert(it.value(), it.key());
    const bool logBook = card->isLogBook();
    const bool skiCard = card->cardInfo.isSkiCard();

    bool any = false;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem* user = model->item(row, 0);
        if (!user)
            continue;
        const QString rowText = user->text();
        auto list = std::make_unique<QList<QuilletWorkout*>>();
        for (QStandardItem* item : getCheckedItemList(user)) {
            QuilletWorkout* w = workoutOfItem.value(item);
            if (!w)
                continue;
            const int at = item->row();
            auto isTicked = [&](int column) {
                QStandardItem* cell = user->child(at, column);
                return cell && cell->checkState() == Qt::Checked;
            };
            // The machine type is chosen in this order: slides tick, dynamic tick, the workout's
            // own type on a logbook card, nordane on a ski card, rower otherwise. A row with both
            // S and D ticked uploads as slides.
            if (isTicked(2))
                w->machineTypeString = QStringLiteral("slides");
            else if (isTicked(3))
                w->machineTypeString = QStringLiteral("dynamic");
            else if (logBook)
                w->machineTypeString = QuilletWorkout::getMachineTypeStringFromType(w->machineType);
            else if (skiCard)
                w->machineTypeString = QStringLiteral("nordane");
            else
                w->machineTypeString = QStringLiteral("rower");
            w->lightweight = isTicked(4);
            list->append(w);
        }
        if (list->isEmpty())
            continue;
        any = true;
        const QString userName = getUserName(rowText);
        uploadReport += tr("<br>Uploaded ") + QString::number(list->size()) + tr(" workout(s) for ") +
                        userName.toHtmlEscaped();
        // The ranking ID comes from the row's user name, and 0 when the name has none. The list
        // stays in uploadedLists, so the response can map error indices back to workouts.
        const ulong id = rankingIDMap->value(userName, 0);
        delete uploadedLists.take(id);
        QList<QuilletWorkout*>* kept = list.release();
        uploadedLists.insert(id, kept);
        client->requestEntryUpdate(id, *kept);
    }
    if (!any)
        setStatus(tr("No workouts selected for upload"));
    if (form && model)
        form->workoutTreeView->sortByColumn(sortSection, sortOrder);
}

void WorkoutViewer::entryUpdateResponseReceived(ulong rankingID, ErrorDataList& errorDataList)
{
    const QString userName = rankingIDMap->key(rankingID, QString());
    if (userName.isEmpty())
        return;
    // An empty error list reports success. An error entry's index selects a workout in the list
    // sent for this ID, so index 2 is the third ticked workout.
    if (errorDataList.isEmpty()) {
        setStatus(QStringLiteral("<font color=green>") + tr("Successfully uploaded ") +
                  tr(" workouts for user ") + userName.toHtmlEscaped() + QStringLiteral("...</font>"));
    } else {
        uploadErrors = true;
        const QList<QuilletWorkout*>* uploaded = uploadedLists.value(rankingID);
        if (uploaded) {
            QString report =
                QStringLiteral("<html><body>") + userName.toHtmlEscaped() + QStringLiteral("<br>");
            while (!errorDataList.isEmpty()) {
                // Each entry is owned here once it is taken and is deleted at the end of its pass.
                // Null or out-of-range entries are skipped.
                std::unique_ptr<EntryUpdateErrorData> entry(errorDataList.takeFirst());
                if (!entry || entry->index < 0 || entry->index >= uploaded->size())
                    continue;
                QuilletWorkout* w = uploaded->at(entry->index);
                // The message is the service's: shown as text, never as markup.
                report += w->dateTime.toString(Qt::ISODate) + QStringLiteral("  ") + w->getWorkDistance() +
                          QStringLiteral("m ") + w->getWorkTime() + QStringLiteral("<br>") +
                          entry->message.toHtmlEscaped() + QStringLiteral("<br><br>");
            }
            report += QStringLiteral("</body></html>");
            delete uploadErrorsBox.data();
            // As with the status box, the previous error box is deleted, so a single warning box
            // shows at a time.
            uploadErrorsBox = new QMessageBox(form ? form->centralwidget : nullptr);
            uploadErrorsBox->setStandardButtons(QMessageBox::Ok);
            uploadErrorsBox->setIcon(QMessageBox::Warning);
            uploadErrorsBox->setWindowTitle(tr("Upload Errors"));
            uploadErrorsBox->setText(report);
            uploadErrorsBox->show();
        }
    }
    VIEWER_DEBUG() << "Set wait cursor";
    // After every response the user's workouts are fetched again, so the tree shows what the
    // logbook now holds. The increment pairs with the decrement in syncReceivedWorkouts.
    setWaitCursor();
    QList<int> none;
    client->requestWorkoutEntry(rankingID, none);
    ++pendingFetches;
}

// ---- Login -----------------------------------------------------------------------------------

void WorkoutViewer::onLogin()
{
    onLogin(false);
}

void WorkoutViewer::onLogin(bool skipSettings)
{
    // A call while a login dialog is open is ignored.
    if (loginInProgress)
        return;
    loginInProgress = true;
    VIEWER_DEBUG() << "Login for" << loginName << "skip settings" << skipSettings;

    LoginDialog dialog(this, rankingIDMap, client);
    dialog.userSelection(loginName);
    if (card)
        dialog.isLogBookData = card->isLogBook();

    bool proceed = true;
    // With skipSettings the dialog is never shown: onResetID is called on it and the result is
    // treated as accepted.
    if (skipSettings)
        dialog.onResetID();
    else
        proceed = Prompt::instance().exec(&dialog) == QDialog::Accepted;

    if (proceed) {
        // The users are walked only when the dialog reports a change and a card is loaded.
        if (dialog.changed && card) {
            const QHash<QString, ulong> ids = *rankingIDMap;
            for (auto it = ids.constBegin(); it != ids.constEnd(); ++it) {
                const QString& name = it.key();
                const ulong id = it.value();
                const int slot = userSlotMap->value(name, -1);
                // Only the user whose ID equals the dialog's last ranking ID has that ID written
                // into the card's static info for its slot.
                if (id == dialog.lastRankingID && slot >= 0 && slot < Quillet::kUsers)
                    card->staticInfo[slot].rankingID = quint32(id);
                QStandardItem* row = findUserRow(name);
                if (!row)
                    continue;
                // A user without a valid ID gets the login-needed row and no fetch.
                if (!hasRankingID(id)) {
                    showUnlinkedRow(row, name);
                    continue;
                }
                (*onlineMarks)[id] = true;
                const QString idText = QString::number(id);
                // The oldest-workout date kept under the user name is copied to the ID's key. The
                // last-check key for the ID is removed.
                const QDateTime oldest = settings->value(kOldestWorkoutKey + name).toDateTime();
                settings->setValue(kOldestWorkoutKey + idText, oldest);
                VIEWER_DEBUG() << "User Id:" << idText << "  Oldest workout date:"
                               << oldest.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
                settings->remove(kLastCheckKey + idText);
                row->setEnabled(true);
                row->setForeground(QBrush(kUserRowColour));
                const QString label = name + QStringLiteral(" (ID# %1)").arg(idText);
                row->setText(label);
                if (slot >= 0 && slot < Quillet::kUsers)
                    labelWidths[slot] = QFontMetrics(userRowFont()).horizontalAdvance(label);
                loginNeeded.remove(name);
                // The serial-to-ID mapping is stored only when a monitor object exists and its
                // device type lies in 7..23.
                if (monitorObject && monitor->deviceType >= 7 && monitor->deviceType <= 23)
                    settings->setValue(kRankingIDForSerialKey + monitor->serialNumber, quint32(id));
            }
            // The signal is emitted once, after every user has been walked.
            emit onlineRankingIDChanged(rankingIDMap);
        }
        refreshViewerData();
        if (form)
            form->workoutTreeView->header()->resizeSections(QHeaderView::ResizeToContents);
    }
    // The guard is cleared on every path once the dialog has finished, accepted or not.
    loginInProgress = false;
}

// ---- Result settings ---------------------------------------------------------------------------

void WorkoutViewer::onEditProfile(QString userName)
{
    VIEWER_DEBUG() << "Result settings for" << userName;
    EditProfileDialog dialog(nullptr, rankingIDMap, userName, settings);
    // On a ski card the dialog hides its slides group.
    if (card && card->cardInfo.isSkiCard())
        dialog.showSlidesGroup(false);
    // Nothing is reapplied when the dialog is cancelled or no card is loaded.
    if (Prompt::instance().exec(&dialog) != QDialog::Accepted || !card)
        return;

    // Each linked user's machine and lightweight settings are read again, and the defaults are
    // reapplied to that user's not-deleted, not-uploaded workouts. Rows matched with the logbook
    // keep their ticks.
    for (auto it = rankingIDMap->constBegin(); it != rankingIDMap->constEnd(); ++it) {
        const int slot = qBound(0, userSlotMap->value(it.key(), 0), Quillet::kUsers - 1);
        const quint32 machine = settings->value(EditProfileDialog::rowerTypeKey(it.value()), 0u).toUInt();
        const bool lightweight =
            settings->value(EditProfileDialog::lightweightKey(it.value()), false).toBool();
        for (QuilletWorkout* w : std::as_const(card->userWorkouts[slot].workouts)) {
            if (!w || w->deleted || w->uploaded)
                continue;
            QStandardItem* item = workoutItems.value(w);
            if (!item || !item->parent())
                continue;
            QStandardItem* user = item->parent();
            const int row = item->row();
            const bool nordane = isNordane(w);
            applyDefaults(user, row, machine, lightweight, nordane);
            if (nordane) {
                for (int column : {2, 3, 4}) {
                    if (QStandardItem* cell = user->child(row, column))
                        cell->setEnabled(false);
                }
            }
        }
    }
}
