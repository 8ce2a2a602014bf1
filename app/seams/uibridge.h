#pragma once

#include <QString>

class QObject;
class QProgressBar;
class QWidget;

// What the libraries below the widgets (the model, the card images, the logbooks, the firmware
// readers) show on screen: a box, a note left up while long work runs, a progress bar's
// position. Those libraries link Qt Core only and reach the screen through the installed bridge;
// the widgets library provides the one that draws (WidgetUiBridge), which the program installs.
// Without it (a tool or test with no window) boxes go to the log and nothing is drawn. The
// widget pointers are only handed through.
class UiBridge
{
public:
    virtual ~UiBridge() = default;

    virtual void information(QWidget* parent, const QString& title, const QString& text);
    // details, when given, is shown under the text (which file, and why).
    virtual void warning(QWidget* parent, const QString& title, const QString& text,
                         const QString& details = QString());
    // A box without buttons, shown while long work runs and closed when the returned object is
    // deleted; nullptr when nothing was shown.
    virtual QObject* showBusyNote(QWidget* parent, const QString& title, const QString& text);
    // A null bar is allowed and ignored.
    virtual void setProgressRange(QProgressBar* bar, int minimum, int maximum);
    virtual void setProgressValue(QProgressBar* bar, int value);

    // The installed bridge; the logging one unless another was installed.
    static UiBridge& instance();
    // Installs a bridge (not owned); nullptr restores the logging one.
    static void install(UiBridge* bridge);
};
