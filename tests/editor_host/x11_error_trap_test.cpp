// X errors as plug-in hosts meet them: a request on a window that is gone must
// neither end the process nor go unnoticed where the host asks.
#include <gtest/gtest.h>

#include "host/x11_display.h"
#include "host/x11_error_trap.h"
#include "host/x11_window_tree.h"
#include "tests/editor_host/display_test.h"

namespace {

using namespace brinmesh::host;
using namespace brinmesh::host::testing_support;

class X11ErrorTrapTest : public DisplayTest {};

TEST_F(X11ErrorTrapTest, BadWindowIsCaughtInsideATrapAndSurvivedOutsideIt) {
    std::string error;
    auto display = X11Display::open(error);
    ASSERT_NE(display, nullptr) << error;
    Display* x = display->get();
    const Window gone = XCreateSimpleWindow(x, display->root(), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(x, gone);

    {
        X11ErrorTrap outer(x);
        {
            X11ErrorTrap inner(x);
            XMapWindow(x, gone);
            EXPECT_FALSE(inner.succeeded());
            EXPECT_EQ(inner.firstError(), BadWindow);
        }
        EXPECT_TRUE(outer.succeeded()) << "the inner trap's error reached the outer one";
    }
    // Outside any trap Xlib's default handler would end the process here.
    testing::internal::CaptureStderr();
    XMapWindow(x, gone);
    XSync(x, False);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("X error ignored"), std::string::npos);

    EXPECT_FALSE(windowExists(x, gone));
    EXPECT_TRUE(childWindows(x, gone).empty());
    EXPECT_TRUE(windowExists(x, display->root()));
}

}  // namespace
