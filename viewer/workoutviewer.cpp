/*
 * Shows one card's users, workouts and split or interval rows in the results tree and reacts to
 * clicks on it. setData and clearData act at once, or, while a build runs and busyDepth is above
 * zero, leave one request in pending that leaveBusy schedules for runPending after the build.
 * buildData replaces the model, header and delegate, then setupModelRows adds a user row per valid
 * card slot with its workout rows and their children. Mouse handlers turn clicks on a user row's
 * label and link texts into login, profile and logout calls, and file-scope flags stop re-entry
 * while a dialog runs its event loop.
 */
#include "workoutviewer.h"

#include "checkboxitemdelegate.h"
#include "clock.h"
#include "customqtreeview.h"
#include "kelmdevice.h"
#include "linkopener.h"
#include "logbookstorejson.h"
#include "onlinelogbookoauth2json.h"
#include "qsortableheaderview.h"
#include "quillet.h"
#include "quilletdatamodel.h"
#include "quilletfixedintervalworkout.h"
#include "quilletfixedworkout.h"
#include "quilletvariableintervalworkout.h"
#include "viewerlog.h"
#include "vxutilitymainwindowform.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSettings>
#include <QStandardItem>
#include <QTimer>

#include <climits>
#include <memory>

namespace {

// Both keys are completed by appending a monitor serial number or a user name, so each monitor and
// each user name has its own settings entry.
const QString kRankingIDForSerialKey = QStringLiteral("RankingIDForSerialNumber");
const QString kOldestWorkoutKey = QStringLiteral("OldestWorkoutForRankingID");
// The split and rest columns that updateVisibleColumns shows or hides together; column 9 stands
// for the whole group when checking whether they are shown.
const QList<int> kSplitColumns = {9, 10, 11, 12, 16, 17, 18};
// Only these header sections react to presses; the check-box columns 2 to 4 and the split and rest
// columns are left out.
const QList<int> kSortableColumns = {0, 1, 5, 6, 7, 8, 13, 14, 15};
// The row at which a user or workout item was made; deleteModel sorts by it (nothing shows it).
constexpr int kBuildOrderRole = Qt::UserRole + 1;

// The platform's fixed-pitch font, so that digits in the cells take equal widths.
QFont fixedFont()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

// The value of a numeric cell: the text read as an unsigned decimal number within 32 bits, else 0.
qlonglong numericValue(const QString& text)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    // Example: "1500" gives 1500, while "4294967296" and an empty cell give 0; a text starting
    // with '+' is refused as well, whatever the conversion makes of it.
    if (!ok || value > 4294967295ULL || text.trimmed().startsWith(QLatin1Char('+')))
        return 0;
    return static_cast<qlonglong>(value);
}

// Process-wide guards of handlers that may be re-entered through a dialog's event loop.
bool hoverInProgress = false;
// Set while mouseEntered has given the tree a pointing-hand cursor, so the next hover knows to
// take it off.
bool handCursorSet = false;
// linkInProgress guards mouseUp and logoutInProgress guards onLogout, so neither runs again while
// a call of it is still under way.
bool linkInProgress = false;
bool logoutInProgress = false;

} // namespace

WorkoutViewer::WorkoutViewer(Ui::VxUtilityMainWindow* form_, QString organisation_, QString application_,
                             QString host_)
    : QWidget(nullptr), form(form_), organisation(std::move(organisation_)),
      application(std::move(application_)), host(std::move(host_))
{
    client = new OnlineLogbookOAuth2JSON(this, organisation, application, host);
    // These raw containers and the settings object belong to the viewer and are deleted in its
    // destructor.
    rankingIDMap = new QHash<QString, ulong>;
    userSlotMap = new QHash<QString, int>;
    onlineMarks = new QMap<ulong, bool>;
    settings = new QSettings(QSettings::UserScope, organisation, application);

    // The ranking year starts on 1 May.
    const QDate today = Clock::now().date();
    // A date in January to April belongs to the season that began on 1 May of the previous year;
    // from May onward the season began on this year's 1 May.
    QDate start(today.month() <= 4 ? today.year() - 1 : today.year(), 5, 1);
    updateSeasonDate(start);

    if (form) {
        // Offline is the starting state: upload is disabled here and again at the end of each
        // setupModelRows.
        form->labelDataViewerStatus->setText(tr("<font color=red>No connection to Internet</font>"));
        form->pushButtonDataViewUploadResults->setEnabled(false);
    }
    connect(client, &OnlineLogbookOAuth2JSON::clientAuthenticated, this, &WorkoutViewer::connectedToServer);
    connect(client, &OnlineLogbookOAuth2JSON::receivedError, this, &WorkoutViewer::logBookServerError);
    connect(client, &OnlineLogbookOAuth2JSON::receivedRankingID, this, &WorkoutViewer::rankingIDReceived);
    connect(client, &OnlineLogbookOAuth2JSON::receivedWorkouts, this, &WorkoutViewer::workoutsReceived);
    connect(client, &OnlineLogbookOAuth2JSON::receivedEntryUpdateResponse, this,
            &WorkoutViewer::entryUpdateResponseReceived);
    // The status line shows text from the online logbook; its links open through the scheme check.
    if (form) {
        connect(form->labelDataViewerStatus, &QLabel::linkActivated, this,
                [](const QString& link) { LinkOpener::open(link); });
    }

    showAllAct = new QAction(tr("&Show All"), this);
    showAllAct->setStatusTip(tr("Show all workouts and splits/intervals"));
    hideAllAct = new QAction(tr("&Hide All"), this);
    hideAllAct->setStatusTip(tr("Hide all workouts and splits/intervals"));
    showSelectedAct = new QAction(tr("Show splits/intervals"), this);
    showSelectedAct->setStatusTip(tr("Show selected splits/intervals"));
    hideSelectedAct = new QAction(tr("Hide splits/intervals"), this);
    hideSelectedAct->setStatusTip(tr("Hide selected splits/intervals"));
    if (form) {
        // Show All and Hide All act on the tree first and then run updateVisibleColumns, since
        // slots run in connection order, so the split columns follow the new expansion.
        connect(showAllAct, &QAction::triggered, form->workoutTreeView, &QTreeView::expandAll);
        connect(hideAllAct, &QAction::triggered, form->workoutTreeView, &QTreeView::collapseAll);
    }
    connect(showAllAct, &QAction::triggered, this, &WorkoutViewer::updateVisibleColumns);
    connect(hideAllAct, &QAction::triggered, this, &WorkoutViewer::updateVisibleColumns);
    connect(showSelectedAct, &QAction::triggered, this, &WorkoutViewer::expandSelections);
    connect(hideSelectedAct, &QAction::triggered, this, &WorkoutViewer::collapseSelections);

    // Every emission of updateDisplay re-evaluates split column visibility through this
    // connection.
    connect(this, &WorkoutViewer::updateDisplay, this, &WorkoutViewer::updateVisibleColumns);
}

