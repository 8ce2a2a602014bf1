// Linking a card user to an online logbook account from the viewer, driven by keys and clicks:
// the length rules of the validation dialog, the sign-in with the typed values, what a valid
// identifier changes (row, card, settings read back by Python), a duplicate identifier, Remove
// with Escape meaning No, and a validation closed without an identifier.

#include "../logbook/logbookfixture.h"
#include "logindialog.h"
#include "testpaths.h"
#include "validateiddialog.h"
#include "viewertestenv.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace ViewerFixtures;

namespace {

// Drives the login flow for one card user through ViewerEnv, whose prompt answers each dialog it
// shows with the next lambda queued in env.prompt.dialogs, while m_stub serves the token and
// identity routes set by routes(). Each test builds its own ViewerEnv on a card and clicks the
// user's login label or calls onLogin. The queued lambda then types or clicks inside the dialog,
// and the test checks the tree row, the card's staticInfo, the viewer's ranking map, the
// onlineRankingIDChanged spy and m_stub's request log. init() wipes every setting except the
// logbook host before each test, so keys written by one test never reach the next.
const QByteArray kTokenReply =
    R"({"access_token":"AT-login-1111","token_type":"bearer","expires_in":3600,"refresh_token":"RT-login-2222"})";
// The identifier the identity route returns. It exceeds 2^31, so the comparisons against quint32
// and ulong below would expose a value squeezed through a signed 32-bit type.
const ulong kId = 3000000007ul;

// Reads the settings as another process sees them, through a Python script given the settings file
// name. Unparsable output gives an empty object, so contains() checks fail rather than crash.
QJsonObject iniKeys()
{
    // sync() writes pending values to the file first; without it, keys set moments earlier in this
    // process could be missing from what the script reads.
    QSettings s;
    s.sync();
    const QString out = runTool(QStringLiteral("/usr/bin/python3"),
                                {ZurevidTest::dataPath("/read_settings.py"), s.fileName()});
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

// Shows the dialog as the prompt would and gives it the keyboard.
void activate(QDialog* dialog)
{
    dialog->show();
    dialog->activateWindow();
    // On failure QVERIFY returns only from this helper. The failure is recorded, but the calling
    // lambda goes on with its remaining steps.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
}

// Replaces a line edit's text by typing.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    // Clearing by select-all and Delete keeps every change a keyboard edit, like the characters
    // typed after it, rather than a programmatic setText.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

} // namespace

class TestViewerLogin : public QObject
{
    Q_OBJECT

private:
    NetStub m_stub;

    // Any sign-in gets the fixed token reply, and the identity request answers with the given id,
    // so the dialog's sign-in ends with that identifier.
    void routes(ulong id)
    {
        m_stub.setRoutes({NetStubRoute::json("POST", "/oauth/access_token", kTokenReply),
                          NetStubRoute::json("GET", "/api/users/me",
                                             QStringLiteral(R"({"data":{"id":%1}})").arg(id).toUtf8())});
    }

    // Clicks the " -- Click to Log In" label of a user row.
    static void clickLogin(ViewerEnv& env, const QString& user)
    {
        // The click goes to the viewport at the row's vertical centre, 60 pixels in from its left
        // edge, where the test expects the login label to lie.
        const QRect rect = env.tree()->visualRect(env.userItem(user)->index());
        QTest::mouseClick(env.tree()->viewport(), Qt::LeftButton, {}, QPoint(60, rect.center().y()));
    }

    // Answers the validation dialog by clicking "Get Ranking ID" with the values and waiting for the
    // identifier.
    static void validateByButton(ViewerEnv& env, const QString& user, const QString& password)
    {
        // Queues one answer for the next dialog the prompt shows, and a dialog of any other type
        // is rejected at once. The fields are filled with setText rather than typed, and the
        // dialog is accepted only if rankingID turns nonzero within 20 s, so a sign-in that never
        // yields an identifier ends as Rejected.
        env.prompt.dialogs.enqueue([user, password](QDialog* d) {
            auto* v = qobject_cast<ValidateIDDialog*>(d);
            if (!v)
                return int(QDialog::Rejected);
            v->userNameEdit->setText(user);
            v->passwordEdit->setText(password);
            QTest::mouseClick(v->validateButton, Qt::LeftButton);
            return QTest::qWaitFor([v] { return v->rankingID != 0; }, 20000) ? int(QDialog::Accepted)
                                                                             : int(QDialog::Rejected);
        });
    }

private slots:
    void initTestCase()
    {
        QString error;
        // A failed fixture setup stops the whole test case and prints the fixture's error text.
        QVERIFY2(LogbookFixture::setUp(m_stub, &error), qPrintable(error));
    }

