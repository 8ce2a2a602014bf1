/*
 * Serves the current time or a test-fixed one; one mutex guards the fixed value across threads.
 */
#include "clock.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_mutex;
QDateTime g_fixed;
} // namespace

QDateTime Clock::now()
{
    QMutexLocker lock(&g_mutex);
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime& when)
{
    QMutexLocker lock(&g_mutex);
    g_fixed = when;
}
