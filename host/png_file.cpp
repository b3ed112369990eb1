/*
 * Writes an RgbImage through libpng's simplified API. An empty image is rejected before libpng
 * sees it.
 */
#include "host/png_file.h"

#include <png.h>

namespace brinmesh::host {

bool writePng(const RgbImage& image, const std::string& path, std::string& error) {
    if (image.width <= 0 || image.height <= 0) {
        error = "cannot write an empty image to " + path;
        return false;
    }
    png_image description{};
    description.version = PNG_IMAGE_VERSION;
    description.width = static_cast<png_uint_32>(image.width);
    description.height = static_cast<png_uint_32>(image.height);
    description.format = PNG_FORMAT_RGB;
    // The row stride is width * 3 bytes, RgbImage's layout. A zero return means failure; libpng's
    // reason is in description.message.
    if (png_image_write_to_file(&description, path.c_str(), 0, image.bytes.data(), image.width * 3, nullptr) == 0) {
        error = "cannot write " + path + ": " + description.message;
        png_image_free(&description);
        return false;
    }
    return true;
}

}  // namespace brinmesh::host
