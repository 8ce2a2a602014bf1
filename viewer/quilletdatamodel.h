#pragma once

#include <QStandardItemModel>

// The item model of the results tree: users, their workouts, and the workouts' splits or
// intervals, in 19 columns. The viewer fills it; it has no behaviour of its own.
class QuilletDataModel : public QStandardItemModel
{
    Q_OBJECT

public:
    explicit QuilletDataModel(QObject* parent = nullptr);
};
