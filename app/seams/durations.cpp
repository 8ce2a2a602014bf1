/*
 * Looks up named wait lengths under one mutex: a per-name override wins, otherwise the default is
 * scaled, and reset() returns every name to its default.
 */
#include "durations.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {
QMutex g_mutex;
QHash<QString, int> g_overrides;
double g_scale = 1.0;
} // namespace

int Durations::get(const QString& name, int defaultMs)
{
    QMutexLocker lock(&g_mutex);
    const auto it = g_overrides.constFind(name);
    if (it != g_overrides.constEnd())
        return *it;
    if (defaultMs <= 0 || g_scale == 1.0)
        return defaultMs;
    // Rounded to the nearest millisecond and kept at least 1, so a small scale never makes a wait
    // zero: 3000 ms at 0.0001 gives 0.3, which rounds to 0 and is raised to 1.
    return std::max(1, static_cast<int>(std::lround(defaultMs * g_scale)));
}

void Durations::setOverride(const QString& name, int ms)
{
    QMutexLocker lock(&g_mutex);
    if (ms < 0)
        g_overrides.remove(name);
    else
        g_overrides.insert(name, ms);
}

void Durations::setScale(double factor)
{
    QMutexLocker lock(&g_mutex);
    g_scale = factor > 0 ? factor : 1.0;
}

void Durations::reset()
{
    QMutexLocker lock(&g_mutex);
    g_overrides.clear();
    g_scale = 1.0;
}
