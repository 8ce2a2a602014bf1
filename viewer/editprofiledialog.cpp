/*
 * Lets one linked user pick a default machine and weight class, loading the current choice from
 * the settings under the user's ranking identifier and writing each change back at once. The
 * constructor connects the radio slots before presetting the buttons, so presetting runs the same
 * slots a user's click does, which also sets the machine picture.
 */
#include "editprofiledialog.h"

#include <QPixmap>
#include <QSettings>

EditProfileDialog::EditProfileDialog(QWidget* parent, QHash<QString, ulong>* rankingIDs_, QString userName_,
                                     QSettings* settings_)
    : QDialog(parent), rankingIDs(rankingIDs_), settings(settings_), userName(std::move(userName_))
{
    setupUi(this);
    connect(slidesRadioButton, &QRadioButton::toggled, this, &EditProfileDialog::onSlidesRadio);
    connect(lightWeightRadioButton, &QRadioButton::toggled, this, &EditProfileDialog::onLightWeightRadio);
    connect(dynamicRadioButton, &QRadioButton::toggled, this, &EditProfileDialog::onDynamicRadio);
    connect(standardRowerRadioButton, &QRadioButton::toggled, this, &EditProfileDialog::onStandardRadio);

    const ulong id = userID();
    // Without settings the fields keep their defaults: standard rower and heavyweight.
    if (settings) {
        rowerType = settings->value(rowerTypeKey(id), 0u).toUInt();
        lightWeight = settings->value(lightweightKey(id), false).toBool();
    }
    // Any stored type other than 1 or 2 checks the standard rower button.
    if (rowerType == 1)
        slidesRadioButton->setChecked(true);
    else if (rowerType == 2)
        dynamicRadioButton->setChecked(true);
    else
        standardRowerRadioButton->setChecked(true);
    if (lightWeight)
        lightWeightRadioButton->setChecked(true);
    else
        heavyWeightRadioButton->setChecked(true);
}

QString EditProfileDialog::rowerTypeKey(ulong rankingID)
{
    return QStringLiteral("Default Indoor Rower Type for Ranking ID:") + QString::number(rankingID);
}

QString EditProfileDialog::lightweightKey(ulong rankingID)
{
    return QStringLiteral("Lightweight Class Default for Ranking ID:") + QString::number(rankingID);
}

void EditProfileDialog::showSlidesGroup(bool show)
{
    slidesDefaultGroup->setVisible(show);
}

ulong EditProfileDialog::userID() const
{
    // A name missing from the hash, or no hash at all, gives 0, which the slots read as no
    // identifier and so store nothing.
    return rankingIDs ? rankingIDs->value(userName, 0) : 0;
}

void EditProfileDialog::chooseMachine(QRadioButton* button, quint32 type, const char* picture)
{
    // toggled also fires for the button losing its check, so only the newly checked one sets the
    // type and picture.
    if (!button->isChecked())
        return;
    rowerType = type;
    rowerTypeImageLabel->setPixmap(QPixmap(QString::fromLatin1(picture)));
    const ulong id = userID();
    // With identifier 0 the choice still shows but is not saved.
    if (id != 0 && settings)
        settings->setValue(rowerTypeKey(id), int(rowerType));
}

void EditProfileDialog::onStandardRadio(bool)
{
    chooseMachine(standardRowerRadioButton, 0, ":/images/Resources/machinetype_4.png");
}

void EditProfileDialog::onSlidesRadio(bool)
{
    chooseMachine(slidesRadioButton, 1, ":/images/Resources/machinetype_slides.png");
}

void EditProfileDialog::onDynamicRadio(bool)
{
    chooseMachine(dynamicRadioButton, 2, ":/images/Resources/machinetype_dynamic.png");
}

void EditProfileDialog::onLightWeightRadio(bool)
{
    // The state is read from the button because the heavyweight button has no slot of its own, so
    // this slot running on uncheck is what records heavyweight.
    lightWeight = lightWeightRadioButton->isChecked();
    const ulong id = userID();
    if (id != 0 && settings)
        settings->setValue(lightweightKey(id), lightWeight);
}

void EditProfileDialog::on_pushButtonEditProfileOk_clicked()
{
    accept();
}
