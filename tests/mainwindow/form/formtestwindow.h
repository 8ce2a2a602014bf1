/*
 * Gives callers a real QMainWindow built from the generated form, with none of the program's own
 * handling behind it. The constructor names the window and passes ui and this to
 * MainWindowForm::setup, after which ui holds the widget pointers that callers drive directly.
 * Each slot is named in the on_objectName_signal pattern and does nothing but pass its own name to
 * record, which appends it to calls. After a click, a caller reads calls to see which handlers ran
 * and in what order. slotNames() returns the same names as plain strings, so the entries can be
 * checked against it.
 */
#pragma once

#include <QMainWindow>
#include <QStringList>

#include "vxutilitymainwindowform.h"

// A main window with every slot that the form connects by name, each recording that it ran. It
// stands in for the real window so that the form's wiring can be checked on its own.
class FormTestWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The default empty name leaves the window unnamed. The name is set before setup runs, so the
    // window already carries it while the form is built on it.
    explicit FormTestWindow(const QString& objectName = QString())
    {
        setObjectName(objectName);
        MainWindowForm::setup(ui, this);
    }

    // Public so callers reach the widgets directly. The screenshot tool switches ui.stackedWidget
    // pages through it and rewrites the header labels through it, then puts the header back. Its
    // pointers are only filled in by the setup call in the constructor, so reading them on a
    // window whose constructor has not finished gives nothing usable.
    Ui::VxUtilityMainWindow ui;
    // Holds one entry per slot call, in the order the slots ran, and keeps duplicates: two clicks
    // on the same button give two equal entries. Nothing in this class clears it, so a caller that
    // checks several actions on one window must clear it first or compare only the newest entries.
    QStringList calls;

    // Static, and builds a fresh list on each call, so it needs no window. The strings are spelled
    // exactly like the ones the slots pass to record, so any entry in calls can be looked up here.
    // The one exception is on_checkBoxUploadDiags_clicked, whose entries also carry a :checked or
    // :unchecked suffix.
    static QStringList slotNames()
    {
        // Kept in the same order as the slot declarations below, which is plain byte order.
        // Capitals sort before the underscore, so on_autoOpenCheckBoxUSB_clicked comes before
        // on_autoOpenCheckBox_2_clicked, and on_pushButtonFeedbackBack_clicked comes before
        // on_pushButtonFeedback_clicked. A new slot needs its name added here too, or the list and
        // the class no longer match.
        return {
            QStringLiteral("on_autoOpenCheckBoxUSB_clicked"),
            QStringLiteral("on_autoOpenCheckBox_2_clicked"),
            QStringLiteral("on_autoOpenCheckBox_clicked"),
            QStringLiteral("on_checkBoxUploadDiags_clicked"),
            QStringLiteral("on_clearSPIProgramOnlyButton_clicked"),
            QStringLiteral("on_deleteAllWorkoutsBeforeDateRadioButton_clicked"),
            QStringLiteral("on_deleteAllWorkoutsRadioButton_clicked"),
            QStringLiteral("on_diagnoseProblemsEmailLineEdit_textChanged"),
            QStringLiteral("on_feedbackEmailLineEdit_textChanged"),
            QStringLiteral("on_lineEditOptFirmwarePassword_editingFinished"),
            QStringLiteral("on_lineEditOptFirmwarePassword_returnPressed"),
            QStringLiteral("on_pushButtonAdvancedDiagsOk_clicked"),
            QStringLiteral("on_pushButtonAdvancedDiags_clicked"),
            QStringLiteral("on_pushButtonConvertMonitorPageBack_clicked"),
            QStringLiteral("on_pushButtonConvertMonitorPageOk_clicked"),
            QStringLiteral("on_pushButtonConvertMonitor_clicked"),
            QStringLiteral("on_pushButtonDataViewUploadResults_clicked"),
            QStringLiteral("on_pushButtonDataViewerClose_clicked"),
            QStringLiteral("on_pushButtonDataViewerPrint_clicked"),
            QStringLiteral("on_pushButtonDeleteResults_clicked"),
            QStringLiteral("on_pushButtonDeleteWorkoutsBack_clicked"),
            QStringLiteral("on_pushButtonDeleteWorkoutsOk_clicked"),
            QStringLiteral("on_pushButtonDiagnoseProblemsBack_clicked"),
            QStringLiteral("on_pushButtonDiagnoseProblemsSend_clicked"),
            QStringLiteral("on_pushButtonDiagnoseProblems_clicked"),
            QStringLiteral("on_pushButtonEnterUSBUserNameBack_clicked"),
            QStringLiteral("on_pushButtonEnterUSBUserNameOk_clicked"),
            QStringLiteral("on_pushButtonFactoryReset_clicked"),
            QStringLiteral("on_pushButtonFeedbackBack_clicked"),
            QStringLiteral("on_pushButtonFeedbackSend_clicked"),
            QStringLiteral("on_pushButtonFeedback_clicked"),
            QStringLiteral("on_pushButtonFirmwareAlreadyUpToDateOk_clicked"),
            QStringLiteral("on_pushButtonInformation_clicked"),
            QStringLiteral("on_pushButtonLoadOptFirmware_clicked"),
            QStringLiteral("on_pushButtonMaintainKelm3Kelm4PageBack_clicked"),
            QStringLiteral("on_pushButtonMaintainKelm5PageBack_clicked"),
            QStringLiteral("on_pushButtonMaintainMonitorMenuPageBack_clicked"),
            QStringLiteral("on_pushButtonMaintainMonitorSelectKelm3_clicked"),
            QStringLiteral("on_pushButtonMaintainMonitorSelectKelm4_clicked"),
            QStringLiteral("on_pushButtonMaintainMonitorSelectKelm5_clicked"),
            QStringLiteral("on_pushButtonMaintainMonitorSelectPageBack_clicked"),
            QStringLiteral("on_pushButtonMaintenancePageBack_clicked"),
            QStringLiteral("on_pushButtonMaintenance_clicked"),
            QStringLiteral("on_pushButtonMakeBackupSelectFileBack_clicked"),
            QStringLiteral("on_pushButtonMakeBackupSelectFileBrowse_clicked"),
            QStringLiteral("on_pushButtonMakeBackupSelectFileOk_clicked"),
            QStringLiteral("on_pushButtonMakeBackup_clicked"),
            QStringLiteral("on_pushButtonManageResultsMenuPageBack_clicked"),
            QStringLiteral("on_pushButtonManageResults_clicked"),
            QStringLiteral("on_pushButtonMonitorConversionCompleteOk_clicked"),
            QStringLiteral("on_pushButtonOnlineLog_clicked"),
            QStringLiteral("on_pushButtonPerformMaintenance_clicked"),
            QStringLiteral("on_pushButtonReloadFirmware_clicked"),
            QStringLiteral("on_pushButtonRepairData_clicked"),
            QStringLiteral("on_pushButtonRestoreData_clicked"),
            QStringLiteral("on_pushButtonRestoreFromBackupSelectFileBack_clicked"),
            QStringLiteral("on_pushButtonRestoreFromBackupSelectFileBrowse_clicked"),
            QStringLiteral("on_pushButtonRestoreFromBackupSelectFileOk_clicked"),
            QStringLiteral("on_pushButtonSelectUploadOrTransferBack_clicked"),
            QStringLiteral("on_pushButtonSelectUploadOrTransferFromKelm5Back_clicked"),
            QStringLiteral("on_pushButtonSelectUploadOrTransferFromKelm5SelectFileBack_clicked"),
            QStringLiteral("on_pushButtonSelectUploadOrTransferFromKelm5SelectFileBrowse_clicked"),
            QStringLiteral("on_pushButtonSelectUploadOrTransferFromKelm5SelectFileOk_clicked"),
            QStringLiteral("on_pushButtonSelectUploadOrTransferFromQuilletSelectFileBack_clicked"),
            QStringLiteral("on_pushButtonSelectUploadOrTransferFromQuilletSelectFileBrowse_clicked"),
            QStringLiteral("on_pushButtonSelectUploadOrTransferFromQuilletSelectFileOk_clicked"),
            QStringLiteral("on_pushButtonSelectUploadOrTransferFromUSBBack_clicked"),
            QStringLiteral("on_pushButtonSelectUploadOrTransferFromUSBSelectFileBack_clicked"),
            QStringLiteral("on_pushButtonSelectUploadOrTransferFromUSBSelectFileBrowse_clicked"),
            QStringLiteral("on_pushButtonSelectUploadOrTransferFromUSBSelectFileOk_clicked"),
            QStringLiteral("on_pushButtonSettingsOk_clicked"),
            QStringLiteral("on_pushButtonSettings_clicked"),
            QStringLiteral("on_pushButtonTransferFromKelm5PageBack_clicked"),
            QStringLiteral("on_pushButtonTransferFromQuilletPageBack_clicked"),
            QStringLiteral("on_pushButtonTransferFromUSBPageBack_clicked"),
            QStringLiteral("on_pushButtonTransferToSpreadsheetFromKelm5_clicked"),
            QStringLiteral("on_pushButtonTransferToSpreadsheetFromQuillet_clicked"),
            QStringLiteral("on_pushButtonTransferToSpreadsheetFromUSB_clicked"),
            QStringLiteral("on_pushButtonUnableToConvertOk_clicked"),
            QStringLiteral("on_pushButtonUpdateBetaFirmware_clicked"),
            QStringLiteral("on_pushButtonUpdateCompleteOk_2_clicked"),
            QStringLiteral("on_pushButtonUpdateCompleteOk_clicked"),
            QStringLiteral("on_pushButtonUpdateFirmwareConnectKelm3Kelm4PageBack_clicked"),
            QStringLiteral("on_pushButtonUpdateFirmwareConnectKelm5orUSBDeviceBack_clicked"),
            QStringLiteral("on_pushButtonUpdateFirmwareSelectTypeBack_2_clicked"),
            QStringLiteral("on_pushButtonUpdateFirmwareSelectTypeBack_clicked"),
            QStringLiteral("on_pushButtonUpdateFirmwareStatusBack_clicked"),
            QStringLiteral("on_pushButtonUpdateFirmware_clicked"),
            QStringLiteral("on_pushButtonUpdateKelm3_clicked"),
            QStringLiteral("on_pushButtonUpdateKelm4_clicked"),
            QStringLiteral("on_pushButtonUpdateKelm5_clicked"),
            QStringLiteral("on_pushButtonUpdatePageBack_clicked"),
            QStringLiteral("on_pushButtonUpdateReleaseFirmware_2_clicked"),
            QStringLiteral("on_pushButtonUpdateReleaseFirmware_clicked"),
            QStringLiteral("on_pushButtonUpdateUSBBetaFirmware_clicked"),
            QStringLiteral("on_pushButtonUpdateUSBFirmwareSelectTypeBack_clicked"),
            QStringLiteral("on_pushButtonUpdateUSBReleaseFirmware_clicked"),
            QStringLiteral("on_pushButtonUploadKelm5Memory_clicked"),
            QStringLiteral("on_pushButtonUploadQuilletToLogbookFromKelm5_clicked"),
            QStringLiteral("on_pushButtonUploadQuilletToLogbookFromQuillet_clicked"),
            QStringLiteral("on_pushButtonUploadQuilletToLogbookFromUSB_clicked"),
            QStringLiteral("on_pushButtonUploadQuillet_clicked"),
            QStringLiteral("on_pushButtonUploadResults_clicked"),
            QStringLiteral("on_pushButtonUploadTransferFromCardReaderNoCardBack_clicked"),
            QStringLiteral("on_pushButtonUploadTransferFromKelmNoCardBack_clicked"),
            QStringLiteral("on_pushButtonUploadTransferPageBack_clicked"),
            QStringLiteral("on_pushButtonUploadUSB_clicked"),
            QStringLiteral("on_pushButtonVxLogoHeader_clicked"),
            QStringLiteral("on_readSPIDataLog_clicked"),
        };
    }