    void init()
    {
        m_stub.clearRequests();
        QSettings s;
        // The host is read before clear() and written back, so it is the only key that survives
        // from one test to the next.
        const QString host = s.value("Online Logbook Host").toString();
        s.clear();
        s.setValue("Online Logbook Host", host);
    }

    void lengthRulesThenLogin_data()
    {
        // A deviceType of 0 makes the test pass no monitor to env.show. serialKey says whether the
        // monitor's serial number must end up holding the identifier.
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<bool>("serialKey");
        QTest::newRow("Kelm5 monitor, code 7") << 7 << true;
        QTest::newRow("Kelm3 monitor, code 3") << 3 << false;
        QTest::newRow("card in a reader") << 0 << false;
    }

    void lengthRulesThenLogin()
    {
        QFETCH(int, deviceType);
        QFETCH(bool, serialKey);
        routes(kId);
        KelmDevice monitor;
        monitor.deviceType = static_cast<UINT8_T>(deviceType);
        monitor.serialNumber = QStringLiteral("S123");
        // Seeded before the link so the settings check afterwards can confirm that linking removes
        // the check date stored for the new identifier.
        QSettings().setValue(QStringLiteral("LastOnlineLogCheckForRankingID%1").arg(kId), QDate(2024, 6, 1));

        ViewerEnv env;
        QSignalSpy changed(env.viewer.get(), &WorkoutViewer::onlineRankingIDChanged);
        Quillet* c = card(0, {splitsWorkout(at(0), 900, 2000)});
        c->staticInfo[0].name = QStringLiteral("Ann");
        env.show(c, deviceType ? &monitor : nullptr);

        QStringList warnings;
        bool escapeClosed = true;
        QString status;
        // Captures warnings, escapeClosed and status by reference, because the dialog runs inside
        // clickLogin and the checks happen after it returns.
        env.prompt.dialogs.enqueue([&](QDialog* d) {
            auto* v = qobject_cast<ValidateIDDialog*>(d);
            if (!v)
                return int(QDialog::Rejected);
            activate(v);
            // A password of 5 characters.
            typeInto(v->userNameEdit, QStringLiteral("ann'o"));
            typeInto(v->passwordEdit, QStringLiteral("12345"));
            // Return on the password field runs the length rules, and each refusal adds one entry
            // to env.prompt.messages.
            QTest::keyClick(v->passwordEdit, Qt::Key_Return);
            // A password of 6 and a user name of 2 characters.
            typeInto(v->userNameEdit, QStringLiteral("ab"));
            typeInto(v->passwordEdit, QStringLiteral("pa'ss1"));
            QTest::keyClick(v->passwordEdit, Qt::Key_Return);
            // Collected here, after both refusals. The expected order is the password rule from
            // the first attempt (5 characters), then the user name rule from the second (2
            // characters, with a 6-character password).
            for (const MessageRequest& m : env.prompt.messages)
                warnings << m.title + ": " + m.text;
            // Escape does not close the dialog.
            QTest::keyClick(v, Qt::Key_Escape);
            // Read right after the key: a dialog closed by Escape would no longer be visible.
            escapeClosed = !v->isVisible();
            // Both long enough: Return signs in with the values as typed.
            typeInto(v->userNameEdit, QStringLiteral("ann'o"));
            typeInto(v->passwordEdit, QStringLiteral("pa'ss1"));
            QTest::keyClick(v->passwordEdit, Qt::Key_Return);
            // Allows 20 s for the sign-in round trip. If rankingID stays 0, status stays empty and
            // the status comparison below fails.
            const bool arrived = QTest::qWaitFor([v] { return v->rankingID != 0; }, 20000);
            status = arrived ? v->statusLabel->text() : QString();
            // Accepted whatever happened, so the checks below, not the dialog's result, decide the
            // outcome.
            return int(QDialog::Accepted);
        });
        clickLogin(env, "Ann");

        QCOMPARE(warnings,
                 (QStringList{"Login: <html><body>The Password must be between 6 and 255 characters in "
                              "length.</body></html>",
                              "Login: <html><body>The Username must be between 3 and 255 characters in "
                              "length.</body></html>"}));
        QVERIFY(!escapeClosed);
        QCOMPARE(status,
                 QStringLiteral("<font color=green>Received ranking ID %1 for user ann'o</font>").arg(kId));

        // One sign-in, with the user name and password exactly as typed, apostrophes included.
        QList<NetStubRequest> tokens;
        for (const NetStubRequest& r : m_stub.requests()) {
            if (r.path == QLatin1String("/oauth/access_token"))
                tokens << r;
        }
        // Exactly one token request: neither refused attempt may reach the server.
        QCOMPARE(tokens.size(), 1);
        // The body is form-encoded. FullyDecoded undoes the percent-encoding, so the apostrophes
        // compare as typed.
        const QUrlQuery form(QString::fromUtf8(tokens.first().body));
        QCOMPARE(form.queryItemValue("username", QUrl::FullyDecoded), QStringLiteral("ann'o"));
        QCOMPARE(form.queryItemValue("password", QUrl::FullyDecoded), QStringLiteral("pa'ss1"));

        // The user is linked: short row text, the card's record, one signal with the viewer's map.
        QCOMPARE(env.userItem("Ann")->text(), QStringLiteral("Ann (ID# %1)").arg(kId));
        QCOMPARE(c->staticInfo[0].rankingID, quint32(kId));
        QCOMPARE(env.viewer->rankingIDs()->value("Ann"), kId);
        QCOMPARE(changed.count(), 1);
        using IdMap = QHash<QString, ulong>;
        // The signal carries a pointer to the viewer's own map, not a copy, so the pointer values
        // must be equal.
        QCOMPARE(changed.first().first().value<IdMap*>(), env.viewer->rankingIDs());

        // After the link, the oldest-workout key exists under both the user name and the
        // identifier, and the two hold the same value.
        const QJsonObject ini = iniKeys();
        QVERIFY(ini.contains("OldestWorkoutForRankingIDAnn"));
        QCOMPARE(ini.value(QStringLiteral("OldestWorkoutForRankingID%1").arg(kId)),
                 ini.value("OldestWorkoutForRankingIDAnn"));
        QVERIFY(!ini.contains(QStringLiteral("LastOnlineLogCheckForRankingID%1").arg(kId)));
        // A missing key reads as an empty string here. So for device type 3, and for no monitor,
        // the serial key must be absent, and only the type 7 row expects the identifier.
        QCOMPARE(ini.value("RankingIDForSerialNumberS123").toString(),
                 serialKey ? QString::number(kId) : QString());
        // The password is kept nowhere.
        const QString withPassword = LogbookFixture::fileWithSecret(
            {qEnvironmentVariable("XDG_CONFIG_HOME"), qEnvironmentVariable("XDG_DATA_HOME")},
            {QStringLiteral("pa'ss1"), QStringLiteral("pa%27ss1")});
        QCOMPARE(withPassword, QString());
    }

