// Slots of the main window for the diagnostics pages: memory tools, diagnose problems, feedback and uploads,
// not built yet: each writes a debug line so that a press or a signal shows in the log. The window is wired
// to all of them.

#include "QsLog.h"
#include "vxutilitymainwindow.h"

void VxUtilityMainWindow::diagReadLogMemory()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "diagReadLogMemory"
                 << "not available yet";
}

void VxUtilityMainWindow::diagReadFlashMemory()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "diagReadFlashMemory"
                 << "not available yet";
}

void VxUtilityMainWindow::diagReadInternalMemory()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "diagReadInternalMemory"
                 << "not available yet";
}

void VxUtilityMainWindow::diagReadRegisters()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "diagReadRegisters"
                 << "not available yet";
}

void VxUtilityMainWindow::diagReadSPILogMemory()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "diagReadSPILogMemory"
                 << "not available yet";
}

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

void VxUtilityMainWindow::diagReadSPIBinaryAllMemory()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "diagReadSPIBinaryAllMemory"
                 << "not available yet";
}

void VxUtilityMainWindow::diagWriteSPILogAllMemory()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "diagWriteSPILogAllMemory"
                 << "not available yet";
}

void VxUtilityMainWindow::diagClearSPILogAllMemory()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "diagClearSPILogAllMemory"
                 << "not available yet";
}

void VxUtilityMainWindow::diagClearSPIProgramMemory()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "diagClearSPIProgramMemory"
                 << "not available yet";
}

void VxUtilityMainWindow::uploadFinished(bool, QString)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "uploadFinished"
                 << "not available yet";
}

void VxUtilityMainWindow::on_checkBoxUploadDiags_clicked(bool)
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_checkBoxUploadDiags_clicked"
                 << "not available yet";
}

void VxUtilityMainWindow::on_clearSPIProgramOnlyButton_clicked()
{
    QLOG_DEBUG() << ",UI-DEBUG,"
                 << "on_clearSPIProgramOnlyButton_clicked"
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

