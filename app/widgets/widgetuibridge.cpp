/*
 * Implements the UiBridge calls with widgets. Information and warning boxes go through Prompt,
 * with a warning's details packed into a MessageRequest as informative text, and install()
 * registers a single static instance.
 */
#include "widgetuibridge.h"

#include "prompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>

void WidgetUiBridge::information(QWidget* parent, const QString& title, const QString& text)
{
    Prompt::information(parent, title, text);
}

void WidgetUiBridge::warning(QWidget* parent, const QString& title, const QString& text,
                             const QString& details)
{
    MessageRequest request;
    request.icon = QMessageBox::Warning;
    request.title = title;
    request.text = text;
    request.informativeText = details;
    Prompt::instance().message(parent, request);
}

QObject* WidgetUiBridge::showBusyNote(QWidget* parent, const QString& title, const QString& text)
{
    // A note needs a screen: without a widget application (a console run) nothing is shown.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    // The box is shown without waiting, and the caller receives it so that it can close it later.
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, parent);
    box->show();
    return box;
}

void WidgetUiBridge::setProgressRange(QProgressBar* bar, int minimum, int maximum)
{
    // A null bar makes both progress calls do nothing.
    if (bar) {
        bar->setMinimum(minimum);
        bar->setMaximum(maximum);
    }
}

void WidgetUiBridge::setProgressValue(QProgressBar* bar, int value)
{
    if (bar)
        bar->setValue(value);
}

void WidgetUiBridge::install()
{
    // The bridge is built on the first call and kept for the life of the process; repeated calls
    // install the same object.
    static WidgetUiBridge bridge;
    UiBridge::install(&bridge);
}
