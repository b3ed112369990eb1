// The role of an instance on its port, and when a Send instance's MIDI is
// heard: at once (Live), or a fixed latency later that the host compensates (InTime).
#pragma once

#include <cstdint>

namespace brinmesh {

enum PortMode : int32_t { Send = 0, Receive = 1 };
enum Timing : int32_t { Live = 0, InTime = 1 };

}  // namespace brinmesh
