/*
 * Reads a PNG back through libpng's simplified API, converting whatever it stores to packed RGB; a
 * file that fails to open or decode gives nothing.
 */
#include "tests/editor_host/png_reader.h"

#include <png.h>

namespace brinmesh::host::testing_support {

std::optional<RgbImage> readPng(const std::string& path) {
    png_image description{};
    description.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&description, path.c_str()) == 0) return std::nullopt;
    // Set between the header read and the pixel read, so libpng converts to three bytes per pixel.
    description.format = PNG_FORMAT_RGB;
    RgbImage image{static_cast<int>(description.width), static_cast<int>(description.height), {}};
    image.bytes.resize(PNG_IMAGE_SIZE(description));
    // Row stride 0 means rows packed tightly.
    if (png_image_finish_read(&description, nullptr, image.bytes.data(), 0, nullptr) == 0) {
        png_image_free(&description);
        return std::nullopt;
    }
    return image;
}

}  // namespace brinmesh::host::testing_support
