#pragma once

#include <QItemDelegate>

// The tree's delegate: check boxes are drawn and toggled the item-delegate way, so a box toggles
// when a left click is released on the box of an enabled, user-checkable item.
class CheckboxItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit CheckboxItemDelegate(QObject* parent = nullptr);

protected:
    void drawCheck(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                   Qt::CheckState state) const override;
};
