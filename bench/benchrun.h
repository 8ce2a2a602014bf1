#pragma once

// What every benchmark shares: its short mode and its figure line.
//
// ZUREVID_BENCH_SHORT=1 runs a benchmark in its short mode: one small round through the same code
// as a full run, so that CI sees every benchmark still runs to its end (scripts/test.sh). A short
// run's figures measure nothing, so a figure that misses its mark there does not fail the run.
//
// Every benchmark ends with one line that starts with "figure": its figure beside the baseline
// measured in the same run, the processors it could use, and whether the figure meets its mark.

#include <sched.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace BenchRun {

inline bool isShort()
{
    const char* value = std::getenv("ZUREVID_BENCH_SHORT");
    return value && *value && std::strcmp(value, "0") != 0;
}

// The full run's value, or the short run's.
template <typename T> T pick(T full, T shortRun)
{
    return isShort() ? shortRun : full;
}

// The processors this process may run on (taskset narrows them).
inline int cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

enum class Mark
{
    Meets,
    Misses,
    None // the benchmark sets no mark for its figure
};

inline Mark mark(bool meets)
{
    return meets ? Mark::Meets : Mark::Misses;
}

// Prints the figure line (format as printf) and gives the exit code of the run: 1 for a figure that
// misses its mark in a full run, else 0.
inline int figure(Mark result, const char* format, ...) __attribute__((format(printf, 2, 3)));
inline int figure(Mark result, const char* format, ...)
{
    std::printf("figure (%d cores): ", cores());
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf(": %s%s\n",
                result == Mark::Meets    ? "MEETS its mark"
                : result == Mark::Misses ? "MISSES its mark"
                                         : "no mark set",
                isShort() ? " (short run: not a measurement)" : "");
    std::fflush(stdout);
    return result == Mark::Misses && !isShort() ? 1 : 0;
}

} // namespace BenchRun
