// A picture as 8-bit red, green, blue triples, row by row from the top left:
// what a screenshot of a window gives and what the PNG writer takes. Plain value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brinmesh::host {

using RgbPixel = std::array<uint8_t, 3>;

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;  // width * height * 3

    // [any thread] Requires 0 <= x < width and 0 <= y < height.
    RgbPixel at(int x, int y) const {
        const size_t offset = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return {bytes[offset], bytes[offset + 1], bytes[offset + 2]};
    }
};

}  // namespace brinmesh::host