WorkoutViewer::~WorkoutViewer()
{
    // qDeleteAll frees the entries of uploadedLists but leaves the container itself.
    qDeleteAll(uploadedLists);
    // deleteModel also detaches the model from the tree before deleting it.
    deleteModel();
    delete delegate;
    delete rankingIDMap;
    delete userSlotMap;
    delete onlineMarks;
    delete settings;
}

// Shared by the user rows and by the font metrics that measure their label and link widths, so
// mouseUp's hit areas match the drawn text.
QFont WorkoutViewer::userRowFont()
{
    QFont font(QStringLiteral("Proxima Nova"), 14, 400, false);
    return font;
}

void WorkoutViewer::updateSeasonDate(QDate& start)
{
    if (!start.isValid())
        return;
    // Copying year, month and day keeps only the date; an invalid start leaves the earlier season
    // date unchanged.
    seasonStart = QDate(start.year(), start.month(), start.day());
    VIEWER_DEBUG() << "LogBook Start Date" << seasonStart.toString(QStringLiteral("MMMM d yyyy"));
}

void WorkoutViewer::setStatus(const QString& richText)
{
    if (form)
        form->labelDataViewerStatus->setText(richText);
}

// Drops one level of busyDepth; only at depth zero are the deferred load or close and the queued
// online work scheduled, on zero-delay timers, so they run from the event loop after the current
// call chain has returned.
void WorkoutViewer::leaveBusy()
{
    if (--busyDepth == 0 && hasPending)
        QTimer::singleShot(0, this, &WorkoutViewer::runPending);
    if (busyDepth == 0 && !queuedOnline.isEmpty())
        QTimer::singleShot(0, this, &WorkoutViewer::runQueuedOnline);
}

void WorkoutViewer::runPending()
{
    // Checked again because a new build may have started, or the request been taken, between
    // scheduling and this call.
    if (busyDepth > 0 || !hasPending)
        return;
    hasPending = false;
    // pending is copied and reset before acting, so a request made during the build started here
    // is kept as a fresh one.
    const Pending what = pending;
    pending = Pending();
    if (what.clear) {
        clearData();
    } else {
        // A card or monitor that went away while the request waited is not used.
        buildData(what.card.data(), what.store.data(), qobject_cast<KelmDevice*>(what.monitor.data()));
    }
}

void WorkoutViewer::deleteModel()
{
    if (!model)
        return;
    // The tree lets go of the model (and its selection) before the model goes.
    if (form && form->workoutTreeView->model() == model)
        form->workoutTreeView->setModel(nullptr);
    // An item finds its own row by searching its parent's list from the row it was made at; after
    // a sort that search makes deleting thousands of workouts take seconds to minutes. Put back in
    // the order they were made, the items go at once.
    model->setSortRole(kBuildOrderRole);
    // Example: after sorting by date, a workout made at row 0 may sit at row 900; sorting back by
    // kBuildOrderRole puts it at row 0 again, so each item's search for its own row ends at once.
    model->sort(0, Qt::AscendingOrder);
    delete model;
    model = nullptr;
    // workoutItems points into the deleted model, so it is emptied with it.
    workoutItems.clear();
}

void WorkoutViewer::clearData()
{
    // While a build runs the close is only recorded in the single pending slot, so a later setData
    // during the same build replaces it, and the other way round.
    if (busyDepth > 0) {
        VIEWER_DEBUG() << "Viewer busy: closing deferred";
        hasPending = true;
        pending = Pending();
        return;
    }
    deleteModel();
}

void WorkoutViewer::setData(Quillet* card_, logbookStoreJSON* store_, KelmDevice* monitor_)
{
    // The last request made during a build wins; runPending builds from it once the outermost busy
    // scope has ended.
    if (busyDepth > 0) {
        VIEWER_DEBUG() << "Viewer busy: loading deferred";
        hasPending = true;
        pending.clear = false;
        pending.card = card_;
        pending.store = store_;
        pending.monitor = monitor_;
        return;
    }
    buildData(card_, store_, monitor_);
}

