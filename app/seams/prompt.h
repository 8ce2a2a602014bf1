#pragma once

#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QString>
#include <QStringList>

class QDialog;
class QProgressDialog;
class QWidget;

// What a message box asks. Standard buttons come first, then the custom ones in order.
struct MessageRequest
{
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    QString text;
    QString informativeText;
    QString detailedText;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    QList<QPair<QString, QMessageBox::ButtonRole>> customButtons;
    Qt::TextFormat textFormat = Qt::AutoText;
};

// The user's answer: a standard button, or the index of a custom button (button is NoButton then).
struct MessageAnswer
{
    QMessageBox::StandardButton button = QMessageBox::NoButton;
    int customIndex = -1;
};

// Every message box, file dialog and modal dialog of the program goes through the one
// installed Prompt, so that tests can answer them without a person at the screen.
class Prompt
{
public:
    virtual ~Prompt() = default;

    virtual MessageAnswer message(QWidget* parent, const MessageRequest& request) = 0;
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QStringList openFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) = 0;
    // A one-line text; ok is false when the user cancelled.
    virtual QString text(QWidget* parent, const QString& title, const QString& label,
                         QLineEdit::EchoMode echo, const QString& initial, bool* ok) = 0;
    // Runs a modal dialog and answers its result code (QDialog::Accepted or Rejected, or done()'s value).
    virtual int exec(QDialog* dialog) = 0;
    // Shows the progress dialog of a long transfer, set up and about to run. The caller keeps it,
    // updates it and reads wasCanceled(); a test prompt may watch it and cancel it as a user would.
    virtual void showProgress(QProgressDialog* dialog);

    // The installed prompt; the widget prompt unless a test installed another.
    static Prompt& instance();
    // Installs a prompt (not owned); nullptr restores the widget prompt.
    static void install(Prompt* prompt);

    // Short forms of message() for plain boxes.
    static QMessageBox::StandardButton
    information(QWidget* parent, const QString& title, const QString& text,
                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton
    warning(QWidget* parent, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton
    critical(QWidget* parent, const QString& title, const QString& text,
             QMessageBox::StandardButtons buttons = QMessageBox::Ok,
             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton
    question(QWidget* parent, const QString& title, const QString& text,
             QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // A destructive question (erase, delete, overwrite, convert, reprogram): Yes/No with No as the
    // default and Escape meaning No. Answers true only for Yes.
    static bool confirmDestructive(QWidget* parent, const QString& title, const QString& text);
};

// The prompt that shows real Qt dialogs.
class WidgetPrompt : public Prompt
{
public:
    MessageAnswer message(QWidget* parent, const MessageRequest& request) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QStringList openFileNames(QWidget* parent, const QString& caption, const QString& dir,
                              const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) override;
    QString text(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echo,
                 const QString& initial, bool* ok) override;
    int exec(QDialog* dialog) override;
};
