// Pictures of the data viewer page filled from fixture cards, and a printed PDF of it, for a person
// to look at (not a test: nothing compares pixels). Usage: viewer_screenshots OUTPUT_FOLDER.
// viewer/screenshots.sh runs it under a virtual X server and renders the PDF's pages.

#include "editprofiledialog.h"
#include "logindialog.h"
#include "netstub.h"
#include "onlinelogbookoauth2json.h"
#include "startup.h"
#include "validateiddialog.h"
#include "viewertestenv.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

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

bool saveDialog(QDialog& dialog, const QDir& folder, const QString& name)
{
    dialog.show();
    QApplication::processEvents();
    const bool ok = save(dialog, folder, name);
    dialog.hide();
    return ok;
}

QJsonObject onlineEntry(qint64 id, const QDateTime& when, int distance, int time, const char* type,
                        const char* weight)
{
    return QJsonObject{{"id", id},
                       {"date", when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
                       {"distance", distance},
                       {"time", time},
                       {"type", type},
                       {"weight_class", weight},
                       {"workout_type", "FixedDistanceSplits"}};
}

// The page after a sync with the online logbook's stand-in: two results of Ann online (grey), the
// others preset from her result settings. With a results page given, the stand-in answers with it
// instead, and the picture is taken once the status line shows waitFor.
int syncedPage(const QDir& folder, const QString& name, QByteArray page = QByteArray(),
               const QString& waitFor = QStringLiteral("Ready to Upload"))
{
    NetStub stub;
    QString error;
    if (!stub.start(&error)) {
        qWarning("the logbook stand-in did not start: %s", qPrintable(error));
        return 1;
    }
    QSslConfiguration::setDefaultConfiguration(stub.sslConfiguration());
    QSettings settings;
    settings.setValue(QStringLiteral("Online Logbook Host"), QStringLiteral("127.0.0.1:%1").arg(stub.port()));
    const ulong id = 3000000001ul;
    settings.setValue(QStringLiteral("Default Indoor Rower Type for Ranking ID:%1").arg(id), 1);
    settings.setValue(QStringLiteral("Lightweight Class Default for Ranking ID:%1").arg(id), true);
    const QJsonArray entries{onlineEntry(9001, at(60), 2500, 5250, "dynamic", "H"),
                             onlineEntry(9002, at(0), 1234, 3000, "rower", "L")};
    if (page.isEmpty())
        page =
            QJsonDocument(QJsonObject{{"data", entries},
                                      {"meta", QJsonObject{{"pagination", QJsonObject{{"current_page", 1},
                                                                                      {"total_pages", 1}}}}}})
                .toJson(QJsonDocument::Compact);
    stub.setRoutes(
        {NetStubRoute::json("POST", "/oauth/access_token",
                            R"({"access_token":"AT","token_type":"bearer","expires_in":3600})"),
         NetStubRoute::json("GET", "/api/users/me", QStringLiteral(R"({"data":{"id":%1}})").arg(id).toUtf8()),
         NetStubRoute::json("GET", "/api/users/me/results", page)});

    ViewerEnv env;
    env.viewer->sync = true;
    QSignalSpy linked(env.viewer->onlineClient(), &OnlineLogbookOAuth2JSON::receivedRankingID);
    env.viewer->onlineClient()->connectToHostUsingCredentials(QStringLiteral("ann.rows"),
                                                              QStringLiteral("pw"));
    if (!linked.wait(20000)) {
        qWarning("no sign-in with the stand-in");
        return 1;
    }
    Quillet* c = annCard();
    c->staticInfo[0].rankingID = quint32(id);
    env.show(c);
    if (!QTest::qWaitFor([&] { return env.window.ui.labelDataViewerStatus->text().contains(waitFor); },
                         20000)) {
        qWarning("the sync did not finish");
        return 1;
    }
    return save(env.window, folder, name) ? 0 : 1;
}

// The three dialogs of the online logbook, as a user meets them.
int dialogs(const QDir& folder)
{
    int failures = 0;
    QHash<QString, ulong> ids{{"Ann", 3000001}, {"User2", 0}};
    LoginDialog login(nullptr, &ids, nullptr);
    login.userSelection(QStringLiteral("Ann"));
    failures += saveDialog(login, folder, QStringLiteral("dialog-1-login.png")) ? 0 : 1;

    ValidateIDDialog validate(nullptr, nullptr);
    validate.nameOnCardLabel->setText(QStringLiteral("Ann"));
    validate.userNameEdit->setText(QStringLiteral("ann.rows"));
    validate.passwordEdit->setText(QStringLiteral("password"));
    validate.logBookServerError(QNetworkReply::AuthenticationRequiredError,
                                QStringLiteral("Invalid Username or Password - Username: ann.rows"));
    failures += saveDialog(validate, folder, QStringLiteral("dialog-2-validate.png")) ? 0 : 1;

    QSettings settings;
    EditProfileDialog profile(nullptr, &ids, QStringLiteral("Ann"), &settings);
    profile.slidesRadioButton->setChecked(true);
    profile.lightWeightRadioButton->setChecked(true);
    failures += saveDialog(profile, folder, QStringLiteral("dialog-3-result-settings.png")) ? 0 : 1;
    return failures;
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

    int failures = dialogs(folder);
    failures += syncedPage(folder, QStringLiteral("viewer-4-synced.png"));
    // A results page the service answers but that cannot be read.
    failures += syncedPage(folder, QStringLiteral("viewer-5-unreadable-results.png"),
                           QByteArray("<html><body>Maintenance</body></html>"), QStringLiteral("(Err 401)"));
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
