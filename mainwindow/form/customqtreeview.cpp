/*
 * Reports presses and releases over valid rows as signals that carry the event and a persistent
 * index, then passes every button except the right one on to QTreeView, so selection and editing
 * still work. A file-wide flag makes a release that arrives while another release is still being
 * handled return at once. The selection helpers either filter selectedIndexes by column and depth
 * or forward to the selection model.
 */
#include "customqtreeview.h"

#include <QItemSelectionModel>
#include <QMouseEvent>

namespace {
// Set while a release is handled; a dialog opened from the handler runs its own event loop, and a
// release that reaches the tree meanwhile must not act a second time.
bool releaseInProgress = false;
} // namespace

CustomQTreeView::CustomQTreeView(QWidget* parent) : QTreeView(parent) {}

int CustomQTreeView::depth(const QModelIndex& index)
{
    int d = 0;
    // Walks parent() up to the invalid root: a top-level row gives 0 and its child gives 1. An
    // invalid index also gives 0.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++d;
    return d;
}

QModelIndexList CustomQTreeView::rowsSelected(int maxDepth, int column) const
{
    QModelIndexList out;
    for (const QModelIndex& index : selectedIndexes()) {
        if (index.column() == column && depth(index) <= maxDepth)
            out.append(index);
    }
    return out;
}

QModelIndexList CustomQTreeView::selectedRows() const
{
    if (!selectionModel())
        return {};
    return selectionModel()->selectedRows();
}

void CustomQTreeView::mousePressEvent(QMouseEvent* event)
{
    QPersistentModelIndex index(indexAt(event->position().toPoint()));
    if (index.isValid()) {
        if (event->button() == Qt::LeftButton)
            emit mousePressedAtIndex(event, index);
        else if (event->button() == Qt::RightButton)
            emit mouseRightPressedAtIndex(event, index);
    }
    if (event->button() != Qt::RightButton)
        QTreeView::mousePressEvent(event);
}

void CustomQTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (releaseInProgress)
        return;
    // The flag is cleared only after the base handler returns, so a release dispatched from a
    // nested event loop inside the slots or the base class is dropped.
    releaseInProgress = true;
    QPersistentModelIndex index(indexAt(event->position().toPoint()));
    if (index.isValid()) {
        if (event->button() == Qt::RightButton) {
            event->accept();
            emit mouseRightReleasedAtIndex(event, index);
        } else if (event->button() == Qt::LeftButton) {
            emit mouseReleasedAtIndex(event, index);
        }
    }
    if (event->button() != Qt::RightButton)
        QTreeView::mouseReleaseEvent(event);
    releaseInProgress = false;
}

int CustomQTreeView::sizeHintForColumn(int column) const
{
    return QTreeView::sizeHintForColumn(column);
}
