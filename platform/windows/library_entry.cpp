// The DLL's entry function. Windows calls it under the loader lock, where
// starting the toolkit, starting threads, loading libraries or waiting can
// deadlock the host; without an editor on Windows there is nothing to start,
// and the bus is made by the first instance, so every reason just succeeds.
#include <windows.h>

// [loading or unloading thread, under the loader lock]
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
