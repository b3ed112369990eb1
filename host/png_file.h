// Writes an RgbImage as an 8-bit RGB PNG file (through libpng on Linux, by hand
// on Windows): how screenshots of editor windows leave the host. Used by the
// editor command and tests.
#pragma once

#include <string>

#include "host/rgb_image.h"

namespace brinmesh::host {

// [any thread] False with `error` set when the file cannot be written.
bool writePng(const RgbImage& image, const std::string& path, std::string& error);

}  // namespace brinmesh::host
