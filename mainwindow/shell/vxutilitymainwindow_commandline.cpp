// The command-line switches: service and test aids that set mode flags, add shortcuts and mark the
// window title with every switch that took effect.

#include "QsLog.h"
#include "durations.h"
#include "kelmupdate.h"
#include "logbookconfig.h"
#include "vxutilitymainwindow.h"
#include "vxutilitymainwindowform.h"

#include <QFileInfo>
#include <QShortcut>
#include <QTimer>

// Walks the space-separated words once, from left to right. The title starts from the current
// window title, gains one suffix for each switch that took effect, and is set once at the end.
void VxUtilityMainWindow::handleCommandLineParams(const QString& params)
{
    QString title = windowTitle();
    QString pendingName;
    int index = 0;
    // QString::section splits on a single space, so two adjacent spaces give an empty word. An
    // empty word ends parsing, as does running past the last word.
    const auto token = [&params](int n) { return params.section(QLatin1Char(' '), n, n); };

    // Each shortcut is parented to the window with Qt::WindowShortcut context, so it fires only
    // while the window is active. The slot can be any member function pointer of this class.
    const auto shortcut = [this](const QKeySequence& keys, auto slot) {
        auto* created = new QShortcut(keys, this);
        created->setContext(Qt::WindowShortcut);
        connect(created, &QShortcut::activated, this, slot);
        return created;
    };

    for (;;) {
        const QString word = token(index);
        if (word.isEmpty())
            break;
        // index always points at the next unread word, so switches that take an argument read
        // token(index) and then advance once more.
        ++index;

        if (word == QLatin1String("-row") || word == QLatin1String("-forceRowFirmware")) {
            forceRowFirmware = true;
            title += QStringLiteral(" (forceRowFirmware)");
        } else if (word == QLatin1String("-ski") || word == QLatin1String("-forceSkiFirmware")) {
            forceSkiFirmware = true;
            title += QStringLiteral(" (forceSkiFirmware)");
        } else if (word == QLatin1String("-bike") || word == QLatin1String("-forceBikeFirmware")) {
            forceBikeFirmware = true;
            title += QStringLiteral(" (forceBikeFirmware)");
        } else if (word == QLatin1String("-diag")) {
            diagMode = true;
            ui->pushButtonAdvancedDiags->show();
            using Slot = void (VxUtilityMainWindow::*)();
            static constexpr Slot languageSlots[19] = {
                &VxUtilityMainWindow::languageSet0,  &VxUtilityMainWindow::languageSet1,
                &VxUtilityMainWindow::languageSet2,  &VxUtilityMainWindow::languageSet3,
                &VxUtilityMainWindow::languageSet4,  &VxUtilityMainWindow::languageSet5,
                &VxUtilityMainWindow::languageSet6,  &VxUtilityMainWindow::languageSet7,
                &VxUtilityMainWindow::languageSet8,  &VxUtilityMainWindow::languageSet9,
                &VxUtilityMainWindow::languageSet10, &VxUtilityMainWindow::languageSet11,
                &VxUtilityMainWindow::languageSet12, &VxUtilityMainWindow::languageSet13,
                &VxUtilityMainWindow::languageSet14, &VxUtilityMainWindow::languageSet15,
                &VxUtilityMainWindow::languageSet16, &VxUtilityMainWindow::languageSet17,
                &VxUtilityMainWindow::languageSet18,
            };
            // Codes 0 to 9 map to Ctrl+0 through Ctrl+9, and codes 10 to 18 map to Ctrl+Shift+1
            // through Ctrl+Shift+9. For example, code 10 gives Key_0 + 1 and code 18 gives Key_0 +
            // 9.
            for (int code = 0; code < 19; ++code) {
                const QKeySequence keys =
                    code < 10 ? QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + code))
                              : QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key(Qt::Key_0 + code - 9));
                languageShortcuts[code] = shortcut(keys, languageSlots[code]);
            }
            title += QStringLiteral(" (diag)");
            pendingName.clear();
        } else if (word == QLatin1String("-rawrestore")) {
            rawRestore = true;
            title += QStringLiteral(" (rawrestore)");
            pendingName.clear();
        } else if (word == QLatin1String("-forceupdate")) {
            forceUpdate = true;
            title += QStringLiteral(" (forceupdate)");
            pendingName.clear();
        } else if (word == QLatin1String("-screenshots")) {
            screenshotsEnabled = true;
            screenshotShortcut =
                shortcut(QKeySequence(Qt::CTRL | Qt::Key_F11), &VxUtilityMainWindow::screenShot);
            screenshotPromptShortcut =
                shortcut(QKeySequence(Qt::CTRL | Qt::Key_F10), &VxUtilityMainWindow::screenShotWithPrompt);
            title += QStringLiteral(" (screenshots)");
            pendingName.clear();
        } else if (word == QLatin1String("-versionsfile")) {
            // The next word is consumed even when it is empty. In that case versionsFile keeps its
            // earlier value, which still goes into the title, and no check is scheduled.
            const QString file = token(index);
            ++index;
            if (!file.isEmpty()) {
                versionsFile = file;
                kelmUpdate->versionsFileName = file;
                // The background firmware check runs once, after the delay Durations returns for
                // this key.
                QTimer::singleShot(Durations::get(QStringLiteral("MainWindow/versionsFileCheck"), 10000),
                                   this, &VxUtilityMainWindow::checkKelmFirmwareUpdateInBackground);
            }
            title += QStringLiteral(" (versionsfile ") + versionsFile + QStringLiteral(")");
            pendingName.clear();
        } else if (word == QLatin1String("-onlinelogpage")) {
            const QString argument = token(index);
            ++index;
            // Any argument other than dev, in any letter case, is consumed and ignored, leaving
            // the host and the title unchanged.
            if (argument.compare(QLatin1String("dev"), Qt::CaseInsensitive) == 0) {
                onlineLogbookHost = LogbookConfig::developmentHost();
                title += QStringLiteral(" (onlinelogpage ") + onlineLogbookHost + QStringLiteral(")");
            }
            pendingName.clear();
        } else if (word == QLatin1String("-displayscreenshots")) {
            displayScreenshots = true;
            title += QStringLiteral(" (displayscreenshots)");
            pendingName.clear();
        } else if (word.contains(QLatin1String(".7z"))) {
            if (QFileInfo(word).isFile()) {
                autoUpdateFile = word;
                autoUpdateMode = true;
                title += QStringLiteral(" (auto update)");
            }
        } else if (word.contains(QLatin1String(".s19"))) {
            // Sets auto update mode but leaves autoUpdateFile unchanged.
            if (QFileInfo(word).isFile()) {
                autoUpdateMode = true;
                title += QStringLiteral(" (auto update)");
            }
        } else {
            // Unmatched words are joined with single spaces, so a name split by the section call
            // is rebuilt. Once it ends in .qbk (any case) or .bak (lower case only), parsing stops
            // and later words are ignored.
            if (!pendingName.isEmpty())
                pendingName += QLatin1Char(' ');
            pendingName += word;
            if (pendingName.endsWith(QLatin1String(".qbk"), Qt::CaseInsensitive) ||
                pendingName.endsWith(QLatin1String(".bak")))
                break;
        }
    }

    // Created on every call, whatever switches were given.
    updateModeShortcut =
        shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), &VxUtilityMainWindow::toggleUpdateMode);
    setWindowTitle(title);
}
