// Slots of the main window for the firmware pages: updates by cable, the web check, flash drives, conversion
// and maintenance, not built yet: each writes a debug line so that a press or a signal shows in the log. The
// window is wired to all of them.

#include "QsLog.h"
#include "vxutilitymainwindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>

void VxUtilityMainWindow::checkForWebUpdate()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "checkForWebUpdate"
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

void VxUtilityMainWindow::firmwareTypesReceived(QNetworkReply*, bool, QString)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "firmwareTypesReceived"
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

void VxUtilityMainWindow::on_pushButtonLoadOptFirmware_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonLoadOptFirmware_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonMaintenance_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonMaintenance_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonMaintenancePageBack_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonMaintenancePageBack_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonUpdateUSBBetaFirmware_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonUpdateUSBBetaFirmware_clicked"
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
