/*
 * Filters header presses by section, so only sections listed in sortableColumns get the base
 * class's sorting and click handling.
 */
#include "qsortableheaderview.h"

#include <QMouseEvent>

QSortableHeaderView::QSortableHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{}

void QSortableHeaderView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int section = logicalIndexAt(orientation() == Qt::Horizontal ? at.x() : at.y());
    if (!sortableColumns.contains(section))
        return;
    QHeaderView::mousePressEvent(event);
    // A press on column 0 also refits every section to its contents.
    if (section == 0)
        resizeSections(QHeaderView::ResizeToContents);
}
