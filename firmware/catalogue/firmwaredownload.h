#pragma once

#include "kelmfileversion.h"
#include "ui_firmwaredownload.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QGroupBox;

// Offers firmware versions of the web list for download: one choice per record of the two
// lists, and "Download ALL files" (checked at first) when all may be offered and there is
// more than one. It never owns the records.
class FirmwareDownload : public QDialog, public Ui::FirmwareDownloadDialog
{
    Q_OBJECT

public:
    // `name` and `modal` are not used (the form is modal); a null list counts as empty.
    FirmwareDownload(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags,
                     QList<Kelm_FILE_VERSION*>* first, QList<Kelm_FILE_VERSION*>* second, bool offerAll);
    ~FirmwareDownload() override;

    // The file name of the chosen record, and whether "Download ALL files" is the choice.
    QString selectedFile;
    bool downloadAll = false;

public slots:
    void versionButtonClicked();
    void downloadAllVersionButtonClicked();

private:
    QGroupBox* versionSelectionGroupBox = nullptr;
    QButtonGroup* versionButtonGroup = nullptr;
    QStringList fileNames;
};
