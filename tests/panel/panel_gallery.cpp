// Pictures of the editor for people to look at: the controls view, the port
// list and the about text of a real instance, written as PNG files into the
// folder named by BRINMESH_GALLERY_DIR. Run by hand under the private X
// server; not part of the test runs.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <string>

#include "tests/panel/panel_fixture.h"

namespace brinmesh::testing {
namespace {

class PanelGallery : public PanelTest {
protected:
    void save(const std::string& name) {
        const char* folder = std::getenv("BRINMESH_GALLERY_DIR");
        ASSERT_NE(folder, nullptr) << "name a folder in BRINMESH_GALLERY_DIR";
        capture();
        ASSERT_EQ(picture.size(), 170u * 200u);
        // Three times the size, so the small captions can be read.
        constexpr int kScale = 3;
        GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 170 * kScale, 200 * kScale);
        const int stride = gdk_pixbuf_get_rowstride(image);
        guchar* bytes = gdk_pixbuf_get_pixels(image);
        for (int y = 0; y < 200 * kScale; ++y) {
            for (int x = 0; x < 170 * kScale; ++x) {
                const Rgb colour = at(x / kScale, y / kScale);
                guchar* out = bytes + y * stride + x * 3;
                out[0] = colour.red;
                out[1] = colour.green;
                out[2] = colour.blue;
            }
        }
        const std::string path = std::string(folder) + "/" + name;
        EXPECT_TRUE(gdk_pixbuf_save(image, path.c_str(), "png", nullptr, nullptr)) << path;
        g_object_unref(image);
    }
};

TEST_F(PanelGallery, Writes) {
    PanelPlugin receiver;
    PanelPlugin other;
    receiver.setParameter(0, 1.0f);
    other.setParameter(1, 0.25f);
    plugin->setParameter(2, 1.0f);
    plugin->setParameter(1, 0.25f);
    idle();
    save("editor-controls.png");
    click(19, 179);
    save("editor-port-list.png");
    click(19, 179);
    click(60, 35);
    save("editor-about.png");
}

}  // namespace
}  // namespace brinmesh::testing
