/*
 * Sends each card-check line to the debug log and, when one is set, to a single observer held in a
 * function-local static.
 */
#include "cardlog.h"

#include "QsLog.h"

namespace {
std::function<void(const QString&)>& observer()
{
    static std::function<void(const QString&)> o;
    return o;
}
} // namespace

namespace CardLog {

void line(const QString& text)
{
    QLOG_DEBUG().noquote() << text;
    if (observer())
        observer()(text);
}

void setObserver(std::function<void(const QString&)> o)
{
    observer() = std::move(o);
}

} // namespace CardLog
