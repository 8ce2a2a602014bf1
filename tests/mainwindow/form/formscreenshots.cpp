// Saves pictures of pages of the main window's form, for a person to look at (not a test: nothing
// compares pixels). Usage: form_screenshots OUTPUT_FOLDER [PAGE_NAME... | all | header]; without
// page names it saves the main menu, a firmware page, the data viewer page and the header states.
//
// "header" saves header-states.png: the header as the window shows it for no device, several
// devices and each single source, one state under the other.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>

#include "formtestwindow.h"

namespace {

struct HeaderState
{
    QString text;
    QString sourcePicture; // empty: both icons hidden
};

// What the window's device-status handling writes into the header.
const QList<HeaderState> headerStates = {
    {"<font color=black>No devices\n connected.</font>", {}},
    {"<font color=red>Multiple devices connected.</font>", {}},
    {"CONNECTED", "connectivity_Kelm5.png"},
    {"CONNECTED", "connectivity_Kelm3_4.png"},
    {"CONNECTED", "connectivity_reader.png"},
    {"CONNECTED", "connectivity_quillet.png"},
    {"CONNECTED", "connectivity_reader_quillet.png"},
    {"CONNECTED", "connectivity_usb.png"},
};

bool saveHeaderStates(FormTestWindow& window, const QDir& folder)
{
    auto& ui = window.ui;
    const QString formText = ui.labelConnectivityText->text();
    const bool formIcons = ui.labelConnectivitySourceIcon->isVisibleTo(ui.frameHeader);
    const QPixmap formPicture = ui.labelConnectivitySourceIcon->pixmap();
    QList<QImage> shots;
    for (const HeaderState& state : headerStates) {
        ui.labelConnectivityText->setText(state.text);
        const bool icons = !state.sourcePicture.isEmpty();
        ui.labelConnectivityPCIcon->setVisible(icons);
        ui.labelConnectivitySourceIcon->setVisible(icons);
        if (icons)
            ui.labelConnectivitySourceIcon->setPixmap(QPixmap(":/images/Resources/" + state.sourcePicture));
        QApplication::processEvents();
        shots.append(ui.frameHeader->grab().toImage());
    }
    ui.labelConnectivityText->setText(formText);
    ui.labelConnectivityPCIcon->setVisible(formIcons);
    ui.labelConnectivitySourceIcon->setPixmap(formPicture);
    ui.labelConnectivitySourceIcon->setVisible(formIcons);
    QApplication::processEvents();

    const int gap = 4;
    QImage sheet(shots.first().width(), int(shots.size()) * (shots.first().height() + gap),
                 QImage::Format_RGB32);
    sheet.fill(Qt::magenta); // the gaps: what lies outside the header stands out
    QPainter painter(&sheet);
    int y = 0;
    for (const QImage& shot : shots) {
        painter.drawImage(0, y, shot);
        y += shot.height() + gap;
    }
    painter.end();
    const QString file = folder.filePath("header-states.png");
    if (!sheet.save(file)) {
        qWarning("cannot write %s", qPrintable(file));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        qWarning("usage: form_screenshots OUTPUT_FOLDER [PAGE_NAME... | all | header]");
        return 2;
    }
    const QDir folder(args.first());
    if (!folder.mkpath(".")) {
        qWarning("cannot make %s", qPrintable(folder.path()));
        return 1;
    }
    QStringList pages = args.mid(1);
    if (pages.isEmpty())
        pages = {"mainMenuPage", "updateFirmwareInstallTypeSelectPage", "dataViewerPage", "header"};
    if (pages == QStringList{"all"}) {
        pages.clear();
        FormTestWindow probe;
        for (int i = 0; i < probe.ui.stackedWidget->count(); ++i)
            pages.append(probe.ui.stackedWidget->widget(i)->objectName());
        pages.append("header");
    }

    FormTestWindow window;
    window.show();
    int failures = 0;
    for (const QString& name : pages) {
        if (name == "header") {
            if (!saveHeaderStates(window, folder))
                ++failures;
            continue;
        }
        auto* page = window.ui.stackedWidget->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        if (!page || window.ui.stackedWidget->indexOf(page) < 0) {
            qWarning("no page %s", qPrintable(name));
            ++failures;
            continue;
        }
        window.ui.stackedWidget->setCurrentWidget(page);
        QApplication::processEvents();
        const QString file = folder.filePath(
            QString("%1-%2.png").arg(window.ui.stackedWidget->indexOf(page), 2, 10, QChar('0')).arg(name));
        if (!window.grab().save(file)) {
            qWarning("cannot write %s", qPrintable(file));
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
