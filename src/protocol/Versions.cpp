#include "protocol/Versions.h"

#include <cmath>

namespace corvex {

qint64 RoundedUnits(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double half = value < 0 ? -0.5 : 0.5;
    // The small guard absorbs binary representation error (4.15 * 1000 = 4149.999...).
    return qint64(std::trunc(value * scale + half + (value < 0 ? -1e-9 : 1e-9)));
}

}  // namespace corvex
