/*
 * Picks round axes for curves. Nice first widens an empty or inverted range, then takes the first
 * step of 1, 2, 2.5, 5 or 10 times a power of ten that covers a quarter of the range, and snaps
 * both ends to that step.
 */
#include "visit/CurveAxis.h"

#include <algorithm>
#include <cmath>

namespace corvex {

CurveAxis CurveAxis::Nice(double low, double high) {
    if (!(high > low)) {
        const double pad = std::max(std::abs(low) * 0.05, 0.5);
        low -= pad;
        high += pad;
    }
    const double raw = (high - low) / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    // For 0..13: raw is 3.25 and magnitude is 1. The first factor whose step reaches 3.25 is 5, so
    // the axis runs 0..15 by 5.
    for (double f : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        step = f * magnitude;
        if (step >= raw) break;
    }
    return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

int CurveAxis::Decimals() const {
    for (int decimals = 0; decimals < 3; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        if (std::abs(scaled - std::round(scaled)) < 1e-6) return decimals;
    }
    return 3;
}

int TimeStepSeconds(double seconds, int labels) {
    static const int steps[] = {10, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200};
    for (int step : steps)
        if (seconds / step <= labels) return step;
    return 86400;
}

}  // namespace corvex
