// What the tests of the drawn controls share: the toolkit started in-process
// on the test thread (as the editor starts it), a shown frame to put controls
// in, a way to let the toolkit catch up, and pixels read back from the real
// windows on the X server. One fixture object per test.
#pragma once

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstdint>
#include <vector>

namespace brinmesh::testing {

struct Rgb {
    uint8_t red, green, blue;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& colour);

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Handles pending toolkit events and waits for the X server, a few turns,
    // so that what was asked for is painted.
    static void pump(int turns = 5);
    // The window's client area as the X server shows it, row by row from the top.
    static std::vector<Rgb> pixels(wxWindow* window);
    static Rgb pixel(wxWindow* window, int x, int y);

    wxFrame* frame = nullptr;
};

}  // namespace brinmesh::testing
