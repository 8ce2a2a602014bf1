#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;

// The progress of a network transfer in a window's status bar: a label and a bar placed
// into the status bar while shown, and a right-click menu with one entry, "Cancel", that
// asks the owner to stop the transfer. The object itself is never shown.
class ProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressBar(QStatusBar* statusBar);
    ~ProgressBar() override;

    void show(int minimum, int maximum, const QString& text);
    void hide();
    void setValue(int value);
    void setRange(int minimum, int maximum);
    void setToolTip(const QString& tip);
    void setLabel(const QString& text);

    bool isShown() const { return progressBar != nullptr; }
    QProgressBar* bar() const { return progressBar; }
    QLabel* textLabel() const { return label; }
    QMenu* contextMenu() const { return menu; }
    QAction* cancelMenuAction() const { return cancelAction; }

signals:
    void cancel();

protected slots:
    void cancelSignal();
    void contextMenuRequest(QPoint point);

private:
    QPointer<QStatusBar> statusBar;
    QProgressBar* progressBar = nullptr;
    QLabel* label = nullptr;
    QMenu* menu = nullptr;
    QAction* cancelAction = nullptr;
};
