#pragma once

// The card and logbook image checks log many lines of their own ("** ..." findings, "Error - ..."
// structural errors); they go to the program's log at debug level and, for tests, to an optional
// observer.

#include <QString>

#include <functional>

namespace CardLog {

// Writes one line (debug level).
void line(const QString& text);
// Lets a test see every line; an empty function removes the observer.
void setObserver(std::function<void(const QString&)> observer);

} // namespace CardLog