void WorkoutViewer::buildData(Quillet* card_, logbookStoreJSON* store_, KelmDevice* monitor_)
{
    // Marks the viewer busy for the whole build, including the processEvents calls in
    // setupModelRows, so a setData or clearData arriving then is deferred instead of deleting the
    // model being filled.
    BusyScope busy(this);
    monitor = monitor_;
    // monitor and monitorObject are set together; later code tests monitorObject before reading
    // monitor's fields.
    monitorObject = monitor_;
    VIEWER_DEBUG() << "Loading workout viewer with data";

    // Held by QPointer, so the note is hidden and deleted only if it still exists after the events
    // processed during the build.
    QPointer<QMessageBox> note;
    if (form) {
        note = new QMessageBox(form->centralwidget);
        note->setStandardButtons(QMessageBox::NoButton);
        note->setIcon(QMessageBox::NoIcon);
        note->setWindowTitle(tr("Workout Viewer"));
        note->setText(QStringLiteral("Loading workout viewer. Please wait..."));
        note->show();
    }

    if (model) {
        deleteModel();
        VIEWER_DEBUG() << "Old model deleted";
    }
    uploadFlag = false;
    store = store_;

    QFont headerFont(QStringLiteral("Proxima Nova"), 12, QFont::Medium, false);
    headerFont.setUnderline(false);
    headerFont.setStrikeOut(false);

    VIEWER_DEBUG() << "Setting up the header";
    const char* titleComment =
        "Header Text - These strings cannot be made any longer. You must translate them "
        "with words and/or appropriate abbreviations and not increase their length.";
    const QString heart(QChar(0x2665));
    // Nineteen titles, one per model column in order; indices 2 and 3 are the S and D check boxes
    // that itemClicked keeps exclusive, and 9 to 12 and 16 to 18 are the split and rest columns
    // hidden together.
    columnTitles = {
        tr("Result Date/Time", titleComment),
        tr("Result Name", titleComment),
        tr("S", titleComment),
        tr("D", titleComment),
        tr("LWT", titleComment),
        tr("Time", titleComment),
        tr("Meters", titleComment),
        tr("S/M Avg", titleComment),
        QStringLiteral("Avg ") + heart,
        tr("Split Time", titleComment),
        tr("Split Meters", titleComment),
        tr("Split SPM", titleComment),
        QStringLiteral("Split ") + heart,
        tr("/500m", titleComment),
        tr("Cal/Hour", titleComment),
        tr("Watt", titleComment),
        tr("Rest Time", titleComment),
        tr("Rest Meters", titleComment),
        QStringLiteral("Rest ") + heart,
    };
    // Tool tips follow the same column order; setTreeItem and setWorkoutColor start each cell's
    // tip with the one of its column.
    columnToolTips = {
        tr("<html><body>Date and time of the workout</body></html>",
           "Tooltip for Workout Date/Time Header Text"),
        tr("<html><body>The name the Kelm gives the workout:<br>its duration or structure</body></html>",
           "Tooltip for Workout Name Header Text"),
        tr("<html><body>Check box if workout was rowed with Velmarix Slides.</body></html>",
           "Tooltip for Slides Header Text"),
        tr("<html><body>Check box if workout was rowed on the Rorudur Indoor Rower.</body></html>",
           "Tooltip for Rorudur Header Text"),
        tr("<html><body>Check box to classify as Lightweight:<blockquote>Men: 75kgs / 165lbs or "
           "less<br>Women: "
           "61.5kg / 135lbs or less</blockquote></body></html>",
           "Tooltip for Weight Class Header Text"),
        tr("<html><body>Total time of the workout</body></html>", "Tooltip for Time Header Text"),
        tr("<html><body>Total meters in the workout</body></html>", "Tooltip for Meters Header Text"),
        tr("<html><body>Average stroke rate (SPM) for the workout</body></html>",
           "Tooltip for Average Workout Stroke Rate Header Text"),
        tr("<html><body>Average of ending heart rates<br>of the splits or intervals</body></html>",
           "Tooltip for Average Workout Heart Rate Header Text"),
        tr("<html><body>Duration of the split or interval</body></html>",
           "Tooltip for Split Time Header Text"),
        tr("<html><body>Meters in split or interval</body></html>", "Tooltip for Split Meters Header Text"),
        tr("<html><body>Average stroke rate (SPM)<br>for the split or interval</body></html>",
           "Tooltip for Split Stroke Rate Header Text"),
        tr("<html><body>Ending heart rate<br>for the split or interval</body></html>",
           "Tooltip for Split Ending Heart Rate Header Text"),
        tr("<html><body>Workout average pace (/500m)</body></html>", "Tooltip for Workout Pace Header Text"),
        tr("<html><body>Average calories per hour<br>(calculated from time/meters)</body></html>",
           "Tooltip for Calories per Hour Header Text"),
        tr("<html><body>Watts (calculated from time/meters)</body></html>", "Tooltip for Watts Header Text"),
        tr("<html><body>Rest Time</body></html>", "Tooltip for Rest Time Header Text"),
        tr("<html><body>Meters rowed during rest time</body></html>", "Tooltip for Rest Meters Header Text"),
        tr("<html><body>Ending heart rate for rest period</body></html>",
           "Tooltip for Rest Heart Rate Header Text"),
    };

    VIEWER_DEBUG() << "Creating the data model";
    // Made without a parent, so deleteModel is what deletes it.
    model = new QuilletDataModel();
    VIEWER_DEBUG() << "END Creating the data model";

    CustomQTreeView* tree = form ? form->workoutTreeView : nullptr;
    // Only presses on kSortableColumns reach this header, so no other column can be sorted from
    // it.
    header = new QSortableHeaderView(Qt::Horizontal, this);
    header->sortableColumns = kSortableColumns;
    if (tree)
        tree->setHeader(header);
    VIEWER_DEBUG() << "Initializing the header text items";
    for (int column = 0; column < kColumns; ++column) {
        auto* item = new QStandardItem(columnTitles.at(column));
        item->setData(headerFont, Qt::FontRole);
        item->setData(columnToolTips.at(column), Qt::ToolTipRole);
        model->setHorizontalHeaderItem(column, item);
    }

    VIEWER_DEBUG() << "Put the data in the model";
    // Rows are filled before the model is set on the tree, so the view does not react to each
    // inserted item.
    setupModelRows(card_);
    VIEWER_DEBUG() << "END Put the data in the model";

    if (tree) {
        tree->setUniformRowHeights(true);
        tree->setModel(model);
        // The tree keeps one delegate; the one of an earlier build goes once the new one is in.
        CheckboxItemDelegate* old = delegate;
        delegate = new CheckboxItemDelegate(nullptr);
        tree->setItemDelegate(delegate);
        delete old;
        tree->setSortingEnabled(true);
        // The tree lives as long as the viewer, so its signals are connected once however many
        // transfers are shown.
        connect(tree, &QAbstractItemView::clicked, this, &WorkoutViewer::itemClicked, Qt::UniqueConnection);
        connect(tree, &CustomQTreeView::mousePressedAtIndex, this, &WorkoutViewer::mousePressed,
                Qt::UniqueConnection);
        connect(tree, &CustomQTreeView::mouseReleasedAtIndex, this, &WorkoutViewer::mouseUp,
                Qt::UniqueConnection);
        connect(tree, &CustomQTreeView::mouseRightReleasedAtIndex, this, &WorkoutViewer::mouseRightUp,
                Qt::UniqueConnection);
        connect(tree, &QAbstractItemView::entered, this, &WorkoutViewer::mouseEntered, Qt::UniqueConnection);
        tree->setAttribute(Qt::WA_MouseTracking);
        tree->setMouseTracking(true);
        // The header is new on each build, so this connection needs no uniqueness flag.
        connect(header, &QHeaderView::sectionClicked, this, &WorkoutViewer::onHeaderClicked);
        header->setStretchLastSection(false);
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree->setSelectionBehavior(QAbstractItemView::SelectRows);

        // card here is the member set by setupModelRows just above; the S and D columns are hidden
        // for a ski card.
        const bool ski = card && card->cardInfo.isSkiCard();
        tree->setColumnHidden(2, ski);
        tree->setColumnHidden(3, ski);

        // No workout row has been expanded yet at this point, so this hides the split and rest
        // columns if they are showing.
        updateVisibleColumns();
        header->show();
        // Each user row spans all columns, so its long label with the link texts is drawn in full,
        // and it is expanded to show its workouts.
        for (int row = 0; row < model->rowCount(); ++row) {
            tree->setFirstColumnSpanned(row, QModelIndex(), true);
            tree->expand(model->index(row, 0));
        }
        tree->repaint();
        // Fixed mode keeps the user from dragging widths; sizes change only through the
        // ResizeToContents calls.
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->resizeSections(QHeaderView::ResizeToContents);
    }

    VIEWER_DEBUG() << "End Loading workout viewer with data";
    if (note) {
        note->hide();
        delete note.data();
    }
}

