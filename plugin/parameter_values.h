// How a normalised parameter value reads as a setting, in one place for the
// plug-in, its display texts and the editor's panel, so that every reader of
// a value agrees on the port it names and whether a switch is on.
// Pure functions: [any thread], wait-free.
#pragma once

#include <algorithm>
#include <cstdint>

#include "plugin/nearest_integer.h"

namespace brinmesh {

constexpr int32_t kFirstPort = 0;
constexpr int32_t kLastPort = 7;

// The nearest port to value × 8, held within 0 to 7; NaN reads as port 0.
inline int32_t portFromValue(float value) {
    return static_cast<int32_t>(std::clamp<int64_t>(nearestInteger(static_cast<double>(value) * 8.0), kFirstPort, kLastPort));
}

// The Port value that names `port`.
inline float valueOfPort(int32_t port) { return static_cast<float>(port) * 0.125f; }

// Mode, Thru and Panic read as on from 1e-10 up.
inline bool switchedOn(float value) { return value >= 1e-10f; }

}  // namespace brinmesh
