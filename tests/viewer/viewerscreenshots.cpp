// Pictures of the data viewer page filled from fixture cards, and a printed PDF of it, for a person
// to look at (not a test: nothing compares pixels). Usage: viewer_screenshots OUTPUT_FOLDER.
// viewer/screenshots.sh runs it under a virtual X server and renders the PDF's pages.

#include "startup.h"
#include "viewertestenv.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

using namespace ViewerFixtures;

namespace {

bool save(QWidget& window, const QDir& folder, const QString& name)
{
    QApplication::processEvents();
    const QString file = folder.filePath(name);
    if (!window.grab().save(file)) {
        qWarning("cannot write %s", qPrintable(file));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The viewer writes settings; they go to a folder of their own, not the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmarix"));
    QCoreApplication::setApplicationName(QStringLiteral("ZurevidScreenshots"));
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        qWarning("usage: viewer_screenshots OUTPUT_FOLDER");
        return 2;
    }
    const QDir folder(args.first());
    if (!folder.mkpath(".")) {
        qWarning("cannot make %s", qPrintable(folder.path()));
        return 1;
    }
    Startup::loadEmbeddedFonts(
        QStringLiteral(":/fonts/Resources/ProximaNova/Proxima Nova/"),
        {QStringLiteral("ProximaNova-Reg.otf"), QStringLiteral("ProximaNova-Sbold.otf")});

    int failures = 0;
    ViewerEnv env;
    Quillet* c = annCard();
    env.show(c);
    failures += save(env.window, folder, QStringLiteral("viewer-1-tree.png")) ? 0 : 1;

    // One workout open with its splits, the split columns shown, S and LWT ticked on another.
    QList<QuilletWorkout*>& annWorkouts = c->userWorkouts[0].workouts;
    env.tree()->expand(env.index(annWorkouts[0]));
    env.tree()->expand(env.index(annWorkouts[4]));
    env.viewer->updateVisibleColumns();
    env.cell(annWorkouts[3], 2)->setCheckState(Qt::Checked);
    env.cell(annWorkouts[3], 4)->setCheckState(Qt::Checked);
    failures += save(env.window, folder, QStringLiteral("viewer-2-expanded.png")) ? 0 : 1;

    // A ski card: no S and D columns.
    Quillet* ski = card(0, {splitsWorkout(at(0), 5000, 12000, 5), fixedIntervals(at(10), 3, 12, 1800)});
    ski->staticInfo[0].name = QStringLiteral("Skier");
    ski->cardInfo.revisionMajor = 0x0A;
    env.show(ski);
    failures += save(env.window, folder, QStringLiteral("viewer-3-ski.png")) ? 0 : 1;

    // The printout of the expanded card.
    env.show(annCard());
    Quillet* printed = env.cards.last();
    for (QuilletWorkout* w : printed->userWorkouts[0].workouts) {
        if (env.viewer->itemOfWorkout(w))
            env.tree()->expand(env.index(w));
    }
    env.cell(printed->userWorkouts[0].workouts[3], 2)->setCheckState(Qt::Checked);
    env.cell(printed->userWorkouts[0].workouts[3], 4)->setCheckState(Qt::Checked);
    const QString pdf = folder.filePath(QStringLiteral("viewer-print.pdf"));
    env.acceptPrintTo(pdf);
    env.viewer->printWorkouts();
    if (!QFileInfo::exists(pdf)) {
        qWarning("no PDF was printed");
        ++failures;
    }
    return failures ? 1 : 0;
}
