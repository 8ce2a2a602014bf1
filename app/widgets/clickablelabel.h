#pragma once

#include <QLabel>

// A label that reports a mouse button pressed on it with clicked(). Each label also hears its own
// clicked() in slotClicked(), which writes "Clicked" to Qt's debug output.
class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr,
                            Qt::WindowFlags f = Qt::WindowFlags());

signals:
    void clicked();

public slots:
    void slotClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
