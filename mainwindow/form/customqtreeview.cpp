#include "customqtreeview.h"

#include <QItemSelectionModel>
#include <QMouseEvent>

CustomQTreeView::CustomQTreeView(QWidget* parent) : QTreeView(parent) {}

QModelIndexList CustomQTreeView::selectedRows() const
{
    if (!selectionModel())
        return {};
    return selectionModel()->selectedRows();
}

void CustomQTreeView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::RightButton)
        emit mouseRightPressedAtIndex(index);
    else
        emit mousePressedAtIndex(index);
    QTreeView::mousePressEvent(event);
}

void CustomQTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::RightButton)
        emit mouseRightReleasedAtIndex(index);
    else
        emit mouseReleasedAtIndex(index);
    QTreeView::mouseReleaseEvent(event);
}
