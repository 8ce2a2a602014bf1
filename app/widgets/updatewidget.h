#pragma once

#include <QWidget>

// The step-progress pie of long monitor operations: a fixed picture with a filled sector over
// it that grows clockwise from twelve o'clock, and the percentage in the middle. Callers set
// the members below directly or through the setters and advance relative to currentStep.
class UpdateWidget : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateWidget(QWidget* parent = nullptr);

    // While false, setCurrentStep() only accepts a reset to 0.
    bool progressEnabled = false;
    int numSteps = 100;
    int currentStep = 0;

    void setNumSteps(int steps);
    // Clamped to numSteps while stepping is enabled.
    void setCurrentStep(int step);

    // currentStep * 100 / numSteps in whole percent, 0 when numSteps is 0.
    static int percent(int current, int steps);
    // The sector's span in sixteenths of a degree (5760 a full circle), 0 when steps is 0.
    static int spanSixteenths(int current, int steps);
    // The start angle that makes a sector of that span end at twelve o'clock, in 0..5760.
    static int startSixteenths(int span);

protected:
    void paintEvent(QPaintEvent* event) override;
};
