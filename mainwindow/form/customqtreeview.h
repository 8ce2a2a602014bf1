#pragma once

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QTreeView>

class QMouseEvent;

// The results tree of the data viewer page. It reports where mouse buttons go down and up, so that
// the workout viewer can tell a click on a check box or a user row's link from a click on a row.
// A right press never reaches the base class, so it changes neither the selection nor the current
// row; a release that arrives while an earlier release is still being handled (a dialog opened
// from it runs its own event loop) is ignored.
class CustomQTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit CustomQTreeView(QWidget* parent = nullptr);

    // The selected indexes of `column` whose depth (number of ancestors) is at most maxDepth, in
    // the order of selectedIndexes().
    QModelIndexList rowsSelected(int maxDepth, int column) const;

    // Rows (column 0) of the current selection, in the order the selection model gives them.
    QModelIndexList selectedRows() const;

    // Depth of an index: 0 for a top-level row, 1 for its children, and so on.
    static int depth(const QModelIndex& index);

signals:
    void mousePressedAtIndex(QMouseEvent* event, QPersistentModelIndex& index);
    void mouseReleasedAtIndex(QMouseEvent* event, QPersistentModelIndex& index);
    void mouseRightPressedAtIndex(QMouseEvent* event, QPersistentModelIndex& index);
    void mouseRightReleasedAtIndex(QMouseEvent* event, QPersistentModelIndex& index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    int sizeHintForColumn(int column) const override;
};
