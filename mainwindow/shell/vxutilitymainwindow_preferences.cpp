// The settings page's preferences (the firmware language and the upload of diagnostic files), and
// the display language of the connected monitor.

#include "vxutilitymainwindow.h"

#include "QsLog.h"
#include "kelmdevice.h"
#include "vxutilitymainwindowform.h"

#include <QSettings>
#include <QSignalBlocker>

// Fills the language list and sets the check box from the stored fields; setChecked from code does
// not emit clicked(), so this does not save the preferences again.
void VxUtilityMainWindow::initPreferencesPage()
{
    updatePreferencesPage(0);
    ui->checkBoxUploadDiags->setChecked(uploadDiagnostics);
}

// The int argument is ignored. An empty firmwareLanguages keeps whatever items the list already
// has. findText returns -1 when firmwareLanguage is not an exact, case-sensitive match, and index
// -1 leaves the list with no selection.
void VxUtilityMainWindow::updatePreferencesPage(int)
{
    // Refilling the list must not count as the user choosing its first language.
    const QSignalBlocker blocker(ui->languageComboBox);
    if (!firmwareLanguages.isEmpty()) {
        ui->languageComboBox->clear();
        ui->languageComboBox->insertItems(0, firmwareLanguages);
    }
    ui->languageComboBox->setCurrentIndex(
        ui->languageComboBox->findText(firmwareLanguage, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Takes no argument, for signals that carry none, and refreshes the page the same way.
void VxUtilityMainWindow::updatePreferencesPage1()
{
    updatePreferencesPage(0);
}

// Both preferences are written together to the user-scope store, on every change, so neither waits
// for the window to close.
void VxUtilityMainWindow::savePreferences()
{
    QSettings store(QSettings::UserScope, organizationName, applicationName);
    store.setValue(defaultLanguageKey, firmwareLanguage);
    store.setValue(QStringLiteral("Upload diagnostic files"), uploadDiagnostics);
}

// clicked() comes only from the user, so the stored value follows each press at once.
void VxUtilityMainWindow::on_checkBoxUploadDiags_clicked(bool checked)
{
    uploadDiagnostics = checked;
    savePreferences();
}

// An empty name leaves the stored language as it is. The changed flag is set even when the name
// equals the current one.
void VxUtilityMainWindow::changeLanguage(QString language)
{
    if (language.isEmpty())
        return;
    firmwareLanguage = language;
    firmwareLanguageChanged = true;
    savePreferences();
}

// Saves first, then takes the same path as the Cancel button.
void VxUtilityMainWindow::savePreferencesPageOK()
{
    QLOG_DEBUG() << ",UI-MESSAGE,"
                 << "Save Preferences OK pressed";
    savePreferences();
    cancelPressed();
}

// Does nothing for a negative code, when no monitor is listed, or when there is no current device.
void VxUtilityMainWindow::setLanguageOnCurrentMonitor(int code)
{
    if (code < 0 || kelmGroup.monitors.isEmpty() || !currentDevice)
        return;
    // A refused code (above 19) or a failed command leaves the monitor's error code; nothing is shown.
    currentDevice->setLanguage(uchar(code));
}

// The index is used as the language code itself: index 0 is code 0, and a negative index does
// nothing.
void VxUtilityMainWindow::changeLanguageType(int index)
{
    setLanguageOnCurrentMonitor(index);
}

// languageSet0 to languageSet18 each send one fixed code, 0 to 18, through the same checks.
void VxUtilityMainWindow::languageSet0()
{
    setLanguageOnCurrentMonitor(0);
}
void VxUtilityMainWindow::languageSet1()
{
    setLanguageOnCurrentMonitor(1);
}
void VxUtilityMainWindow::languageSet2()
{
    setLanguageOnCurrentMonitor(2);
}
void VxUtilityMainWindow::languageSet3()
{
    setLanguageOnCurrentMonitor(3);
}
void VxUtilityMainWindow::languageSet4()
{
    setLanguageOnCurrentMonitor(4);
}
void VxUtilityMainWindow::languageSet5()
{
    setLanguageOnCurrentMonitor(5);
}
void VxUtilityMainWindow::languageSet6()
{
    setLanguageOnCurrentMonitor(6);
}
void VxUtilityMainWindow::languageSet7()
{
    setLanguageOnCurrentMonitor(7);
}
void VxUtilityMainWindow::languageSet8()
{
    setLanguageOnCurrentMonitor(8);
}
void VxUtilityMainWindow::languageSet9()
{
    setLanguageOnCurrentMonitor(9);
}
void VxUtilityMainWindow::languageSet10()
{
    setLanguageOnCurrentMonitor(10);
}
void VxUtilityMainWindow::languageSet11()
{
    setLanguageOnCurrentMonitor(11);
}
void VxUtilityMainWindow::languageSet12()
{
    setLanguageOnCurrentMonitor(12);
}
void VxUtilityMainWindow::languageSet13()
{
    setLanguageOnCurrentMonitor(13);
}
void VxUtilityMainWindow::languageSet14()
{
    setLanguageOnCurrentMonitor(14);
}
void VxUtilityMainWindow::languageSet15()
{
    setLanguageOnCurrentMonitor(15);
}
void VxUtilityMainWindow::languageSet16()
{
    setLanguageOnCurrentMonitor(16);
}
void VxUtilityMainWindow::languageSet17()
{
    setLanguageOnCurrentMonitor(17);
}
void VxUtilityMainWindow::languageSet18()
{
    setLanguageOnCurrentMonitor(18);
}
