#pragma once

#include "uibridge.h"

// The bridge that draws: boxes go through the installed Prompt (so tests answer them), the busy
// note is a modeless box without buttons, and progress moves the bar.
class WidgetUiBridge : public UiBridge
{
public:
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text, const QString& details) override;
    QObject* showBusyNote(QWidget* parent, const QString& title, const QString& text) override;
    void setProgressRange(QProgressBar* bar, int minimum, int maximum) override;
    void setProgressValue(QProgressBar* bar, int value) override;

    // Installs the one process-wide widget bridge.
    static void install();
};
