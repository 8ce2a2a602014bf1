/*
 * Routes every dialog through one process-wide Prompt. The static short forms build a
 * MessageRequest and pass it to instance().message(), which reaches either a prompt installed by a
 * test or the built-in WidgetPrompt that opens real Qt dialogs. The widget prompt is a static
 * object, so instance() always has one to return, and install() only swaps a raw pointer that the
 * caller keeps alive.
 */
#include "prompt.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QProgressDialog>
#include <QPushButton>

namespace {
WidgetPrompt g_widgetPrompt;
// Not owned: whoever installs a prompt keeps it alive while it is installed.
Prompt* g_installed = nullptr;

// Shared body of the four short forms. It fills only icon, texts, buttons and default, and keeps
// only the standard button of the answer, so an answer without a standard button comes back as
// NoButton.
QMessageBox::StandardButton simple(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                   const QString& text, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton)
{
    MessageRequest r;
    r.icon = icon;
    r.title = title;
    r.text = text;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return Prompt::instance().message(parent, r).button;
}
} // namespace

Prompt& Prompt::instance()
{
    // The cast gives both branches of the conditional the same base type.
    return g_installed ? *g_installed : static_cast<Prompt&>(g_widgetPrompt);
}

void Prompt::install(Prompt* prompt)
{
    g_installed = prompt;
}

// The base behaviour only shows the dialog and returns at once; the caller drives it from then on.
void Prompt::showProgress(QProgressDialog* dialog)
{
    dialog->show();
}

QMessageBox::StandardButton Prompt::information(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton)
{
    return simple(parent, QMessageBox::Information, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Prompt::warning(QWidget* parent, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    return simple(parent, QMessageBox::Warning, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Prompt::critical(QWidget* parent, const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    return simple(parent, QMessageBox::Critical, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Prompt::question(QWidget* parent, const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    return simple(parent, QMessageBox::Question, title, text, buttons, defaultButton);
}

bool Prompt::confirmDestructive(QWidget* parent, const QString& title, const QString& text)
{
    MessageRequest r;
    r.icon = QMessageBox::Warning;
    r.title = title;
    r.text = text;
    r.buttons = QMessageBox::Yes | QMessageBox::No;
    r.defaultButton = QMessageBox::No;
    r.escapeButton = QMessageBox::No;
    // Anything other than Yes counts as a refusal: No, Escape, a box closed without a click, or a
    // custom answer from a test prompt.
    return instance().message(parent, r).button == QMessageBox::Yes;
}

MessageAnswer WidgetPrompt::message(QWidget* parent, const MessageRequest& request)
{
    QMessageBox box(request.icon, request.title, request.text, request.buttons, parent);
    box.setTextFormat(request.textFormat);
    if (!request.informativeText.isEmpty())
        box.setInformativeText(request.informativeText);
    if (!request.detailedText.isEmpty())
        box.setDetailedText(request.detailedText);
    // The custom buttons are kept in the order they were added, so a click maps back to its index
    // in request.customButtons.
    QList<QAbstractButton*> custom;
    for (const auto& [label, role] : request.customButtons)
        custom.append(box.addButton(label, role));
    // NoButton leaves Qt's own choice of default and escape button in place.
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    if (request.escapeButton != QMessageBox::NoButton)
        box.setEscapeButton(request.escapeButton);
    box.exec();
    MessageAnswer answer;
    QAbstractButton* clicked = box.clickedButton();
    const int index = custom.indexOf(clicked);
    // A custom click is checked first. A standard click gives its StandardButton. With no click,
    // both fields keep their defaults: NoButton and -1.
    if (index >= 0)
        answer.customIndex = index;
    else if (clicked)
        answer.button = box.standardButton(clicked);
    return answer;
}

QString WidgetPrompt::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList WidgetPrompt::openFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                        const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString WidgetPrompt::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString WidgetPrompt::existingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QString WidgetPrompt::text(QWidget* parent, const QString& title, const QString& label,
                           QLineEdit::EchoMode echo, const QString& initial, bool* ok)
{
    return QInputDialog::getText(parent, title, label, echo, initial, ok);
}

// Blocks in the dialog's own event loop until it closes; the result is whatever done() set.
int WidgetPrompt::exec(QDialog* dialog)
{
    return dialog->exec();
}
