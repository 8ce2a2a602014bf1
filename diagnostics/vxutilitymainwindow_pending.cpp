// Slots of the main window for the diagnostics pages: memory tools, diagnose problems, feedback and uploads,
// not built yet: each writes a debug line so that a press or a signal shows in the log. The window is wired
// to all of them.

#include "QsLog.h"
#include "vxutilitymainwindow.h"

void VxUtilityMainWindow::diagReadSPILogAllMemory()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "diagReadSPILogAllMemory"
                 << "not available yet";
}

void VxUtilityMainWindow::diagReadSPILogDiagMemory()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "diagReadSPILogDiagMemory"
                 << "not available yet";
}

void VxUtilityMainWindow::uploadFinished(bool, QString)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "uploadFinished"
                 << "not available yet";
}

void VxUtilityMainWindow::restoreSPILogFromBackup()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "restoreSPILogFromBackup"
                 << "not available yet";
}

void VxUtilityMainWindow::restoreSPILogSuccessDialog()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "restoreSPILogSuccessDialog"
                 << "not available yet";
}

void VxUtilityMainWindow::restoreSPILogFailDialog()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "restoreSPILogFailDialog"
                 << "not available yet";
}

void VxUtilityMainWindow::on_checkBoxUploadDiags_clicked(bool)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_checkBoxUploadDiags_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_diagnoseProblemsEmailLineEdit_textChanged()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_diagnoseProblemsEmailLineEdit_textChanged"
                 << "not available yet";
}

void VxUtilityMainWindow::on_feedbackEmailLineEdit_textChanged()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_feedbackEmailLineEdit_textChanged"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonAdvancedDiags_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonAdvancedDiags_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonAdvancedDiagsOk_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonAdvancedDiagsOk_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonDiagnoseProblems_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonDiagnoseProblems_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonDiagnoseProblemsBack_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonDiagnoseProblemsBack_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonDiagnoseProblemsSend_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonDiagnoseProblemsSend_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonFeedback_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonFeedback_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonFeedbackBack_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonFeedbackBack_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonFeedbackSend_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonFeedbackSend_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_pushButtonRepairData_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_pushButtonRepairData_clicked"
                 << "not available yet";
}
