// The process-wide objects and the order in which they are built at load:
// first the thread-state manager, then the settings (holding the worker pool,
// not started), whose constructor detects the processor's features and fills
// the static tables. They are destroyed in reverse order at unload: the pool
// first, then the manager with every thread state left.
#include <windows.h>

#include "core/settings.h"
#include "core/thread_state.h"

CPXThreadStateManager& CPXThreadStateManager::Instance() {
    static CPXThreadStateManager manager;
    return manager;
}

LibrarySettings& GetLibrarySettings() {
    static LibrarySettings settings;
    return settings;
}

CPXWorkerPool& GetWorkerPool() { return GetLibrarySettings().pool; }

namespace {

#ifdef PX6_WIN32_STANDIN
// The module token under which the library's entry point is registered with
// the stand-in, which calls it with DLL_THREAD_DETACH on every thread that
// ends after having used the library. On Windows the loader does that
// (core/thread_exit_win32.cpp).
char g_moduleToken;
#endif

struct LibraryLoad {
    LibraryLoad() {
        CPXThreadStateManager::Instance();
        GetLibrarySettings();
#ifdef PX6_WIN32_STANDIN
        Win32CompatRegisterModule(&g_moduleToken, DllMain);
#endif
    }
#ifdef PX6_WIN32_STANDIN
    ~LibraryLoad() { Win32CompatUnregisterModule(&g_moduleToken); }
#endif
};

LibraryLoad g_libraryLoad;

}  // namespace

#if defined(_WIN32) && !defined(PX6_WIN32_STANDIN)
// On Windows the loader calls DllMain of px6.dll on every thread end. Where
// the library is linked statically into a program (the unit tests) there is
// no DllMain call, so a TLS callback, which the loader calls for every image,
// does the same; in the DLL both run and the second finds nothing left.
namespace {
void NTAPI ThreadExitTlsCallback(PVOID module, DWORD reason, PVOID reserved) {
    if (reason == DLL_THREAD_DETACH) DllMain(static_cast<HINSTANCE>(module), reason, reserved);
}
}  // namespace
extern "C" {
__attribute__((section(".CRT$XLP"), used)) PIMAGE_TLS_CALLBACK px6ThreadExitTlsCallback = ThreadExitTlsCallback;
}
#endif