    void focusFollowsTheRule()
    {
        // Return with a short password keeps the focus in the password field; with a short user
        // name it moves to the user name.
        ViewerEnv env;
        // A dialog built with null arguments and outside the prompt, so it stays visible after
        // Return and its focus can be read directly.
        ValidateIDDialog v(nullptr, nullptr);
        activate(&v);
        typeInto(v.userNameEdit, QStringLiteral("ab"));
        typeInto(v.passwordEdit, QStringLiteral("12345"));
        QTest::keyClick(v.passwordEdit, Qt::Key_Return);
        // Both fields are short here, yet the focus lands on the password field, so the password
        // rule is checked first.
        QCOMPARE(QApplication::focusWidget(), v.passwordEdit);
        typeInto(v.passwordEdit, QStringLiteral("123456"));
        QTest::keyClick(v.passwordEdit, Qt::Key_Return);
        // Once the password has 6 characters, the same Return moves the focus to the still-short
        // user name.
        QCOMPARE(QApplication::focusWidget(), v.userNameEdit);
        // A password that begins with "*" is not sent by Return; the button has no client to use.
        typeInto(v.userNameEdit, QStringLiteral("abc"));
        typeInto(v.passwordEdit, QStringLiteral("*23456"));
        const int before = int(env.prompt.messages.size());
        QTest::keyClick(v.passwordEdit, Qt::Key_Return);
        // An unchanged message count shows that Return did nothing at all, not even a length
        // warning.
        QCOMPARE(int(env.prompt.messages.size()), before);
        // The button does not skip such a password, but with no client it can only report that
        // there is no connection.
        QTest::mouseClick(v.validateButton, Qt::LeftButton);
        QCOMPARE(env.prompt.messages.last().text,
                 QStringLiteral("<html><body>No Connection to Online Server</body></html>"));
    }

