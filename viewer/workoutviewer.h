#pragma once

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QModelIndex>
#include <QNetworkReply>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QWidget>

#include "entryupdateerrordata.h"
#include "quilletworkout.h"

#include <functional>

class QAction;
class QContextMenuEvent;
class OnlineLogbookOAuth2JSON;
class QFont;
class QImage;
class QMenu;
class QMouseEvent;
class QPainter;
class QSettings;
class QStandardItem;
class CheckboxItemDelegate;
class KelmDevice;
class Quillet;
class QuilletDataModel;
class QuilletFixedIntervalWorkout;
class QuilletFixedWorkout;
class QuilletVariableIntervalWorkout;
class QuilletWorkout;
class QSortableHeaderView;
class logbookStoreJSON;

namespace Ui {
class VxUtilityMainWindow;
}

// The object behind the data viewer page: it builds the tree of users, workouts, splits and
// intervals that the page's workoutTreeView shows (19 columns), handles the mouse on that tree,
// reads user names back from the user rows, logs users out, and prints the expanded users.
// It is a widget that is never shown: everything the user sees is a widget of the main form.
//
// Building the tree and printing let pending events run; while either runs the viewer is busy,
// and a setData or clearData that arrives then is carried out once it has finished (the last
// request wins), and a second print is refused, so no row is used after it was freed.
class WorkoutViewer : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kColumns = 19;

    WorkoutViewer(Ui::VxUtilityMainWindow* form, QString organisation, QString application, QString host);
    ~WorkoutViewer() override;

    // Builds a new model from the card (a LogBook for a Kelm5 memory or flash drive) and puts it on
    // the tree. monitor is given only when the results came from a Kelm5 monitor's memory.
    void setData(Quillet* card, logbookStoreJSON* store, KelmDevice* monitor);

    // The user name contained in a user-row text (the row text less its link texts, cut before
    // " (" when that follows the first character).
    QString getUserName(QString rowText);

    // The number of printed pages one user's rows need with linesPerPage lines on a page; 0 when the
    // user row is collapsed (unless countCollapsed) or has no workouts.
    int getPageCount(QModelIndex& userIndex, int linesPerPage, bool countCollapsed);

    // Makes one cell (not editable, not enabled, selectable) under parent at row and column.
    void setTreeItem(QStandardItem* parent, int row, int column, QString text, bool isNumeric,
                     bool checkable);
    // Colours row `row` under parent and sets its cells' enabled state, boxes and tool tips:
    // status 0 may be uploaded, status 1 already uploaded.
    void setWorkoutColor(QStandardItem* parent, int row, unsigned char status, QColor foreground,
                         QColor background);

    // The child rows of one workout, chosen by its workout type.
    void setTreeSplitsOrIntervals(QStandardItem* parent, QuilletWorkout* workout);
    void setTreeSplitsOrIntervals(QStandardItem* parent, QuilletFixedWorkout* workout);
    void setTreeSplitsOrIntervals(QStandardItem* parent, QuilletFixedIntervalWorkout* workout);
    void setTreeSplitsOrIntervals(QStandardItem* parent, QuilletVariableIntervalWorkout* workout);

    // What the page and the tests read back.
    QuilletDataModel* dataModel() const { return model; }
    QDate rankingYearStart() const { return seasonStart; }
    QHash<QString, ulong>* rankingIDs() const { return rankingIDMap; }
    QHash<QString, int>* userSlots() const { return userSlotMap; }
    QStandardItem* itemOfWorkout(QuilletWorkout* workout) const { return workoutItems.value(workout); }
    QString loginUserName() const { return loginName; }
    bool isBusy() const { return busyDepth > 0; }
    // Lines per page of the last print run (0 before the first).
    int lastLinesPerPage() const { return printedLinesPerPage; }
    // Pixel widths of the parts of a user row's text, per user slot: label, settings link, log-out link.
    int labelWidth(int slot) const { return slot >= 0 && slot < 5 ? labelWidths[slot] : 0; }
    int settingsLinkWidth(int slot) const { return slot >= 0 && slot < 5 ? settingsWidths[slot] : 0; }
    int logoutLinkWidth(int slot) const { return slot >= 0 && slot < 5 ? logoutWidths[slot] : 0; }

    // The font of the user rows; the link widths are measured in it.
    static QFont userRowFont();

    // Online logbook: the client the viewer signs in and syncs with, the ticked workout rows of a
    // user row, the boxes shown without waiting (null when none), and whether a user linked on
    // another computer is shown as needing a login here.
    OnlineLogbookOAuth2JSON* onlineClient() const { return client; }
    QList<QStandardItem*> getCheckedItemList(QStandardItem* userItem);
    QMessageBox* statusMessageBox() const { return statusBox.data(); }
    QMessageBox* uploadErrorsMessageBox() const { return uploadErrorsBox.data(); }
    bool needsLogin(const QString& userName) const { return loginNeeded.contains(userName); }

signals:
    void onlineRankingIDChanged(QHash<QString, ulong>* rankingIDs);
    void updateDisplay();

