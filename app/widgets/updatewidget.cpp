/*
 * Paints the pie from numSteps and currentStep: first the sector, then the picture over it, then
 * the percentage. The setters only store a value and schedule a repaint; the static helpers do the
 * arithmetic.
 */
#include "updatewidget.h"

#include <QPainter>
#include <QPixmap>

namespace {
const QColor kPieColour(183, 191, 16);
const char* const kPicture = ":/images/Resources/update_progress_animation.png";
} // namespace

UpdateWidget::UpdateWidget(QWidget* parent) : QWidget(parent) {}

void UpdateWidget::setNumSteps(int steps)
{
    numSteps = steps;
    update();
}

void UpdateWidget::setCurrentStep(int step)
{
    // While stepping is disabled, every value but 0 is ignored, though a repaint is still
    // requested.
    if (progressEnabled)
        currentStep = qMin(step, numSteps);
    else if (step == 0)
        currentStep = 0;
    update();
}

int UpdateWidget::percent(int current, int steps)
{
    if (steps == 0)
        return 0;
    // The product is widened to 64 bits so that large step counts cannot overflow. Example: 30 of
    // 40 gives 75.
    return int(qint64(current) * 100 / steps);
}

int UpdateWidget::spanSixteenths(int current, int steps)
{
    if (steps == 0)
        return 0;
    return int(qint64(current) * 5760 / steps);
}

int UpdateWidget::startSixteenths(int span)
{
    // Qt measures angles counter-clockwise from three o'clock, so the start is placed span before
    // 1440 (twelve o'clock); past a quarter turn, 7200 - span keeps it positive. Example: 4320
    // starts at 2880, nine o'clock.
    return span > 1440 ? 7200 - span : 1440 - span;
}

void UpdateWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPixmap picture(QString::fromLatin1(kPicture));
    const int p = picture.width();
    const int q = picture.height();
    // Centred, with the truncating divisions the picture's offsets were drawn for.
    const int x0 = (width() - 1) / 2 - (p - 1) / 2;
    const int y0 = (height() - 1) / 2 - (q - 1) / 2;

    painter.setBrush(QBrush(kPieColour));
    painter.setPen(kPieColour);
    if (currentStep != 0) {
        const int span = spanSixteenths(currentStep, numSteps);
        painter.drawPie(QRect(x0 + 11, y0 + 5, p - 22, q - 10), startSixteenths(span), span);
    }

    painter.drawPixmap(x0, y0, p, q, picture);

    if (currentStep != 0) {
        QFont font;
        // The embedded font stands in where the design's own is not installed.
        font.setFamilies({QStringLiteral("Proxima Nova"), QStringLiteral("Cantarell")});
        font.setPointSize(24);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.drawText(QRect(QPoint(x0 + 20, y0 + 20), QPoint(x0 + p - 21, y0 + q - 21)), Qt::AlignCenter,
                         QStringLiteral("%1%").arg(percent(currentStep, numSteps)));
    }
    painter.end();
    QWidget::paintEvent(event);
}
