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

// The module token under which the library's entry point is registered with
// the platform layer, which calls it with DLL_THREAD_DETACH on every thread
// that ends after having used the library.
char g_moduleToken;

struct LibraryLoad {
    LibraryLoad() {
        CPXThreadStateManager::Instance();
        GetLibrarySettings();
        Win32CompatRegisterModule(&g_moduleToken, DllMain);
    }
    ~LibraryLoad() { Win32CompatUnregisterModule(&g_moduleToken); }
};

LibraryLoad g_libraryLoad;

}  // namespace
