// Reads a PNG file back into an RgbImage through libpng, so tests can check
// what the host's PNG writer put in a screenshot file. Test-only.
#pragma once

#include <optional>
#include <string>

#include "host/rgb_image.h"

namespace brinmesh::host::testing_support {

// [any thread] Nothing when the file is not a readable PNG.
std::optional<RgbImage> readPng(const std::string& path);

}  // namespace brinmesh::host::testing_support
