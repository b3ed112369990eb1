// Makes Mesa's software OpenGL, which the DPF editors draw with under Xvfb, fit
// the sanitizer runs of this test process and the tools it starts. Registered
// as a global test environment, so it is in place before the first test.
#include <gtest/gtest.h>
// After gtest, whose templates use names that Xlib defines as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <cstdlib>

namespace {

// Never closed: a global keeps it reachable, so LeakSanitizer does not count it either.
Display* pinnedDisplay = nullptr;

class SoftwareGlSetup : public testing::Environment {
public:
    // [main thread] Before the first test.
    void SetUp() override {
        // llvmpipe's rasteriser threads synchronise in code the thread sanitizer
        // cannot see, so it reports races inside Mesa; without them Mesa draws on
        // the editor's own thread. Inherited by the tools the tests start.
        setenv("LP_NUM_THREADS", "0", 0);
        pinDriver();
    }

private:
    // Mesa unloads its driver when the last display using GLX closes, and the
    // memory the driver's globals pointed at then looks leaked to LeakSanitizer.
    // A display of our own that never closes keeps the driver loaded.
    static void pinDriver() {
        const char* name = std::getenv("DISPLAY");
        if (name == nullptr || *name == '\0' || pinnedDisplay != nullptr) return;
        void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (gl == nullptr) return;
        using ChooseVisual = XVisualInfo* (*)(Display*, int, int*);
        auto chooseVisual = reinterpret_cast<ChooseVisual>(dlsym(gl, "glXChooseVisual"));
        pinnedDisplay = XOpenDisplay(name);
        if (chooseVisual == nullptr || pinnedDisplay == nullptr) return;
        // Choosing a GLX visual loads the vendor library and the driver for the
        // screen. GLX_RGBA is 4 in glx.h, which this test does not need otherwise.
        int attributes[] = {4, None};
        if (XVisualInfo* visual = chooseVisual(pinnedDisplay, DefaultScreen(pinnedDisplay), attributes)) XFree(visual);
    }
};

[[maybe_unused]] testing::Environment* const setup = testing::AddGlobalTestEnvironment(new SoftwareGlSetup);

}  // namespace