    void duplicateIdentifierRefused()
    {
        routes(kId);
        ViewerEnv env;
        QSignalSpy changed(env.viewer.get(), &WorkoutViewer::onlineRankingIDChanged);
        Quillet* c = card(0, {splitsWorkout(at(0), 900, 2000)});
        c->staticInfo[0].name = QStringLiteral("Ann");
        // The second user slot is valid and already holds kId. Ann's sign-in also returns kId, so
        // linking Ann would duplicate an identifier held on the same card.
        c->userValid[1] = true;
        c->staticInfo[1].name = QStringLiteral("Cy");
        c->staticInfo[1].rankingID = quint32(kId);
        env.show(c);
        // Snapshot of the map taken before the login, so the refusal can be shown to leave it
        // identical.
        const QHash<QString, ulong> before = *env.viewer->rankingIDs();

        validateByButton(env, QStringLiteral("cy"), QStringLiteral("secret"));
        clickLogin(env, "Ann");

        // Exactly one message, the duplicate notice. The card, the map, the spy and the row must
        // all show that nothing was linked.
        QCOMPARE(env.prompt.messages.size(), 1);
        QCOMPARE(env.prompt.messages.first().title, QStringLiteral("Duplicate Ranking ID"));
        QCOMPARE(*env.viewer->rankingIDs(), before);
        QCOMPARE(c->staticInfo[0].rankingID, 0u);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(env.userItem("Ann")->text(), QStringLiteral("Ann -- Click to Log In"));
    }

    void closedWithoutIdentifierEmitsNothing()
    {
        ViewerEnv env;
        QSignalSpy changed(env.viewer.get(), &WorkoutViewer::onlineRankingIDChanged);
        Quillet* c = card(0, {splitsWorkout(at(0), 900, 2000)});
        c->staticInfo[0].name = QStringLiteral("Ann");
        env.show(c);
        // Rejected at once, without touching the dialog, so no request may reach m_stub.
        env.prompt.dialogs.enqueue([](QDialog*) { return int(QDialog::Rejected); });
        clickLogin(env, "Ann");
        QCOMPARE(env.viewer->calls, QStringList{"login:Ann:1"});
        QCOMPARE(changed.count(), 0);
        // The default of 99 tells an absent key from a stored zero. Ann must be in the map with 0,
        // not missing.
        QCOMPARE(env.viewer->rankingIDs()->value("Ann", 99), 0ul);
        QCOMPARE(env.userItem("Ann")->text(), QStringLiteral("Ann -- Click to Log In"));
        QVERIFY(m_stub.requests().isEmpty());
    }

    void removeWithEscapeMeansNo()
    {
        ViewerEnv env;
        QSignalSpy changed(env.viewer.get(), &WorkoutViewer::onlineRankingIDChanged);
        // Cy is the card's first user and starts linked to 4321, which the login dialog should
        // show before any removal.
        Quillet* c = card(quint32(4321), {splitsWorkout(at(0), 900, 2000)});
        c->staticInfo[0].name = QStringLiteral("Cy");
        env.show(c);

        MessageRequest asked;
        bool keptOnEscape = false;
        bool removedOnYes = false;
        int shownBefore = -1;
        env.prompt.dialogs.enqueue([&](QDialog* d) {
            auto* login = qobject_cast<LoginDialog*>(d);
            if (!login)
                return int(QDialog::Rejected);
            // Selecting Cy loads that user's identifier, which shownBefore then reads from the LCD
            // display.
            login->userSelection(QStringLiteral("Cy"));
            shownBefore = login->rankingIDLCDNumber->intValue();
            // The prompt's empty queue answers as Escape would.
            QTest::mouseClick(login->removeIDButton, Qt::LeftButton);
            asked = env.prompt.messages.last();
            // changed stays false and the map keeps 4321, so the unanswered question counted as
            // No.
            keptOnEscape = !login->changed && login->rankingIDs->value("Cy") == 4321;
            // The next message box gets Yes, so the second click on the remove button goes
            // through.
            env.prompt.answer(QMessageBox::Yes);
            QTest::mouseClick(login->removeIDButton, Qt::LeftButton);
            removedOnYes = login->changed && login->rankingIDs->value("Cy") == 0 &&
                           login->rankingIDLCDNumber->intValue() == 0;
            return int(QDialog::Accepted);
        });
        // The qualified call runs WorkoutViewer's own onLogin and skips any override in the viewer
        // type that ViewerEnv uses.
        env.viewer->WorkoutViewer::onLogin();

        QCOMPARE(shownBefore, 4321);
        QCOMPARE(asked.title, QStringLiteral("Remove Ranking ID"));
        QCOMPARE(asked.text, QStringLiteral("Are you sure you want to remove your Ranking ID?"));
        QCOMPARE(asked.defaultButton, QMessageBox::No);
        QCOMPARE(asked.escapeButton, QMessageBox::No);
        QVERIFY(keptOnEscape);
        QVERIFY(removedOnYes);
        // One signal, since the dialog was accepted with changed set by the removal.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(c->staticInfo[0].rankingID, 0u);
        QCOMPARE(env.userItem("Cy")->text(), QStringLiteral("Cy -- Click to Log In"));
    }
};

QTEST_MAIN(TestViewerLogin)
#include "tst_viewerlogin.moc"