ulong WorkoutViewer::userRankingID(int slot) const
{
    if (!card)
        return 0;
    // The card's own identifier comes first; the settings entry for the monitor's serial number is
    // read only when the card holds 0 and the device type lies in 7 to 23.
    ulong id = card->staticInfo[slot].rankingID;
    if (id == 0 && settings) {
        if (monitorObject && monitor->deviceType >= 7 && monitor->deviceType <= 23) {
            // Stored unsigned: an identifier of 2^31 or more is read back as it was written.
            id = settings->value(kRankingIDForSerialKey + monitor->serialNumber, 0u).toUInt();
        }
    }
    return id;
}

bool WorkoutViewer::hasRankingID(ulong id)
{
    // Besides 0, both the 32-bit all-ones value and ULONG_MAX count as no identifier, which covers
    // both widths of unsigned long.
    return id != 0 && id != 0xFFFFFFFFUL && id != ULONG_MAX;
}

QString WorkoutViewer::shownUserName(int slot) const
{
    const QString name = card ? card->staticInfo[slot].name : QString();
    if (!name.isEmpty())
        return name;
    // Example: an unnamed slot 0 shows as User and an unnamed slot 2 as User2; these names are
    // also the keys of rankingIDMap and userSlotMap.
    if (slot == 0)
        return tr("User");
    return tr("User%1").arg(slot);
}

