// The result settings of a linked user: each choice of the dialog stored at once under the user's
// ranking identifier (read back by Python from the settings file), the picture that follows the
// machine, and what an accepted dialog does to the S, D and LWT boxes of the tree.

#include "editprofiledialog.h"
#include "testpaths.h"
#include "viewertestenv.h"

#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTest>

using namespace ViewerFixtures;

namespace {

// Prefixes of the settings keys; the ranking identifier is appended in decimal, so Ann's machine
// key is this text followed by 1234567.
const QString kRower = QStringLiteral("Default Indoor Rower Type for Ranking ID:");
const QString kLight = QStringLiteral("Lightweight Class Default for Ranking ID:");

// Reads the settings file back through an outside Python script instead of QSettings, so a choice
// counts only once it is in the file; output that is not JSON parses to an empty object and the
// comparisons then fail.
QJsonObject iniKeys()
{
    QSettings s;
    // Writes pending changes to the file before the Python process opens the path given by
    // fileName().
    s.sync();
    const QString out = runTool(QStringLiteral("/usr/bin/python3"),
                                {ZurevidTest::dataPath("/read_settings.py"), s.fileName()});
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

// The resource image is converted to the format of the label's image first, so that only the
// pixels decide the comparison.
bool showsPicture(EditProfileDialog& d, const char* resource)
{
    return d.rowerTypeImageLabel->pixmap().toImage() ==
           QImage(QString::fromLatin1(resource))
               .convertToFormat(d.rowerTypeImageLabel->pixmap().toImage().format());
}

// Check states of columns 2, 3 and 4 in that order (S, D, LWT); for example {false, true, true}
// means D and LWT are ticked and S is not.
QList<bool> boxes(ViewerEnv& env, QuilletWorkout* w)
{
    QList<bool> out;
    for (int column : {2, 3, 4})
        out << (env.cell(w, column)->checkState() == Qt::Checked);
    return out;
}

} // namespace

class TestViewerResultSettings : public QObject
{
    Q_OBJECT

private slots:
    // Every test starts from an empty store under its own application name, so choices stored by
    // one test or data row cannot reach the next.
    void init()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Velmarix"));
        QCoreApplication::setApplicationName(QStringLiteral("ZurevidSettingsTest"));
        QSettings().clear();
    }

    void choicesAreStoredAtOnce()
    {
        // Bo's identifier differs from Ann's only in the last digit, so a key made from the wrong
        // identifier would show up; Cy's 0 is the unlinked case.
        QHash<QString, ulong> ids{{"Ann", 1234567}, {"Bo", 1234568}, {"Cy", 0}};
        QSettings settings;
        EditProfileDialog d(nullptr, &ids, QStringLiteral("Ann"), &settings);
        // With nothing stored, the dialog opens on the standard rower, heavyweight, and the
        // machinetype_4 picture.
        QVERIFY(d.standardRowerRadioButton->isChecked());
        QVERIFY(d.heavyWeightRadioButton->isChecked());
        QVERIFY(showsPicture(d, ":/images/Resources/machinetype_4.png"));

        d.slidesRadioButton->click();
        // Each click is checked against the file while the dialog is still open, so the write must
        // happen on the click itself; the rower type reads back as 1 for slides and 2 for dynamic.
        QCOMPARE(iniKeys().value(kRower + "1234567").toString(), QStringLiteral("1"));
        QVERIFY(showsPicture(d, ":/images/Resources/machinetype_slides.png"));
        d.dynamicRadioButton->click();
        QCOMPARE(iniKeys().value(kRower + "1234567").toString(), QStringLiteral("2"));
        QVERIFY(showsPicture(d, ":/images/Resources/machinetype_dynamic.png"));
        d.lightWeightRadioButton->click();
        QCOMPARE(iniKeys().value(kLight + "1234567").toString(), QStringLiteral("true"));
        d.heavyWeightRadioButton->click();
        QCOMPARE(iniKeys().value(kLight + "1234567").toString(), QStringLiteral("false"));
        // Only Ann's identifier got keys; its neighbour in the last digit has none.
        QCOMPARE(iniKeys().keys(), (QStringList{kRower + "1234567", kLight + "1234567"}));

        // A user without an identifier can move the buttons, but nothing is stored.
        EditProfileDialog unlinked(nullptr, &ids, QStringLiteral("Cy"), &settings);
        // For Cy the clicks still change the picture, but the key list stays the same two keys as
        // before.
        unlinked.slidesRadioButton->click();
        unlinked.lightWeightRadioButton->click();
        QVERIFY(showsPicture(unlinked, ":/images/Resources/machinetype_slides.png"));
        QCOMPARE(iniKeys().keys(), (QStringList{kRower + "1234567", kLight + "1234567"}));
    }

