#pragma once

#include <QModelIndex>
#include <QTreeView>

class QMouseEvent;

// The results tree of the data viewer page. It reports where mouse buttons go down and up, so that
// the workout viewer can tell a click on a check box from a click on a row.
class CustomQTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit CustomQTreeView(QWidget* parent = nullptr);

    // Rows (column 0) of the current selection, in the order the selection model gives them.
    QModelIndexList selectedRows() const;

signals:
    void mousePressedAtIndex(const QModelIndex& index);
    void mouseReleasedAtIndex(const QModelIndex& index);
    void mouseRightPressedAtIndex(const QModelIndex& index);
    void mouseRightReleasedAtIndex(const QModelIndex& index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
