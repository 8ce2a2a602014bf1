// Pictures of the firmware version and language dialogs as the user meets them.
#include "firmwaredownload.h"
#include "firmwareimageselect.h"
#include "kelmfileversion.h"
#include "selectlanguagedialog.h"
#include "vxutilitymainwindow.h"
#include "windowscreenshot.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>

#include <memory>
#include <vector>

namespace {

// Builds one catalogue entry; the file name is joined to a fixed firmware folder so the name holds
// a full path, and every entry shares the same long description.
std::unique_ptr<Kelm_FILE_VERSION> version(float v, bool beta, bool optional, const QString& file,
                                           const QString& shortDescription)
{
    auto r = std::make_unique<Kelm_FILE_VERSION>();
    r->version = v;
    r->beta = beta;
    r->optional = optional;
    r->name = QStringLiteral("/home/user/.local/share/Velmarix/Zurevid/KelmFirmware/") + file;
    r->short_description = shortDescription;
    r->description = QStringLiteral("Improved rowing stroke detection and new workouts.");
    return r;
}

const ScreenshotScene scene(QStringLiteral("firmwaredialogs"), 90, [](ScreenshotSession& s) {
    // keep owns all four entries for the whole scene (a release, two betas, an optional one); the
    // dialogs only get raw pointers through local, releases and betas, so it must outlive them.
    std::vector<std::unique_ptr<Kelm_FILE_VERSION>> keep;
    keep.push_back(version(32.0f, false, false, "kelm5v3_032.000.7z", "Kelm5 firmware release 32.000"));
    keep.push_back(version(32.015f, true, false, "kelm5v3_032.015.7z", "Kelm5 beta firmware 32.015"));
    keep.push_back(version(31.02f, true, false, "kelm5v3_031.020.7z", "Kelm5 beta firmware 31.020"));
    keep.push_back(version(33.0f, false, true, "kelm5v3_x_opt_033.000.7z", "Kelm5 optional firmware 33.000"));
    QList<Kelm_FILE_VERSION*> local;
    for (const auto& r : keep)
        local << r.get();

    FirmwareImageSelect select(&s.window, &local);
    select.show();
    s.grabWidget(&select, QStringLiteral("firmwareImageSelect"));
    select.hide();

    // The download dialog gets one release (32.000) and one beta (32.015), a subset of what the
    // selection dialog lists.
    QList<Kelm_FILE_VERSION*> releases{keep[0].get()};
    QList<Kelm_FILE_VERSION*> betas{keep[1].get()};
    FirmwareDownload download(&s.window, "download", true, Qt::WindowFlags(), &releases, &betas, true);
    download.show();
    s.grabWidget(&download, QStringLiteral("firmwareDownload"));
    download.hide();

    selectLanguageDialog language;
    language.show();
    s.grabWidget(&language, QStringLiteral("selectLanguageDialog"));
    // The open popup is its own top-level window, so it is grabbed through the view's window;
    // processEvents lets it show before the grab.
    language.languageComboBox->showPopup();
    QApplication::processEvents();
    s.grabWidget(language.languageComboBox->view()->window(), QStringLiteral("selectLanguageDialogList"));
    // The popup is closed before the dialog is hidden, so no popup stays open after the scene.
    language.languageComboBox->hidePopup();
    language.hide();
});

} // namespace
