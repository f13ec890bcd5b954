#include "AI/iterationTiming.h"

#include <algorithm>
#include <cmath>

void addIterationTime(IterationTimes& times, int64_t ms) {
    if (times.count < MAX_TIMED_ITERATIONS) ++times.count;
    times.ms[times.count - 1] = std::max<int64_t>(ms, 0);
}

double expectedGrowth(const IterationTimes& times) {
    double logSum = 0.0;
    int ratios = 0;
    for (int k = 1; k < times.count; ++k) {
        if (times.ms[k - 1] < MIN_TIMED_MS) continue;
        // An iteration timed at 0 ms after a longer one counts as 1 ms.
        const double next = static_cast<double>(std::max<int64_t>(times.ms[k], 1));
        logSum += std::log(next / static_cast<double>(times.ms[k - 1]));
        ++ratios;
    }
    if (ratios == 0) return DEFAULT_GROWTH;
    // One ratio alone foretells the next poorly; their mean over the search
    // is steadier, and the bounds keep an odd one from ruling.
    return std::clamp(std::exp(logSum / ratios), MIN_GROWTH, MAX_GROWTH);
}

int64_t expectedFirstValueMs(const IterationTimes& times) {
    if (times.count == 0) return 0;
    const double last = static_cast<double>(times.ms[times.count - 1]);
    return static_cast<int64_t>(std::ceil(last * expectedGrowth(times) * FIRST_VALUE_SHARE));
}

bool startNextIteration(const IterationTimes& times, int64_t elapsedMs, int budgetMs, int threads,
                        bool softTimeUp) {
    if (!softTimeUp) return true;
    if (threads <= 1) return false;
    return elapsedMs + expectedFirstValueMs(times) <= budgetMs;
}