public slots:
    // Throws the model away; the tree is left without one.
    void clearData();
    void updateVisibleColumns();
    void updateSeasonDate(QDate& start);
    void printWorkouts();

    void itemClicked(const QModelIndex& index);
    void expandSelections();
    void collapseSelections();
    void mousePressed(QMouseEvent* event, QPersistentModelIndex& index);
    void mouseUp(QMouseEvent* event, QPersistentModelIndex& index);
    void mouseRightUp(QMouseEvent* event, QPersistentModelIndex& index);
    void mouseEntered(const QModelIndex& index);
    void onHeaderClicked(int logicalIndex);

    // Login and result settings of a user row's links.
    virtual void onLogin();
    virtual void onLogin(bool skipSettings);
    virtual void onEditProfile(QString userName);
    // Unlinks the user from the online ranking identifier.
    virtual void onLogout(QString userName);

    // Online logbook sync and upload.
    virtual void refreshViewerData();
    void connectedToServer(QString& login, ulong rankingID);
    void rankingIDReceived(QString& login, ulong rankingID);
    void logBookServerError(QNetworkReply::NetworkError errorNum, QString error);
    void workoutsReceived(ulong rankingID, QString& rankingUserName, WorkoutList& logData);
    void onOnlineLog();
    void onUploadWorkouts();
    void entryUpdateResponseReceived(ulong rankingID, ErrorDataList& errorDataList);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

    void setupModelRows(Quillet* card);

    // Printing.
    void printPageHeaderFooter(QPainter& painter, QImage& logo, QFont& titleFont, double top, double left,
                               double right, QString title, int page, int pages);
    void printWorkoutHeader(QPainter& painter, QList<QString>& line1, QList<QString>& line2,
                            QList<QRectF>& columns, QFont& headerFont, double y, double, QString);
    void printWorkoutItem(QPainter& painter, QStandardItem* parent, int row, double& y,
                          QList<QRectF>& columns, double lineHeight, int printChildren);

private:
    // Counts nested busy sections; when the last ends, a deferred setData or clearData runs.
    class BusyScope
    {
    public:
        explicit BusyScope(WorkoutViewer* viewer) : v(viewer) { ++v->busyDepth; }
        ~BusyScope() { v->leaveBusy(); }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        WorkoutViewer* v;
    };
    friend class BusyScope;
    struct Pending
    {
        bool clear = true;
        QPointer<Quillet> card;
        QPointer<logbookStoreJSON> store;
        QPointer<QObject> monitor;
    };

    void buildData(Quillet* card, logbookStoreJSON* store, KelmDevice* monitor);
    void deleteModel();
    void leaveBusy();
    void runPending();
    void setStatus(const QString& richText);
    // The identifier a user has: the card's, else (Kelm5 monitor only) the one stored for its serial.
    ulong userRankingID(int slot) const;
    QString shownUserName(int slot) const;
    static bool hasRankingID(ulong id);
    bool isUserRow(QStandardItem* item) const;
    // One user's printed lines in order: newPage(page) before a page other than the first, and
    // line(workoutRow, childRow) for every line (childRow -1 for the workout's own line).
    int walkUserPages(const QModelIndex& userIndex, int linesPerPage, bool countCollapsed,
                      const std::function<void(int)>& newPage, const std::function<void(int, int)>& line);

    QuilletDataModel* model = nullptr;
    Ui::VxUtilityMainWindow* form = nullptr;
    QSortableHeaderView* header = nullptr;
    QAction* showAllAct = nullptr;
    QAction* hideAllAct = nullptr;
    QAction* showSelectedAct = nullptr;
    QAction* hideSelectedAct = nullptr;
    QMenu* contextMenu = nullptr;
    bool userOnline = false;
    QHash<QString, ulong>* rankingIDMap = nullptr;
    QHash<QString, int>* userSlotMap = nullptr;
    QMap<ulong, bool>* onlineMarks = nullptr;
    QDate seasonStart;
    QPointer<Quillet> card;
    QString organisation;
    QString application;
    QString host;
    QSettings* settings = nullptr;
    QList<QString> columnToolTips;
    QColor uploadedColor;
    bool uploadFlag = false;
    QList<QString> columnTitles;
    QHash<QuilletWorkout*, QStandardItem*> workoutItems;
    int labelWidths[5] = {};
    int settingsWidths[5] = {};
    int logoutWidths[5] = {};
    QPointer<logbookStoreJSON> store;
    QPointer<QObject> monitorObject; // the KelmDevice of the last setData, or null
    KelmDevice* monitor = nullptr;
    CheckboxItemDelegate* delegate = nullptr;

    QString loginName;
    bool releaseHandled = false;
    int busyDepth = 0;
    bool hasPending = false;
    Pending pending;
    int printedLinesPerPage = 0;

    // Online logbook sync, upload, login and result settings.
    void syncReceivedWorkouts(ulong rankingID, const QString& rankingUserName, WorkoutList received);
    void matchWorkouts(QList<QuilletWorkout*>& candidates, const WorkoutList& received,
                       const QString& userName, const QString& rankingUserName, int count,
                       QList<QuilletWorkout*>& matched);
    void prepareUnmatched(QList<QuilletWorkout*>& candidates, const QString& userName,
                          const QString& rankingUserName, quint32 machine, bool lightweight);
    void applyDefaults(QStandardItem* parent, int row, quint32 machine, bool lightweight, bool nordane);
    QString userRowToolTip(const QString& userName, const QString& rankingUserName) const;
    QStandardItem* findUserRow(const QString& userName) const;
    void markNeedsLogin(const QString& userName);
    void showUnlinkedRow(QStandardItem* row, const QString& userName);
    void uploadNow();
    void runQueuedOnline();
    void setWaitCursor();
    void restoreCursor();

    OnlineLogbookOAuth2JSON* client = nullptr;
    int pendingFetches = 0;
    QString onlineStatus;
    QString uploadReport;
    bool uploadErrors = false;
    QPointer<QMessageBox> statusBox;
    QPointer<QMessageBox> uploadErrorsBox;
    QHash<ulong, QList<QuilletWorkout*>*> uploadedLists;
    // Users whose identifier has no login stored on this computer: shown as needing a login, the
    // identifier kept on the card.
    QSet<QString> loginNeeded;
    // Sync and upload work that arrived while the viewer was busy, run in order once it is not.
    QList<std::function<void()>> queuedOnline;
    bool buildingRows = false; // the model build's own refresh runs inside its busy section
};