public slots:
    // The three autoOpen slots differ only by suffix, so the recorded name alone tells a test
    // which of them ran. Unlike on_checkBoxUploadDiags_clicked, they take no argument, so their
    // entries carry no checked state.
    void on_autoOpenCheckBoxUSB_clicked() { record(QStringLiteral("on_autoOpenCheckBoxUSB_clicked")); }
    void on_autoOpenCheckBox_2_clicked() { record(QStringLiteral("on_autoOpenCheckBox_2_clicked")); }
    void on_autoOpenCheckBox_clicked() { record(QStringLiteral("on_autoOpenCheckBox_clicked")); }
    // The only slot here that takes the clicked signal's bool, and the only one that uses the
    // two-argument record. For a checkable button that bool is the state after the click: clicking
    // an unchecked box records on_checkBoxUploadDiags_clicked:checked, and a second click adds
    // on_checkBoxUploadDiags_clicked:unchecked.
    void on_checkBoxUploadDiags_clicked(bool checked)
    {
        record(QStringLiteral("on_checkBoxUploadDiags_clicked"), checked);
    }
    // The string passed to record must match the function name letter for letter. If the two drift
    // apart, the call is logged under a name that slotNames() does not contain, and a lookup of
    // that entry fails.
    void on_clearSPIProgramOnlyButton_clicked()
    {
        record(QStringLiteral("on_clearSPIProgramOnlyButton_clicked"));
    }
    // Each of the two delete radio buttons has its own slot, so a test can check that picking one
    // option records only that option's name.
    void on_deleteAllWorkoutsBeforeDateRadioButton_clicked()
    {
        record(QStringLiteral("on_deleteAllWorkoutsBeforeDateRadioButton_clicked"));
    }
    void on_deleteAllWorkoutsRadioButton_clicked()
    {
        record(QStringLiteral("on_deleteAllWorkoutsRadioButton_clicked"));
    }
    // The two email fields' textChanged slots take no argument, so the edited text is not kept; a
    // caller that needs it reads the line edit through ui. Typing several characters adds one
    // entry per change, not one per edit session.
    void on_diagnoseProblemsEmailLineEdit_textChanged()
    {
        record(QStringLiteral("on_diagnoseProblemsEmailLineEdit_textChanged"));
    }
    void on_feedbackEmailLineEdit_textChanged()
    {
        record(QStringLiteral("on_feedbackEmailLineEdit_textChanged"));
    }
    // The password field has two slots. Pressing Return in a QLineEdit can emit both returnPressed
    // and editingFinished, so one key press may add both entries to calls, while losing focus
    // emits only editingFinished.
    void on_lineEditOptFirmwarePassword_editingFinished()
    {
        record(QStringLiteral("on_lineEditOptFirmwarePassword_editingFinished"));
    }
    void on_lineEditOptFirmwarePassword_returnPressed()
    {
        record(QStringLiteral("on_lineEditOptFirmwarePassword_returnPressed"));
    }
    // Names that share a prefix, such as AdvancedDiags and AdvancedDiagsOk, are separate slots.
    // calls keeps them apart because each entry holds the whole name, not a prefix.
    void on_pushButtonAdvancedDiagsOk_clicked()
    {
        record(QStringLiteral("on_pushButtonAdvancedDiagsOk_clicked"));
    }
    void on_pushButtonAdvancedDiags_clicked()
    {
        record(QStringLiteral("on_pushButtonAdvancedDiags_clicked"));
    }
    // The PageBack and PageOk slots come before on_pushButtonConvertMonitor_clicked because P
    // sorts before the underscore. The declarations follow the same byte order as slotNames().
    void on_pushButtonConvertMonitorPageBack_clicked()
    {
        record(QStringLiteral("on_pushButtonConvertMonitorPageBack_clicked"));
    }
    void on_pushButtonConvertMonitorPageOk_clicked()
    {
        record(QStringLiteral("on_pushButtonConvertMonitorPageOk_clicked"));
    }
    void on_pushButtonConvertMonitor_clicked()
    {
        record(QStringLiteral("on_pushButtonConvertMonitor_clicked"));
    }
    // on_pushButtonDataViewUploadResults_clicked and on_pushButtonUploadResults_clicked record
    // different names, so calls shows which of the two buttons was pressed even though both names
    // mention uploading results.
    void on_pushButtonDataViewUploadResults_clicked()
    {
        record(QStringLiteral("on_pushButtonDataViewUploadResults_clicked"));
    }
    void on_pushButtonDataViewerClose_clicked()
    {
        record(QStringLiteral("on_pushButtonDataViewerClose_clicked"));
    }
    void on_pushButtonDataViewerPrint_clicked()
    {
        record(QStringLiteral("on_pushButtonDataViewerPrint_clicked"));
    }
    void on_pushButtonDeleteResults_clicked()
    {
        record(QStringLiteral("on_pushButtonDeleteResults_clicked"));
    }
    void on_pushButtonDeleteWorkoutsBack_clicked()
    {
        record(QStringLiteral("on_pushButtonDeleteWorkoutsBack_clicked"));
    }
    void on_pushButtonDeleteWorkoutsOk_clicked()
    {
        record(QStringLiteral("on_pushButtonDeleteWorkoutsOk_clicked"));
    }
    // The Back, Send and plain DiagnoseProblems slots each record on their own. A test of the send
    // button can therefore count the on_pushButtonDiagnoseProblemsSend_clicked entries in calls
    // without the other two getting in the way.
    void on_pushButtonDiagnoseProblemsBack_clicked()
    {
        record(QStringLiteral("on_pushButtonDiagnoseProblemsBack_clicked"));
    }
    void on_pushButtonDiagnoseProblemsSend_clicked()
    {
        record(QStringLiteral("on_pushButtonDiagnoseProblemsSend_clicked"));
    }
    void on_pushButtonDiagnoseProblems_clicked()
    {
        record(QStringLiteral("on_pushButtonDiagnoseProblems_clicked"));
    }
    void on_pushButtonEnterUSBUserNameBack_clicked()
    {
        record(QStringLiteral("on_pushButtonEnterUSBUserNameBack_clicked"));
    }
    void on_pushButtonEnterUSBUserNameOk_clicked()
    {
        record(QStringLiteral("on_pushButtonEnterUSBUserNameOk_clicked"));
    }
    // These one-line bodies behave exactly like the braced ones above; the layout changes only
    // with the length of the name.
    void on_pushButtonFactoryReset_clicked() { record(QStringLiteral("on_pushButtonFactoryReset_clicked")); }
    void on_pushButtonFeedbackBack_clicked() { record(QStringLiteral("on_pushButtonFeedbackBack_clicked")); }
    void on_pushButtonFeedbackSend_clicked() { record(QStringLiteral("on_pushButtonFeedbackSend_clicked")); }
    void on_pushButtonFeedback_clicked() { record(QStringLiteral("on_pushButtonFeedback_clicked")); }
    void on_pushButtonFirmwareAlreadyUpToDateOk_clicked()
    {
        record(QStringLiteral("on_pushButtonFirmwareAlreadyUpToDateOk_clicked"));
    }
    void on_pushButtonInformation_clicked() { record(QStringLiteral("on_pushButtonInformation_clicked")); }
    void on_pushButtonLoadOptFirmware_clicked()
    {
        record(QStringLiteral("on_pushButtonLoadOptFirmware_clicked"));
    }
    // The Kelm3, Kelm4 and Kelm5 slots are separate functions with no argument, so the choice made
    // is known only from the recorded name.
    void on_pushButtonMaintainKelm3Kelm4PageBack_clicked()
    {
        record(QStringLiteral("on_pushButtonMaintainKelm3Kelm4PageBack_clicked"));
    }
    void on_pushButtonMaintainKelm5PageBack_clicked()
    {
        record(QStringLiteral("on_pushButtonMaintainKelm5PageBack_clicked"));
    }
    void on_pushButtonMaintainMonitorMenuPageBack_clicked()
    {
        record(QStringLiteral("on_pushButtonMaintainMonitorMenuPageBack_clicked"));
    }
    void on_pushButtonMaintainMonitorSelectKelm3_clicked()
    {
        record(QStringLiteral("on_pushButtonMaintainMonitorSelectKelm3_clicked"));
    }
    void on_pushButtonMaintainMonitorSelectKelm4_clicked()
    {
        record(QStringLiteral("on_pushButtonMaintainMonitorSelectKelm4_clicked"));
    }
    void on_pushButtonMaintainMonitorSelectKelm5_clicked()
    {
        record(QStringLiteral("on_pushButtonMaintainMonitorSelectKelm5_clicked"));
    }
    void on_pushButtonMaintainMonitorSelectPageBack_clicked()
    {
        record(QStringLiteral("on_pushButtonMaintainMonitorSelectPageBack_clicked"));
    }
    void on_pushButtonMaintenancePageBack_clicked()
    {
        record(QStringLiteral("on_pushButtonMaintenancePageBack_clicked"));
    }
    void on_pushButtonMaintenance_clicked() { record(QStringLiteral("on_pushButtonMaintenance_clicked")); }
    // The Back, Browse and Ok slots of each select-file group only record. No dialog is opened
    // from this slot, so a test can click Browse without waiting on user input.
    void on_pushButtonMakeBackupSelectFileBack_clicked()
    {
        record(QStringLiteral("on_pushButtonMakeBackupSelectFileBack_clicked"));
    }
    void on_pushButtonMakeBackupSelectFileBrowse_clicked()
    {
        record(QStringLiteral("on_pushButtonMakeBackupSelectFileBrowse_clicked"));
    }
    void on_pushButtonMakeBackupSelectFileOk_clicked()
    {
        record(QStringLiteral("on_pushButtonMakeBackupSelectFileOk_clicked"));
    }
    void on_pushButtonMakeBackup_clicked() { record(QStringLiteral("on_pushButtonMakeBackup_clicked")); }
    void on_pushButtonManageResultsMenuPageBack_clicked()
    {
        record(QStringLiteral("on_pushButtonManageResultsMenuPageBack_clicked"));
    }
    void on_pushButtonManageResults_clicked()
    {
        record(QStringLiteral("on_pushButtonManageResults_clicked"));
    }
    void on_pushButtonMonitorConversionCompleteOk_clicked()
    {
        record(QStringLiteral("on_pushButtonMonitorConversionCompleteOk_clicked"));
    }
    void on_pushButtonOnlineLog_clicked() { record(QStringLiteral("on_pushButtonOnlineLog_clicked")); }
    void on_pushButtonPerformMaintenance_clicked()
    {
        record(QStringLiteral("on_pushButtonPerformMaintenance_clicked"));
    }
    void on_pushButtonReloadFirmware_clicked()
    {
        record(QStringLiteral("on_pushButtonReloadFirmware_clicked"));
    }
    void on_pushButtonRepairData_clicked() { record(QStringLiteral("on_pushButtonRepairData_clicked")); }
    void on_pushButtonRestoreData_clicked() { record(QStringLiteral("on_pushButtonRestoreData_clicked")); }
    void on_pushButtonRestoreFromBackupSelectFileBack_clicked()
    {
        record(QStringLiteral("on_pushButtonRestoreFromBackupSelectFileBack_clicked"));
    }
    void on_pushButtonRestoreFromBackupSelectFileBrowse_clicked()
    {
        record(QStringLiteral("on_pushButtonRestoreFromBackupSelectFileBrowse_clicked"));
    }
    void on_pushButtonRestoreFromBackupSelectFileOk_clicked()
    {
        record(QStringLiteral("on_pushButtonRestoreFromBackupSelectFileOk_clicked"));
    }
    // The Kelm5, Quillet and USB variants repeat the same Back, Browse and Ok trio under their own
    // names. A click on one source's Browse button is therefore never recorded as another
    // source's.
    void on_pushButtonSelectUploadOrTransferBack_clicked()
    {
        record(QStringLiteral("on_pushButtonSelectUploadOrTransferBack_clicked"));
    }
    void on_pushButtonSelectUploadOrTransferFromKelm5Back_clicked()
    {
        record(QStringLiteral("on_pushButtonSelectUploadOrTransferFromKelm5Back_clicked"));
    }
    void on_pushButtonSelectUploadOrTransferFromKelm5SelectFileBack_clicked()
    {
        record(QStringLiteral("on_pushButtonSelectUploadOrTransferFromKelm5SelectFileBack_clicked"));
    }
    void on_pushButtonSelectUploadOrTransferFromKelm5SelectFileBrowse_clicked()
    {
        record(QStringLiteral("on_pushButtonSelectUploadOrTransferFromKelm5SelectFileBrowse_clicked"));
    }
    void on_pushButtonSelectUploadOrTransferFromKelm5SelectFileOk_clicked()
    {
        record(QStringLiteral("on_pushButtonSelectUploadOrTransferFromKelm5SelectFileOk_clicked"));
    }
    void on_pushButtonSelectUploadOrTransferFromQuilletSelectFileBack_clicked()
    {
        record(QStringLiteral("on_pushButtonSelectUploadOrTransferFromQuilletSelectFileBack_clicked"));
    }
    void on_pushButtonSelectUploadOrTransferFromQuilletSelectFileBrowse_clicked()
    {
        record(QStringLiteral("on_pushButtonSelectUploadOrTransferFromQuilletSelectFileBrowse_clicked"));
    }
    void on_pushButtonSelectUploadOrTransferFromQuilletSelectFileOk_clicked()
    {
        record(QStringLiteral("on_pushButtonSelectUploadOrTransferFromQuilletSelectFileOk_clicked"));
    }
    void on_pushButtonSelectUploadOrTransferFromUSBBack_clicked()
    {
        record(QStringLiteral("on_pushButtonSelectUploadOrTransferFromUSBBack_clicked"));
    }
    void on_pushButtonSelectUploadOrTransferFromUSBSelectFileBack_clicked()
    {
        record(QStringLiteral("on_pushButtonSelectUploadOrTransferFromUSBSelectFileBack_clicked"));
    }
    void on_pushButtonSelectUploadOrTransferFromUSBSelectFileBrowse_clicked()
    {
        record(QStringLiteral("on_pushButtonSelectUploadOrTransferFromUSBSelectFileBrowse_clicked"));
    }
    void on_pushButtonSelectUploadOrTransferFromUSBSelectFileOk_clicked()
    {
        record(QStringLiteral("on_pushButtonSelectUploadOrTransferFromUSBSelectFileOk_clicked"));
    }
    void on_pushButtonSettingsOk_clicked() { record(QStringLiteral("on_pushButtonSettingsOk_clicked")); }
    void on_pushButtonSettings_clicked() { record(QStringLiteral("on_pushButtonSettings_clicked")); }
    void on_pushButtonTransferFromKelm5PageBack_clicked()
    {
        record(QStringLiteral("on_pushButtonTransferFromKelm5PageBack_clicked"));
    }
    void on_pushButtonTransferFromQuilletPageBack_clicked()
    {
        record(QStringLiteral("on_pushButtonTransferFromQuilletPageBack_clicked"));
    }
    void on_pushButtonTransferFromUSBPageBack_clicked()
    {
        record(QStringLiteral("on_pushButtonTransferFromUSBPageBack_clicked"));
    }
    void on_pushButtonTransferToSpreadsheetFromKelm5_clicked()
    {
        record(QStringLiteral("on_pushButtonTransferToSpreadsheetFromKelm5_clicked"));
    }
    void on_pushButtonTransferToSpreadsheetFromQuillet_clicked()
    {
        record(QStringLiteral("on_pushButtonTransferToSpreadsheetFromQuillet_clicked"));
    }
    void on_pushButtonTransferToSpreadsheetFromUSB_clicked()
    {
        record(QStringLiteral("on_pushButtonTransferToSpreadsheetFromUSB_clicked"));
    }
    void on_pushButtonUnableToConvertOk_clicked()
    {
        record(QStringLiteral("on_pushButtonUnableToConvertOk_clicked"));
    }
    void on_pushButtonUpdateBetaFirmware_clicked()
    {
        record(QStringLiteral("on_pushButtonUpdateBetaFirmware_clicked"));
    }
    // A name ending in _2 is a separate widget with its own slot, and its entry keeps the _2, so
    // on_pushButtonUpdateCompleteOk_2_clicked and on_pushButtonUpdateCompleteOk_clicked stay
    // distinct in calls. The _2 name sorts first because 2 comes before c.
    void on_pushButtonUpdateCompleteOk_2_clicked()
    {
        record(QStringLiteral("on_pushButtonUpdateCompleteOk_2_clicked"));
    }
    void on_pushButtonUpdateCompleteOk_clicked()
    {
        record(QStringLiteral("on_pushButtonUpdateCompleteOk_clicked"));
    }
    void on_pushButtonUpdateFirmwareConnectKelm3Kelm4PageBack_clicked()
    {
        record(QStringLiteral("on_pushButtonUpdateFirmwareConnectKelm3Kelm4PageBack_clicked"));
    }
    void on_pushButtonUpdateFirmwareConnectKelm5orUSBDeviceBack_clicked()
    {
        record(QStringLiteral("on_pushButtonUpdateFirmwareConnectKelm5orUSBDeviceBack_clicked"));
    }
    void on_pushButtonUpdateFirmwareSelectTypeBack_2_clicked()
    {
        record(QStringLiteral("on_pushButtonUpdateFirmwareSelectTypeBack_2_clicked"));
    }
    void on_pushButtonUpdateFirmwareSelectTypeBack_clicked()
    {
        record(QStringLiteral("on_pushButtonUpdateFirmwareSelectTypeBack_clicked"));
    }
    void on_pushButtonUpdateFirmwareStatusBack_clicked()
    {
        record(QStringLiteral("on_pushButtonUpdateFirmwareStatusBack_clicked"));
    }
    // on_pushButtonUpdateFirmware_clicked follows the Connect, SelectType and Status slots in byte
    // order. Those names go on with a capital letter where this one has the underscore.
    void on_pushButtonUpdateFirmware_clicked()
    {
        record(QStringLiteral("on_pushButtonUpdateFirmware_clicked"));
    }
    // Each of the three update slots records only its own model's name, so a test can check that a
    // click on one button did not reach the others.
    void on_pushButtonUpdateKelm3_clicked() { record(QStringLiteral("on_pushButtonUpdateKelm3_clicked")); }
    void on_pushButtonUpdateKelm4_clicked() { record(QStringLiteral("on_pushButtonUpdateKelm4_clicked")); }
    void on_pushButtonUpdateKelm5_clicked() { record(QStringLiteral("on_pushButtonUpdateKelm5_clicked")); }
    void on_pushButtonUpdatePageBack_clicked()
    {
        record(QStringLiteral("on_pushButtonUpdatePageBack_clicked"));
    }
    // The ReleaseFirmware and ReleaseFirmware_2 slots belong to two buttons. A test that expects
    // one of them must match the exact string, or an entry from the other will satisfy a prefix
    // check.
    void on_pushButtonUpdateReleaseFirmware_2_clicked()
    {
        record(QStringLiteral("on_pushButtonUpdateReleaseFirmware_2_clicked"));
    }
    void on_pushButtonUpdateReleaseFirmware_clicked()
    {
        record(QStringLiteral("on_pushButtonUpdateReleaseFirmware_clicked"));
    }
    void on_pushButtonUpdateUSBBetaFirmware_clicked()
    {
        record(QStringLiteral("on_pushButtonUpdateUSBBetaFirmware_clicked"));
    }
    void on_pushButtonUpdateUSBFirmwareSelectTypeBack_clicked()
    {
        record(QStringLiteral("on_pushButtonUpdateUSBFirmwareSelectTypeBack_clicked"));
    }
    void on_pushButtonUpdateUSBReleaseFirmware_clicked()
    {
        record(QStringLiteral("on_pushButtonUpdateUSBReleaseFirmware_clicked"));
    }
    void on_pushButtonUploadKelm5Memory_clicked()
    {
        record(QStringLiteral("on_pushButtonUploadKelm5Memory_clicked"));
    }
    void on_pushButtonUploadQuilletToLogbookFromKelm5_clicked()
    {
        record(QStringLiteral("on_pushButtonUploadQuilletToLogbookFromKelm5_clicked"));
    }
    void on_pushButtonUploadQuilletToLogbookFromQuillet_clicked()
    {
        record(QStringLiteral("on_pushButtonUploadQuilletToLogbookFromQuillet_clicked"));
    }
    void on_pushButtonUploadQuilletToLogbookFromUSB_clicked()
    {
        record(QStringLiteral("on_pushButtonUploadQuilletToLogbookFromUSB_clicked"));
    }
    void on_pushButtonUploadQuillet_clicked()
    {
        record(QStringLiteral("on_pushButtonUploadQuillet_clicked"));
    }
    void on_pushButtonUploadResults_clicked()
    {
        record(QStringLiteral("on_pushButtonUploadResults_clicked"));
    }
    void on_pushButtonUploadTransferFromCardReaderNoCardBack_clicked()
    {
        record(QStringLiteral("on_pushButtonUploadTransferFromCardReaderNoCardBack_clicked"));
    }
    void on_pushButtonUploadTransferFromKelmNoCardBack_clicked()
    {
        record(QStringLiteral("on_pushButtonUploadTransferFromKelmNoCardBack_clicked"));
    }
    void on_pushButtonUploadTransferPageBack_clicked()
    {
        record(QStringLiteral("on_pushButtonUploadTransferPageBack_clicked"));
    }
    void on_pushButtonUploadUSB_clicked() { record(QStringLiteral("on_pushButtonUploadUSB_clicked")); }
    void on_pushButtonVxLogoHeader_clicked() { record(QStringLiteral("on_pushButtonVxLogoHeader_clicked")); }
    // Sorts last in both this class and slotNames() because its lowercase r follows the p of every
    // pushButton name.
    void on_readSPIDataLog_clicked() { record(QStringLiteral("on_readSPIDataLog_clicked")); }

private:
    // Appends the string without checking it. Keeping each slot's string equal to its own function
    // name is the only thing that lets calls be compared with slotNames().
    void record(const QString& slot) { calls.append(slot); }
    // Builds the entry by joining the name with :checked or :unchecked. For example, checked false
    // turns on_checkBoxUploadDiags_clicked into on_checkBoxUploadDiags_clicked:unchecked. No slot
    // name contains a colon, so a caller comparing with slotNames() can cut the entry at its first
    // colon.
    void record(const QString& slot, bool checked)
    {
        calls.append(slot + (checked ? ":checked" : ":unchecked"));
    }
};
