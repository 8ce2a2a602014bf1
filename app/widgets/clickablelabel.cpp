/*
 * Both constructors connect the label's clicked() to its own slotClicked(), so every press is
 * logged, and each press emits clicked() before QLabel's own press handling runs.
 */
#include "clickablelabel.h"

#include <QDebug>

ClickableLabel::ClickableLabel(QWidget* parent, Qt::WindowFlags f) : QLabel(parent, f)
{
    connect(this, &ClickableLabel::clicked, this, &ClickableLabel::slotClicked);
}

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent, Qt::WindowFlags f)
    : QLabel(text, parent, f)
{
    connect(this, &ClickableLabel::clicked, this, &ClickableLabel::slotClicked);
}

void ClickableLabel::slotClicked()
{
    qDebug() << "Clicked";
}

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    emit clicked();
    QLabel::mousePressEvent(event);
}
