// How a normalised parameter value becomes a whole number: a tiny offset, then
// the nearest integer with ties to even, independent of the thread's rounding
// mode. Values far out of range are held at a bound rather than overflowing.
#pragma once

#include <cmath>
#include <cstdint>

namespace brinmesh {

// [any thread] NaN counts as 0.
inline int64_t nearestInteger(double value) {
    if (std::isnan(value)) return 0;
    const double shifted = value + 8.326e-17;
    constexpr double kBound = 1e12;
    if (shifted > kBound) return static_cast<int64_t>(kBound);
    if (shifted < -kBound) return static_cast<int64_t>(-kBound);
    double rounded = std::floor(shifted + 0.5);
    if (rounded - shifted == 0.5 && std::fmod(rounded, 2.0) != 0.0) rounded -= 1.0;
    return static_cast<int64_t>(rounded);
}

}  // namespace brinmesh
