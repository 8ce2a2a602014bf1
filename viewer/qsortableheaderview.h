#pragma once

#include <QHeaderView>
#include <QList>

// A header whose presses only reach the sections listed in sortableColumns; a press on any other
// section neither sorts, nor emits sectionClicked, nor starts a drag.
class QSortableHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    QSortableHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Logical sections whose presses are honoured.
    QList<int> sortableColumns;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
