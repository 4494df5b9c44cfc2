#include "protocol/Versions.h"

#include <cmath>
#include <limits>

namespace corvex {

qint64 RoundedUnits(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double half = value < 0 ? -0.5 : 0.5;
    // The small guard absorbs binary representation error (4.15 * 1000 = 4149.999...).
    const double units = std::trunc(value * scale + half + (value < 0 ? -1e-9 : 1e-9));
    // A version read from a file or a frame can be any number: one past what qint64 holds
    // stays at its end instead of converting to nonsense.
    constexpr double kEdge = 9.2e18;
    if (std::isnan(units)) return 0;
    if (units >= kEdge) return std::numeric_limits<qint64>::max();
    if (units <= -kEdge) return std::numeric_limits<qint64>::min();
    return qint64(units);
}

}  // namespace corvex
