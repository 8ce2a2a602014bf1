/*
 * Draws the tree's check boxes the plain item-delegate way: drawCheck passes each box to
 * QItemDelegate unchanged.
 */
#include "checkboxitemdelegate.h"

CheckboxItemDelegate::CheckboxItemDelegate(QObject* parent) : QItemDelegate(parent) {}

void CheckboxItemDelegate::drawCheck(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                                     Qt::CheckState state) const
{
    QItemDelegate::drawCheck(painter, option, rect, state);
}
