#include "customcallout.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

void CustomCallout::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        const QPixmap picture(QStringLiteral(":/kelm3logresources/Images/Utility_callout_greenborder.png"));
        painter.drawPixmap(0, 0, picture);
        // The text sits inside the picture, clear of its border at the sides and the bottom.
        const QRect area = picture.rect().adjusted(20, 0, -20, -20);
        painter.setFont(QFont(QStringLiteral("Arial"), 11));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
    }
    QWidget::paintEvent(event);
}
