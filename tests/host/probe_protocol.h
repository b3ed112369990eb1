// What the test plug-in in probe_plugin.cpp offers the host tests beyond the
// plain interface. Shared by the probe and the tests that load it.
#pragma once

#include <cstdint>

#include "vst2/aeffect.h"

namespace probe {

// effVendorSpecific with this index makes the probe call its host with opcode
// `value` and `ptr`, and answer what the host answered.
constexpr int32_t kAskHostIndex = vst2::fourCharCode('A', 's', 'k', 'H');
// Parameter i's name is i characters long, so name queries can overrun on purpose.
constexpr int32_t kParameterCount = 40;
// Parameter 1 at kLateFrom or above (port 7, as `brinmesh-host route` sets
// ports in steps of 1/8) makes the probe hand each block's events over during
// the next block with their deltaFrames unchanged, as a plug-in that forgets
// to re-time late events would.
constexpr int32_t kLateParameter = 1;
constexpr float kLateFrom = 0.875f;

}  // namespace probe
