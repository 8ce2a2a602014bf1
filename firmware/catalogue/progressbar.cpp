/*
 * Puts a label and a progress bar into the given status bar on show(), and takes both out and
 * deletes them on hide(), so each show() starts from fresh widgets. The setters act only while the
 * bar is shown and do nothing otherwise. While shown, a right-click on the status bar pops up a
 * menu holding the Cancel action, whose trigger is passed on as cancel(). The status bar is held
 * through a QPointer, so removal is skipped once the status bar is gone.
 */
#include "progressbar.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>

ProgressBar::ProgressBar(QStatusBar* bar) : QWidget(nullptr), statusBar(bar)
{
    if (statusBar) {
        // The policy is set on the status bar itself, so a right-click anywhere on it reaches
        // contextMenuRequest, which ignores it unless a bar is shown.
        statusBar->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(statusBar, &QWidget::customContextMenuRequested, this, &ProgressBar::contextMenuRequest);
    }
    cancelAction = new QAction(tr("Cancel"), this);
    connect(cancelAction, &QAction::triggered, this, &ProgressBar::cancelSignal);
}

ProgressBar::~ProgressBar()
{
    hide();
}

void ProgressBar::show(int minimum, int maximum, const QString& text)
{
    // An earlier label and bar are cleared first, so a repeated show never leaves two pairs in the
    // status bar.
    hide();
    if (!statusBar)
        return;
    progressBar = new QProgressBar(this);
    progressBar->setMinimumSize(progressBar->sizeHint());
    label = new QLabel(this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumSize(label->sizeHint());
    label->setText(text);
    statusBar->addWidget(label, 0);
    progressBar->setRange(minimum, maximum);
    progressBar->setValue(0);
    // The bar gets stretch 1 and the label 0, so the bar takes the spare width.
    statusBar->addWidget(progressBar, 1);
}

void ProgressBar::hide()
{
    if (progressBar) {
        if (statusBar)
            statusBar->removeWidget(progressBar);
        delete progressBar;
        progressBar = nullptr;
    }
    if (label) {
        if (statusBar)
            statusBar->removeWidget(label);
        delete label;
        label = nullptr;
    }
    // The menu has no parent and is deleted here; the next right-click builds it again.
    delete menu;
    menu = nullptr;
}

void ProgressBar::setValue(int value)
{
    if (progressBar)
        progressBar->setValue(value);
}

void ProgressBar::setRange(int minimum, int maximum)
{
    if (progressBar)
        progressBar->setRange(minimum, maximum);
}

void ProgressBar::setToolTip(const QString& tip)
{
    if (progressBar)
        progressBar->setToolTip(tip);
}

void ProgressBar::setLabel(const QString& text)
{
    if (label)
        label->setText(text);
}

void ProgressBar::cancelSignal()
{
    emit cancel();
}

void ProgressBar::contextMenuRequest(QPoint point)
{
    if (!progressBar || !statusBar)
        return;
    if (!menu) {
        menu = new QMenu;
        menu->addAction(cancelAction);
    }
    menu->popup(statusBar->mapToGlobal(point));
}
