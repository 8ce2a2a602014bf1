#pragma once

// The workout viewer on a window built from the landed form, with the data viewer page shown,
// and the fixture cards the viewer tests, the screenshot tool and the benchmark fill it from.

#include "formtestwindow.h"
#include "kelmdevice.h"
#include "logbookconfig.h"
#include "quilletdatamodel.h"
#include "scriptedprompt.h"
#include "workoutfixtures.h"
#include "workoutviewer.h"

#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStackedWidget>
#include <QStandardItem>

#include <memory>

// A viewer that records the link slots; a log out runs for real unless realLogout is false. The
// online sync runs only when `sync` is set, so that the tree tests see the rows as built. Its
// client talks to the configured logbook host (the stand-in, for the online tests).
class RecordingViewer : public WorkoutViewer
{
    Q_OBJECT

public:
    explicit RecordingViewer(Ui::VxUtilityMainWindow* form)
        : WorkoutViewer(form, QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                        LogbookConfig::host())
    {}

    QStringList calls;
    bool realLogout = true;
    bool sync = false;

    void refreshViewerData() override
    {
        if (sync)
            WorkoutViewer::refreshViewerData();
    }

    void onLogin(bool skipSettings) override
    {
        calls << QStringLiteral("login:%1:%2").arg(loginUserName()).arg(skipSettings);
        WorkoutViewer::onLogin(skipSettings);
    }
    void onEditProfile(QString userName) override { calls << QStringLiteral("settings:") + userName; }
    void onLogout(QString userName) override
    {
        calls << QStringLiteral("logout:") + userName;
        if (realLogout)
            WorkoutViewer::onLogout(userName);
    }
};

namespace ViewerFixtures {

using namespace WorkoutFixtures;

// Splits of 500 m in 1:45 of the time kind, whose meters (1000 + i) tell them apart on paper.
inline QuilletFixedWorkout* numberedSplits(const QDateTime& when, int splits)
{
    QuilletFixedWorkout* w = splitsWorkout(when, 500u * splits, 1050u * splits, 0, 1);
    for (int i = 0; i < splits; ++i) {
        auto* s = new Split;
        s->distance = 1000 + i;
        s->time = 1050;
        s->cumulativeTime = 1050u * (i + 1);
        s->strokeRate = 24;
        s->heartRate = 150;
        s->splitType = 0;
        w->splits.append(s);
    }
    w->numSplits = static_cast<unsigned char>(splits);
    return w;
}

// The card of the row tests: slot 0 "Ann" (ranking identifier 12345) with a splits workout, a
// deleted one (the oldest), an uploaded one, fixed and variable intervals and a just-row workout;
// slot 1 empty; slot 2 a nameless user without identifier; slot 4 a user whose name is markup.
inline Quillet* annCard()
{
    auto* c = new Quillet;
    c->userValid[0] = true;
    c->staticInfo[0].name = QStringLiteral("Ann");
    c->staticInfo[0].rankingID = 12345;
    QuilletFixedWorkout* deleted = splitsWorkout(at(-600), 2000, 4800, 2);
    deleted->deleted = true;
    QuilletFixedWorkout* uploaded = splitsWorkout(at(30), 1000, 2100, 2);
    uploaded->uploaded = true;
    c->userWorkouts[0].workouts = {numberedSplits(at(60), 5),
                                   deleted,
                                   uploaded,
                                   fixedIntervals(at(20), 4, 12, 1800),
                                   variableIntervals(at(10), 3, 12),
                                   splitsWorkout(at(0), 1234, 3000, 0, 1)};
    c->userValid[2] = true;
    c->userWorkouts[2].workouts = {splitsWorkout(at(5), 700, 1500, 1)};
    c->userValid[4] = true;
    c->staticInfo[4].name = QStringLiteral("Eve <i>");
    return c;
}

} // namespace ViewerFixtures

// The form's window with the data viewer page current, a scripted prompt and a recording viewer.
struct ViewerEnv
{
    ViewerEnv()
    {
        window.resize(1200, 800);
        window.ui.stackedWidget->setCurrentWidget(window.ui.dataViewerPage);
        window.show();
        viewer = std::make_unique<RecordingViewer>(&window.ui);
    }
    ~ViewerEnv()
    {
        viewer.reset();
        qDeleteAll(cards);
    }

    // Shows the card (the environment keeps it).
    void show(Quillet* card, KelmDevice* monitor = nullptr)
    {
        cards.append(card);
        viewer->setData(card, nullptr, monitor);
        QCoreApplication::processEvents();
    }

    CustomQTreeView* tree() const { return window.ui.workoutTreeView; }
    QuilletDataModel* model() const { return viewer->dataModel(); }
    // The user row of a shown name (the tree sorts the user rows too, so rows are not slots).
    QStandardItem* userItem(const QString& name) const
    {
        for (int row = 0; row < model()->rowCount(); ++row) {
            QStandardItem* item = model()->item(row, 0);
            if (item && viewer->getUserName(item->text()) == name)
                return item;
        }
        return nullptr;
    }
    // The workout's cell in `column` (its row as the sorted tree holds it).
    QStandardItem* cell(QuilletWorkout* w, int column) const
    {
        QStandardItem* first = viewer->itemOfWorkout(w);
        return first ? first->parent()->child(first->row(), column) : nullptr;
    }
    QModelIndex index(QuilletWorkout* w, int column = 0) const
    {
        QStandardItem* c = cell(w, column);
        return c ? c->index() : QModelIndex();
    }

    // Answers the next print dialog with PDF output to path.
    void acceptPrintTo(const QString& path)
    {
        prompt.dialogs.enqueue([path](QDialog* dialog) {
            auto* printDialog = qobject_cast<QPrintDialog*>(dialog);
            if (!printDialog)
                return int(QDialog::Rejected);
            printDialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            printDialog->printer()->setOutputFileName(path);
            return int(QDialog::Accepted);
        });
    }

    ScriptedPrompt prompt;
    FormTestWindow window;
    std::unique_ptr<RecordingViewer> viewer;
    QList<Quillet*> cards;
};

// Output of a program run to its end, or a null string when it could not run.
inline QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}