    // Each row gives a stored rower value, the radio button that must be checked and the picture;
    // the unknown value 3 falls back to the standard rower.
    void dialogOpensOnStoredChoice_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("picture");
        QTest::newRow("slides") << 1 << "slidesRadioButton"
                                << ":/images/Resources/machinetype_slides.png";
        QTest::newRow("Rorudur") << 2 << "dynamicRadioButton"
                                 << ":/images/Resources/machinetype_dynamic.png";
        QTest::newRow("unknown 3 acts as the rower") << 3 << "standardRowerRadioButton"
                                                     << ":/images/Resources/machinetype_4.png";
    }

    void dialogOpensOnStoredChoice()
    {
        QFETCH(int, stored);
        QFETCH(QString, checked);
        QFETCH(QString, picture);
        QHash<QString, ulong> ids{{"Bo", 1234568}};
        QSettings settings;
        // Stored before the dialog is built, so the constructor reads it; the last check shows
        // that opening the dialog leaves even the unknown 3 as it was.
        settings.setValue(kRower + "1234568", stored);
        EditProfileDialog d(nullptr, &ids, QStringLiteral("Bo"), &settings);
        QVERIFY(d.findChild<QRadioButton*>(checked)->isChecked());
        QVERIFY(showsPicture(d, qPrintable(picture)));
        QCOMPARE(iniKeys().value(kRower + "1234568").toString(), QString::number(stored));
    }

    void acceptedDialogPresetsRowsNotOnline()
    {
        ViewerEnv env;
        // Ann is linked as 1234567 with three workouts; Bo, in slot 1, has no identifier. Manual
        // ticks go on the uploaded row, on Bo's row and on the LWT box of the machineType 0x80
        // row.
        QuilletWorkout* plain = splitsWorkout(at(0), 2000, 4800, 1);
        QuilletWorkout* nordane = splitsWorkout(at(10), 3000, 9000, 1);
        nordane->machineType = 0x80;
        QuilletWorkout* online = splitsWorkout(at(20), 1000, 2100, 1);
        online->uploaded = true;
        QuilletWorkout* other = splitsWorkout(at(30), 500, 1000, 1);
        Quillet* c = card(1234567, {plain, nordane, online});
        c->staticInfo[0].name = QStringLiteral("Ann");
        c->userValid[1] = true;
        c->staticInfo[1].name = QStringLiteral("Bo");
        c->userWorkouts[1].workouts = {other};
        env.show(c);
        env.cell(online, 2)->setCheckState(Qt::Checked);
        env.cell(other, 2)->setCheckState(Qt::Checked);
        env.cell(nordane, 4)->setCheckState(Qt::Checked);

        // Escape after a choice: stored, but the tree keeps its boxes.
        env.prompt.dialogs.enqueue([](QDialog* d) {
            // These two clicks store dynamic (2) and lightweight at once, and the dialog is then
            // rejected.
            qobject_cast<EditProfileDialog*>(d)->dynamicRadioButton->click();
            qobject_cast<EditProfileDialog*>(d)->lightWeightRadioButton->click();
            return int(QDialog::Rejected);
        });
        // The qualified call skips virtual dispatch, so WorkoutViewer's own handler runs even if
        // the env's viewer overrides it.
        env.viewer->WorkoutViewer::onEditProfile(QStringLiteral("Ann"));
        QCOMPARE(iniKeys().value(kRower + "1234567").toString(), QStringLiteral("2"));
        QCOMPARE(boxes(env, plain), (QList<bool>{false, false, false}));
        QCOMPARE(boxes(env, other), (QList<bool>{true, false, false}));

        // Ok: every row not yet online gets its user's defaults.
        env.prompt.dialogs.enqueue([](QDialog*) { return int(QDialog::Accepted); });
        env.viewer->WorkoutViewer::onEditProfile(QStringLiteral("Ann"));
        // From the stored dynamic and lightweight choices, the plain row gets D and LWT and loses
        // nothing else.
        QCOMPARE(boxes(env, plain), (QList<bool>{false, true, true}));
        // The machineType 0x80 row ends with all three boxes cleared and disabled, its earlier LWT
        // tick dropped.
        QCOMPARE(boxes(env, nordane), (QList<bool>{false, false, false}));
        for (int column : {2, 3, 4})
            QVERIFY(!env.cell(nordane, column)->isEnabled());
        // The uploaded row keeps its manual S tick, since only rows not yet online are preset.
        QCOMPARE(boxes(env, online), (QList<bool>{true, false, false}));
        // Bo has no identifier, so no defaults: his manual tick goes.
        QCOMPARE(boxes(env, other), (QList<bool>{false, false, false}));
    }

    void skiCardHasNoMachineChoice()
    {
        ViewerEnv env;
        QuilletWorkout* w = splitsWorkout(at(0), 2000, 4800, 1);
        Quillet* c = card(1234567, {w});
        c->staticInfo[0].name = QStringLiteral("Ann");
        // With revisionMajor 0x0A the dialog hides the slidesDefaultGroup, and with only
        // lightweight stored, Ok ticks just LWT.
        c->cardInfo.revisionMajor = 0x0A;
        env.show(c);
        // Stored after show and before the dialog, so only the accepted dialog can bring it to the
        // tree.
        QSettings().setValue(kLight + "1234567", true);
        bool machineHidden = false;
        env.prompt.dialogs.enqueue([&](QDialog* d) {
            machineHidden = d->findChild<QGroupBox*>(QStringLiteral("slidesDefaultGroup"))->isHidden();
            return int(QDialog::Accepted);
        });
        env.viewer->WorkoutViewer::onEditProfile(QStringLiteral("Ann"));
        QVERIFY(machineHidden);
        QCOMPARE(boxes(env, w), (QList<bool>{false, false, true}));
    }
};

QTEST_MAIN(TestViewerResultSettings)
#include "tst_viewerresultsettings.moc"