void WorkoutViewer::setupModelRows(Quillet* card_)
{
    // card is set even when null, so a build from no card leaves no earlier card in use, only the
    // header.
    card = card_;
    if (!card_)
        return;

    userOnline = false;
    // Every per-build map is cleared before the users are read, so entries of an earlier card do
    // not survive.
    loginNeeded.clear();
    model->setColumnCount(kColumns);
    rankingIDMap->clear();
    userSlotMap->clear();
    onlineMarks->clear();
    workoutItems.clear();

    if (form)
        form->workoutTreeView->setAutoFillBackground(true);
    uploadedColor = QColor(212, 208, 200, 255);

    const QFont userFont = userRowFont();
    const QFontMetrics userMetrics(userFont);
    // Workout cells start with the not-logged-in tool tip; setWorkoutColor replaces the tips when
    // a row is marked uploaded.
    const QString notLoggedIn = tr(
        "<html><body>This workout cannot be selected as you are not logged in. Please click on Login to do "
        "so.</body></html>");
    const QString selectText =
        tr("<html><body>Click the check box to select this workout for upload to the Velmarix Logbook "
           "Server.<br>Click the symbol at the far left to show or to hide the split and interval "
           "data.<br></body></html>");

    // A slot the card reports invalid gets no item, while the user item of each valid slot goes to
    // model row slot, so row and slot stay equal.
    for (int slot = 0; slot < Quillet::kUsers; ++slot) {
        if (!card->isUserValid(static_cast<unsigned char>(slot)))
            continue;
        const ulong id = userRankingID(slot);
        const QString name = shownUserName(slot);
        // Maps keyed by shown name: a second slot with the same name overwrites the first one's
        // entries.
        rankingIDMap->insert(name, id);
        userSlotMap->insert(name, slot);
        if (id != 0)
            onlineMarks->insert(id, true);

        const QString settingsLink = tr("  [Result Settings]  ");
        const QString logoutLink = tr("  [Log Out]");
        // Pixel widths of each link text in the user-row font, kept per slot for mouseUp's hit
        // test.
        settingsWidths[slot] = userMetrics.horizontalAdvance(settingsLink);
        logoutWidths[slot] = userMetrics.horizontalAdvance(logoutLink);

        auto* userItem = new QStandardItem;
        // Example: User1 with identifier 12345 shows "User1 (ID# 12345) " followed by both link
        // texts, and labelWidths holds the width of that first part only; without an identifier
        // the row reads "User1 -- Click to Log In" and has no links.
        if (hasRankingID(id)) {
            userOnline = true;
            const QString label = name + QStringLiteral(" (ID# %1) ").arg(id);
            labelWidths[slot] = userMetrics.horizontalAdvance(label);
            userItem->setText(label + settingsLink + logoutLink);
        } else {
            const QString label = name + tr(" -- Click to Log In");
            labelWidths[slot] = userMetrics.horizontalAdvance(label);
            userItem->setText(label);
        }
        userItem->setForeground(QBrush(QColor(0, 0, 204)));
        userItem->setFont(userFont);
        // Without ItemIsEnabled the row is disabled, so itemClicked does not change its own tick.
        userItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        userItem->setCheckState(Qt::Unchecked);
        // The name comes from the card: it is text, never markup.
        const QString escaped = name.toHtmlEscaped();
        userItem->setToolTip(
            tr("<html><body>Click the check box to select all of the workouts for %1.<br>Click "
               "the symbol at the far left to show or to hide %1's data</body></html>")
                .arg(escaped) +
            tr("<html><body>This user cannot be selected as the data<br>has not been "
               "synchronized with the Velmarix Logbook Server</body></html>"));

        // oldest starts at the current time, so a user with no shown workouts stores the current
        // time as the oldest date.
        QDateTime oldest = Clock::now();
        QElapsedTimer sinceYield;
        sinceYield.start();
        // row counts only shown workouts, so deleted ones leave no gap; it is both the child row
        // and the build order value.
        int row = 0;
        const QList<QuilletWorkout*> workouts = card->userWorkouts[slot].workouts;
        for (QuilletWorkout* workout : workouts) {
            if (workout && !workout->deleted) {
                auto* first = new QStandardItem;
                first->setEditable(false);
                first->setTextAlignment(Qt::AlignRight);
                first->setFont(fixedFont());
                first->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                first->setCheckState(Qt::Unchecked);
                first->setText(workout->dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
                first->setToolTip(columnToolTips.at(0) + selectText + notLoggedIn);
                first->setData(row, kBuildOrderRole);
                userItem->setChild(row, 0, first);
                if (workout->dateTime < oldest)
                    oldest = workout->dateTime;

                setTreeItem(userItem, row, 1, workout->getWorkoutName(), false, false);
                setTreeItem(userItem, row, 2, QString(), false, true);
                setTreeItem(userItem, row, 3, QString(), false, true);
                setTreeItem(userItem, row, 4, QString(), false, true);
                setTreeItem(userItem, row, 5, workout->getWorkTime(), false, false);
                setTreeItem(userItem, row, 6, workout->getWorkDistance(), true, false);
                setTreeItem(userItem, row, 7, workout->strokeRateString(), true, false);
                setTreeItem(userItem, row, 8, workout->heartRateString(), true, false);
                for (int column : {9, 10, 11, 12, 16, 17, 18})
                    setTreeItem(userItem, row, column, QString(), false, false);
                setTreeItem(userItem, row, 13, workout->paceString(), false, false);
                setTreeItem(userItem, row, 14, workout->calsString(), true, false);
                setTreeItem(userItem, row, 15, workout->wattsString(), true, false);

                setTreeSplitsOrIntervals(first, workout);
                // Uploaded workouts are greyed and disabled together with their split or interval
                // rows through setWorkoutColor status 1.
                if (workout->uploaded)
                    setWorkoutColor(userItem, row, 1, QColor(Qt::black), uploadedColor);
                // workoutItems maps each shown card workout to its date cell in this model;
                // deleteModel empties it.
                workoutItems.insert(workout, first);
                ++row;
            }
            // About once a second of building, events are processed for up to 100 ms so the window
            // keeps painting; the busy scope in buildData defers any load or close that arrives
            // then.
            if (sinceYield.elapsed() > 1000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
                sinceYield.restart();
            }
        }

        userItem->setData(slot, kBuildOrderRole);
        model->setItem(slot, 0, userItem);
        // Stores, per shown user name, the date of that user's oldest shown workout.
        if (settings)
            settings->setValue(kOldestWorkoutKey + name, oldest);
    }

    if (form) {
        form->pushButtonDataViewUploadResults->setEnabled(false);
        form->pushButtonDataViewUploadResults->setToolTip(
            tr("You need an Internet connection and a valid Velmarix Online Ranking ID to use the upload "
               "feature."));
    }
    // The online sync of every linked user starts here.
    buildingRows = true;
    refreshViewerData();
    buildingRows = false;
    if (header)
        header->resizeSections(QHeaderView::ResizeToContents);
}

void WorkoutViewer::setTreeItem(QStandardItem* parent, int row, int column, QString text, bool isNumeric,
                                bool checkable)
{
    if (!parent)
        return;
    auto* item = new QStandardItem;
    item->setEditable(false);
    // Cells start disabled; setWorkoutColor with status 0 enables a workout's cells.
    item->setEnabled(false);
    item->setSelectable(true);
    item->setFont(fixedFont());
    const QString tip = column >= 0 && column < columnToolTips.size() ? columnToolTips.at(column) : QString();
    item->setToolTip(tip + tr("<html><body>This workout cannot be selected as you are not logged in. Please "
                              "click on Login to do so.</body></html>"));
    item->setCheckable(checkable);
    item->setTextAlignment(Qt::AlignRight);
    // Numeric cells hold numbers so that sorting by them is numeric: 900 sorts before 1500, which
    // as text would come after it.
    if (isNumeric)
        item->setData(numericValue(text), Qt::DisplayRole);
    else
        item->setData(text, Qt::DisplayRole);
    parent->setChild(row, column, item);
}

void WorkoutViewer::setTreeSplitsOrIntervals(QStandardItem* parent, QuilletWorkout* workout)
{
    if (!workout)
        return;
    // Types 6, 7 and 12 are read as fixed intervals and 8 and 9 as variable intervals; when the
    // object is not of the expected class no child rows are added.
    switch (workout->workoutType) {
    case 6:
    case 7:
    case 12:
        if (auto* fixedInterval = qobject_cast<QuilletFixedIntervalWorkout*>(workout))
            setTreeSplitsOrIntervals(parent, fixedInterval);
        break;
    case 8:
    case 9:
        if (auto* variable = qobject_cast<QuilletVariableIntervalWorkout*>(workout))
            setTreeSplitsOrIntervals(parent, variable);
        break;
    default:
        if (auto* fixed = qobject_cast<QuilletFixedWorkout*>(workout))
            setTreeSplitsOrIntervals(parent, fixed);
        break;
    }
}

namespace {
// The columns a split or an interval row fills in the tree; the workout's own columns stay empty.
template <typename Row, typename Set> void fillSplitColumns(Row* r, Set set)
{
    // Split and interval rows leave the workout and rest columns blank and fill columns 9 to 15.
    for (int column : {0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 17, 18})
        set(column, QString(), false);
    set(9, r->timeString(), false);
    set(10, r->distanceString(), true);
    set(11, r->strokeRateString(), true);
    set(12, r->heartRateString(), true);
    set(13, r->paceString(), false);
    set(14, r->calsString(), true);
    set(15, r->wattsString(), true);
}
} // namespace

void WorkoutViewer::setTreeSplitsOrIntervals(QStandardItem* parent, QuilletFixedWorkout* workout)
{
    int row = 0;
    for (Split* split : workout->splits) {
        fillSplitColumns(split, [&](int column, const QString& text, bool number) {
            setTreeItem(parent, row, column, text, number, false);
        });
        ++row;
    }
}

void WorkoutViewer::setTreeSplitsOrIntervals(QStandardItem* parent, QuilletFixedIntervalWorkout* workout)
{
    int row = 0;
    for (FixedIntervalData* interval : workout->intervals) {
        fillSplitColumns(interval, [&](int column, const QString& text, bool number) {
            setTreeItem(parent, row, column, text, number, false);
        });
        ++row;
    }
    // A workout without intervals gets no rest row either.
    if (row == 0)
        return;
    // The rest row: the workout's rest distance under "Rest Meters".
    for (int column = 0; column < kColumns; ++column) {
        if (column == 17)
            setTreeItem(parent, row, column, workout->restDistanceString(), true, false);
        else
            setTreeItem(parent, row, column, QString(), false, false);
    }
}

void WorkoutViewer::setTreeSplitsOrIntervals(QStandardItem* parent, QuilletVariableIntervalWorkout* workout)
{
    // Each variable interval takes two child rows: row n holds the work part in columns 9 to 15,
    // row n+1 the rest part in 16 to 18. Example: three intervals make six rows.
    int row = 0;
    for (VariableIntervalData* interval : workout->intervals) {
        for (int column : {0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 17, 18})
            setTreeItem(parent, row, column, QString(), false, false);
        // The interval's raw time is formatted through QuilletWorkoutTime, while the other columns
        // use the interval's own string methods.
        setTreeItem(parent, row, 9, QuilletWorkoutTime(interval->time).getWorkTimeString(), false, false);
        setTreeItem(parent, row, 10, interval->distanceString(), true, false);
        setTreeItem(parent, row, 11, interval->strokeRateString(), true, false);
        setTreeItem(parent, row, 12, interval->heartRateString(), true, false);
        setTreeItem(parent, row, 13, interval->paceString(), false, false);
        setTreeItem(parent, row, 14, interval->calsString(), true, false);
        setTreeItem(parent, row, 15, interval->wattsString(), true, false);
        ++row;
        for (int column = 0; column <= 15; ++column)
            setTreeItem(parent, row, column, QString(), false, false);
        setTreeItem(parent, row, 16, interval->restTimeString(), false, false);
        setTreeItem(parent, row, 17, interval->restDistanceString(), true, false);
        setTreeItem(parent, row, 18, interval->restHeartRateString(), true, false);
        ++row;
    }
}

void WorkoutViewer::updateVisibleColumns()
{
    if (!form || !model)
        return;
    CustomQTreeView* tree = form->workoutTreeView;
    // Split columns are shown as soon as any workout row is expanded and hidden when none is;
    // column 9's hidden state stands for the group, so nothing is redone when it already matches.
    for (int u = 0; u < model->rowCount(); ++u) {
        const QModelIndex user = model->index(u, 0);
        for (int w = 0; w < model->rowCount(user); ++w) {
            if (!tree->isExpanded(model->index(w, 0, user)))
                continue;
            if (!tree->isColumnHidden(9))
                return;
            for (int column : kSplitColumns)
                tree->setColumnHidden(column, false);
            // Sections are refitted only when the columns were just shown.
            tree->header()->resizeSections(QHeaderView::ResizeToContents);
            return;
        }
    }
    if (!tree->isColumnHidden(9)) {
        for (int column : kSplitColumns)
            tree->setColumnHidden(column, true);
    }
}

void WorkoutViewer::setWorkoutColor(QStandardItem* parent, int row, unsigned char status, QColor foreground,
                                    QColor background)
{
    if (!parent)
        return;
    const QString selectText =
        tr("<html><body>Click the check box to select this workout for upload to the Velmarix Logbook "
           "Server.<br>Click the symbol at the far left to show or to hide the split and interval "
           "data.<br></body></html>");
    const QString uploadedText =
        tr("<html><body>This workout has already been uploaded to the Velmarix Logbook Server</body></html>");
    for (int column = 0; column < kColumns; ++column) {
        QStandardItem* cell = parent->child(row, column);
        if (!cell)
            continue;
        cell->setBackground(QBrush(background));
        cell->setForeground(QBrush(foreground));
        QString tip = column < columnToolTips.size() ? columnToolTips.at(column) : QString();
        if (column == 0)
            tip += selectText;
        // Status 0 makes the cells usable with the plain tips; status 1 marks them uploaded:
        // disabled, unticked, with the check box removed from the date cell and from any other
        // cell left unticked. Other status values change only the colours.
        if (status == 0) {
            cell->setToolTip(tip);
            cell->setEnabled(true);
            if (column == 0 && cell->isCheckable())
                cell->setCheckState(cell->checkState());
        } else if (status == 1) {
            cell->setEnabled(false);
            if (column == 0 && cell->isCheckable())
                cell->setCheckState(Qt::Unchecked);
            const QVariant state = cell->data(Qt::CheckStateRole);
            if (column == 0 || (state.isValid() && state.toInt() == Qt::Unchecked))
                cell->setData(QVariant(), Qt::CheckStateRole);
            cell->setToolTip(tip + uploadedText);
        }
    }
    QStandardItem* first = parent->child(row, 0);
    if (first) {
        // Recurses into the split and interval rows below the date cell, so they take the same
        // colours and state.
        for (int child = 0; child < first->rowCount(); ++child)
            setWorkoutColor(first, child, status, foreground, background);
    }
}

// A user row is a top-level item of the current model.
bool WorkoutViewer::isUserRow(QStandardItem* item) const
{
    return item && item->model() == model && !item->parent();
}

QString WorkoutViewer::getUserName(QString rowText)
{
    rowText.remove(tr(" -- Click to Log In"), Qt::CaseSensitive);
    rowText.remove(tr("  [Result Settings]  "), Qt::CaseSensitive);
    rowText.remove(tr("  [Log Out]"), Qt::CaseSensitive);
    // Example: the linked label "User1 (ID# 12345) " with both link texts loses the link texts and
    // is cut at " (" to "User1"; "User1 -- Click to Log In" becomes "User1".
    const int cut = rowText.indexOf(QStringLiteral(" ("), 0, Qt::CaseSensitive);
    if (cut >= 1)
        return rowText.left(cut);
    return rowText;
}

void WorkoutViewer::onLogout(QString userName)
{
    // The flag is cleared at the end, so a call made while this one is running does nothing.
    if (logoutInProgress)
        return;
    logoutInProgress = true;

    // Only a user of the card loses the identifier: a name the card does not hold must not clear
    // the record of slot 0.
    const auto slot = userSlotMap->constFind(userName);
    if (card && slot != userSlotMap->constEnd() && *slot >= 0 && *slot < Quillet::kUsers)
        card->staticInfo[*slot].rankingID = 0;
    // The settings entry is keyed by the monitor's serial number alone, so it is removed whichever
    // user logs out.
    if (monitorObject && monitor->deviceType >= 7 && monitor->deviceType <= 23 && settings)
        settings->remove(kRankingIDForSerialKey + monitor->serialNumber);

    if (model) {
        // MatchContains finds every row whose text includes the name, so getUserName's result is
        // compared to pick the row of exactly this user, and only the first such row is changed.
        const QList<QStandardItem*> rows = model->findItems(userName, Qt::MatchContains, 0);
        for (QStandardItem* item : rows) {
            if (getUserName(item->text()).trimmed() != userName.trimmed())
                continue;
            // The user row and every cell of its workout rows are disabled, so none can be ticked
            // while logged out; the split rows below them keep their state.
            if (item->hasChildren()) {
                item->setEnabled(false);
                for (int child = 0; child < item->rowCount(); ++child) {
                    for (int column = 0; column < item->columnCount(); ++column) {
                        if (QStandardItem* cell = item->child(child, column))
                            cell->setEnabled(false);
                    }
                }
            }
            item->setForeground(QBrush(QColor(0, 0, 204)));
            // The row text becomes the login prompt, the same form setupModelRows gives a user
            // without an identifier.
            item->setText(userName + tr(" -- Click to Log In"));
            (*rankingIDMap)[userName] = 0;
            loginNeeded.remove(userName);
            // Listeners receive the viewer's own map, which now holds 0 for this user.
            emit onlineRankingIDChanged(rankingIDMap);
            break;
        }
    }
    logoutInProgress = false;
}

// Mouse ----------------------------------------------------------------------------------------

void WorkoutViewer::onHeaderClicked(int)
{
    // Every click on a sortable section also refits all section widths to their contents.
    if (form)
        form->workoutTreeView->header()->resizeSections(QHeaderView::ResizeToContents);
}

void WorkoutViewer::itemClicked(const QModelIndex& index)
{
    if (!model || !form || index.model() != model)
        return;
    QStandardItem* clicked = model->itemFromIndex(index);
    if (!clicked)
        return;
    const int column = clicked->column();
    // Only the date column and the S, D and LWT check-box columns react.
    if (column != 0 && column != 2 && column != 3 && column != 4)
        return;
    CustomQTreeView* tree = form->workoutTreeView;
    // The clicked row is added to the selection first, so it is handled even when it was not
    // selected before.
    tree->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Current |
                                              QItemSelectionModel::Rows);
    // The clicked cell's new check state is then copied to each cell that rowsSelected returns.
    const QModelIndexList rows = tree->rowsSelected(1, column);
    const Qt::CheckState state = clicked->checkState();

    // Ticking S clears D on the same row and the other way round; unticking leaves the other.
    auto clearOpposite = [this](QStandardItem* parent, int row, int col) {
        // Example: ticking S (column 2) unticks D (column 3) in the same row; LWT and the date
        // column have no opposite.
        const int other = col == 2 ? 3 : (col == 3 ? 2 : -1);
        if (other < 0)
            return;
        // A top-level row has no parent item, so its cell is read from the model directly.
        QStandardItem* cell = parent ? parent->child(row, other) : model->item(row, other);
        if (cell)
            cell->setCheckState(Qt::Unchecked);
    };

    for (const QModelIndex& selected : rows) {
        QStandardItem* item = model->itemFromIndex(selected);
        if (!item)
            continue;
        // Disabled cells do not take the clicked state.
        if (item->isEnabled())
            item->setCheckState(state);
        const bool userRow = isUserRow(item);
        if (state == Qt::Checked && !userRow)
            clearOpposite(item->parent(), item->row(), column);
        if (userRow && item->hasChildren()) {
            // A user row lives in column 0; its workouts' cells of the clicked column follow it.
            for (int child = 0; child < item->rowCount(); ++child) {
                QStandardItem* cell = item->child(child, column);
                if (!cell)
                    continue;
                if (cell->isEnabled())
                    cell->setCheckState(state);
                if (state == Qt::Checked)
                    clearOpposite(item, child, column);
            }
        }
    }
}

