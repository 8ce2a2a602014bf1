#pragma once

#include <QString>

// The one place long waits get their length (mode switches, self-programming, reply
// time-outs). Code asks by name with its normal length; tests shorten them here.
namespace Durations {

// The length in milliseconds of the wait called name: an override if one is set, else
// defaultMs times the current scale (at least 1 ms when defaultMs > 0).
int get(const QString& name, int defaultMs);

// Sets (ms >= 0) or clears (ms < 0) the override for one name.
void setOverride(const QString& name, int ms);
// Multiplies every length without an override (1.0 restores the normal lengths).
void setScale(double factor);
// Clears every override and the scale.
void reset();

} // namespace Durations
