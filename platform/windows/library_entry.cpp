// The DLL's entry function. Windows calls it under the loader lock, where
// starting the toolkit, starting threads, loading libraries or waiting can
// deadlock the host: the toolkit starts at the first editor open and stops
// when the last editor closes, both on the host's GUI thread, and the bus is
// made by the first instance, so every reason just succeeds.
#include <windows.h>

// [loading or unloading thread, under the loader lock]
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
