// A VST 2 plug-in with nothing but an editor: a child window of the host's,
// filled with one colour, that counts its idles and notes whether the host's
// window was still there when it closed. Loaded by host_editor_window_tests.
#include <windows.h>

#include "tests/windows/fake_editor_plugin.h"
#include "vst2/aeffect.h"

namespace {

using namespace vst2;
using namespace brinmesh::fake_editor;

constexpr wchar_t kClassName[] = L"BrinmeshFakeEditor";

// The linker places __ImageBase at the start of this module, so its address is the DLL's own
// HINSTANCE; the window class and its windows belong to this DLL rather than to the host's
// executable.
extern "C" IMAGE_DOS_HEADER __ImageBase;
HINSTANCE thisDll() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// One per instance. The AEffect handed to the host lives inside it, and effect.object points back
// here, which is how fakeOf recovers it. values is the parameter array: tests write kRed and
// kNoRect and read kIdles and kParentAtClose through it.
struct FakeEditor {
    AEffect effect{};
    // ERect is top, left, bottom, right, so this is 90 high and 150 wide.
    ERect rect{0, 0, kHeight, kWidth};
    float values[kParameterCount]{};
    HWND parent = nullptr;
    HWND window = nullptr;
};

FakeEditor& fakeOf(AEffect* effect) { return *static_cast<FakeEditor*>(effect->object); }

// WM_NCCREATE is the first message that carries the creation parameters. Storing the FakeEditor
// passed to CreateWindowExW there lets WM_PAINT find it. The message still goes on to
// DefWindowProcW, whose default answer lets creation continue.
LRESULT CALLBACK paint(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    const auto& fake = *reinterpret_cast<const FakeEditor*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    // Red 0..1 is scaled and rounded: 1.0 gives 255, 0.5 gives 128, 0.0 gives 0. Green and blue
    // never change.
    HBRUSH brush = CreateSolidBrush(RGB(static_cast<int>(fake.values[kRed] * 255.0f + 0.5f), kGreen, kBlue));
    FillRect(dc, &paint.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
}

bool openEditor(FakeEditor& fake, HWND parent) {
    // The static lambda registers the class once per load of the DLL. If registration failed,
    // every later open returns false without trying again.
    static const bool registered = [] {
        WNDCLASSEXW description{};
        description.cbSize = sizeof description;
        description.lpfnWndProc = paint;
        description.hInstance = thisDll();
        description.lpszClassName = kClassName;
        return RegisterClassExW(&description) != 0;
    }();
    if (!registered) return false;
    RECT area{};
    // The child fills the parent's client area as it is at open time, whatever rect reports, and
    // does not follow later resizes.
    GetClientRect(parent, &area);
    fake.parent = parent;
    fake.window = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, area.right, area.bottom, parent,
                                  nullptr, thisDll(), &fake);
    return fake.window != nullptr;
}

intptr_t dispatch(AEffect* effect, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
    FakeEditor& fake = fakeOf(effect);
    switch (opcode) {
        // This frees the struct that holds the AEffect, so the host must not touch effect after
        // this call.
        case effClose: delete &fake; return 1;
        case effEditGetRect:
            // Above 0.5 counts as set. Answering 0 leaves *ptr untouched, so the host gets no size
            // and must pick its own.
            if (fake.values[kNoRect] > 0.5f) return 0;
            *static_cast<ERect**>(ptr) = &fake.rect;
            return 1;
        case effEditOpen: return openEditor(fake, static_cast<HWND>(ptr)) ? 1 : 0;
        case effEditIdle: fake.values[kIdles] += 1.0f; return 1;
        case effEditClose:
            // This is recorded before DestroyWindow, while the parent's fate is still observable.
            fake.values[kParentAtClose] = IsWindow(fake.parent) != 0 ? 1.0f : 0.0f;
            DestroyWindow(fake.window);
            fake.window = nullptr;
            return 1;
        default: return 0;
    }
}

void setParameter(AEffect* effect, int32_t index, float value) {
    // Indices outside 0..kParameterCount-1 are ignored here and read back as 0.
    if (index >= 0 && index < kParameterCount) fakeOf(effect).values[index] = value;
}
float getParameter(AEffect* effect, int32_t index) {
    return index >= 0 && index < kParameterCount ? fakeOf(effect).values[index] : 0.0f;
}
void processReplacing(AEffect*, float**, float**, int32_t) {}

}  // namespace

// The host callback is ignored. Each call allocates a new FakeEditor, which only effClose frees.
extern "C" __declspec(dllexport) AEffect* VSTPluginMain(HostCallback) {
    auto* fake = new FakeEditor;
    AEffect& effect = fake->effect;
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatch;
    effect.processReplacing = processReplacing;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    effect.numParams = kParameterCount;
    effect.flags = effFlagsHasEditor | effFlagsCanReplacing;
    effect.object = fake;
    return &effect;
}

// Windows keeps a DLL's window classes after it unloads; the next load registers the class anew.
extern "C" BOOL WINAPI DllMain(HINSTANCE dll, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) UnregisterClassW(kClassName, dll);
    return TRUE;
}
