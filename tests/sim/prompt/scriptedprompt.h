#pragma once

#include "prompt.h"
#include "widgetuibridge.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QQueue>
#include <QStringList>

#include <functional>

// A prompt for tests: answers come from queues filled by the test, and every request is
// recorded. An empty queue answers as a user who cancels (NoButton, empty path, rejected).
class ScriptedPrompt : public Prompt
{
public:
    // Boxes of the libraries below the widgets reach this prompt through the widget bridge.
    ScriptedPrompt()
    {
        Prompt::install(this);
        WidgetUiBridge::install();
    }
    ~ScriptedPrompt() override { Prompt::install(nullptr); }

    QList<MessageRequest> messages; // every box shown, in order
    QQueue<MessageAnswer> answers;  // answers to boxes
    QQueue<QString> paths;          // answers to single file and folder dialogs
    QQueue<QStringList> pathLists;  // answers to multi-file dialogs
    QQueue<QString> texts;          // answers to text questions (ok = true)
    QStringList dialogCaptions;     // captions of file dialogs and text questions, in order
    QStringList dialogFolders;      // the path each single file or folder dialog started at, in order
    // Runs a modal dialog in place of the user: gets the dialog, returns its result code.
    QQueue<std::function<int(QDialog*)>> dialogs;

    // What a progress dialog looked like when it was shown.
    struct ProgressRequest
    {
        QString label;
        bool cancelButton = false;
        int minimum = 0;
        int maximum = 0;
        Qt::WindowModality modality = Qt::NonModal;
        QWidget* parent = nullptr;
    };
    QList<ProgressRequest> progressDialogs; // every progress dialog shown, in order
    // Runs when a progress dialog is shown (for example to cancel it once events are processed).
    std::function<void(QProgressDialog*)> onProgress;

    void answer(QMessageBox::StandardButton b) { answers.enqueue(MessageAnswer{b, -1}); }
    void answerCustom(int index) { answers.enqueue(MessageAnswer{QMessageBox::NoButton, index}); }
    QStringList messageTexts() const
    {
        QStringList out;
        for (const auto& m : messages)
            out << m.text;
        return out;
    }

    MessageAnswer message(QWidget*, const MessageRequest& request) override
    {
        messages.append(request);
        return answers.isEmpty() ? MessageAnswer{} : answers.dequeue();
    }
    QString openFileName(QWidget*, const QString& caption, const QString& dir, const QString&) override
    {
        return nextPath(caption, dir);
    }
    QStringList openFileNames(QWidget*, const QString& caption, const QString&, const QString&) override
    {
        dialogCaptions << caption;
        return pathLists.isEmpty() ? QStringList() : pathLists.dequeue();
    }
    QString saveFileName(QWidget*, const QString& caption, const QString& dir, const QString&) override
    {
        return nextPath(caption, dir);
    }
    QString existingDirectory(QWidget*, const QString& caption, const QString& dir) override
    {
        return nextPath(caption, dir);
    }
    QString text(QWidget*, const QString& title, const QString&, QLineEdit::EchoMode, const QString&,
                 bool* ok) override
    {
        dialogCaptions << title;
        const bool have = !texts.isEmpty();
        if (ok)
            *ok = have;
        return have ? texts.dequeue() : QString();
    }
    int exec(QDialog* dialog) override { return dialogs.isEmpty() ? 0 : dialogs.dequeue()(dialog); }
    void showProgress(QProgressDialog* dialog) override
    {
        // A dialog whose cancel button was removed has no push button at all.
        const bool cancel = dialog->findChild<QPushButton*>() != nullptr;
        progressDialogs.append({dialog->labelText(), cancel, dialog->minimum(), dialog->maximum(),
                                dialog->windowModality(), dialog->parentWidget()});
        if (onProgress)
            onProgress(dialog);
    }

private:
    QString nextPath(const QString& caption, const QString& dir)
    {
        dialogCaptions << caption;
        dialogFolders << dir;
        return paths.isEmpty() ? QString() : paths.dequeue();
    }
};
