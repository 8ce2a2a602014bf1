#pragma once

#include <QWidget>

// Stands in for the application foundation's step-progress pie while this test is built without
// it: the same class name, base class and constructor, which is all the form uses.
class UpdateWidget : public QWidget
{
    Q_OBJECT

public:
    explicit UpdateWidget(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }
};