void WorkoutViewer::expandSelections()
{
    if (!form || !model)
        return;
    CustomQTreeView* tree = form->workoutTreeView;
    for (const QModelIndex& index : tree->rowsSelected(1, 0)) {
        // Expands each selected row and its direct children, so selecting a user row opens every
        // workout's splits in one step.
        tree->expand(index);
        const int children = model->rowCount(index);
        for (int child = 0; child < children; ++child)
            tree->expand(model->index(child, 0, index));
    }
    updateVisibleColumns();
}

void WorkoutViewer::collapseSelections()
{
    if (!form || !model)
        return;
    CustomQTreeView* tree = form->workoutTreeView;
    for (const QModelIndex& index : tree->rowsSelected(1, 0)) {
        // Top-level user rows are not collapsed themselves, only their workouts, so the workout
        // list stays in view.
        if (index.parent().isValid())
            tree->collapse(index);
        const int children = model->rowCount(index);
        for (int child = 0; child < children; ++child)
            tree->collapse(model->index(child, 0, index));
    }
    updateVisibleColumns();
}

void WorkoutViewer::mouseEntered(const QModelIndex& index)
{
    if (hoverInProgress)
        return;
    hoverInProgress = true;
    if (index.isValid() && index.row() >= 0 && index.column() >= 0 && index.model() && model && form &&
        index.model() == model) {
        CustomQTreeView* tree = form->workoutTreeView;
        // The hand cursor is removed on every hover over the tree and set again only over the
        // column 0 cell of a user row that has no identifier or needs a login.
        if (handCursorSet) {
            handCursorSet = false;
            tree->unsetCursor();
        }
        QStandardItem* item = model->itemFromIndex(index);
        if (item && item->column() == 0 && isUserRow(item)) {
            const QString name = getUserName(item->text());
            const ulong id = rankingIDMap->value(name, 0);
            if (!hasRankingID(id) || loginNeeded.contains(name)) {
                tree->setCursor(Qt::PointingHandCursor);
                handCursorSet = true;
            }
        }
    }
    hoverInProgress = false;
}

