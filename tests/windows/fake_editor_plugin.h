// What the host's window tests and the fake editor plug-in they load agree on:
// the editor's size and the parameters through which a test sets its colour
// and reads back what happened to it. Test-only.
#pragma once

#include <cstdint>

namespace brinmesh::fake_editor {

constexpr int kWidth = 150;
constexpr int kHeight = 90;

enum Parameter : int32_t {
    kRed = 0,          // [set] 0..1, the red of the editor's colour; green and blue are fixed
    kNoRect = 1,       // [set] 1: effEditGetRect answers no rectangle
    kIdles = 2,        // [get] effEditIdle calls while open, as a count
    kParentAtClose = 3,  // [get] 1 when the host's window still existed at effEditClose
    kParameterCount
};
constexpr uint8_t kGreen = 0x80;
constexpr uint8_t kBlue = 0x40;

}  // namespace brinmesh::fake_editor
