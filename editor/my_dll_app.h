// The toolkit's application object for this library: the host process has
// none of its own for our copy of the toolkit. One per process, made by the
// toolkit's start through the factory registered below.
#pragma once

#include <wx/app.h>

namespace brinmesh {

class MyDllApp : public wxApp {
public:
    ~MyDllApp() override = default;
    // [toolkit thread] Parses no command line: the arguments are the library's, not the host's.
    bool OnInit() override { return true; }
    // [toolkit thread] Leaves the toolkit's global configuration alone.
    int OnExit() override { return 0; }
};

}  // namespace brinmesh
