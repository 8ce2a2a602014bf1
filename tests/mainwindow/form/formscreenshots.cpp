// Saves pictures of pages of the main window's form, for a person to look at (not a test: nothing
// compares pixels). Usage: form_screenshots OUTPUT_FOLDER [PAGE_NAME...]; without page names it
// saves the main menu, a firmware page and the data viewer page.

#include <QApplication>
#include <QDir>
#include <QStackedWidget>

#include "formtestwindow.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        qWarning("usage: form_screenshots OUTPUT_FOLDER [PAGE_NAME...]");
        return 2;
    }
    const QDir folder(args.first());
    if (!folder.mkpath(".")) {
        qWarning("cannot make %s", qPrintable(folder.path()));
        return 1;
    }
    QStringList pages = args.mid(1);
    if (pages.isEmpty())
        pages = {"mainMenuPage", "updateFirmwareInstallTypeSelectPage", "dataViewerPage"};
    if (pages == QStringList{"all"}) {
        pages.clear();
        FormTestWindow probe;
        for (int i = 0; i < probe.ui.stackedWidget->count(); ++i)
            pages.append(probe.ui.stackedWidget->widget(i)->objectName());
    }

    FormTestWindow window;
    window.show();
    int failures = 0;
    for (const QString& name : pages) {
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
