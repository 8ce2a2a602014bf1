#pragma once

#include <QDateTime>

// Where code compares dates with "now", it asks this clock, so tests can fix the time.
namespace Clock {

// The current local date and time, or the fixed one a test set.
QDateTime now();
// Fixes the clock (an invalid QDateTime lets it run again).
void setFixed(const QDateTime& when);

} // namespace Clock
