// The role of an instance on its port.
#pragma once

#include <cstdint>

namespace brinmesh {

enum PortMode : int32_t { Send = 0, Receive = 1 };

}  // namespace brinmesh