void WorkoutViewer::mousePressed(QMouseEvent*, QPersistentModelIndex&)
{
    // Reset on each press, so mouseUp acts on at most one release per press.
    releaseHandled = false;
}

void WorkoutViewer::mouseUp(QMouseEvent* event, QPersistentModelIndex& index)
{
    if (linkInProgress || releaseHandled)
        return;
    linkInProgress = true;
    if (!index.isValid() || !model || !form || index.model() != model) {
        linkInProgress = false;
        return;
    }
    QStandardItem* item = model->itemFromIndex(index);
    if (!item || item->column() != 0) {
        linkInProgress = false;
        return;
    }
    // Marked handled only after the index checks, so a release outside column 0 does not use up
    // the press.
    releaseHandled = true;
    // The status line is cleared on each handled release in column 0, before any action.
    setStatus(QString());
    emit updateDisplay();
    CustomQTreeView* tree = form->workoutTreeView;
    tree->setCurrentIndex(index);

    // The item may have gone with a model replaced by a slot of updateDisplay.
    if (!index.isValid() || !model || index.model() != model) {
        linkInProgress = false;
        return;
    }
    item = model->itemFromIndex(index);
    if (item && isUserRow(item)) {
        const QString userName = getUserName(item->text());
        // A name missing from userSlotMap falls back to slot 0, and qBound keeps the slot within 0
        // to 4 for the width arrays.
        const int slot = qBound(0, userSlotMap->value(userName, 0), 4);
        const QRect rect = tree->visualRect(index);
        const int w1 = labelWidths[slot];
        const int w2 = settingsWidths[slot];
        const int w3 = logoutWidths[slot];
        const QPoint at = event->position().toPoint();
        auto within = [&](int left, int right) {
            return at.x() >= left && at.x() <= right && at.y() >= rect.top() && at.y() <= rect.bottom();
        };
        const ulong id = rankingIDMap->value(userName, 0);
        // Hit areas are bands along the row: the label from x 56 to 56+w1, Result Settings one
        // pixel to the right of it, then Log Out. Example: with w1 = 150 and w2 = 120, the
        // settings link covers x 207 to 327 and Log Out starts at x 328.
        if (within(56, 56 + w1)) {
            if (!hasRankingID(id) || loginNeeded.contains(userName)) {
                QString name = userName;
                // loginName gets the name with any login suffix removed before onLogin runs.
                loginName = name.remove(tr(" -- Click to Log In"), Qt::CaseSensitive);
                onLogin(true);
            }
        } else if (loginNeeded.contains(userName)) {
            // A row that asks for a login shows no links to the right of its label.
        } else if (within(w1 + 57, w1 + w2 + 57)) {
            // Both links act only for a user whose map entry is not 0.
            if (id != 0)
                onEditProfile(userName);
        } else if (within(w1 + w2 + 58, w1 + w2 + 58 + w3)) {
            if (id != 0)
                onLogout(userName);
        }
    }
    linkInProgress = false;
}

void WorkoutViewer::mouseRightUp(QMouseEvent* event, QPersistentModelIndex&)
{
    // A right-button release becomes a context-menu event at the same point and goes to this
    // widget's contextMenuEvent, so the menu opens at the cursor.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, event->position().toPoint(),
                                event->globalPosition().toPoint(), Qt::NoModifier);
    menuEvent.accept();
    contextMenuEvent(&menuEvent);
}

void WorkoutViewer::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is built on the first request and reused afterwards; it has the viewer as parent.
    if (!contextMenu) {
        contextMenu = new QMenu(this);
        contextMenu->addAction(showSelectedAct);
        contextMenu->addAction(hideSelectedAct);
        contextMenu->addSeparator();
        contextMenu->addAction(showAllAct);
        contextMenu->addAction(hideAllAct);
    }
    // popup shows the menu without blocking, at the event's global position.
    contextMenu->popup(event->globalPos());
}
