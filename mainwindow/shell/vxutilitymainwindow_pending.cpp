// Slots of the main window for monitors, cards, readers, tiles, the header, the settings page and
// screenshots, not built yet: each writes a debug line so that a press or a signal shows in the log. The
// window is wired to all of them.

#include "QsLog.h"
#include "vxutilitymainwindow.h"

#include <QEvent>

void VxUtilityMainWindow::kelmDiscoverStatusUpdate(UINT16_T, KelmDevice*)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "kelmDiscoverStatusUpdate"
                 << "not available yet";
}

void VxUtilityMainWindow::kelmCardStatusUpdate(UINT16_T, bool, UINT8_T)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "kelmCardStatusUpdate"
                 << "not available yet";
}

void VxUtilityMainWindow::kelmDeviceStatusUpdate(UINT16_T, bool, UINT16_T)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "kelmDeviceStatusUpdate"
                 << "not available yet";
}

QString VxUtilityMainWindow::getUniqueFileName(QString&)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "getUniqueFileName"
                 << "not available yet";
    return {};
}

void VxUtilityMainWindow::scardDiscoverStatusUpdate(UINT16_T)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "scardDiscoverStatusUpdate"
                 << "not available yet";
}

void VxUtilityMainWindow::scardCardStatusUpdate(UINT16_T, bool, UINT8_T)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "scardCardStatusUpdate"
                 << "not available yet";
}

void VxUtilityMainWindow::scardDeviceStatusUpdate(UINT16_T, bool, UINT16_T)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "scardDeviceStatusUpdate"
                 << "not available yet";
}

void VxUtilityMainWindow::getUserStatusMessage(QuilletBinary&, QString&)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "getUserStatusMessage"
                 << "not available yet";
}

void VxUtilityMainWindow::updateDeviceTypeSettings(UINT8_T)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "updateDeviceTypeSettings"
                 << "not available yet";
}

void VxUtilityMainWindow::updatePreferencesPage(int)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "updatePreferencesPage"
                 << "not available yet";
}

void VxUtilityMainWindow::updatePreferencesPage1()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "updatePreferencesPage1"
                 << "not available yet";
}

void VxUtilityMainWindow::savePreferencesPageOK()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "savePreferencesPageOK"
                 << "not available yet";
}

void VxUtilityMainWindow::screenShot()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "screenShot"
                 << "not available yet";
}

void VxUtilityMainWindow::screenShotWithPrompt()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "screenShotWithPrompt"
                 << "not available yet";
}

void VxUtilityMainWindow::changeLanguageType(int)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "changeLanguageType"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet0()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet0"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet1()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet1"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet2()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet2"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet3()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet3"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet4()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet4"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet5()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet5"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet6()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet6"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet7()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet7"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet8()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet8"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet9()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet9"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet10()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet10"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet11()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet11"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet12()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet12"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet13()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet13"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet14()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet14"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet15()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet15"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet16()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet16"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet17()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet17"
                 << "not available yet";
}

void VxUtilityMainWindow::languageSet18()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "languageSet18"
                 << "not available yet";
}

void VxUtilityMainWindow::changeLanguage(QString)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "changeLanguage"
                 << "not available yet";
}

void VxUtilityMainWindow::hideCallout()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "hideCallout"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonInformation_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonInformation_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonSettings_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonSettings_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonSettingsOk_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonSettingsOk_clicked"
                 << "not available yet";
}

bool VxUtilityMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    return QMainWindow::eventFilter(watched, event);
}

void VxUtilityMainWindow::initPreferencesPage()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "initPreferencesPage"
                 << "not available yet";
}
