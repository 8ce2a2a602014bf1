#pragma once

#include <QFrame>
#include <QString>

// A frame of the form's widget set that draws a green-bordered callout picture with a text in it.
class CustomCallout : public QFrame
{
public:
    using QFrame::QFrame;

    QString text;

protected:
    void paintEvent(QPaintEvent* event) override;
};
