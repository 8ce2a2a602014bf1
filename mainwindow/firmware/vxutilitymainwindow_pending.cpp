// Slots of the main window for the firmware pages: updates by cable, the web check, flash drives, conversion
// and maintenance, not built yet: each writes a debug line so that a press or a signal shows in the log. The
// window is wired to all of them.

#include "QsLog.h"
#include "vxutilitymainwindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>

void VxUtilityMainWindow::kelmUpdateFinished(bool)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "kelmUpdateFinished"
                 << "not available yet";
}

void VxUtilityMainWindow::checkForWebUpdate()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "checkForWebUpdate"
                 << "not available yet";
}

void VxUtilityMainWindow::archiveExtracted()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "archiveExtracted"
                 << "not available yet";
}

void VxUtilityMainWindow::versionCheckReadDone(bool)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "versionCheckReadDone"
                 << "not available yet";
}

void VxUtilityMainWindow::checkKelmFirmwareUpdateNow()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "checkKelmFirmwareUpdateNow"
                 << "not available yet";
}

void VxUtilityMainWindow::checkKelmFirmwareUpdateInBackground()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "checkKelmFirmwareUpdateInBackground"
                 << "not available yet";
}

bool VxUtilityMainWindow::deleteFile(QString)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "deleteFile"
                 << "not available yet";
    return false;
}

bool VxUtilityMainWindow::deleteFilesInDir(QString)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "deleteFilesInDir"
                 << "not available yet";
    return false;
}

bool VxUtilityMainWindow::deleteFilesOfType(QString, bool)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "deleteFilesOfType"
                 << "not available yet";
    return false;
}

void VxUtilityMainWindow::checkQXUUpdateNow()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "checkQXUUpdateNow"
                 << "not available yet";
}

void VxUtilityMainWindow::downloadSucceeded()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "downloadSucceeded"
                 << "not available yet";
}

void VxUtilityMainWindow::firmwareCheckDone()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "firmwareCheckDone"
                 << "not available yet";
}

void VxUtilityMainWindow::downloadFailed(QString)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "downloadFailed"
                 << "not available yet";
}

void VxUtilityMainWindow::displayModelTypeUpdateCompletePage()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "displayModelTypeUpdateCompletePage"
                 << "not available yet";
}

void VxUtilityMainWindow::setErgModelType(UINT8_T, bool)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "setErgModelType"
                 << "not available yet";
}

void VxUtilityMainWindow::firmwareTypesReceived(QNetworkReply*, bool, QString)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "firmwareTypesReceived"
                 << "not available yet";
}

void VxUtilityMainWindow::toggleUpdateMode()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "toggleUpdateMode"
                 << "not available yet";
}

void VxUtilityMainWindow::on_lineEditOptFirmwarePassword_editingFinished()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_lineEditOptFirmwarePassword_editingFinished"
                 << "not available yet";
}

void VxUtilityMainWindow::on_lineEditOptFirmwarePassword_returnPressed()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_lineEditOptFirmwarePassword_returnPressed"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonConvertMonitor_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonConvertMonitor_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonConvertMonitorPageBack_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonConvertMonitorPageBack_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonConvertMonitorPageOk_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonConvertMonitorPageOk_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonFactoryReset_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonFactoryReset_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonFirmwareAlreadyUpToDateOk_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonFirmwareAlreadyUpToDateOk_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonLoadOptFirmware_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonLoadOptFirmware_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonMaintainKelm3Kelm4PageBack_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonMaintainKelm3Kelm4PageBack_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonMaintainKelm5PageBack_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonMaintainKelm5PageBack_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonMaintainMonitorMenuPageBack_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonMaintainMonitorMenuPageBack_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonMaintainMonitorSelectKelm3_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonMaintainMonitorSelectKelm3_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonMaintainMonitorSelectKelm4_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonMaintainMonitorSelectKelm4_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonMaintainMonitorSelectKelm5_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonMaintainMonitorSelectKelm5_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonMaintainMonitorSelectPageBack_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonMaintainMonitorSelectPageBack_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonMonitorConversionCompleteOk_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonMonitorConversionCompleteOk_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonPerformMaintenance_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonPerformMaintenance_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonReloadFirmware_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonReloadFirmware_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUnableToConvertOk_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUnableToConvertOk_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdateBetaFirmware_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdateBetaFirmware_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdateCompleteOk_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdateCompleteOk_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdateCompleteOk_2_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdateCompleteOk_2_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdateFirmware_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdateFirmware_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdateFirmwareConnectKelm3Kelm4PageBack_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdateFirmwareConnectKelm3Kelm4PageBack_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdateFirmwareConnectKelm5orUSBDeviceBack_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdateFirmwareConnectKelm5orUSBDeviceBack_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdateFirmwareSelectTypeBack_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdateFirmwareSelectTypeBack_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdateFirmwareSelectTypeBack_2_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdateFirmwareSelectTypeBack_2_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdateFirmwareStatusBack_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdateFirmwareStatusBack_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdateKelm3_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdateKelm3_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdateKelm4_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdateKelm4_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdateKelm5_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdateKelm5_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdatePageBack_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdatePageBack_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdateReleaseFirmware_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdateReleaseFirmware_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdateReleaseFirmware_2_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdateReleaseFirmware_2_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdateUSBBetaFirmware_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdateUSBBetaFirmware_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdateUSBFirmwareSelectTypeBack_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdateUSBFirmwareSelectTypeBack_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdateUSBReleaseFirmware_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdateUSBReleaseFirmware_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    QMainWindow::dragEnterEvent(event);
}

void VxUtilityMainWindow::dropEvent(QDropEvent* event)
{
    QMainWindow::dropEvent(event);
}
